/*
 * Reads tolvane-search's arguments into the public fields of SearchCommandLine. parse() first has
 * ArgumentSplitter put every option and its value in arguments of their own, then parseSplit()
 * walks them once. It hands the file-output, listing and price options to helpers that report
 * whether they took the argument. Once all arguments are read, it checks the combinations that
 * only make sense then. Every failure goes through fail(), which keeps the message for error() and
 * returns false, so a caller only tests the result.
 */
#include "searchcommandline.h"

#include "argumentsplitter.h"
#include "recordtext.h"

#include <cstring>

namespace {
// True when argument is exactly the long name or, when one is given, the short name; a null
// shortName means the option has no short form. Whole strings are compared, so "-kTEXT" would not
// match "-k" here, which is why parse() splits such forms first.
bool is(const char* argument, const char* shortName, const char* longName)
{
    return (shortName && std::strcmp(argument, shortName) == 0) || std::strcmp(argument, longName) == 0;
}
} // namespace

// Nothing ties this text to the parser: an option added to parseSplit or to the helpers below has
// to be described here as well.
QString SearchCommandLine::usage()
{
    return QStringLiteral(
        "usage: tolvane-search [options] -k KEYWORD [--and|--or -k KEYWORD ...] CATALOG...\n"
        "Catalogs are searched in the byte order of their file names; - is standard input.\n"
        "Options may be written --keyword=TEXT and -kTEXT, short ones bundled (-nl).\n"
        "  -k, --keyword TEXT      a keyword (up to three, in box order; * and ? are wildcards)\n"
        "  --match-case            the keyword before it is matched with its case (keywords joined\n"
        "                          by --or share the case of the first of them)\n"
        "  --and, --or             how the keywords before and after it are joined (default AND)\n"
        "  --synonyms FILE         a synonyms.csv table for the keywords\n"
        "  --max-line-length N     longest record + 1, 1000..32767 (default 2048)\n"
        "  --delimiter CODE        the byte that ends a record, 1..255 (default 10)\n"
        "  --refresh-rate N        records between progress points, 1000..32767 (default 2000)\n"
        "  -j, --threads N         read the catalogs on N threads at once, 1..64 (default: one\n"
        "                          per core)\n"
        "  --no-index              read every catalog whole, not through its index\n"
        "  --index                 make each catalog's index now (where it has none that fits), then\n"
        "                          search through it\n"
        "  --count                 print only: <records searched> <matches>\n"
        "  -n, --line-number       print each match's line number in its catalog as an extra first\n"
        "                          field: LINE<TAB>NUMBER<TAB>CATALOG<TAB>RECORD\n"
        "  --change-prices CHANGE  change the price in each matching record before it is printed:\n"
        "                          +N, -N, xN, /N (by a value) or N% (N per cent of the old price)\n"
        "  --round                 round changed prices to the nearest whole amount\n"
        "  --price-text TEXT       write TEXT straight after each changed price\n"
        "  --decimal-symbol C      the decimal symbol of the prices (default: the locale's)\n"
        "  --thousand-separator C  the thousands separator of the prices (default: the locale's)\n"
        "  --currency-symbol S     the currency symbol of the prices (default: the locale's)\n"
        "  --price-min N           only records whose price is at least N (N as the locale writes it)\n"
        "  --price-max N           only records whose price is at most N\n"
        "Each match is a line NUMBER<TAB>CATALOG<TAB>RECORD; a tab, line break or backslash in a\n"
        "catalog's name is written as \\t, \\n, \\r or \\\\.\n"
        "  --save FILE             write the matches to FILE (replaced) instead of standard output\n"
        "  --append FILE           add the matches to the end of FILE (csv or html) instead\n"
        "  --format FORMAT         the file's format: csv, doc, html, txt, xls or xlsx\n"
        "  --no-search-info        --save without the search-information row\n"
        "  --no-number             --save without the \"#\" column\n"
        "  --no-catalog            --save without the \"Catalog\" column\n"
        "  -l, --files-with-matches  print only the catalogs that hold a match, one a line\n"
        "  --json                  print one JSON object a match: number, line, catalog, record and\n"
        "                          the highlighted spans (start and length in characters, text)\n"
        "  --color[=WHEN], --colour[=WHEN]\n"
        "                          colour the parts of each record that made it match, the catalog\n"
        "                          and the numbers: auto (on a terminal, the default), always, never\n"
        "                          (GREP_COLORS ms, fn, ln and se change the colours)\n"
        "  -V, --version           print the version and exit\n"
        "  -h, --help              print this help and exit\n"
        "Exit status: 0 something matched, 1 nothing matched, 2 an error.\n");
}

