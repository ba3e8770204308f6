/*
 * Checks the catalog scanner's reading rules and keyword matching by handing byte content and
 * keyword slots to ScanHarness. The returned ScanTrace carries the matched records, an event list
 * and ScanReport counters, and each slot compares them with hand-worked expectations. Each data
 * slot supplies QTest rows that its same-named slot reads with QFETCH, in column order.
 * Lower-level pieces are checked directly: LineIndex against byte counting at every offset,
 * Prefilter runs and folds, BlockSearch literals, and SplitScan's part planning against a single
 * reader through ScanCatalog. Record numbers in every expectation are 1-based, and slots that
 * lower ByteScan's level put it back to Avx512 before asserting.
 */
#include "blocksearch.h"
#include "bytescan.h"
#include "catalogextent.h"
#include "catalogscan.h"
#include "lineindex.h"
#include "prefilter.h"
#include "recordtext.h"
#include "regularexpression.h"
#include "scanharness.h"
#include "scansink.h"
#include "splitscan.h"

#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using Records = QList<QByteArray>;

namespace {

// Every record: the keyword "*" matches any text, the empty one included.
KeywordSlots* everything()
{
    // The caller owns the returned object; both users wrap it in std::unique_ptr.
    return new KeywordSlots({QStringLiteral("*")});
}

// Builds count numbered lines, each ending in LF: lines("row ", 3) gives "row 1\nrow 2\nrow 3\n",
// and a count of zero or less gives an empty array. Numbering from 1 makes line n record n.
QByteArray lines(const char* prefix, int count)
{
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += prefix + QByteArray::number(i) + '\n';
    return text;
}

// Lines that test the prefilter's claims: case folds beyond ASCII (the Kelvin sign, the long s),
// accented letters, alternatives that are prefixes of others, invalid UTF-8 next to a hit, a lone CR
// inside a keyword, candidates in over-long lines, and a Ctrl-Z after a hit; between them CR LF and
// LF filler lines enough for the vectorised walk.
QByteArray prefilterCatalog()
{
    // A hex escape keeps taking hex digits, so "\xE2\x84\xAA" and "ETTLE" are written as two
    // adjacent literals: as one literal the E of ETTLE would join the escape. The compiler joins
    // the pieces back into one record.
    const QList<QByteArray> specials = {
        "\xE2\x84\xAA"
        "ETTLE with a Kelvin sign",
        "a \xC5\xBF"
        "OFA with a long s",
        "CR\xC3\x88ME BR\xC3\x9BL\xC3\x89"
        "E set",
        "ketkettle and kettles",
        "\xff\xfe"
        "kettle\xc3 invalid around",
        "\xc3kettle\xe2\x82",
        "split ket\rtle by a lone CR",
        "KeTtLe mixed case",
        "toast toaster blender",
        "settee, sofa; couch divan",
        QByteArray(3000, '.') + " kettle beyond the limit",
        "kettle " + QByteArray(3000, '-'),
        "ket and then le",
        "blend blende blender steel",
        "\xE2\x84\xAA"
        "ettle \xC5\xBF"
        "ettee",
        // "?" over one ASCII byte, one UTF-8 character, one Windows-1252 byte, and a UTF-8 character
        // in a record that is not UTF-8 (two characters there).
        "cafex and cafe",
        "caf\xC3\xA9x cr\xC3\xA8me",
        "caf\xE9x au lait",
        "caf\xC3\xA9x \xFF",
        "CAFEX loud",
        "latte caf\xC3\xA9",
    };
    QByteArray content;
    // With 21 specials the loop writes 420 filler lines. A special follows fillers 7, 27, 47 and
    // so on, and (i / 20) % size walks 0, 1, 2 up to 20, so each special appears exactly once,
    // twenty fillers apart. Fillers whose number is a multiple of 3 end in CR LF and the rest in
    // LF: filler 27 ends in CR LF and is followed by specials[1].
    for (int i = 0; i < 20 * specials.size(); ++i) {
        content += "filler " + QByteArray::number(i) + " stainless kestrel item" + (i % 3 ? "\n" : "\r\n");
        if (i % 20 == 7)
            content += specials[(i / 20) % specials.size()] + '\n';
    }
    // The Ctrl-Z straight after "last kettle" ends the data, as the reading rules below require.
    // "last kettle" is therefore the final record even without a line end, and the text behind it
    // never becomes a record.
    return content + "last kettle\x1a"
                     "kettle after the end\n";
}

// Plain lines only (LF and CR LF ends, no lone CR, no Ctrl-Z, none over-long), so whole reads take
// the swept path; hits at the start and end of lines, two in one line, and runs of lines without any.
QByteArray sweptCatalog(int count)
{
    // Worked rows: row 77 is a multiple of 7 and 11 and reads "kettle row 77 Kettle and kettle";
    // row 91 (7 × 13) reads "kettle row 91 toaster"; rows 481 to 499 of every 500 gain " blender
    // kettles". Rows 1, 5, 9 and so on end in CR LF.
    QByteArray content;
    for (int i = 1; i <= count; ++i) {
        QByteArray line = "row " + QByteArray::number(i);
        if (i % 7 == 0)
            line = "kettle " + line;
        if (i % 11 == 0)
            line += " Kettle and kettle";
        if (i % 13 == 0)
            line += " toaster";
        if (i % 500 > 480)
            line += " blender kettles";
        content += line + (i % 4 == 1 ? "\r\n" : "\n");
    }
    return content;
}

} // namespace

// QTest runs the private slots in the order they are declared; a slot named X_data supplies the
// rows, and slot X runs once per row.
class TestCatalogScan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readingRules_data();
    void readingRules();
    void keywordOracle_data();
    void keywordOracle();
    void prefilterAgreesWithRecordReading_data();
    void prefilterAgreesWithRecordReading();
    void sweptReadsAgreeWithRecordReading_data();
    void sweptReadsAgreeWithRecordReading();
    void lineIndexAnswers_data();
    void lineIndexAnswers();
    void lineIndexPairPlaces_data();
    void lineIndexPairPlaces();
    void prefilterRuns_data();
    void prefilterRuns();
    void asciiFoldsOfTheExpressionLibrary();
    void lineBoundedExpressions_data();
    void lineBoundedExpressions();
    void refreshPointsAndMatchOrder_data();
    void refreshPointsAndMatchOrder();
    void abortAtFirstRefresh();
    void limitExceededIsUntestable_data();
    void limitExceededIsUntestable();
    void windows1252Records_data();
    void windows1252Records();
    void keywordsAreAlwaysDecided_data();
    void keywordsAreAlwaysDecided();
    void longLiteralKeywords_data();
    void longLiteralKeywords();
    void synonymLimitIsTheSameEveryWay();
    void keywordDecidesWhateverItsSynonymsNeed_data();
    void keywordDecidesWhateverItsSynonymsNeed();
    void laterSlotsAfterAnEmptyOneAreNotConsulted();
    void overFourGibibytes();
    void splitScanHandsOverWhatTheSinkNeeds_data();
    void splitScanHandsOverWhatTheSinkNeeds();
    void splitScanCutsWholeCharactersAtAPartEdge_data();
    void splitScanCutsWholeCharactersAtAPartEdge();
    void overLongLineUnderAShortLimitIsSeenEveryWay();
};

