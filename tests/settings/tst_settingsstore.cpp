/*
 * Tests the functions that load and save the main window's settings, namely the catalog list,
 * keyword histories, price range, match-case and join buttons, fonts and window layout, against
 * settings files written by hand. Each test gets a fresh temporary folder whose settings file
 * Registry is pointed at, a CatalogManagerFixture holding the catalog list and keyword panel, and
 * a bare window with a vertical splitter whose first pane stands for the results grid; targets()
 * bundles these for the functions that need widgets. Tests write raw INI text, call a Load or Save
 * function, then check the widgets or, through stored(), the lines a save wrote. Later tests cover
 * damaged, huge, unwritable and non-UTF-8 files and how a save replaces the file.
 */
#include "catalogmanagerfixture.h"
#include "registry.h"
#include "settingsstore.h"

#include <QSplitter>
#include <QStandardPaths>
#include <QTest>

#include <sys/inotify.h>
#include <unistd.h>

// The main window's stored settings against hand-made settings files: what loads, what is left
// alone, and what a save writes back.
class SettingsStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void loadCatalogList_data();
    void loadCatalogList();
    void saveCatalogListRebuildsTheKey();
    void saveCatalogListLeavesNoGap();
    void loadKeywordHistory_data();
    void loadKeywordHistory();
    void historyTopItemIsZero();
    void priceRangeAndItsHistoryComeBack();
    void loadMatchCaseAndJoins_data();
    void loadMatchCaseAndJoins();
    void loadFonts_data();
    void loadFonts();
    void windowLayout_data();
    void windowLayout();
    void damagedFiles_data();
    void damagedFiles();
    void tenThousandCatalogs();
    void unwritableStoreLosesNothing_data();
    void unwritableStoreLosesNothing();
    void saveReplacesTheFileOnce();
    void namesNotUtf8SurviveLoadAndSave();
    void garbageFileTooLargeIsKeptAside_data();
    void garbageFileTooLargeIsKeptAside();

private:
    void writeSettings(const QByteArray& text);
    QByteArray settingsText() const;
    QStringList stored(const QString& prefix) const;
    SettingsTargets targets();

    std::unique_ptr<CatalogManagerFixture> m_fixture;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window through its parent, so resetting m_window deletes it and both panes.
    QSplitter* m_splitter = nullptr;
    // The first splitter pane, owned by the splitter after addWidget; its height is the grid
    // height the store saves.
    QWidget* m_grid = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void SettingsStoreTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void SettingsStoreTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("TolvaneDesk.ini"));
    Registry::setFilePath(m_path);
    m_fixture = std::make_unique<CatalogManagerFixture>();
    m_window = std::make_unique<QWidget>();
    m_splitter = new QSplitter(Qt::Vertical, m_window.get());
    m_grid = new QWidget;
    m_splitter->addWidget(m_grid);
    m_splitter->addWidget(new QWidget);
    m_window->resize(400, 600);
    m_splitter->resize(400, 600);
    // 225 and 375 fill the 600 height; layout tests compare the first pane against this starting
    // value.
    m_splitter->setSizes({225, 375});
    m_window->show();
    QCoreApplication::processEvents();
}

void SettingsStoreTest::cleanup()
{
    QVERIFY(m_fixture->dialogs.allAnswersUsed());
    m_window.reset();
    m_fixture.reset();
    Registry::setFilePath({});
}

SettingsTargets SettingsStoreTest::targets()
{
    // The fixture's list widget stands in for the window's catalog list.
    return {m_window.get(), m_splitter, m_grid, m_fixture->list};
}

