/*
 * Tests the copy side of the results grid: ResultsClipboard turning a CopiedRows snapshot into
 * tab-separated UTF-8 text and a one-row-per-record HTML table, ResultsMimeData offering those
 * formats, and WebLinks finding links in a record's text. Each test fills its own ResultsModel
 * with fillRows, then takes CopiedRows over an inclusive range of model rows counted from 0. The
 * column list passed with the rows sets the order of the cells in each line; ShownOrder keeps the
 * model's order of number, catalog and record.
 */
#include "copiedrows.h"
#include "recordlists.h"
#include "resultsclipboard.h"
#include "resultsmimedata.h"
#include "resultsmodel.h"
#include "weblinks.h"

#include <QTest>

namespace {

// Three rows as a search leaves them: numbers, catalog names, records.
void fillRows(ResultsModel& model, const QByteArrayList& records)
{
    const RecordList list = listOf(records);
    // Every row gets parts.txt as its catalog; the record column gets each record's text, and
    // renumber numbers the rows from 1.
    model.fill(ResultsModel::CatalogColumn, 0, list, QStringLiteral("parts.txt"));
    model.fill(ResultsModel::RecordColumn, 0, list, QString());
    model.renumber();
}

const QList<int> ShownOrder{0, 1, 2};

} // namespace

class TestResultsClipboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plainTextAndHtml_data();
    void plainTextAndHtml();
    void columnsInShownOrder();
    void copyKeepsTheRowsAsCopied();
    void mimeDataMadeOnRequest();
    void webLinks_data();
    void webLinks();
};

void TestResultsClipboard::plainTextAndHtml_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("plainCell");
    QTest::addColumn<QByteArray>("htmlCell");
    QTest::newRow("ASCII") << QByteArray("kettle 12.50") << QByteArray("kettle 12.50")
                           << QByteArray("kettle 12.50");
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9") << QByteArray("caf\xc3\xa9")
                           << QByteArray("caf\xc3\xa9");
    QTest::newRow("Windows-1252 becomes UTF-8")
        << QByteArray("caf\xe9 \x80") << QByteArray("caf\xc3\xa9 \xe2\x82\xac")
        << QByteArray("caf\xc3\xa9 \xe2\x82\xac");
    QTest::newRow("markup escaped in HTML only")
        << QByteArray("<b>a & \"b\"</b>") << QByteArray("<b>a & \"b\"</b>")
        << QByteArray("&lt;b&gt;a &amp; &quot;b&quot;&lt;/b&gt;");
    QTest::newRow("empty record") << QByteArray() << QByteArray() << QByteArray();
}

void TestResultsClipboard::plainTextAndHtml()
{
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, plainCell);
    QFETCH(QByteArray, htmlCell);
    ResultsModel model;
    fillRows(model, {"first", record, "third"});

    QCOMPARE(ResultsClipboard::plainText(CopiedRows(model, 1, 2), ShownOrder),
             "2\tparts.txt\t" + plainCell + "\n3\tparts.txt\tthird\n");
    const QByteArray html = ResultsClipboard::html(CopiedRows(model, 1, 1), ShownOrder);
    QVERIFY(html.contains("<tr><td>2</td><td>parts.txt</td><td>" + htmlCell + "</td></tr>"));
    QVERIFY(html.contains("<table>") && html.contains("</table>") && html.contains("charset=\"utf-8\""));
    // CopiedRows(model, 1, 1) covers one row, so the table holds one row.
    QCOMPARE(html.count("<tr>"), 1);
}

void TestResultsClipboard::columnsInShownOrder()
{
    ResultsModel model;
    fillRows(model, {"a", "b"});
    model.setCell(ResultsModel::RecordColumn, 1, QStringLiteral("edited \u00e9"));
    // With the order 2, 0, 1 the record comes first, then the number, then the catalog; the edited
    // é comes out as UTF-8 bytes.
    QCOMPARE(ResultsClipboard::plainText(CopiedRows(model, 0, 1), {2, 0, 1}),
             QByteArray("a\t1\tparts.txt\nedited \xc3\xa9\t2\tparts.txt\n"));
}