// Columns: the file bytes, the delimiter byte as an int (10 LF, 13 CR, 59 the semicolon), the line
// length limit, the records expected, and the number of the last over-long record, 0 when none.
// With a limit of 1000 a record keeps at most 999 bytes: a 999-byte line is read whole, while a
// 1000-byte one loses its last byte and is reported.
void TestCatalogScan::readingRules_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("delimiter");
    QTest::addColumn<int>("maxLineLength");
    QTest::addColumn<Records>("records");
    QTest::addColumn<qint64>("overLongLine");

    const QByteArray x999(999, 'x');
    const QByteArray x1000(1000, 'x');
    QTest::newRow("CR dropped wherever it stands")
        << QByteArray("a\rb\r\n\rc\r\n") << 10 << 2048 << Records{"ab", "c"} << qint64(0);
    QTest::newRow("CR LF and LF give the same records")
        << QByteArray("one\r\ntwo\nthree\r\n") << 10 << 2048 << Records{"one", "two", "three"} << qint64(0);
    // Bytes after the \x1a are never read, not even the whole line "d" that follows.
    QTest::newRow("Ctrl-Z ends the data") << QByteArray("a\nb\x1a"
                                                        "c\nd\n")
                                          << 10 << 2048 << Records{"a", "b"} << qint64(0);
    QTest::newRow("three empty lines")
        << QByteArray("\n\n\n") << 10 << 2048 << Records{"", "", ""} << qint64(0);
    QTest::newRow("CR LF empty lines")
        << QByteArray("\r\n\r\n") << 10 << 2048 << Records{"", ""} << qint64(0);
    QTest::newRow("last line without delimiter")
        << QByteArray("a\nb") << 10 << 2048 << Records{"a", "b"} << qint64(0);
    QTest::newRow("no empty last record") << QByteArray("a\n") << 10 << 2048 << Records{"a"} << qint64(0);
    // The CRs after the last LF are dropped, and what is left is empty, so it adds no record.
    QTest::newRow("only CRs after the last delimiter")
        << QByteArray("a\n\r\r") << 10 << 2048 << Records{"a"} << qint64(0);
    QTest::newRow("empty file") << QByteArray() << 10 << 2048 << Records{} << qint64(0);
    // The length argument 6 is needed because the const char* constructor would otherwise stop at
    // the first NUL.
    QTest::newRow("NUL bytes are ordinary")
        << QByteArray("a\0b\n\0\n", 6) << 10 << 2048 << Records{QByteArray("a\0b", 3), QByteArray(1, '\0')}
        << qint64(0);
    QTest::newRow("999 bytes read whole") << x999 + "\nnext\n"
                                          << 10 << 1000 << Records{x999, "next"} << qint64(0);
    QTest::newRow("999 bytes whole as last line")
        << "a\n" + x999 << 10 << 1000 << Records{"a", x999} << qint64(0);
    QTest::newRow("1000 bytes shortened") << "a\n" + x1000 + "\nnext\n"
                                          << 10 << 1000 << Records{"a", x999, "next"} << qint64(2);
    QTest::newRow("1000 bytes shortened as last line")
        << "a\n" + x1000 << 10 << 1000 << Records{"a", x999} << qint64(2);
    QTest::newRow("CRs do not count toward the length")
        << x999 + "\r\r\r\nnext" << 10 << 1000 << Records{x999, "next"} << qint64(0);
    // Records 5 and 9 are both over the limit and each is cut to 999 bytes; the report keeps only
    // the number of the later one, 9.
    QTest::newRow("over-long lines 5 and 9: the last is named")
        << "1\n2\n3\n4\n" + x1000 + "\n6\n7\n8\n" + QByteArray(5000, 'y') + "\n10\n"
        << 10 << 1000 << Records{"1", "2", "3", "4", x999, "6", "7", "8", QByteArray(999, 'y'), "10"}
        << qint64(9);
    QTest::newRow("delimiter 13: a lone CR ends records")
        << QByteArray("a\rb\r\rc") << 13 << 2048 << Records{"a", "b", "", "c"} << qint64(0);
    // With CR as the delimiter, LF is an ordinary byte: "a\r\nb\r\n" splits after each CR into
    // "a", "\nb" and a trailing "\n", which is not empty and so is a third record.
    QTest::newRow("delimiter 13 on CR LF lines: the LF stays in the next record")
        << QByteArray("a\r\nb\r\n") << 13 << 2048 << Records{"a", "\nb", "\n"} << qint64(0);
    // The 1200 a's before the first CR are cut to 999, and that first record is the over-long one.
    QTest::newRow("delimiter 13: an over-long record")
        << QByteArray(1200, 'a') + "\rb\r" << 13 << 1000 << Records{QByteArray(999, 'a'), "b"} << qint64(1);
    QTest::newRow("other delimiter keeps LFs in records")
        << QByteArray("a\nb;c;") << 59 << 2048 << Records{"a\nb", "c"} << qint64(0);
    QTest::newRow("other delimiter still drops CRs")
        << QByteArray("a\r;b\r\n;") << 59 << 2048 << Records{"a", "b\n"} << qint64(0);
    // The limit counts bytes; the cut keeps whole characters of a UTF-8 record.
    const QByteArray e = "\xc3\xa9";
    // Worked bytes: "caf", the two-byte é and a space make 6 bytes, and the x's bring the record
    // to 998. The second é would end at byte 1000, past the 999 allowed, so both of its bytes are
    // left out rather than one.
    QTest::newRow("a two-byte character across the limit is left out")
        << "caf" + e + " " + QByteArray(992, 'x') + e + "\nnext\n"
        << 10 << 1000 << Records{"caf" + e + " " + QByteArray(992, 'x'), "next"} << qint64(1);
    // 997 x's plus a four-byte character would reach 1001 bytes, so the whole character goes,
    // leaving 997 bytes; "tail" is dropped with it.
    QTest::newRow("a four-byte character across the limit is left out")
        << QByteArray(997, 'x') + "\xf0\x9f\x98\x80" + "tail\n"
        << 10 << 1000 << Records{QByteArray(997, 'x')} << qint64(1);
    // 997 + 2 = 999 bytes, exactly the most a record may keep, so the é stays and only "tail" is
    // cut; the line still counts as over-long.
    QTest::newRow("a character ending at the limit is kept")
        << QByteArray(997, 'x') + e + "tail\n"
        << 10 << 1000 << Records{QByteArray(997, 'x') + e} << qint64(1);
    // 998 + 2 = 1000, so the é goes and record 2 keeps 998 bytes.
    QTest::newRow("across the limit as the last line")
        << "a\n" + QByteArray(998, 'x') + e << 10 << 1000 << Records{"a", QByteArray(998, 'x')} << qint64(2);
    // The dropped CR is not counted: 500 x's and 498 y's make 998 bytes, and the é would make
    // 1000.
    QTest::newRow("across the limit after a dropped CR")
        << QByteArray(500, 'x') + "\r" + QByteArray(498, 'y') + e + "\n"
        << 10 << 1000 << Records{QByteArray(500, 'x') + QByteArray(498, 'y')} << qint64(1);
    // "caf\xe9" is not valid UTF-8, so this record is cut by bytes alone: 4 + 994 = 998, and the
    // 999th byte, the first half of the UTF-8 é, is kept.
    QTest::newRow("a Windows-1252 record keeps every byte up to the limit")
        << "caf\xe9" + QByteArray(994, 'x') + e + "\n"
        << 10 << 1000 << Records{"caf\xe9" + QByteArray(994, 'x') + "\xc3"} << qint64(1);
    // The \xc3 is followed by "(", which is no continuation byte, so it stands as a one-byte
    // character and, as byte 999, is kept.
    QTest::newRow("a lead byte the line does not complete is a byte of its own")
        << QByteArray(998, 'x') + "\xc3(\n"
        << 10 << 1000 << Records{QByteArray(998, 'x') + "\xc3"} << qint64(1);
    // Both rules at once: 998 + 2 bytes pass 999, so the é is dropped before the CR that ends the
    // record.
    QTest::newRow("delimiter 13: across the limit") << QByteArray(998, 'x') + e + "\rnext" << 13 << 1000
                                                    << Records{QByteArray(998, 'x'), "next"} << qint64(1);
}

void TestCatalogScan::readingRules()
{
    QFETCH(QByteArray, content);
    QFETCH(int, delimiter);
    QFETCH(int, maxLineLength);
    QFETCH(Records, records);
    QFETCH(qint64, overLongLine);

    const std::unique_ptr<KeywordSlots> all(everything());
    ScanOptions options;
    options.lineDelimiter = delimiter;
    options.maxLineLength = maxLineLength;
    // The "*" slot matches every record, so the matched list is the list of records as read, and
    // recordCount must equal its size.
    const ScanTrace trace = ScanHarness(content).scanEveryWay(options, all->slots());
    QCOMPARE(trace.matchedRecords(), records);
    QCOMPARE(trace.report.recordCount, qint64(records.size()));
    QCOMPARE(trace.report.overLongLine, overLongLine);
    QVERIFY(!trace.report.aborted);
}

