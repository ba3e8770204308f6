#pragma once

#include "catalog.h"
#include "priceengine.h"
#include "pricerange.h"
#include "results.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QStatusBar;

// The main window's controls the catalog manager keeps in step with its catalogs.
struct CatalogControls
{
    QListWidget* catalogList = nullptr;
    QLabel* matchesCount = nullptr;
    QLabel* searchedCount = nullptr;
    QLabel* searchTimeCount = nullptr;
    QStatusBar* statusBar = nullptr;
    QAction* sortAction = nullptr;       // checkable; its check mark shows whether the list is sorted
    QAction* extensionsAction = nullptr; // checkable; checked: names are drawn with their extension
    QProgressBar* progressBar = nullptr; // how far the catalog being searched is
};

// The one owner of every catalog, the mirror of the catalog list (an item per catalog, selected
// exactly when the catalog is ticked), and the window's side of the search run. Catalogs are kept
// in byte order of their names: the order a search visits them, whatever the list shows. The run
// itself (SearchRun) works on a thread of its own; each catalog's rows, counts and messages reach
// the grid on the window's thread when the catalog is done, in that order, so the window never
// waits for a search.
class CatalogManager final
{
public:
    static void createInstance(const CatalogControls& controls);
    static CatalogManager& instance();
    static void destroyInstance();
    ~CatalogManager();
    static bool hasInstance() { return s_instance != nullptr; }

    // While one lives, adding catalogs leaves the list's ticks and scroll width alone; both are
    // brought in step once at its end, so loading thousands of saved catalogs stays quick.
    class BulkAdd
    {
    public:
        explicit BulkAdd(CatalogManager& manager);
        ~BulkAdd();
        BulkAdd(const BulkAdd&) = delete;
        BulkAdd& operator=(const BulkAdd&) = delete;

    private:
        CatalogManager& m_manager;
    };

    // Catalogs.
    void addFromDialog();
    // Adds each file ticked, in order; a duplicate name asks whether to replace the old catalog.
    void addFiles(const QList<FilePath>& files);
    // The catalog's name is the file name as shown (a name that is not UTF-8 read as Windows-1252).
    void addCatalog(const FilePath& path, bool selected);
    void removeCatalog(const QString& name);
    void removeSelected();
    void selectAll(bool value);
    Catalog& findCatalog(const QString& name);
    QString currentItemName() const;
    void toggleCurrent(bool syncList);
    void setCatalogSelected(Catalog& catalog, bool value, bool syncList);
    void setSelectedByName(const QString& name, bool value, bool syncList);
    void resyncItem(const QString& name);
    void syncListSelection();
    void setSorted(bool value);
    bool isSorted() const;
    void setDisplayExtensions(bool value);
    bool getDisplayExtensions() const;
    void viewCatalog(const QString& name);
    void exploreCatalog(const QString& name);
    static bool isLikelyBinary(const FilePath& path);

    // Names compared byte by byte (as UTF-8), case included: "B.txt" comes before "a.txt".
    struct ByteOrder
    {
        bool operator()(const QString& a, const QString& b) const { return a.toUtf8() < b.toUtf8(); }
    };
    using CatalogMap = std::map<QString, Catalog, ByteOrder>;

    const CatalogMap& catalogs() const { return m_catalogs; }

    // Starts the search run, which goes on after this returns; the function set by setRunEnded is
    // called on its end. A price range that cannot be read is refused with a message before
    // anything is searched: false then, the box at fault focused.
    bool search();
    void setRunEnded(std::function<void()> ended) { m_runEnded = std::move(ended); }
    // The Abort button: the run stops as soon as it can; the catalogs done so far keep their rows.
    void abortSearch();
    // Each conversion of a workbook, PDF or compressed catalog waits this long before it starts
    // (Abort heard all the while): tests see a conversion that takes its time.
    void setConversionDelay(std::chrono::milliseconds delay) { m_conversionDelay = delay; }
    // The symbols a record's price is found by for a price range: the Change Prices dialog's (only
    // the three symbols of settings are taken).
    void setPriceSymbols(const PriceEngine::Settings& settings);
    // Edit > Clear and Clear All: the grid, the master results and the counts emptied, as one step
    // the user can undo.
    void clearResults();
    QString elapsedText() const;
    bool isRunning() const { return m_run != nullptr; }
    // File > Save Results and File > Append Results, on the master results.
    void saveResults() const { m_masterResults.save(); }
    void appendResults() const { m_masterResults.append(); }
    // Stops the running search for the window's closing: no "Search Aborted" box, and no message
    // still waiting is shown.
    void abortForClose();
    const Results& masterResults() const { return m_masterResults; }
    qint64 totalRecords() const { return m_totalRecords; }

private:
    explicit CatalogManager(const CatalogControls& controls);

    std::optional<PriceRange> readPriceRange() const;
    class ListRun;
    struct CatalogDone;

    void runSearch(const PriceRange& range);
    void beginRun();
    // On the window's thread, in the run's order: what the run says of its catalogs.
    void showConverting(const QString& name, int percent);
    void showSearching(const QString& name, qint64 size);
    void showProgress(qint64 bytePosition);
    void takeCatalog(CatalogDone& done);
    void runDone(bool aborted);
    // The rows of a catalog just read go to the grid, after those before.
    void takeRows(CatalogDone& done);
    void showCounts();
    void endRun();
    void setStatus(const QString& text);
    void fitList();
    // What the run's thread hands over, in order; taken on the window's thread in batches.
    void postFromRun(std::function<void()> call, bool last = false);
    void takeRunCalls(bool now = false);
    void refreshCounts();
    // Messages wait their turn: one box at a time, while the run goes on.
    void queueMessage(const QString& text, MessageIcon icon);
    void showMessages();

    CatalogControls m_controls;
    CatalogMap m_catalogs;
    // Each catalog's item in the list (owned by the list; sorting moves items, never replaces them).
    QHash<QString, QListWidgetItem*> m_items;
    Results m_masterResults{QStringLiteral("CatalogManager")};
    PriceEngine m_priceEngine;
    std::chrono::nanoseconds m_totalSearchTime{0};
    qint64 m_totalRecords = 0;
    bool m_closing = false;
    int m_bulkAdds = 0;
    std::chrono::milliseconds m_conversionDelay{0};
    int m_progressShift = 0;
    std::function<void()> m_runEnded;
    std::deque<std::pair<QString, MessageIcon>> m_messages;
    bool m_showingMessages = false;
    bool m_messagesPosted = false;
    // What the run's thread hands over is delivered through it; gone with it, nothing is.
    QObject m_context;
    std::mutex m_callsMutex;
    std::vector<std::function<void()>> m_calls;
    QElapsedTimer m_sinceCalls;
    QTimer m_callsWait;
    bool m_countsStale = false;
    struct EndRun
    {
        void operator()(ListRun* run) const;
    };
    std::unique_ptr<ListRun, EndRun> m_run;

    static inline std::unique_ptr<CatalogManager> s_instance;
};
