#pragma once

#include "synonymtable.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

class QFile;

// The synonyms.csv format: one line per key, comma-separated fields, the first field the key, the
// others its synonyms. A field starting with a double quote runs to the next undoubled quote (a
// doubled quote inside stands for one); any other field runs to the next comma. Blanks and control
// characters before a field, and after an unquoted one, are not part of it.

// The fields of one line, in order, empty ones included.
QList<QByteArray> ReadSynonymFields(QByteArrayView line);

// Lines split at CR LF, CR or LF; empty fields removed; lines with fewer than two fields left are
// ignored; a later key replaces an earlier one.
SynonymTable ParseSynonymTable(QByteArrayView content);

// Replaces table with the file's entries (a file that is not UTF-8 read as Windows-1252, the
// table's texts UTF-8). A file that cannot be read leaves table as it was and
// returns false.
bool LoadSynonymsFile(const QString& path, SynonymTable& table);
// The same from a file already open for reading (one opened by the bytes of its name).
bool LoadSynonymsFile(QFile& file, SynonymTable& table);