void TestCatalogScan::keywordOracle_data()
{
    // Columns: up to three keywords, their match-case flags, the OR flags joining keyword 1 to 2
    // and 2 to 3 (an absent flag means AND), a "|"-separated synonym list, and the numbers of the
    // keywordOracle catalog records expected to match. A short flag list leaves the remaining
    // flags false.
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<QList<bool>>("matchCase");
    QTest::addColumn<QList<bool>>("orJoin");
    QTest::addColumn<QByteArray>("synonyms");
    QTest::addColumn<QList<qint64>>("matching");

    using N = QList<qint64>;
    using B = QList<bool>;
    const QString kettle = QStringLiteral("kettle");
    // Record 1 has "Kettle" and record 3 "KETTLE"; records 8 and 11 hold "kettle" between invalid
    // UTF-8 bytes, and 2 holds it before a CR LF.
    QTest::newRow("plain, any case") << QStringList{kettle} << B{} << B{} << QByteArray()
                                     << N{1, 2, 3, 8, 11};
    QTest::newRow("plain, match case")
        << QStringList{kettle} << B{true} << B{} << QByteArray() << N{2, 8, 11};
    // "ket*le" also finds record 12, "pocket table", where ket and le lie in different words;
    // match case still leaves out records 1 and 3.
    QTest::newRow("star wildcard") << QStringList{QStringLiteral("ket*le")} << B{true} << B{} << QByteArray()
                                   << N{2, 8, 11, 12};
    QTest::newRow("star wildcard, any case")
        << QStringList{QStringLiteral("ket*le")} << B{} << B{} << QByteArray() << N{1, 2, 3, 8, 11, 12};
    // The ? stands for the i of "ticket" in record 4; "pocket" in record 12 has p, not t, two
    // places before "cket".
    QTest::newRow("question mark") << QStringList{QStringLiteral("t?cket")} << B{} << B{} << QByteArray()
                                   << N{4};
    QTest::newRow("accents, any case")
        << QStringList{QStringLiteral("rème brûlée")} << B{} << B{} << QByteArray() << N{5, 6};
    QTest::newRow("accents, match case")
        << QStringList{QStringLiteral("rème brûlée")} << B{true} << B{} << QByteArray() << N{5};
    QTest::newRow("escaped characters")
        << QStringList{QStringLiteral("$5.00 [net]")} << B{true} << B{} << QByteArray() << N{7};
    QTest::newRow("a dot is a dot") << QStringList{QStringLiteral("a.b+c")} << B{} << B{} << QByteArray()
                                    << N{9};
    // With the first flag set, "TEAPOT" is matched in capitals only and misses record 10,
    // "teapot", which the next row finds when no flag is set.
    QTest::newRow("OR takes the first keyword's case")
        << QStringList{kettle, QStringLiteral("TEAPOT")} << B{true, false} << B{true} << QByteArray()
        << N{2, 8, 11};
    QTest::newRow("OR, any case") << QStringList{kettle, QStringLiteral("teapot")} << B{} << B{true}
                                  << QByteArray() << N{1, 2, 3, 8, 10, 11};
    QTest::newRow("AND") << QStringList{kettle, QStringLiteral("lid")} << B{} << B{} << QByteArray() << N{3};
    // "(3" is taken as text rather than a group; it matches "(3 pcs)" in record 2, which also
    // holds "kettle" and "pcs".
    QTest::newRow("three AND") << QStringList{kettle, QStringLiteral("pcs"), QStringLiteral("(3")} << B{}
                               << B{} << QByteArray() << N{2};
    // The synonyms widen "pot": record 3 has "lid", record 4 "holder", and record 10, "teapot",
    // contains "pot" itself.
    QTest::newRow("synonyms are alternatives")
        << QStringList{QStringLiteral("pot")} << B{} << B{} << QByteArray("lid|holder") << N{3, 4, 10};
    QTest::newRow("invalid bytes around an ASCII keyword")
        << QStringList{QStringLiteral("descaler")} << B{true} << B{} << QByteArray() << N{2, 11};
    // Record 13 is "spl\rit", which reads "split" once its CR is dropped.
    QTest::newRow("CR inside a line is dropped before the test")
        << QStringList{QStringLiteral("split")} << B{true} << B{} << QByteArray() << N{13};
    QTest::newRow("anything") << QStringList{QStringLiteral("*")} << B{} << B{} << QByteArray()
                              << N{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
}

void TestCatalogScan::keywordOracle()
{
    QFETCH(QStringList, keywords);
    QFETCH(QList<bool>, matchCase);
    QFETCH(QList<bool>, orJoin);
    QFETCH(QByteArray, synonyms);
    QFETCH(QList<qint64>, matching);

    // Expected results written by hand, as grep -P would give them on the same lines (CRs dropped).
    const QByteArray catalog = "Stainless Kettle 1.7 l  12.50\n"
                               "kettle descaler (3 pcs) 4.99\r\n"
                               "KETTLE lid\n"
                               "ticket holder\n"
                               "Crème brûlée set\n"
                               "CRÈME BRÛLÉE SET\n"
                               "price: $5.00 [net]\n"
                               "\xff\xfe kettle \xc3\n"
                               "a.b+c aXb+c\n"
                               "teapot\n"
                               "\xc3\x28 kettle descaler \xe2\x82\r\n"
                               "pocket table\n"
                               "spl\rit\n";
    // KeywordSlots takes three keyword texts, three case flags and two joins. Rows give at most
    // that many, and the entries they leave out stay as empty strings and value-initialised false
    // flags.
    std::array<QString, 3> texts;
    std::array<bool, 3> cases{};
    std::array<bool, 2> joins{};
    for (int i = 0; i < keywords.size(); ++i)
        texts[i] = keywords[i];
    for (int i = 0; i < matchCase.size(); ++i)
        cases[i] = matchCase[i];
    for (int i = 0; i < orJoin.size(); ++i)
        joins[i] = orJoin[i];
    const KeywordSlots slots(texts, cases, joins, synonyms);
    // ok() must hold before slots() is used, so a keyword set that KeywordSlots rejects stops the
    // row here.
    QVERIFY(slots.ok());
    const ScanTrace trace = ScanHarness(catalog).scanEveryWay(ScanOptions(), slots.slots());
    QCOMPARE(trace.matchedNumbers(), matching);
    // 13 is the line count of the catalog above; CR LF lines and "spl\rit" each count once.
    QCOMPARE(trace.report.recordCount, qint64(13));
}

void TestCatalogScan::prefilterAgreesWithRecordReading_data()
{
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<QList<bool>>("matchCase");
    QTest::addColumn<QList<bool>>("orJoin");
    QTest::addColumn<QByteArray>("synonyms");
    // mustMatch lists records that have to be among the matches, not the full result: other lines
    // of prefilterCatalog may match too. An empty list asks only for a scan that finishes without
    // abort.
    QTest::addColumn<QList<QByteArray>>("mustMatch");

    using B = QList<bool>;
    using R = QList<QByteArray>;
    const QString kettle = QStringLiteral("kettle");
    // Records are compared as read with CRs dropped, so the special "split ket\rtle by a lone CR"
    // is expected as "split kettle by a lone CR". "last kettle" is the record ended by the Ctrl-Z.
    QTest::newRow("any case: the Kelvin sign is a k")
        << QStringList{kettle} << B{} << B{} << QByteArray()
        << R{"\xE2\x84\xAA"
             "ETTLE with a Kelvin sign",
             "KeTtLe mixed case", "split kettle by a lone CR", "last kettle"};
    // Match case finds "kettle" between the invalid bytes \xc3 and \xe2\x82 of its special.
    QTest::newRow("match case") << QStringList{kettle} << B{true} << B{} << QByteArray()
                                << R{"\xc3kettle\xe2\x82", "split kettle by a lone CR"};
    QTest::newRow("any case: the long s is an s")
        << QStringList{QStringLiteral("sofa")} << B{} << B{} << QByteArray()
        << R{"a \xC5\xBF"
             "OFA with a long s"};
    QTest::newRow("any case: accented capitals")
        << QStringList{QStringLiteral("crème brûlée")} << B{} << B{} << QByteArray()
        << R{"CR\xC3\x88ME BR\xC3\x9BL\xC3\x89"
             "E set"};
    // "ket" alone matches "ket and then le", where "kettle" does not occur, so the shorter
    // alternative cannot be set aside in favour of the longer one.
    QTest::newRow("an alternative that is a prefix of another")
        << QStringList{QStringLiteral("ket"), kettle} << B{} << B{true} << QByteArray()
        << R{"ket and then le", "ketkettle and kettles"};
    QTest::newRow("three alternatives, match case")
        << QStringList{kettle, QStringLiteral("toaster"), QStringLiteral("blender")} << B{true}
        << B{true, true} << QByteArray() << R{"toast toaster blender"};
    QTest::newRow("wildcard, any case")
        << QStringList{QStringLiteral("ket*le")} << B{} << B{} << QByteArray() << R{"ket and then le"};
    QTest::newRow("AND: the rarer later slot filters")
        << QStringList{QStringLiteral("steel"), QStringLiteral("blender")} << B{true, true} << B{}
        << QByteArray() << R{"blend blende blender steel"};
    // "f*r" and "kestrel" both hold on every filler line ("filler" supplies f...r), so no special
    // is singled out and nothing is listed.
    QTest::newRow("AND after a wildcard slot")
        << QStringList{QStringLiteral("f*r"), QStringLiteral("kestrel")} << B{} << B{} << QByteArray() << R{};
    // The any-case match reaches the Kelvin-sign line: its long s folds to s, so "\xC5\xBF"
    // "ettee" reads as "settee".
    QTest::newRow("synonyms, any case")
        << QStringList{QStringLiteral("sofa")} << B{} << B{} << QByteArray("couch|settee|divan")
        << R{"settee, sofa; couch divan", "\xE2\x84\xAA"
                                          "ettle \xC5\xBF"
                                          "ettee"};
    // With match case the ? covers the ASCII e, the two-byte UTF-8 é as one character, and the
    // single byte \xE9 of the Windows-1252 line; "CAFEX loud" is added once case is ignored.
    QTest::newRow("one-character wildcards, match case")
        << QStringList{QStringLiteral("caf?x")} << B{true} << B{} << QByteArray()
        << R{"cafex and cafe", "caf\xC3\xA9x cr\xC3\xA8me", "caf\xE9x au lait"};
    // "?af?x*and" needs "and" after the x on the same line, which "cafex and cafe" provides.
    QTest::newRow("one-character wildcards and a run, any case")
        << QStringList{QStringLiteral("?af?x*and")} << B{} << B{} << QByteArray() << R{"cafex and cafe"};
    QTest::newRow("one-character wildcards, any case")
        << QStringList{QStringLiteral("c?f?x")} << B{} << B{} << QByteArray()
        << R{"cafex and cafe", "caf\xC3\xA9x cr\xC3\xA8me", "caf\xE9x au lait", "CAFEX loud"};
    // Two bytes of one UTF-8 letter are one character: "??" does not match them.
    QTest::newRow("two one-character wildcards over one letter")
        << QStringList{QStringLiteral("caf??x")} << B{true} << B{} << QByteArray() << R{};
    QTest::newRow("two one-character wildcards at the end")
        << QStringList{QStringLiteral("caf??")} << B{true} << B{} << QByteArray() << R{"cafex and cafe"};
    // After text, a last "?" stands on a whole character whatever its first byte.
    QTest::newRow("one-character wildcard at the end")
        << QStringList{QStringLiteral("caf?")} << B{true} << B{} << QByteArray()
        << R{"cafex and cafe", "caf\xC3\xA9x cr\xC3\xA8me", "caf\xE9x au lait", "caf\xC3\xA9x \xFF",
             "latte caf\xC3\xA9"};
    // A wildcard stands between k and s, so no two literal bytes are adjacent. The list is empty,
    // and only a finished, unaborted scan is asked for.
    QTest::newRow("no run to filter by")
        << QStringList{QStringLiteral("k?s")} << B{} << B{} << QByteArray() << R{};
}

void TestCatalogScan::prefilterAgreesWithRecordReading()
{
    QFETCH(QStringList, keywords);
    QFETCH(QList<bool>, matchCase);
    QFETCH(QList<bool>, orJoin);
    QFETCH(QByteArray, synonyms);
    QFETCH(QList<QByteArray>, mustMatch);

    std::array<QString, 3> texts;
    std::array<bool, 3> cases{};
    std::array<bool, 2> joins{};
    for (int i = 0; i < keywords.size(); ++i)
        texts[i] = keywords[i];
    for (int i = 0; i < matchCase.size(); ++i)
        cases[i] = matchCase[i];
    for (int i = 0; i < orJoin.size(); ++i)
        joins[i] = orJoin[i];
    const KeywordSlots slots(texts, cases, joins, synonyms);
    QVERIFY(slots.ok());
    // A small refresh rate puts refresh points inside the byte pass's 64-byte pieces.
    for (const int refreshRate : {7, 2000}) {
        ScanOptions options;
        options.refreshRate = refreshRate;
        const ScanTrace trace = ScanHarness(prefilterCatalog()).scanEveryWay(options, slots.slots());
        const QList<QByteArray> matched = trace.matchedRecords();
        // QVERIFY2 prints the missed record. The check is containment, so extra matches among the
        // filler lines are accepted.
        for (const QByteArray& record : mustMatch)
            QVERIFY2(matched.contains(record), record.constData());
        QVERIFY(!trace.report.aborted);
    }
}

void TestCatalogScan::sweptReadsAgreeWithRecordReading_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("orJoin");
    // abortAt is handed to scanEveryWay as the refresh at which to stop, 0 for never;
    // abortAtFirstRefresh shows 1 ending the scan at the first refresh.
    QTest::addColumn<int>("abortAt");

    const QByteArray clean = sweptCatalog(2500);
    // The same lines with one irregular line late on: the reads before it stay swept.
    const QByteArray lateLoneCr = clean + "a ket\rtle here\n" + sweptCatalog(100);
    const QByteArray lateLongLine = clean + QByteArray(5000, 'x') + " kettle\n" + sweptCatalog(100);
    const QStringList kettle{QStringLiteral("kettle")};
    const QStringList three{QStringLiteral("kettle"), QStringLiteral("toaster"), QStringLiteral("blender")};
    QTest::newRow("match case") << clean << kettle << true << false << 0;
    QTest::newRow("any case") << clean << kettle << false << false << 0;
    QTest::newRow("three keywords OR") << clean << three << true << true << 0;
    QTest::newRow("AND") << clean << three << true << false << 0;
    QTest::newRow("wildcard") << clean << QStringList{QStringLiteral("ket*le")} << true << false << 0;
    QTest::newRow("abort at the first refresh") << clean << kettle << true << false << 1;
    QTest::newRow("abort at the third refresh") << clean << three << true << true << 3;
    // Wildcard pieces with other bytes between them: only ASCII between lets the filter vouch for
    // the line; the library does not let "." match an invalid byte.
    const QByteArray wildcardLines = sweptCatalog(300) +
                                     "ketle adjacent\nket\xC3\xA9le accented\nket\xffle invalid\n"
                                     "\xffket then le\nKET and LE\nle before ket\nket k t e le\n" +
                                     sweptCatalog(300);
    // The pieces sit in different ways: touching in "ketle", with an accented letter or an invalid
    // byte between them, in capitals, in the wrong order in "le before ket", and with other
    // letters between them in "ket k t e le".
    QTest::newRow("wildcard pieces, match case")
        << wildcardLines << QStringList{QStringLiteral("ket*le")} << true << false << 0;
    QTest::newRow("wildcard pieces, any case")
        << wildcardLines << QStringList{QStringLiteral("ket*le")} << false << false << 0;
    QTest::newRow("wildcard pieces, three of them and open ends")
        << wildcardLines << QStringList{QStringLiteral("*k*t*le*")} << true << false << 0;
    QTest::newRow("a lone CR late on") << lateLoneCr << kettle << true << false << 0;
    QTest::newRow("an over-long line late on") << lateLongLine << kettle << false << false << 0;
}

