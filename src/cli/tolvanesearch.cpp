// tolvane-search: the program's search without its window, for scripts and the benchmark. It runs
// the same keyword building and the same catalog scan as the program.

#include "catalogfile.h"
#include "catalogsource.h"
#include "conversioncache.h"
#include "expressionbuilder.h"
#include "matchprinter.h"
#include "pricechangesink.h"
#include "priceengine.h"
#include "pricerange.h"
#include "pricerangesink.h"
#include "printerstyle.h"
#include "regularexpression.h"
#include "resultscollector.h"
#include "resultsfile.h"
#include "resultstable.h"
#include "searchcommandline.h"
#include "searchrun.h"
#include "searchrunclient.h"
#include "sectionsink.h"
#include "standardinputcatalog.h"
#include "synonymsfile.h"
#include "synonymtable.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

void say(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

QString writeErrorText(int error)
{
    return QStringLiteral("tolvane-search: write error: ") + QString::fromLocal8Bit(std::strerror(error));
}

// What stdio holds goes out now; false (said, but for a reader that has gone) when it cannot.
bool flushStandardOutput()
{
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    const int error = errno != 0 ? errno : EIO;
    if (error != EPIPE)
        say(writeErrorText(error));
    return false;
}

void reportAfterScan(const QString& name, const ScanReport& report, int maxLineLength)
{
    if (report.overLongLine > 0) {
        // One substitution for all: a name holding "%3" stays as it is.
        say(QStringLiteral(
                "The number of characters in line number %1 of the file '%2' exceeded the 'Maximum "
                "Line Length' option (%3).")
                .arg(QString::number(report.overLongLine), name, QString::number(maxLineLength)));
    }
    if (report.untestableCount > 0) {
        say(QStringLiteral(
                "%1: %2 record(s) could not be tested (expression limit reached), the first is line %3.")
                .arg(name, QString::number(report.untestableCount),
                     QString::number(report.firstUntestableRecord)));
    }
}

// Hands each catalog of the search its name and its sink, and says what went wrong with it.
class CatalogPrinter final : public SearchRunClient
{
public:
    CatalogPrinter(const SearchCommandLine& commandLine, MatchPrinter& printer, PriceChangeSink* priceChange,
                   ResultsCollector* collector, ScanSink& receiver)
        : m_catalogs(SearchRun::inNameOrder(commandLine.catalogs)),
          m_maxLineLength(commandLine.scanOptions.maxLineLength), m_printer(printer),
          m_priceChange(priceChange), m_collector(collector), m_receiver(receiver)
    {
    }

    const QList<SearchRun::Entry>& catalogs() const { return m_catalogs; }
    qint64 searched() const { return m_searched; }
    bool failed() const { return m_failed; }

    ScanSink& begin(int index, const CatalogFile&, const CatalogSource& source) override
    {
        const FilePath& path = m_catalogs[index].path;
        const QString name = path.fileName();
        const QByteArray nameBytes = path.fileNameBytes();
        m_printer.setCatalogPath(path.bytes());
        nameMatches(name, nameBytes);
        // A sheet's matches are numbered by their rows, a zip member's are found in "archive.zip/member".
        m_bySection.reset();
        m_converted = source.converted();
        if (!m_converted || m_converted->sections.isEmpty())
            return m_receiver;
        m_bySection.emplace(m_receiver, m_converted->sections,
                            [this, name, nameBytes](const CatalogSections::Section* section) {
                                if (section && !section->member.isEmpty())
                                    nameMatches(name + u'/' + section->member,
                                                nameBytes + '/' + section->member.toUtf8());
                                else
                                    nameMatches(name, nameBytes);
                            });
        return *m_bySection;
    }

    void finished(int index, const CatalogOutcome& outcome) override
    {
        const FilePath& path = m_catalogs[index].path;
        switch (outcome.kind) {
        case CatalogOutcome::Kind::Unopenable:
            unopened(path, *outcome.file);
            break;
        case CatalogOutcome::Kind::Refused:
            say(QStringLiteral("tolvane-search: cannot search catalog '%1': %2")
                    .arg(path.text(), outcome.reason));
            m_failed = true;
            break;
        case CatalogOutcome::Kind::Searched:
            searched(path, outcome.scan);
            break;
        case CatalogOutcome::Kind::Aborted:
            break;
        }
    }

    void indexNotWritten(const FilePath& path, const QString& why) override
    {
        say(QStringLiteral("tolvane-search: %1: %2").arg(path.text(), why));
    }

    bool wantsRecords() const override { return m_receiver.wantsRecords(); }
    std::unique_ptr<MatchFilter> matchFilter() const override { return m_receiver.matchFilter(); }

private:
    void unopened(const FilePath& path, const CatalogFile& file)
    {
        const QString why = file.problem() == CatalogFile::Problem::NotRegularFile
                                ? QStringLiteral("it is %1, not a regular file").arg(file.kind())
                                : QString::fromLocal8Bit(std::strerror(file.error()));
        say(QStringLiteral("tolvane-search: cannot open catalog '%1': %2").arg(path.text(), why));
        m_failed = true;
    }

    void searched(const FilePath& path, const ScanReport& report)
    {
        m_searched += report.recordCount;
        if (report.readError != 0) {
            // The rest of the catalog was never seen: no "nothing matched" may come of it.
            say(QStringLiteral("tolvane-search: read error in catalog '%1' after record %2: %3")
                    .arg(path.text(), QString::number(report.recordCount),
                         QString::fromLocal8Bit(std::strerror(report.readError))));
            m_failed = true;
        }
        if (report.catalogChanged) {
            say(QStringLiteral(
                    "tolvane-search: catalog '%1' changed while it was searched; the search of it is "
                    "incomplete (read up to record %2)")
                    .arg(path.text(), QString::number(report.recordCount)));
            m_failed = true;
        }
        reportAfterScan(path.fileName(), report, m_maxLineLength);
    }

    // The printer writes the name as the system's bytes; the results keep it as text.
    void nameMatches(const QString& shown, const QByteArray& bytes)
    {
        m_printer.setCatalogName(bytes);
        if (m_priceChange)
            m_priceChange->setCatalogName(shown);
        if (m_collector)
            m_collector->beginCatalog(shown);
    }

    const QList<SearchRun::Entry> m_catalogs;
    std::shared_ptr<const ConvertedCatalog> m_converted; // the catalog being read, when converted
    std::optional<SectionSink> m_bySection;
    const int m_maxLineLength;
    MatchPrinter& m_printer;
    PriceChangeSink* m_priceChange; // none without --change-prices
    ResultsCollector* m_collector;  // none without --save or --append
    ScanSink& m_receiver;
    qint64 m_searched = 0;
    bool m_failed = false;
};

// The price engine of --change-prices: the locale's symbols unless the command line gives them.
bool setUpPriceChange(const SearchCommandLine& commandLine, PriceEngine& engine, QString* error)
{
    PriceEngine::Settings& settings = engine.settings();
    const QString& change = commandLine.changePrices;
    using Operation = PriceEngine::Operation;
    QString amount = change.sliced(1);
    switch (change.front().unicode()) {
    case u'+':
        settings.operation = Operation::Addition;
        break;
    case u'-':
        settings.operation = Operation::Subtraction;
        break;
    case u'x':
    case u'X':
        settings.operation = Operation::Multiplication;
        break;
    case u'/':
        settings.operation = Operation::Division;
        break;
    default:
        settings.operation = Operation::Percentage;
        amount = change.endsWith(u'%') ? change.chopped(1) : QString();
        break;
    }
    long double value = 0;
    if (amount.isEmpty() || engine.readAmount(amount, &value) != PriceEngine::Reading::Ok) {
        *error = QStringLiteral("--change-prices needs +N, -N, xN, /N or N%, N a number as the locale writes "
                                "it; not '%1'")
                     .arg(change);
        return false;
    }
    settings.amountText = amount;
    settings.round = commandLine.roundPrices;
    settings.addFreeText = commandLine.priceText.has_value();
    settings.freeText = commandLine.priceText.value_or(QString());
    return true;
}

// The symbols prices are found by, for --change-prices and the price range alike: the locale's
// unless the command line gives them.
void applyPriceSymbols(const SearchCommandLine& commandLine, PriceEngine::Settings& settings)
{
    settings.decimalSymbol = commandLine.decimalSymbol.value_or(settings.decimalSymbol);
    settings.thousandSeparator = commandLine.thousandSeparator.value_or(settings.thousandSeparator);
    settings.currencySymbol = commandLine.currencySymbol.value_or(settings.currencySymbol);
}

// --save / --append: the collected matches written as the window writes them. False (reported)
// when the file could not be written; the old file is then as it was.
bool writeResultsFile(const SearchCommandLine& commandLine, const ResultsModel& model)
{
    const std::optional<ResultsFormat> format = ResultsFile::formatNamed(commandLine.format);
    QString error;
    bool written = false;
    if (!commandLine.appendFile.isEmpty()) {
        written = ResultsFile::append(commandLine.appendFile, *format,
                                      ResultsTable(model, ResultsTable::allColumns()), &error);
    } else {
        std::vector<int> columns;
        if (commandLine.saveResultNumber)
            columns.push_back(ResultsModel::NumberColumn);
        if (commandLine.saveFileName)
            columns.push_back(ResultsModel::CatalogColumn);
        columns.push_back(ResultsModel::RecordColumn);
        const KeywordSnapshot keywords = commandLine.keywordSnapshot();
        const QString searchInfo = commandLine.saveSearchInfo
                                       ? SearchInfoText(QDateTime::currentDateTime(), keywords.describe(),
                                                        keywords.describePriceRange())
                                       : QString();
        written = ResultsFile::save(commandLine.saveFile, *format, ResultsTable(model, columns, searchInfo),
                                    &error);
    }
    if (!written)
        say(QStringLiteral("tolvane-search: ") + error);
    return written;
}

// The synonyms table named by its bytes: a name need not be UTF-8.
bool loadSynonyms(const FilePath& path, SynonymTable& table)
{
    const int fd = ::open(path.bytes().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return LoadSynonymsFile(file, table);
}

// "invalid keyword 'TEXT': why", for the first keyword whose expression does not compile: the
// keywords are built again one more at a time until the failing one is found.
QString invalidKeyword(const SearchCommandLine& commandLine, const ExpressionBuilder::SynonymExpander& expand)
{
    for (int count = 1; count <= 3; ++count) {
        std::array<QString, 3> keywords;
        std::copy_n(commandLine.keywords.begin(), count, keywords.begin());
        RegularExpression first, second, third;
        const std::array<RegularExpression*, 3> slots{&first, &second, &third};
        if (ExpressionBuilder::build(keywords, commandLine.matchCase, commandLine.orJoin, slots, expand).ok)
            continue;
        QString why;
        for (const RegularExpression* slot : slots)
            why = why.isEmpty() ? slot->errorText() : why;
        // The offset counts in the expression made of the keyword, not in what was typed.
        why.remove(QRegularExpression(QStringLiteral(" at offset [0-9]+$")));
        return QStringLiteral("tolvane-search: invalid keyword '%1': %2")
            .arg(commandLine.keywords[count - 1],
                 why.isEmpty() ? QStringLiteral("it cannot be searched for") : why);
    }
    return QStringLiteral("tolvane-search: invalid keywords");
}

} // namespace

int main(int argc, char** argv)
{
    SearchCommandLine commandLine;
    if (!commandLine.parse(argc, argv)) {
        say(QStringLiteral("tolvane-search: ") + commandLine.error());
        say(SearchCommandLine::tryHelp());
        return 2;
    }
    if (commandLine.helpWanted()) {
        std::fputs(SearchCommandLine::usage().toLocal8Bit().constData(), stdout);
        return flushStandardOutput() ? 0 : 2;
    }
    if (commandLine.versionWanted()) {
        std::puts("tolvane-search " TOLVANE_VERSION_STRING);
        return flushStandardOutput() ? 0 : 2;
    }

    SynonymTable synonyms;
    if (!commandLine.synonymsFile.isEmpty() && !loadSynonyms(commandLine.synonymsFile, synonyms)) {
        say(QStringLiteral("tolvane-search: cannot read the synonyms file '%1'")
                .arg(commandLine.synonymsFile.text()));
        return 2;
    }
    RegularExpression first, second, third;
    const std::array<RegularExpression*, 3> exprSlots{&first, &second, &third};
    // As the keyword panel: a keyword whose exact text is in the table gets its synonyms as alternatives.
    const auto expand = [&](int box, QByteArray& expression) {
        if (const auto found = FindSynonyms(synonyms, commandLine.keywords[box].toUtf8()))
            expression += '|' + *found;
    };
    const ExpressionBuilder::Outcome built = ExpressionBuilder::build(
        commandLine.keywords, commandLine.matchCase, commandLine.orJoin, exprSlots, expand);
    if (!built.ok) {
        say(invalidKeyword(commandLine, expand));
        return 2;
    }

    // Only a search that reads or changes prices has a price engine (the system locale's money
    // symbols, whose asking is a good part of a small search's start).
    std::optional<PriceEngine> priceEngine;
    PriceRange range;
    if (!commandLine.changePrices.isEmpty() || !commandLine.priceMin.isEmpty() ||
        !commandLine.priceMax.isEmpty()) {
        priceEngine.emplace();
        applyPriceSymbols(commandLine, priceEngine->settings());
        QString priceError;
        if (!commandLine.changePrices.isEmpty() &&
            !setUpPriceChange(commandLine, *priceEngine, &priceError)) {
            say(QStringLiteral("tolvane-search: ") + priceError);
            return 2;
        }
        const PriceRange::Reading reading =
            PriceRange::read(*priceEngine, commandLine.priceMin, commandLine.priceMax,
                             QStringLiteral("--price-min"), QStringLiteral("--price-max"));
        if (!reading.range) {
            say(QStringLiteral("tolvane-search: ") + reading.error);
            return 2;
        }
        range = *reading.range;
    }

    StandardInputCatalog standardInput;
    QString inputError;
    if (!standardInput.take(commandLine.catalogs, &inputError)) {
        say(QStringLiteral("tolvane-search: ") + inputError);
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    // With --save or --append the printer only counts; the matches go to the file. A price
    // change sits in front of whichever receives them.
    MatchPrinter printer(commandLine.countOnly || commandLine.writesFile());
    printer.setLineNumbers(commandLine.lineNumbers);
    const PrinterStyle style(commandLine, synonyms, isatty(STDOUT_FILENO) == 1);
    style.apply(printer);
    std::optional<ResultsCollector> collector;
    if (commandLine.writesFile())
        collector.emplace(printer);
    ScanSink& output = collector ? static_cast<ScanSink&>(*collector) : printer;
    std::optional<PriceChangeSink> priceChange;
    if (!commandLine.changePrices.isEmpty())
        priceChange.emplace(*priceEngine, output);
    ScanSink& changed = priceChange ? static_cast<ScanSink&>(*priceChange) : output;
    // The range looks at the price as the catalog has it, before any change.
    std::optional<PriceRangeSink> inRange;
    if (range.isSet())
        inRange.emplace(changed, range, *priceEngine);
    ScanSink& receiver = inRange ? static_cast<ScanSink&>(*inRange) : changed;
    CatalogPrinter catalogs(commandLine, printer, priceChange ? &*priceChange : nullptr,
                            collector ? &*collector : nullptr, receiver);
    // A large catalog is read through its index (kept with the converted catalogs) where one fits.
    IndexSettings indexing;
    indexing.folder = ConversionCache::folder();
    indexing.use = commandLine.useIndex;
    // Every core reads catalogs at once; the matches come out in list order all the same.
    SearchRun run(commandLine.scanOptions, exprSlots, indexing);
    run.setBuildIndexes(commandLine.buildIndex);
    run.run(catalogs.catalogs(), catalogs);
    const qint64 searched = catalogs.searched();
    bool failed = catalogs.failed();
    if (!printer.flush()) {
        // A reader that has gone (`| head -1`) wants no more, and no complaint: as grep does.
        if (printer.writeError() == EPIPE)
            return 2;
        say(writeErrorText(printer.writeError()));
        failed = true;
    }
    if (priceChange && priceChange->failed()) {
        say(QStringLiteral("tolvane-search: prices changed up to %1").arg(priceChange->error()));
        failed = true;
    }
    if (commandLine.writesFile()) {
        collector->finish();
        // A failed run (a catalog unread, a price not changed) would leave a file of half the
        // answer in place of the old one: nothing is written, and the old file stays.
        if (failed) {
            const FilePath& target =
                commandLine.appendFile.isEmpty() ? commandLine.saveFile : commandLine.appendFile;
            say(QStringLiteral("tolvane-search: nothing written to '%1': the search failed")
                    .arg(target.text()));
        } else if (!writeResultsFile(commandLine, collector->model())) {
            failed = true;
        }
    }
    const qint64 elapsed = timer.elapsed();
    if (commandLine.countOnly) {
        std::printf("%lld %lld\n", static_cast<long long>(searched),
                    static_cast<long long>(printer.matchCount()));
        if (!flushStandardOutput())
            return 2;
    } else {
        say(QStringLiteral("Searched: %1").arg(searched));
        say(QStringLiteral("Matches: %1").arg(printer.matchCount()));
        say(QStringLiteral("Time(sec): %1.%2")
                .arg(elapsed / 1000)
                .arg(elapsed % 1000, 3, 10, QLatin1Char('0')));
    }
    if (failed)
        return 2;
    return printer.matchCount() > 0 ? 0 : 1;
}
