// A path as the bytes the system names a file by: found again from Qt's decoding of it, shown by the
// record text rule, and handed on as a URL without a byte lost.
#include "filepath.h"
#include "testfiles.h"

#include <QDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

class TestFilePath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fromQtPath_data();
    void fromQtPath();
    void shownAndHandedOn();
};

void TestFilePath::fromQtPath_data()
{
    QTest::addColumn<QByteArrayList>("files"); // written under the folder, in order
    QTest::addColumn<QByteArray>("path");      // the one Qt decodes, from the folder
    QTest::addColumn<QByteArray>("found");     // the bytes it gives, from the folder

    QTest::newRow("UTF-8 name") << QByteArrayList{"caf\xc3\xa9.txt"} << QByteArray("caf\xc3\xa9.txt")
                                << QByteArray("caf\xc3\xa9.txt");
    QTest::newRow("Windows-1252 name")
        << QByteArrayList{"caf\xe9.txt"} << QByteArray("caf\xe9.txt") << QByteArray("caf\xe9.txt");
    QTest::newRow("two bytes Qt cannot read")
        << QByteArrayList{"bad\xe9\xff.txt"} << QByteArray("bad\xe9\xff.txt")
        << QByteArray("bad\xe9\xff.txt");
    QTest::newRow("in a folder of such a name")
        << QByteArrayList{"d\xe9p\xf4t/caf\xe9.txt"} << QByteArray("d\xe9p\xf4t/caf\xe9.txt")
        << QByteArray("d\xe9p\xf4t/caf\xe9.txt");
    // U+FFFD is a character of its own in a UTF-8 name: that name is taken as it is.
    QTest::newRow("a name with U+FFFD itself")
        << QByteArrayList{"caf\xef\xbf\xbd.txt", "caf\xe9.txt"} << QByteArray("caf\xef\xbf\xbd.txt")
        << QByteArray("caf\xef\xbf\xbd.txt");
    // Two names Qt decodes alike: which one was meant cannot be told, so neither is taken.
    QTest::newRow("two names decoded alike")
        << QByteArrayList{"caf\xe9.txt", "caf\xe8.txt"} << QByteArray("caf\xe9.txt")
        << QByteArray("caf\xef\xbf\xbd.txt");
    QTest::newRow("no such file") << QByteArrayList{} << QByteArray("caf\xe9.txt")
                                  << QByteArray("caf\xef\xbf\xbd.txt");
}

void TestFilePath::fromQtPath()
{
    QFETCH(QByteArrayList, files);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, found);
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    for (const QByteArray& file : files) {
        if (file.contains('/'))
            QCOMPARE(::mkdir((folder + file.left(file.lastIndexOf('/'))).constData(), 0755), 0);
        QVERIFY(!WriteTestFileNamedBytes(dir, file, "x\n").isEmpty());
    }

    QCOMPARE(FilePath(QFile::decodeName(folder + path)).bytes(), folder + found);
}

void TestFilePath::shownAndHandedOn()
{
    const FilePath path = FilePath::fromBytes("/p/d\xe9p\xf4t/bad\xe9\xff.txt");
    QCOMPARE(path.text(), QStringLiteral("/p/dépôt/badéÿ.txt"));
    QCOMPARE(path.fileName(), QStringLiteral("badéÿ.txt"));
    QCOMPARE(path.fileNameBytes(), QByteArray("bad\xe9\xff.txt"));
    QCOMPARE(path.folder().bytes(), QByteArray("/p/d\xe9p\xf4t"));
    QCOMPARE(FilePath::fromBytes("/a.txt").folder().bytes(), QByteArray("/"));
    QCOMPARE(path.url().toEncoded(), QByteArray("file:///p/d%E9p%F4t/bad%E9%FF.txt"));
    QCOMPARE(FilePath::fromUrl(path.url()), path);
    QCOMPARE(FilePath::fromUrl(QUrl::fromLocalFile(QStringLiteral("/p/100% caf\u00e9.txt"))).bytes(),
             QByteArray("/p/100% caf\xc3\xa9.txt"));
    QCOMPARE(FilePath::fromBytes("rel/x.txt").absolute().bytes(),
             QFile::encodeName(QDir::currentPath()) + "/rel/x.txt");
}

QTEST_GUILESS_MAIN(TestFilePath)
#include "tst_filepath.moc"
