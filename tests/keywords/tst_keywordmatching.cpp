/*
 * Tests matching with RegularExpression. The calls come in a fixed order: SetExpression, then any
 * case or limit setting, then ParseExpression (0 means compiled), then SetStringToMatch with
 * Search, or match on a record. Translated keywords are checked against records with known
 * answers, including multibyte and invalid UTF-8 text. Pathological synonyms must end in
 * LimitExceeded and a progress check that gives up must give Abandoned. Plain keywords take a path
 * of their own (isKeywordMatched) that does not need the library's match limit. That path must
 * fold case the same way as the library for every cased Unicode character.
 */
#include "expressionbuilder.h"
#include "regularexpression.h"

#include <QTest>

// A keyword, translated and compiled as a search compiles it, against records with known answers.
class KeywordMatchingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oracle_data();
    void oracle();
    void pathologicalSynonymsGiveUp_data();
    void pathologicalSynonymsGiveUp();
    void invalidUtf8PatternIsRefused();
    void freeExpressionsKeepTheirMeaning_data();
    void freeExpressionsKeepTheirMeaning();
    void progressCheckCanAbandonATest();
    void keywordsAreDecidedWithoutTheLibrary_data();
    void keywordsAreDecidedWithoutTheLibrary();
    void caseFoldingAgreesWithTheLibrary();
};

void KeywordMatchingTest::oracle_data()
{
    QTest::addColumn<QByteArray>("keyword");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("matches");

    // Builds one row; the record is a QByteArray so rows can hold NUL bytes.
    auto row = [](const char* name, const char* keyword, bool matchCase, const QByteArray& record, bool matches) {
        QTest::newRow(name) << QByteArray(keyword) << matchCase << record << matches;
    };
    row("part of a word", "car", true, "Sidecar 12.50", true);
    row("case differs, match case on", "car", true, "CARBON 3.00", false);
    row("case differs, match case off", "car", false, "CARBON 3.00", true);
    row("star spans", "c*t", true, "cart", true);
    row("star spans none", "c*t", true, "ct", true);
    row("question needs one", "c?t", true, "ct", false);
    row("question one", "c?t", true, "cut", true);
    // The literal is split because a hex escape takes every following hex digit, and "\xa9e" would
    // be read as one escape.
    row("star spans multibyte", "k*e", true, "k\xc3\xa9\xc3\xa9" "e", true);
    // A question mark becomes a dot, which matches the two-byte é as one character, so a dot
    // counts characters, not bytes.
    row("question is one character not one byte", "caf?", true, "caf\xc3\xa9", true);
    row("question on two-byte char then end", "caf?x", true, "caf\xc3\xa9x", true);
    row("dot is literal", "1.5", true, "1x5", false);
    row("dot literal match", "1.5", true, "size 1.5 m", true);
    row("plus literal", "1+1", true, "1+1=2", true);
    row("plus not repetition", "1+1", true, "11", false);
    row("brackets literal", "[x]", true, "a [x] b", true);
    row("brackets not a class", "[x]", true, "x", false);
    row("caret literal", "^a", true, "b^a", true);
    row("dollar literal", "5$", true, "costs 5$ each", true);
    row("pipe literal", "a|b", true, "b", false);
    row("pipe literal match", "a|b", true, "a|b", true);
    row("accent case-insensitive", "\xc3\xa9t\xc3\xa9", false, "\xc3\x89T\xc3\x89 2024", true);
    row("accent case-sensitive", "\xc3\xa9t\xc3\xa9", true, "\xc3\x89T\xc3\x89 2024", false);
    row("invalid utf8 before keyword", "pump", true, "\xff\xfe pump 9.99", true);
    row("invalid utf8 inside record", "pump", false, "PU\xc3 MP pump\x80", true);
    row("invalid utf8 bytes not matched by literal", "pump", true, "pu\xffmp", false);
    // The length argument keeps the embedded NUL; a plain const char* would end the record at it.
    row("nul bytes", "oil", true, QByteArray("a\0b oil", 7), true);
    row("blanks only keyword", "  ", true, "a  b", true);
    row("blanks only keyword absent", "  ", true, "a b", false);
    row("star alone matches empty", "*", true, "", true);
    row("backslash escape is the engine's", "\\d", true, "item 7", true);
    row("backslash escape no digit", "\\d", true, "item", false);
}

// Match case on means the slot is not case-insensitive.
void KeywordMatchingTest::oracle()
{
    QFETCH(QByteArray, keyword);
    QFETCH(bool, matchCase);
    QFETCH(QByteArray, record);
    QFETCH(bool, matches);

    RegularExpression slot;
    slot.SetExpression(TranslateKeyword(keyword));
    slot.setCaseInsensitive(!matchCase);
    QCOMPARE(slot.ParseExpression(), 0);
    slot.SetStringToMatch(record);
    QCOMPARE(slot.Search(), matches);
}

