// Archives, damaged PDFs, cache folders that refuse writes and decompression bombs, through the
// conversion the programs use; every fixture is written at test time by Python's zipfile, tarfile
// and gzip (and the zstd program), or by hand for the PDFs.
#include "catalogkinds.h"
#include "catalogsource.h"
#include "conversioncache.h"
#include "conversionwriter.h"
#include "convertedcatalog.h"
#include "processoutcome.h"
#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// What a converted catalog's lines are shown as: "catalog/member line-in-member text".
QStringList namedLines(const CatalogSource& source, const QString& catalog)
{
    QFile file(source.scanPath().qtPath());
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<cannot open the text>")};
    QString text = QString::fromUtf8(file.readAll());
    // Without the trailing newline, split gives no empty last line.
    if (text.endsWith(u'\n'))
        text.chop(1);
    const QStringList lines = text.split(u'\n');
    const CatalogSections& sections = source.converted()->sections;
    QStringList named;
    // Lines are numbered from 1 across the whole text; the sections turn each number into a member
    // name and a line within that member.
    for (qint64 line = 1; line <= lines.size(); ++line)
        named << sections.displayName(catalog, line) + u' ' + QString::number(sections.localLine(line)) +
                     u' ' + lines[line - 1];
    return named;
}

// Every file under the cache folder: what a stopped conversion must not leave behind.
QStringList filesInCache()
{
    QStringList files;
    // QDir::Hidden also lists dot-files, so a hidden temporary file left by a stopped conversion
    // is counted too.
    QDirIterator it(ConversionCache::folder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// Total size of the cache files at this moment; the bomb test samples it while a conversion runs.
qint64 bytesInCache()
{
    qint64 total = 0;
    for (const QString& file : filesInCache())
        total += QFileInfo(file).size();
    return total;
}

// The process's character set for a while: tolvane-search never sets one from the environment, so
// it converts in the C locale.
class ProcessLocale final
{
public:
    // A null name only queries. The result is copied into a QByteArray because the string
    // setlocale returns can be overwritten by the next call.
    explicit ProcessLocale(const char* name) : m_previous(std::setlocale(LC_ALL, nullptr))
    {
        std::setlocale(LC_ALL, name);
    }
    ~ProcessLocale() { std::setlocale(LC_ALL, m_previous.constData()); }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;

private:
    QByteArray m_previous;
};

// A limit on the size of any file this process writes, as a full disk refuses a write: the system
// says EFBIG instead of ENOSPC, and it is the system's reason all the same.
class FileSizeLimit final
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
        // test process.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        // Only the soft limit is lowered and the hard limit stays, so the destructor may raise it
        // back.
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_signal)(int) = nullptr;
};

} // namespace

// All tests write their fixtures into one temporary folder for the whole run, and a fixture of the
// same name overwrites an earlier one. init gives each test an empty cache under that folder.
class TestArchiveReaders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void tarKnownByContent_data();
    void tarKnownByContent();
    void zipMembersNamedAsTheZipSays_data();
    void zipMembersNamedAsTheZipSays();
    void searchNamesEachMember();
    void tarsAreArchivesOfMembers_data();
    void tarsAreArchivesOfMembers();
    void damagedPdfRefusedWithReason_data();
    void damagedPdfRefusedWithReason();
    void damagedArchiveReasonsInPlainWords_data();
    void damagedArchiveReasonsInPlainWords();
    void cacheFolderGivesSystemReason_data();
    void cacheFolderGivesSystemReason();
    void readOnlyCacheFolderGivesSystemReason();
    void bombsStoppedEarly_data();
    void bombsStoppedEarly();
    void scratchAndTextShareOneLimit();

private:
    // The fixture writer's output (the size of the file written); empty when it failed.
    QString writeFixture(const QString& kind, const QString& name, const QString& argument = QString());
    // Runs a line with /bin/sh in the fixture folder. Returns true only on a normal exit with code
    // 0 within a minute.
    bool shell(const QString& line);

    // Created once for the run; initTestCase stops the run if it could not be made.
    QTemporaryDir m_dir;
};

