#pragma once

// The instruction sets the scan has builds for that this processor runs and the system keeps the
// registers of. Asked once, when first wanted, with three CPUID instructions: in a virtual machine
// each of them is a trip to the hypervisor, and the compiler's own check (__builtin_cpu_supports)
// asks for a dozen leaves at every start of the program, search or not.
struct ProcessorFeatures
{
    bool popcnt = false;
    bool bmi1 = false;
    bool avx2 = false;
    bool avx512f = false;
    bool avx512bw = false;
    bool avx512vl = false;

    static const ProcessorFeatures& get();
};
