#include "matchhighlighter.h"
#include "recordtext.h"
#include "regularexpression.h"

#include <QTest>

namespace {

// The search's keywords in a few characters: cases "c.." checks box 1's match case, joins "&|" is
// AND between keyword 1 and 2 and OR between 2 and 3.
KeywordSnapshot snapshot(const QStringList& keywords, const QString& cases = {}, const QString& joins = {})
{
    KeywordSnapshot s;
    for (int i = 0; i < 3; ++i) {
        s.keywords[i] = keywords.value(i);
        s.matchCase[i] = i < cases.size() && cases[i] == QLatin1Char('c');
    }
    for (int j = 0; j < 2; ++j)
        s.andJoin[j] = j >= joins.size() || joins[j] == QLatin1Char('&');
    return s;
}

// "car=auto|motor" lines.
SynonymTable table(const QStringList& entries)
{
    SynonymTable synonyms;
    for (const QString& entry : entries)
        synonyms[entry.section(QLatin1Char('='), 0, 0).toUtf8()] =
            entry.section(QLatin1Char('='), 1).toUtf8();
    return synonyms;
}

// The text with each span between brackets: "[Red] car".
QString marked(const QString& text, const QList<HighlightSpan>& spans)
{
    QString out;
    qsizetype at = 0;
    for (const HighlightSpan& span : spans) {
        out += text.mid(at, span.start - at) + QLatin1Char('[') + text.mid(span.start, span.length) +
               QLatin1Char(']');
        at = span.end();
    }
    return out + text.mid(at);
}

} // namespace

// The parts of a record drawn highlighted, for the keywords, match cases, joins and synonyms of a
// search, on records as the grid shows them (UTF-8 or Windows-1252).
class MatchHighlighterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void spans_data();
    void spans();
    void spansAreInUtf16Units();
    void firstKeywordAlone_data();
    void firstKeywordAlone();
    void clipToALine_data();
    void clipToALine();
    void paintDuringAScanTestLeavesTheScanAlone();
    void pathologicalRecordStaysCheap();
};