void TestArchiveReaders::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestArchiveReaders::init()
{
    // A cache of the test's own, as the programs find it.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("cache"))));
    // Emptied first, so filesInCache sees only what this test's conversions leave.
    QDir(ConversionCache::folder()).removeRecursively();
    // A floor of 2^30 bytes (1 GiB) under the expansion limit, so ordinary fixtures are never
    // stopped as bombs; bombsStoppedEarly lowers it to 0.
    ConversionCache::setExpansionFloor(qint64(1) << 30);
}

QString TestArchiveReaders::writeFixture(const QString& kind, const QString& name, const QString& argument)
{
    QProcess writer;
    // Macros name the Python interpreter and the fixture script. The script takes a kind, an
    // output path and an optional argument.
    writer.start(QStringLiteral(TOLVANE_PYTHON3),
                 {QStringLiteral(TOLVANE_ARCHIVE_FIXTURES), kind, m_dir.filePath(name), argument});
    // Two minutes at most. On any failure the script's stderr goes to the log and the empty string
    // returned tells the caller.
    if (!writer.waitForFinished(120000) || writer.exitStatus() != QProcess::NormalExit ||
        writer.exitCode() != 0) {
        qWarning().noquote() << writer.readAllStandardError();
        return QString();
    }
    // What the script prints, trimmed; bombsStoppedEarly reads a size from it.
    return QString::fromUtf8(writer.readAllStandardOutput()).trimmed();
}

bool TestArchiveReaders::shell(const QString& line)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line});
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

void TestArchiveReaders::tarKnownByContent_data()
{
    QTest::addColumn<QString>("compression"); // as the fixture writer takes it
    QTest::addColumn<CatalogKinds::Kind>("kind");
    using K = CatalogKinds::Kind;
    QTest::newRow("POSIX tar") << QString() << K::Tar;
    QTest::newRow("GNU tar") << QStringLiteral("gnu") << K::Tar;
    // v7 headers carry no ustar magic, so telling a tar from text cannot rest on the magic alone.
    QTest::newRow("old Unix tar (no magic)") << QStringLiteral("v7") << K::Tar;
    // A compressed tar is known first by its compression, so the kind is Gzip or Zstd rather than
    // Tar.
    QTest::newRow("tar.gz") << QStringLiteral("gz") << K::Gzip;
    QTest::newRow("tar.zst") << QStringLiteral("zst") << K::Zstd;
}

void TestArchiveReaders::tarKnownByContent()
{
    QFETCH(QString, compression);
    QFETCH(CatalogKinds::Kind, kind);
    using K = CatalogKinds::Kind;
    QVERIFY(!writeFixture(QStringLiteral("tar"), QStringLiteral("known.txt"), compression).isEmpty());
    const QString path = m_dir.filePath(QStringLiteral("known.txt"));
    QCOMPARE(CatalogKinds::ofFile(path), kind);

    // A text whose bytes happen to spell the magic, or a block whose checksum is wrong, is text.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The first HeadSize bytes, the same head that ofFile judged.
    QByteArray block = file.read(CatalogKinds::HeadSize);
    if (kind == K::Tar) {
        // The first byte of a tar header is part of the member name. Changing it breaks the
        // header's checksum while the magic stays, and the head becomes text.
        block[0] = block[0] == 'a' ? 'b' : 'a';
        QCOMPARE(CatalogKinds::ofHead(block), K::Text);
        QByteArray text(CatalogKinds::HeadSize, 'x');
        // The magic at offset 257, where a tar header keeps it, inside a block of x's that has no
        // valid checksum.
        text.replace(257, 6, QByteArray("ustar\0", 6));
        QCOMPARE(CatalogKinds::ofHead(text), K::Text);
        // A block of zero bytes is text as well, not a tar.
        QCOMPARE(CatalogKinds::ofHead(QByteArray(CatalogKinds::HeadSize, '\0')), K::Text);
    }
}

void TestArchiveReaders::zipMembersNamedAsTheZipSays_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::newRow("C locale (as tolvane-search runs)") << QByteArray("C");
    QTest::newRow("UTF-8 locale") << QByteArray("C.UTF-8");
}