void TestCatalogScan::sweptReadsAgreeWithRecordReading()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, keywords);
    QFETCH(bool, matchCase);
    QFETCH(bool, orJoin);
    QFETCH(int, abortAt);

    std::array<QString, 3> texts;
    for (int i = 0; i < keywords.size(); ++i)
        texts[i] = keywords[i];
    // Every slot gets the same case flag and every join the same OR flag; unused texts stay empty.
    const KeywordSlots slots(texts, {matchCase, matchCase, matchCase}, {orJoin, orJoin});
    QVERIFY(slots.ok());
    // A refresh rate of 7 puts several refresh points between two hits; 500 puts many hits between two.
    for (const int refreshRate : {7, 500}) {
        ScanOptions options;
        options.refreshRate = refreshRate;
        const ScanTrace trace = ScanHarness(content).scanEveryWay(options, slots.slots(), abortAt);
        // Only two facts are asserted: some record matched, and the abort flag is set exactly when
        // abortAt is positive. Even the aborting rows match early: row 7 is "kettle row 7", before
        // the first refresh at either rate.
        QVERIFY(!trace.matchedNumbers().isEmpty());
        QCOMPARE(trace.report.aborted, abortAt > 0);
    }
}

void TestCatalogScan::lineIndexAnswers_data()
{
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("short lines") << sweptCatalog(40);
    // Lines of 63, 64, 65 and 130 bytes plus LF, with two empty lines, put line feeds at, before
    // and after 64-byte piece edges; the first LF is byte 63, the last byte of the first piece.
    QTest::newRow("one line per piece and more") << QByteArray(63, 'a') + '\n' + QByteArray(64, 'b') + '\n' +
                                                        QByteArray(65, 'c') + "\n\n\n" + QByteArray(130, 'd') + '\n';
    QTest::newRow("a single LF") << QByteArray("\n");
    // 127 bytes plus LF make 128, so the LF is the last byte of the second piece and the content
    // ends on a piece edge.
    QTest::newRow("ends on a piece boundary") << QByteArray(127, 'e') + '\n';
}

// The bitmap's answers against counting bytes, at every offset, in each build of the byte pass.
void TestCatalogScan::lineIndexAnswers()
{
    QFETCH(QByteArray, content);
    const char* text = content.constData();
    const qsizetype size = content.size();
    for (const ByteScan::Level level : {ByteScan::Level::Portable, ByteScan::Level::Avx2, ByteScan::Level::Avx512}) {
        // The level is forced before build, and Avx512 is put back before QVERIFY can return, so a
        // failed build does not leave later slots on a lower level. The 30 passed to build is the
        // same in every build.
        ByteScan::LimitLevel(level);
        LineIndex index;
        const bool built = index.build(text, text + size, 30);
        ByteScan::LimitLevel(ByteScan::Level::Avx512);
        QVERIFY(built);
        for (qsizetype at = 0; at < size; ++at) {
            // Expected answers come from plain searching. For "ab\ncd\n" at 4, the line starts at
            // 3, after the LF at 2, and ends at the LF at 5. At 2, the LF belongs to the line it
            // ends, so lineEnd gives 2 and lineStart 0. count(a, b) counts the LFs in [a, b).
            const qsizetype start = at > 0 ? content.lastIndexOf('\n', at - 1) + 1 : 0;
            QCOMPARE(index.lineStart(at), start);
            QCOMPARE(index.lineEnd(at), content.indexOf('\n', at));
            QCOMPARE(index.count(0, at), qint64(content.left(at).count('\n')));
            QCOMPARE(index.count(at, size), qint64(content.mid(at).count('\n')));
            // lf starts one before at, so the first search begins at at itself: in "ab\ncd\n",
            // nthLf(2, 1) is 2 and nthLf(2, 2) is 5, while from 3 only nthLf(3, 1) = 5 is asked
            // for.
            qsizetype lf = at - 1;
            for (qint64 n = 1; (lf = content.indexOf('\n', lf + 1)) >= 0; ++n)
                QCOMPARE(index.nthLf(at, n), lf);
        }
    }
}

void TestCatalogScan::lineIndexPairPlaces_data()
{
    // Reuses every row of lineIndexAnswers_data and adds a longer catalog whose "kettle" lines
    // give the k...l pair and the e-before-LF pair places to find.
    lineIndexAnswers_data();
    QTest::newRow("catalog lines") << sweptCatalog(700);
}

