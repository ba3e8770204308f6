/*
 * Qt Test suite for PriceEngine and PriceFormatter covering rewriting a record, finding the price
 * in it, reading an amount as a fixed-point number and formatting one for a locale. Each `_data`
 * slot declares columns and adds rows, and QTest then runs the slot of the same name once per row,
 * which pulls the columns back out with QFETCH. initTestCase runs first and sets the default
 * locale to U.S. English, so engines built without a locale use ".", "," and "$". Amounts travel
 * as qint64 in ten-thousandths: readCurrency turns "1234.5" into 12345000, and PriceFormatter
 * turns 12345000 back into "1,234.50".
 */
#include "pricecases.h"
#include "priceengine.h"

#include <QTest>

using Operation = PriceEngine::Operation;

// Registers the types with Qt's meta-type system so they can be QTest columns carried in QVariant;
// without it addColumn<Operation> and addColumn<PriceCase> do not compile.
Q_DECLARE_METATYPE(PriceEngine::Operation)
Q_DECLARE_METATYPE(PriceCase)

class TestPriceEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every other slot.
    void initTestCase();

    void changeRecord_data();
    void changeRecord();
    void germanLocaleWithMatchingSymbols_data();
    void germanLocaleWithMatchingSymbols();
    void findPrice_data();
    void findPrice();
    void readCurrency_data();
    void readCurrency();
    void formatPrice_data();
    void formatPrice();
    void emptyAmountFailsOnlyWhereAPriceIs();
    void symbolsComeFromTheLocale();
};

void TestPriceEngine::initTestCase()
{
    // Every default-constructed PriceEngine below depends on this, including the "$" check at the
    // end of symbolsComeFromTheLocale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

namespace {

// Maps the single-character operation code of a PriceCase to the enum; any character other than
// '+', '-', 'x' and '/' selects Percentage.
PriceEngine::Operation operationOf(char symbol)
{
    switch (symbol) {
    case '+':
        return Operation::Addition;
    case '-':
        return Operation::Subtraction;
    case 'x':
        return Operation::Multiplication;
    case '/':
        return Operation::Division;
    default:
        return Operation::Percentage;
    }
}

} // namespace

// One record through findPrice, computeNewPrice and replacePrice under U.S. English and the
// default symbols "." "," "$".
void TestPriceEngine::changeRecord_data()
{
    QTest::addColumn<PriceCase>("priceCase");
    // One row per PriceCase, named by its name field.
    for (const PriceCase& priceCase : PriceCases())
        QTest::newRow(priceCase.name) << priceCase;
}

void TestPriceEngine::changeRecord()
{
    QFETCH(PriceCase, priceCase);

    PriceEngine engine;
    engine.settings().operation = operationOf(priceCase.operation);
    engine.settings().amountText = priceCase.amount;
    engine.settings().round = priceCase.round;
    // Free text is switched on exactly when the case supplies some.
    engine.settings().addFreeText = !priceCase.freeText.isEmpty();
    engine.settings().freeText = priceCase.freeText;
    QString changed = priceCase.record;
    // Stays empty unless a ConversionError is thrown, so a case whose error is empty expects
    // changeRecord to finish without throwing.
    QString thrown;
    try {
        engine.changeRecord(changed);
    } catch (const PriceEngine::ConversionError& failure) {
        thrown = failure.message;
    }
    QCOMPARE(thrown, priceCase.error);
    // The record is compared even after a throw, so a failing case's expected text states what the
    // record holds at that point.
    QCOMPARE(changed, priceCase.expected);
}

void TestPriceEngine::germanLocaleWithMatchingSymbols_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("expected");

    // The symbol's own blank stays in the record and the new price brings none.
    QTest::newRow("+10") << Operation::Addition << "10"
                         << QStringLiteral("Widget, blau 1.244,50 € pro Stück");
    // Percentage yields that percent of the price: 1234,50 × 50 / 100 = 617,25, not a reduction by
    // 50 percent.
    QTest::newRow("50%") << Operation::Percentage << "50"
                         << QStringLiteral("Widget, blau 617,25 € pro Stück");
    // The amount uses the German decimal comma and means 2.5, giving 1234,50 × 2,5 = 3.086,25.
    QTest::newRow("x2,5") << Operation::Multiplication << "2,5"
                          << QStringLiteral("Widget, blau 3.086,25 € pro Stück");
    // 1234,50 − 2000 = −765,50, written with a leading minus, as formatPrice expects for the
    // German locale.
    QTest::newRow("minus turns negative")
        << Operation::Subtraction << "2000" << QStringLiteral("Widget, blau -765,50 € pro Stück");
}

