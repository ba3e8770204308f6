// The search run of CatalogManager: from the refusal checks to the filled, numbered grid.
#include "catalogmanager.h"

#include "catalogfile.h"
#include "common.h"
#include "convertedcatalog.h"
#include "dialogservice.h"
#include "keywordmanager.h"
#include "largecatalogscanner.h"
#include "matchhighlighter.h"
#include "multiscan.h"
#include "tkeyword.h"
#include "tolvaneexception.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>

#include <array>
#include <memory>
#include <vector>

namespace {

void setLabel(QLabel* label, const QString& text)
{
    if (!label)
        return;
    label->setText(text);
    label->repaint();
}

// While a run processes events, nothing may change the catalogs it walks or the rows it fills.
class RunningGuard
{
public:
    RunningGuard(bool& running, QListWidget* list) : m_running(running), m_list(list)
    {
        m_running = true;
        m_list->setEnabled(false);
    }
    ~RunningGuard()
    {
        m_running = false;
        m_list->setEnabled(true);
    }
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;

private:
    bool& m_running;
    QListWidget* m_list;
};

// A match in a member of a zip of catalogs is shown as found in "archive.zip/member.txt".
void nameArchiveMembers(const Catalog& catalog, const std::deque<qint64>& lines, qint64 startRow)
{
    const std::shared_ptr<const ConvertedCatalog>& converted = catalog.converted();
    if (!converted || !converted->sections.hasMembers())
        return;
    qint64 row = startRow;
    for (const qint64 line : lines)
        Results::setCell(1, int(row++), converted->sections.displayName(catalog.getName(), line));
}

} // namespace

bool CatalogManager::search()
{
    if (m_controls.catalogList->count() == 0)
        throw TolvaneException(ErrorKind::NoCatalogs);
    if (m_controls.catalogList->selectedItems().isEmpty())
        throw TolvaneException(ErrorKind::NoCatalogsSelected);
    if (KeywordManager::keyword(0).isEmpty())
        throw TolvaneException(ErrorKind::NoKeywords);
    const std::optional<PriceRange> range = readPriceRange();
    if (!range)
        return false;
    KeywordManager::addToHistory();
    KeywordManager::buildExpressions();
    Catalog::setPriceRange(*range, m_priceEngine);
    runSearch();
    return true;
}

void CatalogManager::setPriceSymbols(const PriceEngine::Settings& settings)
{
    PriceEngine::Settings& symbols = m_priceEngine.settings();
    symbols.decimalSymbol = settings.decimalSymbol;
    symbols.thousandSeparator = settings.thousandSeparator;
    symbols.currencySymbol = settings.currencySymbol;
}

std::optional<PriceRange> CatalogManager::readPriceRange() const
{
    const PriceRange::Reading reading =
        PriceRange::read(m_priceEngine, KeywordManager::priceBound(0), KeywordManager::priceBound(1),
                         QStringLiteral("the Price from box"), QStringLiteral("the Price to box"));
    if (reading.range)
        return reading.range;
    ShowMessage(reading.error, ApplicationTitle(), MessageIcon::Warning);
    if (QWidget* box = KeywordManager::controls().priceBoxes[reading.faultyBound]) {
        box->setEnabled(true);
        box->setFocus();
    }
    return std::nullopt;
}

// The run's catalogs as MultiScan reads them: every core reads catalogs at once, and the calls come
// here catalog after catalog in list order, as if they were read one after another. Each catalog's
// rows go to the grid, and its messages are shown, when its turn comes.
class CatalogManager::ListRun final : public CatalogListClient
{
public:
    ListRun(CatalogManager& manager, std::vector<Catalog*> catalogs, QList<FilePath> paths)
        : m_manager(manager), m_catalogs(std::move(catalogs)), m_paths(std::move(paths))
    {
        m_sinceMark.start();
    }

    // Reads the catalogs; true when the user aborted.
    bool run()
    {
        MultiScan scan(Catalog::scanOptions(), KeywordManager::controls().expressionSlots);
        scan.setLargeCatalogScanner(&m_large);
        scan.run(m_paths, *this);
        return m_aborted;
    }

    void unopened(int index, const CatalogFile& file) override
    {
        Catalog& catalog = *m_catalogs[size_t(index)];
        m_manager.setStatus(QStringLiteral("Searching ") + catalog.getName() + QStringLiteral("..."));
        const QString message = catalog.unopened(file);
        m_manager.setCatalogSelected(catalog, false, true);
        ShowMessage(message, ApplicationTitle(), MessageIcon::Information);
        m_manager.showCounts();
        m_sinceMark.start();
    }

    ScanSink& begin(int index, const CatalogFile& file) override
    {
        Catalog& catalog = *m_catalogs[size_t(index)];
        m_manager.setStatus(QStringLiteral("Searching ") + catalog.getName() + QStringLiteral("..."));
        m_file = &file;
        m_large.throughIndex = false;
        return catalog.beginScan(m_paths.at(index), file);
    }

    bool end(int index, const ScanReport& report) override
    {
        Catalog& catalog = *m_catalogs[size_t(index)];
        // The catalog's time: since the one before was done with (its rows filled, its messages
        // answered), for catalogs read ahead are read meanwhile.
        const std::chrono::nanoseconds time(m_sinceMark.nsecsElapsed());
        try {
            const qint64 records = catalog.finishScan(*m_file, report, time, m_large.throughIndex);
            m_manager.takeRows(catalog, records);
        } catch (const TolvaneException&) {
            m_aborted = true;
        }
        Results::renumber();
        m_manager.showCounts();
        m_sinceMark.start();
        return !m_aborted;
    }

private:
    // The window's indexes read a large catalog (left to this thread), and say whether it went
    // through one.
    struct LargeCatalogs final : LargeCatalogScanner
    {
        ScanReport scan(const FilePath& path, const CatalogFile& file, const ScanOptions& options,
                        const std::array<RegularExpression*, 3>& exprSlots, ScanSink& sink) override
        {
            const ScanReport report = indexes.scan(path, file, options, exprSlots, sink);
            throughIndex = indexes.lastScanIndexed();
            return report;
        }

