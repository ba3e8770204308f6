/*
 * Qt Test suite for RecordList, which stores byte records by index, hands them out as
 * QByteArrayView and keeps them in chunks whose bytes copies may share. Tests check order and
 * sizes, that views survive growth, copy, move and self-assignment, append, slice, insert,
 * exchange and remove, and that bytesUsed stays close to recordBytes and drops when
 * releaseUnusedChunks runs. catalogLines gives repeatable input for the larger cases.
 */
#include "recordlist.h"
#include "recordlists.h"

#include <QByteArrayList>
#include <QTest>

namespace {

// Copies each record into a QByteArray so a whole list can be compared with QCOMPARE.
QByteArrayList contents(const RecordList& list)
{
    QByteArrayList out;
    for (qsizetype i = 0; i < list.count(); ++i)
        out.append(list.at(i).toByteArray());
    return out;
}

// Records of 60..140 bytes with every byte value, as a catalog of any encoding would give.
QByteArrayList catalogLines(int count, int seed = 1)
{
    QByteArrayList lines;
    quint32 state = quint32(seed);
    for (int i = 0; i < count; ++i) {
        // A linear congruential step, so one seed always yields the same lines and catalogLines(n)
        // is a prefix of catalogLines(m) for n up to m.
        state = state * 1664525u + 1013904223u;
        // The top byte modulo 81 is 0 to 80, giving lengths 60 to 140.
        QByteArray line(60 + int(state >> 24) % 81, Qt::Uninitialized);
        for (qsizetype j = 0; j < line.size(); ++j)
            line[j] = char((state >> 8) + quint32(j * 31 + i));
        lines.append(line);
    }
    return lines;
}

} // namespace

class TestRecordList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsRecordsInOrder_data();
    void keepsRecordsInOrder();
    void viewsSurviveGrowth();
    void copiesAreIndependent();
    void moveTakesTheStorage();
    void appendKeepsOrder();
    void clearEmptiesAndAllowsReuse();
    void storageStaysCompact();
    void sharedListsStayIndependent_data();
    void sharedListsStayIndependent();
    void removeSetAndRelease();
    void sliceInsertAndExchange();
};

void TestRecordList::keepsRecordsInOrder_data()
{
    QTest::addColumn<QByteArrayList>("records");

    QTest::newRow("none") << QByteArrayList{};
    QTest::newRow("empty record") << QByteArrayList{"", "a", ""};
    QTest::newRow("any byte value") << QByteArrayList{QByteArray("\0\x01\xff\xfe\r\n", 6), "caf\xe9", "\xc3"};
    // A record over ChunkLimit must still come back whole and between its neighbours.
    QTest::newRow("longest record") << QByteArrayList{QByteArray(32767, 'x'), "after"};
    QTest::newRow("larger than a chunk")
        << QByteArrayList{"before", QByteArray(RecordList::ChunkLimit + 5, 'y'), "after"};
    QTest::newRow("across many chunks") << catalogLines(40000);
}

void TestRecordList::keepsRecordsInOrder()
{
    QFETCH(QByteArrayList, records);

    RecordList list;
    qint64 bytes = 0;
    for (qsizetype i = 0; i < records.size(); ++i) {
        // add returns the new record's index, counting up from 0.
        QCOMPARE(list.add(records[i]), i);
        bytes += records[i].size();
    }
    QCOMPARE(list.count(), records.size());
    // recordBytes is the sum of record sizes, not the storage used.
    QCOMPARE(list.recordBytes(), bytes);
    QCOMPARE(contents(list), records);
}

void TestRecordList::viewsSurviveGrowth()
{
    RecordList list;
    list.add("first record");
    // This view must still read the same bytes after 30000 more adds, so growth never moves stored
    // records.
    const QByteArrayView first = list.at(0);
    for (const QByteArray& line : catalogLines(30000))
        list.add(line);
    QCOMPARE(first, QByteArrayView("first record"));
}

