/*
 * Checks IndexQuery against trigram sets built by hand: which literal trigrams one
 * regular-expression alternative must contain, how expressions combine into a bitmask of candidate
 * blocks, and that case folding takes only two characters above ASCII down to ASCII. The expected
 * trigram codes come from Trigrams::ofText itself, so the tests follow its encoding instead of
 * fixing one.
 */
#include "indexquery.h"
#include "trigrams.h"

#include <QChar>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

// Code of the first trigram Trigrams::ofText gives for the first three bytes of text, so text
// needs at least three bytes.
uint32_t piece(const char* text)
{
    std::vector<uint32_t> pieces;
    Trigrams::ofText(QByteArrayView(text, 3), &pieces);
    return pieces.front();
}

// Expected sets are sorted because QCOMPARE on vectors compares in order, so requiredPieces must
// hand back its trigrams in ascending order; duplicates are kept.
std::vector<uint32_t> pieces(std::initializer_list<const char*> texts)
{
    std::vector<uint32_t> all;
    for (const char* text : texts)
        all.push_back(piece(text));
    std::sort(all.begin(), all.end());
    return all;
}

} // namespace

class TestIndexQuery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requiredPieces_data();
    void requiredPieces();
    void candidatesFollowTheJoins();
    void onlyKelvinAndLongSFoldToAscii();
};

void TestIndexQuery::requiredPieces_data()
{
    QTest::addColumn<QByteArray>("alternative");
    QTest::addColumn<bool>("hasPieces");
    QTest::addColumn<std::vector<uint32_t>>("expected");
    // "Widget" must yield the codes of its lower-case pieces; a dot or a (?:.*) run cuts the text,
    // and a piece shorter than three literal bytes, as "wi" or "ab", adds nothing.
    QTest::newRow("text") << QByteArray("Widget") << true << pieces({"wid", "idg", "dge", "get"});
    QTest::newRow("any run") << QByteArray("wid(?:.*)get") << true << pieces({"wid", "get"});
    QTest::newRow("one character") << QByteArray("wi.get") << true << pieces({"get"});
    QTest::newRow("escaped punctuation") << QByteArray("a\\-bc") << true << pieces({"a-b", "-bc"});
    QTest::newRow("too short") << QByteArray("ab(?:.*)cd") << false << std::vector<uint32_t>{};
    QTest::newRow("empty") << QByteArray() << false << std::vector<uint32_t>{};
    QTest::newRow("library escape") << QByteArray("\\d+abc") << false << std::vector<uint32_t>{};
    QTest::newRow("hex escape") << QByteArray("abc\\x41def") << false << std::vector<uint32_t>{};
    QTest::newRow("beyond ASCII") << QByteArray("caf\xc3\xa9" "bar") << true << pieces({"caf", "bar"});
    QTest::newRow("operator") << QByteArray("ab+cdef") << false << std::vector<uint32_t>{};
}

void TestIndexQuery::requiredPieces()
{
    QFETCH(QByteArray, alternative);
    QFETCH(bool, hasPieces);
    QFETCH(std::vector<uint32_t>, expected);
    std::vector<uint32_t> got;
    QCOMPARE(IndexQuery::requiredPieces(alternative, &got), hasPieces);
    // got is compared only when pieces are expected; on false its contents are left unchecked.
    if (hasPieces)
        QCOMPARE(got, expected);
}

void TestIndexQuery::candidatesFollowTheJoins()
{
    constexpr int Bits = 12;
    // One 64-bit word per bucket, 4096 buckets, one bit per block; holds ORs a text's block bits
    // into the bucket of every trigram it has.
    std::vector<uint64_t> words(size_t(1) << Bits, 0);
    const auto holds = [&](const char* text, uint64_t blocks) {
        std::vector<uint32_t> all;
        Trigrams::ofText(text, &all);
        for (const uint32_t p : all)
            words[Trigrams::bucket(p, Bits)] |= blocks;
    };
    // bolt lies in blocks 0 and 1, nut in 1 and 2, washer in 3: bolt AND nut gives 0b0010, bolt OR
    // washer gives 0b0011 | 0b1000 = 0b1011, and "no", too short for a trigram, leaves washer's
    // 0b1000.
    holds("bolt", 0b0011);
    holds("nut", 0b0110);
    holds("washer", 0b1000);
    // Slots are joined by AND, the alternatives of a slot by OR.
    QCOMPARE(IndexQuery::ofExpressions({"bolt", "nut"}).candidates(words.data(), 1, Bits), uint64_t(0b0010));
    QCOMPARE(IndexQuery::ofExpressions({"bolt|washer"}).candidates(words.data(), 1, Bits), uint64_t(0b1011));
    // A slot that hasPieces nothing narrows nothing.
    QCOMPARE(IndexQuery::ofExpressions({"no", "washer"}).candidates(words.data(), 1, Bits), uint64_t(0b1000));
    // An alternative with no trigram, like "n.", lets any block match, so its whole slot cannot
    // narrow.
    QVERIFY(!IndexQuery::ofExpressions({"bolt|n."}).narrows());
}

// The index reads every record's Kelvin sign as k and long s as s; any other character that case
// folding took to ASCII would have to be read so too.
void TestIndexQuery::onlyKelvinAndLongSFoldToAscii()
{
    // Surrogate code points are no characters and are skipped; the failure message gives the code
    // point in hex.
    for (char32_t u = 0x80; u <= 0x1FFFF; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF)
            continue;
        const char32_t folded = QChar::toCaseFolded(u);
        if (folded < 0x80)
            QVERIFY2(u == 0x212A || u == 0x17F, qPrintable(QString::number(uint(u), 16)));
    }
}

QTEST_GUILESS_MAIN(TestIndexQuery)
#include "tst_indexquery.moc"