        IndexStore indexes{Catalog::indexSettings()};
        bool throughIndex = false;
    };

    CatalogManager& m_manager;
    std::vector<Catalog*> m_catalogs;
    QList<FilePath> m_paths;
    LargeCatalogs m_large;
    const CatalogFile* m_file = nullptr;
    QElapsedTimer m_sinceMark;
    bool m_aborted = false;
};

void CatalogManager::runSearch()
{
    RunningGuard guard(m_running, m_controls.catalogList);
    beginRun();
    // The ticked catalogs in byte order (a copy of the names: the walk never depends on the map's
    // iterators), each converted first where it is a workbook, PDF or compressed file.
    QStringList names;
    for (const auto& [name, catalog] : m_catalogs)
        names << name;
    std::vector<Catalog*> ticked;
    QList<FilePath> paths;
    bool aborted = false;
    for (const QString& name : names) {
        const auto it = m_catalogs.find(name);
        if (it == m_catalogs.end() || !it->second.isSelected())
            continue;
        try {
            paths << it->second.prepareScan();
            ticked.push_back(&it->second);
        } catch (const CatalogOpenError& error) {
            setCatalogSelected(it->second, false, true);
            ShowMessage(error.message(), ApplicationTitle(), MessageIcon::Information);
        } catch (const TolvaneException&) {
            aborted = true; // a conversion aborted
            break;
        }
    }
    if (!aborted && !ticked.empty())
        aborted = ListRun(*this, std::move(ticked), std::move(paths)).run();
    if (aborted) {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        if (!m_closing)
            ShowMessage(QStringLiteral("Search Aborted\nResults obtained remain in the 'Results Grid'"),
                        ApplicationTitle(), MessageIcon::Information);
    }
    endRun();
}

void CatalogManager::abortForClose()
{
    m_closing = true;
    Catalog::abortRequested = true;
}

void CatalogManager::beginRun()
{
    m_closing = false;
    setLabel(m_controls.searchedCount, QStringLiteral("0"));
    setLabel(m_controls.matchesCount, QStringLiteral("0"));
    setLabel(m_controls.searchTimeCount, QStringLiteral("..."));
    m_totalSearchTime = {};
    m_totalRecords = 0;
    Results::clearGrid();
    m_masterResults.clear();
    m_masterResults.captureSearchInfo();
    // The grid highlights what this search's keywords find, by expressions of its own: it may be
    // painted while the scan waits inside a test of the slots.
    Results::setHighlighter(
        std::make_shared<const MatchHighlighter>(m_masterResults.searchInfo, KeywordManager::synonyms()));
}

void CatalogManager::takeRows(Catalog& catalog, qint64 records)
{
    const qint64 start = m_masterResults.count() + 1;
    Results::fillColumn(catalog.resultLines(), 1, start, catalog.getName());
    Results::fillColumn(catalog.resultLines(), 2, start, QString());
    std::deque<qint64> lines = catalog.takeLineNumbers();
    nameArchiveMembers(catalog, lines, start);
    Results::fillOrigins(std::move(lines), start, catalog.stamp());
    m_masterResults.addLines(catalog.resultLines());
    m_totalSearchTime += catalog.getSearchTime();
    m_totalRecords += records;
}

void CatalogManager::showCounts()
{
    setLabel(m_controls.searchedCount, FormatCount(m_totalRecords));
    setLabel(m_controls.matchesCount, QString::number(m_masterResults.count()));
}

void CatalogManager::endRun()
{
    Results::renumber();
    setStatus(QStringLiteral("Ready"));
    setLabel(m_controls.matchesCount, QString::number(m_masterResults.count()));
    setLabel(m_controls.searchTimeCount, elapsedText());
    if (m_masterResults.count() > 0)
        Results::focusGrid();
}

void CatalogManager::setStatus(const QString& text)
{
    if (m_controls.statusBar)
        m_controls.statusBar->showMessage(text);
}

QString CatalogManager::elapsedText() const
{
    return FormatElapsed(m_totalSearchTime);
}

void CatalogManager::clearResults()
{
    // What goes with the rows, kept by the step for its undo.
    struct Kept
    {
        RecordList master;
        std::array<QString, 3> counts;
    };
    const std::array<QLabel*, 3> labels{m_controls.matchesCount, m_controls.searchedCount,
                                        m_controls.searchTimeCount};
    const auto clear = [this, labels](Kept& kept) {
        kept.master = std::move(m_masterResults.lines);
        m_masterResults.clear();
        for (size_t i = 0; i < labels.size(); ++i) {
            kept.counts[i] = labels[i] ? labels[i]->text() : QString();
            setLabel(labels[i], QStringLiteral("0"));
        }
    };
    if (Results::rowCount() <= 1) {
        Kept dropped;
        clear(dropped);
        return;
    }
    auto kept = std::make_shared<Kept>();
    Results::removeRows(QStringLiteral("Clear"), 1, Results::rowCount() - 1,
                        [this, labels, clear, kept](bool cleared) {
                            if (cleared) {
                                clear(*kept);
                                return;
                            }
                            m_masterResults.lines = std::move(kept->master);
                            for (size_t i = 0; i < labels.size(); ++i)
                                setLabel(labels[i], kept->counts[i]);
                        });
}
