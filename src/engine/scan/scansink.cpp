/*
 * Defaults for ScanSink: pulse returns true, so a sink that ignores pulses never stops a scan.
 */
#include "scansink.h"

ScanSink::~ScanSink() = default;

bool ScanSink::pulse(qint64, qint64)
{
    return true;
}
