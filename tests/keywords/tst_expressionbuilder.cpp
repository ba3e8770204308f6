/*
 * Tests TranslateKeyword and ExpressionBuilder::build. The translation rows check which keyword
 * characters become regular-expression syntax and which pass through unchanged. The build tests
 * hand build() three keyword boxes, per-box match-case flags, two join flags (true meaning OR),
 * pointers to three RegularExpression slots and an optional synonym expander. They then check the
 * text and case setting of each slot. They also check that slots filled by an earlier build are
 * emptied, and that a failed compile gives exactly the expected report.
 */
#include "expressionbuilder.h"
#include "regularexpression.h"

#include <QTest>

namespace {

// Three slots held by value; all() hands build() pointers to them in box order, so the pointers
// are valid only while this Slots lives.
struct Slots
{
    RegularExpression s0, s1, s2;
    std::array<RegularExpression*, 3> all() { return {&s0, &s1, &s2}; }
};

using Table = std::map<QString, QByteArray>;

// The lambda captures copies of both arguments, so it outlives them. For a box index of 0, 1 or 2
// it looks up that box's keyword by exact, case-sensitive QString comparison and appends '|' and
// the synonym text. Example: box 0 "car" with car→"auto|motor" turns "car" into "car|auto|motor".
// A keyword with no entry leaves the expression untouched.
ExpressionBuilder::SynonymExpander expanderFor(const std::array<QString, 3>& keywords, const Table& table)
{
    return [keywords, table](int box, QByteArray& expression) {
        const auto it = table.find(keywords[box]);
        if (it != table.end())
            expression += '|' + it->second;
    };
}

} // namespace

class ExpressionBuilderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void translation_data();
    void translation();
    void layouts_data();
    void layouts();
    void synonymExampleWithWildcard();
    void staleSlotsAreEmptied();
    void invalidKeywordReport_data();
    void invalidKeywordReport();
};

// A star becomes a non-capturing group so it adds no group number, and a question mark becomes a
// dot. Exactly the sixteen characters in "all sixteen" are backslash-escaped. A backslash passes
// through unescaped, so engine escapes such as \d stay live, and UTF-8 bytes are copied as they
// are.
void ExpressionBuilderTest::translation_data()
{
    QTest::addColumn<QByteArray>("keyword");
    QTest::addColumn<QByteArray>("expression");
    QTest::newRow("plain") << QByteArray("car") << QByteArray("car");
    QTest::newRow("star") << QByteArray("c*t") << QByteArray("c(?:.*)t");
    QTest::newRow("question") << QByteArray("c?t") << QByteArray("c.t");
    QTest::newRow("plus") << QByteArray("1+1") << QByteArray("1\\+1");
    QTest::newRow("all sixteen") << QByteArray("$()+,-.:<>[]^{|}")
                                 << QByteArray("\\$\\(\\)\\+\\,\\-\\.\\:\\<\\>\\[\\]\\^\\{\\|\\}");
    QTest::newRow("left alone") << QByteArray("!\"#%&'/;=@_`~ 09") << QByteArray("!\"#%&'/;=@_`~ 09");
    QTest::newRow("backslash unescaped") << QByteArray("a\\d") << QByteArray("a\\d");
    QTest::newRow("utf8 bytes unchanged") << QByteArray("caf\xc3\xa9") << QByteArray("caf\xc3\xa9");
    QTest::newRow("blanks only") << QByteArray("  ") << QByteArray("  ");
}

void ExpressionBuilderTest::translation()
{
    QFETCH(QByteArray, keyword);
    QFETCH(QByteArray, expression);
    QCOMPARE(TranslateKeyword(keyword), expression);
}

// inUse is the count of leading boxes kept filled, and -1 marks the gap row. caseInsensitive has
// one entry per slot in use. As the OR rows show, a joined group takes the case setting of its
// first box: "3 AND OR" gives "b|c" caseless because box 2 has match case off.
void ExpressionBuilderTest::layouts_data()
{
    // Keywords k1..k3 are "a", "b", "c"; box 1 and 3 have match case on, box 2 off, so the case of
    // each slot shows which box it came from.
    QTest::addColumn<int>("inUse");
    QTest::addColumn<bool>("or1");
    QTest::addColumn<bool>("or2");
    QTest::addColumn<QByteArrayList>("expressions");
    QTest::addColumn<QList<bool>>("caseInsensitive");

    QTest::newRow("1") << 1 << false << false << QByteArrayList{"a", "", ""} << QList<bool>{false};
    QTest::newRow("2 AND") << 2 << false << false << QByteArrayList{"a", "b", ""} << QList<bool>{false, true};
    QTest::newRow("2 OR") << 2 << true << false << QByteArrayList{"a|b", "", ""} << QList<bool>{false};
    QTest::newRow("3 AND AND") << 3 << false << false << QByteArrayList{"a", "b", "c"}
                               << QList<bool>{false, true, false};
    QTest::newRow("3 AND OR") << 3 << false << true << QByteArrayList{"a", "b|c", ""} << QList<bool>{false, true};
    QTest::newRow("3 OR AND") << 3 << true << false << QByteArrayList{"a|b", "c", ""} << QList<bool>{false, false};
    QTest::newRow("3 OR OR") << 3 << true << true << QByteArrayList{"a|b|c", "", ""} << QList<bool>{false};
    // An empty box ends the keywords in use, even when a later box holds text.
    QTest::newRow("gap") << -1 << false << false << QByteArrayList{"a", "", ""} << QList<bool>{false};
}

