// Catalog kinds and their conversion: every fixture is written at test time by an outside writer
// (openpyxl, xlwt, odfpy, reportlab, and the gzip, xz, zstd, bzip2 and zip programs).
#include "catalogkinds.h"
#include "catalogreaderlibrary.h"
#include "catalogsource.h"
#include "conversioncache.h"
#include "convertedcatalog.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <utility>
#include <utime.h>

namespace {

// The lines of a converted text, as the scan reads its records (a last line feed ends the last).
QStringList textLines(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives one line naming its path, so the comparison fails and
    // shows which file it was.
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<cannot open %1>").arg(path)};
    QString text = QString::fromUtf8(file.readAll());
    // Only one final line feed is dropped: "a\nb\n" gives a and b, "a\n\n" gives a and an empty
    // line, and an empty file gives one empty line.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

// Runs the program directly, without a shell, in workingFolder, or in the test's own current
// folder when workingFolder is empty.
bool run(const QString& program, const QStringList& arguments, const QString& workingFolder = QString())
{
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    // The run counts as done only if it finishes within 120000 ms, exits normally and returns 0;
    // otherwise its standard error and Qt's error text are logged.
    const bool done = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
                      process.exitCode() == 0;
    if (!done)
        qWarning().noquote() << program << arguments << process.readAllStandardError()
                             << process.errorString();
    return done;
}

// A shell line, for the compression programs' pipes.
bool shell(const QString& line, const QString& workingFolder)
{
    // sh -c runs the line, so pipes, redirections and && work there; the exit code is that of the
    // last command run.
    return run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line}, workingFolder);
}

// The lines the xlsx fixture converts to: one line per row, cells separated by tabs, and an empty
// string for an empty row. convertsEachKind_data derives the other writers' lines from these.
const QStringList SheetLines = {
    QStringLiteral("Item\tPrice\tNote"),
    QStringLiteral("Steel kettle\t24.50\t2024-03-01"),
    QString(),
    QStringLiteral("Glass teapot\t1,234.50"),
    QStringLiteral("Tea cosy\t7\t25%"),
    QStringLiteral("café ☕ kettle\t-$3.5"),
    QStringLiteral("Cast iron teapot\t31"),
    QString(),
    QStringLiteral("Clay teapot\t12"),
};

// A plain catalog with a CR LF ending on one line and an empty line among the others.
const QString TextCatalog =
    QStringLiteral("Kettles\nSteel kettle 24.50\r\nGlass teapot 31.00\n\nClay teapot 12.00\n");

} // namespace

class TestCatalogKinds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void kindsByContent_data();
    void kindsByContent();
    void convertsEachKind_data();
    void convertsEachKind();
    void sectionsNameSheetsAndMembers();
    void cacheReusedAndRefreshed();
    void cacheDropsLeastRecentlyUsed();
    void refusesDamagedAndProtected_data();
    void refusesDamagedAndProtected();
    void stopsDecompressionBombs_data();
    void stopsDecompressionBombs();
    void abortStopsConversion();
    void refusesNameItCannotOpen();
    void readsHandWrittenSheetParts_data();
    void readsHandWrittenSheetParts();
    void refusesHostileSheetParts_data();
    void refusesHostileSheetParts();
    void readsHandWrittenOdsContent_data();
    void readsHandWrittenOdsContent();

private:
    QString writeWith(const QString& kind, const QString& name);
    QString writeWorkbook(const QByteArray& sheet, const QByteArray& sharedStrings);
    QString writeOds(const QByteArray& tables, const QByteArray& prolog);
    QString folder() const { return m_dir.path(); }

    // Holds every fixture of the run; it is made once with the test object and removed with it.
    QTemporaryDir m_dir;
};

void TestCatalogKinds::initTestCase()
{
    // Test mode points QStandardPaths locations at test folders, so whatever the code keeps in
    // standard locations stays apart from a user's.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

void TestCatalogKinds::init()
{
    // Each test starts from an empty cache, so a text converted by an earlier test cannot be
    // reused and hide a conversion.
    QDir(ConversionCache::folder()).removeRecursively();
    ConversionCache::setLimitMegabytes(ConversionCache::DefaultLimitMegabytes);
    // A floor of 1 << 30 bytes, 1 GiB, far above any fixture, so only stopsDecompressionBombs,
    // which lowers it, meets the bomb check.
    ConversionCache::setExpansionFloor(qint64(1) << 30);
}

QString TestCatalogKinds::writeWith(const QString& kind, const QString& name)
{
    const QString path = m_dir.filePath(name);
    // Runs the writer script under Python with the kind and the target path; an empty result means
    // the writer failed, and callers check for that.
    if (!run(QStringLiteral(TOLVANE_PYTHON3), {QStringLiteral(TOLVANE_CATALOG_WRITER), kind, path}))
        return QString();
    return path;
}

void TestCatalogKinds::kindsByContent_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<CatalogKinds::Kind>("kind");
    using K = CatalogKinds::Kind;
    QTest::newRow("zip") << QByteArray("PK\x03\x04\x14\0", 6) << K::Zip;
    // An empty zip starts with a different signature and still counts as a zip.
    QTest::newRow("empty zip") << QByteArray("PK\x05\x06\0\0", 6) << K::Zip;
    QTest::newRow("ole2") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") << K::Ole2;
    QTest::newRow("pdf") << QByteArray("%PDF-1.4") << K::Pdf;
    QTest::newRow("gzip") << QByteArray("\x1F\x8B\x08\0", 4) << K::Gzip;
    QTest::newRow("xz") << QByteArray("\xFD"
                                      "7zXZ\0",
                                      6)
                        << K::Xz;
    QTest::newRow("zstd") << QByteArray("\x28\xB5\x2F\xFD") << K::Zstd;
    QTest::newRow("bzip2") << QByteArray("BZh91AY") << K::Bzip2;
    // A head that starts like a signature but does not go on like one is text: BZh or PK alone
    // makes neither bzip2 nor zip.
    QTest::newRow("text starting BZh") << QByteArray("BZh kettle") << K::Text;
    QTest::newRow("text starting PK") << QByteArray("PK kettle 24.50") << K::Text;
    QTest::newRow("text") << QByteArray("Steel kettle 24.50") << K::Text;
    // No bytes at all count as text.
    QTest::newRow("empty") << QByteArray() << K::Text;
}

void TestCatalogKinds::kindsByContent()
{
    QFETCH(QByteArray, head);
    QFETCH(CatalogKinds::Kind, kind);
    QCOMPARE(CatalogKinds::ofHead(head), kind);
    // Known by content, never by name: the file is called .txt whatever it holds.
    const QString path =
        WriteTestFile(m_dir, QStringLiteral("head-%1.txt").arg(QTest::currentDataTag()), head);
    QCOMPARE(CatalogKinds::ofFile(path), kind);
}

