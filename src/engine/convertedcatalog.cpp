/*
 * Saves and loads the note beside a converted text: a header line, then tab-separated source, key
 * and section lines. ofTextFile reads only the note of a text in the cache folder, and accepts it
 * only with the right header, a key line and a non-empty source path; lines it does not recognize
 * are skipped.
 */
#include "convertedcatalog.h"

#include <QFile>
#include <QSaveFile>

namespace {

// A note whose first line differs from this in any way is not read.
const QByteArray NoteHeader = QByteArrayLiteral("tolvane-converted-catalog 1");

// A name is one field of a line: the few characters that would break the line go.
QByteArray field(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // Tabs separate fields and newlines separate lines, so both become spaces; a name holding them
    // is stored altered.
    bytes.replace('\t', ' ').replace('\n', ' ').replace('\r', ' ');
    return bytes;
}

} // namespace

bool ConvertedCatalog::saveNote(QString* error) const
{
    // QSaveFile writes elsewhere and replaces the note only on commit, so a note is never left
    // half written.
    QSaveFile file(ConversionCache::aboutPathFor(textPath));
    // The reason of the step that failed: once canceled, the file only says it was.
    const auto failed = [&] {
        if (error)
            *error = file.errorString();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    QByteArray note = NoteHeader + '\n';
    note += "source\t" + field(source.path) + '\n';
    note += "key\t" + QByteArray::number(source.size) + '\t' + QByteArray::number(source.modified) + '\t' +
            QByteArray::number(source.changed) + '\n';
    for (const CatalogSections::Section& section : sections.list())
        note += "section\t" + QByteArray::number(section.firstLine) + '\t' + field(section.member) + '\t' +
                field(section.sheet) + '\n';
    if (file.write(note) != note.size())
        return failed();
    // A failed commit also fills error through failed().
    return file.commit() || failed();
}

std::optional<ConvertedCatalog> ConvertedCatalog::ofTextFile(const QString& textPath)
{
    if (!textPath.endsWith(QStringLiteral(".txt")) || !ConversionCache::isInCache(textPath))
        return std::nullopt;
    QFile file(ConversionCache::aboutPathFor(textPath));
    // A note larger than 64 MiB is not read.
    if (!file.open(QIODevice::ReadOnly) || file.size() > (qint64(64) << 20))
        return std::nullopt;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.front() != NoteHeader)
        return std::nullopt;
    ConvertedCatalog converted;
    converted.textPath = textPath;
    bool keyed = false;
    for (const QByteArray& line : lines) {
        // split always yields at least one field, so front() is valid even for the empty piece
        // after the last newline.
        const QList<QByteArray> fields = line.split('\t');
        if (fields.front() == "source" && fields.size() == 2) {
            converted.source.path = QString::fromUtf8(fields[1]);
        } else if (fields.front() == "key" && fields.size() == 4) {
            converted.source.size = fields[1].toLongLong();
            converted.source.modified = fields[2].toLongLong();
            converted.source.changed = fields[3].toLongLong();
            keyed = true;
        } else if (fields.front() == "section" && fields.size() == 4) {
            // Sections come back in the order saveNote wrote them, ascending by first line, which
            // is the order at() relies on.
            converted.sections.add(fields[1].toLongLong(), QString::fromUtf8(fields[2]),
                                   QString::fromUtf8(fields[3]));
        }
    }
    // A key line is required, but toLongLong gives 0 for a damaged number, so such a key simply
    // differs from the catalog's and is not reused.
    if (!keyed || converted.source.path.isEmpty())
        return std::nullopt;
    return converted;
}
