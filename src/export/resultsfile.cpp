/*
 * Maps a format to its TableWriter and drives the two ways a results file is written. save() gets
 * the writer first, opens a ReplacingFile, has the writer fill that file's device (or a spool file
 * for .xls through a pipe), then commits, or cancels on the first failure. append() opens an
 * InPlaceAppend and lets AppendTarget choose the insertion offset and, for HTML, the page's
 * encoding from the old content. It then begins at that offset, writes the new table and commits;
 * every failure after begin() rolls the file back.
 */
#include "resultsfile.h"

#include "appendtarget.h"
#include "bufferedoutput.h"
#include "csvwriter.h"
#include "htmlwriter.h"
#include "inplaceappend.h"
#include "replacingfile.h"
#include "rtfwriter.h"
#include "spreadsheetwriters.h"
#include "tablesource.h"
#include "textwriter.h"

#include <QTemporaryFile>

namespace {

// Only the file name goes into the message, not its folder.
QString cannotWrite(const FilePath& path, const QString& reason)
{
    return QStringLiteral("Cannot write '%1': %2").arg(path.fileName(), reason);
}

// What was written to spool, sent on to device in large pieces.
bool sendThrough(QFile& spool, QIODevice& device, QString* error)
{
    if (!spool.flush() || !spool.seek(0)) {
        *error = spool.errorString();
        return false;
    }
    // Reused across reads; each read replaces it with up to 1 MiB (1 << 20 = 1048576 bytes).
    QByteArray piece;
    while (!spool.atEnd()) {
        piece = spool.read(1 << 20);
        // An empty read with no error set is not a failure; atEnd() then ends the loop.
        if (piece.isEmpty() && spool.error() != QFileDevice::NoError) {
            *error = spool.errorString();
            return false;
        }
        if (!BufferedOutput::writeAll(device, piece, error))
            return false;
    }
    return true;
}

} // namespace

std::optional<ResultsFormat> ResultsFile::formatNamed(const QString& name)
{
    // Whole names are compared, so "xls" never matches "xlsx"; case is ignored, so "XLSX" gives
    // Xlsx.
    static const struct
    {
        const char* name;
        ResultsFormat format;
    } names[] = {{"csv", ResultsFormat::Csv},  {"doc", ResultsFormat::Doc}, {"html", ResultsFormat::Html},
                 {"txt", ResultsFormat::Text}, {"xls", ResultsFormat::Xls}, {"xlsx", ResultsFormat::Xlsx}};
    for (const auto& entry : names) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.format;
    }
    return std::nullopt;
}

bool ResultsFile::canAppend(ResultsFormat format)
{
    // append() checks this before it opens anything, so any other format leaves the file
    // untouched.
    return format == ResultsFormat::Csv || format == ResultsFormat::Html;
}

std::unique_ptr<TableWriter> ResultsFile::writerFor(ResultsFormat format, QString* error)
{
    switch (format) {
    case ResultsFormat::Csv:
        return std::make_unique<CsvWriter>();
    case ResultsFormat::Doc:
        return std::make_unique<RtfWriter>();
    case ResultsFormat::Html:
        return std::make_unique<HtmlWriter>();
    case ResultsFormat::Text:
        return std::make_unique<TextWriter>();
    case ResultsFormat::Xls:
        return SpreadsheetWriters::create(SpreadsheetWriters::Kind::Xls, error);
    case ResultsFormat::Xlsx:
        return SpreadsheetWriters::create(SpreadsheetWriters::Kind::Xlsx, error);
    }
    return nullptr;
}

