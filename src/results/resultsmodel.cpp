/*
 * Stores the results grid as compact rows: a number code and a catalog-name id per row, a
 * RecordList of record bytes indexed by row, and a deque of packed origins. Every cell write
 * funnels through writeCell, which encodes numbers, interns names, or stores a record as UTF-8.
 * Overwritten or dropped record bytes are added to m_deadRecordBytes, and releaseRecordsIfWasteful
 * is called after each change to let go of chunks once that waste outweighs the live bytes.
 * m_records and m_originLines may be shorter than m_rows, so every operation that moves or removes
 * rows trims, pads or grows them to keep row r's record and origin at index r.
 */
#include "resultsmodel.h"

#include "recordtext.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace {

// Dropped and overwritten records stay in the packed store until they outweigh the live ones;
// then the store is rebuilt, so edits and deletions cannot make it grow without bound.
constexpr qint64 CompactionFloor = qint64(1) << 20;

} // namespace

// Seeds id 0 with the empty text, so Row::catalog 0 and intern("") both mean an empty name.
ResultsModel::ResultsModel(QObject* parent) : QAbstractTableModel(parent), m_texts{QString()} {}

int ResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const
{
    // Rejects indices of another model, out of range, or with a parent.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return cellText(index.column(), index.row());
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only in-range horizontal captions are supplied; the vertical header and other roles fall to
    // the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount) {
        static const char* const captions[ColumnCount] = {"#", "Catalog", "Record"};
        return QString::fromLatin1(captions[section]);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ResultsModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags base = QAbstractTableModel::flags(index);
    // Every valid cell is editable; setData accepts any of the three columns.
    return index.isValid() ? base | Qt::ItemIsEditable : base;
}

bool ResultsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    return setCell(index.column(), index.row(), value.toString());
}

bool ResultsModel::removeRows(int row, int count, const QModelIndex& parent)
{
    // Written as row > rowCount() - count so row + count cannot overflow: with 10 rows, row 8 and
    // count 3 gives 8 > 7, rejected.
    if (parent.isValid() || row < 0 || count <= 0 || row > rowCount() - count)
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    const auto first = m_rows.begin() + row;
    m_rows.erase(first, first + count);
    // After a large deletion the row table gives back what it no longer needs.
    if (m_rows.capacity() > 2 * m_rows.size() + 4096)
        m_rows.shrink_to_fit();
    // The origins may end before the rows, so only the part they hold is erased: 10 rows, 6
    // origins, removing rows 4..7 erases min(4, 6 - 4) = 2 origins.
    if (size_t(row) < m_originLines.size()) {
        const auto first = m_originLines.begin() + row;
        m_originLines.erase(first, first + std::min<qsizetype>(count, qsizetype(m_originLines.size()) - row));
    }
    if (row < m_records.count()) {
        const qsizetype dropped = std::min<qsizetype>(count, m_records.count() - row);
        // The dropped bytes are the drop in recordBytes(); they stay in their chunks and are only
        // counted here.
        const qint64 before = m_records.recordBytes();
        m_records.remove(row, dropped);
        m_deadRecordBytes += before - m_records.recordBytes();
    }
    // Runs before endRemoveRows, while views still expect the removal to be in progress.
    releaseRecordsIfWasteful();
    endRemoveRows();
    return true;
}

ResultsModel::TakenRows ResultsModel::takeRows(int first, int count)
{
    Q_ASSERT(first >= 0 && count >= 0 && first + count <= rowCount());
    TakenRows taken;
    taken.rows.assign(m_rows.begin() + first, m_rows.begin() + first + count);
    // Rows past the end of the records or origins held have none: the taken ones get empty ones,
    // so they go back as a block of the same length.
    const qsizetype records = std::clamp<qsizetype>(m_records.count() - first, 0, count);
    // Example: 5 records held, first 3, count 4 gives clamp(2, 0, 4) = 2 sliced, then growTo pads
    // to 4 with empty records.
    if (records > 0)
        taken.records = m_records.slice(first, records);
    taken.records.growTo(count);
    const qsizetype origins = std::clamp<qsizetype>(qsizetype(m_originLines.size()) - first, 0, count);
    taken.origins.assign(m_originLines.begin() + first, m_originLines.begin() + first + origins);
    taken.origins.resize(size_t(count), 0);
    // Everything is copied out before removeRows drops the rows and signals their removal.
    removeRows(first, count);
    return taken;
}

