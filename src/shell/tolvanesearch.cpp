// tolvane-search: the program's search without its window, for scripts and the benchmark. It runs
// the same keyword building and the same catalog scan as the program.

#include "catalogscan.h"
#include "expressionbuilder.h"
#include "matchprinter.h"
#include "regularexpression.h"
#include "resultscollector.h"
#include "resultsfile.h"
#include "resultstable.h"
#include "searchcommandline.h"
#include "synonymsfile.h"
#include "synonymtable.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes one line to standard error in the local 8-bit encoding; reports and the summary go here,
// leaving standard output to the matches and the --count line.
void say(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

// Catalogs are searched in byte order of their file names; equal names keep their order.
QStringList inSearchOrder(QStringList paths)
{
    // Only the file names are compared, not whole paths, so "/z/a.txt" is searched before
    // "/a/b.txt"; stable_sort keeps the argument order for equal names.
    std::stable_sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        return QFile::encodeName(QFileInfo(a).fileName()) < QFile::encodeName(QFileInfo(b).fileName());
    });
    return paths;
}

int openCatalog(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status;
    // A directory can be opened read-only, so it is refused here; both this case and a failed
    // fstat close the descriptor and report EISDIR.
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return fd;
}

void reportAfterScan(const QString& name, const ScanReport& report, int maxLineLength)
{
    // Zero means no line was longer than the limit.
    if (report.overLongLine > 0) {
        say(QStringLiteral("The number of characters in line number %1 of the file '%2' exceeded the 'Maximum "
                           "Line Length' option (%3).")
                .arg(report.overLongLine)
                .arg(name)
                .arg(maxLineLength));
    }
    if (report.untestableCount > 0) {
        say(QStringLiteral("%1: %2 record(s) could not be tested (expression limit reached), the first is line %3.")
                .arg(name)
                .arg(report.untestableCount)
                .arg(report.firstUntestableRecord));
    }
}

// --save / --append: the collected matches written as the window writes them. False (reported)
// when the file could not be written; the old file is then as it was.
bool writeResultsFile(const SearchCommandLine& commandLine, const ResultsModel& model)
{
    // The optional is dereferenced unchecked, so the format name must be one formatNamed
    // recognizes.
    const std::optional<ResultsFormat> format = ResultsFile::formatNamed(commandLine.format);
    QString error;
    bool written = false;
    // With both options given, --append wins; appending writes every column and no search-info
    // line, while saving picks columns from the flags with the record always last.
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
        KeywordSnapshot keywords;
        keywords.keywords = commandLine.keywords;
        keywords.matchCase = commandLine.matchCase;
        // Each join is AND exactly when the command line did not ask for OR.
        keywords.andJoin = {!commandLine.orJoin[0], !commandLine.orJoin[1]};
        const QString searchInfo = commandLine.saveSearchInfo
                                       ? SearchInfoText(QDateTime::currentDateTime(), keywords.describe())
                                       : QString();
        written = ResultsFile::save(commandLine.saveFile, *format, ResultsTable(model, columns, searchInfo),
                                    &error);
    }
    if (!written)
        say(QStringLiteral("tolvane-search: ") + error);
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    SearchCommandLine commandLine;
    if (!commandLine.parse(argc, argv)) {
        say(QStringLiteral("tolvane-search: ") + commandLine.error());
        say(SearchCommandLine::usage().trimmed());
        return 2;
    }
    if (commandLine.helpWanted()) {
        std::fputs(SearchCommandLine::usage().toLocal8Bit().constData(), stdout);
        return 0;
    }

    SynonymTable synonyms;
    if (!commandLine.synonymsFile.isEmpty() && !LoadSynonymsFile(commandLine.synonymsFile, synonyms)) {
        say(QStringLiteral("tolvane-search: cannot read the synonyms file '%1'").arg(commandLine.synonymsFile));
        return 2;
    }
    // One expression slot per keyword box; the builder fills them and every catalog scan reads the
    // same three.
    RegularExpression first, second, third;
    const std::array<RegularExpression*, 3> exprSlots{&first, &second, &third};
    // As the keyword panel: a keyword whose exact text is in the table gets its synonyms as alternatives.
    const auto expand = [&](int box, QByteArray& expression) {
        // Synonyms are looked up by the keyword's exact UTF-8 text and appended after a '|' to
        // that box's expression.
        if (const auto found = FindSynonyms(synonyms, commandLine.keywords[box].toUtf8()))
            expression += '|' + *found;
    };
    const ExpressionBuilder::Outcome built = ExpressionBuilder::build(
        commandLine.keywords, commandLine.matchCase, commandLine.orJoin, exprSlots, expand);
    // A keyword that cannot be built ends the run with exit code 2 before any catalog is opened.
    if (!built.ok) {
        say(built.report);
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    // With --save or --append the printer only counts; the matches go to the file.
    MatchPrinter printer(commandLine.countOnly || commandLine.writesFile());
    ResultsCollector collector(printer);
    // With file output the matches go to the collector, which is built on the printer; otherwise
    // the printer receives them directly.
    ScanSink& sink = commandLine.writesFile() ? static_cast<ScanSink&>(collector) : printer;
    qint64 searched = 0;
    bool failed = false;
    for (const QString& path : inSearchOrder(commandLine.catalogs)) {
        const QString name = QFileInfo(path).fileName();
        const int fd = openCatalog(path);
        // A catalog that cannot be opened is reported and skipped; the others are still searched,
        // but the exit code becomes 2.
        if (fd < 0) {
            say(QStringLiteral("tolvane-search: cannot open catalog '%1': %2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
            failed = true;
            continue;
        }
        // The catalog's name is set on both before the scan so each match is labelled with it.
        printer.setCatalogName(QFile::encodeName(name));
        collector.beginCatalog(name);
        const ScanReport report = ScanCatalog(fd, commandLine.scanOptions, exprSlots, sink);
        ::close(fd);
        searched += report.recordCount;
        reportAfterScan(name, report, commandLine.scanOptions.maxLineLength);
    }
    if (!printer.flush())
        failed = true;
    // finish must run before the model is read for writing.
    if (commandLine.writesFile()) {
        collector.finish();
        if (!writeResultsFile(commandLine, collector.model()))
            failed = true;
    }
    const qint64 elapsed = timer.elapsed();
    if (commandLine.countOnly) {
        std::printf("%lld %lld\n", static_cast<long long>(searched), static_cast<long long>(printer.matchCount()));
    } else {
        say(QStringLiteral("Searched: %1").arg(searched));
        say(QStringLiteral("Matches: %1").arg(printer.matchCount()));
        // Milliseconds print as seconds with three decimals, e.g. 12345 gives "12.345" and 5 gives
        // "0.005".
        say(QStringLiteral("Time(sec): %1.%2").arg(elapsed / 1000).arg(elapsed % 1000, 3, 10, QLatin1Char('0')));
    }
    // Exit codes: 2 for any failure even when matches were found, otherwise 0 with matches and 1
    // without.
    if (failed)
        return 2;
    return printer.matchCount() > 0 ? 0 : 1;
}