void TestArchiveReaders::zipMembersNamedAsTheZipSays()
{
    QFETCH(QByteArray, locale);
    QVERIFY(!writeFixture(QStringLiteral("names-zip"), QStringLiteral("names.zip")).isEmpty());
    // The locale changes only after the fixture is written and holds until the test ends. The
    // names must come out the same in either character set.
    const ProcessLocale inLocale(locale.constData());
    const CatalogSource source = CatalogSource::resolve(m_dir.filePath(QStringLiteral("names.zip")));
    // Ready means the zip was converted and can be searched.
    QCOMPARE(source.status(), CatalogSource::Status::Ready);
    // Each member's records under its own name: UTF-8 names where the zip flags them, code page 437
    // where it does not; the workbook member's sheet under its member; the binary member passed over.
    const QStringList expected = {
        QStringLiteral("names.zip/a.txt 1 a.txt kettle"),
        QStringLiteral("names.zip/crème.txt 1 crème.txt kettle"),
        QStringLiteral("names.zip/b.txt 1 b.txt kettle"),
        QStringLiteral("names.zip/日本.txt 1 日本.txt kettle"),
        QStringLiteral("names.zip/Größe été.txt 1 Größe kettle"),
        QStringLiteral("names.zip/c.txt 1 c.txt kettle"),
        QStringLiteral("names.zip/Bücher.xlsx 1 Bücher.xlsx kettle\t12.5"),
        QStringLiteral("names.zip/d.txt 1 d.txt kettle"),
    };
    QCOMPARE(namedLines(source, QStringLiteral("names.zip")), expected);
    const CatalogSections& sections = source.converted()->sections;
    QCOMPARE(sections.describe(7), QStringLiteral("member Bücher.xlsx, sheet Preise, row 1"));
    // The note beside the text keeps the names for the viewer.
    const std::optional<ConvertedCatalog> note = ConvertedCatalog::ofTextFile(source.scanPath().qtPath());
    QVERIFY(note);
    QCOMPARE(note->sections.describe(5), QStringLiteral("member Größe été.txt, line 1"));
}

void TestArchiveReaders::searchNamesEachMember()
{
    QVERIFY(!writeFixture(QStringLiteral("names-zip"), QStringLiteral("names.zip")).isEmpty());
    QVERIFY(
        !writeFixture(QStringLiteral("tar"), QStringLiteral("list.tar.xz"), QStringLiteral("xz")).isEmpty());
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A cache for the child program, apart from the one init set for this process.
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("search-cache")));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral(TOLVANE_SEARCH_EXECUTABLE),
                  {QStringLiteral("-k"), QStringLiteral("kettle"), QStringLiteral("names.zip"),
                   QStringLiteral("list.tar.xz")});
    const ProcessOutcome outcome = FinishProcess(process);
    QCOMPARE(outcome.exitCode, 0);
    const QString out = QString::fromUtf8(outcome.out);
    // Each output line is catalog/member, a tab, then the matching record. Only presence is
    // checked, not order.
    for (const char* line :
         {"names.zip/crème.txt\tcrème.txt kettle\n", "names.zip/日本.txt\t日本.txt kettle\n",
          "names.zip/Größe été.txt\tGröße kettle\n", "names.zip/Bücher.xlsx\tBücher.xlsx kettle\t12.5\n",
          "list.tar.xz/a.txt\ta.txt kettle\n", "list.tar.xz/crème.txt\tcrème.txt kettle\n",
          "list.tar.xz/sub/b.txt\tb.txt kettle\n", "list.tar.xz/book.xlsx\tbook.xlsx kettle\t12.5\n"})
        QVERIFY2(out.contains(QString::fromUtf8(line)), qPrintable(out + u'|' + QString::fromUtf8(line)));
    // A PNG member read as text would print its signature, so the binary member must be passed
    // over.
    QVERIFY2(!out.contains(QStringLiteral("PNG")), qPrintable(out));
    // Raw tar headers must not leak either: no NUL byte and no ustar magic in the output.
    QVERIFY2(!outcome.out.contains('\0') && !out.contains(QStringLiteral("ustar")), qPrintable(out));
}

