/*
 * Qt Test suite for ResultsModel, a three-column table of row number, catalog and record text.
 * Every test gets a fresh model from init, watched by a QAbstractItemModelTester that turns any
 * break of the item-model contract into a QtTest failure, and cleanup tears the tester down before
 * the model. Tests write through fill, setCell, setData, setOrigins, renumber, removeRows,
 * setRowCount and clear, then read back with cellText, recordBytes, origin and bytesUsed. The
 * tests with hundreds of thousands of rows drop the tester first, since it checks every row on
 * each change.
 */
#include "resultsmodel.h"
#include "recordlists.h"

#include <QAbstractItemModelTester>
#include <QByteArrayList>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Builds count records where record i is its decimal number padded with dots to length bytes, e.g.
// i = 7 and length 5 give "7....", so each record is distinct and of a known size.
RecordList numberedLines(int count, int length = 100)
{
    RecordList list;
    for (int i = 0; i < count; ++i) {
        QByteArray line = QByteArray::number(i);
        list.add(line.leftJustified(length, '.'));
    }
    return list;
}

// Reads one column of every row as text, so a single comparison checks both the row count and each
// cell.
QStringList columnText(const ResultsModel& model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts.append(model.cellText(column, row));
    return texts;
}

} // namespace

class TestResultsModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void headerCaptions();
    void fill_data();
    void fill();
    void bulkFillSignalsOnce();
    void anyTextRoundTrips_data();
    void anyTextRoundTrips();
    void recordShownWithoutSubstitutes_data();
    void recordShownWithoutSubstitutes();
    void editedRecordIsUtf8();
    void editThroughView();
    void removeRows_data();
    void removeRows();
    void setRowCount();
    void originsMoveWithTheirRows();
    void renumberAfterRemoval();
    void storageRebuiltAfterDeletions_data();
    void storageRebuiltAfterDeletions();
    void clearReleasesEverything();
    void millionRowsStayCompact();

