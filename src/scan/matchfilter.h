#pragma once

#include <QByteArrayView>

// A test of a matching record that may run on another thread than its sink's (see
// ScanSink::matchFilter): each thread has a filter of its own.
class MatchFilter
{
public:
    virtual ~MatchFilter() = default;
    // False when the sink would drop the record anyway.
    virtual bool keeps(QByteArrayView record) = 0;
};
