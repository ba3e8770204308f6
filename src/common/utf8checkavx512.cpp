#include "utf8checksimd.h"

#include "utf8checksteps.h"

bool Utf8CheckSimd::isUtf8Avx512(const char* bytes, std::size_t size)
{
    // A masked load reads only the bytes that are there (the others are zeros): no copy through memory,
    // whose store the load would wait for, on each of the many short records the scan checks.
    return checkUtf8(bytes, size, [](const char* p, std::size_t n) {
        return _mm256_maskz_loadu_epi8(__mmask32((1u << n) - 1), p);
    });
}
