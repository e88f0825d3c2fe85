/*
 * Builds every outgoing remote-call frame by running one packing function twice: a counting pass
 * measures the payload and refuses it against the frame limit, then a writing pass fills memory
 * allocated to exactly that size. Each value-carrying encoder first checks the values against the
 * method's declared parameters or reply values. It then converts texts and JSON objects to UTF-8
 * once, so both passes pack identical bytes. BuildFrame yields one contiguous array and can reuse
 * a caller's buffer. BuildGatheredFrame copies only small parts and records large bodies for the
 * outgoing frame to share.
 */
#include "platform/rpc/framecodec.h"

#include "platform/errors.h"
#include "platform/rpc/rpcbuffers.h"
#include "platform/rpc/rpcerrors.h"
#include "platform/rpc/rpcoutgoingframe.h"

#define MSGPACK_NO_BOOST
#include <msgpack.hpp>

#include <QJsonDocument>
#include <algorithm>
#include <cstring>

namespace {

// First pass: measure the frame without copying a byte, so a frame past the limit is
// refused before memory is touched. Bodies that a gathered frame would share are
// counted apart.
struct TCountingBuffer {
    // Payload bytes only: the 4-byte header is added by the builders and is not part of the limit
    // check.
    size_t size = 0;
    // Uses the same threshold as TGatherBuffer::Body, because the gathered frame's written part is
    // sized as size minus shareable. If the two disagreed, that part would be too short or too
    // long for what is written into it.
    size_t shareable = 0;
    void write(const char *, size_t n) { size += n; }
    void Body(const QByteArray &bytes)
    {
        size += size_t(bytes.size());
        if (bytes.size() >= TRpcOutgoingFrame::SharedBodyBytes)
            shareable += size_t(bytes.size());
    }
};

// Second pass: write into the frame allocated to the measured size.
struct TFixedBuffer {
    // Starts just past the header. The counting pass fixed the allocation to the exact payload
    // size, so the writes end at the frame's end and no bounds are checked here.
    char *cursor;
    void write(const char *data, size_t n)
    {
        std::memcpy(cursor, data, n);
        cursor += n;
    }
    void Body(const QByteArray &bytes) { write(bytes.constData(), size_t(bytes.size())); }
};

// Second pass of a gathered frame: small bytes are copied, large bodies shared.
struct TGatherBuffer {
    TRpcOutgoingFrame &frame;
    char *begin;
    char *cursor;
    void write(const char *data, size_t n)
    {
        std::memcpy(cursor, data, n);
        cursor += n;
    }
    // A shared body is recorded at its offset from the start of the written bytes, header
    // included, and the cursor stays put. The bytes that follow it are therefore written directly
    // behind the bytes that preceded it.
    void Body(const QByteArray &bytes)
    {
        if (bytes.size() >= TRpcOutgoingFrame::SharedBodyBytes)
            frame.ShareBody(cursor - begin, bytes);
        else
            write(bytes.constData(), size_t(bytes.size()));
    }
};

// Text and JSON values are converted to UTF-8 once and packed in both passes.
class TEncodedValues {
public:
    // m_utf8 runs parallel to the values: entry i holds the UTF-8 of a text or of a non-null JSON
    // object, and stays empty for every other value. The span refers to the caller's values, which
    // must outlive this object.
    explicit TEncodedValues(std::span<const TRpcValue> values) : m_values(values)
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
            // A non-null packet counts with its own size; a number, boolean or null value counts
            // as 0 through its empty m_utf8 entry. Since maxFrameBytes is itself a uint32_t,
            // passing this check keeps the uint32_t length casts in PackOne from wrapping.
            qsizetype size = m_utf8[i].size();
            if (const auto *packet = std::get_if<TRpcPacket>(&m_values[i]); packet && *packet)
                size = (*packet)->size();
            if (size_t(size) > maxFrameBytes)
                throw ETransportError(QStringLiteral("A value of %1 bytes exceeds the frame limit of %2 bytes.")
                                          .arg(size)
                                          .arg(maxFrameBytes));
        }
    }

    // Bodies of texts and packets go to the buffer itself, which may share them.
    template <class Buffer>
    void Pack(msgpack::packer<Buffer> &pk, Buffer &buffer) const
    {
        pk.pack_array(uint32_t(m_values.size()));
        for (size_t i = 0; i < m_values.size(); ++i)
            PackOne(pk, buffer, i);
    }

