/*
 * Tests Registry, the typed reader and writer of an INI-style settings file, against text written
 * by hand into a fresh temporary folder for each test. init points Registry at that folder's file
 * through the static setFilePath, so every Registry a test builds uses that file unless the test
 * points it elsewhere. Tests write raw bytes with writeFile, open a key with openKey and read
 * typed values, or write values and call close, then check the bytes with fileText or read them
 * back with a second Registry. Reads and writes that fail throw RegistryError, which the
 * table-driven test turns into the word "error".
 */
#include "registry.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// How the settings file's text reads back through the typed values, and what a write that cannot
// reach the file does.
class RegistryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void reads_data();
    void reads();
    void keys();
    void roundTrip();
    void stringBytesRoundTrip_data();
    void stringBytesRoundTrip();
    void strayBytesSurviveASave();
    void boolFiveReadsTrueAndWritesOne();
    void unwritableFileIsAnError_data();
    void unwritableFileIsAnError();
    void garbageFileIsReplacedWhole();

private:
    void writeFile(const QByteArray& text);
    QByteArray fileText() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void RegistryTest::initTestCase()
{
    // Test mode sends QStandardPaths lookups to test locations, so nothing reaches the user's real
    // folders.
    QStandardPaths::setTestModeEnabled(true);
}

void RegistryTest::init()
{
    // init runs before each data row as well as each test, so every row starts with an empty
    // folder; the old QTemporaryDir is deleted when it is replaced.
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("TolvaneDesk.ini"));
    // The path is static state: each Registry constructed after this call opens this file.
    Registry::setFilePath(m_path);
}

void RegistryTest::cleanup()
{
    // Clears the static path so no Registry made between tests still points into a folder that is
    // about to be deleted.
    Registry::setFilePath({});
}

void RegistryTest::writeFile(const QByteArray& text)
{
    QFile file(m_path);
    // A failing QVERIFY here only returns from this helper; the calling test then goes on without
    // the file.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The bytes go in as given, with no encoding or escaping, and the file closes when the QFile
    // leaves scope, before any Registry reads it.
    file.write(text);
}

