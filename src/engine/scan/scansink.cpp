#include "scansink.h"

ScanSink::~ScanSink() = default;