void TestCatalogKinds::convertsEachKind_data()
{
    QTest::addColumn<QString>("make");      // how the fixture is made
    QTest::addColumn<QStringList>("lines"); // the text it is searched in

    QStringList odsLines = SheetLines;
    odsLines[3] = QStringLiteral("Glass teapot\t1,234.50\t49.00"); // the formula's cached value
    odsLines[5] = QStringLiteral("café ☕ kettle\t-3.456\t\tx\tx");
    QStringList xlsLines = SheetLines; // xlwt gives these numbers no format: General shows them
    xlsLines[1] = QStringLiteral("Steel kettle\t24.5\t2024-03-01");
    xlsLines[3] = QStringLiteral("Glass teapot\t1234.5");
    xlsLines[4] = QStringLiteral("Tea cosy\t7\t0.25");
    xlsLines[5] = QStringLiteral("café ☕ kettle\t-3.456");
    // Splitting after the final line feed leaves an empty last entry, which is not a record, so it
    // is removed.
    QStringList textLinesExpected = TextCatalog.split(u'\n');
    textLinesExpected.removeLast();
    // The CR stays in the text, as in the catalog: the scan drops it.

    QTest::newRow("xlsx (openpyxl)") << QStringLiteral("xlsx") << SheetLines;
    QTest::newRow("xls (xlwt)") << QStringLiteral("xls") << xlsLines;
    QTest::newRow("ods (odfpy)") << QStringLiteral("ods") << odsLines;
    // Rows whose make holds a space are shell commands run in the fixture folder; the others name
    // a writer kind.
    QTest::newRow("gzip text") << QStringLiteral("gzip -c list.txt") << textLinesExpected;
    QTest::newRow("xz text") << QStringLiteral("xz -c list.txt") << textLinesExpected;
    QTest::newRow("zstd text") << QStringLiteral("zstd -q -c list.txt") << textLinesExpected;
    QTest::newRow("bzip2 text") << QStringLiteral("bzip2 -c list.txt") << textLinesExpected;
    QTest::newRow("gzipped workbook") << QStringLiteral("gzip -c book.xlsx") << SheetLines;
}

void TestCatalogKinds::convertsEachKind()
{
    QFETCH(QString, make);
    QFETCH(QStringList, lines);
    WriteTestFile(m_dir, QStringLiteral("list.txt"), TextCatalog.toUtf8());
    QVERIFY(!writeWith(QStringLiteral("xlsx"), QStringLiteral("book.xlsx")).isEmpty());
    QString path;
    // The command writes catalog.bin, whose name says nothing of what it holds.
    if (make.contains(u' ')) {
        path = m_dir.filePath(QStringLiteral("catalog.bin"));
        QVERIFY(shell(make + QStringLiteral(" > catalog.bin"), folder()));
    } else {
        path = writeWith(make, QStringLiteral("catalog.") + make);
        QVERIFY(!path.isEmpty());
    }
    // The kind found from the content must be one that is converted before it is searched.
    QVERIFY(CatalogKinds::isConverted(CatalogKinds::ofFile(path)));
    const CatalogSource source = CatalogSource::resolve(path);
    QCOMPARE(source.status(), CatalogSource::Status::Ready);
    QVERIFY(source.isConverted());
    // The searched text lies in the conversion cache, not beside the catalog.
    QVERIFY(ConversionCache::isInCache(source.scanPath().qtPath()));
    QCOMPARE(textLines(source.scanPath().qtPath()), lines);
}

void TestCatalogKinds::sectionsNameSheetsAndMembers()
{
    const QString book = writeWith(QStringLiteral("xlsx"), QStringLiteral("book.xlsx"));
    const QString pdf = writeWith(QStringLiteral("pdf"), QStringLiteral("list.pdf"));
    QVERIFY(!book.isEmpty() && !pdf.isEmpty());
    WriteTestFile(m_dir, QStringLiteral("a.txt"), "alpha kettle\nbeta kettle"); // no last line feed
    WriteTestFile(m_dir, QStringLiteral("picture.bin"), QByteArray("\x89PNG\0\0\0", 7));
    // The archive holds a plain text, a workbook, a binary file, a gzipped text and a PDF, in that
    // order.
    QVERIFY(shell(
        QStringLiteral("gzip -c a.txt > c.txt.gz && zip -q archive.zip a.txt book.xlsx picture.bin c.txt.gz "
                       "list.pdf"),
        folder()));

    // A workbook: its sheets in workbook order, a record's number its row.
    const CatalogSource workbook = CatalogSource::resolve(book);
    QCOMPARE(workbook.status(), CatalogSource::Status::Ready);
    const CatalogSections& sheets = workbook.converted()->sections;
    QCOMPARE(sheets.list().size(), size_t(2));
    QCOMPARE(sheets.describe(2), QStringLiteral("sheet Kettles, row 2"));
    // Record 9 is row 3 of Teapots, so Teapots starts at record 7 and Kettles fills records 1 to
    // 6.
    QCOMPARE(sheets.describe(9), QStringLiteral("sheet Teapots, row 3"));
    QCOMPARE(sheets.localLine(9), 3);
    // For a workbook the shown name is the file's alone; the sheet shows only in describe.
    QCOMPARE(sheets.displayName(QStringLiteral("book.xlsx"), 9), QStringLiteral("book.xlsx"));

    // A zip of catalogs: each member that is a catalog, named as a member; a binary one passed over.
    const CatalogSource archive = CatalogSource::resolve(m_dir.filePath(QStringLiteral("archive.zip")));
    QCOMPARE(archive.status(), CatalogSource::Status::Ready);
    const QStringList lines = textLines(archive.scanPath().qtPath());
    const CatalogSections& members = archive.converted()->sections;
    QStringList named;
    // Each record is shown as its member name, its line within the member and its text, so naming
    // and numbering are checked together.
    for (qint64 line = 1; line <= lines.size(); ++line)
        named << members.displayName(QStringLiteral("archive.zip"), line) + u' ' +
                     QString::number(members.localLine(line)) + u' ' + lines[line - 1];
    // a.txt has no last line feed, yet the workbook's first row still starts a record of its own.
    QCOMPARE(named.mid(0, 3), (QStringList{QStringLiteral("archive.zip/a.txt 1 alpha kettle"),
                                           QStringLiteral("archive.zip/a.txt 2 beta kettle"),
                                           QStringLiteral("archive.zip/book.xlsx 1 Item\tPrice\tNote")}));
    // Records 3 to 11 are the workbook's nine, so record 11 is its ninth, row 3 of Teapots, as in
    // the workbook alone.
    QCOMPARE(members.describe(11), QStringLiteral("member book.xlsx, sheet Teapots, row 3"));
    // Indexes 11 and 12 hold records 12 and 13: the gzipped text follows the workbook directly,
    // and picture.bin adds no record between them.
    QCOMPARE(named.mid(11, 2), (QStringList{QStringLiteral("archive.zip/c.txt.gz 1 alpha kettle"),
                                            QStringLiteral("archive.zip/c.txt.gz 2 beta kettle")}));
    QVERIFY(!lines.join(u'\n').contains(QStringLiteral("PNG")));
    // The PDF member: reading order, the page's columns kept on one line, pages one after another.
    const QStringList pdfLines = named.mid(13).filter(QRegularExpression(QStringLiteral("\\S$")));
    QCOMPARE(pdfLines.size(), 4);
    QVERIFY2(pdfLines[0].startsWith(QStringLiteral("archive.zip/list.pdf ")) &&
                 pdfLines[0].endsWith(QStringLiteral("Price list")),
             qPrintable(pdfLines.join(u'|')));
    QVERIFY2(QRegularExpression(QStringLiteral("Steel kettle +24\\.50$")).match(pdfLines[1]).hasMatch(),
             qPrintable(pdfLines[1]));
    QVERIFY2(QRegularExpression(QStringLiteral("Glass teapot +31\\.00$")).match(pdfLines[2]).hasMatch(),
             qPrintable(pdfLines[2]));
    QVERIFY2(QRegularExpression(QStringLiteral("Clay teapot +12\\.00$")).match(pdfLines[3]).hasMatch(),
             qPrintable(pdfLines[3]));

    // The note beside the text says where it came from, for the viewer.
    const std::optional<ConvertedCatalog> note = ConvertedCatalog::ofTextFile(archive.scanPath().qtPath());
    QVERIFY(note);
    // The note keeps the absolute path of the catalog that the text came from.
    QCOMPARE(note->source.path, QFileInfo(m_dir.filePath(QStringLiteral("archive.zip"))).absoluteFilePath());
    QVERIFY(note->sourceUnchanged());
    QCOMPARE(note->sections.describe(2), QStringLiteral("member a.txt, line 2"));
}

