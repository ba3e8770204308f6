#include "recordtext.h"

#include <QTest>

class TestRecordText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("kettle 12.50") << QStringLiteral("kettle 12.50");
        QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9") << QStringLiteral("caf\u00e9");
        QTest::newRow("utf-8 keeps a BOM") << QByteArray("\xef\xbb\xbf" "a") << QStringLiteral("\ufeffa");
        QTest::newRow("1252 letter") << QByteArray("caf\xe9") << QStringLiteral("caf\u00e9");
        QTest::newRow("1252 pound and euro") << QByteArray("\xa3 5 \x80 6") << QStringLiteral("\u00a3 5 \u20ac 6");
        QTest::newRow("1252 quotes") << QByteArray("\x93hi\x94") << QStringLiteral("\u201chi\u201d");
        QTest::newRow("1252 holes stay C1") << QByteArray("\x81\x8d\x8f\x90\x9d")
                                            << QStringLiteral("\u0081\u008d\u008f\u0090\u009d");
        // One invalid byte makes the whole record Windows-1252, valid sequences included.
        QTest::newRow("mixed") << QByteArray("\xc3\xa9 \xe9") << QStringLiteral("\u00c3\u00a9 \u00e9");
        QTest::newRow("empty") << QByteArray() << QString();
    }

    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(RecordText::decode(bytes), text);
    }

    void everyByteRoundTrips()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = RecordText::decodeWindows1252(all);
        QCOMPARE(text.size(), 256);
        QByteArray back;
        QVERIFY(RecordText::encodeWindows1252(text, &back));
        QCOMPARE(back, all);
        QVERIFY(!RecordText::encodeWindows1252(QStringLiteral("\u4e2d"), &back));
    }
};

QTEST_GUILESS_MAIN(TestRecordText)
#include "tst_recordtext.moc"
