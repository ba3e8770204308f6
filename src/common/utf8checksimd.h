#pragma once

#include <cstddef>

// The UTF-8 check of RecordText::isUtf8 in 32-byte steps (utf8checksteps.h), built for processors
// with AVX2 and for those with AVX-512 (BW and VL). Only called where the processor has them.
namespace Utf8CheckSimd {
bool isUtf8Avx2(const char* bytes, std::size_t size);
bool isUtf8Avx512(const char* bytes, std::size_t size);
} // namespace Utf8CheckSimd
