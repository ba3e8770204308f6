#include "recordtext.h"
#ifdef TOLVANE_UTF8CHECK_SIMD
#include "utf8checksimd.h"
#endif

#include <QRandomGenerator>
#include <QTest>

namespace {
// Each vector build of the UTF-8 check this processor runs gives valid.
bool vectorChecksSay(const QByteArray& bytes, bool valid)
{
#ifdef TOLVANE_UTF8CHECK_SIMD
    const auto size = size_t(bytes.size());
    if (__builtin_cpu_supports("avx2") && Utf8CheckSimd::isUtf8Avx2(bytes.constData(), size) != valid)
        return false;
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
        Utf8CheckSimd::isUtf8Avx512(bytes.constData(), size) != valid)
        return false;
#else
    Q_UNUSED(bytes);
    Q_UNUSED(valid);
#endif
    return true;
}
} // namespace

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

    // The scan's own UTF-8 checks (the one for any processor, and the one isUtf8 takes here) must say
    // what the library says, at every place a sequence can sit relative to their 16- and 32-byte steps.
    void utf8CheckAgreesWithTheLibrary()
    {
        const auto agree = [](const QByteArray& bytes) {
            const bool valid = QByteArrayView(bytes).isValidUtf8();
            return RecordText::isUtf8(bytes) == valid && RecordText::isUtf8Baseline(bytes) == valid &&
                   vectorChecksSay(bytes, valid);
        };
        const QList<QByteArray> pieces = {
            "a", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xe9", "\xc3", "\xe2\x82", "\xc0\x80",
            "\xe0\x80\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\x80", "\xff",
            QByteArray(1, '\0'), "\xef\xbb\xbf", "\xf4\x8f\xbf\xbf", "\xed\x9f\xbf"};
        QRandomGenerator random(20261216);
        for (int round = 0; round < 40000; ++round) {
            QByteArray bytes(int(random.bounded(100)), 'x');
            for (int i = int(random.bounded(5)); i > 0; --i)
                bytes.insert(int(random.bounded(bytes.size() + 1)), pieces[int(random.bounded(pieces.size()))]);
            QVERIFY2(agree(bytes), bytes.toHex().constData());
        }
        for (const QByteArray& piece : pieces) {
            for (int at = 0; at < 70; ++at) {
                const QByteArray bytes = QByteArray(at, 'k') + piece + QByteArray(20, 'e');
                QVERIFY2(agree(bytes), bytes.toHex().constData());
                QVERIFY2(agree(bytes.left(at + piece.size())), bytes.toHex().constData());
                // After a multi-byte character that is right, so the step is not all ASCII.
                const QByteArray accented = QByteArray(at, 'k') + "\xc3\xa9" + piece + "\xe2\x82\xac";
                QVERIFY2(agree(accented), accented.toHex().constData());
                QVERIFY2(agree(accented.left(at + 2 + piece.size())), accented.toHex().constData());
            }
        }
    }

    // Every sequence of up to four bytes drawn from the edges of the UTF-8 byte classes, at the start
    // of a record and across the end of a 32-byte step, after ASCII and after an accented letter.
    void utf8CheckOnEdgeSequences()
    {
        const QByteArray edges = QByteArray::fromHex("007f808f909fa0bfc0c1c2dfe0e1ecedeeeff0f1f3f4f5ff");
        const QList<QByteArray> prefixes = {QByteArray(), QByteArray(30, 'k'), QByteArray(29, 'k') + "\xc3\xa9"};
        QByteArray sequence;
        const auto check = [&](const auto& self, int length) -> bool {
            if (length > 0) {
                for (const QByteArray& prefix : prefixes) {
                    const QByteArray bytes = prefix + sequence;
                    const bool valid = QByteArrayView(bytes).isValidUtf8();
                    if (RecordText::isUtf8(bytes) != valid || RecordText::isUtf8Baseline(bytes) != valid ||
                        !vectorChecksSay(bytes, valid)) {
                        qWarning("disagree on %s", bytes.toHex().constData());
                        return false;
                    }
                }
            }
            if (length == 4)
                return true;
            for (const char byte : edges) {
                sequence.append(byte);
                const bool ok = self(self, length + 1);
                sequence.chop(1);
                if (!ok)
                    return false;
            }
            return true;
        };
        QVERIFY(check(check, 0));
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
