/*
 * Runs the search executable with price options on small text catalogs, the way a user would from
 * a shell, and checks its output, error text and exit code. write puts each catalog in the
 * temporary folder, and search runs the executable in that same folder, so output lines name the
 * catalog by its bare file name: record number, file name and record, separated by tabs. search
 * sets LC_ALL, so the environment's locale decides the decimal, group and currency symbols unless
 * options give them. Each slot whose name ends in _data fills a table that its matching slot reads
 * row by row through QFETCH.
 */
#include "pricecases.h"
#include "processoutcome.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

// Lets PriceCase be a QTest column type, which priceCases_data and priceCases need for addColumn
// and QFETCH.
Q_DECLARE_METATYPE(PriceCase)

// tolvane-search --change-prices run as a user would: the same price changes as the Change Prices
// dialog, under the locale of the environment.
class TestTolvaneSearchPrices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void priceCases_data();
    void priceCases();
    void germanLocale_data();
    void germanLocale();
    void wholeCatalogRepriced();
    void windows1252RecordKeepsItsEncoding();
    void badArguments_data();
    void badArguments();
    void priceRange_data();
    void priceRange();
    void priceRangeBeforeChangeAndInSearchInfo();

private:
    using Outcome = ProcessOutcome;
    // Defaults to US English, so records are read with a dot decimal and comma groups unless a
    // test passes another locale.
    Outcome search(const QStringList& arguments, const QString& locale = QStringLiteral("en_US.UTF-8"));
    // Replaces any earlier file of that name, which matters because data rows reuse one name, such
    // as case.txt, for each row.
    QString write(const QString& name, const QByteArray& content);

    QTemporaryDir m_dir;
};

void TestTolvaneSearchPrices::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString TestTolvaneSearchPrices::write(const QString& name, const QByteArray& content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // qFatal rather than QVERIFY, because QVERIFY returns from the function and so cannot be used
    // in one that returns a path.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

TestTolvaneSearchPrices::Outcome TestTolvaneSearchPrices::search(const QStringList& arguments,
                                                                 const QString& locale)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides every other locale variable, so only the locale given here reaches the
    // child.
    environment.insert(QStringLiteral("LC_ALL"), locale);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral(TOLVANE_SEARCH_EXECUTABLE), arguments);
    return FinishProcess(process);
}

void TestTolvaneSearchPrices::priceCases_data()
{
    QTest::addColumn<PriceCase>("priceCase");
    for (const PriceCase& priceCase : PriceCases())
        QTest::newRow(priceCase.name) << priceCase;
}

// Each case as the second of three records: the first has no price, the third has one, which stays
// as it was when the case's record fails.
void TestTolvaneSearchPrices::priceCases()
{
    QFETCH(PriceCase, priceCase);

    const QString catalog =
        write(QStringLiteral("case.txt"), "no price here\n" + priceCase.record.toUtf8() + "\nCup $1.00\n");
    // A percentage puts its sign after the amount, as in "104%"; any other operation goes before
    // it, as in "+10" or "x2,5".
    const QString change = priceCase.operation == '%'
                             ? priceCase.amount + u'%'
                             : QChar::fromLatin1(priceCase.operation) + priceCase.amount;
    // The keyword "*" keeps every record, so all three records are printed, whether or not they
    // hold a price.
    QStringList arguments{QStringLiteral("-k"), QStringLiteral("*"), QStringLiteral("--change-prices"), change};
    if (priceCase.round)
        arguments << QStringLiteral("--round");
    if (!priceCase.freeText.isEmpty())
        arguments << QStringLiteral("--price-text") << priceCase.freeText;
    const Outcome outcome = search(arguments << catalog);

    // A case whose error quotes its own amount in single quotes is one the command line refuses
    // outright, so nothing is searched and stdout stays empty.
    const bool amountIsBad = priceCase.error.contains(QLatin1String("'" + priceCase.amount.toUtf8() + "'"));
    if (amountIsBad) {
        // The command line refuses an amount that is not a number before it searches.
        QCOMPARE(outcome.exitCode, 2);
        QVERIFY2(outcome.err.contains("--change-prices needs"), outcome.err.constData());
        QVERIFY(outcome.out.isEmpty());
        return;
    }
    // The unpriced first record passes unchanged and the case's record comes out as the case
    // expects.
    const QByteArray expected =
        "1\tcase.txt\tno price here\n2\tcase.txt\t" + priceCase.expected.toUtf8() + '\n';
    QVERIFY2(outcome.out.startsWith(expected), outcome.out.constData());
    if (priceCase.error.isEmpty()) {
        QCOMPARE(outcome.exitCode, 0);
        // stderr starts with the count of records searched, three here.
        QVERIFY2(outcome.err.startsWith("Searched: 3\n"), outcome.err.constData());
    } else {
        QCOMPARE(outcome.exitCode, 2);
        // The changing stops at the failing record; the records after it are printed as they are.
        QCOMPARE(outcome.out, expected + "3\tcase.txt\tCup $1.00\n");
        QVERIFY2(outcome.err.contains("line 2 of 'case.txt': " + priceCase.error.toUtf8()),
                 outcome.err.constData());
    }
}

