#pragma once

#include "catalogstamp.h"
#include "recordlist.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

// The rows of the results grid: "#", "Catalog" and "Record". Built to hold millions of rows
// without an object per cell: the number is kept as an int, the catalog as an id into a table of
// the few names in use, and the record as a span in a record list that shares the catalog's bytes,
// so a record is held once and stays the bytes its catalog held until someone edits it.
//
// Any cell accepts any text. An edited record is stored as UTF-8; a record is shown decoded as
// UTF-8 when that is valid and as Windows-1252 otherwise (RecordText), so no byte is ever shown as a
// substitute character and an unedited record can be written back byte for byte (recordBytes()).
class ResultsModel final : public QAbstractTableModel
{
    Q_OBJECT
    // A copy of rows for the clipboard shares what the rows hold.
    friend class CopiedRows;

    // Row::number: a value >= 0 is the number itself; EmptyNumber is an empty cell; anything
    // below stands for a text that is not a plain number, interned like a catalog name.
    static constexpr qint32 EmptyNumber = -1;

    struct Row
    {
        qint32 number = EmptyNumber;
        quint32 catalog = 0; // 0 is the empty name
    };

public:
    enum Column
    {
        NumberColumn = 0,
        CatalogColumn = 1,
        RecordColumn = 2,
        ColumnCount = 3
    };

    // Where a row's record was found: its catalog as it was at the search, and its line there.
    struct Origin
    {
        CatalogStamp catalog;
        qint64 line = 0;
    };

    explicit ResultsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    // The text of a cell as the grid shows it; empty outside the rows.
    QString cellText(int column, int row) const;
    // The record of a row as stored: the catalog's bytes, or UTF-8 after an edit.
    QByteArrayView recordBytes(int row) const;
    // For writers that stream a million rows: the number column's text as UTF-8, made in scratch
    // (its buffer reused), and a key that stays the same while the catalog name does.
    QByteArrayView numberUtf8(int row, QByteArray& scratch) const;
    quint32 catalogKey(int row) const;

    // The origin of a row a search filled; none for a row typed in or filled otherwise.
    std::optional<Origin> origin(int row) const;
    // Rows firstRow .. firstRow + lines.size() - 1 were found at those lines of catalog.
    // The lines are taken as they are given, so a search's list of lines and the rows' never both
    // hold all of them.
    void setOrigins(int firstRow, std::deque<qint64> lines, const CatalogStamp& catalog);

    // Grows with empty rows or drops rows from the end.
    void setRowCount(int count);
    // Writes one cell; false when the cell does not exist.
    bool setCell(int column, int row, const QString& text);
    // Writes column of rows firstRow .. firstRow + records.count() - 1, growing the model when
    // they reach past its end: text in every row when text is non-empty, else record i in row
    // firstRow + i. One insertion and one change notice for the whole run.
    void fill(int column, int firstRow, const RecordList& records, const QString& text);
    // Row i gets the number i + 1.
    void renumber();
    void clear();

    // Rows taken out whole, to be put back where they were: their cells, their records (the bytes
    // shared, not copied) and their origins. Valid for this model until it is cleared.
    struct TakenRows
    {
        std::vector<Row> rows;
        RecordList records;
        std::vector<quint64> origins;
    };
    TakenRows takeRows(int first, int count);
    void putBackRows(int first, TakenRows taken);
    // The record of row rows[i] and record i of records trade places, for every i, in one change
    // notice; the same call with the same list undoes it.
    void exchangeRecords(const std::vector<int>& rows, RecordList& records);

    // Bytes allocated for the rows, their records and the catalog names.
    qint64 bytesUsed() const;

private:
    // A row's record is m_records.at(row): the records move with their rows, and a row past the
    // end of m_records has an empty record. The bytes are the catalog's own, shared with the
    // search's lists; an edited record is a copy of its own in the same list.
    // A row's origin: the line its record was found at in the low OriginLineBits bits, and above them
    // the catalog's place in m_origins plus one; 0 is no origin.
    static constexpr int OriginLineBits = 40;

    qint32 encodeNumber(const QString& text);
    static QString numberText(qint32 number, const QStringList& texts);
    quint32 intern(const QString& text);
    void setRecord(int row, QByteArrayView bytes);
    void growTo(int count);
    void releaseRecordsIfWasteful();
    void writeCell(int row, int column, const QString& text);
    void fillWithText(int firstRow, qsizetype count, int column, const QString& text);
    void fillFromRecords(int firstRow, int column, const RecordList& records);

    std::vector<Row> m_rows;
    RecordList m_records;
    qint64 m_deadRecordBytes = 0; // bytes of records no row refers to any more
    QStringList m_texts;          // interned catalog names and odd number texts; [0] is ""
    QHash<QString, quint32> m_textIds;
    std::vector<CatalogStamp> m_origins; // the catalogs the rows were found in
    // Row r's origin is m_originLines[r], eight bytes a row; like the records, the origins move with
    // their rows, and a row past the end has none.
    std::deque<quint64> m_originLines;
};