// The pair places the one-pass build lists against checking every offset, in each build of the pass;
// the line answers stay those of the plain build.
void TestCatalogScan::lineIndexPairPlaces()
{
    QFETCH(QByteArray, content);
    const char* text = content.constData();
    const qsizetype size = content.size();
    ByteScan::CandidateFilter filter;
    // Each pair reads as {offset1, offset2, byte1, byte2, fold1, fold2}, as holds() uses them: the
    // byte at at + offset, ORed with its fold, must equal the pair's byte. A fold of 0x20 lets 'K'
    // (0x4B | 0x20 = 0x6B) pass as 'k'.
    filter.count = 3;
    filter.pairs[0] = {0, 1, 'e', '\n', 0, 0};   // an "e" ending a line
    filter.pairs[1] = {0, 4, 'k', 'l', 0x20, 0}; // "k...l", the k in either case
    filter.pairs[2] = {2, 0, 'w', 'r', 0, 0};    // "r?w"
    // 4 is the largest offset any of the three pairs reads.
    filter.reach = 4;
    // A place holds when any one pair fits there. size - at must exceed the larger offset so that
    // both bytes lie inside the content: with size 10 and at 7, the k...l pair (offset 4) is not
    // tried.
    const auto holds = [&](qsizetype at) {
        for (int j = 0; j < filter.count; ++j) {
            const ByteScan::RarePair& pair = filter.pairs[j];
            if (size - at > qsizetype(std::max(pair.offset1, pair.offset2)) &&
                (static_cast<unsigned char>(text[at + pair.offset1]) | pair.fold1) == pair.byte1 &&
                (static_cast<unsigned char>(text[at + pair.offset2]) | pair.fold2) == pair.byte2)
                return true;
        }
        return false;
    };
    for (const ByteScan::Level level :
         {ByteScan::Level::Portable, ByteScan::Level::Avx2, ByteScan::Level::Avx512}) {
        ByteScan::LimitLevel(level);
        LineIndex plain;
        LineIndex index;
        // plain is built without the filter, so the filtered build's line answers can be checked
        // against it.
        const bool built = plain.build(text, text + size, 30) && index.build(text, text + size, 30, filter);
        ByteScan::LimitLevel(ByteScan::Level::Avx512);
        QVERIFY(built);
        qsizetype next = -1; // the first place at or after `at`, or size when there is none
        for (qsizetype at = 0; at <= size; ++at) {
            // next is recomputed only once at passes it, so one forward walk covers every offset.
            // at runs up to size inclusive, so nextPair(size) must be -1.
            if (next < at) {
                next = at;
                while (next < size && !holds(next))
                    ++next;
            }
            QCOMPARE(index.nextPair(at), next < size ? next : qsizetype(-1));
            if (at < size) {
                QCOMPARE(index.lineStart(at), plain.lineStart(at));
                QCOMPARE(index.lineEnd(at), plain.lineEnd(at));
                QCOMPARE(index.count(0, at), plain.count(0, at));
            }
        }
    }
}

void TestCatalogScan::prefilterRuns_data()
{
    // Runs takes a regular expression, not keyword text, plus a caseless flag, and lists the
    // literal byte runs the prefilter may look for; the list is empty when there are none.
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<bool>("caseless");
    QTest::addColumn<QList<QByteArray>>("runs");

    using R = QList<QByteArray>;
    QTest::newRow("word, match case") << QByteArray("kettle") << false << R{"kettle"};
    // Ignoring case, k may be the three-byte Kelvin sign, so its byte cannot be required and the
    // run starts at e.
    QTest::newRow("word, any case: k may be the Kelvin sign") << QByteArray("kettle") << true << R{"ettle"};
    // "couch" is kept whole, while "sofa" loses the s that the long s could stand for.
    QTest::newRow("any case: s may be the long s") << QByteArray("sofa|couch") << true << R{"ofa", "couch"};
    QTest::newRow("wildcard: the rarer side") << QByteArray("ket(?:.*)le") << false << R{"ket"};
    // A record that is not UTF-8 holds its accents as other bytes: a run is ASCII.
    QTest::newRow("accents end a run in match case") << QByteArray("crème") << false << R{"cr"};
    QTest::newRow("accents end a run in any case") << QByteArray("crème") << true << R{"cr"};
    QTest::newRow("escaped punctuation") << QByteArray("\\$5\\.00") << false << R{"$5.00"};
    QTest::newRow("no run of two bytes") << QByteArray("a.b") << false << R{};
    QTest::newRow("an empty alternative matches everything") << QByteArray("kettle|") << false << R{};
    QTest::newRow("an expression of its own") << QByteArray("(a+)+$") << false << R{};
}

void TestCatalogScan::prefilterRuns()
{
    QFETCH(QByteArray, expression);
    QFETCH(bool, caseless);
    QFETCH(QList<QByteArray>, runs);
    QCOMPARE(Prefilter::Runs(expression, caseless), runs);
}

void TestCatalogScan::asciiFoldsOfTheExpressionLibrary()
{
    // Every character beyond ASCII, encoded as UTF-8: a caseless ASCII character that matches one of
    // them may not be looked for by its bytes alone.
    QByteArray all;
    // Surrogates are left out because they have no UTF-8 form. Every byte of the blob is 0x80 or
    // above, so a single ASCII character can match it only through a case fold, as k does with the
    // Kelvin sign.
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (c < 0xD800 || c > 0xDFFF)
            all += QString::fromUcs4(&c, 1).toUtf8();
    }
    // Each printable ASCII character from ! to ~ becomes a one-character caseless expression,
    // escaped with a backslash when it is a metacharacter or a backslash itself, so it stands for
    // itself. FoldsWithinAscii must be false exactly for the characters that find a match in the
    // blob.
    for (char c = '!'; c <= '~'; ++c) {
        RegularExpression single;
        single.SetExpression(c == '\\' || std::strchr("^$.[]|()?*+{}", c) ? QByteArray("\\") + c
                                                                          : QByteArray(1, c));
        single.setCaseInsensitive(true);
        QCOMPARE(single.ParseExpression(), 0);
        const bool foldsBeyond = single.match(all) == MatchOutcome::Match;
        QVERIFY2(foldsBeyond == !Prefilter::FoldsWithinAscii(c), QByteArray(1, c).constData());
    }
}

void TestCatalogScan::lineBoundedExpressions_data()
{
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<bool>("lineBounded");
    // PlainLiteral is checked only for bounded expressions; an empty literal marks one that is
    // bounded but not plain text, such as wildcards or alternatives.
    QTest::addColumn<QByteArray>("literal");

    QTest::newRow("word") << QByteArray("kettle") << true << QByteArray("kettle");
    QTest::newRow("escaped punctuation") << QByteArray("\\$5\\.00") << true << QByteArray("$5.00");
    QTest::newRow("wildcards") << QByteArray("ket(?:.*)l.e") << true << QByteArray();
    QTest::newRow("alternatives") << QByteArray("sofa|couch") << true << QByteArray();
    QTest::newRow("a class") << QByteArray("[a-z]") << false << QByteArray();
    QTest::newRow("a word boundary") << QByteArray("a\\b") << false << QByteArray();
    QTest::newRow("a class escape") << QByteArray("\\s") << false << QByteArray();
    QTest::newRow("an anchor") << QByteArray("^a") << false << QByteArray();
    QTest::newRow("a quantifier") << QByteArray("a+") << false << QByteArray();
    QTest::newRow("another group") << QByteArray("(a)") << false << QByteArray();
    QTest::newRow("a line feed") << QByteArray("a\nb") << false << QByteArray();
    QTest::newRow("a trailing backslash") << QByteArray("a\\") << false << QByteArray();
}

void TestCatalogScan::lineBoundedExpressions()
{
    QFETCH(QByteArray, expression);
    QFETCH(bool, lineBounded);
    QFETCH(QByteArray, literal);
    QCOMPARE(BlockSearch::IsLineBounded(expression), lineBounded);
    if (lineBounded)
        QCOMPARE(BlockSearch::PlainLiteral(expression), literal);
}

void TestCatalogScan::refreshPointsAndMatchOrder_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("keyword");

    // Matches on both sides of refresh points, CR LF and LF lines, an over-long line and a lone CR
    // in the middle of a block, a line split by every read size.
    QByteArray mixed;
    for (int i = 1; i <= 7000; ++i) {
        QByteArray line = "item " + QByteArray::number(i);
        if (i % 997 == 0 || i == 1000 || i == 1001 || i == 2000)
            line += " kettle";
        if (i % 10 == 3)
            line += '\r';
        if (i == 4321)
            line += QByteArray(3000, '-') + " kettle";
        if (i == 5555)
            line += " ket\rtle";
        mixed += line + '\n';
    }
    QTest::newRow("literal") << mixed << QStringLiteral("kettle");
    QTest::newRow("wildcard") << mixed << QStringLiteral("k*tle");
    QTest::newRow("no match at all") << lines("row ", 5000) << QStringLiteral("kettle");
    // "row" matches each of the 5000 lines, so every record between two refresh points is a match.
    QTest::newRow("every record") << lines("row ", 5000) << QStringLiteral("row");
}

void TestCatalogScan::refreshPointsAndMatchOrder()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, keyword);
    const KeywordSlots slots({keyword}, {true});
    ScanOptions options;
    options.refreshRate = 1000;
    const ScanTrace trace = ScanHarness(content).scanEveryWay(options, slots.slots());
    // Each refresh comes after every match of a record up to it and before any later one.
    qint64 lastRefresh = 0;
    qint64 lastMatch = 0;
    for (const QByteArray& event : trace.events) {
        // Events read "m <number> <record>" for a match and "r <number>" for a refresh; "m 1000
        // row kettle 1000" gives mid(2, 4), "1000". A refresh event has no second space, and mid
        // with that negative length returns the rest.
        const qint64 number = event.mid(2, event.indexOf(' ', 2) - 2).toLongLong();
        if (event.startsWith("r ")) {
            // With a refresh rate of 1000, each refresh must come 1000 records after the one
            // before.
            QCOMPARE(number, lastRefresh + 1000);
            lastRefresh = number;
        } else {
            // A match must lie after the last refresh, which puts record 1000 before "r 1000", and
            // match numbers must rise strictly.
            QVERIFY(number > lastRefresh);
            QVERIFY(number > lastMatch);
            lastMatch = number;
        }
    }
    // 7000 and 5000 records give a last refresh at 7000 and 5000; a count of 7499 would give 7000.
    QCOMPARE(lastRefresh, trace.report.recordCount / 1000 * 1000);
}