void TestTolvaneSearchPrices::germanLocale_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");

    // Under German rules "1.234,50" is 1234.50, and half of it is 617.25, written back as "617,25"
    // with the locale's symbols.
    QTest::newRow("the locale's symbols") << QStringList{"--change-prices", "50%"} << "de_DE.UTF-8"
                                          << QStringLiteral("Widget, blau 617,25 € pro Stück");
    QTest::newRow("symbols given to match")
        << QStringList{"--change-prices",      "+10", "--decimal-symbol",  ",",
                       "--thousand-separator", ".",   "--currency-symbol", "€"}
        << "de_DE.UTF-8" << QStringLiteral("Widget, blau 1.244,50 € pro Stück");
    // The options alone decide the symbols, so the English locale gives the German result: 1234.50
    // + 10 = 1244.50.
    QTest::newRow("the same symbols under English: read and written with them")
        << QStringList{"--change-prices",      "+10", "--decimal-symbol",  ",",
                       "--thousand-separator", ".",   "--currency-symbol", "€"}
        << "en_US.UTF-8" << QStringLiteral("Widget, blau 1.244,50 € pro Stück");
    // The amount uses the locale's decimal comma: 1234.50 × 2.5 = 3086.25, written "3.086,25".
    QTest::newRow("a comma in the amount") << QStringList{"--change-prices", "x2,5"} << "de_DE.UTF-8"
                                           << QStringLiteral("Widget, blau 3.086,25 € pro Stück");
}

void TestTolvaneSearchPrices::germanLocale()
{
    QFETCH(QStringList, options);
    QFETCH(QString, locale);
    QFETCH(QString, expected);

    // The comma after "Widget" is in the record's text but is not read as part of the price.
    const QString catalog =
        write(QStringLiteral("preise.txt"), QStringLiteral("Widget, blau 1.234,50 € pro Stück\n").toUtf8());
    const Outcome outcome =
        search(QStringList{QStringLiteral("-k"), QStringLiteral("Widget")} + options << catalog, locale);
    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(outcome.out, "1\tpreise.txt\t" + expected.toUtf8() + '\n');
}

void TestTolvaneSearchPrices::wholeCatalogRepriced()
{
    const QString catalog = write(QStringLiteral("list.txt"), "Kettle, steel $25.00\n"
                                                              "Teapot 1,200.00\n"
                                                              "Gift card\n"
                                                              "Mug $4\n");
    const Outcome outcome = search({QStringLiteral("-k"), QStringLiteral("*"),
                                    QStringLiteral("--change-prices"), QStringLiteral("104%"), catalog});
    QCOMPARE(outcome.exitCode, 0);
    // 104% of 25.00 is 26.00 and of 1,200.00 is 1,248.00; "Gift card" holds no price and passes
    // through as written.
    QCOMPARE(outcome.out, QByteArray("1\tlist.txt\tKettle, steel $26.00\n"
                                     "2\tlist.txt\tTeapot 1,248.00\n"
                                     "3\tlist.txt\tGift card\n"
                                     "4\tlist.txt\tMug $4\n"));
}