void TestCatalogKinds::cacheReusedAndRefreshed()
{
    const QString path = m_dir.filePath(QStringLiteral("list.gz"));
    WriteTestFile(m_dir, QStringLiteral("list.txt"), "old kettle\n");
    QVERIFY(shell(QStringLiteral("gzip -c list.txt > list.gz"), folder()));

    const CatalogSource first = CatalogSource::resolve(path);
    // The first search converts the gzip into a text in the cache.
    QVERIFY(first.convertedNow());
    QCOMPARE(textLines(first.scanPath().qtPath()), QStringList{QStringLiteral("old kettle")});
    const CatalogSource again = CatalogSource::resolve(path);
    QCOMPARE(again.status(), CatalogSource::Status::Ready);
    // A second search of the unchanged file takes the same text, at the same path, without
    // converting again.
    QVERIFY2(!again.convertedNow(), "the text in the cache is reused");
    QCOMPARE(again.scanPath().qtPath(), first.scanPath().qtPath());

    // Changed (same size, same modification time given back): its change time tells, and it is converted
    // again.
    WriteTestFile(m_dir, QStringLiteral("list.txt"), "new kettle\n");
    // -n leaves the name and time out of the gzip header, so the new file differs from the old one
    // only in what it holds; touch -r copies list.txt's times onto it, while its change time
    // follows the write.
    QVERIFY(shell(QStringLiteral("gzip -n -c list.txt > list.gz && touch -r list.txt list.gz"), folder()));
    const CatalogSource changed = CatalogSource::resolve(path);
    QVERIFY(changed.convertedNow());
    // The new text goes to a new path, and the old one is left in place with its note.
    QVERIFY(changed.scanPath() != first.scanPath());
    QCOMPARE(textLines(changed.scanPath().qtPath()), QStringList{QStringLiteral("new kettle")});
    // The old text is no longer the catalog's: the viewer refuses it.
    QVERIFY(!ConvertedCatalog::ofTextFile(first.scanPath().qtPath())->sourceUnchanged());
    QVERIFY(ConvertedCatalog::ofTextFile(changed.scanPath().qtPath())->sourceUnchanged());
}

void TestCatalogKinds::cacheDropsLeastRecentlyUsed()
{
    ConversionCache::setLimitMegabytes(ConversionCache::MinimumLimitMegabytes);
    // Three catalogs of 7 MiB of text each: two fit in 16 MiB, the third makes one go.
    QStringList paths;
    for (const char* name : {"a", "b", "c"}) {
        // 7340032 bytes is 7 MiB of one repeated line, and gzip -1 keeps each archive small.
        QVERIFY(shell(QStringLiteral("yes '%1 kettle 24.50' | head -c 7340032 | gzip -1 > %1.gz")
                          .arg(QLatin1String(name)),
                      folder()));
        paths << m_dir.filePath(QLatin1String(name) + QStringLiteral(".gz"));
    }
    const QString a = CatalogSource::resolve(paths[0]).scanPath().qtPath();
    const QString b = CatalogSource::resolve(paths[1]).scanPath().qtPath();
    // Used a moment later than b, a is the more recently used.
    QVERIFY(::utime(QFile::encodeName(b).constData(), nullptr) == 0);
    struct utimbuf old = {1000000000, 1000000000};
    QVERIFY(::utime(QFile::encodeName(b).constData(), &old) == 0);
    // Searching a again reuses its text and makes a the one used last.
    QVERIFY(!CatalogSource::resolve(paths[0]).convertedNow());
    // With a limit of 16 MiB, a third 7 MiB text does not fit beside the other two, so one of them
    // must go, and that is b.
    const QString c = CatalogSource::resolve(paths[2]).scanPath().qtPath();
    QVERIFY(QFile::exists(a));
    QVERIFY(QFile::exists(c));
    QVERIFY2(!QFile::exists(b), "the least recently used text is dropped");
    // The note beside b goes with it.
    QVERIFY(!QFile::exists(ConversionCache::aboutPathFor(b)));
    // Dropped, it is simply converted again when next searched.
    QVERIFY(CatalogSource::resolve(paths[1]).convertedNow());
}

void TestCatalogKinds::refusesDamagedAndProtected_data()
{
    QTest::addColumn<QString>("make");
    QTest::addColumn<QString>("reason"); // a regular expression the reason must match

    // Each make holds a writer kind and a file name before the semicolon, and after it a shell
    // command that writes the damaged file to standard output.
    QTest::newRow("xlsx truncated") << QStringLiteral("xlsx book.xlsx; head -c 3000 book.xlsx")
                                    << QStringLiteral("^The zip file is damaged or truncated: .+\\.$");
    QTest::newRow("xls truncated") << QStringLiteral("xls book.xls; head -c 1600 book.xls")
                                   << QStringLiteral("^The workbook is damaged or truncated: .+\\.$");
    // Unpacks the spreadsheet, cuts content.xml to 900 bytes and packs it again with mimetype
    // first; zip adds .zip to the name out, which is why out.zip is read.
    QTest::newRow("ods content damaged")
        << QStringLiteral("ods book.ods; mkdir -p x && cd x && unzip -q ../book.ods && "
                          "head -c 900 content.xml > c && mv c content.xml && "
                          "rm -f ../out && zip -q -X ../out mimetype && zip -q -r ../out . "
                          "-x mimetype && cat ../out.zip")
        << QStringLiteral("^The spreadsheet is damaged or truncated: content.xml: .+\\.$");
    QTest::newRow("pdf damaged") << QStringLiteral("pdf list.pdf; printf '%%PDF-1.4\\n1 0 obj <<>> garbage'")
                                 << QStringLiteral("^The PDF is damaged or truncated: .+\\.$");
    QTest::newRow("pdf with a password") << QStringLiteral("pdf-locked list.pdf; cat list.pdf")
                                         << QStringLiteral("^The PDF is protected by a password\\.$");
    // The writer part is required by how the rows are split, even where only the command after the
    // semicolon makes the file.
    QTest::newRow("gzip truncated") << QStringLiteral("xlsx book.xlsx; seq 1 100000 | gzip | head -c 20000")
                                    << QStringLiteral("^The compressed file is damaged or truncated: .+\\.$");
    QTest::newRow("xz damaged") << QStringLiteral("xlsx book.xlsx; seq 1 100000 | xz | head -c 3000")
                                << QStringLiteral("^The compressed file is damaged or truncated: .+\\.$");
    QTest::newRow("zip truncated") << QStringLiteral(
                                          "xlsx book.xlsx; seq 1 100000 > s.txt && zip -q z.zip s.txt && "
                                          "head -c 20000 z.zip")
                                   << QStringLiteral("^The zip file is damaged or truncated: .+\\.$");
    // -P gives the member a password, and the reason must name that member.
    QTest::newRow("zip member with a password")
        << QStringLiteral("xlsx book.xlsx; seq 1 10 > s.txt && zip -q -P secret p.zip s.txt && cat p.zip")
        << QStringLiteral("^Its member s\\.txt is protected by a password\\.$");
}

