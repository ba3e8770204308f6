#pragma once

#include "filepath.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <memory>
#include <optional>

class TableSource;
class TableWriter;

// The formats results are saved in, in the order the save dialog offers them.
enum class ResultsFormat
{
    Csv,
    Doc,
    Html,
    Text,
    Xls,
    Xlsx
};

// Writes results files so that a failure never costs the user the file that was there: a save
// goes to a temporary file that replaces the old one only when every byte was written (a pipe or
// a device is written through instead); an append is made in the file itself, which is cut back
// to its old bytes when it fails. Paths are bytes: a name need not be UTF-8.
class ResultsFile final
{
public:
    // A format by its command-line name: csv, doc, html, txt, xls, xlsx.
    static std::optional<ResultsFormat> formatNamed(const QString& name);
    static bool canAppend(ResultsFormat format);

    // False with *error set when the file could not be written; the old file is then unchanged.
    static bool save(const FilePath& path, ResultsFormat format, const TableSource& table, QString* error);
    // Adds the table to the end of a CSV file, or into an HTML file before its </body> (at its
    // end when it has none). The file keeps its inode, owner, mode and hard links.
    static bool append(const FilePath& path, ResultsFormat format, const TableSource& table, QString* error);

private:
    // nullptr with *error set when the format's writer cannot be loaded.
    static std::unique_ptr<TableWriter> writerFor(ResultsFormat format, QString* error);
};

// The text of a saved file's search-information row: "{Date: <date time>} {Keywords: <keywords>} ",
// then the price range's block and a blank when there is one ("{Price: 10 to 50} "). The date is
// the locale's short date and the time its long time; a time of exactly midnight is left out.
QString SearchInfoText(const QDateTime& now, const QString& keywords, const QString& priceRange,
                       const QLocale& locale = QLocale::system());
