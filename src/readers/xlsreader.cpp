#include "xlsreader.h"

#include "sheetnumberformat.h"
#include "sheetrow.h"

#include <QFile>

#include <freexl.h>

namespace {

class FreexlHandle
{
public:
    ~FreexlHandle()
    {
        if (handle)
            freexl_close(handle);
    }
    const void* handle = nullptr;
};

QString freexlError(int code)
{
    switch (code) {
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("there is not enough memory to read it");
    case FREEXL_CRAFTED_FILE:
        return QStringLiteral("it is severely damaged, perhaps on purpose");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("it holds no workbook");
    default:
        return QStringLiteral("libfreexl error %1").arg(code);
    }
}

} // namespace

XlsReader::XlsReader(const QString& path, const QString& member, CatalogTextSink& sink)
    : m_path(path), m_member(member), m_sink(sink)
{
}

bool XlsReader::isEncryptedOfficeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray name = QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    QByteArray tail;
    while (!file.atEnd()) {
        const QByteArray chunk = tail + file.read(1 << 20);
        if (chunk.contains(name))
            return true;
        tail = chunk.right(name.size());
    }
    return false;
}

ConversionOutcome XlsReader::convert()
{
    FreexlHandle xls;
    const int opened = freexl_open(QFile::encodeName(m_path).constData(), &xls.handle);
    if (opened == FREEXL_BIFF_WORKBOOK_NOT_FOUND && isEncryptedOfficeFile(m_path))
        return {ConversionOutcome::Status::Protected,
                QStringLiteral("The workbook is protected by a password.")};
    if (opened == FREEXL_BIFF_WORKBOOK_NOT_FOUND)
        return {ConversionOutcome::Status::NotConverted, QString()}; // another kind of OLE2 file
    if (opened != FREEXL_OK)
        return {ConversionOutcome::Status::Damaged,
                QStringLiteral("The workbook is damaged or truncated: %1.").arg(freexlError(opened))};
    unsigned int password = 0;
    if (freexl_get_info(xls.handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
        password == FREEXL_BIFF_OBFUSCATED)
        return {ConversionOutcome::Status::Protected,
                QStringLiteral("The workbook is protected by a password.")};
    unsigned int sheets = 0;
    freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
    for (unsigned int index = 0; index < sheets && index < 65536; ++index) {
        if (!convertSheet(xls.handle, static_cast<unsigned short>(index))) {
            if (m_stopped)
                return {ConversionOutcome::Status::Stopped, QString()};
            return {ConversionOutcome::Status::Damaged,
                    QStringLiteral("The workbook is damaged or truncated: %1.").arg(freexlError(m_error))};
        }
    }
    return {};
}

bool XlsReader::convertSheet(const void* handle, unsigned short index)
{
    const char* name = nullptr;
    if ((m_error = freexl_get_worksheet_name(handle, index, &name)) != FREEXL_OK ||
        (m_error = freexl_select_active_worksheet(handle, index)) != FREEXL_OK)
        return false;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if ((m_error = freexl_worksheet_dimensions(handle, &rows, &columns)) != FREEXL_OK)
        return false;
    m_sink.beginSection(m_member, QString::fromUtf8(name ? name : ""));
    // Trailing empty rows are not written, like the end of a text catalog.
    qint64 pendingEmptyRows = 0;
    SheetRow row;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            if ((m_error = freexl_get_cell_value(handle, r, c, &cell)) != FREEXL_OK)
                return false;
            switch (cell.type) {
            case FREEXL_CELL_INT:
                row.setCell(c, QByteArray::number(cell.value.int_value));
                break;
            case FREEXL_CELL_DOUBLE:
                row.setCell(c, SheetNumberFormat::generalText(cell.value.double_value));
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                row.setCell(c,
                            cell.value.text_value ? QByteArrayView(cell.value.text_value) : QByteArrayView());
                break;
            default:
                break;
            }
        }
        if (row.isEmpty()) {
            ++pendingEmptyRows;
            continue;
        }
        if (!SheetRow::writeEmptyRows(m_sink, pendingEmptyRows) || !row.writeTo(m_sink) ||
            (r % 4096 == 0 && !m_sink.progress(qint64(r), qint64(rows))))
            return m_stopped = true, false;
        pendingEmptyRows = 0;
    }
    return true;
}