void SettingsStoreTest::writeSettings(const QByteArray& text)
{
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray SettingsStoreTest::settingsText() const
{
    QFile file(m_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The stored lines that start with prefix, in file order.
QStringList SettingsStoreTest::stored(const QString& prefix) const
{
    QStringList lines;
    // Decoded as UTF-8, so invalid bytes become replacement characters; only the prefix test and
    // exact line text depend on it.
    for (const QString& line : QString::fromUtf8(settingsText()).split(QLatin1Char('\n'))) {
        // A prefix such as "List\\" matches the file, selected and flag lines alike.
        if (line.startsWith(prefix))
            lines << line;
    }
    return lines;
}

// ---- catalog list ------------------------------------------------------------------------------

void SettingsStoreTest::loadCatalogList_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("items");    // in display order, each "name path"
    QTest::addColumn<QStringList>("selected"); // names
    QTest::addColumn<bool>("displayExtensions");
    QTest::addColumn<bool>("sorted");

    // No file at all: extensions shown and no sorting are the defaults.
    QTest::newRow("first run") << QByteArray() << QStringList{} << QStringList{} << true << false;
    QTest::newRow("three entries in stored order")
        << QByteArray(
               "[Catalogs]\nList\\file0=/p/c.txt\nList\\selected0=1\nList\\file1=/p/"
               "a.txt\nList\\selected1=0\n"
               "List\\file2=/p/b.txt\nList\\selected2=1\nList\\DisplayFileExtensions=0\nList\\Sorted=0\n")
        << QStringList{"c.txt /p/c.txt", "a.txt /p/a.txt", "b.txt /p/b.txt"} << QStringList{"c.txt", "b.txt"}
        << false << false;
    // A missing selected1 ends the list at entry 0, so file1 and file2 are not loaded, yet the two
    // flags after it are still read.
    QTest::newRow("missing selected1")
        << QByteArray(
               "[Catalogs]\nList\\file0=/p/a.txt\nList\\selected0=1\nList\\file1=/p/b.txt\n"
               "List\\file2=/p/c.txt\nList\\selected2=1\nList\\DisplayFileExtensions=0\nList\\Sorted=1\n")
        << QStringList{"a.txt /p/a.txt"} << QStringList{"a.txt"} << false << true;
    // An empty file2 ends the list the same way; file3 is never reached.
    QTest::newRow("empty file2")
        << QByteArray("[Catalogs]\nList\\file0=/p/a.txt\nList\\selected0=1\nList\\file1=/p/"
                      "b.txt\nList\\selected1=1\n"
                      "List\\file2=\nList\\selected2=1\nList\\file3=/p/d.txt\nList\\selected3=1\n")
        << QStringList{"a.txt /p/a.txt", "b.txt /p/b.txt"} << QStringList{"a.txt", "b.txt"} << true << false;
    // Entries are read by counting up from 0, so file3 after a missing file2 is never read.
    QTest::newRow("file3 without file2")
        << QByteArray("[Catalogs]\nList\\file0=/p/a.txt\nList\\selected0=0\nList\\file1=/p/"
                      "b.txt\nList\\selected1=0\n"
                      "List\\file3=/p/d.txt\nList\\selected3=1\n")
        << QStringList{"a.txt /p/a.txt", "b.txt /p/b.txt"} << QStringList{} << true << false;
    // /y/a.txt has the same displayed name as /x/a.txt and is dropped, together with its
    // selection.
    QTest::newRow("duplicate names: the first stays")
        << QByteArray("[Catalogs]\nList\\file0=/x/a.txt\nList\\selected0=0\nList\\file1=/y/"
                      "a.txt\nList\\selected1=1\n"
                      "List\\file2=/z/b.txt\nList\\selected2=1\n")
        << QStringList{"a.txt /x/a.txt", "b.txt /z/b.txt"} << QStringList{"b.txt"} << true << false;
    // Loaded in stored order and then sorted; "C.txt" after "b.txt" shows the sort ignores case,
    // while selections keep file order.
    QTest::newRow("sorted again after loading")
        << QByteArray(
               "[Catalogs]\nList\\file0=/p/b.txt\nList\\selected0=1\nList\\file1=/p/"
               "C.txt\nList\\selected1=0\n"
               "List\\file2=/p/a.txt\nList\\selected2=1\nList\\Sorted=1\nList\\DisplayFileExtensions=1\n")
        << QStringList{"a.txt /p/a.txt", "b.txt /p/b.txt", "C.txt /p/C.txt"} << QStringList{"b.txt", "a.txt"}
        << true << true;
    QTest::newRow("bool 5 is true")
        << QByteArray("[Catalogs]\nList\\file0=/p/a.txt\nList\\selected0=5\nList\\DisplayFileExtensions=5\n"
                      "List\\Sorted=0\n")
        << QStringList{"a.txt /p/a.txt"} << QStringList{"a.txt"} << true << false;
    // An unreadable extensions flag ends the step before Sorted is read, so Sorted=1 is lost and
    // both flags keep their defaults.
    QTest::newRow("unreadable extensions flag: both defaults")
        << QByteArray("[Catalogs]\nList\\file0=/p/a.txt\nList\\selected0=1\nList\\DisplayFileExtensions=no\n"
                      "List\\Sorted=1\n")
        << QStringList{"a.txt /p/a.txt"} << QStringList{"a.txt"} << true << false;
    // Sorted is read after the extensions flag, so the flag's 0 still applies.
    QTest::newRow("unreadable sorted flag: sort default")
        << QByteArray("[Catalogs]\nList\\file0=/p/a.txt\nList\\selected0=1\nList\\DisplayFileExtensions=0\n"
                      "List\\Sorted=yes\n")
        << QStringList{"a.txt /p/a.txt"} << QStringList{"a.txt"} << false << false;
    // A binary selected0 drops entry 0 and so the whole list, yet the flags after it are read.
    QTest::newRow("selected0 of the wrong type")
        << QByteArray("[Catalogs]\nList\\file0=/p/"
                      "a.txt\nList\\selected0=@ByteArray(1)\nList\\DisplayFileExtensions=0\n")
        << QStringList{} << QStringList{} << false << false;
    // The unquoted comma makes file0 a list, which the string read rejects.
    QTest::newRow("file0 of the wrong type")
        << QByteArray("[Catalogs]\nList\\file0=/p/a.txt, "
                      "/p/b.txt\nList\\selected0=1\nList\\DisplayFileExtensions=0\n")
        << QStringList{} << QStringList{} << false << false;
    // 99999999999 does not fit 32 bits, so selected0 fails and the entry is dropped.
    QTest::newRow("out-of-range numbers")
        << QByteArray("[Catalogs]\nList\\file0=/p/"
                      "a.txt\nList\\selected0=99999999999\nList\\DisplayFileExtensions=0\n")
        << QStringList{} << QStringList{} << false << false;
}

void SettingsStoreTest::loadCatalogList()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, items);
    QFETCH(QStringList, selected);
    QFETCH(bool, displayExtensions);
    QFETCH(bool, sorted);
    // An empty row means no file is written at all, the first-run case.
    if (!settings.isEmpty())
        writeSettings(settings);

    LoadCatalogList();

    QStringList actual;
    for (const QString& name : m_fixture->listItems())
        actual << name + QLatin1Char(' ') + m_fixture->manager().findCatalog(name).getPath().text();
    QCOMPARE(actual, items);
    QStringList ticked;
    for (const QString& name : selected) {
        if (m_fixture->manager().findCatalog(name).isSelected())
            ticked << name;
    }
    QCOMPARE(ticked, selected);
    // Also rules out selections beyond the expected ones.
    QCOMPARE(m_fixture->selectedItems().size(), selected.size());
    QCOMPARE(m_fixture->manager().getDisplayExtensions(), displayExtensions);
    QCOMPARE(m_fixture->manager().isSorted(), sorted);
}

