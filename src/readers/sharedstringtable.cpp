#include "sharedstringtable.h"

#include "biffrecordcursor.h"

#include <algorithm>

bool SharedStringTable::read(BiffRecordCursor& cursor)
{
    m_text.clear();
    m_ends.clear();
    quint32 total = 0;
    quint32 unique = 0;
    if (!cursor.u32(total) || !cursor.u32(unique))
        return false;
    // Each string takes at least three bytes of the records: the count claimed is trusted no
    // further than that.
    m_ends.reserve(size_t(std::min<qint64>(unique, cursor.remaining() / 3)));
    for (quint32 i = 0; i < unique; ++i) {
        // Some writers claim more strings than they write: the table ends with its records.
        if (cursor.remaining() == 0)
            break;
        if (!cursor.string(true, true, m_text))
            return false;
        m_ends.push_back(m_text.size());
    }
    m_ends.shrink_to_fit();
    return true;
}

QByteArrayView SharedStringTable::at(quint32 index) const
{
    if (index >= m_ends.size())
        return QByteArrayView();
    const qint64 start = index == 0 ? 0 : m_ends[index - 1];
    return QByteArrayView(m_text).sliced(start, m_ends[index] - start);
}