void MatchHighlighterTest::spans_data()
{
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<QString>("cases");
    QTest::addColumn<QString>("joins");
    QTest::addColumn<QStringList>("synonyms");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char* name, const QStringList& keywords, const char* cases, const char* joins,
                        const QStringList& synonyms, const QByteArray& record, const char* expected) {
        QTest::newRow(name) << keywords << QString::fromLatin1(cases) << QString::fromLatin1(joins)
                            << synonyms << record << QString::fromUtf8(expected);
    };
    // Literal keywords, every place they are found.
    row("literal, case off", {"red"}, "", "", {}, "Red car, red bus", "[Red] car, [red] bus");
    row("literal, case on", {"red"}, "c", "", {}, "Red car, red bus", "Red car, [red] bus");
    row("part of a word", {"car"}, "", "", {}, "Sidecar 12.50", "Side[car] 12.50");
    row("escaped characters stand for themselves", {"1.5"}, "", "", {}, "125 or 1.5 l", "125 or [1.5] l");
    row("no match draws nothing", {"blue"}, "", "", {}, "red car", "red car");
    row("accent, case off", {"café"}, "", "", {}, "CAFÉ au lait", "[CAFÉ] au lait");
    row("accent, case on", {"café"}, "c", "", {}, "CAFÉ au lait, café", "CAFÉ au lait, [café]");
    // Wildcards: "?" is one character inside a piece; "*" splits the keyword into pieces, each drawn
    // inside the stretch its match covers.
    row("question mark", {"c?t"}, "", "", {}, "cut ct cat", "[cut] ct [cat]");
    row("question mark on a two-byte character", {"caf?"}, "", "", {}, "café", "[café]");
    row("star draws the pieces, not the run", {"c*t"}, "", "", {}, "a cart", "a [c]ar[t]");
    row("star takes all it can", {"red*car"}, "", "", {}, "red apple, red car, red",
        "[red] apple, [red] [car], red");
    row("star, pieces in the wrong order", {"red*car"}, "", "", {}, "car red", "car red");
    row("three pieces", {"a*b*c"}, "c", "", {}, "xa yb zc wa", "x[a] y[b] z[c] wa");
    row("leading and trailing stars", {"*car*"}, "", "", {}, "Sidecar", "Side[car]");
    row("star alone draws nothing", {"*"}, "", "", {}, "anything", "anything");
    row("star and question mark", {"k?t*le"}, "", "", {}, "Kettle", "[Ket]t[le]");
    // Synonyms: every hit, by their own expression syntax, with the keyword's case.
    row("synonyms, case off", {"car"}, "", "", {"car=auto|motor"}, "Auto, car and motorbike",
        "[Auto], [car] and [motor]bike");
    row("synonyms, case on", {"car"}, "c", "", {"car=auto|motor"}, "Auto, car and motorbike",
        "Auto, [car] and [motor]bike");
    row("synonym expression syntax", {"color"}, "", "", {"color=col(o|ou)r"}, "Colour chart",
        "[Colour] chart");
    row("synonym table key is case-sensitive", {"Car"}, "", "", {"car=auto"}, "Car auto", "[Car] auto");
    row("synonyms of a wildcard keyword", {"ket*le"}, "", "", {"ket*le=kettle|teapot"}, "teapot kettle",
        "[teapot] [kettle]");
    row("synonym hits leftmost first", {"car"}, "", "", {"car=motor|auto"}, "auto motor", "[auto] [motor]");
    // The keyword's "*" is no group: the search refuses such a synonym, and nothing of it is drawn.
    row("synonym referring to a group it does not have", {"c*"}, "", "", {"c*=z\\1"}, "zz abc d", "zz abc d");
    row("each synonym's back-reference is its own", {"ket*"}, "", "", {"ket*=(ab)\\1|(cd)\\1"}, "abab cdcd",
        "[abab] [cdcd]");
    row("synonym matching the empty text draws nothing", {"car"}, "", "", {"car=x*"}, "car", "[car]");
    // Slots: AND and OR, the case of an OR group from its first keyword.
    row("AND, second slot did not match", {"red", "blue"}, "", "&", {}, "red car", "[red] car");
    row("AND, both matched", {"red", "car"}, "", "&", {}, "red car", "[red] [car]");
    row("OR, only one matched", {"red", "green"}, "", "|", {}, "green car", "[green] car");
    row("OR group takes the first keyword's case", {"red", "car"}, "c.", "|", {}, "Red Car, red car",
        "Red Car, [red] [car]");
    row("AND group has its own case", {"red", "car"}, "c.", "&", {}, "Red Car, red car",
        "Red [Car], [red] [car]");
    row("keywords after an empty box are not in use", {"red", "", "car"}, "", "&&", {}, "red car",
        "[red] car");
    row("overlapping hits drawn as one", {"ab", "bc"}, "", "|", {}, "abc", "[abc]");
    // Records that are not UTF-8 are Windows-1252, matched and drawn by their characters.
    row("Windows-1252 record", {"crème"}, "", "", {}, "Caf\xe9 cr\xe8me", "Café [crème]");
    row("Windows-1252 record, case off", {"CRÈME"}, "", "", {},
        "cr\xe8me br\xfbl\xe9"
        "e",
        "[crème] brûlée");
    row("Windows-1252 euro sign", {"€"}, "", "", {}, "9,99 \x80 net", "9,99 [€] net");
    row("Windows-1252 bytes as UTF-8 do not match", {"Ã©"}, "", "", {}, "caf\xc3\xa9", "café");
}

void MatchHighlighterTest::spans()
{
    QFETCH(QStringList, keywords);
    QFETCH(QString, cases);
    QFETCH(QString, joins);
    QFETCH(QStringList, synonyms);
    QFETCH(QByteArray, record);
    QFETCH(QString, expected);

    const MatchHighlighter highlighter(snapshot(keywords, cases, joins), table(synonyms));
    const QString shown = RecordText::decode(record);
    QCOMPARE(marked(shown, highlighter.spans(shown)), expected);
}

void MatchHighlighterTest::spansAreInUtf16Units()
{
    // A character beyond 16 bits is two units of the text shown, three-byte ones are one.
    const MatchHighlighter highlighter(snapshot({"red"}), {});
    const QString shown = QStringLiteral("😀 € red 😀red");
    const QList<HighlightSpan> spans = highlighter.spans(shown);
    QCOMPARE(spans, (QList<HighlightSpan>{{5, 3}, {11, 3}}));
    QCOMPARE(marked(shown, spans), QStringLiteral("😀 € [red] 😀[red]"));
}

