/*
 * Tests the loader side of the synonyms file: ReadSynonymFields splits one line into byte fields,
 * ParseSynonymTable turns file bytes into a SynonymTable mapping each key to its bar-joined
 * synonyms, and LoadSynonymsFile does the same from a path, reading a non-UTF-8 file as
 * Windows-1252. Two seeded random tests follow: one feeds short byte strings to ParseSynonymTable
 * and checks the table's invariants, the other quotes random fields as the editor does with
 * written and checks they read back field for field and as a table.
 */
#include "synonymsfile.h"

#include <QFile>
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
    void eightBitFileIsWindows1252_data();
    void eightBitFileIsWindows1252();
    void anyBytesNeverCrash();
    void writtenFieldsReadBack();
};

void SynonymsFileTest::fields_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArrayList>("fields");
    // Five commas would make six fields; the empty one after the final comma is dropped, leaving
    // five.
    QTest::newRow("editor line") << QByteArray("car,auto,,automobile,,") << QByteArrayList{"car", "auto", "", "automobile", ""};
    QTest::newRow("blanks around") << QByteArray("  car \t,  auto  ") << QByteArrayList{"car", "auto"};
    QTest::newRow("inner blank kept") << QByteArray("motor car,automobile") << QByteArrayList{"motor car", "automobile"};
    QTest::newRow("quoted comma") << QByteArray("paint,\"red, blue\",green") << QByteArrayList{"paint", "red, blue", "green"};
    QTest::newRow("doubled quote") << QByteArray("size,\"12\"\" pipe\"") << QByteArrayList{"size", "12\" pipe"};
    // Blanks between a closing quote and the comma are dropped, not added to the field.
    QTest::newRow("blanks after quoted") << QByteArray("\"a\"  , b") << QByteArrayList{"a", "b"};
    // An unclosed quote runs to the end of the line and keeps the comma inside it.
    QTest::newRow("unterminated quote") << QByteArray("k,\"open, end") << QByteArrayList{"k", "open, end"};
    QTest::newRow("empty") << QByteArray() << QByteArrayList{};
    // Five commas give five empty fields, by the same drop of the final empty field.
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
    // Empty fields are dropped before joining, so auto and automobile are joined by one bar.
    QTest::newRow("empty fields dropped") << QByteArray("car,auto,,automobile,,\r\n") << QByteArrayList{"car", "auto|automobile"};
    // A key with no non-empty value makes no entry; the empty line after it makes none either.
    QTest::newRow("key alone ignored") << QByteArray("car,,,,,\r\n\r\n") << QByteArrayList{};
    // Empties are dropped before the key is taken, so auto becomes the key.
    QTest::newRow("empty first field") << QByteArray(",auto,automobile,,,") << QByteArrayList{"auto", "automobile"};
    // A later line with the same key replaces the earlier value rather than adding to it.
    QTest::newRow("later key wins") << QByteArray("car,auto\ncar,motor") << QByteArrayList{"car", "motor"};
    // Keys compare byte for byte, so Car and car are two entries; a lone CR ends a line too.
    QTest::newRow("case matters") << QByteArray("Car,auto\rcar,motor") << QByteArrayList{"Car", "auto", "car", "motor"};
    QTest::newRow("mixed line ends") << QByteArray("a,1\r\nb,2\rc,3\nd,4") << QByteArrayList{"a", "1", "b", "2", "c", "3", "d", "4"};
    QTest::newRow("blanks around both") << QByteArray("  car  ,  auto  ") << QByteArrayList{"car", "auto"};
}

void SynonymsFileTest::table()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArrayList, keysAndValues);
    SynonymTable expected;
    // keysAndValues alternates key and value; with an odd count the last element is ignored by the
    // i + 1 bound.
    for (int i = 0; i + 1 < keysAndValues.size(); i += 2)
        expected[keysAndValues[i]] = keysAndValues[i + 1];
    QCOMPARE(ParseSynonymTable(content), expected);
}

void SynonymsFileTest::unreadableFileKeepsTable()
{
    QTemporaryDir dir;
    // A failed load must leave this one entry in place, neither clearing nor changing the table.
    SynonymTable table{{"car", "auto"}};
    QVERIFY(!LoadSynonymsFile(dir.filePath(QStringLiteral("missing.csv")), table));
    QVERIFY(!LoadSynonymsFile(dir.path(), table)); // a folder
    QCOMPARE(table.size(), size_t(1));
}

void SynonymsFileTest::eightBitFileIsWindows1252_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArrayList>("keysAndValues");
    // The table holds UTF-8 text, as keywords are: a file that is not UTF-8 is read as Windows-1252.
    QTest::newRow("Windows-1252") << QByteArray("caf\xe9,espresso,\"cr\xe8me \x80\"\r\n")
                                  << QByteArrayList{"caf\xc3\xa9", "espresso|cr\xc3\xa8me \xe2\x82\xac"};
    QTest::newRow("UTF-8 stays") << QByteArray("caf\xc3\xa9,espresso\r\n")
                                 << QByteArrayList{"caf\xc3\xa9", "espresso"};
    // The choice is made for the whole file: one bad byte on the second line makes the valid UTF-8
    // bytes on the first line be recoded too, each byte on its own.
    QTest::newRow("one bad byte makes the whole file Windows-1252")
        << QByteArray("caf\xc3\xa9,a\r\nb,\xff\r\n") << QByteArrayList{"caf\xc3\x83\xc2\xa9", "a", "b", "\xc3\xbf"};
}

