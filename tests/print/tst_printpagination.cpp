#include "pagetexts.h"
#include "printpagination.h"
#include "textwrap.h"

#include <QTest>

#include <algorithm>
#include <vector>

// Which rows land on which page, the texts in a page's margins and the breaking of long records:
// the arithmetic of a print, without a printer.
class PrintPaginationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fixedRows_data();
    void fixedRows();
    void fixedAgreesWithMeasured_data();
    void fixedAgreesWithMeasured();
    void wrappedRowsMoveToTheNextPage();
    void rowTallerThanAPageGetsItsOwn();
    void millionRowsNeedNoPass();
    void pageTexts_data();
    void pageTexts();
    void wrap_data();
    void wrap();

private:
    static PrintPagination::Metrics metrics(double first, double other, bool repeat);
};

PrintPagination::Metrics PrintPaginationTest::metrics(double first, double other, bool repeat)
{
    PrintPagination::Metrics m;
    m.firstPageBody = first;
    m.otherPageBody = other;
    m.captionHeight = 10;
    m.captionOnEveryPage = repeat;
    m.lineHeight = 8;
    m.rowPadding = 2;
    return m;
}

void PrintPaginationTest::fixedRows_data()
{
    // Rows are 10 high, the caption 10: a page of 100 holds 9 rows with the caption, 10 without.
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("firstBody");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<std::vector<int>>("starts");
    QTest::newRow("no rows: the caption's page") << 0 << 100.0 << true << std::vector<int>{0};
    QTest::newRow("one row") << 1 << 100.0 << true << std::vector<int>{0};
    QTest::newRow("exactly one page") << 9 << 100.0 << true << std::vector<int>{0};
    QTest::newRow("one row over") << 10 << 100.0 << true << std::vector<int>{0, 9};
    QTest::newRow("three pages") << 20 << 100.0 << true << std::vector<int>{0, 9, 18};
    // Captions once: the first page holds 9 rows under the caption, and later pages hold 10 with
    // no caption. Pages start at 0, 9 and 19.
    QTest::newRow("captions once") << 20 << 100.0 << false << std::vector<int>{0, 9, 19};
    // A first body of 60 leaves 50 under the caption, so 5 rows. Later pages hold 9 each, starting
    // at 5 and 14.
    QTest::newRow("title on the first page") << 20 << 60.0 << true << std::vector<int>{0, 5, 14};
    // A first body of 5 cannot hold the caption and a row, yet the first page still takes row 0.
    // The other two rows fit on the second page.
    QTest::newRow("first page too small still holds a row") << 3 << 5.0 << true << std::vector<int>{0, 1};
}

void PrintPaginationTest::fixedRows()
{
    QFETCH(int, rows);
    QFETCH(double, firstBody);
    QFETCH(bool, repeat);
    QFETCH(std::vector<int>, starts);
    PrintPagination pages;
    pages.paginate(rows, metrics(firstBody, 100, repeat));
    QCOMPARE(pages.pageCount(), int(starts.size()));
    for (int page = 0; page < pages.pageCount(); ++page) {
        QCOMPARE(pages.firstRow(page), starts[size_t(page)]);
        // A page ends where the next one starts, and the last ends at the row count. With no rows,
        // the single page is empty.
        const int end = page + 1 < int(starts.size()) ? starts[size_t(page) + 1] : rows;
        QCOMPARE(pages.endRow(page), end);
        // Every row maps back to the page that holds it.
        for (int row = pages.firstRow(page); row < end; ++row)
            QCOMPARE(pages.pageOfRow(row), page);
    }
}

void PrintPaginationTest::fixedAgreesWithMeasured_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("repeat");
    for (int rows : {0, 1, 8, 9, 10, 17, 18, 19, 1000})
        for (bool repeat : {true, false})
            QTest::addRow("%d rows, repeat %d", rows, int(repeat)) << rows << repeat;
}