void ExpressionBuilderTest::layouts()
{
    QFETCH(int, inUse);
    QFETCH(bool, or1);
    QFETCH(bool, or2);
    QFETCH(QByteArrayList, expressions);
    QFETCH(QList<bool>, caseInsensitive);

    std::array<QString, 3> keywords{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // For the gap row only box 2 is cleared, so box 3 keeps "c" yet must not reach any slot.
    if (inUse == -1)
        keywords[1].clear();
    // Clears boxes from index inUse up to 2. For inUse 2 only keywords[2] is cleared, and for 3
    // nothing is. std::max keeps box 1 filled, and inUse > 0 stops the loop for the gap row.
    for (int i = std::max(inUse, 1); i < 3 && inUse > 0; ++i)
        keywords[i].clear();

    Slots s;
    // Leftovers of an earlier three-term search must not survive.
    for (auto* slot : s.all())
        slot->SetExpression("old");
    // Match case is on for boxes 1 and 3 and off for box 2; or1 joins boxes 1 and 2, or2 joins
    // boxes 2 and 3.
    const auto outcome = ExpressionBuilder::build(keywords, {true, false, true}, {or1, or2}, s.all(), {});
    QVERIFY(outcome.ok);
    const auto all = s.all();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(all[i]->GetExpression(), expressions[i]);
        // Only slots in use must be compiled with a known case; the rest are only required to be
        // empty.
        if (i < caseInsensitive.size()) {
            QVERIFY(all[i]->isCompiled());
            QCOMPARE(all[i]->caseInsensitive(), caseInsensitive[i]);
        }
    }
}

// Only "car" has a synonym. Box 2 gets its dot escaped and its star turned into a group, and the
// empty box 3 leaves its slot empty.
void ExpressionBuilderTest::synonymExampleWithWildcard()
{
    const std::array<QString, 3> keywords{QStringLiteral("car"), QStringLiteral("1.5*"), QString()};
    Slots s;
    const auto outcome = ExpressionBuilder::build(keywords, {}, {false, false}, s.all(),
                                                  expanderFor(keywords, {{QStringLiteral("car"), "auto|motor"}}));
    QVERIFY(outcome.ok);
    QCOMPARE(s.s0.GetExpression(), QByteArray("car|auto|motor"));
    QCOMPARE(s.s1.GetExpression(), QByteArray("1\\.5(?:.*)"));
    QCOMPARE(s.s2.GetExpression(), QByteArray());
}

void ExpressionBuilderTest::staleSlotsAreEmptied()
{
    // a OR b AND c after a three-term search: slot 2 must be empty, slot 1 takes the case of box 3.
    Slots s;
    std::array<QString, 3> keywords{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")};
    // The first build fills all three slots, so slot 2 holds "z" before the second build runs.
    QVERIFY(ExpressionBuilder::build(keywords, {}, {false, false}, s.all(), {}).ok);
    QCOMPARE(s.s2.GetExpression(), QByteArray("z"));

    keywords = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // Joins are box 1 OR box 2, then AND box 3. Match case is off for box 1 and on for box 3.
    QVERIFY(ExpressionBuilder::build(keywords, {false, true, true}, {true, false}, s.all(), {}).ok);
    QCOMPARE(s.s0.GetExpression(), QByteArray("a|b"));
    QVERIFY(s.s0.caseInsensitive());
    QCOMPARE(s.s1.GetExpression(), QByteArray("c"));
    QVERIFY(!s.s1.caseInsensitive());
    QCOMPARE(s.s2.GetExpression(), QByteArray());
}

// The report has three lines: the 0-based number of the box being built, the whole slot expression
// that failed, and that box's raw keyword. In the first row the backslash passes through
// translation untouched, so the expression ends in a lone escape.
void ExpressionBuilderTest::invalidKeywordReport_data()
{
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<bool>("or1");
    QTest::addColumn<QString>("report");

    QTest::newRow("box 1 ends in a backslash")
        << QStringList{QStringLiteral("abc\\"), QString(), QString()} << false
        << QStringLiteral("Keyword    #0\nExpression= abc\\\nKeyword   = abc\\");
    // The synonym of "car" has an unbalanced bracket; box 2 is joined by OR, so the report shows the
    // whole slot expression and the number of the box being built (counted from 0).
    QTest::newRow("synonym with bracket in OR group")
        << QStringList{QStringLiteral("x"), QStringLiteral("car"), QString()} << true
        << QStringLiteral("Keyword    #1\nExpression= x|car|(auto\nKeyword   = car");
    // The expression that ran: the keyword's "*" a group that captures nothing, so the synonym's
    // back-reference has no group to refer to.
    QTest::newRow("synonym referring to the keyword's wildcard")
        << QStringList{QStringLiteral("ca*"), QString(), QString()} << false
        << QStringLiteral("Keyword    #0\nExpression= ca(?:.*)|x\\1\nKeyword   = ca*");
}

// build() must report failure instead of throwing, and the report must match the row's text
// exactly.
void ExpressionBuilderTest::invalidKeywordReport()
{
    QFETCH(QStringList, keywords);
    QFETCH(bool, or1);
    QFETCH(QString, report);
    // build() takes a fixed array of three boxes, and every row supplies three entries.
    const std::array<QString, 3> boxes{keywords[0], keywords[1], keywords[2]};
    Slots s;
    const auto outcome = ExpressionBuilder::build(
        boxes, {}, {or1, false}, s.all(),
        expanderFor(boxes, {{QStringLiteral("car"), "(auto"}, {QStringLiteral("ca*"), "x\\1"}}));
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.report, report);
}

QTEST_GUILESS_MAIN(ExpressionBuilderTest)
#include "tst_expressionbuilder.moc"
