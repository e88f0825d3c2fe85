// The decoding half of framecodec.h: frames from the peer, trusted in nothing.
#include "platform/rpc/framecodec.h"

#include "platform/errors.h"
#include "platform/rpc/rpcbuffers.h"
#include "platform/rpc/rpcerrors.h"

#define MSGPACK_NO_BOOST
#include <msgpack.hpp>

#include <QJsonDocument>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Longest command text or signature a Prepare may carry; the longest real ones are
// well under a hundred bytes.
constexpr size_t MaxNameBytes = 1024;
// No message holds an array longer than the longest parameter list plus its result.
constexpr size_t MaxArrayItems = 64;
// Message, value list, value: nothing nests deeper.
constexpr size_t MaxDepth = 4;

// Because every string and byte array points into the payload, each decoded value must be copied
// out, or its buffer taken over, before the payload goes. Takes relies on bin pointers lying
// inside the payload range.
bool ReferenceEverything(msgpack::type::object_type, std::size_t, void *)
{
    return true; // strings and byte arrays point into the payload, which outlives the decode
}

msgpack::object_handle Unpack(const char *payload, size_t size)
{
    // The limits are 64 array items, nesting depth 4, and str and bin up to the frame limit, with
    // 0 passed for maps and ext. A payload breaking them raises msgpack::unpack_error, which
    // becomes an EDecodeError carrying the offset reached.
    const msgpack::unpack_limit limit(MaxArrayItems, 0, TesmoraLimits::MaxFrameBytes,
                                      TesmoraLimits::MaxFrameBytes, 0, MaxDepth);
    size_t offset = 0;
    msgpack::object_handle handle;
    try {
        handle = msgpack::unpack(payload, size, offset, ReferenceEverything, nullptr, limit);
    } catch (const msgpack::unpack_error &e) {
        throw EDecodeError(QStringLiteral("Malformed frame: %1").arg(QString::fromUtf8(e.what())), qint64(offset));
    }
    // A payload must hold exactly one object: trailing bytes are refused rather than ignored.
    if (offset != size)
        throw EDecodeError(QStringLiteral("Malformed frame: bytes after the message"), qint64(offset));
    return handle;
}

[[noreturn]] void Malformed(const QString &what)
{
    throw EDecodeError(QStringLiteral("Malformed frame: %1").arg(what), 0);
}

const msgpack::object_array &ArrayOf(const msgpack::object &o, uint32_t size, const char *what)
{
    // The size must match exactly, not merely be at least the given count, so extra elements are
    // as malformed as missing ones.
    if (o.type != msgpack::type::ARRAY || o.via.array.size != size)
        Malformed(QStringLiteral("%1 is not an array of %2").arg(QLatin1StringView(what)).arg(size));
    return o.via.array;
}

std::optional<int64_t> IntegerOf(const msgpack::object &o)
{
    if (o.type == msgpack::type::POSITIVE_INTEGER) {
        // An unsigned value above the int64_t maximum reads as no integer, so every caller treats
        // it as the wrong type instead of wrapping it negative.
        if (o.via.u64 > uint64_t(std::numeric_limits<int64_t>::max()))
            return std::nullopt;
        return int64_t(o.via.u64);
    }
    if (o.type == msgpack::type::NEGATIVE_INTEGER)
        return o.via.i64;
    return std::nullopt;
}

QByteArrayView StringOf(const msgpack::object &o, size_t maxBytes, const char *what)
{
    if (o.type != msgpack::type::STR || o.via.str.size > maxBytes)
        Malformed(QStringLiteral("%1 is not a text").arg(QLatin1StringView(what)));
    // The view points into the payload; callers copy it (toByteArray, fromUtf8) before the payload
    // can go away.
    return QByteArrayView(o.via.str.ptr, o.via.str.size);
}

QByteArray CopyOf(const char *data, size_t size)
{
    QByteArray bytes = RpcUninitializedBytes(qsizetype(size));
    if (size > 0)
        std::memcpy(bytes.data(), data, size);
    return bytes;
}

// The payload being decoded, and its owner when the decoder may take its buffer over.
struct TPayload {
    const char *data;
    size_t size;
    // Null for the pointer-and-size overloads, so those never take the buffer and always copy
    // packets.
    QByteArray *owner = nullptr;
    // The public QByteArray overloads clamp this to at least 1, so an empty bin is never taken.
    size_t takeFromBytes = 0;