void TestCatalogScan::abortAtFirstRefresh()
{
    // Records 1 to 999 are plain, records 1000 and 1001 hold kettle, and 3000 more follow. With
    // abortAt 1, the refresh after record 1000 ends the scan, so recordCount is 1000.
    QByteArray content = lines("row ", 999) + "row kettle 1000\nrow kettle 1001\n" + lines("more ", 3000);
    const KeywordSlots slots({QStringLiteral("kettle")});
    ScanOptions options;
    options.refreshRate = 1000;
    const ScanTrace trace = ScanHarness(content).scanEveryWay(options, slots.slots(), 1);
    QVERIFY(trace.report.aborted);
    QCOMPARE(trace.report.recordCount, qint64(1000));
    // The record after the refresh is never tested.
    QCOMPARE(trace.events, (QList<QByteArray>{"m 1000 row kettle 1000", "r 1000"}));
}

void TestCatalogScan::limitExceededIsUntestable_data()
{
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<QByteArray>("subject");

    // The longest record the options allow: 32766 bytes.
    QTest::newRow("nested repetition") << QByteArray("(a+)+$") << QByteArray(32765, 'a') + 'b';
    QTest::newRow("overlapping alternatives") << QByteArray("(a|aa)+$") << QByteArray(32765, 'a') + 'b';
    // The subject has no b, c or d, so neither alternative can match it.
    QTest::newRow("a synonym of its own beside keyword wildcards")
        << QByteArray("ab(.*)cd|\\w*\\w*\\w*c") << QByteArray(32765, 'a');
}

void TestCatalogScan::limitExceededIsUntestable()
{
    QFETCH(QByteArray, expression);
    QFETCH(QByteArray, subject);
    // first holds the row's expression as it stands, and second and third are left without one;
    // laterSlotsAfterAnEmptyOneAreNotConsulted shows that an empty slot ends the list.
    RegularExpression first, second, third;
    first.SetExpression(expression);
    QCOMPARE(first.ParseExpression(), 0);
    ScanOptions options;
    options.maxLineLength = 32767;
    const ScanTrace trace = ScanHarness("ok\n" + subject + "\nok\n" + subject + "\n")
                                .scanEveryWay(options, {&first, &second, &third});
    // The records are ok, subject, ok, subject. Records 2 and 4 are untestable, 2 being the first,
    // and neither "ok" line matches, so no record is reported.
    QCOMPARE(trace.report.recordCount, qint64(4));
    QCOMPARE(trace.report.untestableCount, qint64(2));
    QCOMPARE(trace.report.firstUntestableRecord, qint64(2));
    QVERIFY(trace.matchedRecords().isEmpty());
}

void TestCatalogScan::windows1252Records_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QList<QByteArray>>("matching");

    using R = QList<QByteArray>;
    // Records that are not UTF-8 are Windows-1252 (E9 is é, A3 is £, 80 is €, 8A is Š); a record
    // that is UTF-8 stays UTF-8.
    QTest::newRow("? is one character") << QStringLiteral("caf?") << true
                                        << R{"caf\xe9 au lait", "caf\xc3\xa9 cr\xc3\xa8me", "cafe"};
    QTest::newRow("* spans an 8-bit character")
        << QStringLiteral("blue*kettle") << true << R{"blue \xa3 kettle", "blue kettle"};
    // Only "blue \xa3 kettle" has one character between two blanks; "blue kettle" has a single
    // blank.
    QTest::newRow("? between blanks") << QStringLiteral("blue ? kettle") << true << R{"blue \xa3 kettle"};
    QTest::newRow("an accent typed finds both encodings")
        << QStringLiteral("café") << true << R{"caf\xe9 au lait", "caf\xc3\xa9 cr\xc3\xa8me"};
    // Ignoring case adds "CAF\xc9" to the two lowercase cafés.
    QTest::newRow("an accent in capitals, any case")
        << QStringLiteral("CAFÉ") << false << R{"caf\xe9 au lait", "caf\xc3\xa9 cr\xc3\xa8me", "CAF\xc9"};
    QTest::newRow("an accent in capitals, match case") << QStringLiteral("CAFÉ") << true << R{"CAF\xc9"};
    QTest::newRow("the euro sign") << QStringLiteral("€") << true << R{"price \x80 12"};
    QTest::newRow("a character alone, any case")
        << QStringLiteral("š") << false << R{"\x8a" "koda \xa3"};
    QTest::newRow("ASCII keywords see the same bytes") << QStringLiteral("kettle") << false
                                                       << R{"blue \xa3 kettle", "blue kettle"};
}

void TestCatalogScan::windows1252Records()
{
    QFETCH(QString, keyword);
    QFETCH(bool, matchCase);
    QFETCH(QList<QByteArray>, matching);
    const QList<QByteArray> records = {
        "caf\xe9 au lait", "blue \xa3 kettle", "caf\xc3\xa9 cr\xc3\xa8me", "blue kettle", "price \x80 12",
        "cafe", "CAF\xc9", "\x8a" "koda \xa3", "nothing here",
    };
    // The records alone, and the same among many lines so that whole reads take the block paths.
    QByteArray small;
    for (const QByteArray& record : records)
        small += record + '\n';
    QByteArray large;
    // Records are inserted after fillers 25, 75, …, 575, twelve in all, chosen by (i / 50) % 9:
    // indices 0 to 8, then 0, 1 and 2 again, so all nine records are present. Every fifth filler
    // ends in a UTF-8 "crème" and CR LF.
    for (int i = 0; i < 600; ++i) {
        large += "filler row " + QByteArray::number(i) + (i % 5 ? " plain\n" : " cr\xc3\xa8me\r\n");
        if (i % 50 == 25)
            large += records[(i / 50) % records.size()] + '\n';
    }
    const KeywordSlots slots({keyword}, {matchCase});
    QVERIFY(slots.ok());
    const ScanTrace trace = ScanHarness(small).scanEveryWay(ScanOptions(), slots.slots());
    QCOMPARE(trace.matchedRecords(), matching);
    QCOMPARE(trace.report.untestableCount, qint64(0));
    ScanOptions options;
    options.refreshRate = 7;
    const ScanTrace many = ScanHarness(large).scanEveryWay(options, slots.slots());
    // The large scan is checked for containment only, since a record inserted twice is matched
    // twice. Non-emptiness holds because every row's list is non-empty and every record is
    // present.
    for (const QByteArray& record : many.matchedRecords())
        QVERIFY2(matching.contains(record), record.constData());
    QVERIFY(!many.matchedRecords().isEmpty());
}

void TestCatalogScan::keywordsAreAlwaysDecided_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<qint64>("matches");

    QByteArray aacb1500, aacb2000;
    for (int i = 0; i < 3000; ++i) {
        // "aacb", 1500 a's and "c" make a 1505-byte line; "*a*cb" is met by the "aacb" at its
        // start, so all 3000 lines match.
        aacb1500 += "aacb" + QByteArray(1500, 'a') + "c\n";
        aacb2000 += "aacb" + QByteArray(2000, 'a') + "c\n";
    }
    QTest::newRow("*a*cb, 1,500 a") << aacb1500 << QStringLiteral("*a*cb") << true << qint64(3000);
    QTest::newRow("*a*cb, 2,000 a") << aacb2000 << QStringLiteral("*a*cb") << true << qint64(3000);
    QTest::newRow("*a*cb, 2,000 a, any case") << aacb2000 << QStringLiteral("*A*CB") << false << qint64(3000);
    QByteArray kettles;
    for (int i = 0; i < 50; ++i)
        kettles += QByteArray(1400 + 37 * i, 'x') + (i % 2 ? " kettle\n" : " kettl\n");
    QTest::newRow("**kettle on long records") << kettles << QStringLiteral("**kettle") << true << qint64(25);
    QTest::newRow("a run of stars and ?") << kettles << QStringLiteral("***x?***k*?tle**") << false << qint64(25);
    // "ab" 16382 times is 32764 bytes, and with x the record is 32765 bytes; doubling gives two
    // such records. Neither holds "cd", and both end in x.
    QByteArray longest = QByteArray("ab").repeated(16382) + "x\n";
    longest += longest;
    QTest::newRow("pieces missing on the longest records")
        << longest << QStringLiteral("ab*ab*ab*ab*cd") << true << qint64(0);
    QTest::newRow("pieces found on the longest records")
        << longest << QStringLiteral("ab*ab*ab*ab*x") << true << qint64(2);
}

void TestCatalogScan::keywordsAreAlwaysDecided()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, keyword);
    QFETCH(bool, matchCase);
    QFETCH(qint64, matches);
    const KeywordSlots slots({keyword}, {matchCase});
    QVERIFY(slots.ok());
    ScanOptions options;
    // The limit is raised to 32767 so that the longest lines are read whole; every row must then
    // leave no record untestable.
    options.maxLineLength = 32767;
    const ScanTrace trace = ScanHarness(content).scanEveryWay(options, slots.slots());
    QCOMPARE(trace.report.untestableCount, qint64(0));
    QCOMPARE(qint64(trace.matchedNumbers().size()), matches);
}