void TestRecordList::copiesAreIndependent()
{
    const QByteArrayList records = catalogLines(5000);
    RecordList original = listOf(records);

    RecordList constructed(original);
    RecordList assigned = listOf({"old content"});
    assigned = original;
    original.add("added to the original");
    constructed.add("added to the copy");
    // Clearing the assigned copy must not touch original or the constructed copy.
    assigned.clear();

    QCOMPARE(original.count(), records.size() + 1);
    QCOMPARE(constructed.count(), records.size() + 1);
    QCOMPARE(constructed.at(records.size()), QByteArrayView("added to the copy"));
    QCOMPARE(original.at(records.size()), QByteArrayView("added to the original"));
    QCOMPARE(contents(constructed).mid(0, records.size()), records);
    // Independent as values, yet the records are held once: the copy shares the original's bytes.
    QCOMPARE(original.at(0).data(), constructed.at(0).data());

    // Self-assignment through a reference must leave the list unchanged.
    RecordList& self = original;
    original = self;
    QCOMPARE(original.count(), records.size() + 1);
}

void TestRecordList::moveTakesTheStorage()
{
    RecordList source = listOf(catalogLines(100));
    const char* bytes = source.at(0).data();

    // The target takes the same bytes, not a copy; the source ends empty with no storage and can
    // be added to again.
    RecordList target(std::move(source));
    QCOMPARE(target.count(), 100);
    QCOMPARE(target.at(0).data(), bytes);
    QCOMPARE(source.count(), 0); // NOLINT(bugprone-use-after-move): a moved-from list is empty
    QCOMPARE(source.bytesUsed(), 0);

    RecordList assigned;
    assigned = std::move(target);
    QCOMPARE(assigned.at(0).data(), bytes);
    source.add("usable again");
    QCOMPARE(source.at(0), QByteArrayView("usable again"));
}

void TestRecordList::appendKeepsOrder()
{
    RecordList list = listOf({"a", "b"});
    list.append(listOf({"c", "", "d"}));
    QCOMPARE(contents(list), (QByteArrayList{"a", "b", "c", "", "d"}));

    // Appending a list to itself adds each of its five records once more, in order.
    list.append(list);
    QCOMPARE(contents(list), (QByteArrayList{"a", "b", "c", "", "d", "a", "b", "c", "", "d"}));
}

void TestRecordList::clearEmptiesAndAllowsReuse()
{
    RecordList list = listOf(catalogLines(20000));
    // clear frees all storage and indexes restart at 0.
    list.clear();
    QCOMPARE(list.count(), 0);
    QCOMPARE(list.recordBytes(), 0);
    QCOMPARE(list.bytesUsed(), 0);
    QCOMPARE(list.add("again"), 0);
    QCOMPARE(list.at(0), QByteArrayView("again"));
}

void TestRecordList::storageStaysCompact()
{
    // A per-record allocation or a doubling arena would each blow this bound.
    RecordList list = listOf(catalogLines(100000));
    // The allowed overhead is 16 bytes a record plus one chunk, about 1.6 MB plus ChunkLimit for
    // these 100000 records.
    const qint64 overhead = list.bytesUsed() - list.recordBytes();
    QVERIFY2(
        overhead < 16 * list.count() + RecordList::ChunkLimit,
        qPrintable(QStringLiteral("%1 bytes over %2 record bytes").arg(overhead).arg(list.recordBytes())));

    // A copy shares the bytes, so it may count no more than the list it copies.
    const RecordList copy(list);
    QVERIFY(copy.bytesUsed() <= list.bytesUsed());
}

void TestRecordList::sharedListsStayIndependent_data()
{
    QTest::addColumn<int>("before"); // records the target holds before the append
    QTest::newRow("append at a block start shares the span blocks") << 0;
    QTest::newRow("append mid-block copies the spans") << 3;
}

void TestRecordList::sharedListsStayIndependent()
{
    QFETCH(int, before);
    const QByteArrayList records = catalogLines(20000); // more than two span blocks, the last one partial
    RecordList source = listOf(records);
    RecordList target = listOf(catalogLines(before));
    target.append(source);
    QCOMPARE(target.count(), before + records.size());
    // The bytes are held once.
    QCOMPARE(target.at(before + 7).data(), source.at(7).data());

    // Both go on adding into the shared last block and changing shared records.
    source.add("source tail");
    target.add("target tail");
    // set on either side replaces the record only in that list; the other still reads the old
    // bytes.
    source.set(1, "source one");
    target.set(before + 2, "target two");
    QCOMPARE(source.at(records.size()), QByteArrayView("source tail"));
    QCOMPARE(target.at(before + records.size()), QByteArrayView("target tail"));
    QCOMPARE(source.at(2), QByteArrayView(records[2]));
    QCOMPARE(target.at(before + 1), QByteArrayView(records[1]));
    QCOMPARE(source.at(1), QByteArrayView("source one"));
    QCOMPARE(target.at(before + 2), QByteArrayView("target two"));
    // The target's records outlive the source's clear, so shared bytes stay while any list refers
    // to them.
    source.clear();
    QCOMPARE(target.at(before + 19999), QByteArrayView(records[19999]));
}