void TestArchiveReaders::tarsAreArchivesOfMembers_data()
{
    QTest::addColumn<QString>("compression"); // as the fixture writer takes it; "in zip": a tar.gz in a zip
    QTest::newRow("tar") << QString();
    QTest::newRow("GNU tar") << QStringLiteral("gnu");
    QTest::newRow("old Unix tar") << QStringLiteral("v7");
    QTest::newRow("tar.gz") << QStringLiteral("gz");
    QTest::newRow("tar.xz") << QStringLiteral("xz");
    QTest::newRow("tar.bz2") << QStringLiteral("bz2");
    QTest::newRow("tar.zst") << QStringLiteral("zst");
    QTest::newRow("tar.gz in a zip") << QStringLiteral("in zip");
}

void TestArchiveReaders::tarsAreArchivesOfMembers()
{
    QFETCH(QString, compression);
    // "in zip" is not a compression the script knows; here the tar is written gzipped and then put
    // in a zip.
    const bool inZip = compression == u"in zip";
    QString name = QStringLiteral("list.tar");
    QVERIFY(!writeFixture(QStringLiteral("tar"), name, inZip ? QStringLiteral("gz") : compression).isEmpty());
    QString prefix = name;
    if (inZip) {
        // zip stores the gzipped tar under the name list.tar, so members are named through
        // outer.zip/list.tar.
        QVERIFY(shell(QStringLiteral("zip -q outer.zip list.tar")));
        name = QStringLiteral("outer.zip");
        prefix = QStringLiteral("outer.zip/list.tar");
    }
    const CatalogSource source = CatalogSource::resolve(m_dir.filePath(name));
    QCOMPARE(source.status(), CatalogSource::Status::Ready);
    // Even a plain tar goes through conversion rather than being searched as it is.
    QVERIFY(source.isConverted());
    // The members in archive order, a folder and a binary member passed over, the workbook read as one.
    const QStringList expected = {
        prefix + QStringLiteral("/a.txt 1 a.txt kettle"),
        prefix + QStringLiteral("/a.txt 2 spoon"),
        prefix + QStringLiteral("/a.txt 3 second kettle"),
        prefix + QStringLiteral("/crème.txt 1 crème.txt kettle"),
        prefix + QStringLiteral("/sub/b.txt 1 b.txt kettle"),
        prefix + QStringLiteral("/book.xlsx 1 book.xlsx kettle\t12.5"),
    };
    // The part before any slash is the file's own name: list.tar or outer.zip.
    QCOMPARE(namedLines(source, name.section(u'/', 0, 0)), expected);
}

void TestArchiveReaders::damagedPdfRefusedWithReason_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason"); // what the sentence says is wrong
    QTest::newRow("page tree loop") << QStringLiteral("page tree loop")
                                    << QStringLiteral("its page tree loops back on itself");
    QTest::newRow("pages node its own kid")
        << QStringLiteral("pages node its own kid") << QStringLiteral("its page tree loops back on itself");
    QTest::newRow("pages object refers to itself")
        << QStringLiteral("pages object refers to itself")
        << QStringLiteral("an object in it refers to itself instead of holding a value");
    QTest::newRow("page count refers to itself")
        << QStringLiteral("page count refers to itself")
        << QStringLiteral("an object in it refers to itself instead of holding a value");
    QTest::newRow("page content refers to itself")
        << QStringLiteral("page content refers to itself")
        << QStringLiteral("the content of a page is not page content (it may refer to itself)");
}

