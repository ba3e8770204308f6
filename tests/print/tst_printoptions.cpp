/*
 * Tests PrintOptions and the settings file it is kept in through Registry. The tests cover a
 * default-constructed value, a read with no file, a write and read of every field, and files
 * holding one bad value. init points Registry at an ini file in a new temporary folder, and
 * cleanup clears that path, so no test sees another's file. In each bad-value file a valid Footer
 * line follows the bad one, showing that a rejected key falls back alone while the rest of the
 * file is still read.
 */
#include "printoptions.h"
#include "registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The print choices kept between runs: every field back as written, and a damaged file that
// leaves the defaults in place instead of stopping a print.
class PrintOptionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void defaultsPrintTheBareGrid();
    void missingFileGivesDefaults();
    void everyChoiceComesBack();
    void damagedValueKeepsItsDefault_data();
    void damagedValueKeepsItsDefault();

private:
    void writeFile(const QByteArray& text);
    // Replaced in init, so each test writes into a new empty folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void PrintOptionsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    Registry::setFilePath(m_dir->filePath(QStringLiteral("TolvaneDesk.ini")));
}

void PrintOptionsTest::cleanup()
{
    // Runs after every test, passed or failed, undoing the path set in init.
    Registry::setFilePath({});
}

// Writes raw bytes over the settings file, so a test can plant values WritePrintOptions would
// never write. A failing QVERIFY here returns only from this helper, not from the test.
void PrintOptionsTest::writeFile(const QByteArray& text)
{
    QFile file(Registry::filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

void PrintOptionsTest::defaultsPrintTheBareGrid()
{
    // No borders and every position None: by default nothing but the grid itself is printed.
    const PrintOptions o;
    QCOMPARE(o.borders, PrintBorders::None);
    QCOMPARE(o.headerPosition, PagePosition::None);
    QCOMPARE(o.footerPosition, PagePosition::None);
    QCOMPARE(o.titleAlignment, TitleAlignment::None);
    QCOMPARE(o.datePosition, PagePosition::None);
    QCOMPARE(o.timePosition, PagePosition::None);
    QCOMPARE(o.pageNumberPosition, PagePosition::None);
    QCOMPARE(o.pageNumberSeparator, QStringLiteral("/"));
    QCOMPARE(o.dateFormat, QStringLiteral("dd/MM/yyyy"));
    QVERIFY(!o.landscape);
    QVERIFY(!o.fitToPage);
    QVERIFY(!o.highlightMatches);
    // The four fonts share one family and size by default.
    for (const QFont& font : {o.gridFont, o.captionFont, o.headerFont, o.titleFont}) {
        QCOMPARE(font.family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(font.pointSize(), 8);
    }
}

void PrintOptionsTest::missingFileGivesDefaults()
{
    // No file was written at the test's path, so the read must equal a default-constructed
    // PrintOptions.
    QCOMPARE(ReadPrintOptions(), PrintOptions());
}

void PrintOptionsTest::everyChoiceComesBack()
{
    // Every field is moved off its default. Several values are awkward for an ini file: a line
    // break, commas, quotes, a semicolon and equals sign, non-ASCII letters, fractional margins
    // and a zero margin.
    PrintOptions o;
    o.borders = PrintBorders::AroundVertical;
    o.borderWidthMm = 0.75;
    o.repeatCaptions = false;
    o.fitToPage = true;
    o.wrapRecords = false;
    o.highlightMatches = true;
    o.gridFont = QFont(QStringLiteral("DejaVu Serif"), 11);
    o.captionFont = QFont(QStringLiteral("DejaVu Sans"), 9, QFont::Bold);
    o.headerFont = QFont(QStringLiteral("DejaVu Sans Mono"), 7);
    o.titleFont = QFont(QStringLiteral("DejaVu Sans"), 14);
    o.titleFont.setItalic(true);
    o.datePosition = PagePosition::TopLeft;
    o.timePosition = PagePosition::BottomRight;
    o.dateFormat = QStringLiteral("yyyy-MM-dd");
    o.timeFormat = QStringLiteral("hh:mm:ss");
    o.titleAlignment = TitleAlignment::Right;
    o.title = QStringLiteral("Prices, spring\nsecond line");
    o.headerPosition = PagePosition::TopCenter;
    o.header = QStringLiteral("Head, with a comma; and \"quotes\" = %1");
    o.footerPosition = PagePosition::BottomLeft;
    o.footer = QStringLiteral("Fuß ünïcode");
    o.pageNumberPosition = PagePosition::BottomCenter;
    o.pageNumberPrefix = QStringLiteral("Page ");
    o.pageNumberSeparator = QStringLiteral(" of ");
    // false here while the default page separator stays "/", so the count flag is stored apart
    // from the separator text.
    o.pageCountShown = false;
    o.leftMarginMm = 12.5;
    o.rightMarginMm = 0;
    o.topMarginMm = 33;
    o.bottomMarginMm = 44.25;
    o.headerMarginMm = 5;
    o.footerMarginMm = 6;
    o.rowSpacingMm = 1.2;
    o.columnSpacingMm = 2.4;
    o.titleSpacingMm = 7;
    o.landscape = true;
    WritePrintOptions(o);
    const PrintOptions back = ReadPrintOptions();
    // Title, header and title font are compared on their own first, so a failure names the field;
    // the final compare covers the whole value.
    QCOMPARE(back.title, o.title);
    QCOMPARE(back.header, o.header);
    QCOMPARE(back.titleFont, o.titleFont);
    QVERIFY(back == o);
}

void PrintOptionsTest::damagedValueKeepsItsDefault_data()
{
    QTest::addColumn<QByteArray>("line");
    // Each row is one damaged key. The rows cover enums out of range or not numbers, a bool that
    // is not a number, margins too large, negative or not numbers, and a zero border width. They
    // also cover unreadable fonts or fonts of bad size, and a Header that QSettings reads as a
    // list because of its unquoted comma.
    QTest::newRow("enum past its last") << QByteArray("Borders=7");
    QTest::newRow("negative enum") << QByteArray("DatePosition=-1");
    QTest::newRow("enum not a number") << QByteArray("PageNumberPosition=bottom");
    QTest::newRow("bool not a number") << QByteArray("Landscape=yes");
    QTest::newRow("margin too large") << QByteArray("LeftMargin=1000");
    QTest::newRow("margin negative") << QByteArray("TopMargin=-3");
    QTest::newRow("margin not a number") << QByteArray("BottomMargin=wide");
    QTest::newRow("border too thin") << QByteArray("BorderWidth=0");
    QTest::newRow("font not a font") << QByteArray("GridFont=@ByteArray(xyz)");
    QTest::newRow("font of no size") << QByteArray("TitleFont=Arial");
    // A font string whose point size is -5.
    QTest::newRow("font of a negative size") << QByteArray("CaptionFont=\"Arial,-5,-1,5,400,0,0,0,0,0\"");
    QTest::newRow("text read as a list") << QByteArray("Header=a, b");
}

void PrintOptionsTest::damagedValueKeepsItsDefault()
{
    QFETCH(QByteArray, line);
    // The damaged line comes first in the group and a good Footer follows it.
    writeFile("[PrintSettings]\n" + line + "\nFooter=kept\n");
    PrintOptions expected;
    expected.footer = QStringLiteral("kept");
    // Equal to the defaults apart from the footer: the bad key kept its default and no other field
    // moved.
    QCOMPARE(ReadPrintOptions(), expected);
}

QTEST_MAIN(PrintOptionsTest)
#include "tst_printoptions.moc"
