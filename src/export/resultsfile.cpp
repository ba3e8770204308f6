#include "resultsfile.h"

#include "appendtarget.h"
#include "bufferedoutput.h"
#include "csvwriter.h"
#include "htmlwriter.h"
#include "rtfwriter.h"
#include "spreadsheetwriters.h"
#include "tablesource.h"
#include "textwriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace {

QString cannotWrite(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot write '%1': %2").arg(QFileInfo(path).fileName(), reason);
}

// The last buffered bytes go out on commit; a disk that fills then is reported in the system's
// words, as BufferedOutput::writeAll reports it.
bool commit(QSaveFile& file, const QString& path, QString* error)
{
    errno = 0;
    if (file.commit())
        return true;
    const int reason = errno;
    const bool writing =
        file.error() == QFileDevice::WriteError || file.error() == QFileDevice::ResourceError;
    *error = cannotWrite(path, reason != 0 && writing ? QString::fromLocal8Bit(std::strerror(reason))
                                                      : file.errorString());
    return false;
}

} // namespace

std::optional<ResultsFormat> ResultsFile::formatNamed(const QString& name)
{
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

bool ResultsFile::save(const QString& path, ResultsFormat format, const TableSource& table, QString* error)
{
    // The writer first: a writer that cannot be had leaves no file behind.
    QString missing;
    const std::unique_ptr<TableWriter> writer = writerFor(format, &missing);
    if (!writer) {
        *error = cannotWrite(path, missing);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = cannotWrite(path, file.errorString());
        return false;
    }
    if (!writer->write(table, file)) {
        *error = cannotWrite(path, writer->error());
        file.cancelWriting();
        return false;
    }
    return commit(file, path, error);
}

bool ResultsFile::append(const QString& path, ResultsFormat format, const TableSource& table, QString* error)
{
    if (!canAppend(format)) {
        *error = QStringLiteral("Results can be appended to CSV and HTML files only");
        return false;
    }
    QFile old(path);
    if (!old.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read '%1': %2").arg(QFileInfo(path).fileName(), old.errorString());
        return false;
    }
    // The old content is mapped, not read: the file may be large.
    const qint64 size = old.size();
    const uchar* mapped = size > 0 ? old.map(0, size) : nullptr;
    QByteArray readInstead;
    if (size > 0 && !mapped) {
        readInstead = old.readAll();
        if (old.error() != QFileDevice::NoError) {
            *error =
                QStringLiteral("Cannot read '%1': %2").arg(QFileInfo(path).fileName(), old.errorString());
            return false;
        }
    }
    const QByteArrayView content =
        mapped ? QByteArrayView(reinterpret_cast<const char*>(mapped), size) : QByteArrayView(readInstead);

    const AppendTarget target =
        format == ResultsFormat::Html ? AppendTarget::forHtml(content) : AppendTarget::forCsv(content);
    if (target.refused()) {
        *error =
            QStringLiteral("Cannot append to '%1': %2").arg(QFileInfo(path).fileName(), target.refusal());
        return false;
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = cannotWrite(path, file.errorString());
        return false;
    }
    const qsizetype split = target.insertAt();
    QString reason;
    bool ok = BufferedOutput::writeAll(file, content.first(split), &reason);
    // New CSV rows start on a line of their own, even after a last line without its line end
    // (a file holding only the byte-order mark has no line yet).
    if (ok && format == ResultsFormat::Csv && !content.isEmpty() && !content.endsWith('\n') &&
        content != CsvWriter::ByteOrderMark)
        ok = BufferedOutput::writeAll(file, "\r\n", &reason);
    std::unique_ptr<TableWriter> writer;
    if (format == ResultsFormat::Html)
        writer = std::make_unique<HtmlWriter>(HtmlWriter::Part::TableOnly, target.encoding());
    else
        writer = std::make_unique<CsvWriter>(content.isEmpty() ? CsvWriter::Start::ByteOrderMark
                                                               : CsvWriter::Start::Continuation);
    if (ok && !writer->write(table, file)) {
        *error = cannotWrite(path, writer->error());
        file.cancelWriting();
        return false;
    }
    ok = ok && BufferedOutput::writeAll(file, content.sliced(split), &reason);
    if (!ok) {
        *error = cannotWrite(path, reason);
        file.cancelWriting();
        return false;
    }
    return commit(file, path, error);
}

QString SearchInfoText(const QDateTime& now, const QString& keywords, const QString& priceRange,
                       const QLocale& locale)
{
    QString when = locale.toString(now.date(), QLocale::ShortFormat);
    if (now.time().msecsSinceStartOfDay() != 0)
        when += QLatin1Char(' ') + locale.toString(now.time(), QLocale::LongFormat);
    QString text =
        QStringLiteral("{Date: ") + when + QStringLiteral("} {Keywords: ") + keywords + QStringLiteral("} ");
    if (!priceRange.isEmpty())
        text += priceRange + QLatin1Char(' ');
    return text;
}