    // A bin value large enough that handing it the payload's own buffer beats copying it.
    // At least half the payload, so the buffer it keeps is at most twice its size; that
    // also makes it the only such value.
    bool Takes(const msgpack::object &o) const
    {
        // Example with a 64 KiB threshold and a 1000 KiB payload: a 600 KiB bin is taken, while a
        // 400 KiB bin is copied since twice 400 is below 1000. The constData check also fails once
        // the buffer has moved out, because the owner then no longer holds data.
        return owner && owner->isDetached() && owner->constData() == data && o.type == msgpack::type::BIN &&
               o.via.bin.size >= takeFromBytes && 2 * size_t(o.via.bin.size) >= size &&
               o.via.bin.ptr >= data && o.via.bin.ptr + o.via.bin.size <= data + size;
    }
};

TRpcValue DecodeValue(const msgpack::object &o, TRpcType type, int ordinal, const TPayload &payload)
{
    // Malformed never returns, so the lambda's declared TRpcValue return only lets each case write
    // `return wrong();`.
    auto wrong = [&]() -> TRpcValue {
        Malformed(QStringLiteral("value %1 is not of type %2").arg(ordinal).arg(QLatin1StringView(RpcTypeName(type))));
    };
    switch (type) {
    case TRpcType::Int32: {
        const auto v = IntegerOf(o);
        // The value is read as 64-bit first, then range-checked: 2147483648 is a valid integer but
        // is refused as an Int32.
        if (!v || *v < std::numeric_limits<qint32>::min() || *v > std::numeric_limits<qint32>::max())
            return wrong();
        return qint32(*v);
    }
    case TRpcType::Int64: {
        const auto v = IntegerOf(o);
        if (!v)
            return wrong();
        return qint64(*v);
    }
    case TRpcType::Text:
        if (o.type != msgpack::type::STR)
            return wrong();
        return QString::fromUtf8(o.via.str.ptr, qsizetype(o.via.str.size));
    case TRpcType::Boolean:
        if (o.type != msgpack::type::BOOLEAN)
            return wrong();
        return o.via.boolean;
    case TRpcType::Packet:
        // nil decodes to the null packet, matching how the encoder packs a null one.
        if (o.type == msgpack::type::NIL)
            return TRpcPacket();
        if (o.type != msgpack::type::BIN)
            return wrong();
        if (payload.Takes(o))
            return TRpcPacket(QByteArray()); // TakeLargeBin fills it once everything else is read
        return TRpcPacket(CopyOf(o.via.bin.ptr, o.via.bin.size));
    case TRpcType::Currency: {
        const auto v = IntegerOf(o);
        if (!v)
            return wrong();
        return TCurrency::fromRaw(*v);
    }
    case TRpcType::DateTime:
        // The packer writes a whole number (a date at midnight) as an integer.
        if (o.type == msgpack::type::POSITIVE_INTEGER || o.type == msgpack::type::NEGATIVE_INTEGER) {
            const auto v = IntegerOf(o);
            if (!v)
                return wrong();
            return double(*v);
        }
        // NaN and infinities are refused. msgpack-c stores both float widths in via.f64, so
        // FLOAT32 is read from the same field.
        if ((o.type != msgpack::type::FLOAT64 && o.type != msgpack::type::FLOAT32) || !std::isfinite(o.via.f64))
            return wrong();
        return o.via.f64;
    case TRpcType::Object: {
        if (o.type == msgpack::type::NIL)
            return TRpcJsonObject();
        if (o.type != msgpack::type::STR)
            return wrong();
        QJsonParseError error;
        const QJsonDocument doc =
            QJsonDocument::fromJson(QByteArray::fromRawData(o.via.str.ptr, qsizetype(o.via.str.size)), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return wrong();
        return TRpcJsonObject(doc.object());
    }
    }
    // Reached only for a declared type that no case handles.
    return wrong();
}

// Hands the payload's buffer to the large bin value among `items` (values[i] is items[i],
// already checked to be a packet): its front is dropped without a copy and its end cut
// behind the value. Runs after every other value was read, as the cut overwrites the
// byte after the bin.
void TakeLargeBin(std::vector<TRpcValue> &values, const msgpack::object_array &items, TPayload &payload)
{
    // values[i] lines up with items[i] in both callers. In a request the values follow the
    // parameter list; in a reply they follow the reply array, Var parameters first and then the
    // result.
    for (uint32_t i = 0; i < items.size && i < values.size(); ++i) {
        const msgpack::object &o = items.ptr[i];
        if (!payload.Takes(o))
            continue;
        const auto offset = qsizetype(o.via.bin.ptr - payload.data);
        // The owner was checked to be detached, so the moved buffer is the only reference.
        // Clearing owner makes every later Takes fail, so at most one packet takes the buffer.
        QByteArray bytes = std::move(*payload.owner);
        payload.owner = nullptr;
        bytes.remove(0, offset);
        bytes.truncate(qsizetype(o.via.bin.size));
        values[i] = TRpcPacket(std::move(bytes));
        return;
    }
}

TRpcMessageKind KindOf(const msgpack::object &root)
{
    if (root.type != msgpack::type::ARRAY || root.via.array.size == 0)
        Malformed(QStringLiteral("not a message"));
    const auto kind = IntegerOf(root.via.array.ptr[0]);
    if (!kind)
        Malformed(QStringLiteral("no message kind"));
    // An integer outside 0..255 is mapped to 0, which names no kind. The callers' switches then
    // fall through to Malformed; a kind of 300, for example, ends as "not a request".
    return TRpcMessageKind(uint8_t(*kind > 255 || *kind < 0 ? 0 : *kind));
}

TRpcMessage DecodeRequest(TPayload payload)
{
    const msgpack::object_handle handle = Unpack(payload.data, payload.size);
    const msgpack::object &root = handle.get();
    TRpcMessage message;
    message.kind = KindOf(root);
    switch (message.kind) {
    case TRpcMessageKind::Prepare: {
        const auto &items = ArrayOf(root, 3, "Prepare");
        const QByteArrayView text = StringOf(items.ptr[1], MaxNameBytes, "command text");
        const QByteArrayView prefix(ServerClassName);
        // The method is looked up only when the text is the server class name, a dot and at least
        // one more character. Otherwise, or for an unknown name, method stays null without
        // raising.
        if (text.size() > prefix.size() + 1 && text.startsWith(prefix) && text[prefix.size()] == '.')
            message.method = FindServerMethod(QString::fromUtf8(text.sliced(prefix.size() + 1)));
        // The signature is only copied here, never compared with the method.
        message.signature = StringOf(items.ptr[2], MaxNameBytes, "signature").toByteArray();
        message.errorText = QString::fromUtf8(text); // names the method in the refusal of an unknown one
        return message;
    }
    case TRpcMessageKind::Execute: {
        // Three elements, or four with the request's identity.
        const bool identified = root.via.array.size == 4;
        // A size other than 3 or 4 takes the three-element branch, and ArrayOf then refuses it.
        const auto &items = ArrayOf(root, identified ? 4 : 3, "Execute");
        if (identified) {
            const msgpack::object &id = items.ptr[3];
            // The identity must be a non-empty bin of at most RpcMaxRequestIdentityBytes; it is
            // copied out, never taken.
            if (id.type != msgpack::type::BIN || id.via.bin.size == 0 || id.via.bin.size > RpcMaxRequestIdentityBytes)
                Malformed(QStringLiteral("request identity is not 1 to %1 bytes").arg(RpcMaxRequestIdentityBytes));
            message.requestIdentity = QByteArray(id.via.bin.ptr, qsizetype(id.via.bin.size));
        }
        const auto number = IntegerOf(items.ptr[1]);
        // The number is range-checked before ServerMethodByNumber is called, so only 1 to
        // ServerMethodCount reach it.
        message.method = number && *number >= 1 && *number <= ServerMethodCount ? ServerMethodByNumber(int(*number))
                                                                                : nullptr;
        if (!message.method)
            Malformed(QStringLiteral("unknown method number"));
        // The parameter list must have exactly as many items as the method declares. Each item is
        // decoded against its declared type, with its position naming it in the error text.
        const auto &params = ArrayOf(items.ptr[2], uint32_t(message.method->params.size()), "parameter list");
        message.values.reserve(params.size);
        for (uint32_t i = 0; i < params.size; ++i)
            message.values.push_back(DecodeValue(params.ptr[i], message.method->params[i].type, int(i), payload));
        TakeLargeBin(message.values, params, payload);
        return message;
    }
    case TRpcMessageKind::Prepared:
    case TRpcMessageKind::Returned:
    case TRpcMessageKind::Error:
        break;
    }
    Malformed(QStringLiteral("not a request"));
}

TRpcMessage DecodeReply(TPayload payload, const TRpcMethod &expected)
{
    const msgpack::object_handle handle = Unpack(payload.data, payload.size);
    const msgpack::object &root = handle.get();
    TRpcMessage message;
    message.kind = KindOf(root);
    switch (message.kind) {
    case TRpcMessageKind::Prepared: {
        const auto &items = ArrayOf(root, 2, "Prepared");
        const auto number = IntegerOf(items.ptr[1]);
        // A Prepared naming any other method number than the one asked for is treated as
        // malformed.
        if (!number || *number != expected.number)
            Malformed(QStringLiteral("prepared another method"));
        message.method = &expected;
        return message;
    }
    case TRpcMessageKind::Returned: {
        const auto &items = ArrayOf(root, 2, "Returned");
        // i advances only for Var parameters, so it indexes the reply array and also serves as
        // each value's ordinal in error texts.
        const auto &values = ArrayOf(items.ptr[1], uint32_t(expected.ReplyValueCount()), "reply values");
        message.method = &expected;
        message.values.reserve(values.size);
        uint32_t i = 0;
        for (const TRpcParam &p : expected.params) {
            if (p.direction != TRpcDirection::Var)
                continue;
            message.values.push_back(DecodeValue(values.ptr[i], p.type, int(i), payload));
            ++i;
        }
        if (expected.result)
            message.values.push_back(DecodeValue(values.ptr[i], *expected.result, int(i), payload));
        TakeLargeBin(message.values, values, payload);
        return message;
    }
    case TRpcMessageKind::Error: {
        const auto &items = ArrayOf(root, 3, "Error");
        // Capped at RpcMaxErrorBytes, the same bound the encoder cuts to, so an Error frame
        // written by EncodeRpcError always passes.
        message.errorText = QString::fromUtf8(StringOf(items.ptr[1], RpcMaxErrorBytes, "error text"));
        if (items.ptr[2].type != msgpack::type::BOOLEAN)
            Malformed(QStringLiteral("error without its closing flag"));
        message.closing = items.ptr[2].via.boolean;
        return message;
    }
    case TRpcMessageKind::Prepare:
    case TRpcMessageKind::Execute:
        break;
    }
    Malformed(QStringLiteral("not a reply"));
}

} // namespace