QByteArray RegistryTest::fileText() const
{
    QFile file(m_path);
    // A missing or unreadable file gives an empty array, so callers cannot tell it apart from an
    // empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each row stores one line under [Key] as value "v" and reads it with one of the four reads.
// "error" means RegistryError.
void RegistryTest::reads_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QVariant>("expected");

    // reads() stores this same string when it catches RegistryError, so an expected error compares
    // equal as two QVariants holding "error".
    const QVariant error = QStringLiteral("error");
    QTest::newRow("string") << QByteArray("v=Verdana") << "string" << QVariant(QStringLiteral("Verdana"));
    QTest::newRow("string missing") << QByteArray() << "string" << QVariant(QString());
    QTest::newRow("string empty") << QByteArray("v=") << "string" << QVariant(QString());
    QTest::newRow("string quoted comma")
        << QByteArray("v=\"a, b\"") << "string" << QVariant(QStringLiteral("a, b"));
    QTest::newRow("string of digits") << QByteArray("v=12") << "string" << QVariant(QStringLiteral("12"));
    // Without quotes, QSettings reads a comma-separated value as a string list, which readString
    // rejects instead of joining.
    QTest::newRow("string unquoted comma is a list") << QByteArray("v=a, b") << "string" << error;
    // @ByteArray(...) is the QSettings form of a binary value, and readString refuses it.
    QTest::newRow("string binary") << QByteArray("v=@ByteArray(x)") << "string" << error;
    QTest::newRow("integer") << QByteArray("v=225") << "integer" << QVariant(225);
    QTest::newRow("integer negative") << QByteArray("v=-7") << "integer" << QVariant(-7);
    QTest::newRow("integer missing") << QByteArray() << "integer" << error;
    QTest::newRow("integer empty") << QByteArray("v=") << "integer" << error;
    QTest::newRow("integer text") << QByteArray("v=abc") << "integer" << error;
    QTest::newRow("integer fraction") << QByteArray("v=2.5") << "integer" << error;
    // 4294967296 is 2^32, beyond both the signed and the unsigned 32-bit range, so readInteger
    // must throw rather than truncate.
    QTest::newRow("integer beyond 32 bits") << QByteArray("v=4294967296") << "integer" << error;
    // The expected value is held as a qlonglong here; reads() narrows it to int before comparing.
    QTest::newRow("integer smallest") << QByteArray("v=-2147483648") << "integer" << QVariant(-2147483648LL);
    QTest::newRow("bool 1") << QByteArray("v=1") << "bool" << QVariant(true);
    QTest::newRow("bool 0") << QByteArray("v=0") << "bool" << QVariant(false);
    // Any nonzero integer reads as true, negatives included, while the word "true" throws:
    // readBool accepts numbers only.
    QTest::newRow("bool 5") << QByteArray("v=5") << "bool" << QVariant(true);
    QTest::newRow("bool -1") << QByteArray("v=-1") << "bool" << QVariant(true);
    QTest::newRow("bool word") << QByteArray("v=true") << "bool" << error;
    QTest::newRow("bool missing") << QByteArray() << "bool" << error;
    // Inside @ByteArray(...) the file's \x1 and \x2 escapes decode to the bytes 1 and 2.
    QTest::newRow("binary") << QByteArray("v=@ByteArray(\\x1\\x2z)") << "binary"
                            << QVariant(QByteArray("\x01\x02z"));
    // A missing binary value reads as an empty array, like a missing string, whereas missing
    // integers and bools throw.
    QTest::newRow("binary missing") << QByteArray() << "binary" << QVariant(QByteArray());
    QTest::newRow("binary as text") << QByteArray("v=abc") << "binary" << error;
    // Text that need not be UTF-8, as bytes: a file name from an older system, written by another tool.
    const auto bytes = [](const char* b) { return QVariant(QByteArray(b)); };
    QTest::newRow("bytes of UTF-8") << QByteArray("v=caf\xc3\xa9.txt") << "bytes" << bytes("caf\xc3\xa9.txt");
    // A byte that is not valid UTF-8 comes back from readStringBytes unchanged.
    QTest::newRow("bytes not UTF-8 in the file")
        << QByteArray("v=/p/caf\xe9.txt") << "bytes" << bytes("/p/caf\xe9.txt");
    // The literal is split so the compiler does not take "abc1" as more hex digits of the \xff
    // escape; the reader must not merge them into the stray byte either.
    QTest::newRow("bytes not UTF-8, hex digits after") << QByteArray("v=/p/bad\xe9\xff"
                                                                     "abc1.txt")
                                                       << "bytes"
                                                       << bytes("/p/bad\xe9\xff"
                                                                "abc1.txt");
    QTest::newRow("bytes not UTF-8, quoted") << QByteArray("v=\"a, \xe9\"") << "bytes" << bytes("a, \xe9");
    QTest::newRow("bytes not UTF-8 beside UTF-8")
        << QByteArray("v=\xc3\xa9\xe9") << "bytes" << bytes("\xc3\xa9\xe9");
    // readStringBytes also accepts a binary value and returns the bytes it decodes to.
    QTest::newRow("bytes stored as binary")
        << QByteArray("v=@ByteArray(caf\\xe9)") << "bytes" << bytes("caf\xe9");
    QTest::newRow("bytes missing") << QByteArray() << "bytes" << QVariant(QByteArray());
    QTest::newRow("bytes of a list") << QByteArray("v=a, b") << "bytes" << error;
    // Per the row name, readString decodes bytes that are not UTF-8 as Windows-1252.
    QTest::newRow("string not UTF-8 reads as Windows-1252")
        << QByteArray("v=caf\xe9 \x80") << "string" << QVariant(QStringLiteral("café €"));
}

void RegistryTest::reads()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, read);
    QFETCH(QVariant, expected);
    // The "other" value keeps [Key] present even in rows with an empty line, so openKey with false
    // succeeds and only the value is missing.
    writeFile("[Key]\nother=1\n" + line + "\n");

    Registry registry;
    QVERIFY(registry.openKey(QStringLiteral("Key"), false));
    const QString name = QStringLiteral("v");
    QVariant actual;
    // The read is picked by the row's name; any name not matched, here "binary", falls through to
    // readBinary.
    try {
        if (read == QLatin1String("string"))
            actual = registry.readString(name);
        else if (read == QLatin1String("integer"))
            actual = registry.readInteger(name);
        else if (read == QLatin1String("bool"))
            actual = registry.readBool(name);
        else if (read == QLatin1String("bytes"))
            actual = registry.readStringBytes(name);
        else
            actual = registry.readBinary(name);
    } catch (const RegistryError& e) {
        // Every error must carry a message saying what failed.
        QVERIFY2(!e.message().isEmpty(), "an error says what failed");
        actual = QStringLiteral("error");
    }
    // Narrowing a qlonglong expectation to int puts both sides in the same type as readInteger's
    // result.
    if (expected.typeId() == QMetaType::LongLong)
        expected = int(expected.toLongLong());
    QCOMPARE(actual, expected);
}

