/*
 * Reads synonyms.csv into a SynonymTable. LoadSynonymsFile turns the bytes into UTF-8,
 * ParseSynonymTable cuts them into lines, and ReadSynonymFields splits each line with readQuoted
 * or readUnquoted. Each line's first non-empty field becomes a key for the rest, joined by "|".
 */
#include "synonymsfile.h"

#include "recordtext.h"

#include <QFile>

namespace {

bool isBlankOrControl(char c)
{
    const auto code = static_cast<unsigned char>(c);
    // Only bytes 1 to 32 count as blanks, so NUL (0) and the bytes of UTF-8 sequences (128 and
    // above) stay in fields.
    return code >= 1 && code <= 32;
}

qsizetype skipBlanks(QByteArrayView line, qsizetype pos)
{
    while (pos < line.size() && isBlankOrControl(line[pos]))
        ++pos;
    return pos;
}

// Reads the quoted field starting at the opening quote; returns the position after the closing one.
qsizetype readQuoted(QByteArrayView line, qsizetype pos, QByteArray& field)
{
    ++pos;
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c != '"') {
            field += c;
        } else if (pos < line.size() && line[pos] == '"') {
            field += '"';
            ++pos;
        } else {
            break;
        }
    }
    return pos;
}

qsizetype readUnquoted(QByteArrayView line, qsizetype pos, QByteArray& field)
{
    const qsizetype comma = line.indexOf(',', pos);
    const qsizetype end = comma < 0 ? line.size() : comma;
    qsizetype last = end;
    // Only unquoted fields lose trailing blanks: ' ab ,c' gives ab then c.
    while (last > pos && isBlankOrControl(line[last - 1]))
        --last;
    field = line.sliced(pos, last - pos).toByteArray();
    return comma < 0 ? end : comma + 1;
}

} // namespace

QList<QByteArray> ReadSynonymFields(QByteArrayView line)
{
    QList<QByteArray> fields;
    qsizetype pos = 0;
    while (true) {
        pos = skipBlanks(line, pos);
        // A comma at the very end opens no empty last field: 'a,' is one field, while 'a,,b' keeps
        // an empty one between.
        if (pos >= line.size())
            break;
        QByteArray field;
        if (line[pos] == '"') {
            pos = skipBlanks(line, readQuoted(line, pos, field));
            // Text after the closing quote that is not a comma starts a new field: "a"b,c gives a,
            // b and c.
            if (pos < line.size() && line[pos] == ',')
                ++pos;
        } else {
            pos = readUnquoted(line, pos, field);
        }
        fields.append(field);
    }
    return fields;
}

SynonymTable ParseSynonymTable(QByteArrayView content)
{
    SynonymTable table;
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = start;
        while (end < content.size() && content[end] != '\r' && content[end] != '\n')
            ++end;
        QList<QByteArray> fields = ReadSynonymFields(content.sliced(start, end - start));
        // Example: ',key,,s1,s2' gives key -> "s1|s2"; a line left with a single field adds
        // nothing.
        fields.removeIf([](const QByteArray& field) { return field.isEmpty(); });
        if (fields.size() >= 2) {
            const QByteArray key = fields.takeFirst();
            table[key] = fields.join('|');
        }
        // CR LF is one line end; a lone CR or LF is one too.
        if (end < content.size() && content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return table;
}

bool LoadSynonymsFile(const QString& path, SynonymTable& table)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && LoadSynonymsFile(file, table);
}

bool LoadSynonymsFile(QFile& file, SynonymTable& table)
{
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    // A file that is not UTF-8 is Windows-1252; the table holds its text as UTF-8, as keywords are.
    table = ParseSynonymTable(RecordText::toUtf8(content));
    return true;
}
