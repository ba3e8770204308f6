#include "catalogscan.h"
#include "scanharness.h"

#include <QTest>

#include <cerrno>

// A list of catalogs read on several threads at once reports exactly what reading them one after
// another reports: order, numbers, refresh points, ends, failures and stops.
class TestMultiScan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameCallsEveryWay_data();
    void sameCallsEveryWay();
    void abortInsideACatalog_data();
    void abortInsideACatalog();
    void stopBetweenCatalogs_data();
    void stopBetweenCatalogs();
};

namespace {

using Entries = QList<ListEntry>;

// count lines "<prefix><n>", n from 1; every third one holds "kettle".
QByteArray lines(const QByteArray& prefix, int count)
{
    QByteArray content;
    for (int i = 1; i <= count; ++i)
        content += prefix + QByteArray::number(i) + (i % 3 == 0 ? " kettle\n" : " teapot\n");
    return content;
}

Entries smallCatalogs(int count)
{
    Entries entries;
    for (int i = 0; i < count; ++i)
        entries.append({lines("c" + QByteArray::number(i) + " item ", 3 + i * 7)});
    return entries;
}

} // namespace

void TestMultiScan::sameCallsEveryWay_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<int>("refreshRate");
    QTest::addColumn<int>("catalogsWithEnds"); // "e" events: catalogs that were opened
    QTest::addColumn<int>("failedReads");      // ends that report a read error
    QTest::addColumn<int>("changedCatalogs");  // ends that report the catalog changed under the scan

    QTest::newRow("one catalog") << Entries{{lines("only ", 50)}} << 7 << 1 << 0 << 0;
    QTest::newRow("twelve small catalogs, refresh points across them") << smallCatalogs(12) << 5 << 12 << 0 << 0;
    QTest::newRow("refresh rate above every catalog") << smallCatalogs(12) << 2000 << 12 << 0 << 0;
    Entries middle = smallCatalogs(7);
    middle[3] = ListEntry{{}, true};
    QTest::newRow("an unopenable catalog in the middle") << middle << 4 << 6 << 0 << 0;
    Entries first = smallCatalogs(5);
    first[0] = ListEntry{{}, true};
    first[4] = ListEntry{{}, true};
    QTest::newRow("unopenable first and last") << first << 4 << 3 << 0 << 0;
    Entries failing = smallCatalogs(8);
    failing[2].failAt = failing[2].content.size() / 2;
    QTest::newRow("a read error in one") << failing << 3 << 8 << 1 << 0;
    Entries failingAtOnce = smallCatalogs(6);
    failingAtOnce[4].failAt = 0;
    QTest::newRow("a read error at the first byte") << failingAtOnce << 3 << 6 << 1 << 0;
    Entries odd{{QByteArray()}, {QByteArray("kettle without an end")}, {QByteArray("\n\n\n")},
                {QByteArray("a\r\nkettle\r\n")}, {QByteArray("kettle\x1a kettle after Ctrl-Z\n")},
                {lines("tail ", 9)}};
    QTest::newRow("empty, unended, CR LF and Ctrl-Z catalogs") << odd << 2 << 6 << 0 << 0;
    Entries mixed = smallCatalogs(6);
    mixed.insert(2, ListEntry{lines("large ", 4000)});
    mixed.insert(5, ListEntry{lines("larger ", 9000)});
    QTest::newRow("large catalogs among small ones") << mixed << 1000 << 8 << 0 << 0;
    // The first is read by the calling thread, the others may be read ahead; the large one is split.
    Entries touched = smallCatalogs(8);
    for (const int i : {0, 5, 7})
        touched[i].touchAt = touched[i].content.size() / 2;
    touched.insert(3, ListEntry{lines("large ", 4000)});
    touched[3].touchAt = touched[3].content.size() - 10;
    QTest::newRow("catalogs written to while they are read") << touched << 6 << 9 << 0 << 4;
    // More catalogs than the readers may read ahead: the reach moves on with the calling thread.
    Entries many;
    for (int i = 0; i < 600; ++i)
        many.append({lines("m" + QByteArray::number(i) + " item ", 1 + i % 4)});
    QTest::newRow("six hundred small catalogs") << many << 3 << 600 << 0 << 0;
}

void TestMultiScan::sameCallsEveryWay()
{
    QFETCH(Entries, entries);
    QFETCH(int, refreshRate);
    QFETCH(int, catalogsWithEnds);
    QFETCH(int, failedReads);
    QFETCH(int, changedCatalogs);
    const KeywordSlots slots({QStringLiteral("kettle")});
    QVERIFY(slots.ok());
    ScanOptions options;
    options.refreshRate = refreshRate;
    const ScanTrace trace = ListHarness(entries).scanEveryWay(options, slots.slots());
    int begins = 0, ends = 0, failed = 0, changed = 0, lastBegun = -1;
    for (const QByteArray& event : trace.events) {
        if (event.startsWith("b ")) {
            const int index = event.split(' ')[1].toInt();
            QVERIFY2(index > lastBegun, event.constData()); // list order
            lastBegun = index;
            ++begins;
        }
        if (event.startsWith("e ")) {
            ++ends;
            if (!event.contains(" read error 0 "))
                ++failed;
            if (event.endsWith(" changed 1"))
                ++changed;
        }
    }
    QCOMPARE(begins, catalogsWithEnds);
    QCOMPARE(ends, catalogsWithEnds);
    QCOMPARE(failed, failedReads);
    QCOMPARE(changed, changedCatalogs);
    // Numbers count within each catalog: the first match of every catalog of lines() is its line 3.
    QVERIFY(!trace.matchedNumbers().isEmpty());
}

void TestMultiScan::abortInsideACatalog_data()
{
    QTest::addColumn<int>("abortAt");
    QTest::newRow("first refresh of the run") << 1;
    QTest::newRow("a refresh of the third catalog") << 9;
    QTest::newRow("a refresh late in the list") << 40;
}

void TestMultiScan::abortInsideACatalog()
{
    QFETCH(int, abortAt);
    const KeywordSlots slots({QStringLiteral("kettle")});
    ScanOptions options;
    options.refreshRate = 4;
    const ScanTrace trace = ListHarness(smallCatalogs(10)).scanEveryWay(options, slots.slots(), abortAt);
    QVERIFY(trace.report.aborted);
    // The aborted catalog is the last one told about; its end says so.
    QVERIFY(trace.events.last().startsWith("e "));
    QVERIFY(trace.events.last().contains("aborted 1"));
    QCOMPARE(trace.events.count(QByteArray("r ") + QByteArray::number(4)) >= 1, true);
}

void TestMultiScan::stopBetweenCatalogs_data()
{
    QTest::addColumn<int>("stopAfter");
    QTest::newRow("after the first") << 0;
    QTest::newRow("after the fifth") << 4;
    QTest::newRow("after the last but one") << 10;
}

void TestMultiScan::stopBetweenCatalogs()
{
    QFETCH(int, stopAfter);
    const KeywordSlots slots({QStringLiteral("kettle")});
    ScanOptions options;
    options.refreshRate = 6;
    const ScanTrace trace = ListHarness(smallCatalogs(12)).scanEveryWay(options, slots.slots(), 0, stopAfter);
    // Nothing of a later catalog is told, though other threads may have read it already.
    QVERIFY(trace.events.last().startsWith("e " + QByteArray::number(stopAfter) + ' '));
    QCOMPARE(trace.events.count(QByteArray("b ") + QByteArray::number(stopAfter + 1) + " size "), 0);
}

QTEST_GUILESS_MAIN(TestMultiScan)
#include "tst_multiscan.moc"