void KeywordMatchingTest::pathologicalSynonymsGiveUp_data()
{
    QTest::addColumn<QByteArray>("synonym");
    QTest::addColumn<QByteArray>("record");
    // 32766 bytes of 'a'. The nested or overlapping repetitions below backtrack so heavily that no
    // limit-bound search can finish.
    const QByteArray as(32766, 'a');
    QTest::newRow("nested repetition") << QByteArray("(a+)+$") << QByteArray(as + 'b');
    QTest::newRow("overlapping classes") << QByteArray("\\w*\\w*\\w*c") << as;
    QTest::newRow("nested star over dot") << QByteArray("(.*a){12}x") << as;
}

void KeywordMatchingTest::pathologicalSynonymsGiveUp()
{
    QFETCH(QByteArray, synonym);
    QFETCH(QByteArray, record);
    RegularExpression slot;
    // The "zzz|" prefix puts the synonym in an alternation, as build() does after a keyword.
    slot.SetExpression("zzz|" + synonym);
    QCOMPARE(slot.ParseExpression(), 0);
    slot.SetStringToMatch(record);
    // The record cannot be decided within the limits: it is reported, never matched, never hangs.
    QVERIFY(!slot.Search());
    QCOMPARE(slot.lastOutcome(), MatchOutcome::LimitExceeded);
}

// Byte 0xFF never occurs in valid UTF-8, so compiling fails and leaves error text.
void KeywordMatchingTest::invalidUtf8PatternIsRefused()
{
    RegularExpression slot;
    slot.SetExpression("abc\xff");
    QVERIFY(slot.ParseExpression() != 0);
    QVERIFY(!slot.errorText().isEmpty());
}

void KeywordMatchingTest::freeExpressionsKeepTheirMeaning_data()
{
    // A free expression is matched behind a progress callout: what it matches must not change.
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("matches");
    // "free" means the expression is not keyword-matched, so the library decides it.
    QTest::addColumn<bool>("free"); // else text and escapes alone, decided in one pass
    QTest::newRow("every alternative") << QByteArray("zzz|ket\\w+") << QByteArray("a kettle") << true << true;
    QTest::newRow("start anchor") << QByteArray("^ket\\w") << QByteArray("a kettle") << false << true;
    QTest::newRow("start anchor, at the start")
        << QByteArray("^ket\\w") << QByteArray("kettle") << true << true;
    QTest::newRow("back reference") << QByteArray("(\\w)\\1") << QByteArray("kettle") << true << true;
    QTest::newRow("look-behind") << QByteArray("(?<=a )\\w+") << QByteArray("a kettle") << true << true;
    // \Q without \E quotes to the end, so the '|' is literal, as the next row confirms.
    QTest::newRow("open quote") << QByteArray("\\Qa|b") << QByteArray("xa|b") << true << true;
    QTest::newRow("open quote, alternation quoted")
        << QByteArray("\\Qa|b") << QByteArray("a") << false << true;
    QTest::newRow("escaped backslash at the end")
        << QByteArray("a\\\\") << QByteArray("a\\") << true << false;
    QTest::newRow("extended syntax, comment at the end")
        << QByteArray("(?x) k e t \\w # a kettle") << QByteArray("kettle") << true << true;
    QTest::newRow("extended syntax, comment at the end, absent")
        << QByteArray("(?x) k e t \\d # a kettle") << QByteArray("kettle") << false << true;
}

void KeywordMatchingTest::freeExpressionsKeepTheirMeaning()
{
    QFETCH(QByteArray, expression);
    QFETCH(QByteArray, record);
    QFETCH(bool, matches);
    QFETCH(bool, free);
    RegularExpression slot;
    slot.SetExpression(expression);
    QCOMPARE(slot.ParseExpression(), 0);
    QCOMPARE(!slot.isKeywordMatched(), free);
    // The check always returns true, so the match runs to its end and only its result is compared.
    int checks = 0;
    slot.setProgressCheck([&checks] { return ++checks > 0; });
    QCOMPARE(slot.match(record), matches ? MatchOutcome::Match : MatchOutcome::NoMatch);
}

void KeywordMatchingTest::progressCheckCanAbandonATest()
{
    // Quadratic in the record's length, and never near the match limit: only the check can end it early.
    RegularExpression slot;
    slot.SetExpression("(\\w+\\s)+kettle");
    QCOMPARE(slot.ParseExpression(), 0);
    // 20 bytes repeated 1600 times gives 32000 bytes without "kettle", so the group keeps failing
    // and retrying.
    const QByteArray record = QByteArray("walnut table 12 pcs ").repeated(1600);
    int checks = 0;
    // The fifth call returns false and the match stops there, so the check is called exactly 5
    // times.
    slot.setProgressCheck([&checks] { return ++checks < 5; });
    QCOMPARE(slot.match(record), MatchOutcome::Abandoned);
    QCOMPARE(checks, 5);
    // Without a check the same test runs to its end.
    slot.setProgressCheck({});
    QCOMPARE(slot.match(record + "kettle"), MatchOutcome::Match);
}