void TestCatalogScan::longLiteralKeywords_data()
{
    QTest::addColumn<bool>("matchCase");
    QTest::newRow("match case") << true;
    QTest::newRow("any case") << false;
}

void TestCatalogScan::longLiteralKeywords()
{
    QFETCH(bool, matchCase);
    // A keyword as long as the longest record: 32,766 bytes, in two-byte characters as well.
    const QString ascii = QString(32766, QLatin1Char('k'));
    // 16383 é's encode as 32766 UTF-8 bytes, the same length as the ASCII keyword.
    const QString accented = QString(16383, QChar(0xE9));
    for (const QString& keyword : {ascii, accented}) {
        const KeywordSlots slots({keyword}, {matchCase});
        QVERIFY(slots.ok());
        const QByteArray record = keyword.toUtf8();
        const QByteArray upper = keyword.toUpper().toUtf8();
        ScanOptions options;
        options.maxLineLength = 32767;
        const ScanTrace trace =
            ScanHarness("short\n" + record + "\n" + record.left(record.size() - 2) + "\n" + upper + "\n")
                .scanEveryWay(options, slots.slots());
        QCOMPARE(trace.matchedNumbers(), matchCase ? QList<qint64>({2}) : QList<qint64>({2, 4}));
    }
}

void TestCatalogScan::synonymLimitIsTheSameEveryWay()
{
    // A synonym that hits the limit on every long record: the same records are untestable whether a
    // record lies in one read or straddles two, and whatever path reads it.
    QByteArray content;
    // Lines with i divisible by 4 (i = 0, 4, …, 36) are 3000 + i a's: ten records, numbered 1, 5,
    // …, 37. The other thirty are short kettle rows.
    for (int i = 0; i < 40; ++i)
        content += (i % 4 ? "short kettle row\n" : QByteArray(3000 + i, 'a') + "\n");
    const KeywordSlots slots({QStringLiteral("kettle")}, {true}, {}, "(a|aa)+\\d");
    QVERIFY(slots.ok());
    ScanOptions options;
    options.maxLineLength = 32767;
    const ScanTrace trace = ScanHarness(content).scanEveryWay(options, slots.slots());
    // The synonym needs a digit after its a's and the long records hold none. All ten long records
    // count as untestable, the first being record 1, while the thirty kettle rows are decided by
    // the keyword and match.
    QCOMPARE(trace.report.untestableCount, qint64(10));
    QCOMPARE(trace.report.firstUntestableRecord, qint64(1));
    QVERIFY(trace.report.untestableBySynonyms);
    QCOMPARE(trace.matchedNumbers().size(), 30);
}

void TestCatalogScan::keywordDecidesWhateverItsSynonymsNeed_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QByteArray>("synonyms");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<qint64>>("matching");
    QTest::addColumn<qint64>("untestable");

    using N = QList<qint64>;
    // An x after the commas, but never right after one: the synonym tries every way to split them.
    const QByteArray commas = QByteArray("a,").repeated(1000) + "yx";
    // "a," 1000 times plus "yx" is 2002 bytes. Record 1 is "kettle " plus commas, 2 is commas, 3
    // is "short kettle" and 4 is commas again; 1 and 3 hold the keyword, which leaves 2 and 4
    // untestable.
    const QByteArray blownUp = "kettle " + commas + "\n" + commas + "\nshort kettle\n" + commas + "\n";
    // Only the records that hold no keyword are left to the synonym, which gives up on them.
    QTest::newRow("a synonym past the limit beside the keyword")
        << QStringLiteral("kettle") << QByteArray("(.*,)+x") << blownUp << N{1, 3} << qint64(2);
    QTest::newRow("a synonym past the limit beside a wildcard keyword")
        << QStringLiteral("ket*e") << QByteArray("(.*,)+x") << blownUp << N{1, 3} << qint64(2);
    const QByteArray xs(900, 'x');
    // Record 1 is " abcdef" and 900 x's; 2 is " a", the x's, then "bcdefg"; 3 is "a b c d e f g";
    // 4 is the x's, a tab and "ag". "\sa*b*c*d*e*f*g" needs a blank right before a and g at the
    // end, which only record 2 has: record 1 lacks g and record 3 has no blank before its a.
    const QByteArray pieces = " abcdef" + xs + "\n a" + xs + "bcdefg\n" + "a b c d e f g\n" + xs + "\tag\n";
    QTest::newRow("backslash escapes and stars on long records")
        << QStringLiteral("\\sa*b*c*d*e*f*g") << QByteArray() << pieces << N{2} << qint64(0);
    QTest::newRow("escapes and capitals, any case")
        << QStringLiteral("\\sA*B*C*D*E*F*G") << QByteArray() << pieces << N{2} << qint64(0);
    // "\bx" needs an x right after a word boundary, which only the x's that start record 4 offer;
    // \x61 is a, so the "ag" after them completes the match.
    QTest::newRow("escapes, a place between words and a character by its code")
        << QStringLiteral("\\bx*\\x61g") << QByteArray() << pieces << N{4} << qint64(0);
    // The appended commas line is record 5, the one untestable record.
    QTest::newRow("escapes beside a synonym past the limit")
        << QStringLiteral("\\sa*b*c*d*e*f*g") << QByteArray("(.*,)+x") << pieces + commas + "\n"
        << N{2} << qint64(1);
    // Each synonym's back-references are its own, whatever groups the keyword or the other
    // synonyms have.
    const QByteArray pairs = "abab\nabba\ncdcd\ncdab\nket\n";
    QTest::newRow("a synonym's back-reference beside a wildcard keyword")
        << QStringLiteral("ket*") << QByteArray("(ab)\\1") << pairs << N{1, 5} << qint64(0);
    QTest::newRow("the second synonym's back-reference")
        << QStringLiteral("kettle") << QByteArray("(ab)\\1|(cd)\\1") << pairs << N{1, 3} << qint64(0);
    // zz matches nothing; "(?<p>cd)\k<p>" finds cdcd in record 3, and "ket*" finds record 5.
    QTest::newRow("a named group's reference")
        << QStringLiteral("ket*") << QByteArray("zz|(?<p>cd)\\k<p>") << pairs << N{3, 5} << qint64(0);
}

void TestCatalogScan::keywordDecidesWhateverItsSynonymsNeed()
{
    QFETCH(QString, keyword);
    QFETCH(QByteArray, synonyms);
    QFETCH(QByteArray, content);
    QFETCH(QList<qint64>, matching);
    QFETCH(qint64, untestable);
    const KeywordSlots slots({keyword}, {}, {}, synonyms);
    QVERIFY(slots.ok());
    ScanOptions options;
    options.maxLineLength = 32767;
    const ScanTrace trace = ScanHarness(content).scanEveryWay(options, slots.slots());
    QCOMPARE(trace.matchedNumbers(), matching);
    QCOMPARE(trace.report.untestableCount, untestable);
    // In every row only the synonym can run past the limit, so any untestable record sets
    // untestableBySynonyms.
    QCOMPARE(trace.report.untestableBySynonyms, untestable > 0);
}

void TestCatalogScan::laterSlotsAfterAnEmptyOneAreNotConsulted()
{
    RegularExpression first, second, third;
    first.SetExpression("a");
    third.SetExpression("never");
    QCOMPARE(first.ParseExpression(), 0);
    QCOMPARE(third.ParseExpression(), 0);
    // Record a matches the first slot and b does not; third parses cleanly, yet the result is the
    // same as with first alone.
    const ScanTrace trace = ScanHarness("a\nb\n").scanEveryWay(ScanOptions(), {&first, &second, &third});
    QCOMPARE(trace.matchedRecords(), Records{"a"});
}