void TestCatalogKinds::refusesDamagedAndProtected()
{
    QFETCH(QString, make);
    QFETCH(QString, reason);
    // For "xlsx book.xlsx; head -c 3000 book.xlsx", writeWith("xlsx", "book.xlsx") runs first, and
    // then "( head -c 3000 book.xlsx) > damaged.bin".
    const qsizetype split = make.indexOf(u';');
    const QStringList writer = make.left(split).split(u' ');
    QVERIFY(!writeWith(writer[0], writer[1]).isEmpty());
    // The command runs in a subshell, and all of its output becomes damaged.bin.
    QVERIFY(shell(QStringLiteral("(") + make.mid(split + 1) + QStringLiteral(") > damaged.bin"), folder()));
    const CatalogSource source = CatalogSource::resolve(m_dir.filePath(QStringLiteral("damaged.bin")));
    QCOMPARE(source.status(), CatalogSource::Status::Refused);
    QVERIFY2(QRegularExpression(reason).match(source.reason()).hasMatch(), qPrintable(source.reason()));
    // Nothing half-written is left for a later search to take.
    QCOMPARE(QDir(ConversionCache::folder()).entryList({QStringLiteral("*.txt")}, QDir::Files),
             QStringList());
}

void TestCatalogKinds::stopsDecompressionBombs_data()
{
    QTest::addColumn<QString>("make");
    // Each bomb unpacks to 50000000 bytes of zeros or of one repeated letter, which compress to a
    // small file.
    QTest::newRow("gzip of zeros") << QStringLiteral("head -c 50000000 /dev/zero | gzip -9 > bomb");
    QTest::newRow("zstd of one letter")
        << QStringLiteral("head -c 50000000 /dev/zero | tr '\\0' a | zstd -q -19 > bomb");
    QTest::newRow("zip member") << QStringLiteral(
        "head -c 50000000 /dev/zero | tr '\\0' a > big.txt && "
        "zip -q -9 bomb.zip big.txt && rm big.txt && mv bomb.zip bomb");
    // Here the bomb is hidden one layer down, inside a second gzip.
    QTest::newRow("gzip in gzip") << QStringLiteral("head -c 50000000 /dev/zero | gzip -9 | gzip -9 > bomb");
}

void TestCatalogKinds::stopsDecompressionBombs()
{
    QFETCH(QString, make);
    // A small floor, so the bombs of the test stay small: a catalog may expand 200 times its size.
    ConversionCache::setExpansionFloor(qint64(1) << 20);
    QVERIFY(shell(make, folder()));
    const QString path = m_dir.filePath(QStringLiteral("bomb"));
    // The check is only meaningful if 200 times the file is less than what it unpacks to: a
    // 100000-byte bomb allows 20000000 bytes, well below 50000000, and the 1 MiB floor set above
    // is lower still.
    QVERIFY(QFileInfo(path).size() * 200 < 50000000);
    const CatalogSource source = CatalogSource::resolve(path);
    QCOMPARE(source.status(), CatalogSource::Status::Refused);
    QVERIFY2(source.reason().contains(QStringLiteral("decompression bomb")), qPrintable(source.reason()));
    QCOMPARE(QDir(ConversionCache::folder()).entryList({QStringLiteral("*.txt")}, QDir::Files),
             QStringList());
}

void TestCatalogKinds::abortStopsConversion()
{
    // Two million numbered lines, enough for the conversion to call the progress callback at least
    // three times.
    QVERIFY(shell(QStringLiteral("seq 1 2000000 | gzip -1 > long.gz"), folder()));
    int calls = 0;
    const CatalogSource source = CatalogSource::resolve(m_dir.filePath(QStringLiteral("long.gz")),
                                                        [&](qint64, qint64) { return ++calls < 3; });
    QCOMPARE(source.status(), CatalogSource::Status::Aborted);
    QCOMPARE(calls, 3);
    QCOMPARE(QDir(ConversionCache::folder()).entryList({QStringLiteral("*.txt")}, QDir::Files),
             QStringList());
    // A text catalog is never converted, and the readers are not loaded for it.
    const QString text = WriteTestFile(m_dir, QStringLiteral("plain.txt"), "kettle\n");
    // A text catalog is searched where it lies, so its scan path is the file itself.
    const CatalogSource plain = CatalogSource::resolve(text);
    QVERIFY(!plain.isConverted());
    QCOMPARE(plain.scanPath().qtPath(), text);
}

namespace {

// The SpreadsheetML main namespace, declared on the hand-written parts so that their elements are
// in it.
const QByteArray MainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// A worksheet part around the rows given, its elements unprefixed or with the prefix given.
QByteArray worksheet(const QByteArray& rows, const QByteArray& prefix = QByteArray(),
                     const QByteArray& prolog = QByteArray())
{
    // With a prefix, elements are written prefix:name and the namespace is bound to that prefix;
    // without one, it becomes the default namespace.
    const QByteArray p = prefix.isEmpty() ? QByteArray() : prefix + ':';
    const QByteArray xmlns = prefix.isEmpty() ? QByteArray("xmlns") : "xmlns:" + prefix;
    // The prolog goes between the XML declaration and the root element, where a DOCTYPE has to
    // stand.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + prolog + '<' + p +
           "worksheet " + xmlns + "=\"" + MainNamespace + "\"><" + p + "sheetData>" + rows + "</" + p +
           "sheetData></" + p + "worksheet>";
}

// A shared strings part around the items given; cells with t="s" refer to the items by their
// index, counting from 0.
QByteArray sharedStrings(const QByteArray& items, const QByteArray& prolog = QByteArray())
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + prolog + "<sst xmlns=\"" + MainNamespace + "\">" +
           items + "</sst>";
}

// Index 0 is Steel kettle and index 1 is Glass teapot, as the rows below use them.
const QByteArray PlainStrings = sharedStrings("<si><t>Steel kettle</t></si><si><t>Glass teapot</t></si>");