void MatchHighlighterTest::firstKeywordAlone_data()
{
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<QString>("joins");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("holds");

    QTest::newRow("first keyword") << QStringList{"red", "car"} << QStringLiteral("&")
                                   << QByteArray("a red bus") << true;
    QTest::newRow("only the second") << QStringList{"red", "car"} << QStringLiteral("&")
                                     << QByteArray("a blue car") << false;
    QTest::newRow("only the OR partner")
        << QStringList{"red", "car"} << QStringLiteral("|") << QByteArray("a car") << false;
    QTest::newRow("by a synonym") << QStringList{"sofa"} << QString() << QByteArray("Couch, leather") << true;
    QTest::newRow("wildcard keyword")
        << QStringList{"s*fa"} << QString() << QByteArray("Settee, leather") << false;
    QTest::newRow("Windows-1252 text as UTF-8")
        << QStringList{"crème"} << QString() << QByteArray("cr\xc3\xa8me") << true;
}

void MatchHighlighterTest::firstKeywordAlone()
{
    QFETCH(QStringList, keywords);
    QFETCH(QString, joins);
    QFETCH(QByteArray, record);
    QFETCH(bool, holds);
    const MatchHighlighter highlighter(snapshot(keywords, {}, joins), table({"sofa=couch|settee"}));
    QCOMPARE(highlighter.holdsFirstKeyword(record), holds);
    QVERIFY(!MatchHighlighter().holdsFirstKeyword(record));
}

void MatchHighlighterTest::clipToALine_data()
{
    QTest::addColumn<qsizetype>("start");
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<QList<HighlightSpan>>("expected");

    // Spans at 2..5 and 8..10 of some text.
    QTest::newRow("whole text") << qsizetype(0) << qsizetype(20) << QList<HighlightSpan>{{2, 3}, {8, 2}};
    QTest::newRow("line cuts the first")
        << qsizetype(3) << qsizetype(10) << QList<HighlightSpan>{{0, 2}, {5, 2}};
    QTest::newRow("line between them") << qsizetype(5) << qsizetype(3) << QList<HighlightSpan>{};
    QTest::newRow("line inside one") << qsizetype(8) << qsizetype(1) << QList<HighlightSpan>{{0, 1}};
    QTest::newRow("visible part ends inside") << qsizetype(0) << qsizetype(4) << QList<HighlightSpan>{{2, 2}};
}

void MatchHighlighterTest::clipToALine()
{
    QFETCH(qsizetype, start);
    QFETCH(qsizetype, length);
    QFETCH(QList<HighlightSpan>, expected);
    QCOMPARE(MatchHighlighter::clip({{2, 3}, {8, 2}}, start, length), expected);
}

void MatchHighlighterTest::paintDuringAScanTestLeavesTheScanAlone()
{
    // The scan's slot for "car" with a synonym is a library expression; while it tests a record, its
    // progress check lets the window repaint, and the repaint highlights rows with the same keyword.
    RegularExpression slot;
    slot.SetExpression("car|auto(mobile)?");
    slot.setCaseInsensitive(true);
    QCOMPARE(slot.ParseExpression(), 0);
    const MatchHighlighter highlighter(snapshot({"car"}), table({"car=auto(mobile)?"}));
    int paints = 0;
    slot.setProgressCheck([&] {
        const QString row = QStringLiteral("Automobile and car");
        if (marked(row, highlighter.spans(row)) == QStringLiteral("[Automobile] and [car]"))
            ++paints;
        return true;
    });
    const QByteArray record = "x y z an automobile";
    qsizetype start = 0;
    qsizetype end = 0;
    QCOMPARE(slot.match(record, 0, &start, &end), MatchOutcome::Match);
    QVERIFY(paints > 0);
    QCOMPARE(record.mid(start, end - start), QByteArray("automobile"));
}

void MatchHighlighterTest::pathologicalRecordStaysCheap()
{
    // A record of nothing but hits: the walk stops after MaxMatches of them.
    const MatchHighlighter highlighter(snapshot({"a"}), {});
    const QString shown(100'000, QLatin1Char('a'));
    const QList<HighlightSpan> spans = highlighter.spans(shown);
    QCOMPARE(spans.size(), 1);
    QCOMPARE(spans.front().start, 0);
    QCOMPARE(spans.front().length, MatchHighlighter::MaxMatches);
}

QTEST_APPLESS_MAIN(MatchHighlighterTest)
#include "tst_matchhighlighter.moc"
