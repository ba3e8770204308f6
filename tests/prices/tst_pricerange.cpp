// The price range of a search: which records' prices lie in it, under each set of price symbols,
// and which bounds are refused before a search.
#include "pricerange.h"
#include "recordtext.h"

#include <QLocale>
#include <QTest>

namespace {

// Turns a decimal price into the engine's fixed-point integer by rounding half away from zero. A
// product that floating point lands just under a whole number, such as 1998.9999, still gives 1999
// rather than being truncated to 1998.
constexpr qint64 price(double value)
{
    return qint64(value * PriceEngine::Scale + (value >= 0 ? 0.5 : -0.5));
}

} // namespace

class TestPriceRange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void holdsPriceOf_data();
    void holdsPriceOf();
    void bytesAgreeWithText_data();
    void bytesAgreeWithText();
    void read_data();
    void read();
};

void TestPriceRange::initTestCase()
{
    // Fixes the default locale for the whole run, so anything built from a default QLocale sees
    // U.S. conventions whatever the machine running the tests is set to.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestPriceRange::holdsPriceOf_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("symbols"); // decimal, thousands, currency: three characters
    QTest::addColumn<double>("minimum");  // negative: no bound
    QTest::addColumn<double>("maximum");
    QTest::addColumn<bool>("inRange");

    const QString us = QStringLiteral(".,$");
    QTest::newRow("inside") << QByteArray("Kettle, steel $24.50") << us << 10.0 << 50.0 << true;
    QTest::newRow("lower bound included") << QByteArray("Kettle $10.00") << us << 10.0 << 50.0 << true;
    QTest::newRow("upper bound included") << QByteArray("Kettle $50.00") << us << 10.0 << 50.0 << true;
    // Both bounds are inclusive, and one cent past either side is out: 50.01 fails a maximum of
    // 50, and 9.99 fails a minimum of 10.
    QTest::newRow("a cent above") << QByteArray("Kettle $50.01") << us << 10.0 << 50.0 << false;
    QTest::newRow("a cent below") << QByteArray("Kettle $9.99") << us << 10.0 << 50.0 << false;
    QTest::newRow("lower bound only") << QByteArray("Kettle $900.00") << us << 10.0 << -1.0 << true;
    QTest::newRow("upper bound only") << QByteArray("Kettle $0.50") << us << -1.0 << 1.0 << true;
    // A record with no price is out even when the range is open below and very wide above, so a
    // missing price is never taken as zero.
    QTest::newRow("no price never matches") << QByteArray("Kettle, steel") << us << -1.0 << 1e9 << false;
    // A currency symbol alone does not make a price; digits must follow.
    QTest::newRow("a symbol without digits is no price") << QByteArray("Kettle $ each") << us << -1.0 << 1e9
                                                         << false;
    // An equal minimum and maximum make an exact check: the thousands separator is skipped, so
    // 1,234.50 must read as 1234.5.
    QTest::newRow("thousands separators dropped") << QByteArray("Range $1,234.50") << us << 1234.5 << 1234.5
                                                  << true;
    // Both 2.0 and 19.99 hold the decimal symbol; the exact range on 19.99 shows that the later
    // number is the price taken.
    QTest::newRow("last decimal symbol decides") << QByteArray("v2.0 kettle 19.99") << us << 19.99 << 19.99
                                                 << true;
    // A whole number after the currency symbol counts as a price with no decimals.
    QTest::newRow("currency symbol without decimals") << QByteArray("Kettle $12 each") << us << 12.0 << 12.0
                                                      << true;
    // Symbols other than the locale's: the records' decimal comma is read as a decimal point.
    QTest::newRow("decimal comma, point thousands") << QByteArray("Kessel 1.234,50 EUR") << QStringLiteral(",.E")
                                                    << 1234.5 << 1234.5 << true;
    // With a comma as the decimal symbol, 60,00 reads as sixty, which is above the maximum of 50.
    QTest::newRow("decimal comma, too high") << QByteArray("Kessel 60,00") << QStringLiteral(",.E") << 10.0 << 50.0
                                             << false;
    // The same check runs on a record in a single-byte encoding and on one in UTF-8, each with a
    // non-ASCII currency symbol in the settings; both must yield their price.
    QTest::newRow("Windows-1252 record, pound sign") << QByteArray("Th\xe9i\xe8re \xa3" "12 la pi\xe8" "ce")
                                                     << QStringLiteral(".,\u00a3") << 12.0 << 12.0 << true;
    QTest::newRow("UTF-8 record, euro sign") << QByteArray("Th\xc3\xa9i\xc3\xa8re \xe2\x82\xac" "17")
                                             << QStringLiteral(".,\u20ac") << 15.0 << 18.0 << true;
}