bool ResultsFile::save(const FilePath& path, ResultsFormat format, const TableSource& table, QString* error)
{
    // The writer first: a writer that cannot be had leaves no file behind.
    QString missing;
    const std::unique_ptr<TableWriter> writer = writerFor(format, &missing);
    if (!writer) {
        *error = cannotWrite(path, missing);
        return false;
    }
    ReplacingFile file(path);
    QString reason;
    if (!file.open(&reason)) {
        *error = cannotWrite(path, reason);
        return false;
    }
    // An .xls container is written with seeks back to its header, which a pipe or a terminal
    // cannot take: the workbook is made in a temporary file first, then sent through whole.
    QTemporaryFile spool;
    // Only .xls needs the spool: every other format, and .xls into a regular file, is written
    // straight to the file's device.
    const bool spooled = file.writesThrough() && format == ResultsFormat::Xls;
    // Returning here leaves cleanup to ReplacingFile's destructor, which calls cancel().
    if (spooled && !spool.open()) {
        *error = cannotWrite(path, spool.errorString());
        return false;
    }
    if (!writer->write(table, spooled ? static_cast<QFileDevice&>(spool) : file.device())) {
        *error = cannotWrite(path, writer->error());
        // Removes the temporary file; a pipe or device keeps whatever bytes already went through.
        file.cancel();
        return false;
    }
    if (spooled && !sendThrough(spool, file.device(), &reason)) {
        *error = cannotWrite(path, reason);
        file.cancel();
        return false;
    }
    // A failed commit has already dropped the temporary file, or the destructor drops it.
    if (!file.commit(&reason)) {
        *error = cannotWrite(path, reason);
        return false;
    }
    return true;
}

bool ResultsFile::append(const FilePath& path, ResultsFormat format, const TableSource& table, QString* error)
{
    if (!canAppend(format)) {
        *error = QStringLiteral("Results can be appended to CSV and HTML files only");
        return false;
    }
    InPlaceAppend file(path);
    QString reason;
    if (!file.open(&reason)) {
        *error = QStringLiteral("Cannot append to '%1': %2").arg(path.fileName(), reason);
        return false;
    }
    // Both the target and lineEnd must be worked out from this view now: begin() unmaps the file,
    // and the view is invalid after it.
    const QByteArrayView content = file.content();
    const AppendTarget target =
        format == ResultsFormat::Html ? AppendTarget::forHtml(content) : AppendTarget::forCsv(content);
    if (target.refused()) {
        *error = QStringLiteral("Cannot append to '%1': %2").arg(path.fileName(), target.refusal());
        return false;
    }
    // New CSV rows start on a line of their own, even after a last line without its line end
    // (a file holding only the byte-order mark has no line yet).
    const bool lineEnd = format == ResultsFormat::Csv && !content.isEmpty() && !content.endsWith('\n') &&
                         content != CsvWriter::ByteOrderMark;
    std::unique_ptr<TableWriter> writer;
    if (format == ResultsFormat::Html)
        writer = std::make_unique<HtmlWriter>(HtmlWriter::Part::TableOnly, target.encoding());
    else
        writer = std::make_unique<CsvWriter>(content.isEmpty() ? CsvWriter::Start::ByteOrderMark
                                                               : CsvWriter::Start::Continuation);
    if (!file.begin(target.insertAt(), &reason)) {
        *error = cannotWrite(path, reason);
        return false;
    }
    // The CR LF goes in at the insertion offset, so it comes before the first new row.
    if (lineEnd && !BufferedOutput::writeAll(file.device(), "\r\n", &reason)) {
        // Writes the kept tail back at the offset and cuts the file to its old length.
        file.rollBack();
        *error = cannotWrite(path, reason);
        return false;
    }
    if (!writer->write(table, file.device())) {
        file.rollBack();
        *error = cannotWrite(path, writer->error());
        return false;
    }
    // Writes the kept tail after the new bytes at the device's position; on failure it rolls back
    // itself.
    if (!file.commit(&reason)) {
        *error = cannotWrite(path, reason);
        return false;
    }
    return true;
}

QString SearchInfoText(const QDateTime& now, const QString& keywords, const QString& priceRange,
                       const QLocale& locale)
{
    QString when = locale.toString(now.date(), QLocale::ShortFormat);
    // Only exactly 00:00:00.000 drops the time, so a date with no time of day shows as a date
    // alone.
    if (now.time().msecsSinceStartOfDay() != 0)
        when += QLatin1Char(' ') + locale.toString(now.time(), QLocale::LongFormat);
    QString text =
        QStringLiteral("{Date: ") + when + QStringLiteral("} {Keywords: ") + keywords + QStringLiteral("} ");
    // With keywords "lamp" and no price range the text ends "{Keywords: lamp} ", with no trailing
    // price block.
    if (!priceRange.isEmpty())
        text += priceRange + QLatin1Char(' ');
    return text;
}
