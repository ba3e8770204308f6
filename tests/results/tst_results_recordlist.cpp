#include "recordlist.h"
#include "recordlists.h"

#include <QByteArrayList>
#include <QTest>

namespace {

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
        state = state * 1664525u + 1013904223u;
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
};

void TestRecordList::keepsRecordsInOrder_data()
{
    QTest::addColumn<QByteArrayList>("records");

    QTest::newRow("none") << QByteArrayList{};
    QTest::newRow("empty record") << QByteArrayList{"", "a", ""};
    QTest::newRow("any byte value") << QByteArrayList{QByteArray("\0\x01\xff\xfe\r\n", 6), "caf\xe9", "\xc3"};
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
        QCOMPARE(list.add(records[i]), i);
        bytes += records[i].size();
    }
    QCOMPARE(list.count(), records.size());
    QCOMPARE(list.recordBytes(), bytes);
    QCOMPARE(contents(list), records);
}

void TestRecordList::viewsSurviveGrowth()
{
    RecordList list;
    list.add("first record");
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
    assigned.clear();

    QCOMPARE(original.count(), records.size() + 1);
    QCOMPARE(constructed.count(), records.size() + 1);
    QCOMPARE(constructed.at(records.size()), QByteArrayView("added to the copy"));
    QCOMPARE(original.at(records.size()), QByteArrayView("added to the original"));
    QCOMPARE(contents(constructed).mid(0, records.size()), records);
    QVERIFY(original.at(0).data() != constructed.at(0).data());

    RecordList& self = original;
    original = self;
    QCOMPARE(original.count(), records.size() + 1);
}

void TestRecordList::moveTakesTheStorage()
{
    RecordList source = listOf(catalogLines(100));
    const char* bytes = source.at(0).data();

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

    list.append(list);
    QCOMPARE(contents(list), (QByteArrayList{"a", "b", "c", "", "d", "a", "b", "c", "", "d"}));
}

void TestRecordList::clearEmptiesAndAllowsReuse()
{
    RecordList list = listOf(catalogLines(20000));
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
    const qint64 overhead = list.bytesUsed() - list.recordBytes();
    QVERIFY2(
        overhead < 16 * list.count() + RecordList::ChunkLimit,
        qPrintable(QStringLiteral("%1 bytes over %2 record bytes").arg(overhead).arg(list.recordBytes())));

    const RecordList copy(list);
    QVERIFY(copy.bytesUsed() <= list.bytesUsed());
}

QTEST_GUILESS_MAIN(TestRecordList)
#include "tst_results_recordlist.moc"
