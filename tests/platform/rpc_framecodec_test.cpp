// The frame codec: every method's parameters and replies survive the trip, and every
// kind of bad input is refused with a decode error instead of a crash or a giant
// allocation.
#include "platform/errors.h"
#include "platform/rpc/framecodec.h"
#include "platform/rpc/rpcerrors.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace {

// A value of each type that differs from the type's default and probes its edges.
TRpcValue Sample(TRpcType type, int salt)
{
    switch (type) {
    case TRpcType::Int32:
        return qint32(salt % 2 ? std::numeric_limits<qint32>::min() + salt : std::numeric_limits<qint32>::max() - salt);
    case TRpcType::Int64:
        return qint64(salt % 2 ? std::numeric_limits<qint64>::min() + salt : std::numeric_limits<qint64>::max() - salt);
    case TRpcType::Text:
        return QStringLiteral("账套 %1 'quote' \"dq\" \u0000 end").arg(salt);
    case TRpcType::Boolean:
        return salt % 2 == 0;
    case TRpcType::Packet:
        return salt % 3 == 0 ? TRpcPacket() : TRpcPacket(QByteArray(salt % 3 == 1 ? 0 : 300, char(salt)));
    case TRpcType::Currency:
        return TCurrency::fromRaw(-123456789012345 - salt);
    case TRpcType::DateTime:
        return salt % 2 ? 45123.0 : 45123.5 + salt / 86400.0; // whole days travel as integers
    case TRpcType::Object:
        return salt % 2 ? TRpcJsonObject() : TRpcJsonObject(QJsonObject{{"salt", salt}, {"name", "x"}});
    }
    return qint32(0);
}

QByteArray PayloadOf(const QByteArray &frame)
{
    EXPECT_GE(frame.size(), RpcFrameHeaderBytes);
    EXPECT_EQ(RpcFramePayloadLength(frame.constData()), uint32_t(frame.size() - RpcFrameHeaderBytes));
    return frame.mid(RpcFrameHeaderBytes);
}

QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

} // namespace

TEST(RpcFrameCodec, EveryMethodsParametersAndReplySurviveTheTrip)
{
    for (const TRpcMethod &method : ServerMethodTable()) {
        SCOPED_TRACE(method.name);
        for (int salt = 0; salt < 3; ++salt) {
            std::vector<TRpcValue> params;
            for (const TRpcParam &p : method.params)
                params.push_back(Sample(p.type, salt + int(params.size())));

            const QByteArray request = PayloadOf(EncodeRpcExecute(method, params));
            const TRpcMessage decoded = DecodeRpcRequest(request.constData(), size_t(request.size()));
            EXPECT_EQ(decoded.kind, TRpcMessageKind::Execute);
            EXPECT_EQ(decoded.method, &method);
            EXPECT_EQ(decoded.values, params);

            std::optional<TRpcValue> result;
            if (method.result)
                result = Sample(*method.result, salt + 7);
            const std::vector<TRpcValue> replyValues = RpcReplyValues(method, params, result);
            EXPECT_EQ(int(replyValues.size()), method.ReplyValueCount());
            const QByteArray reply = PayloadOf(EncodeRpcReturned(method, replyValues));
            const TRpcMessage back = DecodeRpcReply(reply.constData(), size_t(reply.size()), method);
            EXPECT_EQ(back.kind, TRpcMessageKind::Returned);
            EXPECT_EQ(back.values, replyValues);
        }
    }
}

TEST(RpcFrameCodec, NullEmptyAndFilledPacketsStayDistinct)
{
    const TRpcMethod &method = *FindServerMethod(u"InterfaceApplyUpdates");
    for (const TRpcPacket &packet : {TRpcPacket(), TRpcPacket(QByteArray()), TRpcPacket(QByteArray("\0x", 2))}) {
        const std::vector<TRpcValue> params{qint32(653), qint64(7), qint32(1), qint32(2), packet};
        const QByteArray payload = PayloadOf(EncodeRpcExecute(method, params));
        const TRpcMessage decoded = DecodeRpcRequest(payload.constData(), size_t(payload.size()));
        const TRpcPacket &back = std::get<TRpcPacket>(decoded.values[4]);
        EXPECT_EQ(back.has_value(), packet.has_value());
        if (packet) {
            EXPECT_EQ(*back, *packet);
        }
    }
}