private:
    // Recreated by init before each test function, so no rows or origins carry over between tests.
    std::unique_ptr<ResultsModel> m_model;
    // Watches m_model and must be gone before it is, which is why cleanup resets the tester first.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestResultsModel::init()
{
    m_model = std::make_unique<ResultsModel>();
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestResultsModel::cleanup()
{
    m_tester.reset();
    m_model.reset();
}

// Column 0 holds the row number, 1 the catalog and 2 the record; every other test indexes columns
// this way.
void TestResultsModel::headerCaptions()
{
    QCOMPARE(m_model->columnCount(), 3);
    QCOMPARE(m_model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("#"));
    QCOMPARE(m_model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Catalog"));
    QCOMPARE(m_model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Record"));
}

// Each row starts from initialRows empty rows and fills column from firstRow, one row per record;
// a non-empty text is written into each of those rows instead of the records. E.g. "gap before the
// run stays empty": 1 row, firstRow 3 and three records fill rows 3 to 5 and leave the new rows 1
// and 2 empty, six rows in all.
void TestResultsModel::fill_data()
{
    QTest::addColumn<int>("initialRows");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<QByteArrayList>("records");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected"); // the column afterwards

    const QByteArrayList abc{"a", "b", "c"};
    QTest::newRow("records into an empty model")
        << 0 << 2 << 0 << abc << QString() << QStringList{"a", "b", "c"};
    QTest::newRow("text repeated in every row") << 0 << 1 << 0 << abc << QStringLiteral("parts.txt")
                                                << QStringList{"parts.txt", "parts.txt", "parts.txt"};
    QTest::newRow("appended after existing rows")
        << 2 << 2 << 2 << abc << QString() << QStringList{"", "", "a", "b", "c"};
    QTest::newRow("gap before the run stays empty")
        << 1 << 2 << 3 << abc << QString() << QStringList{"", "", "", "a", "b", "c"};
    // Four rows and firstRow 2: rows 2 and 3 are overwritten and one row is added, giving five.
    QTest::newRow("overwrites inside, grows past the end")
        << 4 << 2 << 2 << abc << QString() << QStringList{"", "", "a", "b", "c"};
    QTest::newRow("overwrites without growing")
        << 5 << 1 << 1 << abc << QString() << QStringList{"", "a", "b", "c", ""};
    // No records means no row is touched or added, even though firstRow lies past the end and text
    // is set.
    QTest::newRow("empty list writes nothing")
        << 2 << 2 << 7 << QByteArrayList{} << QStringLiteral("x") << QStringList{"", ""};
    // Column 0 keeps record text as given: the leading zero of "007" and the non-number "x"
    // survive.
    QTest::newRow("numbers from records")
        << 0 << 0 << 0 << QByteArrayList{"12", "007", "x"} << QString() << QStringList{"12", "007", "x"};
    QTest::newRow("number text repeated")
        << 0 << 0 << 0 << abc << QStringLiteral("9") << QStringList{"9", "9", "9"};
    QTest::newRow("record text shared by rows")
        << 0 << 2 << 0 << abc << QStringLiteral("€ 5") << QStringList{"€ 5", "€ 5", "€ 5"};
}

void TestResultsModel::fill()
{
    QFETCH(int, initialRows);
    QFETCH(int, column);
    QFETCH(int, firstRow);
    QFETCH(QByteArrayList, records);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);

    m_model->setRowCount(initialRows);
    m_model->fill(column, firstRow, listOf(records), text);
    QCOMPARE(columnText(*m_model, column), expected);
    // Rows the fill added must be empty in the two other columns, so fill writes only its own
    // column.
    for (int other = 0; other < 3; ++other) {
        if (other != column)
            QCOMPARE(columnText(*m_model, other), QStringList(expected.size(), QString()));
    }
}

void TestResultsModel::bulkFillSignalsOnce()
{
    m_model->setRowCount(10);
    QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);

    // Rows 5 to 1004 are written and only 5 to 9 already exist, so one rowsInserted must cover 10
    // to 1004 and one dataChanged must span (5,2) to (1004,2), not a signal per record.
    m_model->fill(2, 5, numberedLines(1000), QString());
    QCOMPARE(inserted.size(), 1);
    // rowsInserted carries parent, first and last, so arguments 1 and 2 are the first and last new
    // rows.
    QCOMPARE(inserted.first().at(1).toInt(), 10);
    QCOMPARE(inserted.first().at(2).toInt(), 1004);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), m_model->index(5, 2));
    QCOMPARE(changed.first().at(1).toModelIndex(), m_model->index(1004, 2));

    changed.clear();
    // Renumbering every row must likewise report as a single dataChanged.
    m_model->renumber();
    QCOMPARE(changed.size(), 1);
}

// The texts probe the edge of int range, leading zeros, signs, surrounding spaces and non-ASCII in
// each column; each must come back character for character, e.g. "2147483648" must not wrap and "
// 5" must keep its space.
void TestResultsModel::anyTextRoundTrips_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");

    for (int column = 0; column < 3; ++column) {
        const QByteArray name = QByteArray::number(column);
        for (const char* text :
             {"", "0", "42", "2147483647", "2147483648", "007", "+7", "-3", " 5", "5 ", "abc", "ä€"})
            QTest::addRow("column %s '%s'", name.constData(), text) << column << QString::fromUtf8(text);
    }
}

void TestResultsModel::anyTextRoundTrips()
{
    QFETCH(int, column);
    QFETCH(QString, text);

    m_model->setRowCount(3);
    // Storing a different value first makes setData replace an existing cell rather than fill an
    // empty one.
    QVERIFY(m_model->setCell(column, 1, QStringLiteral("something else")));
    QVERIFY(m_model->setData(m_model->index(1, column), text));
    QCOMPARE(m_model->cellText(column, 1), text);
    QCOMPARE(m_model->data(m_model->index(1, column)).toString(), text);
    // The neighbouring rows stay empty, so the write touched only row 1.
    QCOMPARE(m_model->cellText(column, 0), QString());
    QCOMPARE(m_model->cellText(column, 2), QString());
}

