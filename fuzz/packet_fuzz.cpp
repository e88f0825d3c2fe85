// Decodes arbitrary bytes as a data packet. Bad bytes may only raise EAppError.
// Whatever decodes must read back cell by cell, re-encode to exactly the same
// bytes (the format has one spelling per dataset), and go through the delta,
// the data as loaded and cancelling the log without any error at all.
#include "platform/dataset/clientdataset.h"
#include "platform/errors.h"
#include "platform/packet/packetformat.h"
#include "platform/packet/packetreader.h"
#include "platform/packet/packetwriter.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TClientDataSet ds;
    try {
        DecodePacket(bytes, ds);
    } catch (const EAppError &) {
        return 0;
    }
    // From here on any exception is a fault of the codec or the dataset.
    ds.SetStatusFilter({TUpdateStatus::Unmodified, TUpdateStatus::Modified, TUpdateStatus::Inserted,
                        TUpdateStatus::Deleted});
    for (int p = 0; p < ds.ViewCount(); ++p)
        for (int f = 0; f < ds.FieldCount(); ++f) {
            (void)ds.TextAt(p, f);
            (void)ds.ValueAt(p, f);
        }
    uint16_t flags = 0;
    std::memcpy(&flags, data + 6, 2);
    const QByteArray again =
        ds.Packet(flags & TPacketFormat::FlagRowStatus ? TPacketContent::WithChangeLog : TPacketContent::Current);
    if (size_t(again.size()) != size || std::memcmp(again.constData(), data, size) != 0)
        std::abort();
    TClientDataSet delta;
    delta.SetData(ds.Delta());
    TClientDataSet original;
    original.SetData(ds.OriginalData());
    ds.SetStatusFilter({});
    // Sort by the first field when a field list can name it (names holding ";"
    // or outer blanks are legal in a packet but cannot appear in such a list).
    if (ds.FieldCount() > 0 && SplitFieldList(ds.Fields(0).FieldName()) == QStringList{ds.Fields(0).FieldName()})
        ds.SetIndexFieldNames(ds.Fields(0).FieldName());
    ds.CancelUpdates();
    if (ds.Data() != original.Data())
        std::abort();
    return 0;
}
