#pragma once

// The UTF-8 check in 32-byte steps shared by the AVX2 and the AVX-512 build: every byte of a step is
// classified at once by table lookups on its high and low nibbles and those of the byte before it
// (the method of Keiser and Lemire, "Validating UTF-8 In Less Than One Instruction Per Byte", 2021).
// Included by exactly those two files, each compiled for its processor; everything here has internal
// linkage so the two builds never mix, and no header of ours may be included here.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace {

// What a pair of bytes (the one before, then this one) can be wrong by; a pair is in error when
// all three lookups share a bit.
// TooShort: a lead byte, then a lead byte or ASCII where a continuation was due.
constexpr uint8_t TooShort = 1 << 0;
constexpr uint8_t TooLong = 1 << 1;      // ASCII, then a continuation byte
constexpr uint8_t Overlong3 = 1 << 2;    // E0 then 80..9F
constexpr uint8_t TooLarge = 1 << 3;     // F4 then 90..BF, or F5..FF then 90..BF
constexpr uint8_t Surrogate = 1 << 4;    // ED then A0..BF
constexpr uint8_t Overlong2 = 1 << 5;    // C0 or C1 then a continuation
constexpr uint8_t TooLarge1000 = 1 << 6; // F5..FF then 80..8F
constexpr uint8_t Overlong4 = 1 << 6;    // F0 then 80..8F
constexpr uint8_t TwoContinuations = 1 << 7;
// The mistakes the low nibble of the byte before does not decide.
constexpr uint8_t Carry = TooShort | TooLong | TwoContinuations;

__m256i table(uint8_t a0, uint8_t a1, uint8_t a2, uint8_t a3, uint8_t a4, uint8_t a5, uint8_t a6, uint8_t a7,
              uint8_t a8, uint8_t a9, uint8_t a10, uint8_t a11, uint8_t a12, uint8_t a13, uint8_t a14,
              uint8_t a15)
{
    const __m128i half =
        _mm_setr_epi8(char(a0), char(a1), char(a2), char(a3), char(a4), char(a5), char(a6), char(a7),
                      char(a8), char(a9), char(a10), char(a11), char(a12), char(a13), char(a14), char(a15));
    return _mm256_broadcastsi128_si256(half);
}

__m256i highNibbles(__m256i v)
{
    return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

// The 32 bytes that end n bytes before the end of input: the last n of previous, then input's first.
template <int N> __m256i before(__m256i input, __m256i previous)
{
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
}

class Checker
{
public:
    void step(__m256i input)
    {
        if (_mm256_movemask_epi8(input) == 0) {
            // ASCII: right unless the step before ended inside a character.
            m_error = _mm256_or_si256(m_error, m_previousIncomplete);
        } else {
            const __m256i previous1 = before<1>(input, m_previous);
            const __m256i special = specialCases(input, previous1);
            m_error = _mm256_or_si256(m_error, multibyteLengths(input, special));
            // A lead byte in the last three places wants more bytes than the step holds.
            const __m256i lastLeads = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                       -1, char(0xF0 - 1), char(0xE0 - 1), char(0xC0 - 1));
            m_previousIncomplete = _mm256_subs_epu8(input, lastLeads);
        }
        m_previous = input;
    }

    bool valid() const
    {
        const __m256i error = _mm256_or_si256(m_error, m_previousIncomplete);
        return _mm256_testz_si256(error, error);
    }

private:
    static __m256i specialCases(__m256i input, __m256i previous1)
    {
        const __m256i byte1High = _mm256_shuffle_epi8(
            table(TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TwoContinuations,
                  TwoContinuations, TwoContinuations, TwoContinuations, TooShort | Overlong2, TooShort,
                  TooShort | Overlong3 | Surrogate, TooShort | TooLarge | TooLarge1000 | Overlong4),
            highNibbles(previous1));
        const __m256i byte1Low = _mm256_shuffle_epi8(
            table(Carry | Overlong3 | Overlong2 | Overlong4, Carry | Overlong2, Carry, Carry,
                  Carry | TooLarge, Carry | TooLarge | TooLarge1000, Carry | TooLarge | TooLarge1000,
                  Carry | TooLarge | TooLarge1000, Carry | TooLarge | TooLarge1000,
                  Carry | TooLarge | TooLarge1000, Carry | TooLarge | TooLarge1000,
                  Carry | TooLarge | TooLarge1000, Carry | TooLarge | TooLarge1000,
                  Carry | TooLarge | TooLarge1000 | Surrogate, Carry | TooLarge | TooLarge1000,
                  Carry | TooLarge | TooLarge1000),
            _mm256_and_si256(previous1, _mm256_set1_epi8(0x0F)));
        const __m256i byte2High = _mm256_shuffle_epi8(
            table(TooShort, TooShort, TooShort, TooShort, TooShort, TooShort, TooShort, TooShort,
                  TooLong | Overlong2 | TwoContinuations | Overlong3 | TooLarge1000 | Overlong4,
                  TooLong | Overlong2 | TwoContinuations | Overlong3 | TooLarge,
                  TooLong | Overlong2 | TwoContinuations | Surrogate | TooLarge,
                  TooLong | Overlong2 | TwoContinuations | Surrogate | TooLarge, TooShort, TooShort, TooShort,
                  TooShort),
            highNibbles(input));
        return _mm256_and_si256(_mm256_and_si256(byte1High, byte1Low), byte2High);
    }

    // The third and fourth bytes of a character must be continuations, which the pair lookups cannot
    // see; a continuation in those places was flagged TwoContinuations there, and the two cancel.
    __m256i multibyteLengths(__m256i input, __m256i special) const
    {
        const __m256i previous2 = before<2>(input, m_previous);
        const __m256i previous3 = before<3>(input, m_previous);
        const __m256i third = _mm256_subs_epu8(previous2, _mm256_set1_epi8(char(0xE0 - 0x80)));
        const __m256i fourth = _mm256_subs_epu8(previous3, _mm256_set1_epi8(char(0xF0 - 0x80)));
        const __m256i due = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(char(0x80)));
        return _mm256_xor_si256(due, special);
    }

    __m256i m_error = _mm256_setzero_si256();
    __m256i m_previous = _mm256_setzero_si256();
    __m256i m_previousIncomplete = _mm256_setzero_si256();
};

// The check of size bytes; lastStep(p, n) gives the last n < 32 bytes as a step padded with ASCII
// (a character cut short by the end then meets it).
template <typename LastStep>
inline bool checkUtf8(const char* bytes, std::size_t size, LastStep lastStep)
{
    Checker checker;
    const char* p = bytes;
    const char* const end = bytes + size;
    for (; end - p >= 32; p += 32)
        checker.step(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    if (p < end)
        checker.step(lastStep(p, std::size_t(end - p)));
    return checker.valid();
}

} // namespace
