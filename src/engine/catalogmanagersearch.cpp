// The window's side of the search run: from the refusal checks to the filled, numbered grid.
#include "catalogmanager.h"

#include "catalogfile.h"
#include "catalogrowssink.h"
#include "catalogsource.h"
#include "common.h"
#include "convertedcatalog.h"
#include "dialogservice.h"
#include "keywordmanager.h"
#include "matchhighlighter.h"
#include "pricerangesink.h"
#include "searchrun.h"
#include "searchrunclient.h"
#include "tkeyword.h"
#include "tolvaneexception.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QStatusBar>

#include <array>
#include <climits>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace {

void setLabel(QLabel* label, const QString& text)
{
    if (!label)
        return;
    label->setText(text);
    label->repaint();
}

// A match in a member of a zip of catalogs is shown as found in "archive.zip/member.txt".
void nameArchiveMembers(const QString& name, const std::shared_ptr<const ConvertedCatalog>& converted,
                        const std::deque<qint64>& lines, qint64 startRow)
{
    if (!converted || !converted->sections.hasMembers())
        return;
    qint64 row = startRow;
    for (const qint64 line : lines)
        Results::setCell(1, int(row++), converted->sections.displayName(name, line));
}

} // namespace

bool CatalogManager::search()
{
    if (m_run)
        return false;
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
    runSearch(*range);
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

// What the run's thread hands over of one catalog when it is done with it.
struct CatalogManager::CatalogDone
{
    QString name;
    CatalogOutcome::Kind kind = CatalogOutcome::Kind::Searched;
    qint64 records = 0;
    std::chrono::nanoseconds time{0};
    bool throughIndex = false;
    RecordList rows;
    std::deque<qint64> lines;
    CatalogStamp stamp;
    std::shared_ptr<const ConvertedCatalog> converted;
    QList<Catalog::Message> messages;
};

// The window's client of the search run: on the run's thread it keeps each catalog's matches and
// hands them, with what is to be said of the catalog, to the window's thread when the catalog is
// done. It reaches no widget and no catalog of the list: the window's thread does that.
class CatalogManager::ListRun final : public SearchRunClient
{
public:
    ListRun(CatalogManager& manager, QList<SearchRun::Entry> entries, const PriceRange& range,
            const PriceEngine& engine)
        : m_manager(manager), m_entries(std::move(entries)), m_range(range), m_engine(engine),
          m_options(Catalog::scanOptions()),
          m_run(m_options, KeywordManager::controls().expressionSlots, Catalog::indexSettings())
    {
        m_run.setConversionDelay(manager.m_conversionDelay);
    }

    ~ListRun() override
    {
        abort();
        join();
    }

    ListRun(const ListRun&) = delete;
    ListRun& operator=(const ListRun&) = delete;

    void start()
    {
        m_thread = std::thread([this] {
            const bool aborted = m_run.run(m_entries, *this);
            // The run's end is taken at once, with whatever waits before it.
            m_manager.postFromRun([manager = &m_manager, aborted] { manager->runDone(aborted); }, true);
        });
    }
    void abort() { m_run.abort(); }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    void converting(int index, int percent) override
    {
        post([manager = &m_manager, name = m_entries.at(index).name, percent] {
            manager->showConverting(name, percent);
        });
    }

    ScanSink& begin(int index, const CatalogFile& file, const CatalogSource& source) override
    {
        m_done = std::make_shared<CatalogDone>();
        m_done->converted = source.converted();
        m_done->stamp = CatalogStamp::ofOpenFile(source.scanPath(), file.handle(), m_options);
        m_scanPath = source.scanPath();
        post([manager = &m_manager, name = m_entries.at(index).name, size = file.size()] {
            manager->showSearching(name, size);
        });
        m_rows.emplace(m_done->rows, m_done->lines, [this](qint64 bytePosition) {
            post([manager = &m_manager, bytePosition] { manager->showProgress(bytePosition); });
        });
        if (!m_range.isSet())
            return *m_rows;
        m_inRange.emplace(*m_rows, m_range, m_engine);
        return *m_inRange;
    }

    void finished(int index, const CatalogOutcome& outcome) override
    {
        std::shared_ptr<CatalogDone> done = m_done ? std::move(m_done) : std::make_shared<CatalogDone>();
        m_inRange.reset();
        m_rows.reset();
        done->name = m_entries.at(index).name;
        done->kind = outcome.kind;
        done->records = outcome.scan.recordCount;
        done->time = outcome.time;
        done->throughIndex = outcome.throughIndex;
        switch (outcome.kind) {
        case CatalogOutcome::Kind::Searched:
            done->messages = Catalog::scanMessages(done->name, outcome.scan);
            Catalog::afterScan(m_scanPath, outcome.file->handle(), outcome.scan);
            break;
        case CatalogOutcome::Kind::Unopenable:
            done->messages = {
                {Catalog::openErrorMessage(done->name, *outcome.file), MessageIcon::Information}};
            break;
        case CatalogOutcome::Kind::Refused:
            done->messages = {
                {Catalog::refusedMessage(done->name, outcome.reason), MessageIcon::Information}};
            break;
        case CatalogOutcome::Kind::Aborted:
            // The grid takes no rows of an aborted catalog.
            done->rows.clear();
            done->lines.clear();
            break;
        }
        post([manager = &m_manager, done] { manager->takeCatalog(*done); });
    }

private:
    // Calls made from the run's thread in order reach the window's thread in that order.
    void post(std::function<void()> call) { m_manager.postFromRun(std::move(call)); }

    CatalogManager& m_manager;
    const QList<SearchRun::Entry> m_entries;
    const PriceRange m_range;
    const PriceEngine m_engine;
    const ScanOptions m_options;
    SearchRun m_run;
    std::shared_ptr<CatalogDone> m_done;
    FilePath m_scanPath;
    std::optional<CatalogRowsSink> m_rows;
    std::optional<PriceRangeSink> m_inRange;
    std::thread m_thread;
};

// Stopping the run waits for its thread: nothing it handed over is delivered after.
void CatalogManager::EndRun::operator()(ListRun* run) const
{
    delete run;
}

CatalogManager::~CatalogManager()
{
    // The run's thread is stopped before anything it hands over could be delivered.
    m_run.reset();
}

void CatalogManager::runSearch(const PriceRange& range)
{
    beginRun();
    // The ticked catalogs in byte order; nothing can change the list until the run has ended.
    QList<SearchRun::Entry> ticked;
    for (const auto& [name, catalog] : m_catalogs) {
        if (catalog.isSelected())
            ticked.append({name, catalog.getPath()});
    }
    m_controls.catalogList->setEnabled(false);
    m_run.reset(new ListRun(*this, std::move(ticked), range, m_priceEngine));
    m_run->start();
}

void CatalogManager::postFromRun(std::function<void()> call, bool last)
{
    bool first = false;
    {
        const std::lock_guard lock(m_callsMutex);
        first = m_calls.empty();
        m_calls.push_back(std::move(call));
    }
    if (first || last)
        QMetaObject::invokeMethod(
            &m_context, [this, last] { takeRunCalls(last); }, Qt::QueuedConnection);
}

void CatalogManager::takeRunCalls(bool now)
{
    // The window is repainted between two batches: at most as often as a person can notice, so a
    // list of many small catalogs is not slowed by a repaint after each.
    constexpr qint64 IntervalMs = 15;
    if (!now && m_sinceCalls.isValid() && m_sinceCalls.elapsed() < IntervalMs) {
        if (!m_callsWait.isActive())
            m_callsWait.start(int(IntervalMs - m_sinceCalls.elapsed()));
        return;
    }
    std::vector<std::function<void()>> calls;
    {
        const std::lock_guard lock(m_callsMutex);
        calls.swap(m_calls);
    }
    m_sinceCalls.start();
    for (const std::function<void()>& call : calls)
        call();
    refreshCounts();
}

void CatalogManager::refreshCounts()
{
    if (!std::exchange(m_countsStale, false))
        return;
    Results::renumber();
    showCounts();
}

void CatalogManager::abortSearch()
{
    if (m_run)
        m_run->abort();
}

void CatalogManager::abortForClose()
{
    m_closing = true;
    m_messages.clear();
    abortSearch();
}

void CatalogManager::showConverting(const QString& name, int percent)
{
    setStatus(QStringLiteral("Converting %1 to text: %2%").arg(name).arg(percent));
    if (QProgressBar* bar = m_controls.progressBar) {
        bar->setMaximum(100);
        bar->setValue(percent);
    }
}

void CatalogManager::showSearching(const QString& name, qint64 size)
{
    setStatus(QStringLiteral("Searching ") + name + QStringLiteral("..."));
    // QProgressBar counts in int; a file over 2 GiB is shown in coarser steps.
    m_progressShift = 0;
    while ((size >> m_progressShift) > INT_MAX)
        ++m_progressShift;
    if (QProgressBar* bar = m_controls.progressBar) {
        bar->setMaximum(int(size >> m_progressShift));
        bar->setValue(0);
    }
}

void CatalogManager::showProgress(qint64 bytePosition)
{
    if (QProgressBar* bar = m_controls.progressBar)
        bar->setValue(int(std::min(bytePosition >> m_progressShift, qint64(bar->maximum()))));
}

void CatalogManager::takeCatalog(CatalogDone& done)
{
    const auto it = m_catalogs.find(done.name);
    if (it != m_catalogs.end()) {
        Catalog& catalog = it->second;
        switch (done.kind) {
        case CatalogOutcome::Kind::Searched:
            catalog.setOpenable(true);
            catalog.setSearchedThroughIndex(done.throughIndex);
            takeRows(done);
            break;
        case CatalogOutcome::Kind::Unopenable:
        case CatalogOutcome::Kind::Refused:
            catalog.setOpenable(false);
            setCatalogSelected(catalog, false, true);
            break;
        case CatalogOutcome::Kind::Aborted:
            break;
        }
    }
    // Numbered and counted once for the catalogs taken together (takeRunCalls): nothing is painted
    // between them.
    m_countsStale = true;
    if (QProgressBar* bar = m_controls.progressBar)
        bar->setValue(0);
    for (const auto& [text, icon] : done.messages)
        queueMessage(text, icon);
}

void CatalogManager::runDone(bool aborted)
{
    m_run.reset();
    m_controls.catalogList->setEnabled(true);
    if (QProgressBar* bar = m_controls.progressBar)
        bar->setValue(0);
    refreshCounts();
    endRun();
    const bool closing = std::exchange(m_closing, false);
    if (m_runEnded)
        m_runEnded();
    if (aborted && !closing) {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        queueMessage(QStringLiteral("Search Aborted\nResults obtained remain in the 'Results Grid'"),
                     MessageIcon::Information);
    }
}

void CatalogManager::queueMessage(const QString& text, MessageIcon icon)
{
    if (m_closing)
        return;
    m_messages.emplace_back(text, icon);
    // Shown from an event of its own, once the rows taken with it are in the grid; while a box is
    // up, the window handles its events, so the rows of later catalogs come in meanwhile and their
    // messages wait here for this one to be answered.
    if (m_showingMessages || m_messagesPosted)
        return;
    m_messagesPosted = true;
    QMetaObject::invokeMethod(
        &m_context, [this] { showMessages(); }, Qt::QueuedConnection);
}

void CatalogManager::showMessages()
{
    m_messagesPosted = false;
    if (m_showingMessages)
        return;
    m_showingMessages = true;
    while (!m_messages.empty() && !m_closing) {
        const auto [shown, shownIcon] = std::move(m_messages.front());
        m_messages.pop_front();
        ShowMessage(shown, ApplicationTitle(), shownIcon);
    }
    m_showingMessages = false;
}

void CatalogManager::beginRun()
{
    m_closing = false;
    m_messages.clear();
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

void CatalogManager::takeRows(CatalogDone& done)
{
    const qint64 start = m_masterResults.count() + 1;
    Results::fillColumn(done.rows, 1, start, done.name);
    Results::fillColumn(done.rows, 2, start, QString());
    nameArchiveMembers(done.name, done.converted, done.lines, start);
    Results::fillOrigins(std::move(done.lines), start, done.stamp);
    m_masterResults.addLines(done.rows);
    m_totalSearchTime += done.time;
    m_totalRecords += done.records;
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