void SettingsStoreTest::saveCatalogListRebuildsTheKey()
{
    // LineMaxSize lives in [Catalogs] outside List, so rebuilding List must leave it alone.
    writeSettings(
        "[Catalogs]\nLineMaxSize=4096\nList\\file0=/p/d.txt\nList\\selected0=1\nList\\file1=/p/b.txt\n"
        "List\\selected1=0\nList\\file2=/p/a.txt\nList\\selected2=1\nList\\file3=/p/c.txt\n"
        "List\\selected3=1\n");
    LoadCatalogList();
    m_fixture->manager().removeCatalog(QStringLiteral("c.txt"));
    m_fixture->manager().setSorted(true);
    m_fixture->manager().setDisplayExtensions(false);

    // Loaded d=1, b=0, a=1 and c=1; after c is removed and the list sorted, the order is a, b, d,
    // so file0 to file2 hold a, b, d and selected0 to selected2 hold 1, 0, 1.
    SaveCatalogList(targets());

    // Sorted display order, no trace of the removed catalog, the other values of the key kept.
    QCOMPARE(stored(QStringLiteral("List\\")),
             (QStringList{"List\\DisplayFileExtensions=0", "List\\Sorted=1", "List\\file0=/p/a.txt",
                          "List\\file1=/p/b.txt", "List\\file2=/p/d.txt", "List\\selected0=1",
                          "List\\selected1=0", "List\\selected2=1"}));
    QCOMPARE(stored(QStringLiteral("LineMaxSize")), QStringList{"LineMaxSize=4096"});
}

void SettingsStoreTest::saveCatalogListLeavesNoGap()
{
    const QString a = m_fixture->write(QStringLiteral("a.txt"), "x\n");
    const QString b = m_fixture->write(QStringLiteral("b.txt"), "y\n");
    m_fixture->manager().addCatalog(a, true);
    // This item sits between a and b but has no catalog in the manager.
    m_fixture->list->addItem(QStringLiteral("stray.txt")); // an item without a catalog behind it
    m_fixture->manager().addCatalog(b, false);

    // The stray item is skipped and b becomes file1; a gap at file1 would end the list at reload.
    SaveCatalogList(targets());
    m_fixture.reset();
    // A new fixture gives an empty list and manager to load into.
    m_fixture = std::make_unique<CatalogManagerFixture>();
    LoadCatalogList();

    QCOMPARE(m_fixture->listItems(), (QStringList{"a.txt", "b.txt"}));
    QCOMPARE(m_fixture->selectedItems(), QStringList{"a.txt"});
}

// ---- keywords ----------------------------------------------------------------------------------

void SettingsStoreTest::loadKeywordHistory_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("box1");
    QTest::addColumn<QStringList>("box2");
    QTest::addColumn<QStringList>("box3");

    // Every box starts with "old", so a row can show that a box was left untouched.
    const QStringList before{"old"};
    QTest::newRow("no key") << QByteArray() << before << before << before;
    QTest::newRow("three boxes")
        << QByteArray("[Keywords]\nHistory\\1\\0=kettle\nHistory\\1\\1=teapot\nHistory\\2\\0=red\n"
                      "History\\3\\0=\"a, b\"\n")
        << QStringList{"kettle", "teapot"} << QStringList{"red"} << QStringList{"a, b"};
    // Without item 0 the box keeps what it had; item 1 is not used.
    QTest::newRow("first item missing")
        << QByteArray("[Keywords]\nHistory\\1\\1=teapot\n") << before << before << before;
    QTest::newRow("first item empty")
        << QByteArray("[Keywords]\nHistory\\1\\0=\nHistory\\1\\1=teapot\n") << before << before << before;
    // Counting stops at the missing item 2, so d is not loaded.
    QTest::newRow("stops at a gap") << QByteArray(
                                           "[Keywords]\nHistory\\2\\0=a\nHistory\\2\\1=b\nHistory\\2\\3=d\n")
                                    << before << QStringList{"a", "b"} << before;
    // "b, c" is a list, so box 1 keeps "old" and does not take the good "a" either; box 3 still
    // loads.
    QTest::newRow("a bad item ends its box only")
        << QByteArray("[Keywords]\nHistory\\1\\0=a\nHistory\\1\\1=b, c\nHistory\\3\\0=z\n") << before
        << before << QStringList{"z"};
}

