/*
 * Defaults of ScanSink's optional hooks: pulse keeps scanning, records are wanted, no match
 * filter.
 */
#include "scansink.h"

ScanSink::~ScanSink() = default;

bool ScanSink::pulse(qint64, qint64)
{
    return true;
}

bool ScanSink::wantsRecords() const
{
    return true;
}

std::unique_ptr<MatchFilter> ScanSink::matchFilter() const
{
    return nullptr;
}