uint32_t RpcFramePayloadLength(const char *header, uint32_t maxFrameBytes)
{
    uint32_t length = 0;
    for (int i = 0; i < RpcFrameHeaderBytes; ++i)
        length |= uint32_t(uint8_t(header[i])) << (8 * i);
    // An empty payload cannot hold a message, and a length above the limit is refused before any
    // payload byte is read. Example: header bytes 0x2C, 0x01, 0x00, 0x00 give 300.
    if (length == 0)
        throw EDecodeError(QStringLiteral("Malformed frame: empty"), 0);
    if (length > maxFrameBytes)
        throw EDecodeError(
            QStringLiteral("A frame of %1 bytes exceeds the limit of %2 bytes.").arg(length).arg(maxFrameBytes), 0);
    return length;
}
TRpcMessage DecodeRpcRequest(const char *payload, size_t size)
{
    // Without an owner, every packet is copied out of the payload.
    return DecodeRequest(TPayload{payload, size});
}

TRpcMessage DecodeRpcRequest(QByteArray payload, qsizetype takeFromBytes)
{
    // The payload is a by-value copy, so a caller that keeps another reference leaves it shared,
    // and Takes then copies instead of taking.
    return DecodeRequest(
        TPayload{payload.constData(), size_t(payload.size()), &payload, size_t(std::max<qsizetype>(takeFromBytes, 1))});
}

TRpcMessage DecodeRpcReply(const char *payload, size_t size, const TRpcMethod &expected)
{
    return DecodeReply(TPayload{payload, size}, expected);
}

TRpcMessage DecodeRpcReply(QByteArray payload, const TRpcMethod &expected, qsizetype takeFromBytes)
{
    return DecodeReply(
        TPayload{payload.constData(), size_t(payload.size()), &payload, size_t(std::max<qsizetype>(takeFromBytes, 1))},
        expected);
}