void SettingsStoreTest::loadKeywordHistory()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, box1);
    QFETCH(QStringList, box2);
    QFETCH(QStringList, box3);
    if (!settings.isEmpty())
        writeSettings(settings);
    for (TKeyword* box : m_fixture->panel.boxes)
        box->addItem(QStringLiteral("old"));
    // Edit text typed by the user must survive the loading of the items.
    m_fixture->panel.boxes[0]->setEditText(QStringLiteral("typed"));

    LoadKeywordHistory();

    const std::array<QStringList, 3> expected{box1, box2, box3};
    for (int i = 0; i < 3; ++i) {
        QStringList items;
        for (int n = 0; n < m_fixture->panel.boxes[i]->count(); ++n)
            items << m_fixture->panel.boxes[i]->itemText(n);
        QCOMPARE(items, expected[i]);
    }
    QCOMPARE(m_fixture->panel.boxes[0]->currentText(), QStringLiteral("typed"));
}

void SettingsStoreTest::historyTopItemIsZero()
{
    // Stale box 2 items; box 2 is empty now, so the save must remove them.
    writeSettings("[Keywords]\nHistory\\2\\0=stale\nHistory\\2\\1=stale\n");
    m_fixture->panel.boxes[0]->addItems({"top", "next"});

    SaveKeywordHistory();

    // Item 0 is the box's first item, and none of box 2's stale lines remain.
    QCOMPARE(stored(QStringLiteral("History\\")), (QStringList{"History\\1\\0=top", "History\\1\\1=next"}));
}

void SettingsStoreTest::priceRangeAndItsHistoryComeBack()
{
    const auto& boxes = m_fixture->panel.priceBoxes;
    boxes[0]->addItems({"10", "5"});
    boxes[1]->addItems({"50"});
    boxes[0]->setEditText(QStringLiteral("12.5"));
    // An empty To, which must still be saved as an empty value.
    boxes[1]->setEditText(QString());

    SaveSettings(targets());
    QCOMPARE(stored(QStringLiteral("PriceRange\\")),
             (QStringList{"PriceRange\\From=12.5", "PriceRange\\To="}));
    // Emptied boxes with other text, so loading must restore both the edit texts and the items.
    for (TKeyword* box : boxes) {
        box->clear();
        box->setEditText(QStringLiteral("stale"));
    }
    LoadSettings(targets());

    QCOMPARE(boxes[0]->currentText(), QStringLiteral("12.5"));
    QCOMPARE(boxes[1]->currentText(), QString());
    QCOMPARE(boxes[0]->count(), 2);
    QCOMPARE(boxes[0]->itemText(1), QStringLiteral("5"));
    QCOMPARE(boxes[1]->itemText(0), QStringLiteral("50"));
}

void SettingsStoreTest::loadMatchCaseAndJoins_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QList<bool>>("matchCase");
    QTest::addColumn<QList<bool>>("andJoins");

    // Defaults: match case off, both joins AND.
    QTest::newRow("no keys") << QByteArray() << QList<bool>{false, false, false} << QList<bool>{true, true};
    QTest::newRow("all stored") << QByteArray("[Keywords]\nMatchCase\\0=1\nMatchCase\\1=0\nMatchCase\\2=5\n"
                                              "RadioAND\\0=0\nRadioAND\\1=1\n")
                                << QList<bool>{true, false, true} << QList<bool>{false, true};
    // A missing MatchCase\\1 ends the match-case step before MatchCase\\2=1; a missing RadioAND\\0
    // ends the join step before RadioAND\\1=0.
    QTest::newRow("missing value ends the step")
        << QByteArray("[Keywords]\nMatchCase\\0=1\nMatchCase\\2=1\nRadioAND\\1=0\n")
        << QList<bool>{true, false, false} << QList<bool>{true, true};
    // "x" fails at MatchCase\\0, so nothing is applied; RadioAND\\0=0 is applied and the binary
    // RadioAND\\1 leaves join 1 at AND.
    QTest::newRow("wrong type ends the step")
        << QByteArray(
               "[Keywords]\nMatchCase\\0=x\nMatchCase\\1=1\nRadioAND\\0=0\nRadioAND\\1=@ByteArray(1)\n")
        << QList<bool>{false, false, false} << QList<bool>{false, true};
}