// Rows enough for a sheet part of several megabytes (read in pieces side by side): numbered and
// unnumbered rows, rows left out, empty rows, a row numbered lower than the one before, cells of
// every kind, and between those of the middle half what is given; and the lines they give.
std::pair<QByteArray, QStringList> manyRows(int count, const QByteArray& between = QByteArray())
{
    QByteArray rows;
    QStringList lines;
    qint64 next = 1;
    const auto numbered = [&](qint64 number) {
        for (; next < number; ++next)
            lines << QString();
        return QByteArray::number(number);
    };
    for (int i = 1; i <= count; ++i) {
        const QByteArray n = QByteArray::number(i);
        // i % 7 picks the kind of row; remainders 5 and 6 both fall to the default.
        switch (i % 7) {
        // A numbered row with an inline string in A and a number of style 1 (0.00) in C; the empty
        // B gives the double tab.
        case 0: {
            const QByteArray r = numbered(next);
            rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>item " + n +
                    "</t></is></c><c r=\"C" + r + "\" s=\"1\"><v>" + n + ".5</v></c></row>";
            lines << QStringLiteral("item %1\t\t%1.50").arg(i);
            break;
        }
        // An unnumbered row takes the next number.
        case 1:
            rows += "<row><c><v>" + n + "</v></c></row>";
            lines << QString::number(i);
            break;
        // Two numbers are skipped, giving two empty lines before a row that holds only shared
        // string 1, in B.
        case 2: {
            const QByteArray r = numbered(next + 2);
            rows += "<row r=\"" + r + "\" spans=\"1:2\"><c r=\"B" + r + "\" t=\"s\"><v>1</v></c></row>";
            lines << QStringLiteral("\tGlass teapot");
            break;
        }
        // An empty numbered row gives an empty line.
        case 3:
            rows += "<row r=\"" + numbered(next) + "\"/>";
            lines << QString();
            break;
        case 4:
            rows +=
                "<row r=\"1\"><c t=\"b\"><v>1</v></c></row>"; // lower than the row before: written in turn
            // The line comes in turn, at next, and the count goes on from there, not from 1.
            lines << QStringLiteral("TRUE");
            break;
        // Shared string 0 and the row's number, with no cell references.
        default:
            rows += "<row r=\"" + numbered(next) + "\"><c t=\"s\"><v>0</v></c><c><v>" + n + "</v></c></row>";
            lines << QStringLiteral("Steel kettle\t%1").arg(i);
            break;
        }
        // Counts past the row just written, numbered or not; with 60000 rows, the given text goes
        // after rows 15000 to 44999.
        ++next;
        // Between the rows of the middle half: where a cut would fall.
        if (i >= count / 4 && i < count * 3 / 4)
            rows += between;
    }
    return {rows, lines};
}

} // namespace

