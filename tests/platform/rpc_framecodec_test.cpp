// The frame codec: every method's parameters and replies survive the trip, and every
// kind of bad input is refused with a decode error instead of a crash or a giant
// allocation.
#include "platform/errors.h"
#include "platform/rpc/framecodec.h"
#include "platform/rpc/rpcerrors.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <algorithm>

namespace {

// A value of each type that differs from the type's default and probes its edges.
TRpcValue Sample(TRpcType type, int salt)
{
    // The salt picks the edge, so consecutive salts alternate ends of a range. For example, salt 0
    // gives Int32 max and salt 1 gives Int32 min plus one, and the same pattern holds for Int64.
    switch (type) {
    case TRpcType::Int32:
        return qint32(salt % 2 ? std::numeric_limits<qint32>::min() + salt : std::numeric_limits<qint32>::max() - salt);
    case TRpcType::Int64:
        return qint64(salt % 2 ? std::numeric_limits<qint64>::min() + salt : std::numeric_limits<qint64>::max() - salt);
    case TRpcType::Text:
        // Besides non-ASCII text and both quote marks, the string holds an embedded zero
        // character, so a codec that stopped at a zero would lose the tail after it.
        return QStringLiteral("账套 %1 'quote' \"dq\" \u0000 end").arg(salt);
    case TRpcType::Boolean:
        return salt % 2 == 0;
    case TRpcType::Packet:
        // Salt modulo three picks the packet kind: 0 gives a null packet, 1 an empty one, and 2
        // gives 300 bytes each equal to char(salt). Three consecutive salts therefore cover all
        // three kinds.
        return salt % 3 == 0 ? TRpcPacket() : TRpcPacket(QByteArray(salt % 3 == 1 ? 0 : 300, char(salt)));
    case TRpcType::Currency:
        // The raw value is large, negative and different for each salt, so sign and width both
        // have to survive.
        return TCurrency::fromRaw(-123456789012345 - salt);
    case TRpcType::DateTime:
        // Odd salts give a whole number of days, taking the integer path. Even salts add salt
        // seconds as a fraction of a day, for example 45123.5 + 2/86400 for salt 2.
        return salt % 2 ? 45123.0 : 45123.5 + salt / 86400.0; // whole days travel as integers
    case TRpcType::Object:
        // Odd salts send an empty object; even salts send one with an integer key and a text key.
        return salt % 2 ? TRpcJsonObject() : TRpcJsonObject(QJsonObject{{"salt", salt}, {"name", "x"}});
    }
    // Reached only for a type value outside the listed enumerators.
    return qint32(0);
}

// Strips the frame header from a frame. It first checks that the header's declared length equals
// the bytes that actually follow it. EXPECT is used rather than ASSERT, so a mismatch is reported
// and the bytes are still returned.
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

// Each method in the table is encoded as a request and as a reply, then decoded back and compared
// value by value.
TEST(RpcFrameCodec, EveryMethodsParametersAndReplySurviveTheTrip)
{
    for (const TRpcMethod &method : ServerMethodTable()) {
        SCOPED_TRACE(method.name);
        // Three salts, offset by parameter position, make packet parameters cycle through null,
        // empty and filled across the runs.
        for (int salt = 0; salt < 3; ++salt) {
            std::vector<TRpcValue> params;
            // The salt grows with the position, so neighbouring parameters of the same type get
            // different values.
            for (const TRpcParam &p : method.params)
                params.push_back(Sample(p.type, salt + int(params.size())));

            const QByteArray request = PayloadOf(EncodeRpcExecute(method, params));
            const TRpcMessage decoded = DecodeRpcRequest(request.constData(), size_t(request.size()));
            EXPECT_EQ(decoded.kind, TRpcMessageKind::Execute);
            // Comparing addresses requires the decoder to return the table's own entry for the
            // method number, not a copy.
            EXPECT_EQ(decoded.method, &method);
            EXPECT_EQ(decoded.values, params);

            std::optional<TRpcValue> result;
            // Only methods with a result get a sampled result; salt+7 keeps it apart from the
            // parameter values.
            if (method.result)
                result = Sample(*method.result, salt + 7);
            // The reply's value list is built from the parameters and result, and its length must
            // equal what the method declares as its reply count.
            const std::vector<TRpcValue> replyValues = RpcReplyValues(method, params, result);
            EXPECT_EQ(int(replyValues.size()), method.ReplyValueCount());
            const QByteArray reply = PayloadOf(EncodeRpcReturned(method, replyValues));
            // The reply is decoded against the method, so the method passed in decides how each
            // value is read.
            const TRpcMessage back = DecodeRpcReply(reply.constData(), size_t(reply.size()), method);
            EXPECT_EQ(back.kind, TRpcMessageKind::Returned);
            EXPECT_EQ(back.values, replyValues);
        }
    }
}

TEST(RpcFrameCodec, NullEmptyAndFilledPacketsStayDistinct)
{
    // This method's packet is its fifth parameter, index 4 in the value list.
    const TRpcMethod &method = *FindServerMethod(u"InterfaceApplyUpdates");
    // The three cases are null, empty, and two bytes beginning with a zero byte. The size is given
    // explicitly so the zero byte is kept.
    for (const TRpcPacket &packet : {TRpcPacket(), TRpcPacket(QByteArray()), TRpcPacket(QByteArray("\0x", 2))}) {
        const std::vector<TRpcValue> params{qint32(653), qint64(7), qint32(1), qint32(2), packet};
        const QByteArray payload = PayloadOf(EncodeRpcExecute(method, params));
        const TRpcMessage decoded = DecodeRpcRequest(payload.constData(), size_t(payload.size()));
        const TRpcPacket &back = std::get<TRpcPacket>(decoded.values[4]);
        // Null and empty must not collapse into one another, so presence is compared before the
        // contents.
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
    // For a prepare message, errorText carries the method's qualified name.
    EXPECT_EQ(decoded.errorText, QStringLiteral("TServerMethodsBase.InterfaceGerLastManufactureOrder_PlanFinishDays"));
    // The signature lists each parameter's direction and type in order, with the result type after
    // the arrow.
    EXPECT_EQ(RpcSignature(method),
              QByteArray("Var Int32,In Int64,In Int32,In Int32,Var Int64,Var Currency,Var Int32->Boolean"));

    // The second argument to EncodeRpcError comes back on the decoded reply as `closing`.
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
    // Each row checks one length against one limit. A length equal to the limit is accepted, one
    // past it is refused, zero is refused, and 0xFFFFFFFF is refused without wrapping around.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        // The header is written low byte first. For example, a length of 65 becomes the bytes 65,
        // 0, 0, 0.
        const char header[4] = {char(c.length & 0xFF), char((c.length >> 8) & 0xFF), char((c.length >> 16) & 0xFF),
                                char(c.length >> 24)};
        // An accepted header yields the length itself.
        if (c.accepted)
            EXPECT_EQ(RpcFramePayloadLength(header, c.max), c.length);
        else
            EXPECT_THROW(RpcFramePayloadLength(header, c.max), EDecodeError);
    }
}

TEST(RpcFrameCodec, OversizedFramesAreRefusedBeforeSending)
{
    const TRpcMethod &method = *FindServerMethod(u"InterfaceApplyUpdates");
    // Only the trailing packet varies between calls, so any change in payload size comes from the
    // packet alone.
    const auto params = [](QByteArray bytes) {
        return std::vector<TRpcValue>{qint32(653), qint64(1), qint32(1), qint32(1), TRpcPacket(std::move(bytes))};
    };
    // Probe a small limit exactly: find the largest packet that fits, then one byte more.
    const QByteArray empty = EncodeRpcExecute(method, params(QByteArray()));
    const uint32_t max = 200;
    // The room is the number of bytes the packet may add. If the empty payload were 20 bytes, a
    // 200-byte limit would leave 180.
    const qsizetype room = qsizetype(max) - (empty.size() - RpcFrameHeaderBytes);
    // A bin of up to 255 bytes has the same two-byte head as an empty one.
    const qsizetype fits = room;
    // The head-size assumption in the comment above holds only below 256 bytes. At 256 or more the
    // bin head grows and the arithmetic no longer matches.
    ASSERT_LT(fits, 256);
    // A packet that exactly fills the room yields a frame of exactly the limit plus the header.
    EXPECT_EQ(EncodeRpcExecute(method, params(QByteArray(fits, 'x')), max).size(), max + RpcFrameHeaderBytes);
    // The encoder refuses with ETransportError, not a decode error, when the payload would exceed
    // the limit.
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
    // A valid request used to make the trailing-bytes and truncated rows.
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
        {"execute with five items", Hex("9502" "29" "91a161" "c40141" "c0")},
        {"request identity is a text", Hex("9402" "29" "91a161" "a141")},
        {"request identity is empty", Hex("9402" "29" "91a161" "c400")},
        {"request identity past 64 bytes", Hex("9402" "29" "91a161" "c441") + QByteArray(65, 'x')},
    };
    // Every row must end in EDecodeError. This includes the rows announcing billions of items or
    // gigabytes of bytes, whose counts must be refused against the few bytes actually present.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(DecodeRpcRequest(c.payload.constData(), size_t(c.payload.size())), EDecodeError);
    }
}