void TestArchiveReaders::damagedPdfRefusedWithReason()
{
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    // The same file undamaged reads, so it is the damage that is refused.
    QVERIFY(
        !writeFixture(QStringLiteral("pdf"), QStringLiteral("whole.pdf"), QStringLiteral("whole")).isEmpty());
    const CatalogSource whole = CatalogSource::resolve(m_dir.filePath(QStringLiteral("whole.pdf")));
    QCOMPARE(whole.status(), CatalogSource::Status::Ready);
    // One line from the undamaged file, so the refusal below is caused by the damage and not by
    // the file itself.
    QCOMPARE(namedLines(whole, QStringLiteral("whole.pdf")).size(), 1);

    // The cache as the undamaged PDF left it; the refused conversion must leave it exactly so.
    const QStringList before = filesInCache();
    QVERIFY(!writeFixture(QStringLiteral("pdf"), QStringLiteral("damaged.pdf"), damage).isEmpty());
    const CatalogSource source = CatalogSource::resolve(m_dir.filePath(QStringLiteral("damaged.pdf")));
    QCOMPARE(source.status(), CatalogSource::Status::Refused);
    // The reason is the fixed opening sentence followed by what is wrong and a full stop.
    QCOMPARE(source.reason(), QStringLiteral("The PDF is damaged or truncated: %1.").arg(reason));
    QCOMPARE(filesInCache(), before);
}

void TestArchiveReaders::damagedArchiveReasonsInPlainWords_data()
{
    QTest::addColumn<QString>("make");   // a shell line that writes damaged.bin
    QTest::addColumn<QString>("reason"); // the whole sentence
    // Each cut keeps the start of its file, so the file is still known by kind and then refused
    // for ending early.
    QTest::newRow("tar.gz cut short")
        << QStringLiteral("head -c 3000 list.tar.gz > damaged.bin")
        << QStringLiteral("The compressed file is damaged or truncated: it ends before its last part.");
    QTest::newRow("tar cut short") << QStringLiteral("head -c 1500 list.tar > damaged.bin")
                                   << QStringLiteral(
                                          "The tar archive is damaged or truncated: it ends before its "
                                          "last part.");
    QTest::newRow("zip member's data damaged")
        << QStringLiteral(
               "cp names.zip damaged.bin && printf 'X' | dd of=damaged.bin bs=1 seek=40 conv=notrunc "
               "status=none")
        << QStringLiteral("The zip file is damaged or truncated: its compressed data is damaged.");
    QTest::newRow("pdf that is no PDF")
        << QStringLiteral("printf '%%PDF-1.4\\n1 0 obj <<>> garbage' > damaged.bin")
        << QStringLiteral("The PDF is damaged or truncated: its table of contents "
                          "and its trailer cannot be found.");
}

void TestArchiveReaders::damagedArchiveReasonsInPlainWords()
{
    QFETCH(QString, make);
    QFETCH(QString, reason);
    QVERIFY(!writeFixture(QStringLiteral("tar"), QStringLiteral("list.tar")).isEmpty());
    QVERIFY(
        !writeFixture(QStringLiteral("tar"), QStringLiteral("list.tar.gz"), QStringLiteral("gz")).isEmpty());
    QVERIFY(!writeFixture(QStringLiteral("names-zip"), QStringLiteral("names.zip")).isEmpty());
    // Every row's shell line reads one of the three fixtures written just above.
    QVERIFY(shell(make));
    const CatalogSource source = CatalogSource::resolve(m_dir.filePath(QStringLiteral("damaged.bin")));
    QCOMPARE(source.status(), CatalogSource::Status::Refused);
    QCOMPARE(source.reason(), reason);
    // The cache stays empty: init cleared it and the refused file left nothing behind.
    QCOMPARE(filesInCache(), QStringList());
}

void TestArchiveReaders::cacheFolderGivesSystemReason_data()
{
    QTest::addColumn<QString>("cache");    // XDG_CACHE_HOME, under the test's folder
    QTest::addColumn<qint64>("fileLimit"); // a limit on file sizes, as a full disk; 0 for none
    QTest::addColumn<QString>("reason");   // the system's words
    // a-file is an ordinary file made by the shell line below, so no folder can be created under
    // it and the system reports ENOTDIR.
    QTest::newRow("cache folder under a file")
        << QStringLiteral("a-file/cache") << qint64(0) << QStringLiteral("Not a directory");
    // The numbers up to 300,000 make far more than 100,000 bytes of text, so the size limit stops
    // the text file and the system reports EFBIG.
    QTest::newRow("no room for the text")
        << QStringLiteral("small") << qint64(100000) << QStringLiteral("File too large");
}

