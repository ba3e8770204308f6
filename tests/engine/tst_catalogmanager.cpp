/*
 * Checks how the catalog manager adds, replaces, removes, ticks and orders catalogs, and how it
 * keeps its list widget in step with its own Catalog records. Each test builds a
 * CatalogManagerFixture, writes files into its folder with f.write, and queues answers on
 * f.dialogs for the questions and open requests the manager will raise. It then calls the manager
 * and compares the list's items and ticked items with the manager's records. Data-driven tests
 * pair each _data function's rows with the test of the same name through QFETCH.
 */
#include "cataloglineindex.h"
#include "catalogmanagerfixture.h"
#include "tolvaneexception.h"

#include <QTest>

// Registering MessageAnswer lets it serve as a QTest data column, as binaryQuestion_data uses it.
Q_DECLARE_METATYPE(MessageAnswer)

// Adding, removing, ticking and ordering catalogs, with the list kept in step.
class CatalogManagerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void duplicateReplacedOrKept_data();
    void duplicateReplacedOrKept();
    void namesDifferingInCaseAreTwoCatalogs();
    void dialogAddsInOrderSkippingDeclinedDuplicate();
    void likelyBinary_data();
    void likelyBinary();
    void binaryQuestion_data();
    void binaryQuestion();
    void removeSelectedKeepsTheRest();
    void selectAllAndUnselectAll();
    void toggleCurrentFollowsTheList();
    void sortedListVersusSearchOrder_data();
    void sortedListVersusSearchOrder();
    void sortingOffKeepsOrderAndSelection();
    void currentItemNameOnEmptyList();
    void viewAndExplore();
    void displayExtensionsIsDrawingOnly();
    void namesNotUtf8_data();
    void namesNotUtf8();
};

// Both answers to the duplicate question are run: Yes swaps in the second file, No keeps the
// first.
void CatalogManagerTest::duplicateReplacedOrKept_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("Yes replaces") << true;
    QTest::newRow("No keeps the first") << false;
}

void CatalogManagerTest::duplicateReplacedOrKept()
{
    QFETCH(bool, replace);
    CatalogManagerFixture f;
    // The same file name in two folders: catalogs are looked up by the name shown, not the path,
    // so the second file counts as a duplicate.
    const QString first = f.write(QStringLiteral("a/prices.txt"), "x\n");
    const QString second = f.write(QStringLiteral("b/prices.txt"), "y\n");
    f.manager().addCatalog(first, false);
    f.manager().addCatalog(f.write(QStringLiteral("other.txt"), "z\n"), false);

    f.dialogs.answerOpen({second});
    f.dialogs.answerMessage(replace ? MessageAnswer::Yes : MessageAnswer::No);
    f.manager().addFromDialog();

    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].title, QStringLiteral("Duplicate Catalog"));
    QCOMPARE(f.dialogs.messages[0].text,
             QStringLiteral("A catalog named 'prices.txt' is already in the list.\n"
                            "Would you like to remove it and add this one ?"));
    QCOMPARE(f.dialogs.messages[0].icon, MessageIcon::Question);
    QCOMPARE(f.dialogs.openRequests[0].title, QStringLiteral("Add catalog file/s"));
    const Catalog& kept = f.manager().findCatalog(QStringLiteral("prices.txt"));
    // Replacing removes the old entry and adds the new one ticked after other.txt. Declining
    // leaves the first exactly as it was, unticked because it was added unticked.
    QCOMPARE(kept.getPath().text(), replace ? second : first);
    QCOMPARE(kept.isSelected(), replace);
    const QStringList order =
        replace ? QStringList{"other.txt", "prices.txt"} : QStringList{"prices.txt", "other.txt"};
    QCOMPARE(f.listItems(), order);
    QCOMPARE(f.selectedItems(), replace ? QStringList{"prices.txt"} : QStringList{});
}

void CatalogManagerTest::namesDifferingInCaseAreTwoCatalogs()
{
    CatalogManagerFixture f;
    f.manager().addCatalog(f.write(QStringLiteral("a/prices.txt"), "x\n"), true);
    f.manager().addCatalog(f.write(QStringLiteral("b/PRICES.TXT"), "x\n"), true);
    // Names are compared with case: prices.txt and PRICES.TXT are two catalogs, and removing one
    // by its exact name leaves the other.
    QCOMPARE(f.listItems(), (QStringList{"prices.txt", "PRICES.TXT"}));
    f.manager().removeCatalog(QStringLiteral("PRICES.TXT"));
    QCOMPARE(f.listItems(), QStringList{"prices.txt"});
    f.manager().removeCatalog(QStringLiteral("nothing.txt")); // absent: nothing happens
    QCOMPARE(f.catalogOrder(), QStringList{"prices.txt"});
}

