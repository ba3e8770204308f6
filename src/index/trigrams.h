#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <vector>

// The three-character pieces the index keeps: three ASCII characters in a row of a record, folded,
// as one number (the first in the low byte: the three bytes read as a little-endian word, so the
// index maker hashes a piece straight from one load). Only ASCII pieces are kept: an ASCII
// character of a keyword matches nothing but itself and its other case in either reading of a
// record (UTF-8 or Windows-1252), except that the Kelvin sign matches k and the long s matches s
// without regard to case; the index reads those two as k and s, so one index serves a search with
// match case on and off. A piece is looked up by its bucket: a hash of it in bucketBits bits.
// Folding clears a byte's 0x20 bit: a letter's two cases meet, and so do a few other pairs of
// characters (a digit and a control character, a space and NUL, some punctuation), which only
// makes their pieces share buckets; it is one AND, eight places at once.
class Trigrams final
{
public:
    static constexpr uint32_t Mask = 0xFFFFFF;
    static constexpr uint32_t Multiplier = 0x9E3779B1u;

    static constexpr char fold(char c) { return char(uint8_t(c) & 0xDF); }
    static uint32_t bucket(uint32_t trigram, int bucketBits)
    {
        return uint32_t(trigram * Multiplier) >> (32 - bucketBits);
    }
    // The pieces of a run of ASCII text that every match of it holds, folded, in order.
    static void ofText(QByteArrayView text, std::vector<uint32_t>* trigrams);
};