void TestPriceRange::holdsPriceOf()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, symbols);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(bool, inRange);

    PriceEngine engine;
    // The row's three characters go to the decimal, thousands and currency settings in that order,
    // and byteSymbols() is called only after all three are changed.
    engine.settings().decimalSymbol = symbols.at(0);
    engine.settings().thousandSeparator = symbols.at(1);
    engine.settings().currencySymbol = symbols.at(2);
    PriceRange range;
    // An unset optional bound leaves that side open; only a non-negative test value sets one.
    if (minimum >= 0)
        range.minimum = price(minimum);
    if (maximum >= 0)
        range.maximum = price(maximum);
    // holdsPriceOf receives the raw record bytes together with the engine's byte symbols, not
    // decoded text.
    QCOMPARE(range.holdsPriceOf(record, engine, engine.byteSymbols()), inRange);
}

void TestPriceRange::bytesAgreeWithText_data()
{
    QTest::addColumn<QString>("symbols"); // decimal, thousands, currency
    QTest::newRow("U.S.") << QStringLiteral(".,$");
    QTest::newRow("German, euro") << QStringLiteral(",.\u20ac");
    // The NUL only keeps the literal's three slots; removing it leaves two characters, decimal and
    // currency, with no thousands separator.
    QTest::newRow("pound, no separator") << QStringLiteral(".\0\u00a3").remove(QChar(0));
    // Four characters: the currency symbol is the last two letters.
    QTest::newRow("two-letter currency") << QStringLiteral(".,Fr");
    // The same character serves as both thousands and decimal symbol, so the byte and text scans
    // must split it the same way.
    QTest::newRow("separator equals decimal") << QStringLiteral("..$");
}

// The price found in a record's bytes is the one found in its text, whatever the bytes: random
// records over digits, the symbols, signs, blanks, UTF-8 and Windows-1252 letters.
void TestPriceRange::bytesAgreeWithText()
{
    QFETCH(QString, symbols);
    PriceEngine engine;
    // The string is split by its length. Three characters give decimal, thousands and currency.
    // Any other length leaves the thousands separator empty, and four characters give a two-letter
    // currency.
    engine.settings().decimalSymbol = symbols.left(1);
    engine.settings().thousandSeparator = symbols.size() == 3 ? symbols.mid(1, 1) : QString();
    engine.settings().currencySymbol = symbols.size() == 4 ? symbols.right(2) : symbols.right(1);
    // The pieces mix digits, both symbol sets, signs, blanks, letters, non-ASCII bytes in single-
    // and multi-byte forms, an over-long digit run and whole prices. Random joins of them
    // therefore make both well-formed and broken prices.
    const QList<QByteArray> pieces{"0", "1", "5", "9", "12", ".", ",", "$", "\xe2\x82\xac", "\xa3", "\xc2\xa3", "\xe9",
                                   "Fr", " ", "+", "-", "e", "x", "\x80", "123456789012345678901234",
                                   "Kettle, steel ", "24.50", "1234567.89", "12345678.90"};
    // Taken once, outside the loop, for all 20000 records.
    const PriceEngine::ByteSymbols byteSymbols = engine.byteSymbols();
    // A fixed seed and a linear congruential step produce the same 20000 records on every run, so
    // any failure repeats.
    quint32 state = 7;
    for (int n = 0; n < 20000; ++n) {
        QByteArray record;
        state = state * 1664525u + 1013904223u;
        // The top four bits give a length of 0 to 15 pieces, so empty records are tested too.
        const int length = int(state >> 28);
        for (int i = 0; i < length; ++i) {
            state = state * 1664525u + 1013904223u;
            // The piece is picked from bits 16 and up because the low bits of this kind of
            // generator cycle with a short period.
            record += pieces[int((state >> 16) % quint32(pieces.size()))];
        }
        // The text path decodes the bytes with RecordText::decode first. The byte path must return
        // the same optional, including nullopt when no price is found.
        const std::optional<qint64> fromText = engine.findPriceValue(RecordText::decode(record));
        QCOMPARE(engine.findPriceValue(QByteArrayView(record), byteSymbols), fromText);
    }
}

