#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// synonyms.csv as the synonym editor sees it: one row of cells per line of the file, empty lines
// included, each cell the text of one field exactly as the table loader reads it. The file's
// bytes are text by the one rule for catalog bytes: valid UTF-8 is UTF-8, anything else
// Windows-1252. Written back it is always UTF-8.
using SynonymRows = QList<QStringList>;

// The rows of a file's content; lines end at CR LF, CR or LF, and an end at the very end of the
// content opens no further line.
SynonymRows ParseSynonymRows(QByteArrayView content);

// The rows of the file at path, or nothing when it cannot be opened or read.
std::optional<SynonymRows> ReadSynonymRows(const QString& path);

// One line of the file, CR LF included: columnCount fields (cells beyond the row's end are
// empty), joined by commas; a field holding a comma or a double quote is quoted, its quotes
// doubled. A cell cannot span lines, so a line break inside one is written as a blank.
QByteArray FormatSynonymRow(const QStringList& cells, int columnCount);

// Replaces the file at path with the rows, all or nothing: on any failure the old file is left
// as it was and false is returned.
bool WriteSynonymRows(const QString& path, const SynonymRows& rows, int columnCount);
