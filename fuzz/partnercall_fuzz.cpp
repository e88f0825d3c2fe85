// Partner calls reach the stand-in from other companies' servers without a log-in, and change
// packets from every client: the link text (account set and key), the code, the module and the
// packets are outside input. Every input is answered or refused with a clean error (EAppError
// and its kinds), never a crash, a hang or a giant allocation.
//
// Input: byte 0 chooses the call and its options, byte 1 the module; the rest is split at 0xFF
// bytes into the link text, the code and two packets.
//   bits 0-1 of byte 0: 0 the identity check, 1 an order sent, 2 a confirmation, 3 a table's
//                       changes applied (InterfaceApplyUpdates)
//   bit 2: the call carries the key the partner issued for the demo's customer record instead
//          of the link text of the input (so the fuzzer gets past the key)
//   bit 3: each packet is a list of (offset, byte) pairs written into a real order packet
//          (header, detail) before it is packed, instead of the bytes themselves
//   bit 4: the bytes of a packet are packed as the wire packs them (else sent as they are)
#include "appserver/appservermethods.h"
#include "foundation/packing.h"
#include "platform/errors.h"
#include "platform/rpc/partnerlinktext.h"

#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr qint64 DemoPurchaseOrder = 2406030001; // an audited purchase plan order of the seed
const char *const IssuedCustomerKey = "4f1c9a2e7b3d58c06e91a4b7d2c35f80";

struct TPartner {
    QTemporaryDir folder;
    std::unique_ptr<TAppServerMethods> server;
    qint64 code = 0;
    QByteArray header, detail; // a real order's packets, unpacked
};

TPartner &partner()
{
    static TPartner *const made = [] {
        auto *p = new TPartner;
        if (!p->folder.isValid())
            std::abort();
        TAppServerConfig config;
        config.dataFolder = p->folder.path();
        config.seedOverlayFolder = QStringLiteral(TESMORA_FUZZ_SOURCE_DIR "/appserver/seed/partner");
        p->server = std::make_unique<TAppServerMethods>(config);
        p->code = p->server->Registry().FindByName(p->server->DemoAccountSetName())->code;
        qint32 version = 653;
        const auto read = [&](qint32 table, const QString &where) {
            const TRpcPacket packet = p->server->InterfaceGetModuleSqlFieldData(version, p->code, 13001, table, where,
                                                                                QString(), QString(), QString());
            const TPacketVariant bytes = DecompressVariantData(packet);
            return bytes ? *bytes : QByteArray();
        };
        p->header = read(1, QStringLiteral("a.OrderNo=%1").arg(DemoPurchaseOrder));
        p->detail = read(2, QStringLiteral("b.OrderNo=%1").arg(DemoPurchaseOrder));
        if (p->header.isEmpty() || p->detail.isEmpty())
            std::abort();
        return p;
    }();
    return *made;
}

// The input's pieces between 0xFF bytes.
std::vector<QByteArray> pieces(const uint8_t *data, size_t size)
{
    std::vector<QByteArray> out(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && out.size() < 4)
            out.emplace_back();
        else
            out.back().append(char(data[i]));
    }
    out.resize(4);
    return out;
}

TRpcPacket packet(const QByteArray &piece, const QByteArray &real, uint8_t options)
{
    QByteArray bytes = piece;
    if (options & 8) {
        bytes = real;
        for (qsizetype i = 0; i + 2 < piece.size() && !bytes.isEmpty(); i += 3) {
            const qsizetype at = ((uchar(piece[i]) << 8) | uchar(piece[i + 1])) % bytes.size();
            bytes[at] = piece[i + 2];
        }
    }
    if (options & (8 | 16))
        return TRpcPacket(PackBytes(bytes, 1));
    return TRpcPacket(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 1 << 20)
        return 0;
    TPartner &p = partner();
    const uint8_t options = data[0];
    const std::vector<QByteArray> piece = pieces(data + 2, size - 2);
    static const qint32 modules[] = {13001, 13002, 14001, 14002, 11007, 11010, 12004, 12008, 0, -1};
    const qint32 module = modules[data[1] % (sizeof modules / sizeof modules[0])];
    const QString link = (options & 4) ? PartnerLinkText(QStringLiteral("partner"), QLatin1StringView(IssuedCustomerKey))
                                       : QString::fromUtf8(piece[0]);
    const QString code = QString::fromUtf8(piece[1]);
    qint32 version = 653;
    try {
        switch (options & 3) {
        case 0:
            p.server->InterfaceCheck_MyCodeInForeignSystem(version, link, code, module);
            break;
        case 1: {
            qint64 number = 0;
            p.server->InterfaceSupplyChain_SaveToForeignOrder(version, link, code, module,
                                                             packet(piece[2], p.header, options),
                                                             packet(piece[3], p.detail, options), number,
                                                             QStringLiteral("{fuzz}"), 0);
            break;
        }
        case 2:
            p.server->InterfaceSupplyChain_SaveToForeignOrder_Confirm(version, link, module, code.toLongLong());
            break;
        case 3:
            p.server->InterfaceApplyUpdates(version, p.code, module, 1 + (options >> 5 & 1),
                                            packet(piece[2], p.detail, options));
            break;
        }
    } catch (const EAppError &) {
        // refused in words: what the caller is told
    }
    return 0;
}