// A workbook of one sheet, its parts written here: what outside writers never write (prefixed
// names, rich text, odd values, hostile parts) is tried part by part.
QString TestCatalogKinds::writeWorkbook(const QByteArray& sheet, const QByteArray& strings)
{
    // The parts and the workbook are removed first, since zip -r adds to an existing archive and
    // would keep leftovers from an earlier row.
    QDir(m_dir.filePath(QStringLiteral("parts"))).removeRecursively();
    QFile::remove(m_dir.filePath(QStringLiteral("hand.xlsx")));
    const auto part = [&](const char* name, const QByteArray& content) {
        WriteTestFile(m_dir, QStringLiteral("parts/") + QLatin1String(name), content);
    };
    // One sheet, Hand, whose relationship points at worksheets/sheet1.xml.
    part("xl/workbook.xml",
         "<?xml version=\"1.0\"?><workbook xmlns=\"" + MainNamespace +
             "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
             "<sheet name=\"Hand\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    part("xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
         "Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    // Styles 0..5: General, 0.00, a date, 0.00%, #,##0.00, "$"#,##0.000.
    part("xl/styles.xml",
         "<?xml version=\"1.0\"?><styleSheet xmlns=\"" + MainNamespace +
             "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" "
             "formatCode=\"&quot;$&quot;#,##0.000\"/></numFmts><cellXfs count=\"6\"><xf numFmtId=\"0\"/><xf "
             "numFmtId=\"2\"/><xf numFmtId=\"14\"/><xf numFmtId=\"10\"/><xf numFmtId=\"4\"/><xf "
             "numFmtId=\"164\"/></cellXfs></styleSheet>");
    // A null strings array leaves the shared strings part out; an empty but non-null one would
    // still be written.
    if (!strings.isNull())
        part("xl/sharedStrings.xml", strings);
    part("xl/worksheets/sheet1.xml", sheet);
    // Zipping from inside the parts folder gives members named xl/..., as a workbook needs.
    if (!shell(QStringLiteral("cd parts && zip -q -r ../hand.xlsx ."), folder()))
        return QString();
    return m_dir.filePath(QStringLiteral("hand.xlsx"));
}

void TestCatalogKinds::readsHandWrittenSheetParts_data()
{
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QByteArray>("strings"); // null: the workbook has no shared strings
    QTest::addColumn<QStringList>("lines");

    // B1 is empty, which gives the double tab; C1 has no style and shows 24.5, while D1 with style
    // 1 (0.00) shows 24.50.
    const QByteArray cells = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\"><v>24.5</v></c>"
                             "<c r=\"D1\" s=\"1\"><v>24.5</v></c></row>"
                             "<row r=\"2\"><c r=\"B2\" t=\"s\"><v>1</v></c><c r=\"C2\" t=\"inlineStr\"><is>"
                             "<t>in line</t></is></c></row>";
    const QStringList cellLines = {QStringLiteral("Steel kettle\t\t24.5\t24.50"),
                                   QStringLiteral("\tGlass teapot\tin line")};
    QTest::newRow("unprefixed") << worksheet(cells) << PlainStrings << cellLines;
    QByteArray prefixed = cells;
    // Each name is prefixed in its three tag forms: opening with attributes, bare opening, and
    // closing.
    for (const char* name : {"row", "c", "v", "is", "t"}) {
        prefixed.replace(QByteArray("<") + name + ' ', QByteArray("<x:") + name + ' ')
            .replace(QByteArray("<") + name + '>', QByteArray("<x:") + name + '>')
            .replace(QByteArray("</") + name + '>', QByteArray("</x:") + name + '>');
    }
    QTest::newRow("prefixed names") << worksheet(prefixed, "x") << PlainStrings << cellLines;
    // The second shared item is split into runs, and the run marked xml:space="preserve" keeps its
    // leading space.
    QTest::newRow("prefixed shared strings")
        << worksheet(cells)
        << QByteArray("<?xml version=\"1.0\"?><s:sst xmlns:s=\"" + MainNamespace +
                      "\"><s:si><s:t>Steel kettle</s:t></s:si><s:si><s:r><s:t>Glass</s:t></s:r><s:r><s:t "
                      "xml:space=\"preserve\"> teapot</s:t></s:r></s:si></s:sst>")
        << cellLines;
    // A row in an unrelated namespace is still read as a row, by its local name.
    QTest::newRow("elements known by their local name, whatever their namespace")
        << worksheet("<row><c><v>1</v></c></row><o:row xmlns:o=\"urn:other\"><o:c><o:v>2</o:v></o:c></o:row>")
        << QByteArray() << QStringList{QStringLiteral("1"), QStringLiteral("2")};
    // Runs are joined, the phonetic guide text is dropped, and markup inside a t element gives its
    // text, so a<b>b</b>c reads abc.
    QTest::newRow("rich text runs and phonetic guides")
        << worksheet(
               "<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"inlineStr\"><is><r><rPr><b/></rPr>"
               "<t>Cast</t></r><r><t xml:space=\"preserve\"> iron</t></r><rPh><t>KANA</t></rPh></is></c>"
               "</row>")
        << sharedStrings("<si><r><rPr><b/></rPr><t>Clay</t></r><r><t xml:space=\"preserve\"> pot</t></r>"
                         "<rPh sb=\"0\" eb=\"1\"><t>KANA</t></rPh></si><si><t>a<b>b</b>c</t></si>")
        << QStringList{QStringLiteral("Clay pot\tabc\tCast iron")};
    // Booleans become TRUE and FALSE, and an error or a formula gives its stored value. K1 is
    // column 11, so end comes after five tabs though it is only the tenth cell.
    QTest::newRow("kinds of cell")
        << worksheet("<row><c t=\"b\"><v>1</v></c><c t=\"b\"><v>0</v></c><c t=\"e\"><v>#DIV/0!</v></c>"
                     "<c t=\"str\"><f>A1</f><v>formula text</v></c><c><f>1+1</f><v>2</v></c>"
                     "<c t=\"d\"><v>2024-03-01T00:00:00</v></c><c t=\"s\"/><c t=\"s\"><v></v></c>"
                     "<c><v></v></c><c r=\"K1\"><v>end</v></c></row>")
        << PlainStrings
        << QStringList{
               QStringLiteral("TRUE\tFALSE\t#DIV/0!\tformula text\t2\t2024-03-01T00:00:00\t\t\t\t\tend")};
    // Styles 2 to 5 apply date, percent, grouping and the custom currency format; style 99 is past
    // the six defined and x is not a number, so both show the value as it is. Style 1 turns -0.001
    // into 0.00 with no sign, and a General number keeps 15 significant digits, so
    // 123456789012345678 shows as 1.23456789012346E+17.
    QTest::newRow("number formats")
        << worksheet(
               "<row><c s=\"2\"><v>45352</v></c><c s=\"3\"><v>0.256</v></c><c s=\"4\"><v>-1234567.891</v>"
               "</c><c s=\"5\"><v>-3.5</v></c><c s=\"99\"><v>1.5</v></c><c s=\"x\"><v>2.25</v></c>"
               "<c s=\"1\"><v>-0.001</v></c><c><v>0.1</v></c><c><v>1E+20</v></c>"
               "<c><v>123456789012345678</v></c></row>")
        << QByteArray()
        << QStringList{
               QStringLiteral("3/1/2024\t25.60%\t-1,234,567.89\t-$3.500\t1.5\t2.25\t0.00\t0.1\t1E+20\t"
                              "1.23456789012346E+17")};
    // Spaces around a number are trimmed, and 1e3 gives 1000; NaN, inf and -0 come out as nan, inf
    // and 0, while abc and a lone space stay as written.
    QTest::newRow("values that are not plain numbers")
        << worksheet(
               "<row><c><v> 12 </v></c><c><v>NaN</v></c><c><v>1e3</v></c><c><v>abc</v></c><c><v> </v></c>"
               "<c><v>inf</v></c><c><v>-0</v></c></row>")
        << QByteArray() << QStringList{QStringLiteral("12\tnan\t1000\tabc\t \tinf\t0")};
    QTest::newRow("rows and cells left out, or out of order")
        << worksheet(
               "<row r=\"2\"><c r=\"C2\"><v>3</v></c><c r=\"A2\"><v>1</v></c><c r=\"AB2\"><v>28</v></c>"
               "</row><row r=\"1\"><c><v>back</v></c></row><row r=\"x\"><c><v>x</v></c></row><row r=\"6\"/>")
        << QByteArray()
        << QStringList{QString(),
                       QStringLiteral("\t\t3") + QString(25, u'\t') + QStringLiteral("28"),
                       QStringLiteral("back"),
                       QStringLiteral("x"),
                       QString(),
                       QString()};
    // References and CDATA are resolved, and a line feed or tab inside a cell becomes a space, so
    // it cannot split a record or a cell.
    QTest::newRow("entities, character references and CDATA")
        << worksheet("<row><c t=\"inlineStr\"><is><t>&#x263A; &amp; &lt;x&gt;</t></is></c>"
                     "<c><v><![CDATA[5]]></v></c><c t=\"inlineStr\"><is><t>line&#10;break&#9;tab</t></is></c>"
                     "</row>")
        << QByteArray() << QStringList{QStringLiteral("☺ & <x>\t5\tline break tab")};
    // Everything inside extLst is passed over, even a v or a row, as is text outside v; when a
    // cell has both v and is, the later one wins.
    QTest::newRow("children of a cell passed over")
        << worksheet("<row><c><extLst><v>9</v><row r=\"50\"/></extLst><v>3</v></c><c> text <v>7</v> more </c>"
                     "<c><v>1</v><is><t>last wins</t></is></c></row>")
        << QByteArray() << QStringList{QStringLiteral("3\t7\tlast wins")};
    // The bytes are the string's UTF-16 code units after an FF FE mark, with the declaration
    // changed to say UTF-16.
    QTest::newRow("UTF-16 part") << QByteArray("\xFF\xFE", 2) + [] {
        const QString text =
            QString::fromUtf8(worksheet("<row><c t=\"inlineStr\"><is><t>café ☕</t></is></c></row>"))
                .replace(QStringLiteral("UTF-8"), QStringLiteral("UTF-16"));
        return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }() << QByteArray() << QStringList{QStringLiteral("café ☕")};
    // A large sheet is read in pieces side by side; the lines are those of one reading.
    const auto [rows, rowLines] = manyRows(60000);
    QTest::newRow("many rows") << worksheet(rows) << PlainStrings << rowLines;
    // The worksheet element binds a prefix that only the rows use, and carries a quoted attribute
    // value with a > inside it.
    QTest::newRow("many rows, namespaces declared on the worksheet")
        << QByteArray(worksheet(rows)
                          .replace("<worksheet ",
                                   "<worksheet xmlns:x14ac=\"urn:x14ac\" mc:Ignorable=\"x14ac\" "
                                   "xmlns:mc=\"urn:mc\" data-note='a > b' ")
                          .replace("<row r=", "<row x14ac:dyDescent=\"0.25\" r="))
        << PlainStrings << rowLines;
    // Read in one piece: a comment, a processing instruction or CDATA with rows' tags inside, and
    // prefixed rows.
    const auto [commented, commentedLines] = manyRows(60000, "<!-- </row><row r=\"5\"> -->");
    QTest::newRow("many rows, a comment among them")
        << worksheet(commented) << PlainStrings << commentedLines;
    const auto [instructed, instructedLines] = manyRows(60000, "<?note </row><row r=\"5\"?>");
    QTest::newRow("many rows, a processing instruction among them")
        << worksheet(instructed) << PlainStrings << instructedLines;
    // A part in another encoding than UTF-8: read as one stream, whose declaration says how.
    QByteArray latin = worksheet(rows);
    // Row 59997 is a case-0 row, so its inline item gets the byte E9, which ISO-8859-1 reads as é;
    // only that one line changes.
    latin.replace("encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\"")
        .replace("<t>item 59997</t>", "<t>item 59997 \xE9</t>");
    QStringList latinLines = rowLines;
    latinLines.replaceInStrings(QStringLiteral("item 59997\t"), QStringLiteral("item 59997 \u00E9\t"));
    QTest::newRow("many rows, in ISO-8859-1") << latin << PlainStrings << latinLines;
    QByteArray prefixedRows = rows;
    prefixedRows.replace("<row", "<x:row").replace("</row>", "</x:row>");
    // Only the rows are prefixed; their cells stay unprefixed, with no default namespace on the
    // worksheet, and are read by local name.
    QTest::newRow("many prefixed rows") << worksheet(prefixedRows, "x") << PlainStrings << rowLines;
}

void TestCatalogKinds::readsHandWrittenSheetParts()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QByteArray, strings);
    QFETCH(QStringList, lines);
    const QString book = writeWorkbook(sheet, strings);
    QVERIFY(!book.isEmpty());
    const CatalogSource source = CatalogSource::resolve(book);
    QVERIFY2(source.status() == CatalogSource::Status::Ready, qPrintable(source.reason()));
    QCOMPARE(textLines(source.scanPath().qtPath()), lines);
}