void TestArchiveReaders::cacheFolderGivesSystemReason()
{
    QFETCH(QString, cache);
    QFETCH(qint64, fileLimit);
    QFETCH(QString, reason);
    QVERIFY(shell(QStringLiteral("seq 1 300000 | gzip -1 > list.gz && touch a-file")));
    // Set after init, so this test's cache is the one its row names.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath(cache)));
    CatalogSource source;
    {
        // The limit lasts only while resolve runs; it is lifted at the closing brace, before the
        // test itself writes anything more.
        const std::unique_ptr<FileSizeLimit> limit(fileLimit ? new FileSizeLimit(rlim_t(fileLimit))
                                                             : nullptr);
        source = CatalogSource::resolve(m_dir.filePath(QStringLiteral("list.gz")));
    }
    QCOMPARE(source.status(), CatalogSource::Status::Refused);
    QCOMPARE(source.reason(), QStringLiteral("Its text could not be written to the cache folder '%1': %2.")
                                  .arg(ConversionCache::folder(), reason));
    QCOMPARE(filesInCache(), QStringList());
}

void TestArchiveReaders::readOnlyCacheFolderGivesSystemReason()
{
    // Permissions bind no one running as root: then tolvane-search runs as nobody.
    QVERIFY(
        shell(QStringLiteral("seq 1 1000 | gzip > list.gz && mkdir -p read-only && chmod 555 read-only")));
    // Owner rwx and others r-x on the test folder, so the user nobody can enter it and reach
    // list.gz and read-only.
    QVERIFY(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadOther | QFile::ExeOther));
    const QString cache = m_dir.filePath(QStringLiteral("read-only"));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_dir.path());
    const QStringList search = {QStringLiteral(TOLVANE_SEARCH_EXECUTABLE), QStringLiteral("-k"),
                                QStringLiteral("100"), QStringLiteral("list.gz")};
    const QStringList asNobody = {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                  QStringLiteral("--clear-groups")};
    // As root, first ask whether nobody can execute the search program at all; if not, the test is
    // skipped instead of failing.
    if (::geteuid() == 0 && QProcess::execute(QStringLiteral("setpriv"),
                                              asNobody + QStringList{QStringLiteral("test"),
                                                                     QStringLiteral("-x"), search[0]}) != 0)
        QSKIP("The build is out of reach of the user nobody here, and root ignores permissions.");
    // As root the program runs with uid and gid 65534 and no extra groups; otherwise it runs as
    // the current user.
    if (::geteuid() == 0)
        process.start(QStringLiteral("setpriv"), asNobody + search);
    else
        process.start(search[0], search.mid(1));
    const ProcessOutcome outcome = FinishProcess(process);
    // Owner write is given back on the cache folder once the program has finished.
    QFile::setPermissions(cache, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Exit code 2; only the first line of stderr is compared, and it names the catalogs folder
    // under the read-only cache.
    QCOMPARE(outcome.exitCode, 2);
    QCOMPARE(
        QString::fromUtf8(outcome.err.left(outcome.err.indexOf('\n') + 1)),
        QStringLiteral("tolvane-search: cannot search catalog 'list.gz': Its text could not be written to "
                       "the cache folder '%1/Fenwarde/TolvaneDesk/catalogs': Permission denied.\n")
            .arg(cache));
    // Nothing was created in the read-only folder.
    QCOMPARE(QDir(cache).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestArchiveReaders::bombsStoppedEarly_data()
{
    // The argument selects the bomb variant the fixture script writes.
    QTest::addColumn<QString>("bomb"); // as the fixture writer takes it
    QTest::addColumn<bool>("refused");
    // Below 200 times (the old limit) and above 64 times: stopped now.
    QTest::newRow("text that expands 95 times") << QStringLiteral("gzip-100") << true;
    // 47 times in text, as much again in the scratch copy of the inner zip: together past 64 times.
    QTest::newRow("nested zip, scratch copy counted") << QStringLiteral("nested-45") << true;
    // 19 times in text and 19 in the scratch copy: within the limit, converted.
    QTest::newRow("nested zip within the limit") << QStringLiteral("nested-20") << false;
}

void TestArchiveReaders::bombsStoppedEarly()
{
    QFETCH(QString, bomb);
    QFETCH(bool, refused);
    // No floor: the limit is 64 times the catalog's size, so the bombs of the test stay small.
    ConversionCache::setExpansionFloor(0);
    // The script prints the bomb's size in bytes. toLongLong gives 0 for empty or unreadable
    // output, which the next check catches.
    const qint64 size = writeFixture(QStringLiteral("bomb"), QStringLiteral("bomb"), bomb).toLongLong();
    QVERIFY(size > 0);
    const qint64 limit = ConversionCache::expansionLimit(size);
    // With no floor the limit is exactly 64 times the file: a 1,000-byte bomb may expand to 64,000
    // bytes.
    QCOMPARE(limit, size * 64);
    // What the conversion has written, looked at as it goes: never past the limit.
    qint64 most = 0;
    const CatalogSource source =
        CatalogSource::resolve(m_dir.filePath(QStringLiteral("bomb")), [&](qint64, qint64) {
            most = std::max(most, bytesInCache());
            return true;
        });
    // Even the largest sample stays within the limit: the writer stops before passing it, not
    // after.
    QVERIFY2(most <= limit, qPrintable(QStringLiteral("%1 of %2").arg(most).arg(limit)));
    if (!refused) {
        QCOMPARE(source.status(), CatalogSource::Status::Ready);
        // A conversion within the limit did write something.
        QVERIFY(most > 0);
        return;
    }
    QCOMPARE(source.status(), CatalogSource::Status::Refused);
    QVERIFY2(source.reason().contains(QStringLiteral("decompression bomb")) && source.reason().endsWith(u'.'),
             qPrintable(source.reason()));
    // What it wrote is gone: no text, no note, no scratch copy.
    QCOMPARE(filesInCache(), QStringList());
}

void TestArchiveReaders::scratchAndTextShareOneLimit()
{
    const QString textPath = m_dir.filePath(QStringLiteral("writer/text.txt"));
    // A writer whose text and scratch copies share one limit of 1000 bytes.
    ConversionWriter writer(textPath, 1000, {});
    QVERIFY(writer.open());
    // 600 bytes of scratch count against the limit even though no text has been written yet.
    QVERIFY(writer.writeScratch(600));
    const QByteArray text(400, 'x');
    QVERIFY(writer.write(text.constData(), text.size()));
    // 600 of scratch plus 400 of text make exactly 1000: reaching the limit is allowed, passing it
    // is not.
    QCOMPARE(writer.written(), 1000);
    // One byte more, of text or of a scratch copy, and the reader is stopped.
    QVERIFY(!writer.write("x", 1));
    QCOMPARE(writer.stop(), ConversionWriter::Stop::TooLarge);
    // Once stopped, writes of either kind are refused and commit fails.
    QVERIFY(!writer.writeScratch(1));
    QVERIFY(!writer.commit());
    writer.cancel();
    // cancel leaves no file in the writer's folder.
    QCOMPARE(QDir(m_dir.filePath(QStringLiteral("writer"))).entryList(QDir::Files), QStringList());

    // The same limit in the other order: 400 of text, then 601 of scratch, would make 1001.
    ConversionWriter scratchFirst(textPath, 1000, {});
    QVERIFY(scratchFirst.open());
    QVERIFY(scratchFirst.write(text.constData(), text.size()));
    QVERIFY(!scratchFirst.writeScratch(601));
    QCOMPARE(scratchFirst.stop(), ConversionWriter::Stop::TooLarge);
}

// QTEST_GUILESS_MAIN builds a core application without widgets, which is all the readers need.
QTEST_GUILESS_MAIN(TestArchiveReaders)
#include "tst_archivereaders.moc"