void TestPriceEngine::germanLocaleWithMatchingSymbols()
{
    QFETCH(Operation, operation);
    QFETCH(QString, amount);
    QFETCH(QString, expected);

    // The locale given to the constructor supplies all three symbols, which the next checks
    // confirm before any price is changed.
    PriceEngine engine(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(engine.settings().decimalSymbol, QStringLiteral(","));
    QCOMPARE(engine.settings().thousandSeparator, QStringLiteral("."));
    QCOMPARE(engine.settings().currencySymbol, QStringLiteral("€"));
    engine.settings().operation = operation;
    engine.settings().amountText = amount;
    QString record = QStringLiteral("Widget, blau 1.234,50 € pro Stück");
    // True means a price was found and replaced.
    QVERIFY(engine.changeRecord(record));
    QCOMPARE(record, expected);
}

void TestPriceEngine::findPrice_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("thousands");
    QTest::addColumn<QString>("currency");
    // Rows with -1 expect findPrice to return false; only the other rows check priceStart and
    // oldPrice.
    QTest::addColumn<int>("start"); // -1: no price
    QTest::addColumn<QString>("oldPrice");

    // Start 14 is the index just after "$" ('W' is 0, "$" is 13), and the old price ends at the
    // blank before "each".
    QTest::newRow("worked example") << "Widget, blue $1,234.50 each"
                                    << "."
                                    << ","
                                    << "$" << 14 << "1,234.50";
    QTest::newRow("no symbol at all") << "Widget"
                                      << "."
                                      << ","
                                      << "$" << -1 << QString();
    QTest::newRow("decimal symbol at the end, no price") << "etc."
                                                         << "."
                                                         << ","
                                                         << "$" << -1 << QString();
    // With no currency symbol, a decimal symbol can open the price, here at index 0.
    QTest::newRow("decimal symbol first") << ".50 off"
                                          << "."
                                          << ","
                                          << "$" << 0 << ".50";
    // The price starts at the digit at index 5 and keeps the trailing point.
    QTest::newRow("trailing decimal symbol") << "Cost 12."
                                             << "."
                                             << ","
                                             << "$" << 5 << "12.";
    // The only "$" follows the number and there is no decimal symbol, so no price is expected.
    QTest::newRow("currency symbol last") << "Cost 12 $"
                                          << "."
                                          << ","
                                          << "$" << -1 << QString();
    QTest::newRow("two-character decimal symbol never matches") << "Cost 12.50"
                                                                << ".."
                                                                << ","
                                                                << "$" << -1 << QString();
    QTest::newRow("two-character currency symbol starts at its second") << "Cost US15"
                                                                        << "."
                                                                        << ","
                                                                        << "US" << 6 << "S15";
    // With all three symbols empty, nothing is found even though the record contains "$12.50".
    QTest::newRow("empty symbols") << "Cost $12.50"
                                   << ""
                                   << ""
                                   << "" << -1 << QString();
    QTest::newRow("separators around digits") << "Lot 1,000,000.00 total"
                                              << "."
                                              << ","
                                              << "$" << 4 << "1,000,000.00";
    // Separator characters next to the digits belong to the price, so with a blank as separator
    // both surrounding blanks are taken and the start is 3, the blank after "Lot".
    QTest::newRow("blank separator") << "Lot 1 000,00 total"
                                     << ","
                                     << " "
                                     << "$" << 3 << " 1 000,00 ";
}

void TestPriceEngine::findPrice()
{
    QFETCH(QString, record);
    QFETCH(QString, decimal);
    QFETCH(QString, thousands);
    QFETCH(QString, currency);
    QFETCH(int, start);
    QFETCH(QString, oldPrice);

    PriceEngine engine;
    engine.settings().decimalSymbol = decimal;
    engine.settings().thousandSeparator = thousands;
    engine.settings().currencySymbol = currency;
    QCOMPARE(engine.findPrice(record), start >= 0);
    if (start >= 0) {
        QCOMPARE(engine.priceStart(), start);
        QCOMPARE(engine.oldPrice(), oldPrice);
    }
}

