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

private:
    bool fail(const QString& message);
    bool readNumber(const QString& option, const char* text, int low, int high, int* value);

    int m_keywordCount = 0;
    bool m_joinPending = false; // an --and or --or still waits for its keyword
    QString m_error;
    bool m_help = false;
};