void TestTolvaneSearchPrices::windows1252RecordKeepsItsEncoding()
{
    // The bytes after "Caf" and "cr" are not UTF-8; adding 1 turns 2.50 into 3.50 and leaves the
    // other bytes as they were.
    const QString catalog = write(QStringLiteral("old.txt"), "Caf\xe9 cr\xe8me 2.50\n");
    const Outcome outcome = search({QStringLiteral("-k"), QStringLiteral("*"),
                                    QStringLiteral("--change-prices"), QStringLiteral("+1"), catalog});
    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(outcome.out, QByteArray("1\told.txt\tCaf\xe9 cr\xe8me 3.50\n"));
    const Outcome euro =
        search({QStringLiteral("-k"), QStringLiteral("*"), QStringLiteral("--change-prices"),
                QStringLiteral("+1"), QStringLiteral("--price-text"), QStringLiteral("€"), catalog});
    // The euro text is added in the record's own single-byte encoding, as byte 0x80, not as UTF-8.
    QCOMPARE(euro.out, QByteArray("1\told.txt\tCaf\xe9 cr\xe8me 3.50\x80\n"));
    const Outcome kanji =
        search({QStringLiteral("-k"), QStringLiteral("*"), QStringLiteral("--change-prices"),
                QStringLiteral("+1"), QStringLiteral("--price-text"), QStringLiteral("円"), catalog});
    // The yen-style text cannot be held in that encoding, so the whole record comes out as UTF-8,
    // accented letters included.
    QCOMPARE(kanji.out, QStringLiteral("1\told.txt\tCafé crème 3.50円\n").toUtf8());
}

void TestTolvaneSearchPrices::badArguments_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("errContains");

    QTest::newRow("no value") << QStringList{"--change-prices"}
                              << QByteArray("--change-prices needs a value");
    QTest::newRow("operation alone") << QStringList{"--change-prices", "+"}
                                     << QByteArray("--change-prices needs");
    // An amount with no sign or percent has no operation, and the message quotes the whole value.
    QTest::newRow("no operation") << QStringList{"--change-prices", "12"} << QByteArray("not '12'");
    QTest::newRow("not a number") << QStringList{"--change-prices", "xabc"} << QByteArray("not 'xabc'");
    // A sign and a percent together are refused, not read as either one.
    QTest::newRow("both") << QStringList{"--change-prices", "+5%"} << QByteArray("not '+5%'");
    QTest::newRow("price text without value")
        << QStringList{"--change-prices", "+1", "--price-text"} << QByteArray("--price-text needs a value");
    QTest::newRow("range bound no number")
        << QStringList{"--price-min", "ten"}
        << QByteArray("'ten' in --price-min is not a price: type a number such as 1,234.50.");
    // "1,5" has a group separator followed by one digit, so under English rules it is not a
    // number.
    QTest::newRow("range bound with a stray group separator")
        << QStringList{"--price-min", "1,5"}
        << QByteArray("'1,5' in --price-min is not a price: type a number such as 1,234.50.");
    QTest::newRow("range bound with groups of two")
        << QStringList{"--price-max", "12,34,5"}
        << QByteArray("'12,34,5' in --price-max is not a price: type a number such as 1,234.50.");
    // Both bounds are numbers, but a lower bound above the upper is refused before any record is
    // read.
    QTest::newRow("range from above to")
        << QStringList{"--price-min", "50", "--price-max", "10"}
        << QByteArray("The lower price in --price-min (50) is above the upper price in --price-max (10).");
    QTest::newRow("range bound without value") << QStringList{"--price-max"} << QByteArray("--price-max needs a value");
}

void TestTolvaneSearchPrices::priceRange_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("out");

    // The record numbers that pass, of: 1 Kettle $10.00, 2 Teapot 1,200.00, 3 Gift card, 4 Mug $4.50,
    // 5 Cup 50.00, 6 Pan 50.01.
    QTest::newRow("bounds included") << QStringList{"--price-min", "10", "--price-max", "50"} << "en_US.UTF-8"
                                     << QByteArray("1 5");
    // Records 2 (1,200.00), 5 (50.00) and 6 (50.01) are at or above 50; the bound itself counts.
    QTest::newRow("lower bound only") << QStringList{"--price-min", "50"} << "en_US.UTF-8" << QByteArray("2 5 6");
    // Records 1 (10.00) and 4 (4.50) pass; record 3 has no price and is left out even with no
    // lower bound.
    QTest::newRow("upper bound only: no price never matches") << QStringList{"--price-max", "10"} << "en_US.UTF-8"
                                                              << QByteArray("1 4");
    // "1,000" is read as one thousand, so only record 2, at 1,200.00, reaches it.
    QTest::newRow("thousands in a bound") << QStringList{"--price-min", "1,000"} << "en_US.UTF-8"
                                          << QByteArray("2");
    // Under German rules "1,200.00" is 1,2 (the dots group thousands); the others hold neither a
    // decimal comma nor a euro sign, so they have no price.
    QTest::newRow("the locale's symbols") << QStringList{"--price-min", "1", "--price-max", "1,5"}
                                          << "de_DE.UTF-8" << QByteArray("2");
    // With a dot decimal given, record 4's "$4.50" is the only price that falls inside the bounds.
    QTest::newRow("symbols given") << QStringList{"--price-min", "4,5", "--price-max", "4,5", "--decimal-symbol", ".",
                                                  "--thousand-separator", ","}
                                   << "de_DE.UTF-8" << QByteArray("4");
}

