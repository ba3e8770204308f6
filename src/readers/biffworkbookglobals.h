#pragma once

#include "sharedstringtable.h"
#include "sheetnumberformat.h"

#include <QString>
#include <QStringDecoder>

#include <map>
#include <memory>
#include <vector>

class BiffRecordReader;

// The workbook globals of a BIFF8 stream, its first substream: the worksheets and where their
// records start, the 1904 date system, the number formats the cells' XF records point to, and the
// shared strings. A BIFF5 stream (Excel 5 and 95) is read the same way; its text is in the code
// page its CODEPAGE record names, where BIFF8 text is Unicode.
class BiffWorkbookGlobals final
{
public:
    enum class Outcome
    {
        Read,
        Damaged,   // reason says how
        Protected, // the records after FILEPASS are encrypted
    };

    struct Sheet
    {
        QString name;
        qint64 offset = 0; // of the sheet's BOF record in the stream
    };

    Outcome read(BiffRecordReader& records);
    QString reason() const { return m_reason; }

    const std::vector<Sheet>& sheets() const { return m_sheets; }
    bool date1904() const { return m_date1904; }
    const SharedStringTable& sharedStrings() const { return m_strings; }
    // How the strings of a BIFF5 stream are decoded; null for BIFF8.
    QStringDecoder* byteText() const { return m_byteText.get(); }
    // How a cell of the XF record at index shows a number; General for an index with no record.
    const SheetNumberFormat& numberFormat(quint16 xf) const;

private:
    Outcome damaged(const QString& reason);
    bool readBoundsheet(BiffRecordReader& records);
    bool readFormat(BiffRecordReader& records);
    void resolveFormats();
    void setCodePage(quint16 codePage);

    std::unique_ptr<QStringDecoder> m_byteText;
    std::vector<Sheet> m_sheets;
    bool m_date1904 = false;
    SharedStringTable m_strings;
    std::map<quint16, QString> m_formatCodes; // the FORMAT records: number format id -> code
    std::vector<quint16> m_xfFormatIds;       // the XF records' number format ids, in order
    std::vector<SheetNumberFormat> m_formats; // one per distinct id
    std::vector<quint32> m_xfFormats;         // XF index -> m_formats index
    SheetNumberFormat m_general = SheetNumberFormat::general();
    QString m_reason;
};