TEST(RpcFrameCodec, PrepareNamesTheMethodAndItsSignature)
{
    const TRpcMethod &method = *FindServerMethod(u"InterfaceGerLastManufactureOrder_PlanFinishDays");
    const QByteArray payload = PayloadOf(EncodeRpcPrepare(method));
    const TRpcMessage decoded = DecodeRpcRequest(payload.constData(), size_t(payload.size()));
    EXPECT_EQ(decoded.kind, TRpcMessageKind::Prepare);
    EXPECT_EQ(decoded.method, &method);
    EXPECT_EQ(decoded.signature, RpcSignature(method));
    EXPECT_EQ(decoded.errorText, QStringLiteral("TServerMethodsBase.InterfaceGerLastManufactureOrder_PlanFinishDays"));
    EXPECT_EQ(RpcSignature(method),
              QByteArray("Var Int32,In Int64,In Int32,In Int32,Var Int64,Var Currency,Var Int32->Boolean"));

    const QByteArray error = PayloadOf(EncodeRpcError(QStringLiteral("拒绝"), true));
    const TRpcMessage refused = DecodeRpcReply(error.constData(), size_t(error.size()), method);
    EXPECT_EQ(refused.kind, TRpcMessageKind::Error);
    EXPECT_EQ(refused.errorText, QStringLiteral("拒绝"));
    EXPECT_TRUE(refused.closing);
}