// Returning false lets every check be written as one "return fail(...)"; the last message set is
// the one error() gives.
bool SearchCommandLine::fail(const QString& message)
{
    m_error = message;
    return false;
}

// The text is read as an int in the local encoding; anything toInt rejects and any number outside
// low..high get the same message naming the range, and *value is then left as it was. Example:
// "--threads 0" fails with "--threads must be a number from 1 to 64".
bool SearchCommandLine::readNumber(const QString& option, const char* text, int low, int high, int* value)
{
    bool ok = false;
    const int number = QString::fromLocal8Bit(text).toInt(&ok);
    if (!ok || number < low || number > high)
        return fail(QStringLiteral("%1 must be a number from %2 to %3").arg(option).arg(low).arg(high));
    *value = number;
    return true;
}

bool SearchCommandLine::parse(int argc, char** argv)
{
    // Argument zero stays the program name (or a default when argc is 0), so the split list keeps
    // argv's layout and parseSplit starts its options at index 1.
    std::vector<QByteArray> arguments{QByteArray(argc > 0 ? argv[0] : "tolvane-search")};
    // On failure the splitter's message is already in m_error, where parseSplit's own errors go
    // too.
    if (!ArgumentSplitter::split(argc, argv, &arguments, &m_error))
        return false;
    // split points into the QByteArrays of arguments, which must outlive parseSplit; data() gives
    // each a writable char*, as argv has.
    std::vector<char*> split;
    for (QByteArray& argument : arguments)
        split.push_back(argument.data());
    return parseSplit(int(split.size()), split.data());
}

