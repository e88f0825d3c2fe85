// Unpacks arbitrary bytes as a packed packet. Bad input must end in an EAppError (read or
// decompression error), never a crash, a hang or a huge allocation; what unpacks must pack
// and unpack again to the same bytes.
#include "foundation/packing.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TPacketVariant input = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    TPacketVariant unpacked;
    try {
        DecompressVariantData(input, unpacked);
    } catch (const EAppError &) {
        return 0;
    }
    if (!unpacked)
        std::abort();
    for (int level : {PackLevelFast, PackLevelMax}) {
        const TPacketVariant again = DecompressVariantData(CompressVariantData(unpacked, level));
        if (again != unpacked)
            std::abort();
    }
    return 0;
}
