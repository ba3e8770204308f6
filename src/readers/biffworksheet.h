#pragma once

#include "biffrecordcursor.h"

#include <QByteArray>
#include <QString>

#include <vector>

class BiffRecordReader;
class BiffWorkbookGlobals;
class CatalogTextSink;

// One worksheet of a BIFF8 workbook: its cell records gathered (by reference to the shared strings
// and with the XF record of numbers, so a sheet takes little more memory than its records), then
// written row after row, each row a record whose cells are TAB-separated. Records out of row order
// are sorted; where a cell is written twice, the later record wins, as in the office suites.
class BiffWorksheet final
{
public:
    enum class Outcome
    {
        Read,
        Damaged, // reason says how
        Stopped, // the sink said stop
    };

    BiffWorksheet(const BiffWorkbookGlobals& globals, CatalogTextSink& sink);

    // Reads the sheet whose BOF record is at offset; its records must end before end (where the
    // next sheet begins, or the stream ends).
    Outcome read(BiffRecordReader& records, qint64 offset, qint64 end);
    QString reason() const { return m_reason; }

private:
    enum class Kind : quint8
    {
        Number,
        SharedString,
        Text,
        Boolean,
        Error,
    };

    struct Cell
    {
        quint16 row = 0;
        quint16 column = 0;
        quint16 xf = 0;
        Kind kind = Kind::Number;
        quint8 code = 0; // Boolean: 0 or 1; Error: the error's code
        union {
            double number = 0;
            quint32 index; // SharedString: into the workbook's strings; Text: into m_textEnds
        };
        quint32 key() const { return quint32(row) << 16 | column; }
    };

    Outcome damaged(const QString& reason);
    bool readCell(BiffRecordReader& records);
    bool readFormula(BiffRecordReader& records);
    bool readText(BiffRecordReader& records, quint16 row, quint16 column, quint16 xf, qint64 skipBefore);
    void add(const Cell& cell);
    Outcome write();
    QByteArrayView textOf(const Cell& cell, QByteArray& scratch) const;

    const BiffWorkbookGlobals& m_globals;
    CatalogTextSink& m_sink;
    BiffRecordCursor m_cursor; // one for every record, its room reused
    std::vector<Cell> m_cells;
    bool m_sorted = true;
    QByteArray m_texts;             // the sheet's own strings (LABEL, RSTRING, formula results)
    std::vector<qint64> m_textEnds; // where each ends in m_texts
    bool m_stringPending = false;   // a formula's text result comes in the next STRING record
    Cell m_pendingCell;
    QString m_reason;
};
