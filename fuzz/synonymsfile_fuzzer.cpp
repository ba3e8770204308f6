// libFuzzer target for the synonyms.csv reader: any bytes, as one line and as a whole file.
#include "synonymsfile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const QList<QByteArray> fields = ReadSynonymFields(bytes);
    qsizetype total = 0;
    for (const QByteArray& field : fields)
        total += field.size();
    // A field never holds more than the line it came from.
    if (total > bytes.size())
        __builtin_trap();

    for (const auto& [key, value] : ParseSynonymTable(bytes)) {
        // Lines are split at CR and LF, and an empty field never makes a key or a value. (A
        // synonym may itself hold "|", so the joined value says nothing more.)
        if (key.isEmpty() || value.isEmpty() || key.contains('\n') || key.contains('\r') ||
            value.contains('\n') || value.contains('\r'))
            __builtin_trap();
    }
    return 0;
}