void SynonymsFileTest::eightBitFileIsWindows1252()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArrayList, keysAndValues);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("synonyms.csv"));
    QFile file(path);
    // Written raw with QFile, so the bytes reach the file unchanged.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    file.close();
    SynonymTable table;
    QVERIFY(LoadSynonymsFile(path, table));
    SynonymTable expected;
    for (int i = 0; i + 1 < keysAndValues.size(); i += 2)
        expected[keysAndValues[i]] = keysAndValues[i + 1];
    QCOMPARE(table, expected);
}

namespace {

// A small seeded generator, so a failure repeats.
struct Random
{
    // Advanced modulo 2 to the 32 by unsigned wraparound; next drops the low 8 bits, which repeat
    // with short periods in this kind of generator, and returns the upper 24.
    quint32 state;
    quint32 next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // n must be nonzero; the slight modulo bias does not matter here.
    quint32 below(quint32 n) { return next() % n; }
};

bool isBlankOrControl(char c)
{
    const auto code = static_cast<unsigned char>(c);
    // Codes 1 to 32 cover control characters and the space; NUL is outside, so a field may begin
    // or end with NUL unquoted.
    return code >= 1 && code <= 32;
}

// A field as the synonym editor writes it: quoted when it holds a comma or a quote. Fields the
// reader would trim (blanks or control characters at either end) are quoted too, as they must be
// to survive.
QByteArray written(const QByteArray& field)
{
    // The reader trims blanks and control characters at a field's ends, so such fields are quoted
    // like those with a comma or a quote.
    const bool quoted = field.contains(',') || field.contains('"') ||
                        (!field.isEmpty() && (isBlankOrControl(field.front()) || isBlankOrControl(field.back())));
    if (!quoted)
        return field;
    // Each quote is doubled and the whole wrapped in quotes: a"b becomes "a""b".
    return '"' + QByteArray(field).replace("\"", "\"\"") + '"';
}

} // namespace

void SynonymsFileTest::anyBytesNeverCrash()
{
    // A million short inputs over the bytes that steer the reader; the fuzz target explores further.
    Random random{12345};
    // The alphabet holds the separator, the quote, blanks and both line-end bytes, which steer the
    // parser, plus letters, NUL, a control character and a high byte.
    static constexpr char alphabet[] = {',', '"', ' ', '\t', '\r', '\n', 'a', 'b', '\0', '\x1f', '\xff'};
    for (int round = 0; round < 1000000; ++round) {
        char input[24];
        // Sizes run 0 to 24 inclusive, so empty input is tried too.
        const int size = int(random.below(sizeof input + 1));
        for (int i = 0; i < size; ++i)
            input[i] = alphabet[random.below(sizeof alphabet)];
        const SynonymTable table = ParseSynonymTable(QByteArrayView(input, size));
        for (const auto& [key, value] : table) {
            // Every entry must have a non-empty key and value and no key may hold a line break; on
            // a breach the input is printed as hex so it can be replayed.
            if (key.isEmpty() || value.isEmpty() || key.contains('\n') || key.contains('\r'))
                QFAIL(QByteArray(input, size).toHex().constData());
        }
    }
}

void SynonymsFileTest::writtenFieldsReadBack()
{
    // Random rows written as the editor writes them read back field for field, and a file of such
    // rows gives the table the rows describe. Cells hold no line breaks.
    Random random{2002};
    // No CR or LF here, since cells hold no line breaks; NUL, a control character and high bytes
    // test quoting at the ends.
    static constexpr char alphabet[] = {',', '"', ' ', '\t', 'a', 'B', '|', '\0', '\x01', '\xe9', '\xff'};
    for (int round = 0; round < 100000; ++round) {
        QByteArray file;
        SynonymTable expected;
        // Between 1 and 4 rows, 0 to 6 fields per row and 0 to 4 bytes per field.
        const int rows = 1 + int(random.below(4));
        for (int row = 0; row < rows; ++row) {
            QByteArrayList fields;
            const int count = int(random.below(7));
            for (int f = 0; f < count; ++f) {
                QByteArray field;
                const int length = int(random.below(5));
                for (int i = 0; i < length; ++i)
                    field += alphabet[random.below(sizeof alphabet)];
                fields << field;
            }
            QByteArrayList line;
            for (const QByteArray& field : fields)
                line << written(field);
            const QByteArray text = line.join(',');

            // A comma at the very end of a line gives no further field.
            QByteArrayList readBack = fields;
            // Only the last field is dropped, and only when empty, matching the reader's rule for
            // a comma at line end.
            if (!readBack.isEmpty() && readBack.last().isEmpty())
                readBack.removeLast();
            if (ReadSynonymFields(text) != readBack)
                QFAIL(text.toHex().constData());

            // Line ends are CRLF or LF at random, so one file mixes both.
            file += text + (random.below(2) ? "\r\n" : "\n");
            // The expected entry follows the table's rule: empty fields removed, the first one
            // left is the key, the rest joined by bars, fewer than two left gives no entry, and a
            // repeated key keeps the later value.
            fields.removeAll(QByteArray());
            if (fields.size() >= 2) {
                const QByteArray key = fields.takeFirst();
                expected[key] = fields.join('|');
            }
        }
        if (ParseSynonymTable(file) != expected)
            QFAIL(file.toHex().constData());
    }
}

QTEST_GUILESS_MAIN(SynonymsFileTest)
#include "tst_synonymsfile.moc"