bool SearchCommandLine::parseSplit(int argc, char** argv)
{
    // Once "--" is seen, every later argument is a catalog, even one that starts with '-'.
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // A word without a leading '-', or "-" alone (standard input), is a catalog, kept as bytes
        // so a name that is not UTF-8 still names its file.
        if (optionsEnded || argument[0] != '-' || argument[1] == '\0') {
            catalogs.append(FilePath::fromBytes(argument));
            continue;
        }
        // These options take the next argument as their value; checking it here, before the
        // branches, lets each of them use argv[++i] without a bounds check. The file-output and
        // price options check their own values.
        const bool takesValue = is(argument, "-k", "--keyword") || is(argument, nullptr, "--synonyms") ||
                                is(argument, nullptr, "--max-line-length") ||
                                is(argument, nullptr, "--delimiter") ||
                                is(argument, nullptr, "--refresh-rate") || is(argument, "-j", "--threads");
        if (takesValue && i + 1 >= argc)
            return fail(QStringLiteral("%1 needs a value").arg(QString::fromLocal8Bit(argument)));
        // Help only sets a flag and parsing goes on, so a bad option later on is still reported,
        // while the keyword and catalog checks after the loop are skipped.
        if (is(argument, "-h", "--help")) {
            m_help = true;
        } else if (std::strcmp(argument, "--") == 0) {
            optionsEnded = true;
        } else if (is(argument, "-k", "--keyword")) {
            // Keywords fill the three boxes in the order given; a fourth is refused rather than
            // written over the third.
            if (m_keywordCount == 3)
                return fail(QStringLiteral("at most three keywords"));
            keywords[m_keywordCount++] = RecordText::decode(argv[++i]); // UTF-8, else Windows-1252
            // An empty keyword would end the list there, silently dropping any given after it.
            if (keywords[m_keywordCount - 1].isEmpty())
                return fail(QStringLiteral("keyword %1 is empty").arg(m_keywordCount));
            // A keyword answers any --and or --or given before it.
            m_joinPending = false;
        } else if (is(argument, nullptr, "--match-case")) {
            // --match-case marks the most recent keyword; given twice, it simply stays set.
            if (m_keywordCount == 0)
                return fail(QStringLiteral("--match-case must follow a keyword"));
            matchCase[m_keywordCount - 1] = true;
        } else if (is(argument, nullptr, "--and") || is(argument, nullptr, "--or")) {
            // A join between keyword n and keyword n+1 is kept at orJoin[n-1], so three keywords
            // leave no slot. Example: "-k a --or -k b" sets orJoin[0]; "--and --or" before the
            // next keyword leaves the last of them.
            if (m_keywordCount == 0 || m_keywordCount == 3)
                return fail(QStringLiteral("--and and --or go between two keywords"));
            orJoin[m_keywordCount - 1] = is(argument, nullptr, "--or");
            m_joinPending = true;
        } else if (is(argument, nullptr, "--synonyms")) {
            synonymsFile = FilePath::fromBytes(argv[++i]);
        } else if (is(argument, nullptr, "--max-line-length")) {
            // The numeric options write straight into scanOptions; when one fails, readNumber has
            // already set the message.
            if (!readNumber(QStringLiteral("--max-line-length"), argv[++i], 1000, 32767,
                            &scanOptions.maxLineLength))
                return false;
        } else if (is(argument, nullptr, "--refresh-rate")) {
            if (!readNumber(QStringLiteral("--refresh-rate"), argv[++i], 1000, 32767,
                            &scanOptions.refreshRate))
                return false;
        } else if (is(argument, "-j", "--threads")) {
            if (!readNumber(QStringLiteral("--threads"), argv[++i], 1, 64, &scanOptions.threads))
                return false;
        } else if (is(argument, nullptr, "--delimiter")) {
            if (!readNumber(QStringLiteral("--delimiter"), argv[++i], 1, 255, &scanOptions.lineDelimiter))
                return false;
        } else if (is(argument, nullptr, "--no-index")) {
            // --no-index and --index set separate flags; their clash is checked after the loop, so
            // their order on the line does not matter.
            useIndex = false;
        } else if (is(argument, nullptr, "--index")) {
            buildIndex = true;
        } else if (is(argument, nullptr, "--count")) {
            countOnly = true;
        } else if (is(argument, "-n", "--line-number")) {
            lineNumbers = true;
        } else if (const int read = readOutputOption(argc, argv, &i); read != 0) {
            if (read < 0)
                return false;
        } else if (const int listing = readListingOption(argument); listing != 0) {
            if (listing < 0)
                return false;
        } else if (isPriceOption(argument)) {
            if (!readPriceOption(argc, argv, i))
                return false;
        } else {
            return fail(QStringLiteral("unknown option %1").arg(QString::fromLocal8Bit(argument)));
        }
    }
    // With help or version wanted, no keyword, catalog or combination is checked, since main only
    // prints and exits then.
    if (m_help || m_version)
        return true;
    // An --and or --or was the last thing given, with no keyword after it.
    if (m_joinPending)
        return fail(QStringLiteral("--and and --or must be followed by a keyword"));
    // An empty first keyword can only mean no -k at all, since an empty keyword is refused as it
    // is read.
    if (keywords[0].isEmpty())
        return fail(QStringLiteral("no keyword given (-k TEXT)"));
    if (catalogs.isEmpty())
        return fail(QStringLiteral("no catalog given"));
    if (buildIndex && !useIndex)
        return fail(QStringLiteral("--index and --no-index cannot be used together"));
    // The output checks run first, and the first failure's message is the one kept.
    return checkOutputOptions() && checkListingOptions();
}

