#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Spells tolvane-search's arguments the one way its parser reads them, taking the forms getopt
// users type: "--keyword=kettle" and "-kkettle" become "--keyword" "kettle" and "-k" "kettle",
// bundled short options "-nl" become "-n" "-l". "-" alone is an argument (standard input), and
// after "--" nothing is an option.
class ArgumentSplitter final
{
public:
    // False with *error set when an option cannot be spelled out (an unknown short option in a
    // bundle, a value given to an option that takes none).
    static bool split(int argc, char** argv, std::vector<QByteArray>* arguments, QString* error);

private:
    static bool splitLong(int argc, char** argv, int* i, std::vector<QByteArray>* arguments, QString* error);
    static bool splitShort(int argc, char** argv, int* i, std::vector<QByteArray>* arguments, QString* error);
};