void TestCatalogKinds::refusesHostileSheetParts_data()
{
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QByteArray>("strings");
    QTest::addColumn<QString>("reason"); // a regular expression the reason must match

    // Entities of entities, each ten times the one before: a billion "lol"s if expanded.
    QByteArray laughs = "<!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
    // Each lol i holds ten references to lol i-1, so lol9 stands for 10^9 copies of lol.
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY lol" + QByteArray::number(i) + " \"" +
                  QByteArray("&lol" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    laughs += "]>";
    const QByteArray laughingCell = "<row><c t=\"inlineStr\"><is><t>&lol9;</t></is></c></row>";
    const QByteArray plainSheet = worksheet("<row><c t=\"s\"><v>0</v></c></row>");
    // The reason names the workbook and then the part that failed.
    const QString inSheet =
        QStringLiteral("^The workbook is damaged or truncated: xl/worksheets/sheet1\\.xml: ");
    const QString inStrings =
        QStringLiteral("^The workbook is damaged or truncated: xl/sharedStrings\\.xml: ");
    const QString doctype = QStringLiteral("it has a document type declaration\\.$");

    // Any document type declaration is refused, so the reason is the same whether its entities are
    // nested, external or plain.
    QTest::newRow("entity expansion in a sheet")
        << worksheet(laughingCell, QByteArray(), laughs) << PlainStrings << inSheet + doctype;
    QTest::newRow("entity expansion in the shared strings")
        << plainSheet << sharedStrings("<si><t>&lol9;</t></si>", laughs) << inStrings + doctype;
    QTest::newRow("external entity")
        << worksheet("<row><c t=\"inlineStr\"><is><t>&e;</t></is></c></row>", QByteArray(),
                     "<!DOCTYPE worksheet [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>")
        << PlainStrings << inSheet + doctype;
    // Even one short internal entity is refused, for the declaration alone.
    QTest::newRow("internal entity") << worksheet("<row><c t=\"inlineStr\"><is><t>&e;</t></is></c></row>",
                                                  QByteArray(),
                                                  "<!DOCTYPE worksheet [<!ENTITY e \"kettle\">]>")
                                     << PlainStrings << inSheet + doctype;
    // An entity that no DOCTYPE declares is refused as malformed XML.
    QTest::newRow("undeclared entity") << worksheet("<row><c t=\"inlineStr\"><is><t>&lol;</t></is></c></row>")
                                       << PlainStrings << inSheet + QStringLiteral(".+\\.$");
    QTest::newRow("element inside a value")
        << worksheet("<row><c><v>1<x/></v></c></row>") << PlainStrings << inSheet + QStringLiteral(".+\\.$");
    QTest::newRow("undeclared prefix")
        << worksheet("<y:row><c><v>1</v></c></y:row>") << PlainStrings << inSheet + QStringLiteral(".+\\.$");
    QTest::newRow("mismatched tags") << worksheet("<row><c><v>1</v></row>") << PlainStrings
                                     << inSheet + QStringLiteral(".+\\.$");
    // Cutting 30 bytes removes the closing tags of the sheet.
    QTest::newRow("truncated sheet") << worksheet("<row><c><v>1</v></c></row>").chopped(30) << PlainStrings
                                     << inSheet + QStringLiteral(".+\\.$");
    // An empty part is not a document at all.
    QTest::newRow("empty sheet part") << QByteArray("") << PlainStrings << inSheet + QStringLiteral(".+\\.$");
    // A second element after the root is refused even though the sheet itself is whole.
    QTest::newRow("content after the document") << worksheet("<row><c><v>1</v></c></row>") + "<more/>"
                                                << PlainStrings << inSheet + QStringLiteral(".+\\.$");
    QTest::newRow("truncated shared strings")
        << plainSheet << PlainStrings.chopped(12) << inStrings + QStringLiteral(".+\\.$");
    // A large sheet read in pieces: a fault in any piece refuses it.
    const QByteArray large = worksheet(manyRows(60000).first);
    // Cutting 300000 bytes from the end leaves the last pieces open.
    QTest::newRow("large sheet, truncated")
        << large.chopped(300000) << PlainStrings << inSheet + QStringLiteral(".+\\.$");
    // The fault is inserted at the middle byte, wherever that falls, so it lands inside one of the
    // pieces.
    QTest::newRow("large sheet, mismatched tags in its middle")
        << QByteArray(large).replace(large.size() / 2, 0, "<c><v>1</v></row><row>") << PlainStrings
        << inSheet + QStringLiteral(".+\\.$");
    // The unbound prefix sits in the last piece, and the reason must say so.
    QTest::newRow("large sheet, undeclared prefix at its end")
        << QByteArray(large).replace("</sheetData>", "<y:row/></sheetData>") << PlainStrings
        << inSheet + QStringLiteral("unbound prefix.+\\.$");
}

void TestCatalogKinds::refusesHostileSheetParts()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QByteArray, strings);
    QFETCH(QString, reason);
    const QString book = writeWorkbook(sheet, strings);
    QVERIFY(!book.isEmpty());
    const CatalogSource source = CatalogSource::resolve(book);
    QCOMPARE(source.status(), CatalogSource::Status::Refused);
    QVERIFY2(QRegularExpression(reason).match(source.reason()).hasMatch(), qPrintable(source.reason()));
    QCOMPARE(QDir(ConversionCache::folder()).entryList({QStringLiteral("*.txt")}, QDir::Files),
             QStringList());
}