TEST(RpcFrameCodec, FrameLengthIsCheckedAtTheLimitAndOnePast)
{
    struct Case {
        uint32_t length;
        uint32_t max;
        bool accepted;
    } cases[] = {
        {64, 64, true},
        {65, 64, false},
        {1, 64, true},
        {0, 64, false},
        {TesmoraLimits::MaxFrameBytes, TesmoraLimits::MaxFrameBytes, true},
        {TesmoraLimits::MaxFrameBytes + 1, TesmoraLimits::MaxFrameBytes, false},
        {0xFFFFFFFFu, TesmoraLimits::MaxFrameBytes, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        const char header[4] = {char(c.length & 0xFF), char((c.length >> 8) & 0xFF), char((c.length >> 16) & 0xFF),
                                char(c.length >> 24)};
        if (c.accepted)
            EXPECT_EQ(RpcFramePayloadLength(header, c.max), c.length);
        else
            EXPECT_THROW(RpcFramePayloadLength(header, c.max), EDecodeError);
    }
}

TEST(RpcFrameCodec, OversizedFramesAreRefusedBeforeSending)
{
    const TRpcMethod &method = *FindServerMethod(u"InterfaceApplyUpdates");
    const auto params = [](QByteArray bytes) {
        return std::vector<TRpcValue>{qint32(653), qint64(1), qint32(1), qint32(1), TRpcPacket(std::move(bytes))};
    };
    // Probe a small limit exactly: find the largest packet that fits, then one byte more.
    const QByteArray empty = EncodeRpcExecute(method, params(QByteArray()));
    const uint32_t max = 200;
    const qsizetype room = qsizetype(max) - (empty.size() - RpcFrameHeaderBytes);
    // A bin of up to 255 bytes has the same two-byte head as an empty one.
    const qsizetype fits = room;
    ASSERT_LT(fits, 256);
    EXPECT_EQ(EncodeRpcExecute(method, params(QByteArray(fits, 'x')), max).size(), max + RpcFrameHeaderBytes);
    EXPECT_THROW(EncodeRpcExecute(method, params(QByteArray(fits + 1, 'x')), max), ETransportError);

    // At the real limit the check comes before a byte is copied: the pages of this
    // array are never touched.
    const QByteArray huge(qsizetype(TesmoraLimits::MaxFrameBytes) + 1, Qt::Uninitialized);
    EXPECT_THROW(EncodeRpcExecute(method, params(huge)), ETransportError);
}

TEST(RpcFrameCodec, MalformedRequestsAreDecodeErrors)
{
    // Valid messages to mutate.
    const TRpcMethod &echo = *FindServerMethod(u"ServerTest3");
    const QByteArray execute = PayloadOf(EncodeRpcExecute(echo, {QStringLiteral("hi")}));

    struct Case {
        const char *name;
        QByteArray payload;
    } cases[] = {
        {"empty", QByteArray()},
        {"not msgpack", QByteArray("GET / HTTP/1.1\r\n\r\n")},
        {"a bare integer", Hex("01")},
        {"an empty array", Hex("90")},
        {"kind is a text", Hex("92a16101")},
        {"unknown kind", Hex("9363a16190")},
        {"a reply kind sent as request", Hex("9211" "90")},
        {"execute with too few items", Hex("9202")},
        {"method number 0", Hex("930200" "90")},
        {"method number past the table", Hex("930254" "90")},
        {"method number negative", Hex("9302ff" "90")},
        {"parameter list too short", Hex("930229" "90")},
        {"parameter list too long", Hex("930229" "92a161a162")},
        {"text parameter is an integer", Hex("930229" "9101")},
        {"trailing bytes", execute + Hex("c0")},
        {"truncated", execute.left(execute.size() - 1)},
        {"array announcing four billion items", Hex("dd" "ffffffff")},
        {"nested array announcing four billion items", Hex("9302" "29" "dd" "ffffffff")},
        {"string announcing four gigabytes", Hex("9302" "29" "91" "db" "ffffffff" "41")},
        {"bin announcing four gigabytes", Hex("9302" "29" "91" "c6" "ffffffff" "41")},
        {"map in place of the message", Hex("81a161a162")},
        {"deep nesting", QByteArray(100, char(0x91)) + Hex("01")},
        {"extension type", Hex("d40100")},
        {"prepare without signature", Hex("9201" "a3616263")},
        {"prepare name is binary", Hex("9301" "c40161" "a161")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(DecodeRpcRequest(c.payload.constData(), size_t(c.payload.size())), EDecodeError);
    }
}

TEST(RpcFrameCodec, ValuesOutsideTheirTypeAreRefused)
{
    // ServerGetUnassignedParentPaymentAmount: Var Int32, In Int64, In Int32, In Int64, Var Currency.
    // Each row replaces one parameter of a valid request.
    struct Case {
        const char *name;
        int ordinal;
        QByteArray value;
    } cases[] = {
        {"Int32 above its range", 0, Hex("ce80000000")},
        {"Int32 below its range", 0, Hex("d3ffffffff7fffffff")},
        {"Int64 above its range", 1, Hex("cf8000000000000000")},
        {"Int32 as a float", 2, Hex("cb3ff0000000000000")},
        {"Int64 as nil", 3, Hex("c0")},
        {"Currency as a text", 4, Hex("a131")},
    };
    const TRpcMethod &method = *FindServerMethod(u"ServerGetUnassignedParentPaymentAmount");
    QByteArray items[5] = {Hex("01"), Hex("02"), Hex("03"), Hex("04"), Hex("05")};
    const QByteArray head = Hex("9302") + char(method.number) + Hex("95");
    {
        QByteArray valid = head;
        for (const QByteArray &i : items)
            valid += i;
        EXPECT_NO_THROW(DecodeRpcRequest(valid.constData(), size_t(valid.size())));
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray payload = head;
        for (int i = 0; i < 5; ++i)
            payload += i == c.ordinal ? c.value : items[i];
        EXPECT_THROW(DecodeRpcRequest(payload.constData(), size_t(payload.size())), EDecodeError);
    }
}

TEST(RpcFrameCodec, RepliesAreReadAgainstTheMethodExecuted)
{
    const TRpcMethod &version = *FindServerMethod(u"GetVersionNo");     // result Int32
    const TRpcMethod &time = *FindServerMethod(u"ServerGetServerDateTime"); // result DateTime
    const QByteArray returned = PayloadOf(EncodeRpcReturned(version, {qint32(653)}));
    EXPECT_EQ(std::get<qint32>(DecodeRpcReply(returned.constData(), size_t(returned.size()), version).values[0]), 653);

    struct Case {
        const char *name;
        QByteArray payload;
        const TRpcMethod *expected;
    } cases[] = {
        {"a text read as a date-time",
         PayloadOf(EncodeRpcReturned(*FindServerMethod(u"ServerTest3"), {QStringLiteral("x")})), &time},
        {"prepared for another method", PayloadOf(EncodeRpcPrepared(time)), &version},
        {"a request sent as reply", PayloadOf(EncodeRpcPrepare(version)), &version},
        {"too many values", Hex("9211" "920101"), &version},
        {"error without its flag", Hex("9212a161"), &version},
        {"error with a non-text message", Hex("931201c3"), &version},
        {"a non-finite date-time", Hex("9211" "91" "cb7ff8000000000000"), &time},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(DecodeRpcReply(c.payload.constData(), size_t(c.payload.size()), *c.expected), EDecodeError);
    }
}
