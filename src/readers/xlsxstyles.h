#pragma once

#include "sheetnumberformat.h"

#include <QByteArray>

#include <vector>

class QXmlStreamReader;

// A workbook's cell styles (xl/styles.xml) as far as the text of a cell goes: the number format of
// each, built in or the workbook's own.
class XlsxStyles final
{
public:
    void read(QXmlStreamReader& xml);
    // The number as a cell of that style shows it, into text (a style the workbook lacks shows it
    // as General does). Called from several threads at once, each with a text of its own.
    void format(int style, double number, bool date1904, QByteArray& text) const;

private:
    std::vector<SheetNumberFormat> m_cellFormats;
};
