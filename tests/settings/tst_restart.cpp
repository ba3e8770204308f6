/*
 * Runs the real main window, TFormMain, through a restart: each test points Registry at a settings
 * file in a fresh temporary folder and installs scripted dialogs, start() builds and shows a
 * window, and destroying the window is what writes the settings. stateOf gathers what the user
 * sees of the remembered settings from the window and from the CatalogManager and KeywordManager
 * singletons into one State, so windows before and after a restart can be compared field by field
 * and as a whole. cleanup requires that every scripted answer was used and that no message was
 * shown.
 */
#include "catalog.h"
#include "cataloglistwidget.h"
#include "catalogmanager.h"
#include "catalogpanel.h"
#include "keywordmanager.h"
#include "keywordpanel.h"
#include "registry.h"
#include "results.h"
#include "scripteddialogs.h"
#include "tformmain.h"
#include "tformoptions.h"
#include "tkeyword.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QMenuBar>
#include <QRadioButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Everything the main window remembers, across a real restart: the window is destroyed (which
// saves) and a new one is built (which loads).
class RestartTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void everythingComesBack();
    void firstRunHasTheDefaults();
    void toolsMenuShowsTheOptions();

private:
    // What the user sees of the remembered settings, in one comparable record.
    struct State
    {
        // items, selected and paths follow the list's display order; paths[i] belongs to items[i].
        QStringList items;
        QStringList selected;
        QStringList paths;
        bool sorted = false;
        bool displayExtensions = true;
        std::array<QStringList, 3> histories;
        std::array<bool, 3> matchCase{};
        std::array<bool, 2> andJoins{};
        QString gridFace;
        int gridSize = 0;
        QString listFace;
        int listSize = 0;
        int gridHeight = 0;
        QRect geometry;
        // The defaulted comparison covers every member, so a field not checked by name still
        // breaks equality.
        bool operator==(const State&) const = default;
    };
    static State stateOf(const TFormMain& window);
    static std::unique_ptr<TFormMain> start();
    QString writeCatalog(const QString& name);

    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedDialogs* m_dialogs = nullptr;
};

void RestartTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void RestartTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The config subfolder does not exist yet, so the first save must create it.
    Registry::setFilePath(m_dir->filePath(QStringLiteral("config/TolvaneDesk.ini")));
    // Scripted dialogs take the place of interactive ones so no test waits for a user; cleanup
    // checks them through this pointer.
    m_dialogs = &ScriptedDialogs::install();
}

void RestartTest::cleanup()
{
    QVERIFY(m_dialogs->allAnswersUsed());
    QVERIFY(m_dialogs->messages.isEmpty());
    Registry::setFilePath({});
}

