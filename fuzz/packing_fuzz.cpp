// Unpacks arbitrary bytes as a packed packet. Bad input must end in an EAppError (read or
// decompression error), never a crash, a hang or a huge allocation; what unpacks must pack
// and unpack again to the same bytes. The unpacker inflates through libdeflate; whatever
// zlib's streaming inflate reads, it must read to the same bytes, and wherever zlib's
// inflate fails it must fail with the same error.
#include "foundation/packing.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const TPacketVariant input = bytes;
    std::optional<QByteArray> reference;
    QString referenceError;
    try {
        reference = UnpackBytesStreaming(bytes);
    } catch (const EAppError &e) {
        referenceError = e.detail();
    }
    TPacketVariant unpacked;
    try {
        DecompressVariantData(input, unpacked);
    } catch (const EAppError &e) {
        // Only the empty input passes through; any other failure must be zlib's own.
        if (reference || e.detail() != referenceError)
            std::abort();
        return 0;
    }
    if (!unpacked)
        std::abort();
    if (reference && *reference != *unpacked)
        std::abort();
    for (int level : {PackLevelFast, PackLevelMax}) {
        const TPacketVariant again = DecompressVariantData(CompressVariantData(unpacked, level));
        if (again != unpacked)
            std::abort();
    }
    return 0;
}