// Which records of a small list a range keeps, under the locale's symbols or the given ones.
void TestTolvaneSearchPrices::priceRange()
{
    QFETCH(QStringList, options);
    QFETCH(QString, locale);
    QFETCH(QByteArray, out);

    const QByteArrayList records{"Kettle $10.00", "Teapot 1,200.00", "Gift card", "Mug $4.50", "Cup 50.00",
                                 "Pan 50.01"};
    const QString catalog = write(QStringLiteral("range.txt"), records.join('\n') + '\n');
    const Outcome outcome = search(QStringList{QStringLiteral("-k"), QStringLiteral("*")} + options << catalog, locale);
    QCOMPARE(outcome.exitCode, 0);
    // Each line's record says which one passed.
    QByteArrayList passed;
    // The trailing newline leaves an empty last piece, which is skipped.
    for (const QByteArray& line : outcome.out.split('\n')) {
        if (!line.isEmpty())
            passed << QByteArray::number(records.indexOf(line.mid(line.lastIndexOf('\t') + 1)) + 1);
    }
    QCOMPARE(passed.join(' '), out);
}

// The range looks at the price before --change-prices changes it, and a saved file's search
// information names it.
void TestTolvaneSearchPrices::priceRangeBeforeChangeAndInSearchInfo()
{
    const QString catalog = write(QStringLiteral("change.txt"), "Kettle $10.00\nTeapot $20.00\n");
    // Kettle $10.00 is at the upper bound and passes, then +5 makes it $15.00; Teapot $20.00 is
    // left out, although the change would give it a price in neither case below 10.
    const Outcome changed = search({QStringLiteral("-k"), QStringLiteral("*"), QStringLiteral("--price-max"),
                                    QStringLiteral("10"), QStringLiteral("--change-prices"), QStringLiteral("+5"),
                                    catalog});
    QCOMPARE(changed.exitCode, 0);
    QCOMPARE(changed.out, QByteArray("1\tchange.txt\tKettle $15.00\n"));

    const QString saved = m_dir.filePath(QStringLiteral("saved.csv"));
    // On the unchanged file, a range of 15 to 25 keeps only Teapot $20.00.
    const Outcome written = search({QStringLiteral("-k"), QStringLiteral("*"), QStringLiteral("--price-min"),
                                    QStringLiteral("15"), QStringLiteral("--price-max"), QStringLiteral("25"),
                                    QStringLiteral("--save"), saved, QStringLiteral("--format"), QStringLiteral("csv"),
                                    catalog});
    QCOMPARE(written.exitCode, 0);
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // The saved file names both the keyword and the price range in its search information.
    QVERIFY2(content.contains("{Keywords: '*' [] } {Price: 15 to 25} "), content.constData());
    QVERIFY2(content.contains("Teapot $20.00") && !content.contains("Kettle"), content.constData());
}

void TestTolvaneSearchPrices::badArguments()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, errContains);

    const QString catalog = write(QStringLiteral("any.txt"), "Cup $1.00\n");
    // The catalog comes before the options, so options are parsed wherever they stand; each
    // refusal must exit with 2 and print nothing.
    const Outcome outcome = search(QStringList{catalog, QStringLiteral("-k"), QStringLiteral("*")} + options);
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY2(outcome.err.contains(errContains), outcome.err.constData());
    QVERIFY(outcome.out.isEmpty());
}

QTEST_GUILESS_MAIN(TestTolvaneSearchPrices)
#include "tst_tolvanesearch_prices.moc"
