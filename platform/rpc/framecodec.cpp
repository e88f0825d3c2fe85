#include "platform/rpc/framecodec.h"

#include "platform/errors.h"
#include "platform/rpc/rpcerrors.h"

#define MSGPACK_NO_BOOST
#include <msgpack.hpp>

#include <QJsonDocument>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Longest command text or signature a Prepare may carry; the longest real ones are
// well under a hundred bytes.
constexpr size_t MaxNameBytes = 1024;
// Longest error text a reply may carry.
constexpr size_t MaxErrorBytes = 64 * 1024;
// No message holds an array longer than the longest parameter list plus its result.
constexpr size_t MaxArrayItems = 64;
// Message, value list, value: nothing nests deeper.
constexpr size_t MaxDepth = 4;

// First pass: measure the frame without copying a byte, so a frame past the limit is
// refused before memory is touched.
struct TCountingBuffer {
    size_t size = 0;
    void write(const char *, size_t n) { size += n; }
};

// Second pass: write into the frame allocated to the measured size.
struct TFixedBuffer {
    char *cursor;
    void write(const char *data, size_t n)
    {
        std::memcpy(cursor, data, n);
        cursor += n;
    }
};

// Text and JSON values are converted to UTF-8 once and packed in both passes.
class TEncodedValues {
public:
    TEncodedValues(const std::vector<TRpcValue> &values) : m_values(values)
    {
        m_utf8.resize(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            if (const auto *text = std::get_if<QString>(&values[i]))
                m_utf8[i] = text->toUtf8();
            else if (const auto *object = std::get_if<TRpcJsonObject>(&values[i]); object && *object)
                m_utf8[i] = QJsonDocument(**object).toJson(QJsonDocument::Compact);
        }
    }

    // Every encoded value must fit the 32-bit lengths of the format; a larger one could
    // never fit a frame anyway.
    void CheckSizes(uint32_t maxFrameBytes) const
    {
        for (size_t i = 0; i < m_values.size(); ++i) {
            qsizetype size = m_utf8[i].size();
            if (const auto *packet = std::get_if<TRpcPacket>(&m_values[i]); packet && *packet)
                size = (*packet)->size();
            if (size_t(size) > maxFrameBytes)
                throw ETransportError(QStringLiteral("A value of %1 bytes exceeds the frame limit of %2 bytes.")
                                          .arg(size)
                                          .arg(maxFrameBytes));
        }
    }

    template <class Buffer>
    void Pack(msgpack::packer<Buffer> &pk, size_t from = 0, size_t to = size_t(-1)) const
    {
        to = std::min(to, m_values.size());
        pk.pack_array(uint32_t(to - from));
        for (size_t i = from; i < to; ++i)
            PackOne(pk, i);
    }

private:
    template <class Buffer>
    void PackOne(msgpack::packer<Buffer> &pk, size_t i) const
    {
        const TRpcValue &value = m_values[i];
        switch (RpcTypeOf(value)) {
        case TRpcType::Int32:
            pk.pack_int32(std::get<qint32>(value));
            return;
        case TRpcType::Int64:
            pk.pack_int64(std::get<qint64>(value));
            return;
        case TRpcType::Text:
            pk.pack_str(uint32_t(m_utf8[i].size()));
            pk.pack_str_body(m_utf8[i].constData(), uint32_t(m_utf8[i].size()));
            return;
        case TRpcType::Boolean:
            if (std::get<bool>(value))
                pk.pack_true();
            else
                pk.pack_false();
            return;
        case TRpcType::Packet: {
            const TRpcPacket &packet = std::get<TRpcPacket>(value);
            if (!packet) {
                pk.pack_nil();
                return;
            }
            pk.pack_bin(uint32_t(packet->size()));
            pk.pack_bin_body(packet->constData(), uint32_t(packet->size()));
            return;
        }
        case TRpcType::Currency:
            pk.pack_int64(std::get<TCurrency>(value).raw);
            return;
        case TRpcType::DateTime:
            pk.pack_double(std::get<double>(value));
            return;
        case TRpcType::Object:
            if (!std::get<TRpcJsonObject>(value)) {
                pk.pack_nil();
                return;
            }
            pk.pack_str(uint32_t(m_utf8[i].size()));
            pk.pack_str_body(m_utf8[i].constData(), uint32_t(m_utf8[i].size()));
            return;
        }
    }