void CatalogManagerTest::dialogAddsInOrderSkippingDeclinedDuplicate()
{
    CatalogManagerFixture f;
    f.manager().addCatalog(f.write(QStringLiteral("old/c.txt"), "x\n"), false);
    QStringList chosen;
    for (const char* name : {"e.txt", "d.txt", "c.txt", "b.txt", "a.txt"})
        chosen << f.write(QStringLiteral("new/") + QLatin1String(name), "x\n");
    f.dialogs.answerOpen(chosen);
    f.dialogs.answerMessage(MessageAnswer::No);
    f.manager().addFromDialog();
    // The old c.txt keeps its place and its tick because No was answered for the new c.txt. The
    // other four follow in the order the dialog returned them, not sorted, each ticked.
    QCOMPARE(f.listItems(), (QStringList{"c.txt", "e.txt", "d.txt", "b.txt", "a.txt"}));
    QCOMPARE(f.selectedItems(), (QStringList{"e.txt", "d.txt", "b.txt", "a.txt"}));
    // Every queued answer was consumed: one open request and exactly one duplicate question.
    QVERIFY(f.dialogs.allAnswersUsed());
}

void CatalogManagerTest::likelyBinary_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("zeroAt"); // -1: no zero byte
    QTest::addColumn<bool>("binary");
    // Only the first 8192 bytes are examined: a zero at offset 8191 is the last byte inside that
    // window and marks the file binary, while one at 8192 lies past it and does not.
    QTest::newRow("zero at 8191") << 9000 << 8191 << true;
    QTest::newRow("first zero at 8192") << 9000 << 8192 << false;
    QTest::newRow("zero at start") << 10 << 0 << true;
    QTest::newRow("short text") << 10 << -1 << false;
    QTest::newRow("empty") << 0 << -1 << false;
}

void CatalogManagerTest::likelyBinary()
{
    QFETCH(int, size);
    QFETCH(int, zeroAt);
    QFETCH(bool, binary);
    QTemporaryDir dir;
    QByteArray content(size, 'a');
    if (zeroAt >= 0)
        content[zeroAt] = '\0';
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    // Only the zero byte decides. A missing path and a folder give false rather than failing, and
    // so does an empty file.
    QCOMPARE(CatalogManager::isLikelyBinary(path), binary);
    QVERIFY(!CatalogManager::isLikelyBinary(dir.filePath(QStringLiteral("missing.txt"))));
    QVERIFY(!CatalogManager::isLikelyBinary(dir.path()));
}

void CatalogManagerTest::binaryQuestion_data()
{
    QTest::addColumn<MessageAnswer>("answer");
    QTest::newRow("Yes adds") << MessageAnswer::Yes;
    QTest::newRow("No adds nothing") << MessageAnswer::No;
}

void CatalogManagerTest::binaryQuestion()
{
    QFETCH(MessageAnswer, answer);
    CatalogManagerFixture f;
    f.dialogs.answerMessage(answer);
    // The zero bytes after "MZ" raise the question, and the queued answer alone decides whether
    // the file is added.
    f.manager().addCatalog(f.write(QStringLiteral("tool.bin"), QByteArray("MZ\0\0", 4)), true);
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].title, QStringLiteral("Likely Binary File"));
    QCOMPARE(f.dialogs.messages[0].text,
             QStringLiteral(
                 "The file 'tool.bin' appears to be a binary file (ie. non-text)\nTolvane only works with "
                 "text files.\nAdd this file anyway ?"));
    QCOMPARE(f.listItems().size(), answer == MessageAnswer::Yes ? 1 : 0);
}

void CatalogManagerTest::removeSelectedKeepsTheRest()
{
    CatalogManagerFixture f;
    f.manager().addCatalog(f.write(QStringLiteral("a.txt"), ""), true);
    f.manager().addCatalog(f.write(QStringLiteral("b.txt"), ""), false);
    f.manager().addCatalog(f.write(QStringLiteral("c.txt"), ""), true);
    // Only ticked catalogs go; b.txt stays, still unticked.
    f.manager().removeSelected();
    QCOMPARE(f.listItems(), QStringList{"b.txt"});
    QCOMPARE(f.selectedItems(), QStringList{});
    QVERIFY(!f.manager().findCatalog(QStringLiteral("b.txt")).isSelected());
}

