#pragma once

#include <QStringList>

#include <optional>

// The arguments of tolvane-desk: catalog files to add to the list, ticked, as a drop on the window
// adds them; --help and --version answer on the terminal. Needs the application object (any kind)
// for its arguments.
class DeskCommandLine final
{
public:
    // Reads the application's arguments. When they ask only for help or the version, or are wrong,
    // the answer is printed and the exit status returned: the program ends there.
    std::optional<int> process();

    // The files named, as absolute paths: another process (a running window) may take them.
    QStringList files() const { return m_files; }
    // The files named that cannot be added, each with why ("prices.txt: No such file or
    // directory"): said on the terminal, and in the window, which may have no terminal.
    QStringList unaddable() const { return m_unaddable; }

private:
    QStringList m_files;
    QStringList m_unaddable;
};
