/*
 * Tests where ResultsFile puts its bytes, checked through POSIX calls on byte paths from path(),
 * so no name passes through Qt's decoding. initTestCase fills one two-row model the tests share. A
 * save into a named pipe is drained by a reader on another thread; appends are checked against a
 * second hard link and a changed mode; a lowered file-size limit makes an append fail partway; and
 * names hold a byte that is not UTF-8.
 */
#include "filepath.h"
#include "outsidereader.h"
#include "recordlists.h"
#include "resultsfile.h"
#include "resultsmodel.h"
#include "resultstable.h"
#include "testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <future>

namespace {

// Writes through open and write on the raw bytes of path, so the name is never decoded; true only
// when every byte went out and close succeeded.
bool writeFile(const QByteArray& path, const QByteArray& content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && written;
}

// A failed stat leaves the zeroed status, whose mode has no file type bits, so S_ISFIFO then
// fails.
struct stat statusOf(const QByteArray& path)
{
    struct stat status
    {
    };
    ::stat(path.constData(), &status);
    return status;
}

const QByteArray OldPage =
    "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Old</title>\n</head>\n<body>\n"
    "<p>old</p>\n</body>\n</html>\n";
const QByteArray OldCsv = "#,Catalog,Record\r\n1,old.txt,old\r\n";

// A file-size limit the append runs into, as it would into a full disk; SIGXFSZ ignored, so the
// write fails with EFBIG instead. Put back when it goes.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Ignoring comes first so that no write can meet the lower limit while the signal's
        // default action still ends the process.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        // The handler goes back only after the limit is lifted, so no signal can arrive with its
        // default action in place.
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

// Where results files go: a save into a named pipe is written through, an append is made in the
// file itself (its inode, mode and hard links kept; a failure cut back to the old bytes), and
// names are bytes.
class TestResultsFilePlaces : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void saveIntoPipe_data();
    void saveIntoPipe();
    void appendInPlace_data();
    void appendInPlace();
    void failedAppendIsCutBack_data();
    void failedAppendIsCutBack();
    void namesAreBytes();

private:
    // The folder's name encoded to bytes, then the raw name bytes, so test names need not be valid
    // in the locale.
    QByteArray path(const QByteArray& name) const { return QFile::encodeName(m_dir.path()) + '/' + name; }

    QTemporaryDir m_dir;
    std::unique_ptr<ResultsModel> m_model;
};

void TestResultsFilePlaces::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_model = std::make_unique<ResultsModel>();
    const RecordList list = listOf({"teapot 9.00", "kettle 12.50"});
    m_model->fill(ResultsModel::CatalogColumn, 0, list, QStringLiteral("prices.txt"));
    m_model->fill(ResultsModel::RecordColumn, 0, list, {});
    m_model->renumber();
}

void TestResultsFilePlaces::saveIntoPipe_data()
{
    QTest::addColumn<ResultsFormat>("format");
    QTest::addColumn<QString>("kind");
    QTest::newRow("csv") << ResultsFormat::Csv << QStringLiteral("csv");
    QTest::newRow("html") << ResultsFormat::Html << QStringLiteral("html");
    QTest::newRow("txt") << ResultsFormat::Text << QStringLiteral("txt");
    // A workbook container is written with seeks back, which a pipe cannot take.
    QTest::newRow("xls") << ResultsFormat::Xls << QStringLiteral("xls");
    QTest::newRow("xlsx") << ResultsFormat::Xlsx << QStringLiteral("xlsx");
}

void TestResultsFilePlaces::saveIntoPipe()
{
    QFETCH(ResultsFormat, format);
    QFETCH(QString, kind);
    const QByteArray fifo = path("results.fifo");
    ::unlink(fifo.constData());
    QCOMPARE(::mkfifo(fifo.constData(), 0644), 0);
    // The reader on a thread of its own: opening a pipe waits for its other end.
    std::future<QByteArray> reader =
        std::async(std::launch::async, [fifo] { return ReadTestFileNamedBytes(fifo); });
    QString error;
    const bool saved = ResultsFile::save(FilePath::fromBytes(fifo), format,
                                         ResultsTable(*m_model, {ResultsModel::RecordColumn}), &error);
    if (!saved) {
        // Let the reader go before failing.
        const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    // The reader is waited for before any check: a failed check returns at once, and the future
    // from std::async would block in its destructor.
    const QByteArray through = reader.get();
    QVERIFY2(saved, qPrintable(error));
    // The save must write into the pipe itself, not put a new file in its place.
    QVERIFY2(S_ISFIFO(statusOf(fifo).st_mode), "the pipe was replaced by a file");
    // What came through the pipe, kept as a file for the outside reader.
    const QByteArray kept = path("through." + kind.toLatin1());
    QVERIFY(writeFile(kept, through));
    const OutsideRead read = ReadWithOutsideReader(kind, QString::fromLocal8Bit(kept));
    QVERIFY2(read.failure.isEmpty(), qPrintable(read.failure));
    const QList<QStringList> rows = read.sheets.value(0).rows;
    // Only the last two rows are compared, the records in order, whatever captions a format puts
    // before them; value() gives empty text on too few rows.
    QCOMPARE(rows.value(rows.size() - 2).value(0), QStringLiteral("teapot 9.00"));
    QCOMPARE(rows.value(rows.size() - 1).value(0), QStringLiteral("kettle 12.50"));
}

void TestResultsFilePlaces::appendInPlace_data()
{
    QTest::addColumn<ResultsFormat>("format");
    QTest::addColumn<QByteArray>("old");
    // kept is how many leading old bytes must stay as they were: the whole CSV, or the page up to
    // "</body>", where new rows go.
    QTest::addColumn<qsizetype>("kept");
    QTest::newRow("csv") << ResultsFormat::Csv << OldCsv << OldCsv.size();
    QTest::newRow("html") << ResultsFormat::Html << OldPage << OldPage.indexOf("</body>");
}

void TestResultsFilePlaces::appendInPlace()
{
    QFETCH(ResultsFormat, format);
    QFETCH(QByteArray, old);
    QFETCH(qsizetype, kept);
    const QByteArray file = path("linked");
    const QByteArray link = path("linked-too");
    ::unlink(file.constData());
    ::unlink(link.constData());
    QVERIFY(writeFile(file, old));
    // A second hard link and a mode other than the default show a file replaced rather than
    // written in place: a new inode, mode or link count.
    QCOMPARE(::link(file.constData(), link.constData()), 0);
    QCOMPARE(::chmod(file.constData(), 0640), 0);
    const struct stat before = statusOf(file);

    QString error;
    QVERIFY2(ResultsFile::append(FilePath::fromBytes(file), format,
                                 ResultsTable(*m_model, ResultsTable::allColumns()), &error),
             qPrintable(error));
    const struct stat after = statusOf(file);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_nlink, nlink_t(2));
    const QByteArray content = ReadTestFileNamedBytes(file);
    QCOMPARE(ReadTestFileNamedBytes(link), content);
    QCOMPARE(content.left(kept), old.left(kept));
    const OutsideRead read =
        ReadWithOutsideReader(format == ResultsFormat::Csv ? QStringLiteral("csv") : QStringLiteral("html"),
                              QString::fromLocal8Bit(file));
    QVERIFY2(read.problems.isEmpty(), qPrintable(read.problems.join(u'\n')));
    const QList<QStringList> rows = read.sheets.value(0).rows;
    // The last row read is the model's second record: number 2, its catalog, its text.
    QCOMPARE(rows.value(rows.size() - 1), (QStringList{"2", "prices.txt", "kettle 12.50"}));
}