void SettingsStoreTest::loadMatchCaseAndJoins()
{
    QFETCH(QByteArray, settings);
    QFETCH(QList<bool>, matchCase);
    QFETCH(QList<bool>, andJoins);
    if (!settings.isEmpty())
        writeSettings(settings);

    LoadMatchCase();
    LoadJoinOperators();

    for (int i = 0; i < 3; ++i)
        QCOMPARE(m_fixture->panel.matchCase[i]->isChecked(), matchCase[i]);
    for (int j = 0; j < 2; ++j) {
        QCOMPARE(m_fixture->panel.andButtons[j]->isChecked(), andJoins[j]);
        // Each OR button always shows the opposite of its AND button.
        QCOMPARE(m_fixture->panel.orButtons[j]->isChecked(), !andJoins[j]);
    }
}

// ---- window --------------------------------------------------------------------------------------

void SettingsStoreTest::loadFonts_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("gridFace"); // "" : unchanged
    QTest::addColumn<int>("gridSize");     // 0 : unchanged
    QTest::addColumn<QString>("listFace");
    QTest::addColumn<int>("listSize");

    QTest::newRow("all four") << QByteArray("[MainWindow]\nResultsFontName=Serif A\nResultsFontSize=14\n"
                                            "CatListFontName=Serif B\nCatListFontSize=11\n")
                              << "Serif A" << 14 << "Serif B" << 11;
    // An empty face leaves the family unchanged while the size still applies.
    QTest::newRow("empty face keeps the face, reads the size")
        << QByteArray("[MainWindow]\nResultsFontName=\nResultsFontSize=14\nCatListFontName=Serif "
                      "B\nCatListFontSize=11\n")
        << "" << 14 << "Serif B" << 11;
    // The missing results size ends the step after the face: the catalog list font is not read at
    // all.
    QTest::newRow("missing size ends the step after the face")
        << QByteArray("[MainWindow]\nResultsFontName=Serif A\nCatListFontName=Serif B\nCatListFontSize=11\n")
        << "Serif A" << 0 << "" << 0;
    // Sizes out of range are skipped without ending the step, so the list face after the bad
    // results size still applies.
    QTest::newRow("size out of range is ignored")
        << QByteArray(
               "[MainWindow]\nResultsFontName=Serif A\nResultsFontSize=100000\nCatListFontName=Serif B\n"
               "CatListFontSize=-3\n")
        << "Serif A" << 0 << "Serif B" << 0;
}

void SettingsStoreTest::loadFonts()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, gridFace);
    QFETCH(int, gridSize);
    QFETCH(QString, listFace);
    QFETCH(int, listSize);
    writeSettings(settings);
    const QFont gridBefore = m_grid->font();
    const QFont listBefore = m_fixture->list->font();

    LoadFonts(targets());

    QCOMPARE(m_grid->font().family(), gridFace.isEmpty() ? gridBefore.family() : gridFace);
    QCOMPARE(m_grid->font().pointSize(), gridSize ? gridSize : gridBefore.pointSize());
    QCOMPARE(m_fixture->list->font().family(), listFace.isEmpty() ? listBefore.family() : listFace);
    QCOMPARE(m_fixture->list->font().pointSize(), listSize ? listSize : listBefore.pointSize());
}

void SettingsStoreTest::windowLayout_data()
{
    QTest::addColumn<bool>("withPlacement");
    QTest::addColumn<QByteArray>("gridHeight"); // the stored line, or empty
    QTest::addColumn<int>("expectedHeight");    // 0 : unchanged

    QTest::newRow("placement and height") << true << QByteArray("GridHeight=300") << 300;
    QTest::newRow("placement without height") << true << QByteArray() << 0;
    QTest::newRow("height without placement") << false << QByteArray("GridHeight=300") << 300;
    QTest::newRow("height not a number") << true << QByteArray("GridHeight=tall") << 0;
    // 2000000000 fits in an int but is outside the heights accepted.
    QTest::newRow("height out of range") << true << QByteArray("GridHeight=2000000000") << 0;
    QTest::newRow("height negative") << true << QByteArray("GridHeight=-5") << 0;
}

void SettingsStoreTest::windowLayout()
{
    QFETCH(bool, withPlacement);
    QFETCH(QByteArray, gridHeight);
    QFETCH(int, expectedHeight);

    // A placement saved from a window elsewhere, written the way the store writes it.
    QWidget other;
    // saveGeometry stores this widget's geometry for the stored placement.
    other.setGeometry(120, 80, 333, 444);
    {
        Registry registry;
        registry.openKey(QStringLiteral("MainWindow"), true);
        if (withPlacement)
            registry.writeBinary(QStringLiteral("WindowPlacement"), other.saveGeometry());
        // Keeps [MainWindow] in the file when no placement is written, so the GridHeight line can
        // be inserted below.
        registry.writeString(QStringLiteral("Other"), QStringLiteral("x"));
        registry.close();
    }
    if (!gridHeight.isEmpty()) {
        QByteArray text = settingsText();
        // GridHeight goes in as raw text right after the header, so heights that are not numbers
        // can be tested.
        text.replace("[MainWindow]\n", "[MainWindow]\n" + gridHeight + "\n");
        writeSettings(text);
    }
    const QRect before = m_window->geometry();
    const int heightBefore = m_splitter->sizes().at(0);

    LoadWindowLayout(targets());

    // With a placement, the window takes the stored 333 by 444 size.
    QCOMPARE(m_window->geometry().size(), withPlacement ? QSize(333, 444) : before.size());
    QCOMPARE(m_splitter->sizes().at(0), expectedHeight ? expectedHeight : heightBefore);
}

