#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <cstring>
#include <memory>

// The rules that cut a catalog's bytes into records, in one place for the scan and the catalog
// viewer's line index:
// - a Ctrl-Z ends the data;
// - every CR is dropped wherever it stands, unless CR is the delimiter: then CR ends records;
// - the delimiter ends a record and is not part of it (a Ctrl-Z, or a code beyond a byte, never is
//   one: the whole file is then one record);
// - a record keeps at most maxLineLength - 1 bytes; a longer one is over-long and shortened, the
//   cut moved back to the start of a UTF-8 character it would split when the record is UTF-8, so a
//   UTF-8 record stays UTF-8; the rest of its line is skipped;
// - the bytes after the last delimiter form a last record when any is left.
//
// The reader is fed the catalog region by region (each following the one before) and hands out
// the records that end in each; a record that runs on past a region is put together in its own
// buffer. A record that lies whole in its region, without a CR to drop, is handed out in place.
class RecordReader final
{
public:
    struct Record
    {
        QByteArrayView text;        // valid until the next call
        bool overLong = false;      // the line held more than the kept bytes
        const char* next = nullptr; // where reading goes on in the region
    };

    RecordReader(int delimiter, int maxLineLength);
    ~RecordReader();
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // False when no byte can end a record with this delimiter.
    static bool DelimiterFindable(int delimiter);
    // The end of the data within [begin, end): the first Ctrl-Z, else end.
    static const char* DataEnd(const char* begin, const char* end);
    // How many of a longer line's bytes text[0..available) a record keeps, limit at most: the cut
    // falls before a character it would split when the kept bytes are UTF-8 and the line's bytes
    // complete that character (available: the line's bytes at hand, at least limit + 3 when the line
    // is that long).
    static qsizetype KeptLength(const char* text, qsizetype available, qsizetype limit);

    // The next delimiter in [p, end), or nullptr.
    const char* findDelimiter(const char* p, const char* end) const
    {
        return m_delimiterFindable ? static_cast<const char*>(std::memchr(p, m_delimiter, size_t(end - p)))
                                   : nullptr;
    }
    // True when [begin, end) holds a byte that stays in a record (not a dropped CR).
    bool holdsRecordBytes(const char* begin, const char* end) const;
    bool dropsCr() const { return m_dropsCr; }
    qsizetype limit() const { return m_limit; }

    // Starts reading [begin, end), the region after the previous one; a Ctrl-Z in it ends the data.
    void beginRegion(const char* begin, const char* end);
    // The next record of the region: one that ends in it, or an over-long one whose kept bytes are
    // all in. False when the region is used up (a record it leaves unfinished is kept for the next).
    // Inline: the scan asks it for every record it reads one by one.
    bool next(Record* record)
    {
        if (m_skipping && !skipRest())
            return false;
        if (m_at >= m_regionEnd)
            return false;
        const char* begin = m_at;
        const char* delimiter = findDelimiter(begin, m_regionEnd);
        if (!delimiter)
            return unfinished(record);
        m_at = delimiter + 1;
        record->next = m_at;
        if (m_lineLength == 0 && delimiter - begin <= m_limit && noCrBefore(begin, delimiter)) {
            // A short record without a CR is read in place.
            record->text = QByteArrayView(begin, delimiter - begin);
            record->overLong = false;
            return true;
        }
        record->text = wholeRecord(begin, delimiter, &record->overLong);
        return true;
    }
    // After the last region: the last record, when bytes are left after the last delimiter.
    bool finish(Record* record);
    // A record begun in an earlier region is not finished yet (its bytes held, or its rest skipped).
    bool midRecord() const { return m_lineLength > 0 || m_skipping; }
    // Forgets the unfinished record: its line was cut short and is no record of the catalog.
    void discard();
    bool dataEnded() const { return m_dataEnded; }

private:
    bool skipRest();
    bool unfinished(Record* record);
    bool noCrBefore(const char* begin, const char* end)
    {
        if (!m_dropsCr)
            return true;
        if (!m_nextCr || m_nextCr < begin) {
            const void* cr = std::memchr(begin, '\r', size_t(m_regionEnd - begin));
            m_nextCr = cr ? static_cast<const char*>(cr) : m_regionEnd;
        }
        return m_nextCr >= end;
    }
    bool append(const char* begin, const char* end);
    QByteArrayView heldRecord(bool* overLong);
    QByteArrayView wholeRecord(const char* begin, const char* end, bool* overLong);

    const char m_delimiter;
    const bool m_delimiterFindable;
    const bool m_dropsCr;
    const qsizetype m_limit;
    const qsizetype m_capacity; // the kept bytes and those that may complete a character cut at the limit
    std::unique_ptr<char[]> m_line;
    qsizetype m_lineLength = 0;
    bool m_skipping = false; // the rest of an over-long line is being skipped
    bool m_dataEnded = false;
    const char* m_at = nullptr;
    const char* m_regionEnd = nullptr;
    const char* m_nextCr = nullptr; // the next CR of the region, or its end; null: not looked for yet
};