// The copy holds the rows as they were when copied, whatever happens to the grid before a paste:
// numbers that count up, gaps, odd number texts, a catalog that changes, records past the end of
// the ones the model holds.
void TestResultsClipboard::copyKeepsTheRowsAsCopied()
{
    ResultsModel model;
    fillRows(model, {"a", "b", "c", "d", "e", "f"});
    model.setCell(ResultsModel::CatalogColumn, 3, QStringLiteral("other.txt"));
    model.setCell(ResultsModel::NumberColumn, 4, QStringLiteral("007"));
    model.setCell(ResultsModel::NumberColumn, 5, QString());
    model.removeRows(1, 1); // numbers 1, 3, 4, 007, ""
    model.setRowCount(6);   // a row without a record
    const CopiedRows rows(model, 0, 5);
    const QByteArray expected = "1\tparts.txt\ta\n3\tparts.txt\tc\n4\tother.txt\td\n"
                                "007\tparts.txt\te\n\tparts.txt\tf\n\t\t\n";
    // The empty number gives a line that starts with a tab, and the row added by setRowCount gives
    // two tabs and nothing else.
    QCOMPARE(ResultsClipboard::plainText(rows, ShownOrder), expected);

    model.setCell(ResultsModel::RecordColumn, 0, QStringLiteral("edited"));
    model.setCell(ResultsModel::CatalogColumn, 1, QStringLiteral("renamed.txt"));
    model.removeRows(2, 3);
    model.renumber();
    QCOMPARE(ResultsClipboard::plainText(rows, ShownOrder), expected);
    QCOMPARE(rows.count(), 6);
    // Row 6 is past the six copied rows and gives an empty text.
    QCOMPARE(rows.cellText(ResultsModel::RecordColumn, 6), QString());
}

void TestResultsClipboard::mimeDataMadeOnRequest()
{
    ResultsModel model;
    fillRows(model, {"kettle", "caf\xe9"});
    const ResultsMimeData data(CopiedRows(model, 0, 1), {2, 0});
    // The model is cleared before any format is asked for, so the data must come from the rows
    // copied when data was built.
    model.clear();
    QCOMPARE(data.formats(), (QStringList{"text/plain;charset=utf-8", "text/plain", "text/html"}));
    QVERIFY(data.hasText() && data.hasHtml());
    // The order 2, 0 gives the record and then the number; the catalog column is left out.
    const QByteArray text("kettle\t1\ncaf\xc3\xa9\t2\n");
    QCOMPARE(data.data(QStringLiteral("text/plain")), text);
    QCOMPARE(data.data(QStringLiteral("text/plain;charset=utf-8")), text);
    QCOMPARE(data.text(), QString::fromUtf8(text));
    QVERIFY(data.html().contains(QStringLiteral("<tr><td>caf\u00e9</td><td>2</td></tr>")));
    // A format not offered gives empty data.
    QVERIFY(data.data(QStringLiteral("image/png")).isEmpty());
}

// Trailing sentence dots and brackets stay outside a link, a prefix inside a word or with nothing
// after it gives no link, and the scheme matches in any case.
void TestResultsClipboard::webLinks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("links");
    QTest::newRow("none") << "kettle 12.50 EUR" << QStringList{};
    QTest::newRow("http in the middle")
        << "see http://example.com/a?b=1 now" << QStringList{"http://example.com/a?b=1"};
    QTest::newRow("www and sentence end") << "at www.shop.example." << QStringList{"www.shop.example"};
    QTest::newRow("two links") << "HTTPS://A.example, mailto:sales@x.example"
                               << QStringList{"HTTPS://A.example", "mailto:sales@x.example"};
    QTest::newRow("prefix inside a word") << "xwww.a shttp://b" << QStringList{};
    QTest::newRow("bare prefix") << "www. and http://" << QStringList{};
    QTest::newRow("in brackets") << "(ftp://files.example)" << QStringList{"ftp://files.example"};
}

void TestResultsClipboard::webLinks()
{
    QFETCH(QString, text);
    QFETCH(QStringList, links);
    QStringList found;
    // Each span is a start and a length in the text, so mid cuts out the link itself.
    for (const WebLinks::Span& span : WebLinks::find(text))
        found << text.mid(span.start, span.length);
    QCOMPARE(found, links);
}

QTEST_GUILESS_MAIN(TestResultsClipboard)
#include "tst_results_clipboard.moc"