void CatalogManagerTest::selectAllAndUnselectAll()
{
    CatalogManagerFixture f;
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        f.manager().addCatalog(f.write(QLatin1String(name), ""), false);
    // selectAll changes both the Catalog flags and the list's selection, so each is checked
    // separately.
    f.manager().selectAll(true);
    QCOMPARE(f.selectedItems().size(), 3);
    for (const auto& [name, catalog] : f.manager().catalogs())
        QVERIFY(catalog.isSelected());
    f.manager().selectAll(false);
    QCOMPARE(f.selectedItems().size(), 0);
    for (const auto& [name, catalog] : f.manager().catalogs())
        QVERIFY(!catalog.isSelected());
}

void CatalogManagerTest::toggleCurrentFollowsTheList()
{
    CatalogManagerFixture f;
    f.manager().addCatalog(f.write(QStringLiteral("a.txt"), ""), false);
    // NoUpdate makes row 0 current without selecting it, so the flag starts false and the first
    // toggle has something to change.
    f.list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    // With syncList the item follows the flag; without it the list is assumed to have toggled itself.
    f.manager().toggleCurrent(true);
    QVERIFY(f.manager().findCatalog(QStringLiteral("a.txt")).isSelected());
    QCOMPARE(f.selectedItems(), QStringList{"a.txt"});
    // The test unticks the item itself, as a click in the list would, before toggleCurrent(false)
    // brings the Catalog flag in line without touching the list.
    f.list->item(0)->setSelected(false);
    f.manager().toggleCurrent(false);
    QVERIFY(!f.manager().findCatalog(QStringLiteral("a.txt")).isSelected());
    QCOMPARE(f.selectedItems(), QStringList{});
}

void CatalogManagerTest::sortedListVersusSearchOrder_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("searched");
    // Shown order ignores case and search order is byte order. For "b, A" both put A.txt (0x41)
    // before b.txt (0x62). For "a, B" the list shows a.txt first, but the search takes B.txt
    // (0x42) before a.txt (0x61).
    QTest::newRow("b, A") << QStringList{"b.txt", "A.txt"} << QStringList{"A.txt", "b.txt"}
                          << QStringList{"A.txt", "b.txt"};
    QTest::newRow("a, B") << QStringList{"B.txt", "a.txt"} << QStringList{"a.txt", "B.txt"}
                          << QStringList{"B.txt", "a.txt"};
}

void CatalogManagerTest::sortedListVersusSearchOrder()
{
    QFETCH(QStringList, added);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, searched);
    CatalogManagerFixture f;
    for (const QString& name : added)
        f.manager().addCatalog(f.write(name, ""), true);
    f.manager().setSorted(true);
    QVERIFY(f.manager().isSorted());
    QCOMPARE(f.listItems(), shown);
    QCOMPARE(f.catalogOrder(), searched);
    // A catalog added to a sorted list takes its sorted place.
    f.manager().addCatalog(f.write(QStringLiteral("0.txt"), ""), true);
    // '0' sorts before every letter, so finding 0.txt first shows it was placed in order rather
    // than appended.
    QCOMPARE(f.listItems().first(), QStringLiteral("0.txt"));
}

void CatalogManagerTest::sortingOffKeepsOrderAndSelection()
{
    CatalogManagerFixture f;
    f.manager().addCatalog(f.write(QStringLiteral("c.txt"), ""), true);
    f.manager().addCatalog(f.write(QStringLiteral("b.txt"), ""), false);
    f.manager().addCatalog(f.write(QStringLiteral("a.txt"), ""), true);
    f.manager().setSorted(true);
    f.manager().setSorted(false);
    QVERIFY(!f.manager().isSorted());
    // Turning sorting off keeps the sorted order instead of returning to c, b, a, and each tick
    // stays with its item.
    QCOMPARE(f.listItems(), (QStringList{"a.txt", "b.txt", "c.txt"}));
    QCOMPARE(f.selectedItems(), (QStringList{"a.txt", "c.txt"}));
}

void CatalogManagerTest::currentItemNameOnEmptyList()
{
    CatalogManagerFixture f;
    // "<NA>" is the name given when the list has no current row. viewCatalog opens nothing and
    // reports nothing for it, while findCatalog throws because no catalog has that name.
    QCOMPARE(f.manager().currentItemName(), QStringLiteral("<NA>"));
    f.manager().toggleCurrent(true); // nothing to toggle, nothing thrown
    f.manager().viewCatalog(f.manager().currentItemName());
    QVERIFY(f.dialogs.openedUrls.isEmpty());
    QVERIFY(f.dialogs.messages.isEmpty());
    QVERIFY_THROWS_EXCEPTION(TolvaneException, f.manager().findCatalog(QStringLiteral("<NA>")));
}