// Star-heavy keywords on 32000-byte records would need far more than 10 steps of backtracking. The
// right answer shows that the keyword path decided them. Example: "*a*cb" matches because the
// record starts with "aacb".
void KeywordMatchingTest::keywordsAreDecidedWithoutTheLibrary_data()
{
    QTest::addColumn<QByteArray>("keyword");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("matches");
    const QByteArray as(32000, 'a');
    QTest::newRow("**kettle, long") << QByteArray("**kettle") << QByteArray(as + " kettle") << true;
    QTest::newRow("**kettle, long, absent") << QByteArray("**kettle") << QByteArray(as + " kettl") << false;
    QTest::newRow("*a*cb") << QByteArray("*a*cb") << QByteArray("aacb" + as + "c") << true;
    QTest::newRow("*a*cb absent") << QByteArray("*a*cb") << QByteArray("aac" + as + "c") << false;
    QTest::newRow("many pieces") << QByteArray("a*a*a*a*a*a*a*a*b") << as << false;
    QTest::newRow("? in pieces") << QByteArray("a?a*?b?") << QByteArray(as + "xbx") << true;
}

void KeywordMatchingTest::keywordsAreDecidedWithoutTheLibrary()
{
    QFETCH(QByteArray, keyword);
    QFETCH(QByteArray, record);
    QFETCH(bool, matches);
    // Each row is checked with match case both on and off.
    for (const bool caseless : {false, true}) {
        RegularExpression slot;
        slot.SetExpression(TranslateKeyword(keyword));
        slot.setCaseInsensitive(caseless);
        // The library's limits are set so low that it could decide nothing here.
        slot.setMatchLimit(10);
        QCOMPARE(slot.ParseExpression(), 0);
        // Confirms the translated keyword took the keyword path, not the library.
        QVERIFY(slot.isKeywordMatched());
        slot.SetStringToMatch(record);
        QCOMPARE(slot.Search(), matches);
        QCOMPARE(slot.lastOutcome(), matches ? MatchOutcome::Match : MatchOutcome::NoMatch);
    }
}

// Code points 0xD800 to 0xDFFF are skipped because they cannot be encoded in UTF-8. A character is
// kept when case folding, lowering or raising changes it.
void KeywordMatchingTest::caseFoldingAgreesWithTheLibrary()
{
    // Every character with another case: the keyword matcher finds, without regard to case, the
    // characters the library finds for the same character written as an expression of its own.
    QList<char32_t> cased;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if ((c < 0xD800 || c > 0xDFFF) &&
            (QChar::toCaseFolded(c) != c || QChar::toLower(c) != c || QChar::toUpper(c) != c))
            cased.append(c);
    }
    QByteArray subject;
    // Every character is followed by a space, so each UTF-8 sequence starts at its own known
    // offset.
    for (const char32_t c : cased)
        subject += QString::fromUcs4(&c, 1).toUtf8() + ' ';
    // Collects the start offset of each successive match. The search resumes at the match end, or
    // one byte later after an empty match so the loop always advances.
    const auto places = [&](RegularExpression& slot) {
        QList<qsizetype> found;
        qsizetype from = 0, start = 0, end = 0;
        while (from < subject.size() && slot.match(subject, from, &start, &end) == MatchOutcome::Match) {
            found.append(start);
            from = end > from ? end : from + 1;
        }
        return found;
    };
    int differing = 0;
    for (const char32_t c : cased) {
        const QByteArray character = QString::fromUcs4(&c, 1).toUtf8();
        RegularExpression keyword, library;
        keyword.SetExpression(character);
        // The non-capturing group makes the same character a free expression that the library
        // decides, as the check below asserts.
        library.SetExpression("(?:" + character + ")");
        keyword.setCaseInsensitive(true);
        library.setCaseInsensitive(true);
        QCOMPARE(keyword.ParseExpression(), 0);
        QCOMPARE(library.ParseExpression(), 0);
        QVERIFY(keyword.isKeywordMatched() && !library.isKeywordMatched());
        // Only the first ten differing characters are logged; the count still covers all of them,
        // and any difference fails the test.
        if (places(keyword) != places(library) && ++differing <= 10)
            qWarning("U+%04X folds differently", unsigned(c));
    }
    QCOMPARE(differing, 0);
}

QTEST_GUILESS_MAIN(KeywordMatchingTest)
#include "tst_keywordmatching.moc"