// ---- damaged files -------------------------------------------------------------------------------

void SettingsStoreTest::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("settings");

    QByteArray noise;
    // The generator is seeded with a constant, so every run uses the same 4096 bytes, each the top
    // byte of the 32-bit state.
    quint32 state = 2024;
    for (int i = 0; i < 4096; ++i) {
        state = state * 1664525u + 1013904223u;
        noise += char(state >> 24);
    }
    const QByteArray whole(
        "[Catalogs]\nList\\file0=/p/a.txt\nList\\selected0=1\nList\\file1=/p/b.txt\n"
        "List\\selected1=0\nList\\DisplayFileExtensions=0\nList\\Sorted=1\n\n[Keywords]\n"
        "History\\1\\0=kettle\nMatchCase\\0=1\nRadioAND\\0=0\n\n[MainWindow]\nGridHeight=300\n");
    QTest::newRow("random bytes") << noise;
    // The noise is followed by the valid file, of which whatever parses may load.
    QTest::newRow("random bytes before good ones") << noise + "\n" + whole;
    // The cut ends four bytes into "selected1", so the last line reads "List\\sele".
    QTest::newRow("truncated in a value") << whole.left(whole.indexOf("selected1") + 4);
    // The cut leaves "[Key" with no closing bracket.
    QTest::newRow("truncated in a section name") << whole.left(whole.indexOf("[Keywords]") + 4);
    // Every newline becomes NUL, leaving no line breaks at all.
    QTest::newRow("NUL bytes") << QByteArray(whole).replace('\n', '\0');
    QTest::newRow("wrong types everywhere") << QByteArray(
        "[Catalogs]\nList\\file0=@ByteArray(x)\nList\\DisplayFileExtensions=@Variant(abc)\n[Keywords]\n"
        "History\\1\\0=@Invalid()\nMatchCase\\0=a,b,c\nRadioAND\\0=\"1\"\n[MainWindow]\n"
        "WindowPlacement=hello\nGridHeight=@ByteArray(1)\nResultsFontName=@ByteArray(x)\n"
        "CatListFontSize=1e9\n");
    QTest::newRow("sections without values") << QByteArray("[Catalogs]\n[Keywords]\n[MainWindow]\n[]\n[");
    // A face name of 1 MiB, large yet below the size above which the file is not read.
    QTest::newRow("huge line") << QByteArray("[MainWindow]\nResultsFontName=") + QByteArray(1 << 20, 'x');
}

// Whatever the file holds, loading applies what it can and a save writes a file that loads back
// to the same state.
void SettingsStoreTest::damagedFiles()
{
    QFETCH(QByteArray, settings);
    writeSettings(settings);

    // What loads from damaged text is saved and reloaded; the save must write nothing that loads
    // differently.
    LoadSettings(targets());
    const QStringList items = m_fixture->listItems();
    const QStringList selected = m_fixture->selectedItems();
    const bool sorted = m_fixture->manager().isSorted();
    SaveSettings(targets());

    m_fixture.reset();
    m_fixture = std::make_unique<CatalogManagerFixture>();
    LoadSettings(targets());
    QCOMPARE(m_fixture->listItems(), items);
    QCOMPARE(m_fixture->selectedItems(), selected);
    QCOMPARE(m_fixture->manager().isSorted(), sorted);
}

void SettingsStoreTest::tenThousandCatalogs()
{
    constexpr int count = 10000;
    QByteArray text("[Catalogs]\n");
    // Even entries are not selected and odd ones are, so half of the 10000 are selected.
    for (int n = 0; n < count; ++n)
        text += "List\\file" + QByteArray::number(n) + "=/p/c" + QByteArray::number(n) +
                ".txt\nList\\selected" + QByteArray::number(n) + "=" + QByteArray::number(n % 2) + "\n";
    writeSettings(text);

    LoadCatalogList();
    QCOMPARE(m_fixture->list->count(), count);
    QCOMPARE(m_fixture->selectedItems().size(), count / 2);

    SaveCatalogList(targets());
    const QStringList files = stored(QStringLiteral("List\\file"));
    QCOMPARE(files.size(), count);
    // The last index is written, so no entry was cut off.
    QVERIFY(files.contains(QStringLiteral("List\\file9999=/p/c9999.txt")));
}

// A store that cannot be written: the program goes on, and the old file (where there is one) is
// untouched.
void SettingsStoreTest::unwritableStoreLosesNothing_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::newRow("a folder where the file goes") << QStringLiteral("folder");
    QTest::newRow("a file where the folder goes") << QStringLiteral("file");
    QTest::newRow("read-only folder") << QStringLiteral("read-only");
}

