#include "synonymsfile.h"

#include <QTemporaryDir>
#include <QTest>

class SynonymsFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fields_data();
    void fields();
    void table_data();
    void table();
    void unreadableFileKeepsTable();
    void anyBytesNeverCrash();
};

void SynonymsFileTest::fields_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArrayList>("fields");
    QTest::newRow("editor line") << QByteArray("car,auto,,automobile,,") << QByteArrayList{"car", "auto", "", "automobile", ""};
    QTest::newRow("blanks around") << QByteArray("  car \t,  auto  ") << QByteArrayList{"car", "auto"};
    QTest::newRow("inner blank kept") << QByteArray("motor car,automobile") << QByteArrayList{"motor car", "automobile"};
    QTest::newRow("quoted comma") << QByteArray("paint,\"red, blue\",green") << QByteArrayList{"paint", "red, blue", "green"};
    QTest::newRow("doubled quote") << QByteArray("size,\"12\"\" pipe\"") << QByteArrayList{"size", "12\" pipe"};
    QTest::newRow("blanks after quoted") << QByteArray("\"a\"  , b") << QByteArrayList{"a", "b"};
    QTest::newRow("unterminated quote") << QByteArray("k,\"open, end") << QByteArrayList{"k", "open, end"};
    QTest::newRow("empty") << QByteArray() << QByteArrayList{};
    QTest::newRow("only commas") << QByteArray(",,,,,") << QByteArrayList{"", "", "", "", ""};
}

void SynonymsFileTest::fields()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArrayList, fields);
    QCOMPARE(ReadSynonymFields(line), fields);
}

void SynonymsFileTest::table_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArrayList>("keysAndValues");
    QTest::newRow("empty fields dropped") << QByteArray("car,auto,,automobile,,\r\n") << QByteArrayList{"car", "auto|automobile"};
    QTest::newRow("key alone ignored") << QByteArray("car,,,,,\r\n\r\n") << QByteArrayList{};
    QTest::newRow("empty first field") << QByteArray(",auto,automobile,,,") << QByteArrayList{"auto", "automobile"};
    QTest::newRow("later key wins") << QByteArray("car,auto\ncar,motor") << QByteArrayList{"car", "motor"};
    QTest::newRow("case matters") << QByteArray("Car,auto\rcar,motor") << QByteArrayList{"Car", "auto", "car", "motor"};
    QTest::newRow("mixed line ends") << QByteArray("a,1\r\nb,2\rc,3\nd,4") << QByteArrayList{"a", "1", "b", "2", "c", "3", "d", "4"};
    QTest::newRow("blanks around both") << QByteArray("  car  ,  auto  ") << QByteArrayList{"car", "auto"};
}

void SynonymsFileTest::table()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArrayList, keysAndValues);
    SynonymTable expected;
    for (int i = 0; i + 1 < keysAndValues.size(); i += 2)
        expected[keysAndValues[i]] = keysAndValues[i + 1];
    QCOMPARE(ParseSynonymTable(content), expected);
}

void SynonymsFileTest::unreadableFileKeepsTable()
{
    QTemporaryDir dir;
    SynonymTable table{{"car", "auto"}};
    QVERIFY(!LoadSynonymsFile(dir.filePath(QStringLiteral("missing.csv")), table));
    QVERIFY(!LoadSynonymsFile(dir.path(), table)); // a folder
    QCOMPARE(table.size(), size_t(1));
}

void SynonymsFileTest::anyBytesNeverCrash()
{
    // A seeded random sweep over short lines of the bytes that steer the reader; the fuzz target
    // explores further.
    quint32 state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 24;
    };
    static constexpr char alphabet[] = {',', '"', ' ', '\t', '\r', '\n', 'a', 'b', '\0', '\x1f', '\xff'};
    for (int round = 0; round < 20000; ++round) {
        QByteArray input;
        const int size = int(next() % 24);
        for (int i = 0; i < size; ++i)
            input += alphabet[next() % sizeof alphabet];
        const SynonymTable table = ParseSynonymTable(input);
        for (const auto& [key, value] : table) {
            QVERIFY(!key.isEmpty());
            QVERIFY(!value.isEmpty());
        }
    }
}

QTEST_GUILESS_MAIN(SynonymsFileTest)
#include "tst_synonymsfile.moc"
