// tolvane-search: the program's search without its window, for scripts and the benchmark. It runs
// the same keyword building and the same catalog scan as the program.

#include "catalogfile.h"
#include "catalogscan.h"
#include "expressionbuilder.h"
#include "matchprinter.h"
#include "regularexpression.h"
#include "searchcommandline.h"
#include "synonymsfile.h"
#include "synonymtable.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

void say(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

// Catalogs are searched in byte order of their file names; equal names keep their order.
QStringList inSearchOrder(QStringList paths)
{
    std::stable_sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        return QFile::encodeName(QFileInfo(a).fileName()) < QFile::encodeName(QFileInfo(b).fileName());
    });
    return paths;
}

void reportAfterScan(const QString& name, const ScanReport& report, int maxLineLength)
{
    if (report.overLongLine > 0) {
        // One substitution for all: a name holding "%3" stays as it is.
        say(QStringLiteral("The number of characters in line number %1 of the file '%2' exceeded the 'Maximum "
                           "Line Length' option (%3).")
                .arg(QString::number(report.overLongLine), name, QString::number(maxLineLength)));
    }
    if (report.untestableCount > 0) {
        say(QStringLiteral("%1: %2 record(s) could not be tested (expression limit reached), the first is line %3.")
                .arg(name, QString::number(report.untestableCount),
                     QString::number(report.firstUntestableRecord)));
    }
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
        say(built.report);
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    MatchPrinter printer(commandLine.countOnly);
    qint64 searched = 0;
    bool failed = false;
    for (const QString& path : inSearchOrder(commandLine.catalogs)) {
        const QString name = QFileInfo(path).fileName();
        const CatalogFile file(path);
        if (!file.isOpen()) {
            const QString why = file.problem() == CatalogFile::Problem::NotRegularFile
                                    ? QStringLiteral("it is %1, not a regular file").arg(file.kind())
                                    : QString::fromLocal8Bit(std::strerror(file.error()));
            say(QStringLiteral("tolvane-search: cannot open catalog '%1': %2").arg(path, why));
            failed = true;
            continue;
        }
        printer.setCatalogName(QFile::encodeName(name));
        const ScanReport report = ScanCatalog(file.handle(), commandLine.scanOptions, exprSlots, printer);
        searched += report.recordCount;
        if (report.readError != 0) {
            // The rest of the catalog was never seen: no "nothing matched" may come of it.
            say(QStringLiteral("tolvane-search: read error in catalog '%1' after record %2: %3")
                    .arg(path, QString::number(report.recordCount),
                         QString::fromLocal8Bit(std::strerror(report.readError))));
            failed = true;
        }
        reportAfterScan(name, report, commandLine.scanOptions.maxLineLength);
    }
    if (!printer.flush())
        failed = true;
    const qint64 elapsed = timer.elapsed();
    if (commandLine.countOnly) {
        std::printf("%lld %lld\n", static_cast<long long>(searched), static_cast<long long>(printer.matchCount()));
    } else {
        say(QStringLiteral("Searched: %1").arg(searched));
        say(QStringLiteral("Matches: %1").arg(printer.matchCount()));
        say(QStringLiteral("Time(sec): %1.%2").arg(elapsed / 1000).arg(elapsed % 1000, 3, 10, QLatin1Char('0')));
    }
    if (failed)
        return 2;
    return printer.matchCount() > 0 ? 0 : 1;
}