void TestRecordList::removeSetAndRelease()
{
    const QByteArrayList records = catalogLines(100000);
    RecordList list = listOf(records);
    // Drops records 10 to 99989, leaving 0 to 9 followed by 99990 to 99999.
    list.remove(10, 99980);
    QCOMPARE(list.count(), 20);
    QCOMPARE(list.at(9), QByteArrayView(records[9]));
    QCOMPARE(list.at(10), QByteArrayView(records[99990]));
    // Record 0 becomes the same as record 19, which is records[99999].
    list.setSameAs(0, 19);
    QCOMPARE(list.at(0), QByteArrayView(records[99999]));
    // Adds two empty records at 20 and 21.
    list.growTo(22);
    QCOMPARE(list.at(21), QByteArrayView());
    // recordBytes must count the record set by setSameAs as well as the rest.
    qint64 bytes = 0;
    for (qsizetype i = 0; i < list.count(); ++i)
        bytes += list.at(i).size();
    QCOMPARE(list.recordBytes(), bytes);
    const qint64 before = list.bytesUsed();
    // With almost all records gone, releasing chunks must free at least half the storage while
    // kept and copied records still read back.
    list.releaseUnusedChunks();
    QVERIFY(list.bytesUsed() < before / 2);
    QCOMPARE(list.at(9), QByteArrayView(records[9]));
    QCOMPARE(list.at(19), QByteArrayView(records[99999]));
}

// What an undo step does with a grid's records: rows taken out as a slice and put back, records of
// some rows traded with a list of new ones and back. The bytes are shared, so each list stays as
// it was whatever the other does afterwards, and nothing is lost when either side lets go.
void TestRecordList::sliceInsertAndExchange()
{
    const QByteArrayList records = catalogLines(20000);
    RecordList grid = listOf(records);
    // slice takes a start and a count: 9000 records from 8000.
    RecordList taken = grid.slice(8000, 9000);
    QCOMPARE(taken.count(), 9000);
    QCOMPARE(taken.at(0), QByteArrayView(records[8000]));
    grid.remove(8000, 9000);
    grid.releaseUnusedChunks();
    // Putting the slice back at 8000 restores the list, and it stays whole after taken is cleared.
    grid.insert(8000, taken);
    taken.clear();
    QCOMPARE(contents(grid), records);
    qint64 bytes = 0;
    for (const QByteArray& record : records)
        bytes += record.size();
    QCOMPARE(grid.recordBytes(), bytes);

    // A slice at the end and an insert past the last record.
    RecordList tail = grid.slice(19990, 10);
    grid.remove(19990, 10);
    grid.insert(19990, tail);
    QCOMPARE(contents(grid), records);

    // exchange swaps grid's record at rows[i] with swapped's record i, in the order given, so row
    // 9000 gets the empty record.
    const std::vector<int> rows{3, 9000, 19999, 17};
    RecordList swapped = listOf({"new three", "", "new last", "new seventeen"});
    grid.exchange(rows, swapped);
    QCOMPARE(grid.at(3), QByteArrayView("new three"));
    QCOMPARE(grid.at(9000), QByteArrayView());
    QCOMPARE(grid.at(19999), QByteArrayView("new last"));
    QCOMPARE(swapped.at(1), QByteArrayView(records[9000]));
    QCOMPARE(swapped.at(3), QByteArrayView(records[17]));
    grid.releaseUnusedChunks();
    const RecordList copy = grid; // shares the spans the next exchange must not change
    // Swapping the same rows again restores the grid, while copy keeps the swapped state and
    // swapped holds the new records again.
    grid.exchange(rows, swapped);
    QCOMPARE(contents(grid), records);
    QCOMPARE(grid.recordBytes(), bytes);
    QCOMPARE(copy.at(3), QByteArrayView("new three"));
    QCOMPARE(swapped.at(2), QByteArrayView("new last"));
    // copy still reads "new last" after swapped is cleared.
    swapped.clear();
    QCOMPARE(copy.at(19999), QByteArrayView("new last"));
}

QTEST_GUILESS_MAIN(TestRecordList)
#include "tst_results_recordlist.moc"
