/*
 * Reads the number format of each cell style from styles.xml, in the order the workbook lists
 * them, so that a style index picks its format when a cell's number is shown.
 */
#include "xlsxstyles.h"

#include <QHash>
#include <QXmlStreamReader>

void XlsxStyles::read(QXmlStreamReader& xml)
{
    QHash<int, SheetNumberFormat> custom;
    bool inCellFormats = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // The flag is cleared at the end of cellXfs, so xf elements in any other list do not count
        // as cell styles.
        if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs")
            inCellFormats = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        // Custom formats are collected as they are met, so only those written before cellXfs are
        // found; one whose id is also a built-in id takes that id's place.
        if (xml.name() == u"numFmt") {
            custom.insert(attributes.value(QLatin1String("numFmtId")).toInt(),
                          SheetNumberFormat::parse(attributes.value(QLatin1String("formatCode"))));
        } else if (xml.name() == u"cellXfs") {
            inCellFormats = true;
        } else if (inCellFormats && xml.name() == u"xf") {
            // Each xf appends one entry, so style n is the n-th xf; a missing numFmtId reads as 0.
            const int id = attributes.value(QLatin1String("numFmtId")).toInt();
            m_cellFormats.push_back(custom.contains(id) ? custom.value(id) : SheetNumberFormat::builtin(id));
        }
    }
}

void XlsxStyles::format(int style, double number, bool date1904, QByteArray& text) const
{
    if (style >= 0 && style < int(m_cellFormats.size()))
        m_cellFormats[size_t(style)].formatTo(number, date1904, text);
    else
        SheetNumberFormat::general().formatTo(number, date1904, text);
}
