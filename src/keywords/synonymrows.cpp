#include "synonymrows.h"

#include "recordtext.h"
#include "synonymsfile.h"

#include <QFile>
#include <QSaveFile>

namespace {

QString formatField(QString cell)
{
    cell.replace(QLatin1String("\r\n"), QLatin1String(" "));
    cell.replace(QLatin1Char('\r'), QLatin1Char(' '));
    cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!cell.contains(QLatin1Char(',')) && !cell.contains(QLatin1Char('"')))
        return cell;
    cell.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + cell + QLatin1Char('"');
}

} // namespace

SynonymRows ParseSynonymRows(QByteArrayView content)
{
    // The fields are split on the UTF-8 form of the text, where comma, quote and blanks are the
    // same single bytes whatever the file's own encoding was.
    const QByteArray text = RecordText::decode(content).toUtf8();
    SynonymRows rows;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        QStringList cells;
        for (const QByteArray& field : ReadSynonymFields(QByteArrayView(text).sliced(start, end - start)))
            cells.append(QString::fromUtf8(field));
        rows.append(cells);
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return rows;
}

std::optional<SynonymRows> ReadSynonymRows(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return ParseSynonymRows(content);
}

QByteArray FormatSynonymRow(const QStringList& cells, int columnCount)
{
    QStringList fields;
    for (int column = 0; column < columnCount; ++column)
        fields.append(column < cells.size() ? formatField(cells[column]) : QString());
    return fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

bool WriteSynonymRows(const QString& path, const SynonymRows& rows, int columnCount)
{
    QByteArray content;
    for (const QStringList& row : rows)
        content += FormatSynonymRow(row, columnCount);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile's commit does not see a write error that only shows when its buffer is flushed (a
    // full disk): it would put a file cut short in place of the old one. So the flush is checked
    // here, before the commit.
    if (file.write(content) != content.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