void TestPriceRange::read_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("faultyBound"); // -1: accepted
    QTest::addColumn<double>("minimum");  // when accepted; negative: no bound
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("locale");

    // An empty error string marks an accepted row.
    const QString none;
    const QString us = QStringLiteral("en_US");
    // Builds the expected message. The example number follows the locale's own format, so the
    // German row passes 1.234,50.
    const auto notAPrice = [](const char* text, const char* box, const char* example = "1,234.50") {
        return QStringLiteral("'%1' in the Price %2 box is not a price: type a number such as %3.")
            .arg(QLatin1String(text), QLatin1String(box), QLatin1String(example));
    };
    // A blank or space-only box sets no bound. With both boxes blank the reading still holds a
    // range, just one with neither bound set.
    QTest::newRow("both blank: no range") << ""
                                          << " " << -1 << -1.0 << -1.0 << none << us;
    QTest::newRow("both bounds") << "10"
                                 << "50.5" << -1 << 10.0 << 50.5 << none << us;
    QTest::newRow("equal bounds") << "10"
                                  << "10.00" << -1 << 10.0 << 10.0 << none << us;
    // Blanks around the number are dropped and the group separator is read, giving 1000 with the
    // upper bound open.
    QTest::newRow("group separators and blanks") << " 1,000 "
                                                 << "" << -1 << 1000.0 << -1.0 << none << us;
    // faultyBound 0 blames the from box and 1 the to box. A refused reading holds no range, so its
    // minimum and maximum columns go unused.
    QTest::newRow("lower bound no number") << "ten"
                                           << "50" << 0 << 0.0 << 0.0 << notAPrice("ten", "from") << us;
    // The letter O typed in place of a zero is refused rather than read as 5.
    QTest::newRow("upper bound no number") << "10"
                                           << "5O" << 1 << 0.0 << 0.0 << notAPrice("5O", "to") << us;
    // Crossed bounds are blamed on the from box, and the message quotes both bounds as typed.
    QTest::newRow("from above to")
        << "50"
        << "10" << 0 << 0.0 << 0.0
        << "The lower price in the Price from box (50) is above the upper price in the "
           "Price to box (10)."
        << us;
    // Group separators count only where the locale writes them: anything else is a slip, not a price.
    QTest::newRow("groups of three, decimals") << "1,234,567.50"
                                               << "+2,000,000" << -1 << 1234567.5 << 2e6 << none << us;
    // In the U.S. locale a group separator must be followed by exactly three digits, so 1,5 is
    // refused, not read as 1.5 or 15.
    QTest::newRow("separator before two digits") << "1,5"
                                                 << "" << 0 << 0.0 << 0.0 << notAPrice("1,5", "from") << us;
    QTest::newRow("separators between single digits")
        << "1"
        << "1,2,3" << 1 << 0.0 << 0.0 << notAPrice("1,2,3", "to") << us;
    QTest::newRow("separator first") << ",5"
                                     << "" << 0 << 0.0 << 0.0 << notAPrice(",5", "from") << us;
    QTest::newRow("groups of two and one")
        << ""
        << "12,34,5" << 1 << 0.0 << 0.0 << notAPrice("12,34,5", "to") << us;
    QTest::newRow("separator last") << "1,000,"
                                    << "" << 0 << 0.0 << 0.0 << notAPrice("1,000,", "from") << us;
    QTest::newRow("separator in the decimals") << "1.000,5"
                                               << "" << 0 << 0.0 << 0.0 << notAPrice("1.000,5", "from") << us;
    // Four digits after a separator do not form a group.
    QTest::newRow("a group of four") << "1,0000"
                                     << "" << 0 << 0.0 << 0.0 << notAPrice("1,0000", "from") << us;
    QTest::newRow("German: point groups, comma decimals")
        << "1.234,5"
        << "2.000.000" << -1 << 1234.5 << 2e6 << none << QStringLiteral("de_DE");
    // In the German locale the point separates groups, and a single digit after it is no group.
    QTest::newRow("German: 1.5 is a slip")
        << "1.5"
        << "" << 0 << 0.0 << 0.0 << notAPrice("1.5", "from", "1.234,50") << QStringLiteral("de_DE");
    // In the Indian locale the groups before the last three digits are two wide. So 1,23,456 reads
    // as 123456, while 123,456 is refused.
    QTest::newRow("India: groups of two before the last three")
        << "1,23,456"
        << "" << -1 << 123456.0 << -1.0 << none << QStringLiteral("en_IN");
    QTest::newRow("India: 123,456 is not how it is written")
        << "123,456"
        << "" << 0 << 0.0 << 0.0 << notAPrice("123,456", "from") << QStringLiteral("en_IN");
}

void TestPriceRange::read()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, faultyBound);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(QString, error);
    QFETCH(QString, locale);

    // The engine is built from the row's locale, which decides the group and decimal symbols that
    // read() accepts.
    const PriceEngine engine{QLocale(locale)};
    const PriceRange::Reading reading = PriceRange::read(
        engine, from, to, QStringLiteral("the Price from box"), QStringLiteral("the Price to box"));
    QCOMPARE(reading.error, error);
    QCOMPARE(reading.faultyBound, faultyBound);
    // A range exists exactly when no bound is faulty.
    QCOMPARE(reading.range.has_value(), faultyBound < 0);
    if (!reading.range)
        return;
    // Each bound is compared as an optional: a negative expected value means that bound must be
    // unset.
    QCOMPARE(reading.range->minimum, minimum < 0 ? std::nullopt : std::optional<qint64>(price(minimum)));
    QCOMPARE(reading.range->maximum, maximum < 0 ? std::nullopt : std::optional<qint64>(price(maximum)));
    // isSet is true when at least one bound is present.
    QCOMPARE(reading.range->isSet(), minimum >= 0 || maximum >= 0);
}

QTEST_GUILESS_MAIN(TestPriceRange)
#include "tst_pricerange.moc"