// Valid UTF-8 is shown decoded, keeping a leading byte order mark as U+FEFF; a record that is not
// valid UTF-8 is shown byte by byte as Windows-1252, e.g. the cut sequence E2 82 becomes U+00E2
// U+201A and the encoded surrogate ends in U+20AC for byte 80.
void TestResultsModel::recordShownWithoutSubstitutes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    QTest::newRow("ascii") << QByteArray("Bolt M8 0.35") << QStringLiteral("Bolt M8 0.35");
    QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9 \xe2\x82\xac") << QStringLiteral("café €");
    QTest::newRow("windows-1252") << QByteArray("caf\xe9 \xa3 5") << QStringLiteral("café £ 5");
    QTest::newRow("cut multibyte sequence")
        << QByteArray("price \xe2\x82") << QStringLiteral("price \u00e2\u201a");
    QTest::newRow("byte order mark kept") << QByteArray("\xef\xbb\xbfhead") << QStringLiteral("\ufeffhead");
    QTest::newRow("nul and control bytes") << QByteArray("a\0b\x01", 4) << QString::fromLatin1("a\0b\x01", 4);
    QTest::newRow("encoded surrogate")
        << QByteArray("\xed\xa0\x80x") << QStringLiteral("\u00ed\u00a0\u20acx");
}

void TestResultsModel::recordShownWithoutSubstitutes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);

    m_model->fill(2, 0, listOf({bytes}), QString());
    QCOMPARE(m_model->cellText(2, 0), shown);
    // No byte may turn into U+FFFD, whichever decoding applies.
    QVERIFY(!m_model->cellText(2, 0).contains(QChar::ReplacementCharacter));
    // Display conversion leaves storage alone: recordBytes gives back the exact bytes, NULs
    // included.
    QCOMPARE(m_model->recordBytes(0).toByteArray(), bytes);
}

// An edited record is stored as the UTF-8 of the new text even when the old bytes were the
// single-byte é of Windows-1252, and the other row keeps its bytes.
void TestResultsModel::editedRecordIsUtf8()
{
    m_model->fill(2, 0, listOf({"caf\xe9", "other"}), QString());
    QVERIFY(m_model->setCell(2, 0, QStringLiteral("café 5 €")));
    QCOMPARE(m_model->recordBytes(0).toByteArray(), QStringLiteral("café 5 €").toUtf8());
    QCOMPARE(m_model->cellText(2, 0), QStringLiteral("café 5 €"));
    QCOMPARE(m_model->recordBytes(1).toByteArray(), QByteArray("other"));
}

void TestResultsModel::editThroughView()
{
    m_model->setRowCount(1);
    const QModelIndex cell = m_model->index(0, 2);
    QVERIFY(m_model->flags(cell).testFlag(Qt::ItemIsEditable));
    // Only EditRole writes are accepted; a DisplayRole write is refused.
    QVERIFY(!m_model->setData(cell, QStringLiteral("x"), Qt::DisplayRole));
    QVERIFY(m_model->setData(cell, QStringLiteral("x"), Qt::EditRole));
    // setCell takes column then row, and refuses column 3, row 1 of this one-row model and a
    // negative row.
    QVERIFY(!m_model->setCell(3, 0, QStringLiteral("x")));
    QVERIFY(!m_model->setCell(0, 1, QStringLiteral("x")));
    QVERIFY(!m_model->setCell(0, -1, QStringLiteral("x")));
}

// Rows r0 to r4 exist; a removal reaching past row 4, starting at a negative row or with a count
// of 0 is refused and leaves every row.
void TestResultsModel::removeRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("left");

    QTest::newRow("middle") << 1 << 2 << true << QStringList{"r0", "r3", "r4"};
    QTest::newRow("first") << 0 << 1 << true << QStringList{"r1", "r2", "r3", "r4"};
    QTest::newRow("last") << 4 << 1 << true << QStringList{"r0", "r1", "r2", "r3"};
    QTest::newRow("all") << 0 << 5 << true << QStringList{};
    QTest::newRow("past the end") << 3 << 3 << false << QStringList{"r0", "r1", "r2", "r3", "r4"};
    QTest::newRow("negative row") << -1 << 1 << false << QStringList{"r0", "r1", "r2", "r3", "r4"};
    QTest::newRow("nothing") << 2 << 0 << false << QStringList{"r0", "r1", "r2", "r3", "r4"};
}