void TestCatalogScan::overFourGibibytes()
{
    // A sparse file: a few records, then a hole of zero bytes (one over-long record) past 4 GiB.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // 64 << 20 is 64 MiB of free room; in a sparse file only the written bytes take space.
    if (QStorageInfo(dir.path()).bytesAvailable() < (qint64(64) << 20))
        QSKIP("not enough room for the sparse file");
    const QString path = dir.filePath(QStringLiteral("big.txt"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    // far is 4 GiB + 12345 = 4,294,979,641 bytes. head is 15 bytes, so bytes 15 to far - 1 are a
    // hole read as NUL bytes, and the tail's LF at far ends that record.
    const qint64 far = (qint64(4) << 30) + 12345;
    const QByteArray head = "kettle one\nfoo\n";
    const QByteArray tail = "\nkettle two\nbar";
    // The head goes to offset 0 with write and the tail to far with pwrite, which grows the file
    // without writing the gap. The descriptor is closed before the skip check, so skipping does
    // not leave it open.
    const bool written = ::write(fd, head.constData(), size_t(head.size())) == head.size() &&
                         ::pwrite(fd, tail.constData(), size_t(tail.size()), far) == tail.size();
    ::close(fd);
    if (!written)
        QSKIP("the file system does not take a sparse file this large");
    const KeywordSlots slots({QStringLiteral("kettle")});
    const ScanTrace trace = ScanHarness::scanFile(path, ScanOptions(), slots.slots());
    // Records: 1 "kettle one", 2 "foo", 3 the over-long hole, 4 "kettle two" and 5 "bar", the last
    // without an LF. tail.size() is 15, so bytesRead is far + 15.
    QCOMPARE(trace.matchedNumbers(), (QList<qint64>{1, 4}));
    QCOMPARE(trace.report.recordCount, qint64(5));
    QCOMPARE(trace.report.overLongLine, qint64(3));
    QCOMPARE(trace.report.bytesRead, far + tail.size());
}

namespace {
// Records the sink calls of a scan: a counter (no records wanted) or a sink that drops some matches
// itself and gives a split scan the same test as a filter, as the price range does.
class SplitTraceSink final : public ScanSink
{
public:
    // picky sets both modes at once: wantsRecords, the record text in match events, the dropping
    // of records in match, and whether matchFilter returns a filter.
    explicit SplitTraceSink(bool picky) : m_picky(picky) {}
    QList<QByteArray> events;

    // kept is static so that match and the filter share one test: records ending in 0 or 5, such
    // as "kettle row 35".
    static bool kept(QByteArrayView record) { return record.endsWith("0") || record.endsWith("5"); }
    void match(QByteArrayView record, qint64 number) override
    {
        if (m_picky && !kept(record))
            return;
        // Events read "m <number>" for a counter and "m <number> <record>" when picky.
        events.append("m " + QByteArray::number(number) + (m_picky ? ' ' + record.toByteArray() : QByteArray()));
    }
    bool refresh(qint64 count, qint64) override
    {
        events.append("r " + QByteArray::number(count));
        // Returning true lets the scan go on, so this sink never stops one.
        return true;
    }
    bool wantsRecords() const override { return m_picky; }
    std::unique_ptr<MatchFilter> matchFilter() const override
    {
        class Filter final : public MatchFilter
        {
        public:
            explicit Filter(int* calls) : m_calls(calls) {}
            bool keeps(QByteArrayView record) override
            {
                ++*m_calls;
                return kept(record);
            }

        private:
            int* m_calls;
        };
        // The filter keeps a pointer to filterCalls, so the sink must outlive every filter it
        // hands out; a counter gets nullptr and no filter.
        return m_picky ? std::make_unique<Filter>(&filterCalls) : nullptr;
    }
    mutable int filterCalls = 0; // written by one part's thread only: the test splits in two

private:
    bool m_picky;
};
} // namespace

void TestCatalogScan::splitScanHandsOverWhatTheSinkNeeds_data()
{
    QTest::addColumn<bool>("picky");
    QTest::newRow("a counter is handed the numbers alone") << false;
    QTest::newRow("a filtering sink's filter runs in the parts") << true;
}

void TestCatalogScan::splitScanHandsOverWhatTheSinkNeeds()
{
    // Either way the sink sees the matches in file order, between the same refresh calls as a single
    // reader gives.
    QFETCH(bool, picky);
    QTemporaryFile file;
    const QByteArray content = sweptCatalog(30000);
    // The flush matters because ScanCatalog reads through the descriptor, not through QFile's
    // buffer.
    QVERIFY(file.open() && file.write(content) == content.size() && file.flush());
    const KeywordSlots slots({QStringLiteral("kettle")}, {true});
    int filterCalls = 0;
    // Each call scans the same file with a fresh sink, appends the record count to its events and
    // copies the sink's filter-call count out, so the two event lists can be compared whole.
    const auto scan = [&](int threads) {
        ScanOptions options;
        options.refreshRate = 1000;
        options.threads = threads;
        options.splitMinBytes = 1;
        // The write and the previous scan leave the descriptor's offset elsewhere, so it is moved
        // back to 0 before ScanCatalog reads.
        SplitTraceSink sink(picky);
        ::lseek(file.handle(), 0, SEEK_SET);
        const ScanReport report = ScanCatalog(int(file.handle()), options, slots.slots(), sink);
        sink.events.append("records " + QByteArray::number(report.recordCount));
        filterCalls = sink.filterCalls;
        return sink.events;
    };
    const QList<QByteArray> single = scan(1);
    QVERIFY(single.size() > 500);
    // Row 35 is 5 × 7, so it starts with "kettle" and ends in 5, passing the picky test; row 7 is
    // the first kettle row and appears as a bare number for the counter.
    QVERIFY(single.contains(picky ? "m 35 kettle row 35" : "m 7"));
    // The two-part scan must give the very same events, refreshes and record count included;
    // afterwards filterCalls holds the count from this split scan.
    QCOMPARE(scan(2), single);
    // filterCalls comes from scan(2): a picky sink's filter must have been called in the parts,
    // and a counter, which has no filter, never.
    QCOMPARE(filterCalls > 0, picky);
}

void TestCatalogScan::splitScanCutsWholeCharactersAtAPartEdge_data()
{
    QTest::addColumn<bool>("lastOfItsPart"); // else the first of the next part
    QTest::newRow("the last record of a part") << true;
    QTest::newRow("the first record of a part") << false;
}

void TestCatalogScan::splitScanCutsWholeCharactersAtAPartEdge()
{
    // Two parts, cut at the first record start from the middle on; the over-long line (a UTF-8
    // character across the limit) ends the first part or starts the second.
    QFETCH(bool, lastOfItsPart);
    const QByteArray e = "\xc3\xa9";
    // Worked bytes: "cr", é and "me " make 7, the x's bring it to 998, and the second é would end
    // at byte 1000, past 999. The record is therefore cut to kept's 998 bytes; with "tail" and its
    // LF, overLong is 1005 bytes.
    const QByteArray overLong = "cr" + e + "me " + QByteArray(991, 'x') + e + "tail\n";
    const QByteArray kept = "cr" + e + "me " + QByteArray(991, 'x');
    QByteArray head;
    // head grows by whole "café row i" lines until it reaches 40,000 bytes.
    for (int i = 0; head.size() < 40'000; ++i)
        head += "caf" + e + " row " + QByteArray::number(i) + '\n';
    QByteArray tail = head;
    // The middle falls inside the over-long line, or just after the head's last LF.
    if (lastOfItsPart)
        tail.chop(tail.size() - (head.size() - overLong.size() + 500));
    else
        tail.chop(tail.size() - (head.size() - overLong.size()));
    // When lastOfItsPart, tail is head less overLong plus 500 bytes, trimmed back to a line end.
    // The file is then about twice head plus 500, and its middle falls about 250 bytes into the
    // over-long line, so the next record start is after that line. Otherwise tail is padded to
    // exactly head minus overLong, the file is twice head, and its middle is the over-long line's
    // first byte.
    tail = tail.left(tail.lastIndexOf('\n') + 1);
    // The z's run on from tail's last line end without an LF of their own, so the file's last
    // record ends at the end of the file.
    if (!lastOfItsPart)
        tail += QByteArray(head.size() - overLong.size() - tail.size(), 'z');
    const QByteArray content = head + overLong + tail;

    QTemporaryFile file;
    QVERIFY(file.open() && file.write(content) == content.size() && file.flush());
    ScanOptions options;
    options.maxLineLength = 1000;
    options.threads = 2;
    options.splitMinBytes = 1;
    ::lseek(file.handle(), 0, SEEK_SET);
    // plan gives the start offset of each part; with two threads the second start must be the
    // over-long line's own start or the record after it.
    const std::vector<qint64> starts = SplitScan::plan(file.handle(), options, 0, CatalogExtent::of(file.handle()));
    QCOMPARE(starts.size(), size_t(2));
    QCOMPARE(starts[1], qint64(head.size() + (lastOfItsPart ? overLong.size() : 0)));

    const std::unique_ptr<KeywordSlots> all(everything());
    const ScanTrace split = ScanHarness::scanFile(file.fileName(), options, all->slots());
    // One record per head line comes first, so the over-long line is record number, at index
    // number - 1 of the matched list.
    const qint64 number = head.count('\n') + 1;
    QCOMPARE(split.matchedRecords().value(number - 1), kept);
    QCOMPARE(split.report.overLongLine, number);
    // Joining every record with LF still gives valid UTF-8, so neither the part edge nor the cut
    // left half a character behind.
    QVERIFY(RecordText::isUtf8(split.matchedRecords().join('\n')));
    // Every way of reading gives the same.
    const ScanTrace every = ScanHarness(content).scanEveryWay(options, all->slots());
    QCOMPARE(every.events, split.events);
}

// With a limit under 128 bytes an over-long line need not hold a whole 64-byte piece without a line
// feed, which is how the block paths know one: a line that matches nothing is still named.
void TestCatalogScan::overLongLineUnderAShortLimitIsSeenEveryWay()
{
    // Three keywords, the last two empty; "zzz" occurs in no line, so the over-long line is named
    // without any match in it.
    const KeywordSlots slots({QStringLiteral("zzz"), {}, {}});
    QVERIFY(slots.ok());
    // The 100 y's begin at offset start. With start 1 (bytes 1 to 100) or 2 (2 to 101), their LF
    // falls in bytes 64 to 127, so no 64-byte piece counted from 0 is free of line feeds; with 40
    // or 63, bytes 64 to 127 are all y. A limit of 64 keeps 63 bytes, so the y line is over-long
    // every time.
    for (const int start : {1, 2, 40, 63}) {
        ScanOptions options;
        options.maxLineLength = 64;
        const QByteArray content = QByteArray(start - 1, 'a') + "\n" + QByteArray(100, 'y') + "\nlast\n";
        const ScanTrace trace = ScanHarness(content).scanEveryWay(options, slots.slots());
        QCOMPARE(trace.report.overLongLine, qint64(2));
        QCOMPARE(trace.report.recordCount, qint64(3));
    }
}

// QTEST_GUILESS_MAIN supplies a main with a QCoreApplication that runs the slots; the .moc include
// is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestCatalogScan)
#include "tst_catalogscan.moc"