void SettingsStoreTest::unwritableStoreLosesNothing()
{
    QFETCH(QString, blocker);
    const QByteArray old("[Catalogs]\nList\\file0=/p/a.txt\nList\\selected0=1\n");
    const QString folder = m_dir->filePath(QStringLiteral("config"));
    // Only the read-only row uses this folder.
    QVERIFY(QDir().mkpath(folder));
    if (blocker == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(m_path));
    } else if (blocker == QLatin1String("file")) {
        writeSettings("x");
        // The file path now runs through a regular file used as a folder.
        Registry::setFilePath(m_path + QStringLiteral("/TolvaneDesk.ini"));
    } else {
        Registry::setFilePath(folder + QStringLiteral("/TolvaneDesk.ini"));
        m_path = Registry::filePath();
        writeSettings(old);
        // A folder without write permission allows no new file or rename in it, and the old file
        // itself is read-only.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(m_path, QFileDevice::ReadOwner);
        if (::geteuid() == 0) {
            // Write permission is restored so the temporary folder can be removed before the test
            // is skipped.
            QFile::setPermissions(folder,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QSKIP("permissions do not stop root from writing");
        }
    }

    // Load and Save must both return without failing; for the first two rows that is all that is
    // checked.
    LoadSettings(targets());
    m_fixture->manager().addCatalog(m_fixture->write(QStringLiteral("b.txt"), "x\n"), true);
    SaveSettings(targets());

    if (blocker == QLatin1String("read-only")) {
        QCOMPARE(settingsText(), old);
        // Restores write permission so the temporary folder can be deleted.
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

void SettingsStoreTest::saveReplacesTheFileOnce()
{
    writeSettings("[Catalogs]\nList\\file0=/p/a.txt\nList\\selected0=1\n");
    LoadSettings(targets());
    m_fixture->manager().addCatalog(m_fixture->write(QStringLiteral("b.txt"), "x\n"), true);
    m_fixture->panel.boxes[0]->addItem(QStringLiteral("kettle"));
    m_fixture->panel.matchCase[1]->setChecked(true);

    // Every file put in place in the settings folder, and every change made to one in place, by name.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    // IN_MOVED_TO reports a file renamed into the folder, IN_MODIFY a write to a file already
    // there.
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(m_dir->path()).constData(),
                                IN_MOVED_TO | IN_MODIFY) >= 0);
    SaveSettings(targets());
    QStringList placed;
    alignas(inotify_event) char buffer[64 * 1024];
    // Each event is a fixed header followed by len bytes of name, so the pointer steps by both.
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (const char* p = buffer; p < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            // Only events naming the settings file count; a working file written under another
            // name is ignored.
            if (event->len > 0 && QFile::decodeName(event->name) == QStringLiteral("TolvaneDesk.ini"))
                placed << ((event->mask & IN_MOVED_TO) ? QStringLiteral("replaced")
                                                       : QStringLiteral("changed in place"));
            p += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);

    // One whole new file, put in place by one rename: a kill at any moment leaves old or new.
    QCOMPARE(placed, QStringList{QStringLiteral("replaced")});
    QCOMPARE(stored(QStringLiteral("List\\file")).size(), 2);
    QVERIFY(settingsText().contains("WindowPlacement"));
    QVERIFY(settingsText().contains("CatListFontName"));
}

// Catalogs named in bytes that are not UTF-8, and a history item of such bytes, as another system
// wrote them: loaded by their bytes, shown by their Windows-1252 text, searched, and written back
// unchanged.
void SettingsStoreTest::namesNotUtf8SurviveLoadAndSave()
{
    // The helper returns the path's bytes, empty when the file could not be made.
    const QByteArray cafe = WriteTestFileNamedBytes(m_fixture->dir, "caf\xe9.txt", "kettle 1\n");
    const QByteArray bad = WriteTestFileNamedBytes(m_fixture->dir, "bad\xe9\xff.txt", "kettle 2\nmug\n");
    QVERIFY(!cafe.isEmpty() && !bad.isEmpty());
    writeSettings("[Catalogs]\nList\\file0=" + cafe + "\nList\\selected0=1\nList\\file1=" + bad +
                  "\nList\\selected1=1\n[Keywords]\nHistory\\1\\0=cr\xe8me\nHistory\\1\\1=kettle\n");

    LoadSettings(targets());
    // Names are shown by their Windows-1252 text while the manager keeps the exact bytes.
    QCOMPARE(m_fixture->listItems(), (QStringList{"café.txt", "badéÿ.txt"}));
    QCOMPARE(m_fixture->manager().findCatalog(QStringLiteral("café.txt")).getPath().bytes(), cafe);
    QCOMPARE(m_fixture->manager().findCatalog(QStringLiteral("badéÿ.txt")).getPath().bytes(), bad);
    QCOMPARE(m_fixture->panel.boxes[0]->itemText(0), QStringLiteral("crème"));
    m_fixture->panel.type(QStringLiteral("kettle"));
    QVERIFY(m_fixture->search());
    // Both files with "kettle" are searched, so the non-UTF-8 paths open.
    QCOMPARE(m_fixture->gridColumn(2), (QStringList{"kettle 2", "kettle 1"}));
    QVERIFY(m_fixture->dialogs.messages.isEmpty());

    SaveSettings(targets());
    QVERIFY(!settingsText().contains("\xef\xbf\xbd"));
    // Read from a copy of the file: QSettings keeps in memory what it wrote, which would hide a loss.
    const QString copy = m_dir->filePath(QStringLiteral("copy.ini"));
    QVERIFY(QFile::copy(m_path, copy));
    Registry::setFilePath(copy);
    Registry registry;
    QVERIFY(registry.openKey(QStringLiteral("Catalogs/List"), false));
    QCOMPARE(registry.readStringBytes(QStringLiteral("file0")), cafe);
    QCOMPARE(registry.readStringBytes(QStringLiteral("file1")), bad);
    QVERIFY(registry.openKey(QStringLiteral("Keywords/History/1"), false));
    // The search on "kettle" left it at the top of box 1, so it is saved as item 0 and "crème"
    // becomes item 1.
    QCOMPARE(registry.readStringBytes(QStringLiteral("0")), QByteArray("kettle"));
    QCOMPARE(registry.readStringBytes(QStringLiteral("1")), QByteArray("cr\xe8me"));
}