    const std::vector<TRpcValue> &m_values;
    std::vector<QByteArray> m_utf8;
};

template <class Fn>
QByteArray BuildFrame(Fn &&pack, uint32_t maxFrameBytes)
{
    TCountingBuffer counter;
    {
        msgpack::packer<TCountingBuffer> pk(counter);
        pack(pk);
    }
    if (counter.size > maxFrameBytes)
        throw ETransportError(QStringLiteral("A frame of %1 bytes exceeds the limit of %2 bytes.")
                                  .arg(counter.size)
                                  .arg(maxFrameBytes));
    QByteArray frame(qsizetype(RpcFrameHeaderBytes + counter.size), Qt::Uninitialized);
    const auto length = uint32_t(counter.size);
    for (int i = 0; i < RpcFrameHeaderBytes; ++i)
        frame[i] = char((length >> (8 * i)) & 0xFF);
    TFixedBuffer buffer{frame.data() + RpcFrameHeaderBytes};
    msgpack::packer<TFixedBuffer> pk(buffer);
    pack(pk);
    return frame;
}

void CheckTypes(const TRpcMethod &method, const std::vector<TRpcValue> &values, bool reply)
{
    std::vector<TRpcType> expected;
    for (const TRpcParam &p : method.params) {
        if (!reply || p.direction == TRpcDirection::Var)
            expected.push_back(p.type);
    }
    if (reply && method.result)
        expected.push_back(*method.result);
    bool ok = expected.size() == values.size();
    for (size_t i = 0; ok && i < values.size(); ++i)
        ok = RpcTypeOf(values[i]) == expected[i];
    if (!ok)
        throw TESMORA_INTERNAL_ERROR(QStringLiteral("values do not match the parameters of %1")
                                         .arg(QLatin1StringView(method.name)));
}

QString MethodText(const TRpcMethod &method)
{
    return QLatin1StringView(ServerClassName) + u'.' + QLatin1StringView(method.name);
}

// ---- decoding ----

bool ReferenceEverything(msgpack::type::object_type, std::size_t, void *)
{
    return true; // strings and byte arrays point into the payload, which outlives the decode
}

msgpack::object_handle Unpack(const char *payload, size_t size)
{
    const msgpack::unpack_limit limit(MaxArrayItems, 0, TesmoraLimits::MaxFrameBytes,
                                      TesmoraLimits::MaxFrameBytes, 0, MaxDepth);
    size_t offset = 0;
    msgpack::object_handle handle;
    try {
        handle = msgpack::unpack(payload, size, offset, ReferenceEverything, nullptr, limit);
    } catch (const msgpack::unpack_error &e) {
        throw EDecodeError(QStringLiteral("Malformed frame: %1").arg(QString::fromUtf8(e.what())), qint64(offset));
    }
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
    if (o.type != msgpack::type::ARRAY || o.via.array.size != size)
        Malformed(QStringLiteral("%1 is not an array of %2").arg(QLatin1StringView(what)).arg(size));
    return o.via.array;
}