TEST(RpcFrameCodec, AnExecuteCarriesItsRequestIdentityOrNone)
{
    const TRpcMethod &echo = *FindServerMethod(u"ServerTest3");
    // Each row is an identity to send; an empty identity means none.
    const struct {
        const char *what;
        QByteArray identity;
    } cases[] = {
        {"none: the three-element frame every server reads", QByteArray()},
        {"one byte", QByteArrayLiteral("\x01")},
        {"sixteen bytes, as the call layer makes them", QByteArray(16, '\xab')},
        {"the longest", QByteArray(int(RpcMaxRequestIdentityBytes), 'z')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<TRpcValue> params{QStringLiteral("hi")};
        // The identity is passed explicitly, together with the full frame limit.
        const QByteArray whole = PayloadOf(EncodeRpcExecute(echo, params, TesmoraLimits::MaxFrameBytes, c.identity));
        // An empty identity is left out entirely, keeping the three-element message. Any other
        // identity adds a fourth element.
        EXPECT_EQ(uint8_t(whole[0]), c.identity.isEmpty() ? 0x93 : 0x94);
        const TRpcMessage decoded = DecodeRpcRequest(whole.constData(), size_t(whole.size()));
        // The identity is returned byte for byte, and an empty one comes back empty.
        EXPECT_EQ(decoded.requestIdentity, c.identity);
        ASSERT_EQ(decoded.values.size(), 1u);
        EXPECT_EQ(std::get<QString>(decoded.values[0]), QStringLiteral("hi"));
        // The gathered frame a client sends is the same bytes.
        EXPECT_EQ(PayloadOf(EncodeRpcExecuteGathered(echo, params, TesmoraLimits::MaxFrameBytes, c.identity).Joined()),
                  whole);
    }
    // An identity one byte past the maximum is refused when encoding, with EAppError rather than a
    // decode error.
    EXPECT_THROW(EncodeRpcExecute(echo, {QStringLiteral("hi")}, TesmoraLimits::MaxFrameBytes,
                                  QByteArray(int(RpcMaxRequestIdentityBytes) + 1, 'z')),
                 EAppError);
}

TEST(RpcFrameCodec, ValuesOutsideTheirTypeAreRefused)
{
    // ServerGetUnassignedParentPaymentAmount: Var Int32, In Int64, In Int32, In Int64, Var Currency.
    // Each row replaces one parameter of a valid request.
    struct Case {
        const char *name;
        // Index of the parameter whose encoded bytes this row replaces.
        int ordinal;
        // Raw encoded bytes put in place of that parameter.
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
    // One-byte items that the valid request below accepts for every parameter.
    QByteArray items[5] = {Hex("01"), Hex("02"), Hex("03"), Hex("04"), Hex("05")};
    // The method's number is appended as a single raw byte between the fixed head bytes.
    const QByteArray head = Hex("9302") + char(method.number) + Hex("95");
    {
        // The control case shows that the head and items decode. Any failure below therefore comes
        // from the replaced value alone.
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
    // A well-formed reply read against its own method decodes, which shows the failures below come
    // from the mismatch.
    EXPECT_EQ(std::get<qint32>(DecodeRpcReply(returned.constData(), size_t(returned.size()), version).values[0]), 653);

    struct Case {
        const char *name;
        QByteArray payload;
        // The method the reply is read against, which may differ from the one that produced it.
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
        // Each mismatch in kind, count, flag, type or value must end in EDecodeError.
        EXPECT_THROW(DecodeRpcReply(c.payload.constData(), size_t(c.payload.size()), *c.expected), EDecodeError);
    }
}

namespace {

// Values for every parameter of `method` (Sample's), with the packet at `ordinal` (a
// parameter, or the result at ordinal == parameter count) holding `bytes` and every
// other packet null or a few bytes.
std::vector<TRpcValue> WithPacketAt(const TRpcMethod &method, size_t ordinal, const QByteArray &bytes, int salt)
{
    // The index of the next value is values.size() before each push. When ordinal equals the
    // parameter count, no parameter matches, so every packet stays small.
    std::vector<TRpcValue> values;
    for (const TRpcParam &p : method.params) {
        const size_t i = values.size();
        if (i == ordinal)
            values.push_back(TRpcPacket(bytes));
        else if (p.type == TRpcType::Packet)
            values.push_back(i % 2 ? TRpcPacket() : TRpcPacket(QByteArray(3, 'p')));
        else
            values.push_back(Sample(p.type, salt + int(i)));
    }
    return values;
}

// Every position where a method carries a packet: parameters, then the result.
std::vector<size_t> PacketOrdinals(const TRpcMethod &method)
{
    // Collects packet parameter indexes first, then the parameter count itself when the result is
    // a packet.
    std::vector<size_t> ordinals;
    for (size_t i = 0; i < method.params.size(); ++i) {
        if (method.params[i].type == TRpcType::Packet)
            ordinals.push_back(i);
    }
    // An empty optional result compares unequal to Packet, so methods with no result add nothing.
    if (method.result == TRpcType::Packet)
        ordinals.push_back(method.params.size());
    return ordinals;
}

bool Inside(const QByteArray &bytes, const char *begin, qsizetype size)
{
    // True when the array's bytes lie wholly within [begin, begin+size). That means the array
    // points into that buffer rather than holding a copy.
    return bytes.constData() >= begin && bytes.constData() + bytes.size() <= begin + size;
}

} // namespace

TEST(RpcFrameCodec, ALargePacketTakesThePayloadOverAndReadsAsACopyWould)
{
    // Every method and every place a packet can be, with values after the packet (texts,
    // integers, the result) that must survive the end of the payload being cut behind it.
    // A small threshold keeps the packets small; the real one is exercised by the transport.
    constexpr qsizetype takeFrom = 16;
    // At 1000 bytes the packet is far above the 16-byte threshold and takes up most of each
    // payload.
    const QByteArray big(1000, 'B');
    for (const TRpcMethod &method : ServerMethodTable()) {
        for (const size_t ordinal : PacketOrdinals(method)) {
            SCOPED_TRACE(testing::Message() << method.name << " packet " << ordinal);
            std::vector<TRpcValue> params = WithPacketAt(method, ordinal, big, int(ordinal));
            std::optional<TRpcValue> result;
            // The result is the large packet only when the ordinal is the result's position;
            // otherwise it is an ordinary sample.
            if (method.result)
                result = ordinal == method.params.size() ? TRpcValue(TRpcPacket(big)) : Sample(*method.result, 5);
            const bool inParams = ordinal < method.params.size();
            if (inParams) {
                QByteArray request = PayloadOf(EncodeRpcExecute(method, params));
                // The address and size are captured before the move, because the moved-from array
                // no longer describes the buffer.
                const char *begin = request.constData();
                const qsizetype size = request.size();
                // The rvalue overload lets the decoder keep a large packet inside the payload's
                // own buffer.
                const TRpcMessage decoded = DecodeRpcRequest(std::move(request), takeFrom);
                EXPECT_EQ(decoded.values, params);
                // The packet's data must lie inside the original payload, showing that it was not
                // copied.
                EXPECT_TRUE(Inside(*std::get<TRpcPacket>(decoded.values[ordinal]), begin, size))
                    << "the packet keeps the payload's buffer";
            }
            const std::vector<TRpcValue> replyValues = RpcReplyValues(method, params, result);
            QByteArray reply = PayloadOf(EncodeRpcReturned(method, replyValues));
            const char *begin = reply.constData();
            const qsizetype size = reply.size();
            const TRpcMessage back = DecodeRpcReply(std::move(reply), method, takeFrom);
            EXPECT_EQ(back.values, replyValues);
            // The check runs only when the large packet is the result or a Var parameter.
            const bool readBack = !inParams || method.params[ordinal].direction == TRpcDirection::Var;
            if (readBack) {
                bool taken = false;
                for (const TRpcValue &v : back.values) {
                    // Matching big's size picks out the large packet, because every other packet
                    // here is null, 3 bytes or at most 300 bytes.
                    if (const auto *p = std::get_if<TRpcPacket>(&v); p && *p && (*p)->size() == big.size())
                        taken = taken || Inside(**p, begin, size);
                }
                EXPECT_TRUE(taken);
            }
        }
    }
}

TEST(RpcFrameCodec, OnlyAPacketFillingMostOfAnUnsharedPayloadIsTaken)
{
    // SaveBaseData: ..., In Packet (3), In Packet (4), Var Text, Var Text, In Int32.
    const TRpcMethod &method = *FindServerMethod(u"SaveBaseData");
    // Builds an unshared payload for any pair of packets, with texts and an integer after them.
    const auto request = [&](const TRpcPacket &first, const TRpcPacket &second) {
        return PayloadOf(EncodeRpcExecute(method, {qint32(653), qint64(1), qint32(2), first, second,
                                                   QStringLiteral("after"), QStringLiteral("packets"), qint32(9)}));
    };
    const QByteArray big(1000, 'x');
    struct Case {
        const char *name;
        TRpcPacket first, second;
        qsizetype takeFrom;
        // Whether a non-empty packet is expected to point into the payload's buffer.
        bool taken;
    } cases[] = {
        {"at the threshold", big, QByteArray("y"), 1000, true},
        {"one byte under the threshold", big, QByteArray("y"), 1001, false},
        {"two packets, neither half the payload", QByteArray(600, 'a'), QByteArray(600, 'b'), 16, false},
        {"the second packet is the large one", QByteArray(), big, 16, true},
        {"an empty packet is never taken", QByteArray(), QByteArray(), 0, false},
        {"nor a null one", TRpcPacket(), TRpcPacket(), 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray payload = request(c.first, c.second);
        const char *begin = payload.constData();
        const qsizetype size = payload.size();
        const TRpcMessage decoded = DecodeRpcRequest(std::move(payload), c.takeFrom);
        EXPECT_EQ(std::get<TRpcPacket>(decoded.values[3]), c.first);
        EXPECT_EQ(std::get<TRpcPacket>(decoded.values[4]), c.second);
        // Values after the packets must still read correctly once a packet has taken the buffer.
        EXPECT_EQ(std::get<QString>(decoded.values[5]), QStringLiteral("after"));
        EXPECT_EQ(std::get<QString>(decoded.values[6]), QStringLiteral("packets"));
        EXPECT_EQ(std::get<qint32>(decoded.values[7]), 9);
        bool taken = false;
        for (int i : {3, 4}) {
            const TRpcPacket &p = std::get<TRpcPacket>(decoded.values[size_t(i)]);
            // Only a non-empty packet lying in the original buffer counts as taken.
            taken = taken || (p && !p->isEmpty() && Inside(*p, begin, size));
        }
        EXPECT_EQ(taken, c.taken);
    }

    // A payload another array still shares is copied from, never cut: the other array
    // keeps every byte.
    const QByteArray shared = request(big, TRpcPacket());
    // Built from a pointer and a size, this array owns a separate copy, so it can detect any
    // change to shared's bytes.
    const QByteArray before = QByteArray(shared.constData(), shared.size());
    // The temporary shares shared's buffer, so the payload handed over is still held elsewhere.
    const TRpcMessage decoded = DecodeRpcRequest(QByteArray(shared), 16);
    EXPECT_EQ(std::get<TRpcPacket>(decoded.values[3]), TRpcPacket(big));
    EXPECT_EQ(shared, before);
    // The packet lies outside the shared buffer, showing that it was copied.
    EXPECT_FALSE(Inside(*std::get<TRpcPacket>(decoded.values[3]), shared.constData(), shared.size()));
}

TEST(RpcFrameCodec, GatheredFramesSendLargeBodiesFromTheirOwnBuffers)
{
    // Bodies at this size are the ones a gathered frame sends from their own buffers.
    const qsizetype large = TRpcOutgoingFrame::SharedBodyBytes;
    for (const TRpcMethod &method : ServerMethodTable()) {
        SCOPED_TRACE(method.name);
        std::vector<TRpcValue> params;
        for (const TRpcParam &p : method.params) {
            // Each position gets its own fill letter, and packets also differ in size by position.
            // No two packets can be mistaken for one another.
            const char fill = char('a' + params.size());
            if (p.type == TRpcType::Packet)
                params.push_back(TRpcPacket(QByteArray(large + qsizetype(params.size()), fill)));
            else if (p.type == TRpcType::Text && params.size() % 2 == 1)
                params.push_back(QString(large, QChar(u'é')));
            else
                params.push_back(Sample(p.type, int(params.size())));
        }
        const QByteArray whole = EncodeRpcExecute(method, params);
        const TRpcOutgoingFrame gathered = EncodeRpcExecuteGathered(method, params);
        // The gathered frame must have the same size and bytes as the single-buffer encoding.
        EXPECT_EQ(gathered.Size(), whole.size());
        EXPECT_EQ(gathered.Joined(), whole);
        // Each packet goes out from the caller's own bytes.
        const auto pieces = gathered.Pieces();
        for (const TRpcValue &v : params) {
            if (const auto *p = std::get_if<TRpcPacket>(&v)) {
                // A piece whose address and size equal the packet's shows that the caller's bytes
                // are sent without a copy.
                EXPECT_TRUE(std::any_of(pieces.begin(), pieces.end(), [&](const TRpcByteSpan &s) {
                    return s.data == (*p)->constData() && s.size == (*p)->size();
                }));
            }
        }
    }
    // The limit holds for gathered frames too, before anything is built.
    const TRpcMethod &method = *FindServerMethod(u"InterfaceApplyUpdates");
    const std::vector<TRpcValue> params{qint32(653), qint64(1), qint32(1), qint32(1), TRpcPacket(QByteArray(large, 'x'))};
    // The exact payload size of this request, used as the limit so it fits with no room to spare.
    const auto size = uint32_t(EncodeRpcExecute(method, params).size() - RpcFrameHeaderBytes);
    EXPECT_EQ(EncodeRpcExecuteGathered(method, params, size).Size(), size + RpcFrameHeaderBytes);
    // One byte less than the exact size is refused with ETransportError.
    EXPECT_THROW(EncodeRpcExecuteGathered(method, params, size - 1), ETransportError);
}

TEST(RpcFrameCodec, AReplyBufferIsReusedOnlyOnceNothingElseHoldsIt)
{
    const TRpcMethod &method = *FindServerMethod(u"InterfaceGetModuleTableData"); // Var Int32 ... -> Packet
    const auto values = [](char fill) {
        // Packets of 100000 bytes make the reply buffer worth reusing.
        return std::vector<TRpcValue>{qint32(654), TRpcPacket(QByteArray(100000, fill))};
    };
    // Starts empty; each encode with it leaves the reply's buffer here for the next one.
    QByteArray room;
    const QByteArray first = EncodeRpcReturned(method, values('1'), &room);
    // Encoding with the room yields the same bytes as encoding without it.
    EXPECT_EQ(first, EncodeRpcReturned(method, values('1')));
    {
        // The first reply is still held (a socket still sending it): the second gets new room.
        const QByteArray second = EncodeRpcReturned(method, values('2'), &room);
        EXPECT_EQ(first, EncodeRpcReturned(method, values('1')));
        EXPECT_EQ(second, EncodeRpcReturned(method, values('2')));
        // The second reply cannot reuse the first's buffer while `first` still holds it.
        EXPECT_NE(second.constData(), first.constData());
    }
    // The room alone holds the second reply's buffer now; held once more, it is not reused.
    const char *buffer = room.constData();
    {
        // This copy shares the room's buffer, so the room is no longer its sole holder.
        const QByteArray held = room;
        const QByteArray third = EncodeRpcReturned(method, values('3'), &room);
        EXPECT_NE(third.constData(), buffer) << "the room was still held";
        // The held copy still reads as the second reply, so its bytes were not overwritten.
        EXPECT_EQ(held, EncodeRpcReturned(method, values('2')));
    }
    // The held copy is gone by this point, and the room is the only holder of its buffer.
    buffer = room.constData();
    const QByteArray fourth = EncodeRpcReturned(method, values('4'), &room);
    EXPECT_EQ(fourth.constData(), buffer) << "a free room is written in place";
    EXPECT_EQ(fourth, EncodeRpcReturned(method, values('4')));
    const QByteArray payload = PayloadOf(fourth);
    // The reply written in place decodes to the values that were encoded.
    EXPECT_EQ(DecodeRpcReply(payload.constData(), size_t(payload.size()), method).values, values('4'));
}
