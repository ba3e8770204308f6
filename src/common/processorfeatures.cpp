#include "processorfeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cstdint>

namespace {

#if defined(__x86_64__) || defined(__i386__)
// The register state the system saves on a task switch (XCR0).
uint64_t savedState()
{
    uint32_t low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (uint64_t(high) << 32) | low;
}

ProcessorFeatures detect()
{
    ProcessorFeatures features;
    if (__get_cpuid_max(0, nullptr) < 7)
        return features;
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(1, a, b, c, d);
    features.popcnt = c & bit_POPCNT;
    // AVX registers are usable only where the system saves them: XMM and YMM state, and for AVX-512
    // the opmask and both halves of the ZMM state too.
    const uint64_t state = (c & bit_OSXSAVE) ? savedState() : 0;
    const bool ymm = (c & bit_AVX) && (state & 0x6) == 0x6;
    const bool zmm = ymm && (state & 0xE0) == 0xE0;
    __cpuid_count(7, 0, a, b, c, d);
    features.bmi1 = b & bit_BMI;
    features.avx2 = ymm && (b & bit_AVX2);
    features.avx512f = zmm && (b & bit_AVX512F);
    features.avx512bw = zmm && (b & bit_AVX512BW);
    features.avx512vl = zmm && (b & bit_AVX512VL);
    return features;
}
#else
ProcessorFeatures detect()
{
    return {};
}
#endif

} // namespace

const ProcessorFeatures& ProcessorFeatures::get()
{
    static const ProcessorFeatures features = detect();
    return features;
}