void ResultsModel::putBackRows(int first, TakenRows taken)
{
    const int count = int(taken.rows.size());
    // takeRows always pads records to the row count, so a block it returned meets this.
    Q_ASSERT(first >= 0 && first <= rowCount() && taken.records.count() == count);
    if (count == 0)
        return;
    beginInsertRows(QModelIndex(), first, first + count - 1);
    m_rows.insert(m_rows.begin() + first, taken.rows.begin(), taken.rows.end());
    if (m_records.count() < first)
        m_records.growTo(first);
    m_records.insert(first, taken.records);
    if (m_originLines.size() < size_t(first))
        m_originLines.resize(size_t(first));
    m_originLines.insert(m_originLines.begin() + first, taken.origins.begin(), taken.origins.end());
    endInsertRows();
}

void ResultsModel::exchangeRecords(const std::vector<int>& rows, RecordList& records)
{
    Q_ASSERT(qsizetype(rows.size()) == records.count());
    if (rows.empty())
        return;
    // low and high bound the single change notice; rows between them that are not in the list are
    // reported too.
    const auto [low, high] = std::minmax_element(rows.begin(), rows.end());
    Q_ASSERT(*low >= 0 && *high < rowCount());
    // Gives every listed row a slot in m_records, empty if it had none.
    if (m_records.count() <= *high)
        m_records.growTo(*high + 1);
    m_records.exchange(rows, records);
    // What went out is no row's any more; the list it went to keeps it alive as long as it needs.
    m_deadRecordBytes += records.recordBytes();
    releaseRecordsIfWasteful();
    // One notice covers all exchanged rows.
    Q_EMIT dataChanged(index(*low, RecordColumn), index(*high, RecordColumn),
                       {Qt::DisplayRole, Qt::EditRole});
}

QString ResultsModel::cellText(int column, int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const Row& cells = m_rows[size_t(row)];
    switch (column) {
    case NumberColumn:
        // Number codes: >= 0 shown as digits, EmptyNumber as empty, below that an interned text.
        return numberText(cells.number, m_texts);
    case CatalogColumn:
        return m_texts[cells.catalog];
    case RecordColumn:
        // Decoded as UTF-8 when valid, else Windows-1252.
        return RecordText::decode(recordBytes(row));
    default:
        return {};
    }
}

QByteArrayView ResultsModel::numberUtf8(int row, QByteArray& scratch) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const qint32 number = m_rows[size_t(row)].number;
    // Empty or interned texts go the slow way through numberText.
    if (number < 0) {
        scratch = numberText(number, m_texts).toUtf8();
        return scratch;
    }
    // Written over scratch's own bytes: QByteArray::setNum frees and allocates on every call.
    char digits[12];
    // Twelve characters hold any non-negative qint32, whose largest value has ten digits.
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    scratch.resize(end - digits);
    std::memcpy(scratch.data(), digits, size_t(end - digits));
    return scratch;
}

quint32 ResultsModel::catalogKey(int row) const
{
    // Out-of-range rows give 0, the key of the empty name.
    return row < 0 || row >= rowCount() ? 0 : m_rows[size_t(row)].catalog;
}

QByteArrayView ResultsModel::recordBytes(int row) const
{
    // A row past the end of m_records has an empty record.
    if (row < 0 || row >= rowCount() || row >= m_records.count())
        return {};
    return m_records.at(row);
}

std::optional<ResultsModel::Origin> ResultsModel::origin(int row) const
{
    if (row < 0 || row >= rowCount() || size_t(row) >= m_originLines.size())
        return std::nullopt;
    const quint64 origin = m_originLines[size_t(row)];
    const quint64 catalog = origin >> OriginLineBits;
    // 0 is no origin; the upper bound also rejects a place that m_origins no longer holds.
    if (catalog == 0 || catalog > m_origins.size())
        return std::nullopt;
    return Origin{m_origins[size_t(catalog - 1)], qint64(origin & ((quint64(1) << OriginLineBits) - 1))};
}