void SettingsStoreTest::garbageFileTooLargeIsKeptAside_data()
{
    QTest::addColumn<bool>("nameFree"); // false: every name it could be kept under is taken
    QTest::newRow("kept aside") << true;
    QTest::newRow("no name left to keep it under") << false;
}

// A file far larger than the program writes is not read; it is not lost either, and the user is told
// once, at start-up.
void SettingsStoreTest::garbageFileTooLargeIsKeptAside()
{
    QFETCH(bool, nameFree);
    // A catalog entry the program would load, drowned in 40 MB of what it never writes.
    QByteArray text("[Catalogs]\nList\\file0=/p/a.txt\nList\\selected0=1\n[Garbage]\n");
    const QByteArray line("key=value, and more, and more, and more\n");
    text.reserve(40 << 20);
    // Each line starts with the current size, so lines differ; the loop runs past 40 MiB, well
    // over the 16 MB limit.
    while (text.size() < (40 << 20))
        text += QByteArray::number(text.size()) + line;
    writeSettings(text);
    QStringList taken;
    // When nameFree is false, the names from ".too-large" through ".too-large.100" are all taken.
    for (int n = 1; !nameFree && n <= 100; ++n) {
        taken << QStringLiteral("TolvaneDesk.ini.too-large") +
                     (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
        QFile file(m_dir->filePath(taken.last()));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    LoadSettings(targets());
    // The file is not read, so even the catalog at its start is not loaded.
    QVERIFY(m_fixture->listItems().isEmpty());
    QCOMPARE(m_fixture->dialogs.messages.size(), 1);
    const QString keptAs = m_path + QStringLiteral(".too-large");
    const QString expected =
        QStringLiteral("The settings file '%1' is larger than 16 MB, so it was not read.\n").arg(m_path) +
        (nameFree
             ? QStringLiteral("It is kept as '%1'.\nTolvane Desk starts with its default settings and an "
                              "empty catalog list.")
                   .arg(keptAs)
             : QStringLiteral("It could not be renamed to keep it, so it is left as it is and the settings "
                              "of this session will not be saved."));
    QCOMPARE(m_fixture->dialogs.messages[0].text, expected);
    QCOMPARE(m_fixture->dialogs.messages[0].icon, MessageIcon::Warning);
    m_fixture->manager().addCatalog(m_fixture->write(QStringLiteral("b.txt"), "x\n"), true);
    // With a name free, the save writes a new file; otherwise the session's settings are not
    // saved.
    SaveSettings(targets());

    QFile old(nameFree ? keptAs : m_path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    // The large file is kept byte for byte, under its new name or its old one.
    QVERIFY(old.readAll() == text);
    QStringList files = taken;
    files << QStringLiteral("TolvaneDesk.ini");
    if (nameFree)
        files << QStringLiteral("TolvaneDesk.ini.too-large");
    files.sort();
    QStringList present = QDir(m_dir->path()).entryList(QDir::Files);
    present.sort();
    // No files appear beyond the settings file, the names taken beforehand and, with a name free,
    // the one kept aside.
    QCOMPARE(present, files);
    m_fixture.reset();
    m_fixture = std::make_unique<CatalogManagerFixture>();
    LoadSettings(targets());
    // Said once: the next start reads the program's own new file, or finds the old one still there.
    QCOMPARE(m_fixture->dialogs.messages.size(), nameFree ? 0 : 1);
    QCOMPARE(m_fixture->listItems(), nameFree ? QStringList{"b.txt"} : QStringList{});
}

QTEST_MAIN(SettingsStoreTest)
#include "tst_settingsstore.moc"
