#pragma once

#include "sheetrow.h"
#include "xlsxrichtext.h"

#include <QByteArray>
#include <QString>

class SheetRows;
class XlsxSharedStrings;
class XlsxStyles;
class XmlPart;

// A worksheet (or a piece of one) as expat reads it: rows and cells wherever they are; a cell's
// children are its value (<v>, a formula's cached one), an inline string (<is>) and what is passed
// over (<f>, the formula: a formula saved without its value shows nothing). Each cell is given as
// the sheet shows it. A cell that names a shared string the workbook lacks stops the reading: the
// workbook is damaged, and no other cell's text (nor an empty cell) may stand for the lost one.
class XlsxSheetParse final
{
public:
    XlsxSheetParse(const XlsxSharedStrings& strings, const XlsxStyles& styles, bool date1904,
                   SheetRows& rows);

    // Sets the part's handlers to a parse's; the part's context is that parse.
    static void handle(XmlPart& part);
    // Whether the rows said stop.
    bool stopped() const { return m_stopped; }
    // What is damaged in the sheet ("cell B7 refers to ..."), when that stopped the reading.
    QString damage() const { return m_damage; }

private:
    enum class Mode
    {
        Sheet, // outside any cell
        Cell,  // between a cell's children
        Value, // inside a <v>: characters only
        Rich,  // inside an <is>
        Skip,  // inside another child of a cell
    };
    enum class CellType
    {
        Number,
        SharedString,
        Boolean,
        Other, // text as it is: a formula's string, an inline string, an error, an ISO date
    };

    static CellType typeOf(const char* type);
    static void startElement(void* data, const char* name, const char** attributes);
    static void endElement(void* data, const char* name);
    static void characters(void* data, const char* text, int size);
    void startCell(const char** attributes);
    void startRow(XmlPart& part, const char** attributes);
    void startInCell(const char* local);
    // The cell read, set in the row; false when it names a shared string the workbook lacks.
    bool endCell(XmlPart& part);
    QString cellName() const;
    void stop(XmlPart& part);

    const XlsxSharedStrings& m_strings;
    const XlsxStyles& m_styles;
    const bool m_date1904;
    SheetRows& m_rows;
    bool m_stopped = false;
    QString m_damage;
    SheetRow m_row;
    qint64 m_rowNumber = -1; // of the row being read, counting from 1; -1 when not known
    qint64 m_column = 0;
    QByteArray m_scratch; // a cell's number formatted
    Mode m_mode = Mode::Sheet;
    int m_skipDepth = 0;
    CellType m_type = CellType::Number;
    int m_style = 0;
    QByteArray m_value;
    XlsxRichText m_rich;
};