void CatalogManagerTest::viewAndExplore()
{
    CatalogManagerFixture f;
    const QString path = f.write(QStringLiteral("sub/prices.txt"), "x\n");
    f.manager().addCatalog(path, true);
    f.manager().viewCatalog(QStringLiteral("prices.txt"));
    f.manager().exploreCatalog(QStringLiteral("prices.txt"));
    QCOMPARE(f.dialogs.openedUrls.size(), 2);
    QCOMPARE(f.dialogs.openedUrls[0].toLocalFile(), path);
    // View opens the file itself and explore opens the folder that holds it.
    QCOMPARE(f.dialogs.openedUrls[1].toLocalFile(), QFileInfo(path).absolutePath());
}

void CatalogManagerTest::displayExtensionsIsDrawingOnly()
{
    CatalogManagerFixture f;
    // Extensions are shown by default. Turning them off leaves the item's text, the lookup name
    // and the tick unchanged.
    QVERIFY(f.manager().getDisplayExtensions());
    f.manager().addCatalog(f.write(QStringLiteral("prices.2004.txt"), ""), true);
    f.manager().setDisplayExtensions(false);
    QVERIFY(!f.manager().getDisplayExtensions());
    QCOMPARE(f.listItems(), QStringList{"prices.2004.txt"});
    QVERIFY(f.manager().findCatalog(QStringLiteral("prices.2004.txt")).isSelected());
}

void CatalogManagerTest::namesNotUtf8_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("dropped"); // false: chosen in the file dialog
    // Bytes 0xE9 and 0xFF are not valid UTF-8 here. Read as Windows-1252 they are é and ÿ, which
    // is the shown name each row expects.
    QTest::newRow("chosen: caf\\xe9") << QByteArray("caf\xe9.txt") << QStringLiteral("café.txt") << false;
    QTest::newRow("chosen: bad\\xe9\\xff")
        << QByteArray("bad\xe9\xff.txt") << QStringLiteral("badéÿ.txt") << false;
    QTest::newRow("dropped: caf\\xe9") << QByteArray("caf\xe9.txt") << QStringLiteral("café.txt") << true;
    QTest::newRow("dropped: bad\\xe9\\xff")
        << QByteArray("bad\xe9\xff.txt") << QStringLiteral("badéÿ.txt") << true;
}

// A catalog whose file name is not UTF-8, chosen in the file dialog (which hands the name over as Qt
// decodes it, U+FFFD for each byte it cannot read) or dropped (its URL keeps the bytes): it opens by
// the file's own bytes, is named by their Windows-1252 text, and is searched, shown and handed to the
// desktop.
void CatalogManagerTest::namesNotUtf8()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    QFETCH(bool, dropped);
    CatalogManagerFixture f;
    // The file is created under the raw byte name and its full path comes back as bytes; an empty
    // return fails the test.
    const QByteArray path = WriteTestFileNamedBytes(f.dir, name, "mug\nkettle 1\n");
    QVERIFY(!path.isEmpty());

    if (dropped) {
        // The URL is built from the percent-encoded bytes with '/' kept, so it carries the name's
        // bytes rather than a decoded string.
        f.manager().addFiles({FilePath::fromUrl(QUrl::fromEncoded("file://" + path.toPercentEncoding("/")))});
    } else {
        // decodeName gives Qt's own decoding of the bytes, the form a file dialog hands over.
        f.dialogs.answerOpen({QFile::decodeName(path)});
        f.manager().addFromDialog();
    }

    QCOMPARE(f.listItems(), QStringList{shown});
    // Whichever way the catalog was added, its path keeps the file's own bytes, so it can still be
    // opened.
    QCOMPARE(f.manager().findCatalog(shown).getPath().bytes(), path);
    f.panel.type(QStringLiteral("kettle"));
    QVERIFY(f.search());
    QVERIFY(f.dialogs.messages.isEmpty());
    QCOMPARE(f.gridColumn(1), QStringList{shown});
    QCOMPARE(f.gridColumn(2), QStringList{"kettle 1"});
    QVERIFY(Results::origin(1));
    // "kettle 1" is the file's second line, and a line index built over the row's catalog sees
    // both lines.
    QCOMPARE(Results::origin(1)->line, 2);
    const CatalogLineIndex index(Results::origin(1)->catalog);
    QCOMPARE(index.status(), CatalogLineIndex::Status::Ready);
    QCOMPARE(index.lineCount(), 2);

    f.manager().viewCatalog(shown);
    f.manager().exploreCatalog(shown);
    QCOMPARE(f.dialogs.openedUrls.size(), 2);
    QCOMPARE(QByteArray::fromPercentEncoding(f.dialogs.openedUrls[0].toEncoded()), "file://" + path);
    QCOMPARE(f.dialogs.openedUrls[1].toLocalFile(), f.dir.path());
}

QTEST_MAIN(CatalogManagerTest)
#include "tst_catalogmanager.moc"