void ResultsModel::setOrigins(int firstRow, std::deque<qint64> lines, const CatalogStamp& catalog)
{
    Q_ASSERT(firstRow >= 0 && firstRow + qint64(lines.size()) <= rowCount());
    // Each distinct catalog stamp is stored once and shared by all its rows.
    auto known = std::find(m_origins.begin(), m_origins.end(), catalog);
    if (known == m_origins.end()) {
        m_origins.push_back(catalog);
        known = m_origins.end() - 1;
    }
    // Place plus one, so 0 stays free to mean no origin.
    const quint64 catalogBits = quint64(known - m_origins.begin() + 1) << OriginLineBits;
    constexpr qint64 LineMask = (qint64(1) << OriginLineBits) - 1;
    // Rows between the held origins and firstRow are padded with 0, no origin.
    if (m_originLines.size() < size_t(firstRow))
        m_originLines.resize(size_t(firstRow));
    // Each line is let go of as soon as it is kept here.
    for (size_t row = size_t(firstRow); !lines.empty(); ++row) {
        const qint64 line = lines.front();
        lines.pop_front();
        // A line beyond a trillion cannot be kept: the row gets no origin rather than a wrong one.
        const quint64 origin = line > 0 && line <= LineMask ? catalogBits | quint64(line) : 0;
        if (row < m_originLines.size())
            m_originLines[row] = origin;
        else
            m_originLines.push_back(origin);
    }
}

void ResultsModel::setRowCount(int count)
{
    Q_ASSERT(count >= 0);
    if (count > rowCount())
        growTo(count);
    else if (count < rowCount())
        removeRows(count, rowCount() - count);
}