void RegistryTest::keys()
{
    // A backslash in an INI key name separates levels, so this file holds the keys
    // Keywords/History/1 and Keywords/MatchCase.
    writeFile("[Keywords]\nHistory\\1\\0=kettle\nMatchCase\\0=1\n");
    Registry registry;
    QVERIFY(registry.keyExists(QStringLiteral("Keywords/History/1")));
    QVERIFY(!registry.keyExists(QStringLiteral("Keywords/History/2")));
    // openKey with false fails on a missing key; with true it creates the key, which then holds no
    // values.
    QVERIFY(!registry.openKey(QStringLiteral("Keywords/History/2"), false));
    QVERIFY(registry.openKey(QStringLiteral("Keywords/History/2"), true));
    QVERIFY(!registry.valueExists(QStringLiteral("0")));

    // Paths count from the root whatever key is open.
    QVERIFY(registry.openKey(QStringLiteral("Keywords/MatchCase"), false));
    QVERIFY(registry.keyExists(QStringLiteral("Keywords/History/1")));
    // deleteKey takes a path from the root and removes History with its subkeys while MatchCase
    // stays open and still readable.
    registry.deleteKey(QStringLiteral("Keywords/History"));
    QCOMPARE(registry.readBool(QStringLiteral("0")), true);
    // close writes the deletion to the file, so the second Registry sees History gone and
    // MatchCase kept.
    registry.close();

    Registry again;
    QVERIFY(!again.keyExists(QStringLiteral("Keywords/History/1")));
    QVERIFY(again.keyExists(QStringLiteral("Keywords/MatchCase")));
}

void RegistryTest::roundTrip()
{
    // Seven bytes given with an explicit length because of the embedded NUL; they include 0xff and
    // the '@', parentheses and backslash of the binary syntax.
    const QByteArray binary("\x00\x01\xff@()\\", 7);
    {
        Registry registry;
        registry.openKey(QStringLiteral("Catalogs/List"), true);
        // The comma would turn an unquoted value into a list, so writeString must quote it, along
        // with the embedded quotes.
        registry.writeString(QStringLiteral("file0"), QStringLiteral("/home/a, b/\"prices\" 2024.txt"));
        registry.writeInteger(QStringLiteral("n"), -123);
        registry.writeBool(QStringLiteral("selected0"), true);
        registry.writeBinary(QStringLiteral("bin"), binary);
        registry.close();
    }
    Registry registry;
    QVERIFY(registry.openKey(QStringLiteral("Catalogs/List"), false));
    QCOMPARE(registry.readString(QStringLiteral("file0")), QStringLiteral("/home/a, b/\"prices\" 2024.txt"));
    QCOMPARE(registry.readInteger(QStringLiteral("n")), -123);
    QCOMPARE(registry.readBool(QStringLiteral("selected0")), true);
    QCOMPARE(registry.readBinary(QStringLiteral("bin")), binary);
}

// Bytes written as a string value come back byte for byte from the file itself (read from a copy
// of it: QSettings keeps what it wrote in memory, which would hide a loss), and the file is text.
void RegistryTest::stringBytesRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("UTF-8") << QByteArray("/home/\xc3\xa9t\xc3\xa9/caf\xc3\xa9.txt");
    QTest::newRow("Windows-1252 name") << QByteArray("/home/p/caf\xe9.txt");
    QTest::newRow("two stray bytes") << QByteArray("/home/p/bad\xe9\xff.txt");
    QTest::newRow("stray byte, then hex digits") << QByteArray("/p/\xe9"
                                                               "0fF9a.txt");
    QTest::newRow("a lone continuation byte") << QByteArray("\x80");
    QTest::newRow("UTF-16 surrogate in UTF-8 form") << QByteArray("\xed\xb3\xa9");
    QTest::newRow("escape-like text beside a stray byte") << QByteArray("\\xdce9 \xe9 @ByteArray(x)");
    QTest::newRow("leading @, comma and quotes") << QByteArray("@a, \"b\" \xa3");
    QByteArray every;
    for (int b = 1; b < 256; ++b)
        every += char(b);
    QTest::newRow("every byte but NUL") << every;
}

void RegistryTest::stringBytesRoundTrip()
{
    QFETCH(QByteArray, bytes);
    {
        Registry registry;
        registry.openKey(QStringLiteral("Catalogs/List"), true);
        registry.writeStringBytes(QStringLiteral("file0"), bytes);
        registry.close();
    }
    const QByteArray text = fileText();
    // Decoding as UTF-8 and encoding back returns the same bytes only for valid UTF-8, so stray
    // bytes must be stored as valid UTF-8 text.
    QVERIFY(QString::fromUtf8(text).toUtf8() == text); // nothing QSettings would replace
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character; its absence shows no byte
    // was replaced.
    QVERIFY(!text.contains("\xef\xbf\xbd"));
    const QString copy = m_dir->filePath(QStringLiteral("copy.ini"));
    QVERIFY(QFile::copy(m_path, copy));
    Registry::setFilePath(copy);

    Registry registry;
    QVERIFY(registry.openKey(QStringLiteral("Catalogs/List"), false));
    QCOMPARE(registry.readStringBytes(QStringLiteral("file0")), bytes);
}

