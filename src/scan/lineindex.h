#pragma once

// Part of the swept block scan (see RecordScanner::sweepLines): the LFs of one run of whole lines as
// a bitmap, written by the first byte pass so that a candidate's line, its record number and the
// refresh points come from the bitmap without reading the text again.

#include "bytescan.h"

#include <QtGlobal>

#include <cstdint>
#include <memory>

class LineIndex final
{
public:
    LineIndex() = default;
    LineIndex(const LineIndex&) = delete;
    LineIndex& operator=(const LineIndex&) = delete;

    // Room for runs of up to `bytes` bytes (under 4 GiB).
    void reserve(qsizetype bytes);
    // Indexes whole LF-ended lines [begin, end); false when some line there may not be plain (see
    // ByteScan::IndexLines), and then nothing below may be asked.
    bool build(const char* begin, const char* end, int longLineChunks);
    // As build, and in the same pass marks where some pair of the filter holds (see nextPair).
    bool build(const char* begin, const char* end, int longLineChunks,
               const ByteScan::CandidateFilter& filter);

    // The first place at or after `at` where a pair of the filter holds, or -1 (after the build with
    // the filter only). Between two builds `at` may not decrease from one call to the next.
    qsizetype nextPair(qsizetype at) const;

    // Offsets count from the run's begin. The start of the line holding `at`.
    qsizetype lineStart(qsizetype at) const;
    // The LF that ends the line holding `at` (every line of the run has one).
    qsizetype lineEnd(qsizetype at) const;
    // LFs in [from, to).
    qint64 count(qsizetype from, qsizetype to) const;
    // The n-th LF (n >= 1) at or after `from`; the run holds that many.
    qsizetype nthLf(qsizetype from, qint64 n) const;

private:
    // LFs before offset `at`.
    qint64 rank(qsizetype at) const;

    std::unique_ptr<uint64_t[]> m_bits;
    std::unique_ptr<uint32_t[]> m_before; // LFs in the words before each word
    // The pieces holding pair places (see ByteScan::IndexLinesPairs), and the first not yet passed.
    std::unique_ptr<uint64_t[]> m_pairMasks;
    std::unique_ptr<uint32_t[]> m_pairWords;
    int64_t m_pairCount = 0;
    mutable int64_t m_pairCursor = 0;
    qsizetype m_words = 0;
    qsizetype m_used = 0;
};
