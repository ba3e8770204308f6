#include "processorfeatures.h"

#include <QTest>

// The program's own look at the processor must agree with the compiler's, which asks for every leaf
// and the saved register state the way the compiler's makers wrote it.
class TestProcessorFeatures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void agreesWithTheCompiler()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_cpu_init();
        const ProcessorFeatures& cpu = ProcessorFeatures::get();
        QCOMPARE(cpu.popcnt, bool(__builtin_cpu_supports("popcnt")));
        QCOMPARE(cpu.bmi1, bool(__builtin_cpu_supports("bmi")));
        QCOMPARE(cpu.avx2, bool(__builtin_cpu_supports("avx2")));
        QCOMPARE(cpu.avx512f, bool(__builtin_cpu_supports("avx512f")));
        QCOMPARE(cpu.avx512bw, bool(__builtin_cpu_supports("avx512bw")));
        QCOMPARE(cpu.avx512vl, bool(__builtin_cpu_supports("avx512vl")));
#else
        QSKIP("the processor's features are looked at on x86 only");
#endif
    }
};

QTEST_APPLESS_MAIN(TestProcessorFeatures)
#include "tst_processorfeatures.moc"