private:
    template <class Buffer>
    void PackOne(msgpack::packer<Buffer> &pk, Buffer &buffer, size_t i) const
    {
        const TRpcValue &value = m_values[i];
        // Each case writes the msgpack form the decoder accepts for that declared type. A currency
        // goes as its raw 64-bit integer, a date-time as a double, and a null packet or null JSON
        // object as nil.
        switch (RpcTypeOf(value)) {
        case TRpcType::Int32:
            pk.pack_int32(std::get<qint32>(value));
            return;
        case TRpcType::Int64:
            pk.pack_int64(std::get<qint64>(value));
            return;
        case TRpcType::Text:
            // The length header goes through the packer and the body through buffer.Body. The
            // counting pass can thus mark a large text as shareable, and a gathered frame can
            // share it instead of copying it.
            pk.pack_str(uint32_t(m_utf8[i].size()));
            buffer.Body(m_utf8[i]);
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
            buffer.Body(*packet);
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
            buffer.Body(m_utf8[i]);
            return;
        }
    }

    std::span<const TRpcValue> m_values;
    std::vector<QByteArray> m_utf8;
};

template <class Fn>
TCountingBuffer MeasureFrame(Fn &pack, uint32_t maxFrameBytes)
{
    // Throws before anything is allocated when the payload exceeds the limit. The returned count
    // also tells how many of those bytes are large bodies that a gathered frame would share.
    TCountingBuffer counter;
    {
        msgpack::packer<TCountingBuffer> pk(counter);
        pack(pk, counter);
    }
    if (counter.size > maxFrameBytes)
        throw ETransportError(QStringLiteral("A frame of %1 bytes exceeds the limit of %2 bytes.")
                                  .arg(counter.size)
                                  .arg(maxFrameBytes));
    return counter;
}

void WriteHeader(char *header, size_t payloadBytes)
{
    // Little-endian length: a 300-byte payload (0x12C) gives the bytes 0x2C, 0x01, 0x00, 0x00.
    // counter.size already passed the uint32_t limit, so the cast loses nothing.
    const auto length = uint32_t(payloadBytes);
    for (int i = 0; i < RpcFrameHeaderBytes; ++i)
        header[i] = char((length >> (8 * i)) & 0xFF);
}

// `pack(packer, buffer)` runs twice: once to measure, once to write. With `room`, the
// frame is written into that buffer when nothing else holds it any more and it is large
// enough, and `room` keeps the new frame for the next time.
template <class Fn>
QByteArray BuildFrame(Fn &&pack, uint32_t maxFrameBytes, QByteArray *room = nullptr)
{
    const TCountingBuffer counter = MeasureFrame(pack, maxFrameBytes);
    const auto size = qsizetype(RpcFrameHeaderBytes + counter.size);
    QByteArray frame;
    // A room buffer still shared with a frame that has not been released fails isDetached and is
    // left alone. Only an unshared buffer with enough capacity is taken over and resized within
    // that capacity.
    if (room && room->isDetached() && room->capacity() >= size) {
        frame = std::move(*room);
        frame.resize(size);
    } else {
        frame = RpcUninitializedBytes(size);
    }
    WriteHeader(frame.data(), counter.size);
    TFixedBuffer buffer{frame.data() + RpcFrameHeaderBytes};
    msgpack::packer<TFixedBuffer> pk(buffer);
    pack(pk, buffer);
    // room keeps a second reference to the returned frame, so it turns detached only once the
    // caller's copy is gone. Example: a 1 MiB reply is kept, and a later 800 KiB reply reuses it
    // after the first is released. A frame above RpcReusedFrameBytes empties room, so no huge
    // buffer stays held.
    if (room)
        *room = size <= RpcReusedFrameBytes ? frame : QByteArray();
    return frame;
}