bool ResultsModel::setCell(int column, int row, const QString& text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return false;
    // Writes first, then checks for waste, then notifies the one cell.
    writeCell(row, column, text);
    releaseRecordsIfWasteful();
    const QModelIndex changed = index(row, column);
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

void ResultsModel::fill(int column, int firstRow, const RecordList& records, const QString& text)
{
    Q_ASSERT(column >= 0 && column < ColumnCount && firstRow >= 0);
    const qsizetype n = records.count();
    if (n == 0)
        return;
    // Computed in 64 bits so firstRow + n cannot overflow int before the check.
    const qint64 end = qint64(firstRow) + n;
    Q_ASSERT(end <= std::numeric_limits<int>::max());
    if (end > rowCount())
        growTo(int(end));

    // Non-empty text wins and records are then used only for their count.
    if (!text.isEmpty())
        fillWithText(firstRow, n, column, text);
    else
        fillFromRecords(firstRow, column, records);
    releaseRecordsIfWasteful();
    Q_EMIT dataChanged(index(firstRow, column), index(int(end - 1), column), {Qt::DisplayRole, Qt::EditRole});
}

void ResultsModel::renumber()
{
    if (m_rows.empty())
        return;
    // Numbers start at 1; every earlier number, typed text included, is overwritten.
    qint32 number = 0;
    for (Row& row : m_rows)
        row.number = ++number;
    Q_EMIT dataChanged(index(0, NumberColumn), index(rowCount() - 1, NumberColumn),
                       {Qt::DisplayRole, Qt::EditRole});
}

void ResultsModel::clear()
{
    beginResetModel();
    std::vector<Row>().swap(m_rows);
    m_records.clear();
    m_deadRecordBytes = 0;
    // Restores id 0 as the empty text; old ids are meaningless after the reset.
    m_texts = QStringList{QString()};
    m_textIds.clear();
    m_origins.clear();
    std::deque<quint64>().swap(m_originLines);
    endResetModel();
}

qint64 ResultsModel::bytesUsed() const
{
    // An estimate: capacity for the vectors, size only for the deque of origins.
    qint64 total = qint64(m_rows.capacity() * sizeof(Row)) + m_records.bytesUsed();
    total += qint64(m_origins.capacity() * sizeof(CatalogStamp));
    total += qint64(m_originLines.size() * sizeof(quint64));
    for (const QString& text : m_texts)
        total += qint64(sizeof(QString)) + text.capacity() * qint64(sizeof(QChar));
    // A hash node holds a key and its id; the buckets add about a pointer per node.
    total += m_textIds.size() * qint64(sizeof(QString) + sizeof(quint32) + sizeof(void*));
    return total;
}

qint32 ResultsModel::encodeNumber(const QString& text)
{
    // Empty text is kept as the empty-cell code, not interned.
    if (text.isEmpty())
        return EmptyNumber;
    bool ok = false;
    const int number = text.toInt(&ok);
    // "007" or "+7" must come back as typed, so only the plain spelling of a number is kept as one.
    if (ok && number >= 0 && QString::number(number) == text)
        return number;
    // Non-empty text gets an id of 1 or more, so the codes are -3 and below: id 1 gives -1 - 1 - 1
    // = -3, and numberText maps -3 back to -1 - 1 + 3 = 1.
    return EmptyNumber - 1 - qint32(intern(text));
}

QString ResultsModel::numberText(qint32 number, const QStringList& texts)
{
    if (number >= 0)
        return QString::number(number);
    if (number == EmptyNumber)
        return {};
    // The inverse of encodeNumber; odd number texts share the table with catalog names.
    return texts[EmptyNumber - 1 - number];
}

quint32 ResultsModel::intern(const QString& text)
{
    if (text.isEmpty())
        return 0;
    // A text already interned keeps its id, so equal texts share one entry.
    const auto found = m_textIds.constFind(text);
    if (found != m_textIds.constEnd())
        return *found;
    const quint32 id = quint32(m_texts.size());
    // The id must fit in qint32 because encodeNumber stores it negated.
    Q_ASSERT(id < quint32(std::numeric_limits<qint32>::max()));
    m_texts.append(text);
    m_textIds.insert(text, id);
    return id;
}

void ResultsModel::setRecord(int row, QByteArrayView bytes)
{
    // Missing slots up to row become empty records.
    if (row >= m_records.count())
        m_records.growTo(row + 1);
    // The overwritten record's size counts as waste; an empty slot adds 0.
    m_deadRecordBytes += m_records.at(row).size();
    m_records.set(row, bytes);
}

void ResultsModel::growTo(int count)
{
    // Called only with count above rowCount(); the new rows get no record or origin because
    // neither list is extended.
    beginInsertRows(QModelIndex(), rowCount(), count - 1);
    m_rows.resize(size_t(count));
    endInsertRows();
}

void ResultsModel::releaseRecordsIfWasteful()
{
    // Dropped and overwritten records stay in their chunks until they outweigh the live ones;
    // then the chunks no row refers to are let go, so edits and deletions cannot make the store
    // grow without bound.
    if (m_deadRecordBytes < CompactionFloor || m_deadRecordBytes < m_records.recordBytes())
        return;
    // Example: 2 MiB dead against 1.5 MB live releases, while 0.5 MiB dead never does, being under
    // the 1 MiB floor.
    m_records.releaseUnusedChunks();
    m_deadRecordBytes = 0;
}

void ResultsModel::writeCell(int row, int column, const QString& text)
{
    Row& cells = m_rows[size_t(row)];
    switch (column) {
    case NumberColumn:
        cells.number = encodeNumber(text);
        break;
    case CatalogColumn:
        cells.catalog = intern(text);
        break;
    case RecordColumn:
        // An edited record is stored as UTF-8 whatever bytes it held before.
        setRecord(row, text.toUtf8());
        break;
    default:
        // Callers have already checked the column against ColumnCount.
        Q_ASSERT(false);
    }
}

void ResultsModel::fillWithText(int firstRow, qsizetype count, int column, const QString& text)
{
    // The first row is written through writeCell, so the number is encoded or the name interned
    // once for the whole run.
    writeCell(firstRow, column, text);
    // The first row holds the text's encoding; every other row of the run shares it.
    const Row probe = m_rows[size_t(firstRow)];
    for (qsizetype i = 1; i < count; ++i) {
        const int row = int(firstRow + i);
        switch (column) {
        case NumberColumn:
            m_rows[size_t(row)].number = probe.number;
            break;
        case CatalogColumn:
            m_rows[size_t(row)].catalog = probe.catalog;
            break;
        // The record column: each later row is set to the first row's record instead of encoding
        // the text again.
        default:
            if (row >= m_records.count())
                m_records.growTo(row + 1);
            // Each overwritten record counts as waste, as in setRecord.
            m_deadRecordBytes += m_records.at(row).size();
            m_records.setSameAs(row, firstRow);
            break;
        }
    }
}

void ResultsModel::fillFromRecords(int firstRow, int column, const RecordList& records)
{
    const qsizetype count = records.count();
    if (column == RecordColumn) {
        // A search fills rows just past the records held: the records are taken as they are.
        if (firstRow >= m_records.count()) {
            m_records.growTo(firstRow);
            m_records.append(records);
            return;
        }
        // Otherwise each row goes through setRecord, which counts what it overwrites.
        for (qsizetype i = 0; i < count; ++i)
            setRecord(int(firstRow + i), records.at(i));
        return;
    }
    // Other columns take each record's decoded text and encode it as typed text.
    for (qsizetype i = 0; i < count; ++i)
        writeCell(int(firstRow + i), column, RecordText::decode(records.at(i)));
}
