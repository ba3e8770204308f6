#pragma once

#include "catalogscan.h"
#include "filepath.h"
#include "keywordsnapshot.h"
#include "terminalcolors.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// The options of tolvane-search, read from its arguments.
class SearchCommandLine final
{
public:
    // False when the arguments are wrong; error() then says why.
    bool parse(int argc, char** argv);
    QString error() const { return m_error; }
    bool helpWanted() const { return m_help; }
    bool versionWanted() const { return m_version; }
    static QString usage();
    // What follows the one line that says what is wrong with the arguments.
    static QString tryHelp() { return QStringLiteral("Try 'tolvane-search --help' for more information."); }
    // The keyword settings as the window would hold them for this search.
    KeywordSnapshot keywordSnapshot() const;

    std::array<QString, 3> keywords;
    std::array<bool, 3> matchCase{};
    std::array<bool, 2> orJoin{};
    FilePath synonymsFile;
    bool countOnly = false;
    bool lineNumbers = false; // --line-number: each match's line in its catalog as an extra first field
    ScanOptions scanOptions;
    bool useIndex = true;    // --no-index: every catalog is read whole
    bool buildIndex = false; // --index: each catalog's index is made (or made again) before the search
    // --color=WHEN: the parts of each record that made it match, the catalog name and the numbers in
    // colour; by default only on a terminal.
    TerminalColors::When color = TerminalColors::When::Auto;
    bool filesWithMatches = false; // -l: only the catalogs that hold a match, one a line
    bool json = false;             // --json: one JSON object a match
    QList<FilePath> catalogs;      // as the arguments name them, byte for byte; "-" is standard input

    // --change-prices and the options that go with it; changePrices is empty when not asked for.
    // CHANGE is +N, -N, xN, /N (value) or N% (percentage); the symbols default to the locale's.
    QString changePrices;
    bool roundPrices = false;
    std::optional<QString> priceText;
    std::optional<QString> decimalSymbol;
    std::optional<QString> thousandSeparator;
    std::optional<QString> currencySymbol;
    // --price-min N / --price-max N: only records whose price (found as --change-prices finds it,
    // with the same symbols) lies in the range, bounds included. Kept as typed; read by PriceRange.
    QString priceMin;
    QString priceMax;

    // --save FILE / --append FILE with --format: the matches go to that file instead of standard
    // output, written as the window's Save Results and Append Results write them.
    FilePath saveFile;
    FilePath appendFile;
    QString format;
    bool saveSearchInfo = true;
    bool saveResultNumber = true;
    bool saveFileName = true;
    bool writesFile() const { return !saveFile.isEmpty() || !appendFile.isEmpty(); }

    // The name standard input goes by where a catalog's name is shown.
    static constexpr const char* StandardInputName = "(standard input)";

private:
    bool fail(const QString& message);
    // parse() after ArgumentSplitter: every option and its value in arguments of their own.
    bool parseSplit(int argc, char** argv);
    bool readNumber(const QString& option, const char* text, int low, int high, int* value);
    static bool isPriceOption(const char* argument);
    bool readPriceOption(int argc, char** argv, int& i);

    // Reads the option at argv[*i] (and its value) when it is one of the file-output options.
    // 1: read; 0: not one of them; -1: wrong, error() says why.
    int readOutputOption(int argc, char** argv, int* i);
    bool checkOutputOptions();
    // -l, --json, --color and --version. 1: read; 0: not one of them; -1: wrong, error() says why.
    int readListingOption(const char* argument);
    bool checkListingOptions();

    int m_keywordCount = 0;
    bool m_joinPending = false; // an --and or --or still waits for its keyword
    QString m_error;
    bool m_help = false;
    bool m_version = false;
};
