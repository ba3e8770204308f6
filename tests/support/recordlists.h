#pragma once

#include "recordlist.h"

#include <QByteArrayList>

// A record list holding these records, in order. Header-only: for tests that link the results.
inline RecordList listOf(const QByteArrayList& records)
{
    RecordList list;
    for (const QByteArray& record : records)
        list.add(record);
    return list;
}