template <class Fn>
TRpcOutgoingFrame BuildGatheredFrame(Fn &&pack, uint32_t maxFrameBytes)
{
    const TCountingBuffer counter = MeasureFrame(pack, maxFrameBytes);
    TRpcOutgoingFrame frame;
    QByteArray &written = frame.Written();
    // The written part holds the header and every byte except the shared bodies. The header still
    // states the full payload size, so the receiver reads the shared bodies as part of the same
    // frame.
    written.resize(qsizetype(RpcFrameHeaderBytes + counter.size - counter.shareable));
    WriteHeader(written.data(), counter.size);
    TGatherBuffer buffer{frame, written.data(), written.data() + RpcFrameHeaderBytes};
    msgpack::packer<TGatherBuffer> pk(buffer);
    pack(pk, buffer);
    return frame;
}

void CheckTypes(const TRpcMethod &method, std::span<const TRpcValue> values, bool reply)
{
    // For a request every parameter is expected in order; for a reply only the Var parameters,
    // then the result if the method declares one. `at` advances even past the end, so too few
    // values fail inside expect and too many fail on the final count. Example: params (In Int32,
    // Var Text), result Boolean; a reply [Text, Boolean] passes, while [Text, Boolean, Int32] ends
    // with at 2 against 3 values and throws.
    size_t at = 0;
    bool ok = true;
    auto expect = [&](TRpcType type) {
        ok = ok && at < values.size() && RpcTypeOf(values[at]) == type;
        ++at;
    };
    for (const TRpcParam &p : method.params) {
        if (!reply || p.direction == TRpcDirection::Var)
            expect(p.type);
    }
    if (reply && method.result)
        expect(*method.result);
    if (!ok || at != values.size())
        throw TESMORA_INTERNAL_ERROR(QStringLiteral("values do not match the parameters of %1")
                                         .arg(QLatin1StringView(method.name)));
}

auto ExecutePacker(const TRpcMethod &method, const TEncodedValues &values, QByteArrayView requestIdentity)
{
    // The length is checked before any packing. The lambda holds method and values by reference
    // and the identity as a view, so it must run while the caller's objects live, as it does
    // inside the encoders.
    if (requestIdentity.size() > qsizetype(RpcMaxRequestIdentityBytes))
        throw TESMORA_INTERNAL_ERROR(QStringLiteral("a request identity of %1 bytes").arg(requestIdentity.size()));
    return [&method, &values, requestIdentity](auto &pk, auto &buffer) {
        // Without an identity this is the three-element frame. The identity is written with
        // pack_bin_body, which goes through write, so it is always copied and never shared.
        pk.pack_array(requestIdentity.isEmpty() ? 3 : 4);
        pk.pack_int(int(TRpcMessageKind::Execute));
        pk.pack_int(method.number);
        values.Pack(pk, buffer);
        if (!requestIdentity.isEmpty()) {
            pk.pack_bin(uint32_t(requestIdentity.size()));
            pk.pack_bin_body(requestIdentity.data(), uint32_t(requestIdentity.size()));
        }
    };
}

QString MethodText(const TRpcMethod &method)
{
    return QLatin1StringView(ServerClassName) + u'.' + QLatin1StringView(method.name);
}

} // namespace

QByteArray EncodeRpcPrepare(const TRpcMethod &method, uint32_t maxFrameBytes)
{
    // Command text and signature are packed with pack_str_body through write, so even a
    // gathered-style buffer would copy them; Prepare frames are never gathered anyway.
    const QByteArray text = MethodText(method).toUtf8();
    const QByteArray signature = RpcSignature(method);
    return BuildFrame(
        [&](auto &pk, auto &) {
            pk.pack_array(3);
            pk.pack_int(int(TRpcMessageKind::Prepare));
            pk.pack_str(uint32_t(text.size()));
            pk.pack_str_body(text.constData(), uint32_t(text.size()));
            pk.pack_str(uint32_t(signature.size()));
            pk.pack_str_body(signature.constData(), uint32_t(signature.size()));
        },
        maxFrameBytes);
}