void TestPriceEngine::readCurrency_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("reading");
    QTest::addColumn<qint64>("value");

    // Reading has no declared meta-type, so its values travel through the column as int.
    const int ok = int(PriceEngine::Reading::Ok);
    const int notANumber = int(PriceEngine::Reading::NotANumber);
    const int outOfRange = int(PriceEngine::Reading::OutOfRange);
    // Four decimal places are kept: 1234.5 × 10000 = 12345000.
    QTest::newRow("plain") << "1234.5" << ok << qint64(12345000);
    QTest::newRow("blanks around") << "  12  " << ok << qint64(120000);
    QTest::newRow("signs") << "-0.25" << ok << qint64(-2500);
    QTest::newRow("plus") << "+7" << ok << qint64(70000);
    QTest::newRow("no integer part") << ".5" << ok << qint64(5000);
    QTest::newRow("no fraction") << "12." << ok << qint64(120000);
    // A tie at the fifth decimal goes to the even neighbour: 12344.5 becomes 12344 and 12345.5
    // becomes 12346; 0.5 likewise becomes 0.
    QTest::newRow("tie rounds to even, down") << "1.23445" << ok << qint64(12344);
    QTest::newRow("tie rounds to even, up") << "1.23455" << ok << qint64(12346);
    QTest::newRow("above the tie") << "1.234451" << ok << qint64(12345);
    QTest::newRow("tiny") << "0.00004" << ok << qint64(0);
    QTest::newRow("half a unit") << "0.00005" << ok << qint64(0);
    QTest::newRow("over half a unit") << "0.00006" << ok << qint64(1);
    QTest::newRow("exponent") << "1.5e3" << ok << qint64(15000000);
    QTest::newRow("negative exponent") << "25e-2" << ok << qint64(2500);
    // The accepted range is exactly the qint64 range divided by 10000, so one ten-thousandth more
    // is OutOfRange.
    QTest::newRow("largest") << "922337203685477.5807" << ok << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest") << "-922337203685477.5808" << ok << std::numeric_limits<qint64>::min();
    QTest::newRow("one past the largest") << "922337203685477.5808" << outOfRange << qint64(0);
    QTest::newRow("huge exponent") << "1e100000000" << outOfRange << qint64(0);
    // A zero mantissa stays zero whatever the exponent, so this is Ok while "1e100000000" is not.
    QTest::newRow("zero with huge exponent") << "0e100000000" << ok << qint64(0);
    QTest::newRow("empty") << "" << notANumber << qint64(0);
    QTest::newRow("blank") << " " << notANumber << qint64(0);
    QTest::newRow("point alone") << "." << notANumber << qint64(0);
    // Grouping, inner blanks, a sign followed by a blank and digits outside ASCII are all
    // rejected, while blanks around the whole number are accepted.
    QTest::newRow("grouping") << "1,234" << notANumber << qint64(0);
    QTest::newRow("blank inside") << "1 2" << notANumber << qint64(0);
    QTest::newRow("sign after blank and before blank") << "- 1" << notANumber << qint64(0);
    QTest::newRow("exponent without digits") << "1e" << notANumber << qint64(0);
    QTest::newRow("letter") << "A12" << notANumber << qint64(0);
    QTest::newRow("other digits") << QStringLiteral("١٢") << notANumber << qint64(0);
}

void TestPriceEngine::readCurrency()
{
    QFETCH(QString, text);
    QFETCH(int, reading);
    QFETCH(qint64, value);

    // readCurrency is callable on a const engine; the value is compared only when the reading is
    // Ok.
    const PriceEngine engine;
    qint64 read = 0;
    QCOMPARE(int(engine.readCurrency(text, &read)), reading);
    if (reading == int(PriceEngine::Reading::Ok))
        QCOMPARE(read, value);
}