// The computed page starts of one-line rows are what the measuring pass finds.
void PrintPaginationTest::fixedAgreesWithMeasured()
{
    QFETCH(int, rows);
    QFETCH(bool, repeat);
    PrintPagination fixed;
    PrintPagination measured;
    // 73 and 97.5 are not multiples of the row height, so the computed split must round down as
    // the measuring does. The first page holds 6 rows in 63. Later pages hold 8 rows in 87.5 with
    // the caption repeated, or 9 in 97.5 without it.
    fixed.paginate(rows, metrics(73, 97.5, repeat));
    // Passing a line-count function selects the measuring pass; with every row one line, both
    // passes must agree.
    measured.paginate(rows, metrics(73, 97.5, repeat), [](int) { return 1; });
    QCOMPARE(fixed.pageCount(), measured.pageCount());
    for (int page = 0; page < fixed.pageCount(); ++page) {
        QCOMPARE(fixed.firstRow(page), measured.firstRow(page));
        QCOMPARE(fixed.endRow(page), measured.endRow(page));
    }
    for (int row = 0; row < rows; ++row)
        QCOMPARE(fixed.pageOfRow(row), measured.pageOfRow(row));
}

void PrintPaginationTest::wrappedRowsMoveToTheNextPage()
{
    // Room for 90 below the caption; rows of 1, 3, 1, 5, 1 lines are 10, 26, 10, 42, 10 high.
    const std::vector<int> lines{1, 3, 1, 5, 1, 1, 1};
    PrintPagination pages;
    pages.paginate(int(lines.size()), metrics(100, 100, true), [&](int row) { return lines[size_t(row)]; });
    QCOMPARE(pages.pageCount(), 2);
    QCOMPARE(pages.endRow(0), 4); // 10 + 26 + 10 + 42 = 88; the next row would need 98
    QCOMPARE(pages.firstRow(1), 4);
    // The last three one-line rows take 30 of the second page's 90.
    QCOMPARE(pages.endRow(1), 7);
    QCOMPARE(pages.pageOfRow(3), 0);
    QCOMPARE(pages.pageOfRow(4), 1);
}

void PrintPaginationTest::rowTallerThanAPageGetsItsOwn()
{
    const std::vector<int> lines{1, 50, 1};
    PrintPagination pages;
    // The 50-line row is 402 high, taller than any page. It gets the second page to itself instead
    // of stalling pagination, and the next row starts the third page.
    pages.paginate(3, metrics(100, 100, true), [&](int row) { return lines[size_t(row)]; });
    QCOMPARE(pages.pageCount(), 3);
    QCOMPARE(pages.firstRow(1), 1);
    QCOMPARE(pages.endRow(1), 2);
    QCOMPARE(pages.firstRow(2), 2);
}

