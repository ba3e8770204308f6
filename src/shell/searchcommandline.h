#pragma once

#include "catalogscan.h"

#include <QString>
#include <QStringList>

#include <array>

// The options of tolvane-search, read from its arguments.
class SearchCommandLine final
{
public:
    // False when the arguments are wrong; error() then says why.
    bool parse(int argc, char** argv);
    QString error() const { return m_error; }
    bool helpWanted() const { return m_help; }
    static QString usage();

    std::array<QString, 3> keywords;
    std::array<bool, 3> matchCase{};
    std::array<bool, 2> orJoin{};
    QString synonymsFile;
    bool countOnly = false;
    ScanOptions scanOptions;
    QStringList catalogs;

    // --save FILE / --append FILE with --format: the matches go to that file instead of standard
    // output, written as the window's Save Results and Append Results write them.
    QString saveFile;
    QString appendFile;
    QString format;
    bool saveSearchInfo = true;
    bool saveResultNumber = true;
    bool saveFileName = true;
    bool writesFile() const { return !saveFile.isEmpty() || !appendFile.isEmpty(); }

private:
    bool fail(const QString& message);
    bool readNumber(const QString& option, const char* text, int low, int high, int* value);
    // Reads the option at argv[*i] (and its value) when it is one of the file-output options.
    // 1: read; 0: not one of them; -1: wrong, error() says why.
    int readOutputOption(int argc, char** argv, int* i);
    bool checkOutputOptions();

    int m_keywordCount = 0;
    QString m_error;
    bool m_help = false;
};
