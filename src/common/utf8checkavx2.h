#pragma once

#include <cstddef>

// The UTF-8 check of RecordText::isUtf8 in 32-byte steps, for processors with AVX2: every byte of a
// step is classified at once by table lookups on its high and low nibbles and those of the byte
// before it (the method of Keiser and Lemire, "Validating UTF-8 In Less Than One Instruction Per
// Byte", 2021). Only called where the processor has AVX2.
namespace Utf8CheckAvx2 {
bool isUtf8(const char* bytes, std::size_t size);
}