void TestResultsFilePlaces::failedAppendIsCutBack_data()
{
    QTest::addColumn<ResultsFormat>("format");
    QTest::addColumn<QByteArray>("old");
    QTest::newRow("csv") << ResultsFormat::Csv << OldCsv;
    QTest::newRow("html: the page's end written over, then back") << ResultsFormat::Html << OldPage;
}

void TestResultsFilePlaces::failedAppendIsCutBack()
{
    QFETCH(ResultsFormat, format);
    QFETCH(QByteArray, old);
    const QByteArray file = path("full");
    const QByteArray link = path("full-too");
    ::unlink(file.constData());
    ::unlink(link.constData());
    QVERIFY(writeFile(file, old));
    QCOMPARE(::link(file.constData(), link.constData()), 0);
    const struct stat before = statusOf(file);

    // Rows enough to run past the limit.
    auto model = std::make_unique<ResultsModel>();
    QByteArrayList records;
    // Each record is 48 to 51 bytes, so 5000 of them pass 240000 bytes, far beyond the 64 KiB
    // limit.
    for (int i = 0; i < 5000; ++i)
        records << "kettle " + QByteArray::number(i) + QByteArray(40, '.');
    const RecordList list = listOf(records);
    model->fill(ResultsModel::RecordColumn, 0, list, {});
    QString error;
    bool appended = false;
    {
        // The limit lives in this block only, so it is lifted before the checks read or write any
        // file.
        const FileSizeLimit limit(64 * 1024);
        appended = ResultsFile::append(FilePath::fromBytes(file), format,
                                       ResultsTable(*model, {ResultsModel::RecordColumn}), &error);
    }
    QVERIFY(!appended);
    // The message names the file without its folder, and the cause is the file-size limit's EFBIG.
    QVERIFY2(error.startsWith(QStringLiteral("Cannot write 'full': ")), qPrintable(error));
    QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(error));
    // Both names hold the old bytes again: for HTML, whose end was written over, the end must have
    // been put back.
    QCOMPARE(ReadTestFileNamedBytes(file), old);
    QCOMPARE(ReadTestFileNamedBytes(link), old);
    // The same inode: the failed append was cut back in place, not undone by a new file.
    QCOMPARE(statusOf(file).st_ino, before.st_ino);
}

void TestResultsFilePlaces::namesAreBytes()
{
    // "caf\xe9": Latin-1, not UTF-8; Qt would make it "caf\uFFFD".
    const QByteArray saved = path("saved caf\xe9.csv");
    QString error;
    QVERIFY2(ResultsFile::save(FilePath::fromBytes(saved), ResultsFormat::Csv,
                               ResultsTable(*m_model, {ResultsModel::RecordColumn}), &error),
             qPrintable(error));
    QVERIFY(ReadTestFileNamedBytes(saved).contains("teapot 9.00"));
    // No file exists under the name Qt's decoding would give, so the raw bytes were used.
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("saved caf\uFFFD.csv"))));

    const QByteArray appended = path("old caf\xe9.csv");
    QVERIFY(writeFile(appended, OldCsv));
    QVERIFY2(ResultsFile::append(FilePath::fromBytes(appended), ResultsFormat::Csv,
                                 ResultsTable(*m_model, ResultsTable::allColumns()), &error),
             qPrintable(error));
    const QByteArray content = ReadTestFileNamedBytes(appended);
    // Gone before the checks: QTemporaryDir would not find these names to remove them.
    ::unlink(saved.constData());
    ::unlink(appended.constData());
    QVERIFY(content.startsWith(OldCsv));
    QVERIFY(content.contains("kettle 12.50"));
}

QTEST_GUILESS_MAIN(TestResultsFilePlaces)
#include "tst_resultsfileplaces.moc"