QString RestartTest::writeCatalog(const QString& name)
{
    QFile file(m_dir->filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write("kettle 12.50\n");
    // The full path in the temporary folder, which addCatalog takes.
    return file.fileName();
}

std::unique_ptr<TFormMain> RestartTest::start()
{
    auto window = std::make_unique<TFormMain>();
    window->show();
    // Runs the events that showing the window queued, so sizes and loaded state are in place
    // before the caller reads them.
    QCoreApplication::processEvents();
    return window;
}

RestartTest::State RestartTest::stateOf(const TFormMain& window)
{
    State state;
    const CatalogManager& manager = CatalogManager::instance();
    for (int i = 0; i < window.lstCatalogs->count(); ++i) {
        const QListWidgetItem* item = window.lstCatalogs->item(i);
        state.items << item->text();
        if (item->isSelected())
            state.selected << item->text();
        // The manager's catalogs are looked up by the item's displayed text to get the stored
        // path.
        state.paths << manager.catalogs().at(item->text()).getPath().text();
    }
    state.sorted = manager.isSorted();
    state.displayExtensions = manager.getDisplayExtensions();
    const KeywordControls& keywords = KeywordManager::controls();
    for (int i = 0; i < 3; ++i) {
        for (int n = 0; n < keywords.keywordBoxes[i]->count(); ++n)
            state.histories[i] << keywords.keywordBoxes[i]->itemText(n);
        state.matchCase[i] = keywords.matchCaseBoxes[i]->isChecked();
    }
    for (int j = 0; j < 2; ++j)
        state.andJoins[j] = keywords.andButtons[j]->isChecked();
    state.gridFace = window.grdResults->font().family();
    state.gridSize = window.grdResults->font().pointSize();
    state.listFace = window.lstCatalogs->font().family();
    state.listSize = window.lstCatalogs->font().pointSize();
    // The grid's own height, which the splitter sets from its first pane.
    state.gridHeight = window.grdResults->height();
    state.geometry = window.geometry();
    return state;
}

void RestartTest::everythingComesBack()
{
    State before;
    {
        auto window = start();
        CatalogManager& manager = CatalogManager::instance();
        // Two catalogs selected and two not, with names that sort differently with and without
        // case.
        manager.addCatalog(writeCatalog(QStringLiteral("pumps.txt")), true);
        manager.addCatalog(writeCatalog(QStringLiteral("Anvils.txt")), false);
        manager.addCatalog(writeCatalog(QStringLiteral("kettles.csv")), true);
        manager.addCatalog(writeCatalog(QStringLiteral("bolts.txt")), false);
        manager.setSorted(true);
        manager.setDisplayExtensions(false);
        window->frameKeywords->comboKeyword1->addItems({"kettle", "teapot"});
        window->frameKeywords->comboKeyword3->addItem(QStringLiteral("brass, polished"));
        KeywordManager::setMatchCase(0, true);
        KeywordManager::setMatchCase(2, true);
        KeywordManager::setJoin(0, false);
        KeywordManager::setJoin(1, true);
        window->grdResults->setFont(QFont(QStringLiteral("Serif A"), 13));
        window->lstCatalogs->setFont(QFont(QStringLiteral("Serif B"), 11));
        window->setGeometry(40, 50, 760, 680);
        // Lets the new geometry take effect so the splitter's height below is the final one.
        QCoreApplication::processEvents();
        // The second pane gets what is left after the handle, so the first pane is exactly 310.
        window->Splitter->setSizes({310, window->Splitter->height() - window->Splitter->handleWidth() - 310});
        QCoreApplication::processEvents();

        before = stateOf(*window);
        QCOMPARE(before.gridHeight, 310);
        // Sorting puts "Anvils.txt" before "bolts.txt", so the order ignores case.
        QCOMPARE(before.items, (QStringList{"Anvils.txt", "bolts.txt", "kettles.csv", "pumps.txt"}));
        QCOMPARE(before.selected, (QStringList{"kettles.csv", "pumps.txt"}));
    }

    // The first window was destroyed at the end of the block above, which saved; this one loads.
    auto window = start();
    const State after = stateOf(*window);
    QCOMPARE(after.items, before.items);
    QCOMPARE(after.selected, before.selected);
    QCOMPARE(after.paths, before.paths);
    QCOMPARE(after.sorted, true);
    QCOMPARE(after.displayExtensions, false);
    QCOMPARE(after.histories, before.histories);
    QCOMPARE(after.matchCase, before.matchCase);
    QCOMPARE(after.andJoins, (std::array<bool, 2>{false, true}));
    QCOMPARE(after.gridFace, QStringLiteral("Serif A"));
    QCOMPARE(after.gridSize, 13);
    QCOMPARE(after.listFace, QStringLiteral("Serif B"));
    QCOMPARE(after.listSize, 11);
    QCOMPARE(after.gridHeight, 310);
    QCOMPARE(after.geometry, before.geometry);
    // Catches any difference in fields not compared one by one above.
    QVERIFY(after == before);
}

void RestartTest::firstRunHasTheDefaults()
{
    auto window = start();
    // Showing the window alone writes nothing.
    QVERIFY2(!QFile::exists(Registry::filePath()), "nothing is written before the window closes");

    const State state = stateOf(*window);
    QVERIFY(state.items.isEmpty());
    QCOMPARE(state.displayExtensions, true);
    QCOMPARE(state.sorted, false);
    for (const QStringList& history : state.histories)
        QVERIFY(history.isEmpty());
    QCOMPARE(state.matchCase, (std::array<bool, 3>{false, false, false}));
    QCOMPARE(state.andJoins, (std::array<bool, 2>{true, true}));
    // With no stored height, the grid keeps the height the window was designed with.
    QCOMPARE(state.gridHeight, TFormMain::DesignedGridHeight);

    // The Catalog and Results defaults are checked once an options dialog has been built.
    TFormOptions options;
    QCOMPARE(Catalog::maxLineLength(), 2048);
    QCOMPARE(Catalog::refreshRate(), 2000);
    QCOMPARE(Catalog::lineDelimiter(), 10);
    QVERIFY(Results::saveSearchInfo && Results::saveResultNumber && Results::saveFileName);

    // Destroying the window is what writes the file.
    window.reset();
    QVERIFY2(QFile::exists(Registry::filePath()), "closing stores the settings");
}

void RestartTest::toolsMenuShowsTheOptions()
{
    auto window = start();
    QStringList menus;
    for (const QAction* menu : window->menuBar()->actions())
        menus << menu->text();
    // Titles keep their & markers, which set the keyboard mnemonics.
    QCOMPARE(menus, (QStringList{"&File", "&Edit", "&Tools", "&Help"}));
    QCOMPARE(window->mnuOptions->text(), QStringLiteral("&Options..."));

    TFormOptions options(window.get());
    // The window is given this dialog so the menu action shows this instance.
    window->setOptions(&options);
    bool shown = false;
    // The zero timer runs once the modal loop started by trigger handles events; it records
    // whether the dialog is the active modal widget and rejects it so trigger returns.
    QTimer::singleShot(0, this, [&] {
        shown = QApplication::activeModalWidget() == &options;
        options.reject();
    });
    window->mnuOptions->trigger();
    QVERIFY(shown);
}

QTEST_MAIN(RestartTest)
#include "tst_restart.moc"