// An OpenDocument spreadsheet whose content.xml holds the tables given.
QString TestCatalogKinds::writeOds(const QByteArray& tables, const QByteArray& prolog)
{
    QDir(m_dir.filePath(QStringLiteral("odsparts"))).removeRecursively();
    QFile::remove(m_dir.filePath(QStringLiteral("hand.ods")));
    // mimetype is zipped first and alone, then everything else without it; -X leaves out extra
    // file attributes.
    WriteTestFile(m_dir, QStringLiteral("odsparts/mimetype"),
                  "application/vnd.oasis.opendocument.spreadsheet");
    // The root binds the office, table and text prefixes that the tables given use.
    WriteTestFile(m_dir, QStringLiteral("odsparts/content.xml"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + prolog +
                      "<office:document-content "
                      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
                      "<office:spreadsheet>" +
                      tables + "</office:spreadsheet></office:body></office:document-content>");
    if (!shell(QStringLiteral(
                   "cd odsparts && zip -q -X ../hand.ods mimetype && zip -q -r ../hand.ods . -x mimetype"),
               folder()))
        return QString();
    return m_dir.filePath(QStringLiteral("hand.ods"));
}

void TestCatalogKinds::readsHandWrittenOdsContent_data()
{
    QTest::addColumn<QByteArray>("tables");
    QTest::addColumn<QByteArray>("prolog");
    QTest::addColumn<QStringList>("lines"); // empty: the file is refused as damaged

    // Wraps rows in one table named T.
    const auto table = [](const QByteArray& rows) {
        return "<table:table table:name=\"T\">" + rows + "</table:table>";
    };
    // text:s with c="3" gives three spaces, and a tab or line break gives one space; paragraphs
    // are joined by a space and the annotation is dropped. An unreadable count zz gives one space
    // before the bar.
    QTest::newRow("paragraphs, spaces, tabs and spans")
        << table("<table:table-row><table:table-cell><text:p>a<text:s text:c=\"3\"/>b<text:tab/>c"
                 "<text:line-break/>d<text:span>e<text:s/>f</text:span></text:p><text:p>second</text:p>"
                 "<office:annotation><text:p>note</text:p></office:annotation></table:table-cell>"
                 "<table:table-cell><text:p><text:s text:c=\"zz\"/>|</text:p></table:table-cell>"
                 "</table:table-row>")
        << QByteArray() << QStringList{QStringLiteral("a   b c de f second\t |")};
    // Cells without paragraphs give their typed value: the date as written, TRUE or FALSE, the
    // string value, or the number.
    QTest::newRow("values without paragraphs")
        << table("<table:table-row><table:table-cell office:value-type=\"date\" "
                 "office:date-value=\"2024-03-01\"/><table:table-cell office:value-type=\"boolean\" "
                 "office:boolean-value=\"true\"/><table:table-cell office:value-type=\"boolean\" "
                 "office:boolean-value=\"false\"/><table:table-cell office:value-type=\"string\" "
                 "office:string-value=\"sv\"/><table:table-cell office:value-type=\"float\" "
                 "office:value=\"7\"/>"
                 "<table:table-cell><text:p/></table:table-cell><table:table-cell><text:p>x</text:p>"
                 "</table:table-cell></table:table-row>")
        << QByteArray() << QStringList{QStringLiteral("2024-03-01\tTRUE\tFALSE\tsv\t7\t\tx")};
    // Header rows read like other rows. A cell repeated twice gives x\tx, the covered cell gives
    // an empty one, and the two repeated empty rows give two empty lines. A count of x counts as
    // one, and the last block of 1048000 rows of 1024 empty cells gives no line at all.
    QTest::newRow("repeated rows and cells")
        << table("<table:table-header-rows><table:table-row><table:table-cell><text:p>Head</text:p>"
                 "</table:table-cell></table:table-row></table:table-header-rows>"
                 "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell "
                 "table:number-columns-repeated=\"2\"><text:p>x</text:p></table:table-cell>"
                 "<table:covered-table-cell/><table:table-cell><text:p>z</text:p></table:table-cell>"
                 "</table:table-row><table:table-row table:number-rows-repeated=\"2\"><table:table-cell "
                 "table:number-columns-repeated=\"5\"/></table:table-row><table:table-row><table:table-cell "
                 "table:number-columns-repeated=\"x\"><text:p>y</text:p></table:table-cell></table:table-row>"
                 "<table:table-row table:number-rows-repeated=\"1048000\"><table:table-cell "
                 "table:number-columns-repeated=\"1024\"/></table:table-row>")
        << QByteArray() << QStringList{QStringLiteral("Head"),
                                       QStringLiteral("x\tx\t\tz"),
                                       QStringLiteral("x\tx\t\tz"),
                                       QString(),
                                       QString(),
                                       QStringLiteral("y")};
    // The first table is written with prefix t, bound to the table namespace, and is still passed
    // over; only the table:table is read.
    QTest::newRow("tables known by their prefix as written")
        << "<t:table xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" t:name=\"T\"><t:table-row>"
           "<t:table-cell><text:p>not a table</text:p></t:table-cell></t:table-row></t:table>" +
               table("<table:table-row><table:table-cell><text:p>read</text:p></table:table-cell>"
                     "</table:table-row>")
        << QByteArray() << QStringList{QStringLiteral("read")};
    // Rows with no lines expect a refusal as damaged.
    QTest::newRow("document type declaration")
        << table(
               "<table:table-row><table:table-cell><text:p>&e;</text:p></table:table-cell></table:table-row>")
        << QByteArray("<!DOCTYPE x [<!ENTITY e \"kettle\">]>") << QStringList();
    QTest::newRow("undeclared prefix")
        << table("<q:table-row><table:table-cell><text:p>x</text:p></table:table-cell></q:table-row>")
        << QByteArray() << QStringList();
}

void TestCatalogKinds::readsHandWrittenOdsContent()
{
    QFETCH(QByteArray, tables);
    QFETCH(QByteArray, prolog);
    QFETCH(QStringList, lines);
    const QString ods = writeOds(tables, prolog);
    QVERIFY(!ods.isEmpty());
    const CatalogSource source = CatalogSource::resolve(ods);
    // An empty list of lines marks a row that must be refused, with the damaged-spreadsheet reason
    // naming content.xml.
    if (lines.isEmpty()) {
        QCOMPARE(source.status(), CatalogSource::Status::Refused);
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^The spreadsheet is damaged or truncated: content\\.xml: .+\\.$"))
                     .match(source.reason())
                     .hasMatch(),
                 qPrintable(source.reason()));
        return;
    }
    QVERIFY2(source.status() == CatalogSource::Status::Ready, qPrintable(source.reason()));
    QCOMPARE(textLines(source.scanPath().qtPath()), lines);
}

void TestCatalogKinds::refusesNameItCannotOpen()
{
    // "caf\xe9.xlsx": the readers' libraries open by a UTF-8 name, which cannot name this file.
    const QString written = writeWith(QStringLiteral("xlsx"), QStringLiteral("plain.xlsx"));
    QVERIFY(!written.isEmpty());
    // The byte E9 on its own is not UTF-8, so the name exists only as bytes.
    const QByteArray bytes = QFile::encodeName(m_dir.path()) + "/caf\xe9.xlsx";
    QVERIFY(::rename(QFile::encodeName(written).constData(), bytes.constData()) == 0);
    // The path is given as bytes, so it reaches resolve exactly as written.
    const CatalogSource source = CatalogSource::resolve(FilePath::fromBytes(bytes));
    QCOMPARE(source.status(), CatalogSource::Status::Refused);
    QVERIFY2(source.reason().contains(QStringLiteral("not UTF-8")), qPrintable(source.reason()));
    QVERIFY(!source.isConverted());
}

QTEST_GUILESS_MAIN(TestCatalogKinds)
#include "tst_catalogkinds.moc"
