#include "resultsfile.h"

#include "csvwriter.h"
#include "htmlwriter.h"
#include "rtfwriter.h"
#include "tablesource.h"
#include "textwriter.h"
#include "xlswriter.h"
#include "xlsxworkbookwriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString cannotWrite(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot write '%1': %2").arg(QFileInfo(path).fileName(), reason);
}

// The save file's own reason once it has one; a write error met earlier wins.
bool commit(QSaveFile& file, const QString& path, QString* error)
{
    if (file.commit())
        return true;
    *error = cannotWrite(path, file.errorString());
    return false;
}

// Where the new table goes into an old HTML page: before its last </body>, else at the end.
qsizetype htmlInsertPosition(QByteArrayView page)
{
    // Searched from the end in place: the old page may be large.
    constexpr QByteArrayView tag("</body");
    for (qsizetype at = page.size() - tag.size(); at >= 0; --at) {
        if (page[at] == '<' && page.sliced(at, tag.size()).compare(tag, Qt::CaseInsensitive) == 0)
            return at;
    }
    return page.size();
}

bool writeAll(QSaveFile& file, QByteArrayView bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const qsizetype step = std::min<qsizetype>(bytes.size() - done, 1 << 20);
        if (file.write(bytes.data() + done, step) != step)
            return false;
        done += step;
    }
    return true;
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

std::unique_ptr<TableWriter> ResultsFile::writerFor(ResultsFormat format)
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
        return std::make_unique<XlsWriter>();
    case ResultsFormat::Xlsx:
        return std::make_unique<XlsxWorkbookWriter>();
    }
    return nullptr;
}

bool ResultsFile::save(const QString& path, ResultsFormat format, const TableSource& table, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = cannotWrite(path, file.errorString());
        return false;
    }
    const std::unique_ptr<TableWriter> writer = writerFor(format);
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

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = cannotWrite(path, file.errorString());
        return false;
    }
    const qsizetype split = format == ResultsFormat::Html ? htmlInsertPosition(content) : content.size();
    bool ok = writeAll(file, content.first(split));
    // New CSV rows start on a line of their own, even after a last line without its line end.
    if (ok && format == ResultsFormat::Csv && !content.isEmpty() && !content.endsWith('\n'))
        ok = writeAll(file, "\r\n");
    std::unique_ptr<TableWriter> writer;
    if (format == ResultsFormat::Html)
        writer = std::make_unique<HtmlWriter>(HtmlWriter::Part::TableOnly);
    else
        writer = std::make_unique<CsvWriter>();
    if (ok && !writer->write(table, file)) {
        *error = cannotWrite(path, writer->error());
        file.cancelWriting();
        return false;
    }
    ok = ok && writeAll(file, content.sliced(split));
    if (!ok) {
        *error = cannotWrite(path, file.errorString());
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