void TestResultsModel::removeRows()
{
    QFETCH(int, row);
    QFETCH(int, count);
    QFETCH(bool, accepted);
    QFETCH(QStringList, left);

    // Columns 1 and 2 hold the same rows, so a removal must drop each row from both columns
    // together.
    m_model->fill(2, 0, listOf({"r0", "r1", "r2", "r3", "r4"}), QString());
    m_model->fill(1, 0, listOf({"r0", "r1", "r2", "r3", "r4"}), QString());
    QCOMPARE(m_model->removeRows(row, count), accepted);
    QCOMPARE(columnText(*m_model, 2), left);
    QCOMPARE(columnText(*m_model, 1), left);
}

void TestResultsModel::setRowCount()
{
    m_model->fill(2, 0, listOf({"a", "b", "c"}), QString());
    // Growing adds empty rows after the existing ones; shrinking drops rows from the end and keeps
    // the rest.
    m_model->setRowCount(5);
    QCOMPARE(columnText(*m_model, 2), (QStringList{"a", "b", "c", "", ""}));
    m_model->setRowCount(2);
    QCOMPARE(columnText(*m_model, 2), (QStringList{"a", "b"}));
    m_model->setRowCount(0);
    QCOMPARE(m_model->rowCount(), 0);
}

void TestResultsModel::originsMoveWithTheirRows()
{
    // Stamps a and b differ only in path, so the listing below shows which catalog each row came
    // from.
    CatalogStamp a;
    a.path = QStringLiteral("/catalogs/a.txt");
    a.size = 100;
    CatalogStamp b = a;
    b.path = QStringLiteral("/catalogs/b.txt");
    m_model->fill(2, 0, listOf({"a1", "a2", "b1", "b2", "b3"}), QString());
    m_model->setOrigins(0, {3, 7}, a);
    // A line too large to keep gets no origin rather than a wrong one.
    m_model->setOrigins(2, {1, qint64(1) << 40, 9'000'000'000}, b);
    // Lists each row as the last five characters of its catalog path and its line, or "-" when the
    // row has no origin.
    const auto origins = [this] {
        QStringList shown;
        for (int row = 0; row < m_model->rowCount(); ++row) {
            const auto origin = m_model->origin(row);
            shown
                << (origin
                        ? QStringLiteral("%1:%2").arg(origin->catalog.path.text().right(5)).arg(origin->line)
                        : QStringLiteral("-"));
        }
        return shown;
    };
    QCOMPARE(origins(), (QStringList{"a.txt:3", "a.txt:7", "b.txt:1", "-", "b.txt:9000000000"}));

    // Removing rows 1 and 2 leaves a1, b2 and b3; editing row 0's record and catalog leaves its
    // origin alone, and the row that setRowCount adds has none.
    m_model->removeRows(1, 2);
    m_model->setCell(2, 0, QStringLiteral("edited"));
    m_model->setCell(1, 0, QStringLiteral("renamed.txt"));
    m_model->setRowCount(4);
    QCOMPARE(origins(), (QStringList{"a.txt:3", "-", "b.txt:9000000000", "-"}));
    // The whole stamp comes back, not just the path.
    QCOMPARE(m_model->origin(0)->catalog, a);
    QVERIFY(!m_model->origin(-1) && !m_model->origin(4));
    // clear drops origins too, so a row added afterwards has none.
    m_model->clear();
    m_model->setRowCount(1);
    QVERIFY(!m_model->origin(0));
}

// renumber writes 1-based row numbers into column 0; removal leaves them as they were, 1, 4, 5,
// until renumber runs again.
void TestResultsModel::renumberAfterRemoval()
{
    m_model->setRowCount(5);
    m_model->renumber();
    m_model->removeRows(1, 2);
    QCOMPARE(columnText(*m_model, 0), (QStringList{"1", "4", "5"}));
    m_model->renumber();
    QCOMPARE(columnText(*m_model, 0), (QStringList{"1", "2", "3"}));
}

void TestResultsModel::storageRebuiltAfterDeletions_data()
{
    QTest::addColumn<QString>("sharedText");
    QTest::newRow("records from a list") << QString();
    QTest::newRow("one text in many rows") << QStringLiteral("the same record in every row");
}

void TestResultsModel::storageRebuiltAfterDeletions()
{
    QFETCH(QString, sharedText);

    // Enough dropped bytes that whole chunks are let go; the rows left must not notice.
    const int rows = 200000;
    m_tester.reset(); // the tester walks every row on each change
    const RecordList lines = numberedLines(rows);
    // With sharedText set, every row of the first block holds that one text; otherwise it holds
    // the lines.
    m_model->fill(2, 0, lines, sharedText);
    m_model->fill(2, rows, lines, QString());
    const qint64 before = m_model->bytesUsed();

    // Dropping the top 199990 rows leaves the last 10 of the first block before the second; rows
    // 10 to 19 are then edited, and dropping rows 20 to 199999 keeps the last 10 of the second
    // block, thirty rows in all.
    QVERIFY(m_model->removeRows(0, rows - 10));
    for (int row = 0; row < 10; ++row)
        QVERIFY(m_model->setCell(2, row + 10, QStringLiteral("edited %1").arg(row)));
    QVERIFY(m_model->removeRows(20, rows - 20));

    QCOMPARE(m_model->rowCount(), 30);
    for (int row = 0; row < 10; ++row) {
        const QByteArray expected =
            sharedText.isEmpty() ? lines.at(rows - 10 + row).toByteArray() : sharedText.toUtf8();
        QCOMPARE(m_model->recordBytes(row).toByteArray(), expected);
        QCOMPARE(m_model->cellText(2, row + 10), QStringLiteral("edited %1").arg(row));
        QCOMPARE(m_model->recordBytes(row + 20).toByteArray(), lines.at(rows - 10 + row).toByteArray());
    }
    // With most records gone, storage must fall below a quarter of its peak; the message gives the
    // figure on failure.
    QVERIFY2(m_model->bytesUsed() < before / 4, qPrintable(QString::number(m_model->bytesUsed())));
}

void TestResultsModel::clearReleasesEverything()
{
    m_model->fill(2, 0, numberedLines(20000), QString());
    m_model->fill(1, 0, numberedLines(20000), QString());
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
    // clear must report one modelReset, leave no rows and keep under 1 KiB, and the fill after it
    // shows the model still works.
    m_model->clear();
    QCOMPARE(reset.size(), 1);
    QCOMPARE(m_model->rowCount(), 0);
    QVERIFY(m_model->bytesUsed() < 1024);
    m_model->fill(1, 0, listOf({"a"}), QStringLiteral("b.txt"));
    QCOMPARE(m_model->cellText(1, 0), QStringLiteral("b.txt"));
}

void TestResultsModel::millionRowsStayCompact()
{
    const int rows = 1'000'000;
    const RecordList lines = numberedLines(rows, 80);
    m_tester.reset(); // the tester walks every row on each change; this test is about size only
    // Column 1 repeats one catalog name in each row and column 2 holds a million 80-byte records.
    m_model->fill(1, 0, lines, QStringLiteral("parts.txt"));
    m_model->fill(2, 0, lines, QString());
    m_model->renumber();

    QCOMPARE(m_model->rowCount(), rows);
    QCOMPARE(m_model->cellText(0, rows - 1), QString::number(rows));
    QCOMPARE(m_model->recordBytes(rows - 1), lines.at(rows - 1));
    // overhead is everything but the record bytes, numbers and catalog text included, and must
    // stay under 64 bytes a row, under 64 MB here.
    const qint64 overhead = m_model->bytesUsed() - lines.recordBytes();
    QVERIFY2(overhead < 64LL * rows,
             qPrintable(QStringLiteral("%1 bytes a row").arg(double(overhead) / rows)));
}

// Runs with a core application only, since the model needs no widgets.
QTEST_GUILESS_MAIN(TestResultsModel)
#include "tst_results_model.moc"
