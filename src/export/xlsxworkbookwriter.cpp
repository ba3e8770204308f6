#include "xlsxworkbookwriter.h"

#include "tablesource.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>

namespace {

// The first n characters of UTF-8 text (a cell longer than Excel allows is cut there).
QByteArrayView firstCharacters(QByteArrayView text, qsizetype n)
{
    qsizetype characters = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == n)
            return text.first(i);
    }
    return text;
}

bool wholeNumber(QByteArrayView text, double* value)
{
    if (text.isEmpty() || text.size() > 15)
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    if (text.size() > 1 && text[0] == '0')
        return false;
    *value = double(text.toLongLong());
    return true;
}

// libxlsxwriter does not check its writes to a sheet's temporary file, so a full disk would give
// a damaged workbook and no error. The file is the sheet's own, so its error flag is asked here.
bool sheetFileFailed(lxw_worksheet* sheet)
{
    FILE* rows = sheet ? sheet->optimize_tmpfile : nullptr;
    return rows && (std::fflush(rows) != 0 || std::ferror(rows));
}

QString libraryError(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

} // namespace

bool XlsxWorkbookWriter::write(const TableSource& table, QFileDevice& file)
{
    // The library writes to a file name of its own; the finished workbook is then copied into
    // file, so the caller's file is the only one that replaces anything.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tolvane-xlsx-XXXXXX"));
    if (!folder.isValid())
        return fail(QStringLiteral("Cannot create a temporary folder: ") + folder.errorString());
    const QString path = folder.filePath(QStringLiteral("results.xlsx"));
    const QByteArray tmpdir = QFile::encodeName(folder.path());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    lxw_workbook* workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!workbook)
        return fail(QStringLiteral("The workbook could not be created"));

    lxw_worksheet* sheet = nullptr;
    lxw_error error = LXW_NO_ERROR;
    bool sheetFailed = false;
    QByteArray scratch;
    QByteArray text;
    const int columns = table.columnCount();
    for (qint64 row = 0; row < table.rowCount() && error == LXW_NO_ERROR; ++row) {
        const qint64 sheetRow = row % m_rowsPerSheet;
        if (sheetRow == 0) {
            if (sheetFileFailed(sheet)) {
                sheetFailed = true;
                break;
            }
            const qint64 number = row / m_rowsPerSheet + 1;
            const QByteArray name =
                number == 1 ? QByteArray("Results") : "Results " + QByteArray::number(number);
            sheet = workbook_add_worksheet(workbook, name.constData());
            if (!sheet) {
                error = LXW_ERROR_MEMORY_MALLOC_FAILED;
                break;
            }
        }
        for (int column = 0; column < columns && error == LXW_NO_ERROR; ++column) {
            const QByteArrayView cell = table.cell(row, column, scratch);
            if (cell.isEmpty())
                continue;
            double value = 0;
            if (table.isNumberColumn(column) && wholeNumber(cell, &value)) {
                error = worksheet_write_number(sheet, lxw_row_t(sheetRow), lxw_col_t(column), value, nullptr);
            } else {
                // The library takes a C string: text ends at its first zero byte.
                text = firstCharacters(cell, MaxCellCharacters).toByteArray();
                error = worksheet_write_string(sheet, lxw_row_t(sheetRow), lxw_col_t(column),
                                               text.constData(), nullptr);
            }
        }
    }
    // A workbook needs a sheet even when the table is empty.
    if (!sheet && error == LXW_NO_ERROR && !workbook_add_worksheet(workbook, "Results"))
        error = LXW_ERROR_MEMORY_MALLOC_FAILED;
    // The library keeps the last row until the workbook is closed, so that one row's write goes
    // unchecked; every row before it has reached the sheet's file by now.
    sheetFailed = sheetFailed || sheetFileFailed(sheet);
    const lxw_error closed = workbook_close(workbook);
    if (sheetFailed)
        return fail(
            QStringLiteral("The rows could not be written to a temporary file (the disk may be full)"));
    if (error != LXW_NO_ERROR)
        return fail(libraryError(error));
    if (closed != LXW_NO_ERROR)
        return fail(libraryError(closed));

    QFile finished(path);
    if (!finished.open(QIODevice::ReadOnly))
        return fail(finished.errorString());
    QByteArray block;
    while (!(block = finished.read(1 << 20)).isEmpty()) {
        if (file.write(block) != block.size())
            return fail(file.errorString());
    }
    if (finished.error() != QFileDevice::NoError)
        return fail(finished.errorString());
    return true;
}
