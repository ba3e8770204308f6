#pragma once

#include "xlsxrichtext.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

class ArchiveInput;

// A workbook's shared strings (xl/sharedStrings.xml), the text of most of its cells, held in one
// buffer for the sheets to look up by index, their _xHHHH_ escapes decoded. They are held within a
// fixed memory budget: a small file can hold strings that expand a thousandfold.
class XlsxSharedStrings final
{
public:
    // What the strings may take in memory, their text and their index together. A price list of a
    // million rows (as many as a sheet holds) with a distinct name and description of about a
    // hundred bytes in every row has about 100 MB of shared strings; 256 MiB holds that with room
    // to spare, and four workbooks read at once (a search of several catalogs) still fit in 1 GiB
    // on an ordinary desktop. A workbook past it is refused: nearly always a shared-strings bomb.
    static constexpr qint64 MemoryBudget = qint64(256) << 20;

    enum class Lookup
    {
        Found,
        NotANumber, // the cell's value is no index
        Missing,    // an index past the strings (or a negative one)
    };

    // Reads the input's current member; false when it is damaged (error() says how), the input
    // failed (it says why) or the strings outgrew the budget (overBudget()).
    bool read(ArchiveInput& input);
    QString error() const { return m_error; }
    bool overBudget() const { return m_overBudget; }

    qint64 count() const { return qint64(m_starts.size()); }
    // The string a shared-string cell's value names. Called from several threads at once.
    Lookup find(QByteArrayView value, QByteArrayView& text) const
    {
        const qint64 index = integerIndex(value);
        if (index >= 0 && index < qint64(m_starts.size())) {
            const quint32 start = m_starts[size_t(index)];
            const quint32 end =
                size_t(index + 1) < m_starts.size() ? m_starts[size_t(index + 1)] : quint32(m_text.size());
            text = QByteArrayView(m_text).sliced(start, end - start);
            return Lookup::Found;
        }
        return index == NoIndex ? Lookup::NotANumber : Lookup::Missing;
    }

private:
    static constexpr qint64 NoIndex = -1;
    static constexpr qint64 NoString = -2;
    // The index a value gives: NoIndex when it is not a number, NoString when it is a number that
    // names no string (a negative one, or one of more digits than a qint64 holds).
    static qint64 integerIndex(QByteArrayView value)
    {
        // Nearly every value: a few digits.
        if (!value.isEmpty() && value.size() <= 9) {
            qint64 index = 0;
            for (const char c : value) {
                if (c < '0' || c > '9')
                    return otherIndex(value);
                index = index * 10 + (c - '0');
            }
            return index;
        }
        return otherIndex(value);
    }
    static qint64 otherIndex(QByteArrayView value);

    static void startElement(void* data, const char* name, const char** attributes);
    static void endElement(void* data, const char* name);
    static void characters(void* data, const char* text, int size);
    // Whether size more bytes stay within the budget.
    bool fits(qint64 size) const;

    QByteArray m_text;             // every string, one after another
    std::vector<quint32> m_starts; // where each begins in m_text (the budget keeps it below 4 GiB)
    QString m_error;
    bool m_overBudget = false;
    // While the part is read.
    bool m_inString = false;
    XlsxRichText m_rich;
};