KeywordSnapshot SearchCommandLine::keywordSnapshot() const
{
    KeywordSnapshot snapshot;
    snapshot.keywords = keywords;
    snapshot.matchCase = matchCase;
    // andJoin is the inverse of orJoin, which starts false, so keywords given without a join are
    // ANDed, as the help says.
    snapshot.andJoin = {!orJoin[0], !orJoin[1]};
    // The price bounds go on as typed; they are read later against the price symbols.
    snapshot.priceFrom = priceMin;
    snapshot.priceTo = priceMax;
    return snapshot;
}

int SearchCommandLine::readListingOption(const char* argument)
{
    if (is(argument, "-l", "--files-with-matches")) {
        filesWithMatches = true;
    } else if (is(argument, nullptr, "--json")) {
        json = true;
    } else if (is(argument, "-V", "--version")) {
        m_version = true;
    } else if (is(argument, nullptr, "--color") || is(argument, nullptr, "--colour")) {
        // A bare --color means auto.
        color = TerminalColors::When::Auto;
    } else if (std::strncmp(argument, "--color=", 8) == 0 || std::strncmp(argument, "--colour=", 9) == 0) {
        // strchr always finds '=' here, since the prefix that matched ends with it.
        const char* when = std::strchr(argument, '=') + 1;
        if (std::strcmp(when, "auto") == 0) {
            color = TerminalColors::When::Auto;
        } else if (std::strcmp(when, "always") == 0) {
            color = TerminalColors::When::Always;
        } else if (std::strcmp(when, "never") == 0) {
            color = TerminalColors::When::Never;
        } else {
            // fail() returns false, but this function answers with an int, so -1 is returned on
            // its own.
            fail(QStringLiteral("--color must be auto, always or never, not '%1'")
                     .arg(QString::fromLocal8Bit(when)));
            return -1;
        }
    } else {
        // 0 lets parseSplit try the next helper.
        return 0;
    }
    return 1;
}

bool SearchCommandLine::checkListingOptions()
{
    // -l and --json each replace the normal printout, so neither goes with the other, with --count
    // or with writing a file.
    if (filesWithMatches && json)
        return fail(QStringLiteral("-l and --json cannot be used together"));
    if ((filesWithMatches || json) && countOnly)
        return fail(QStringLiteral("%1 and --count cannot be used together")
                        .arg(QLatin1String(json ? "--json" : "-l")));
    if ((filesWithMatches || json) && writesFile())
        return fail(QStringLiteral("%1 is for the printed matches, not for --save or --append")
                        .arg(QLatin1String(json ? "--json" : "-l")));
    return true;
}

// *i is moved past the value taken, so parseSplit's loop goes on after it.
int SearchCommandLine::readOutputOption(int argc, char** argv, int* i)
{
    const char* argument = argv[*i];
    // The files are named by their bytes, as catalogs are: a name need not be UTF-8.
    FilePath* file = is(argument, nullptr, "--save")     ? &saveFile
                     : is(argument, nullptr, "--append") ? &appendFile
                                                         : nullptr;
    if (file || is(argument, nullptr, "--format")) {
        // An empty value is refused too, since the checks below take an empty saveFile, appendFile
        // or format as not given.
        if (*i + 1 >= argc || argv[*i + 1][0] == '\0') {
            fail(QStringLiteral("%1 needs a value").arg(QString::fromLocal8Bit(argument)));
            return -1;
        }
        // Given twice, the last file or format wins.
        if (file)
            *file = FilePath::fromBytes(argv[++*i]);
        else
            format = QString::fromLocal8Bit(argv[++*i]);
        return 1;
    }
    if (is(argument, nullptr, "--no-search-info"))
        saveSearchInfo = false;
    else if (is(argument, nullptr, "--no-number"))
        saveResultNumber = false;
    else if (is(argument, nullptr, "--no-catalog"))
        saveFileName = false;
    else
        return 0;
    return 1;
}