QByteArray EncodeRpcExecute(const TRpcMethod &method, const std::vector<TRpcValue> &params, uint32_t maxFrameBytes,
                            QByteArrayView requestIdentity)
{
    // Types are checked before encoding and sizes before measuring, so a mismatched or oversized
    // value raises before any frame memory is allocated.
    CheckTypes(method, params, false);
    const TEncodedValues values(params);
    values.CheckSizes(maxFrameBytes);
    return BuildFrame(ExecutePacker(method, values, requestIdentity), maxFrameBytes);
}

TRpcOutgoingFrame EncodeRpcExecuteGathered(const TRpcMethod &method, std::span<const TRpcValue> params,
                                           uint32_t maxFrameBytes, QByteArrayView requestIdentity)
{
    CheckTypes(method, params, false);
    const TEncodedValues values(params);
    values.CheckSizes(maxFrameBytes);
    return BuildGatheredFrame(ExecutePacker(method, values, requestIdentity), maxFrameBytes);
}

QByteArray EncodeRpcPrepared(const TRpcMethod &method)
{
    // Prepared and Error frames carry no caller values and are measured against the global frame
    // limit, not a caller's.
    return BuildFrame(
        [&](auto &pk, auto &) {
            pk.pack_array(2);
            pk.pack_int(int(TRpcMessageKind::Prepared));
            pk.pack_int(method.number);
        },
        TesmoraLimits::MaxFrameBytes);
}

QByteArray EncodeRpcReturned(const TRpcMethod &method, const std::vector<TRpcValue> &replyValues,
                             uint32_t maxFrameBytes)
{
    return EncodeRpcReturned(method, replyValues, nullptr, maxFrameBytes);
}

QByteArray EncodeRpcReturned(const TRpcMethod &method, const std::vector<TRpcValue> &replyValues, QByteArray *room,
                             uint32_t maxFrameBytes)
{
    // With reply set, only Var parameters and then the result are expected, matching the order
    // RpcReplyValues produces.
    CheckTypes(method, replyValues, true);
    const TEncodedValues values(replyValues);
    values.CheckSizes(maxFrameBytes);
    return BuildFrame(
        [&](auto &pk, auto &buffer) {
            pk.pack_array(2);
            pk.pack_int(int(TRpcMessageKind::Returned));
            values.Pack(pk, buffer);
        },
        maxFrameBytes, room);
}

QByteArray EncodeRpcError(const QString &message, bool closing)
{
    QByteArray text = message.toUtf8();
    if (size_t(text.size()) > RpcMaxErrorBytes)
        text.truncate(qsizetype(RpcMaxErrorBytes)); // may cut a character; the reader decodes leniently
    return BuildFrame(
        [&](auto &pk, auto &) {
            pk.pack_array(3);
            pk.pack_int(int(TRpcMessageKind::Error));
            pk.pack_str(uint32_t(text.size()));
            pk.pack_str_body(text.constData(), uint32_t(text.size()));
            // The closing flag must be a boolean third element: the decoder refuses an Error frame
            // with anything else there.
            if (closing)
                pk.pack_true();
            else
                pk.pack_false();
        },
        TesmoraLimits::MaxFrameBytes);
}

std::vector<TRpcValue> RpcReplyValues(const TRpcMethod &method, const std::vector<TRpcValue> &params,
                                      const std::optional<TRpcValue> &result)
{
    std::vector<TRpcValue> values;
    // Declared parameters and given values are paired by index up to the shorter list, and only
    // the Var ones are kept. The result is appended only when the method declares one and a value
    // was given; a missing result then fails CheckTypes in EncodeRpcReturned.
    for (size_t i = 0; i < method.params.size() && i < params.size(); ++i) {
        if (method.params[i].direction == TRpcDirection::Var)
            values.push_back(params[i]);
    }
    if (method.result && result)
        values.push_back(*result);
    return values;
}