void PrintPaginationTest::millionRowsNeedNoPass()
{
    // One-line rows: the pages are computed from the row count alone, whatever it is.
    PrintPagination pages;
    pages.paginate(1'000'000, metrics(100, 100, true));
    // 9 rows a page: 1,000,000 rows round up to 111,112 pages, and the last page holds only row
    // 999,999.
    QCOMPARE(pages.pageCount(), (1'000'000 + 8) / 9);
    QCOMPARE(pages.firstRow(pages.pageCount() - 1), 999'999);
    QCOMPARE(pages.endRow(pages.pageCount() - 1), 1'000'000);
    QCOMPARE(pages.pageOfRow(999'999), pages.pageCount() - 1);
}

void PrintPaginationTest::pageTexts_data()
{
    QTest::addColumn<PagePosition>("header");
    QTest::addColumn<PagePosition>("footer");
    QTest::addColumn<PagePosition>("date");
    QTest::addColumn<PagePosition>("time");
    QTest::addColumn<PagePosition>("number");
    QTest::addColumn<bool>("count");
    QTest::addColumn<QStringList>("expected"); // at TopLeft .. BottomRight
    using P = PagePosition;
    QTest::newRow("nothing chosen") << P::None << P::None << P::None << P::None << P::None << true
                                    << QStringList{"", "", "", "", "", ""};
    // Header top left, date top right, footer bottom left, time bottom right and page number
    // bottom centre. The number reads prefix, page, the default "/" separator and the count.
    QTest::newRow("each in its place")
        << P::TopLeft << P::BottomLeft << P::TopRight << P::BottomRight << P::BottomCenter << true
        << QStringList{"Head", "", "24/12/2026", "Foot", "p. 3/12", "09:05"};
    // All five share top centre with the count hidden. They join in the order header, footer,
    // date, time, page number, two spaces apart, and the number loses its "/12".
    QTest::newRow("sharing a place") << P::TopCenter << P::TopCenter << P::TopCenter << P::TopCenter
                                     << P::TopCenter << false
                                     << QStringList{"", "Head  Foot  24/12/2026  09:05  p. 3", "", "", "",
                                                    ""};
}

void PrintPaginationTest::pageTexts()
{
    QFETCH(PagePosition, header);
    QFETCH(PagePosition, footer);
    QFETCH(PagePosition, date);
    QFETCH(PagePosition, time);
    QFETCH(PagePosition, number);
    QFETCH(bool, count);
    QFETCH(QStringList, expected);
    PrintOptions o;
    o.header = QStringLiteral("Head");
    o.footer = QStringLiteral("Foot");
    o.headerPosition = header;
    o.footerPosition = footer;
    o.datePosition = date;
    o.timePosition = time;
    o.pageNumberPosition = number;
    o.pageNumberPrefix = QStringLiteral("p. ");
    o.pageCountShown = count;
    using P = PagePosition;
    // Page 3 of 12, at a fixed date and time so the expected strings never change.
    const PageTexts texts(o, 3, 12, QDateTime(QDate(2026, 12, 24), QTime(9, 5)));
    const std::array<PagePosition, 6> places{P::TopLeft,    P::TopCenter,    P::TopRight,
                                             P::BottomLeft, P::BottomCenter, P::BottomRight};
    for (size_t i = 0; i < places.size(); ++i)
        QCOMPARE(texts.at(places[i]), expected[qsizetype(i)]);
    // None is no place, so it holds no text.
    QCOMPARE(texts.at(PagePosition::None), QString());
    // anyAtTop is true exactly when one of the three top places has text; likewise anyAtBottom for
    // the bottom three.
    QCOMPARE(texts.anyAtTop(), !(expected[0] + expected[1] + expected[2]).isEmpty());
    QCOMPARE(texts.anyAtBottom(), !(expected[3] + expected[4] + expected[5]).isEmpty());
}

void PrintPaginationTest::wrap_data()
{
    // Every character is 1 wide except "W" (3) and the emoji (2); the column is 10 wide.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << QString() << QStringList{""};
    QTest::newRow("fits") << QStringLiteral("0123456789") << QStringList{"0123456789"};
    QTest::newRow("cut without spaces")
        << QStringLiteral("0123456789abc") << QStringList{"0123456789", "abc"};
    // "one two " is 8 wide, and "three" would bring it to 13. The break comes after the last space
    // that fits, and that space stays at the end of the first line.
    QTest::newRow("after the last space")
        << QStringLiteral("one two three four") << QStringList{"one two ", "three four"};
    // "WWW" is 9 wide; a fourth W would make 12, so it starts the next line, where "Wa" is 4.
    QTest::newRow("wide characters") << QStringLiteral("WWWWa") << QStringList{"WWW", "Wa"};
    QTest::newRow("surrogate pair kept whole")
        << QStringLiteral("012345678\U0001F600x") << QStringList{"012345678", "\U0001F600x"};
    QTest::newRow("accented, wider than the column") << QStringLiteral("caf\u00e9 caf\u00e9 caf\u00e9")
                                                     << QStringList{"caf\u00e9 caf\u00e9 ", "caf\u00e9"};
    QTest::newRow("a space run") << QStringLiteral("abcdefghi      jk")
                                 << QStringList{"abcdefghi ", "     jk"};
}

void PrintPaginationTest::wrap()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    // Each call gets one character as a view; a view of size 2 is a surrogate pair.
    const TextWrap wrapper([](QStringView ch) {
        if (ch == QLatin1String("W"))
            return 3.0;
        return ch.size() == 2 ? 2.0 : 1.0;
    });
    QStringList got;
    // The callback gets a start and a length into text, which are collected as substrings.
    wrapper.wrap(text, 10, [&](qsizetype start, qsizetype length) { got << text.mid(start, length); });
    QCOMPARE(got, lines);
    // lineCount must agree with the lines wrap actually produced.
    QCOMPARE(wrapper.lineCount(text, 10), int(lines.size()));
    // Joined back, the lines rebuild the text: wrapping cuts it but never drops or adds a
    // character.
    QCOMPARE(got.join(QString()), text);
    // Stored ASCII bytes are measured undecoded, with the same breaks; other bytes are refused.
    const QByteArray bytes = text.toUtf8();
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
    // The emoji and accented rows hold bytes of 0x80 or more and get -1; the others must count as
    // wrap did.
    QCOMPARE(wrapper.asciiLineCount(bytes, 10), ascii ? int(lines.size()) : -1);
}

QTEST_MAIN(PrintPaginationTest)
#include "tst_printpagination.moc"