bool SearchCommandLine::checkOutputOptions()
{
    if (!saveFile.isEmpty() && !appendFile.isEmpty())
        return fail(QStringLiteral("--save and --append cannot be used together"));
    if (lineNumbers && writesFile())
        return fail(QStringLiteral("--line-number is for the printed matches, not for --save or --append"));
    // Without a file to write, any of the file-only options is an error rather than ignored.
    if (!writesFile()) {
        if (!format.isEmpty() || !saveSearchInfo || !saveResultNumber || !saveFileName)
            return fail(QStringLiteral("--format and the --no-... options need --save or --append"));
        return true;
    }
    // The static lists are built once, at the first call.
    static const QStringList saveFormats = {QStringLiteral("csv"),  QStringLiteral("doc"),
                                            QStringLiteral("html"), QStringLiteral("txt"),
                                            QStringLiteral("xls"),  QStringLiteral("xlsx")};
    static const QStringList appendFormats = {QStringLiteral("csv"), QStringLiteral("html")};
    // There is no default format; it is not taken from the file's name.
    if (format.isEmpty())
        return fail(QStringLiteral("--save and --append need --format"));
    // Example: "--save out.pdf --format pdf" fails here; "--append out.xlsx --format xlsx" fails
    // below, since appending writes csv and html only.
    if (!saveFile.isEmpty() && !saveFormats.contains(format))
        return fail(QStringLiteral("--format must be one of csv, doc, html, txt, xls, xlsx"));
    if (!appendFile.isEmpty()) {
        if (!appendFormats.contains(format))
            return fail(QStringLiteral("--append writes csv or html only"));
        // An append always adds all three columns and no information row, as the window's does.
        if (!saveSearchInfo || !saveResultNumber || !saveFileName)
            return fail(
                QStringLiteral("--no-search-info, --no-number and --no-catalog apply to --save only"));
    }
    return true;
}

bool SearchCommandLine::isPriceOption(const char* argument)
{
    // Names are matched whole, so a price option reaches readPriceOption only as one argument with
    // its value in the next.
    for (const char* option : {"--change-prices", "--round", "--price-text", "--decimal-symbol",
                               "--thousand-separator", "--currency-symbol", "--price-min", "--price-max"}) {
        if (std::strcmp(argument, option) == 0)
            return true;
    }
    return false;
}

bool SearchCommandLine::readPriceOption(int argc, char** argv, int& i)
{
    const char* argument = argv[i];
    // --round is the only price option that takes no value.
    if (std::strcmp(argument, "--round") == 0) {
        roundPrices = true;
        return true;
    }
    if (i + 1 >= argc)
        return fail(QStringLiteral("%1 needs a value").arg(QString::fromLocal8Bit(argument)));
    const QString value = QString::fromLocal8Bit(argv[++i]);
    if (std::strcmp(argument, "--change-prices") == 0) {
        // Only the length is checked here: a sign, x or / with at least one character after it, or
        // N%. The amount itself is read later against the price symbols.
        if (value.size() < 2)
            return fail(QStringLiteral("--change-prices needs +N, -N, xN, /N or N%"));
        changePrices = value;
    } else if (std::strcmp(argument, "--price-text") == 0) {
        // The symbols and the text are optionals, so a value given empty still differs from none
        // given, where the locale's symbols are used.
        priceText = value;
    } else if (std::strcmp(argument, "--decimal-symbol") == 0) {
        decimalSymbol = value;
    } else if (std::strcmp(argument, "--thousand-separator") == 0) {
        thousandSeparator = value;
    } else if (std::strcmp(argument, "--price-min") == 0) {
        priceMin = value;
    } else if (std::strcmp(argument, "--price-max") == 0) {
        priceMax = value;
    } else {
        // What is left is --currency-symbol: isPriceOption lets only its eight names through, and
        // --round returned above.
        currencySymbol = value;
    }
    return true;
}