std::optional<int64_t> IntegerOf(const msgpack::object &o)
{
    if (o.type == msgpack::type::POSITIVE_INTEGER) {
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
    return QByteArrayView(o.via.str.ptr, o.via.str.size);
}

TRpcValue DecodeValue(const msgpack::object &o, TRpcType type, int ordinal)
{
    auto wrong = [&]() -> TRpcValue {
        Malformed(QStringLiteral("value %1 is not of type %2").arg(ordinal).arg(QLatin1StringView(RpcTypeName(type))));
    };
    switch (type) {
    case TRpcType::Int32: {
        const auto v = IntegerOf(o);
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
        if (o.type == msgpack::type::NIL)
            return TRpcPacket();
        if (o.type != msgpack::type::BIN)
            return wrong();
        return TRpcPacket(QByteArray(o.via.bin.ptr, qsizetype(o.via.bin.size)));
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
    return wrong();
}

TRpcMessageKind KindOf(const msgpack::object &root)
{
    if (root.type != msgpack::type::ARRAY || root.via.array.size == 0)
        Malformed(QStringLiteral("not a message"));
    const auto kind = IntegerOf(root.via.array.ptr[0]);
    if (!kind)
        Malformed(QStringLiteral("no message kind"));
    return TRpcMessageKind(uint8_t(*kind > 255 || *kind < 0 ? 0 : *kind));
}

} // namespace

uint32_t RpcFramePayloadLength(const char *header, uint32_t maxFrameBytes)
{
    uint32_t length = 0;
    for (int i = 0; i < RpcFrameHeaderBytes; ++i)
        length |= uint32_t(uint8_t(header[i])) << (8 * i);
    if (length == 0)
        throw EDecodeError(QStringLiteral("Malformed frame: empty"), 0);
    if (length > maxFrameBytes)
        throw EDecodeError(
            QStringLiteral("A frame of %1 bytes exceeds the limit of %2 bytes.").arg(length).arg(maxFrameBytes), 0);
    return length;
}

QByteArray EncodeRpcPrepare(const TRpcMethod &method, uint32_t maxFrameBytes)
{
    const QByteArray text = MethodText(method).toUtf8();
    const QByteArray signature = RpcSignature(method);
    return BuildFrame(
        [&](auto &pk) {
            pk.pack_array(3);
            pk.pack_int(int(TRpcMessageKind::Prepare));
            pk.pack_str(uint32_t(text.size()));
            pk.pack_str_body(text.constData(), uint32_t(text.size()));
            pk.pack_str(uint32_t(signature.size()));
            pk.pack_str_body(signature.constData(), uint32_t(signature.size()));
        },
        maxFrameBytes);
}

QByteArray EncodeRpcExecute(const TRpcMethod &method, const std::vector<TRpcValue> &params, uint32_t maxFrameBytes)
{
    CheckTypes(method, params, false);
    const TEncodedValues values(params);
    values.CheckSizes(maxFrameBytes);
    return BuildFrame(
        [&](auto &pk) {
            pk.pack_array(3);
            pk.pack_int(int(TRpcMessageKind::Execute));
            pk.pack_int(method.number);
            values.Pack(pk);
        },
        maxFrameBytes);
}

QByteArray EncodeRpcPrepared(const TRpcMethod &method)
{
    return BuildFrame(
        [&](auto &pk) {
            pk.pack_array(2);
            pk.pack_int(int(TRpcMessageKind::Prepared));
            pk.pack_int(method.number);
        },
        TesmoraLimits::MaxFrameBytes);
}

QByteArray EncodeRpcReturned(const TRpcMethod &method, const std::vector<TRpcValue> &replyValues,
                             uint32_t maxFrameBytes)
{
    CheckTypes(method, replyValues, true);
    const TEncodedValues values(replyValues);
    values.CheckSizes(maxFrameBytes);
    return BuildFrame(
        [&](auto &pk) {
            pk.pack_array(2);
            pk.pack_int(int(TRpcMessageKind::Returned));
            values.Pack(pk);
        },
        maxFrameBytes);
}

QByteArray EncodeRpcError(const QString &message, bool closing)
{
    QByteArray text = message.toUtf8();
    if (size_t(text.size()) > MaxErrorBytes)
        text.truncate(qsizetype(MaxErrorBytes)); // may cut a character; the reader decodes leniently
    return BuildFrame(
        [&](auto &pk) {
            pk.pack_array(3);
            pk.pack_int(int(TRpcMessageKind::Error));
            pk.pack_str(uint32_t(text.size()));
            pk.pack_str_body(text.constData(), uint32_t(text.size()));
            if (closing)
                pk.pack_true();
            else
                pk.pack_false();
        },
        TesmoraLimits::MaxFrameBytes);
}

TRpcMessage DecodeRpcRequest(const char *payload, size_t size)
{
    const msgpack::object_handle handle = Unpack(payload, size);
    const msgpack::object &root = handle.get();
    TRpcMessage message;
    message.kind = KindOf(root);
    switch (message.kind) {
    case TRpcMessageKind::Prepare: {
        const auto &items = ArrayOf(root, 3, "Prepare");
        const QByteArrayView text = StringOf(items.ptr[1], MaxNameBytes, "command text");
        const QByteArrayView prefix(ServerClassName);
        if (text.size() > prefix.size() + 1 && text.startsWith(prefix) && text[prefix.size()] == '.')
            message.method = FindServerMethod(QString::fromUtf8(text.sliced(prefix.size() + 1)));
        message.signature = StringOf(items.ptr[2], MaxNameBytes, "signature").toByteArray();
        message.errorText = QString::fromUtf8(text); // names the method in the refusal of an unknown one
        return message;
    }
    case TRpcMessageKind::Execute: {
        const auto &items = ArrayOf(root, 3, "Execute");
        const auto number = IntegerOf(items.ptr[1]);
        message.method = number && *number >= 1 && *number <= ServerMethodCount ? ServerMethodByNumber(int(*number))
                                                                                : nullptr;
        if (!message.method)
            Malformed(QStringLiteral("unknown method number"));
        const auto &params = ArrayOf(items.ptr[2], uint32_t(message.method->params.size()), "parameter list");
        message.values.reserve(params.size);
        for (uint32_t i = 0; i < params.size; ++i)
            message.values.push_back(DecodeValue(params.ptr[i], message.method->params[i].type, int(i)));
        return message;
    }
    case TRpcMessageKind::Prepared:
    case TRpcMessageKind::Returned:
    case TRpcMessageKind::Error:
        break;
    }
    Malformed(QStringLiteral("not a request"));
}

TRpcMessage DecodeRpcReply(const char *payload, size_t size, const TRpcMethod &expected)
{
    const msgpack::object_handle handle = Unpack(payload, size);
    const msgpack::object &root = handle.get();
    TRpcMessage message;
    message.kind = KindOf(root);
    switch (message.kind) {
    case TRpcMessageKind::Prepared: {
        const auto &items = ArrayOf(root, 2, "Prepared");
        const auto number = IntegerOf(items.ptr[1]);
        if (!number || *number != expected.number)
            Malformed(QStringLiteral("prepared another method"));
        message.method = &expected;
        return message;
    }
    case TRpcMessageKind::Returned: {
        const auto &items = ArrayOf(root, 2, "Returned");
        const auto &values = ArrayOf(items.ptr[1], uint32_t(expected.ReplyValueCount()), "reply values");
        message.method = &expected;
        message.values.reserve(values.size);
        uint32_t i = 0;
        for (const TRpcParam &p : expected.params) {
            if (p.direction != TRpcDirection::Var)
                continue;
            message.values.push_back(DecodeValue(values.ptr[i], p.type, int(i)));
            ++i;
        }
        if (expected.result)
            message.values.push_back(DecodeValue(values.ptr[i], *expected.result, int(i)));
        return message;
    }
    case TRpcMessageKind::Error: {
        const auto &items = ArrayOf(root, 3, "Error");
        message.errorText = QString::fromUtf8(StringOf(items.ptr[1], MaxErrorBytes, "error text"));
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

std::vector<TRpcValue> RpcReplyValues(const TRpcMethod &method, const std::vector<TRpcValue> &params,
                                      const std::optional<TRpcValue> &result)
{
    std::vector<TRpcValue> values;
    for (size_t i = 0; i < method.params.size() && i < params.size(); ++i) {
        if (method.params[i].direction == TRpcDirection::Var)
            values.push_back(params[i]);
    }
    if (method.result && result)
        values.push_back(*result);
    return values;
}