void TestPriceEngine::formatPrice_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("expected");

    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale japan(QLocale::Japanese, QLocale::Japan);
    const QLocale germany(QLocale::German, QLocale::Germany);
    const QLocale netherlands(QLocale::Dutch, QLocale::Netherlands);
    // The output carries no currency symbol; 12445000 is 1244.5 shown with two decimals.
    QTest::newRow("us") << us << qint64(12445000) << "1,244.50";
    // U.S. and Dutch negatives are wrapped in parentheses, German ones get a leading minus.
    QTest::newRow("us negative") << us << qint64(-32000) << "(3.20)";
    // 15.015 rounds half away from zero, to 15.02 and to (15.02) for the negative.
    QTest::newRow("us half a cent up") << us << qint64(150150) << "15.02";
    QTest::newRow("us half a cent of a negative") << us << qint64(-150150) << "(15.02)";
    // 9.9999 carries into the whole part as 10.00.
    QTest::newRow("us rounds into the whole") << us << qint64(99999) << "10.00";
    // −0.004 rounds to zero and is shown with neither sign nor parentheses.
    QTest::newRow("us negative rounding to zero") << us << qint64(-40) << "0.00";
    QTest::newRow("us largest") << us << std::numeric_limits<qint64>::max() << "922,337,203,685,477.58";
    QTest::newRow("us smallest") << us << std::numeric_limits<qint64>::min() << "(922,337,203,685,477.58)";
    // The Japanese locale uses no decimal places, so 1234.5 rounds up to 1,235.
    QTest::newRow("japan has no decimals") << japan << qint64(12345000) << "1,235";
    QTest::newRow("germany") << germany << qint64(12345000) << "1.234,50";
    QTest::newRow("germany negative") << germany << qint64(-32000) << "-3,20";
    QTest::newRow("symbol first, blank after it") << netherlands << qint64(12345000) << "1.234,50";
    QTest::newRow("symbol first, negative") << netherlands << qint64(-32000) << "(3,20)";
    const QLocale spain(QLocale::Spanish, QLocale::Spain);
    // Spain groups only from five integer digits on.
    QTest::newRow("no group for four digits") << spain << qint64(12345000) << "1234,50";
    QTest::newRow("a group for five digits") << spain << qint64(123450000) << "12.345,00";
    const QLocale india(QLocale::Hindi, QLocale::India);
    // 1234567 grouped three, then by twos.
    QTest::newRow("groups of two after the first three") << india << qint64(12345670000) << "12,34,567.00";
    // The largest qint64 is 922337203685477.5807, which rounds to .58.
    QTest::newRow("fifteen digits") << india << std::numeric_limits<qint64>::max()
                                    << "92,23,37,20,36,85,477.58";
    const QLocale egypt(QLocale::Arabic, QLocale::Egypt);
    QTest::newRow("other digits") << egypt << qint64(12345000)
                                  << QLocale(QLocale::Arabic, QLocale::Egypt).toString(1234.5, 'f', 2);
}

void TestPriceEngine::formatPrice()
{
    QFETCH(QLocale, locale);
    QFETCH(qint64, value);
    QFETCH(QString, expected);

    QCOMPARE(PriceFormatter(locale).format(value), expected);
}

void TestPriceEngine::emptyAmountFailsOnlyWhereAPriceIs()
{
    PriceEngine engine;
    // An empty amount is only parsed once a price has been found.
    engine.settings().amountText = QString();
    QString noPrice = QStringLiteral("Widget");
    // No price means changeRecord returns false without throwing.
    QVERIFY(!engine.changeRecord(noPrice));
    QString price = QStringLiteral("Widget 1.00");
    // With a price present the empty amount throws ConversionError, and the next check requires
    // the record to be left as it was.
    QVERIFY_THROWS_EXCEPTION(PriceEngine::ConversionError, engine.changeRecord(price));
    QCOMPARE(price, QStringLiteral("Widget 1.00"));
}

void TestPriceEngine::symbolsComeFromTheLocale()
{
    // settingsFor builds settings from a locale without constructing an engine.
    const PriceEngine::Settings us =
        PriceEngine::settingsFor(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(us.decimalSymbol, QStringLiteral("."));
    QCOMPARE(us.thousandSeparator, QStringLiteral(","));
    QCOMPARE(us.currencySymbol, QStringLiteral("$"));
    // Fresh settings default to Percentage with an amount of "0".
    QCOMPARE(us.operation, Operation::Percentage);
    QCOMPARE(us.amountText, QStringLiteral("0"));
    // The engine takes the default locale's.
    QCOMPARE(PriceEngine().settings().currencySymbol, QStringLiteral("$"));
}

// Generates main with a QCoreApplication, no GUI; the .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPriceEngine)
#include "tst_priceengine.moc"
