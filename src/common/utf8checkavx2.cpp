/*
 * The shared AVX2 steps, each last partial block copied into a zeroed, aligned 32-byte buffer
 * before loading.
 */
#include "utf8checksimd.h"

#include "utf8checksteps.h"

#include <cstring>

bool Utf8CheckSimd::isUtf8Avx2(const char* bytes, std::size_t size)
{
    return checkUtf8(bytes, size, [](const char* p, std::size_t n) {
        alignas(32) char last[32] = {};
        std::memcpy(last, p, n);
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(last));
    });
}