// A file whose values hold bytes that are not UTF-8 (written by another tool): a save of other values
// writes those bytes back unchanged, and leaves no working file behind.
void RegistryTest::strayBytesSurviveASave()
{
    // The literal is split after \xff so "1" is not taken as a hex digit; file1 is quoted because
    // of its comma, and the [Keywords] value is never opened by this test.
    writeFile("[Catalogs]\nList\\file0=/p/caf\xe9.txt\nList\\file1=\"/p/x\xff"
              "1, y\"\n"
              "[Keywords]\nHistory\\1\\0=cr\xe8me\n");
    {
        Registry registry;
        QVERIFY(registry.openKey(QStringLiteral("Catalogs/List"), false));
        QCOMPARE(registry.readStringBytes(QStringLiteral("file0")), QByteArray("/p/caf\xe9.txt"));
        // Writing another value makes close rewrite the file, which must carry every unread stray
        // byte through.
        registry.writeBool(QStringLiteral("selected0"), true);
        registry.close();
    }
    // Only the settings file is left: no working or backup file remains beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"TolvaneDesk.ini"});
    const QString copy = m_dir->filePath(QStringLiteral("copy.ini"));
    QVERIFY(QFile::copy(m_path, copy));
    Registry::setFilePath(copy);

    Registry registry;
    QVERIFY(registry.openKey(QStringLiteral("Catalogs/List"), false));
    QCOMPARE(registry.readStringBytes(QStringLiteral("file0")), QByteArray("/p/caf\xe9.txt"));
    // Reading removes the quotes and keeps the comma inside the one string.
    QCOMPARE(registry.readStringBytes(QStringLiteral("file1")), QByteArray("/p/x\xff"
                                                                           "1, y"));
    QCOMPARE(registry.readBool(QStringLiteral("selected0")), true);
    QVERIFY(registry.openKey(QStringLiteral("Keywords/History/1"), false));
    QCOMPARE(registry.readStringBytes(QStringLiteral("0")), QByteArray("cr\xe8me"));
}

void RegistryTest::boolFiveReadsTrueAndWritesOne()
{
    // A bool stored as 5, a value this program does not write.
    writeFile("[Keywords]\nRadioAND\\0=5\n");
    Registry registry;
    registry.openKey(QStringLiteral("Keywords/RadioAND"), true);
    const bool value = registry.readBool(QStringLiteral("0"));
    QCOMPARE(value, true);
    // Writing back the true read from 5 stores 1, as the check of the file text shows.
    registry.writeBool(QStringLiteral("0"), value);
    registry.close();
    QVERIFY(fileText().contains("RadioAND\\0=1\n"));
}

// Root may write anywhere, so unwritable places are made of the wrong kind of file system entry.
void RegistryTest::unwritableFileIsAnError_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::newRow("a folder where the file goes") << QStringLiteral("folder");
    QTest::newRow("a file where the folder goes") << QStringLiteral("file");
}

void RegistryTest::unwritableFileIsAnError()
{
    QFETCH(QString, blocker);
    if (blocker == QLatin1String("folder")) {
        // A folder with the settings file's name, so the file cannot be opened for writing.
        QVERIFY(QDir().mkpath(m_path));
    } else {
        writeFile("x");
        // A regular file stands where the settings file's parent folder must be, so neither folder
        // nor file can be made.
        Registry::setFilePath(m_path + QStringLiteral("/Fenwarde/TolvaneDesk.ini"));
    }
    Registry registry;
    registry.openKey(QStringLiteral("MainWindow"), true);
    registry.writeInteger(QStringLiteral("GridHeight"), 300);
    // The writes only reach the file at close, so close is where the failure is reported.
    QVERIFY_THROWS_EXCEPTION(RegistryError, registry.close());
}

void RegistryTest::garbageFileIsReplacedWhole()
{
    // A NUL and a 0xff byte, then broken section headers and an empty key, all ahead of one valid
    // section.
    QByteArray garbage("\0\xff", 2);
    writeFile(garbage + "[[[\n[Catalogs\n=\n[MainWindow]\nGridHeight=12\n");
    {
        Registry registry;
        QVERIFY(registry.openKey(QStringLiteral("MainWindow"), false));
        // The parser skips what it cannot use, so the valid section after the garbage still reads.
        QCOMPARE(registry.readInteger(QStringLiteral("GridHeight")), 12);
        registry.writeInteger(QStringLiteral("GridHeight"), 300);
        registry.close(); // no error: the file was written
    }
    Registry registry;
    registry.openKey(QStringLiteral("MainWindow"), false);
    // A new Registry sees 300, so the write reached the file despite the garbage it held.
    QCOMPARE(registry.readInteger(QStringLiteral("GridHeight")), 300);
}

QTEST_GUILESS_MAIN(RegistryTest)
#include "tst_registry.moc"
