// The wrappers' packing rules, what reaches the caller, and what a caller gets when the
// server cannot be reached or answers another version: never a success.
#include "platform/dataset/recordset.h"
#include "platform/packet/packetreader.h"
#include "platform/packet/packetwriter.h"
#include "platform/scram.h"
#include "server/accountsetcalls.h"
#include "server/approvalcalls.h"
#include "server/basedatacalls.h"
#include "server/moduledatacalls.h"
#include "server/ordercalls.h"
#include "server/planningcalls.h"
#include "server/supplychaincalls.h"
#include "tests/server/callrig.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds an active set with an Integer No of 1..rows and a Name of "<tag> <i>"; the appended rows
// stay in the change log, so a fresh set of 2 rows reports ChangeCount 2 until someone merges it.
std::unique_ptr<TClientDataSet> MakeDataSet(int rows, const QString &tag = QStringLiteral("row"))
{
    // Returned through unique_ptr, so each case owns its set and drops it when the case ends.
    auto ds = std::make_unique<TClientDataSet>();
    ds->FieldDefs().Add(QStringLiteral("No"), TFieldType::Integer);
    ds->FieldDefs().Add(QStringLiteral("Name"), TFieldType::WideString, 40);
    // CreateDataSet must come after the field definitions and before any Append, or the set has no
    // fields to fill.
    ds->CreateDataSet();
    for (int i = 1; i <= rows; ++i) {
        ds->Append();
        ds->Fields(0).SetAsInteger(i);
        ds->Fields(1).SetAsString(QStringLiteral("%1 %2").arg(tag).arg(i));
        // Post ends each Append, so the next row starts from Browse; a row left unposted would not
        // reach the loop's later rows or the change log.
        ds->Post();
    }
    return ds;
}

// A packet of rows that are plain data: with the change log merged away, PacketOf(3) holds three
// rows named "reply 1".."reply 3" and no pending changes.
QByteArray PacketOf(int rows, const QString &tag = QStringLiteral("reply"))
{
    auto ds = MakeDataSet(rows, tag);
    // Merging before encoding keeps the appended rows from travelling as inserts; the replies and
    // as-loaded packets compared against this must hold data only.
    ds->MergeChangeLog();
    return EncodePacket(*ds);
}

// A packed packet as the protocol writes it: the length word, then a level-9 zlib stream.
void ExpectPackedForm(const TRpcPacket &packet, const QByteArray &unpacked)
{
    // ASSERT rather than EXPECT: reading the header bytes below from a Null or short packet would
    // index past its end.
    ASSERT_TRUE(packet.has_value());
    // Six bytes is the least that holds the four-byte length word and the two zlib header bytes
    // checked next.
    ASSERT_GE(packet->size(), 6);
    // The length word is little-endian: an unpacked size of 300 (0x12C) arrives as 0x2C, 0x01,
    // 0x00, 0x00.
    const auto length = uint32_t(uint8_t((*packet)[0])) | uint32_t(uint8_t((*packet)[1])) << 8 |
                        uint32_t(uint8_t((*packet)[2])) << 16 | uint32_t(uint8_t((*packet)[3])) << 24;
    EXPECT_EQ(length, uint32_t(unpacked.size()));
    // Checked byte by byte, so a stream packed at another level fails here even though it would
    // still unpack.
    EXPECT_EQ(uint8_t((*packet)[4]), 0x78);
    EXPECT_EQ(uint8_t((*packet)[5]), 0xDA);
    // Unpacking and comparing with the original proves the content, not just the framing.
    EXPECT_EQ(DecompressVariantData(packet), TPacketVariant(unpacked));
}

// Routes "own" to the rig's server and "partner" to a second scripted server.
struct TPartnerRig : TCallRig {
    TScriptedServer partnerMethods;
    TRpcLoopbackServer partner{partnerMethods};

    TPartnerRig()
    {
        // Both the context's address and the connection's host name are "own", so every call that
        // is not sent to "partner" goes through the fault-injecting factory of the rig's server.
        context.CurrentServerAddress = QStringLiteral("own");
        context.ServerConnection.SetHostName(QStringLiteral("own"));
        // Only the own server gets the fault injection; the partner's streams come straight from
        // its loopback server.
        auto own = RpcFaultInjectingFactory(server.Factory(), faults);
        auto other = partner.Factory();
        context.ServerConnection.SetStreamFactory(
            [own, other](const QString &host, int port, const TRpcTimeouts &t) -> std::unique_ptr<TRpcStream> {
                // The factory decides by host alone: "partner" reaches the second server, any
                // other name the rig's own.
                return host == QStringLiteral("partner") ? other(host, port, t) : own(host, port, t);
            });
    }
};

} // namespace

namespace {

// Plays the server's side of both log-in steps for the keys of one password ("907"): the first
// message on the client's nonce, then for the account set's proof the server's final message
// when the proof holds. `first` may replace the first message (a server that breaks the
// exchange), given the client's nonce.
struct TScramPlayer {
    // 4096 is the count the valid first messages in the exchange test advertise as i=4096, so the
    // client is held to the same keys the player checks against.
    TScramKeys keys = TScramKeys::FromPassword(QStringLiteral("907"), 4096);
    // Left empty, the player answers with a well-formed first message; set, it lets a test send a
    // broken one built from the client's real nonce.
    std::function<QString(const QString &clientNonce, const TScramKeys &keys)> first;
    // Both messages are kept from the first step because the second step's proof is checked
    // against them.
    QString clientFirst, serverFirst;

    // Returns an answer only for the two log-in methods; nullopt leaves every other method to the
    // scripted server's usual text answer.
    std::optional<QString> Answer(const QString &method, const std::vector<TRpcValue> &values)
    {
        if (method == QLatin1StringView("ServerLogInBegin")) {
            // The fourth value carries the client's first message; mid(3) drops its
            // three-character header so the bare form can be parsed for the user and nonce.
            clientFirst = std::get<QString>(values[3]).mid(3);
            QString user, nonce;
            Scram::ParseClientFirstBare(clientFirst, user, nonce);
            // The nonce parsed from the client goes into the reply, so a valid reply extends
            // exactly the nonce this client sent.
            serverFirst = first ? first(nonce, keys) : Scram::ServerFirst(nonce, QStringLiteral("server"), keys);
            return serverFirst;
        }
        if (method == QLatin1StringView("ServerCheckDatabase")) {
            // Verify sees the same client-first and server-first texts the client used; a proof
            // made from another password or another exchange does not hold.
            const auto verified = Scram::Verify(keys, clientFirst, serverFirst, std::get<QString>(values[2]));
            // A failed proof returns the refusal text; the accepted path returns the server's
            // final message, which the client must then check in turn.
            return verified ? verified->serverFinal : QStringLiteral("账套不存在或者密码错误。");
        }
        return std::nullopt;
    }
};

// The lambda holds the shared_ptr, so the player lives as long as the server's textFor, and a test
// keeping its own copy can still set first afterwards.
void PlayScram(TScriptedServer &server, const std::shared_ptr<TScramPlayer> &player)
{
    server.textFor = [player](const QString &method, const std::vector<TRpcValue> &values) {
        return player->Answer(method, values);
    };
}

} // namespace

// Each case fills expected with the unpacked bytes every outgoing packet must carry, in the order
// the method sends them.
TEST(ServerWrappers, OutgoingPacketsArePackedAsTheProtocolSays)
{
    const QByteArray original = PacketOf(2, QStringLiteral("as loaded"));
    struct Case {
        const char *method;
        std::function<void(TCallRig &, std::vector<QByteArray> &expected)> call;
    };
    const Case cases[] = {
        {"InterfaceApplyUpdates",
         [](TCallRig &rig, std::vector<QByteArray> &expected) {
             auto ds = MakeDataSet(2);
             // Edit without Post: the wrapper must post the pending edit itself before it reads
             // the delta.
             ds->Edit();
             ds->Fields(1).SetAsString(QStringLiteral("unposted"));
             EXPECT_EQ(CallInterfaceApplyUpdates(rig.context, *ds, 1, 2), 0);
             EXPECT_EQ(ds->State(), TDataSetState::Browse) << "the edit was posted first";
             EXPECT_EQ(ds->ChangeCount(), 2) << "the change log is the caller's to merge";
             // Read after the call, so the delta includes the posted edit: two appended rows, one
             // of them now edited.
             expected = {ds->Delta()};
         }},
        {"InterfaceApplyUpdatesPair",
         [](TCallRig &rig, std::vector<QByteArray> &expected) {
             auto first = MakeDataSet(2, QStringLiteral("module rights"));
             auto second = MakeDataSet(3, QStringLiteral("operation rights"));
             second->Edit();
             second->Fields(1).SetAsString(QStringLiteral("unposted"));
             EXPECT_EQ(CallInterfaceApplyUpdatesPair(rig.context, *first, 4, 1, *second, 6, 1), 0);
             EXPECT_EQ(second->State(), TDataSetState::Browse) << "the edit was posted first";
             EXPECT_EQ(first->ChangeCount(), 2) << "the change logs are the caller's to merge";
             EXPECT_EQ(second->ChangeCount(), 3);
             // The module numbers 4 and 6 passed for the two sets are looked up in these slots of
             // the sent values.
             EXPECT_EQ(std::get<qint32>(rig.methods.receivedValues[2]), 4);
             EXPECT_EQ(std::get<qint32>(rig.methods.receivedValues[5]), 6);
             expected = {first->Delta(), second->Delta()};
         }},
        {"SaveBaseData",
         [&](TCallRig &rig, std::vector<QByteArray> &expected) {
             auto ds = MakeDataSet(1);
             ds->Edit();
             ds->Fields(1).SetAsString(QStringLiteral("edited"));
             QString key = QStringLiteral("k1");
             QString key2;
             // The scripted server prefixes "server:" to text outputs, so "k1" comes back as
             // "server:k1" and the empty key2 as "server:".
             EXPECT_EQ(CallSaveBaseData(rig.context, 3, original, *ds, key, key2), 0);
             EXPECT_EQ(key, QStringLiteral("server:k1"));
             EXPECT_EQ(key2, QStringLiteral("server:"));
             EXPECT_EQ(std::get<qint32>(rig.methods.receivedValues.back()), 9) << "the logged-in employee";
             // Two packets travel: the as-loaded original first, then the edited set's data.
             expected = {original, ds->Data()};
         }},
        {"InterfaceApplyUpdateOrder",
         [&](TCallRig &rig, std::vector<QByteArray> &expected) {
             auto master = MakeDataSet(1, QStringLiteral("master"));
             auto detail = MakeDataSet(3, QStringLiteral("detail"));
             master->Edit();
             master->Fields(1).SetAsString(QStringLiteral("unposted master"));
             qint64 orderNo = 0;
             // The empty text is success; the order number is written back with the scripted
             // server's fixed 64-bit output.
             EXPECT_EQ(ApplyUpdateOrderWithHint(rig.context, original, *master, original, *detail, 7, orderNo),
                       QString());
             EXPECT_EQ(orderNo, TScriptedServer::VarInt64);
             // Four packets in a fixed order: as-loaded master, master data, as-loaded detail,
             // detail data.
             expected = {original, master->Data(), original, detail->Data()};
         }},
        {"InterfaceSaveOrderAuditProcedure",
         [&](TCallRig &rig, std::vector<QByteArray> &expected) {
             auto ds = MakeDataSet(2);
             EXPECT_EQ(CallInterfaceSaveOrderAuditProcedure(rig.context, original, *ds, 7), 0);
             expected = {original, ds->Data()};
         }},
        {"CheckEditedGoodsSKU",
         [&](TCallRig &rig, std::vector<QByteArray> &expected) {
             QString sku = QStringLiteral("S");
             QString goods = QStringLiteral("G");
             // The Boolean result and both texts come back from the one call; the texts are
             // overwritten by the server's prefixed copies.
             EXPECT_TRUE(CallCheckEditedGoodsSKU(rig.context, original, sku, goods));
             EXPECT_EQ(sku, QStringLiteral("server:S"));
             EXPECT_EQ(goods, QStringLiteral("server:G"));
             expected = {original};
         }},
    };
    // A fresh rig for each case, so the received packets and the method name belong to this case
    // alone.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        TCallRig rig;
        std::vector<QByteArray> expected;
        c.call(rig, expected);
        EXPECT_EQ(rig.methods.lastMethod, QLatin1StringView(c.method));
        ASSERT_EQ(rig.methods.receivedPackets.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ExpectPackedForm(rig.methods.receivedPackets[i], expected[i]);
        // A call that succeeds shows no message box of any kind.
        EXPECT_TRUE(rig.ui.boxes.empty());
    }
}

// Each block needs its own rig because ExecuteCount and receivedPackets accumulate on one.
TEST(ServerWrappers, NullAndUnchangedDataTravelAsTheyAre)
{
    {
        SCOPED_TRACE("no pending changes: the server is not asked");
        TCallRig rig;
        auto ds = MakeDataSet(2);
        ds->MergeChangeLog();
        // A merged set has no changes, so the wrapper answers 0 without any round trip.
        EXPECT_EQ(CallInterfaceApplyUpdates(rig.context, *ds, 1, 1), 0);
        EXPECT_EQ(rig.server.ExecuteCount(), 0);
    }
    {
        SCOPED_TRACE("two sets without changes: the server is not asked");
        TCallRig rig;
        auto first = MakeDataSet(2);
        auto second = MakeDataSet(1);
        first->MergeChangeLog();
        second->MergeChangeLog();
        EXPECT_EQ(CallInterfaceApplyUpdatesPair(rig.context, *first, 1, 1, *second, 2, 1), 0);
        EXPECT_EQ(rig.server.ExecuteCount(), 0);
    }
    {
        SCOPED_TRACE("of two sets, the one without changes travels as Null");
        TCallRig rig;
        auto first = MakeDataSet(2);
        auto second = MakeDataSet(1);
        first->MergeChangeLog();
        // Only the first set was merged: it goes as a Null packet while the second's three-way
        // delta still travels packed.
        EXPECT_EQ(CallInterfaceApplyUpdatesPair(rig.context, *first, 1, 1, *second, 2, 1), 0);
        ASSERT_EQ(rig.methods.receivedPackets.size(), 2u);
        EXPECT_FALSE(rig.methods.receivedPackets[0].has_value());
        ExpectPackedForm(rig.methods.receivedPackets[1], second->Delta());
    }
    {
        SCOPED_TRACE("a Null as-loaded packet stays Null");
        TCallRig rig;
        auto ds = MakeDataSet(1);
        QString key;
        QString key2;
        // The result is not checked here; only the shape of what was sent matters.
        CallSaveBaseData(rig.context, 1, TPacketVariant(), *ds, key, key2);
        ASSERT_EQ(rig.methods.receivedPackets.size(), 2u);
        EXPECT_FALSE(rig.methods.receivedPackets[0].has_value());
    }
    {
        SCOPED_TRACE("partner packets are packed by the caller, not again");
        TPartnerRig rig;
        // Packed once by the caller; the partner must receive exactly these bytes, so a second
        // packing by the wrapper would fail the equality below.
        const TPacketVariant packed = CompressVariantData(TPacketVariant(PacketOf(1)));
        qint64 parent = 5;
        EXPECT_TRUE(CallInterfaceSupplyChain_SaveToForeignOrder(rig.context, QStringLiteral("partner"), 1, "db",
                                                                "me", 3, packed, TPacketVariant(), parent,
                                                                QStringLiteral("guid"), 2));
        ASSERT_EQ(rig.partnerMethods.receivedPackets.size(), 2u);
        EXPECT_EQ(rig.partnerMethods.receivedPackets[0], packed);
        EXPECT_FALSE(rig.partnerMethods.receivedPackets[1].has_value());
        // The parent number is an in-out value overwritten with the scripted server's fixed 64-bit
        // output.
        EXPECT_EQ(parent, TScriptedServer::VarInt64);
    }
}

TEST(ServerWrappers, RepliesAreUnpackedIntoTheCallersPacketOrDataSet)
{
    const QByteArray reply = PacketOf(3);
    struct Case {
        const char *method;
        std::function<void(TCallRig &)> call;
    };
    // Every dataset case ends with the reply's three rows loaded, the first named "reply 1",
    // whatever rows the set held before.
    const auto loaded = [](const TClientDataSet &ds) {
        EXPECT_TRUE(ds.Active());
        EXPECT_EQ(ds.RecordCount(), 3);
        EXPECT_EQ(ds.FieldByName(u"Name").AsString(), QStringLiteral("reply 1"));
    };
    const Case cases[] = {
        {"InterfaceGetModuleTableData",
         [&](TCallRig &rig) {
             auto ds = MakeDataSet(1);
             // The set starts with one row of its own; the loaded check proves the reply replaced
             // rather than joined them.
             CallInterfaceGetModuleTableData(rig.context, *ds, 5, QStringLiteral("a.X=1"));
             loaded(*ds);
         }},
        {"InterfaceGetModuleSqlData",
         [&](TCallRig &rig) {
             TPacketVariant packet;
             // Labelled by the method it reaches: with a group-by field and no field list, this
             // wrapper sends InterfaceGetModuleSqlData rather than its own name.
             EXPECT_TRUE(CallInterfaceGetModuleSqlFieldData(rig.context, 5, 1, "w", "g", "", "", packet));
             EXPECT_EQ(packet, TPacketVariant(reply));
             EXPECT_EQ(std::get<QString>(rig.methods.receivedValues[5]), QStringLiteral("g"))
                 << "the group-by field is still sent";
         }},
        {"InterfaceGetModuleSqlFieldData",
         [&](TCallRig &rig) {
             TPacketVariant packet;
             // With a field list ("A,B") the same wrapper sends InterfaceGetModuleSqlFieldData.
             EXPECT_TRUE(CallInterfaceGetModuleSqlFieldData(rig.context, 5, 1, "w", "", "A,B", "", packet));
             EXPECT_EQ(packet, TPacketVariant(reply));
         }},
        {"InterfaceGetModuleSqlFieldData",
         [&](TCallRig &rig) {
             TPacketVariant packet;
             // With only an order ("A desc") it also sends InterfaceGetModuleSqlFieldData.
             EXPECT_TRUE(CallInterfaceGetModuleSqlFieldData(rig.context, 5, 1, "", "", "", "A desc", packet));
         }},
        {"InterfaceGetModuleDataAndRefData",
         [&](TCallRig &rig) {
             // Starting from "old" proves the reply overwrites an existing packet instead of being
             // kept only when the packet was Null.
             TPacketVariant packet = QByteArray("old");
             CallInterfaceGetModuleDataAndRefData(rig.context, 5, true, "", "", "", "", "", packet);
             EXPECT_EQ(packet, TPacketVariant(reply));
         }},
        {"InterfaceGetOrderModuleDataAndRefData",
         [&](TCallRig &rig) {
             TPacketVariant packet;
             CallInterfaceGetOrderModuleDataAndRefData(rig.context, 5, false, 99, "", "", "", "", "", packet);
             EXPECT_EQ(packet, TPacketVariant(reply));
             EXPECT_EQ(std::get<qint64>(rig.methods.receivedValues[4]), 99);
         }},
        {"InterfaceSyncModuleTable",
         [&](TCallRig &rig) {
             TPacketVariant packet;
             qint32 index = 3;
             CallInterfaceSyncModuleTable(rig.context, 5, "2024-01-01", index, packet);
             EXPECT_EQ(packet, TPacketVariant(reply));
             EXPECT_EQ(index, TScriptedServer::VarInt32);
         }},
        {"InterfaceSyncModuleRefTableList",
         [&](TCallRig &rig) {
             TPacketVariant packet;
             qint32 index = 3;
             CallInterfaceSyncModuleRefTableList(rig.context, 5, 2, "x", index, packet);
             EXPECT_EQ(packet, TPacketVariant(reply));
             EXPECT_EQ(index, TScriptedServer::VarInt32);
         }},
        {"InterfaceAuditOrder",
         [&](TCallRig &rig) {
             qint32 module = 0;
             QString key, field;
             TPacketVariant changed;
             EXPECT_EQ(CallInterfaceAuditOrder(rig.context, 5, 10, 2, true, module, key, field, changed), 0);
             EXPECT_EQ(changed, TPacketVariant(reply));
             EXPECT_EQ(module, TScriptedServer::VarInt32);
             EXPECT_EQ(field, QStringLiteral("server:"));
         }},
        {"InterfaceGetUserDatabaseInfo",
         [&](TCallRig &rig) {
             TClientDataSet ds;
             CallInterfaceGetUserDatabaseInfo(rig.context, ds);
             loaded(ds);
         }},
        {"InterfaceGetSystemDataByIndex",
         [&](TCallRig &rig) {
             qint32 count = 7;
             TPacketVariant packet;
             CallInterfaceGetSystemDataByIndex(rig.context, 3, count, packet);
             EXPECT_EQ(packet, TPacketVariant(reply));
             EXPECT_EQ(count, TScriptedServer::VarInt32);
         }},
        {"InterfaceGetOrderAuditProcedureRecordData",
         [&](TCallRig &rig) {
             auto ds = MakeDataSet(1);
             CallInterfaceGetOrderAuditProcedureRecordData(rig.context, *ds, 5, 10);
             loaded(*ds);
         }},
        {"InterfaceGetPendingOrderAuditProcedureData",
         [&](TCallRig &rig) {
             auto ds = MakeDataSet(2);
             // An index set on the caller's set is cleared by the load, and the rows still come
             // through.
             ds->AddIndex(QStringLiteral("ByName"), QStringLiteral("Name"));
             ds->SetIndexName(QStringLiteral("ByName"));
             CallInterfaceGetPendingOrderAuditProcedureData(rig.context, *ds, 9);
             EXPECT_EQ(ds->IndexName(), QString());
             loaded(*ds);
         }},
        {"InterfaceGetSuggestionQuantity",
         [&](TCallRig &rig) {
             auto ds = MakeDataSet(2);
             // A filter in force on the caller's set is switched off before loading, so all three
             // reply rows count.
             ds->SetFilter(QStringLiteral("No = 1"));
             ds->SetFiltered(true);
             CallInterfaceGetSuggestionQuantity(rig.context, *ds, 5, "", 30, 3);
             EXPECT_FALSE(ds->Filtered());
             loaded(*ds);
             // The same wrapper also fills a TRecordSet with the same reply.
             TRecordSet records;
             CallInterfaceGetSuggestionQuantity(rig.context, records, 5, "", 30, 3);
             loaded(records);
         }},
        {"InterfaceGetStatementOfFinancialPosition",
         [&](TCallRig &rig) {
             TPacketVariant packet;
             CallInterfaceGetStatementOfFinancialPosition(rig.context, 45000, 45031, packet);
             EXPECT_EQ(packet, TPacketVariant(reply));
             // The second date, passed as 45031, travels as a double.
             EXPECT_EQ(std::get<double>(rig.methods.receivedValues[3]), 45031.0);
         }},
        {"GetDifferenceQuantityBetweenTwoOrderDetail",
         [&](TCallRig &rig) {
             TPacketVariant packet;
             CallGetDifferenceQuantityBetweenTwoOrderDetail(rig.context, 1, 2, 3, 4, 5, packet);
             EXPECT_EQ(packet, TPacketVariant(reply));
         }},
        {"GetUnMrpGoodsManufactureOrder",
         [&](TCallRig &rig) {
             TPacketVariant packet;
             CallGetUnMrpGoodsManufactureOrder(rig.context, packet);
             EXPECT_EQ(packet, TPacketVariant(reply));
         }},
        {"InterfaceMrpCalculate",
         [&](TCallRig &rig) {
             TPacketVariant packet;
             CallInterfaceMrpCalculate(rig.context, "1,2", true, packet);
             EXPECT_EQ(packet, TPacketVariant(reply));
         }},
        {"GetEmployeeSalaryAmount",
         [&](TCallRig &rig) {
             TPacketVariant packet;
             CallGetEmployeeSalaryAmount(rig.context, 2024, 6, packet);
             EXPECT_EQ(packet, TPacketVariant(reply));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        TCallRig rig;
        rig.methods.packetAnswer = reply;
        c.call(rig);
        EXPECT_EQ(rig.methods.lastMethod, QLatin1StringView(c.method));
        // Every case's method must be known to the method table; methods that carry the account
        // set's code send the rig's 4242 in the second slot.
        const TRpcMethod *method = FindServerMethod(rig.methods.lastMethod);
        ASSERT_NE(method, nullptr);
        if (method->HasCode()) {
            EXPECT_EQ(std::get<qint64>(rig.methods.receivedValues[1]), 4242) << "the account set's code is sent";
        }
        EXPECT_TRUE(rig.ui.boxes.empty());
    }
}

TEST(ServerWrappers, ACorruptReplyFailsTheAttemptAndReachesNoCaller)
{
    TCallRig rig;
    // An empty reply packet is a valid answer, not a failure.
    rig.methods.packetAnswer = QByteArray(); // packed as itself: an empty array passes unpacked
    TPacketVariant packet = QByteArray("before");
    CallInterfaceGetModuleDataAndRefData(rig.context, 5, true, "", "", "", "", "", packet);
    EXPECT_EQ(packet, TPacketVariant(QByteArray())) << "an empty reply is a valid empty reply";

    // A reply whose zlib stream is corrupt: both attempts fail while unpacking.
    class TCorrupt final : public TServerMethodsBase {
        TRpcPacket InterfaceGetModuleDataAndRefData(qint32 &, qint64, qint32, bool, const QString &, const QString &,
                                                    const QString &, const QString &, const QString &) override
        {
            // A length word and the zlib header, followed by text that is no valid deflate stream,
            // so unpacking fails after the reply arrived.
            return QByteArray("\x10\x00\x00\x00\x78\xDA garbage", 13);
        }
    } corrupt;
    TRpcLoopbackServer server(corrupt);
    // Closing first means the next call starts from no open stream and has to connect through the
    // factory set next.
    rig.context.ServerConnection.Close();
    rig.context.ServerConnection.SetStreamFactory(server.Factory());
    packet = QByteArray("before");
    CallInterfaceGetModuleDataAndRefData(rig.context, 5, true, "", "", "", "", "", packet);
    // The caller's "before" is replaced by Null, not kept, once the attempts failed.
    EXPECT_FALSE(packet.has_value()) << "Null, as after any failure";
    EXPECT_EQ(rig.ui.Kinds(), std::vector<TCallBox>{TCallBox::Connection});
    // Two attempts, each of which failed while unpacking, then one connection box; nothing reached
    // the caller.
    EXPECT_EQ(server.ExecuteCount(), 2);
}

TEST(ServerWrappers, EveryResultNumberIsTheNetworkErrorWhenTheServerCannotBeReached)
{
    struct Case {
        const char *name;
        bool hintBox;
        std::function<qint64(TServerCallContext &)> call;
    };
    // Shared by reference across all cases; the loop resets them before every case.
    qint32 module = 5;
    QString key = QStringLiteral("k");
    QString key2;
    TPacketVariant changed;
    qint64 orderNo = 0;
    // hintBox says whether that wrapper follows its connection box with a hint box; the cases list
    // it one by one rather than by a rule.
    const Case cases[] = {
        {"CallInterfaceApplyUpdates", true,
         [&](TServerCallContext &c) {
             auto ds = MakeDataSet(1);
             return CallInterfaceApplyUpdates(c, *ds, 1, 1);
         }},
        {"CallInterfaceApplyUpdatesPair", true,
         [&](TServerCallContext &c) {
             auto first = MakeDataSet(1);
             auto second = MakeDataSet(1);
             return CallInterfaceApplyUpdatesPair(c, *first, 1, 1, *second, 2, 1);
         }},
        {"CallSaveBaseData", true,
         [&](TServerCallContext &c) {
             auto ds = MakeDataSet(1);
             return CallSaveBaseData(c, 1, TPacketVariant(), *ds, key, key2);
         }},
        {"CallInterfaceDeleteBaseData", true, [&](TServerCallContext &c) {
             return CallInterfaceDeleteBaseData(c, 1, "k", module, key);
         }},
        {"CallCheckDataUsage", false, [&](TServerCallContext &c) { return CallCheckDataUsage(c, 1, "v", module, key); }},
        {"CallServerInsertEmployeeModuleRight", true,
         [&](TServerCallContext &c) { return CallServerInsertEmployeeModuleRight(c, 3); }},
        {"CallServerInsertEmployeeModuleOperationRight", true,
         [&](TServerCallContext &c) { return CallServerInsertEmployeeModuleOperationRight(c, 3); }},
        {"CallServerSaveOperationLog", true,
         [&](TServerCallContext &c) { return CallServerSaveOperationLog(c, 1, 3, "x"); }},
        {"CallInterfaceApplyUpdateOrder", true,
         [&](TServerCallContext &c) {
             auto m = MakeDataSet(1);
             auto d = MakeDataSet(1);
             return CallInterfaceApplyUpdateOrder(c, TPacketVariant(), *m, TPacketVariant(), *d, 1, orderNo);
         }},
        {"CallServerDeleteOrder", false,
         [&](TServerCallContext &c) { return CallServerDeleteOrder(c, 1, 2, "10", module, key); }},
        {"CallInterfaceAuditOrder", false,
         [&](TServerCallContext &c) { return CallInterfaceAuditOrder(c, 1, 10, 2, true, module, key, key2, changed); }},
        {"CallServerGetAnotherOrderOfThisYearMonth", true,
         [&](TServerCallContext &c) { return CallServerGetAnotherOrderOfThisYearMonth(c, 1, 2024, 1, 10, orderNo); }},
        {"CallInterfaceUpdateQuantityAbandonFinishFlag", false,
         [&](TServerCallContext &c) { return CallInterfaceUpdateQuantityAbandonFinishFlag(c, 1, 10, true); }},
        {"CallInterfaceSaveOrderAuditProcedure", true,
         [&](TServerCallContext &c) {
             auto ds = MakeDataSet(1);
             return CallInterfaceSaveOrderAuditProcedure(c, TPacketVariant(), *ds, 1);
         }},
        {"CallInterfaceOrderAuditProcedure_Approve", false,
         [&](TServerCallContext &c) { return CallInterfaceOrderAuditProcedure_Approve(c, 1, 10, 2, "ok"); }},
        {"CallInterfaceOrderAuditProcedure_Reject", false,
         [&](TServerCallContext &c) { return CallInterfaceOrderAuditProcedure_Reject(c, 1, 10, 2, "no"); }},
        {"CallInterfaceOrderAuditProcedure_CancelApprove", false,
         [&](TServerCallContext &c) { return CallInterfaceOrderAuditProcedure_CancelApprove(c, 1, 10, 2); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TCallRig rig;
        rig.ServerDown();
        // Reset before each case so a value written by an earlier case cannot make "outputs keep
        // the caller's values" pass or fail by accident.
        module = 5;
        key = QStringLiteral("k");
        // Every wrapper's result number, whatever its type, is the rig's network-error value when
        // no connection opens.
        EXPECT_EQ(c.call(rig.context), TCallRig::NetErr);
        const std::vector<TCallBox> expected =
            c.hintBox ? std::vector<TCallBox>{TCallBox::Connection, TCallBox::Hint}
                      : std::vector<TCallBox>{TCallBox::Connection};
        EXPECT_EQ(rig.ui.Kinds(), expected);
        EXPECT_EQ(module, 5) << "outputs keep the caller's values";
        EXPECT_EQ(key, QStringLiteral("k"));
    }
}

TEST(ServerWrappers, AfterAnotherVersionNoWrapperHandsOverAResult)
{
    struct Case {
        const char *name;
        std::function<void(TServerCallContext &)> callAndCheck;
    };
    // A valid reply is set up so any wrapper that handed over the server's answer would visibly
    // change its outputs.
    const QByteArray reply = PacketOf(2);
    const Case cases[] = {
        {"result number",
         [](TServerCallContext &c) {
             qint32 module = 5;
             QString key = QStringLiteral("k");
             EXPECT_EQ(CallCheckDataUsage(c, 1, "v", module, key), TCallRig::NetErr);
             EXPECT_EQ(module, 5);
             EXPECT_EQ(key, QStringLiteral("k"));
         }},
        {"result number with its hint box",
         [](TServerCallContext &c) {
             QString key = QStringLiteral("k");
             QString key2 = QStringLiteral("k2");
             auto ds = MakeDataSet(1);
             EXPECT_EQ(CallSaveBaseData(c, 1, TPacketVariant(), *ds, key, key2), TCallRig::NetErr);
             EXPECT_EQ(key, QStringLiteral("k"));
         }},
        {"account-set check",
         [](TServerCallContext &c) {
             bool color = false, size = false, shelf = false;
             // Refused with a reason: the non-empty text is the failure, never the empty text of
             // success.
             EXPECT_FALSE(CallServerCheckDatabase(c, "demo", "907", color, size, shelf).isEmpty());
             EXPECT_EQ(c.UserDatabaseCode, 4242) << "the open account set is unchanged";
             EXPECT_FALSE(color || size || shelf);
         }},
        {"account-set creation",
         [](TServerCallContext &c) {
             EXPECT_FALSE(CallServerCreateUserDatabase(c, "n", "p", "u", "c", "h", true, true, true).isEmpty());
         }},
        {"Boolean", [](TServerCallContext &c) { EXPECT_FALSE(CallInterfaceEmployeeModifyPassword(c, 1, "a", "b")); }},
        {"number", [](TServerCallContext &c) { EXPECT_EQ(CallServerGetMaxOrderNo(c, 1), 0); }},
        {"text", [](TServerCallContext &c) { EXPECT_EQ(CallInterfaceGetSystemParameter(c, "P"), QString()); }},
        {"currency",
         [](TServerCallContext &c) { EXPECT_EQ(CallInterfaceOrderDetailSetPrice(c, 1, 2, 3, "k"), TCurrency{}); }},
        {"packet",
         [](TServerCallContext &c) {
             TPacketVariant packet = QByteArray("before");
             EXPECT_FALSE(CallInterfaceGetModuleSqlFieldData(c, 1, 1, "", "", "", "", packet));
             EXPECT_EQ(packet, TPacketVariant(QByteArray("before")));
         }},
        {"balance sheet",
         [](TServerCallContext &c) {
             TPacketVariant packet = QByteArray("before");
             CallInterfaceGetStatementOfFinancialPosition(c, 1, 2, packet);
             EXPECT_EQ(packet, TPacketVariant(QByteArray("before")));
         }},
        {"system data",
         [](TServerCallContext &c) {
             qint32 count = 7;
             TPacketVariant packet = QByteArray("x");
             CallInterfaceGetSystemDataByIndex(c, 0, count, packet);
             // Kept because a changed counter from the wrong version must not reach the caller.
             EXPECT_EQ(count, 7) << "a counter from another version would overwrite the local files";
             EXPECT_FALSE(packet.has_value());
         }},
        {"dataset",
         [](TServerCallContext &c) {
             auto ds = MakeDataSet(1);
             CallInterfaceGetModuleTableData(c, *ds, 1, "");
             // Left inactive rather than half-filled with rows of the other version.
             EXPECT_FALSE(ds->Active());
         }},
        {"last manufacture order",
         [](TServerCallContext &c) {
             qint64 order = 1;
             TCurrency quantity = TCurrency::fromInt(2);
             qint32 days = 3;
             EXPECT_FALSE(CallInterfaceGetLastManufactureOrder_PlanFinishDays(c, 1, 2, order, quantity, days));
             EXPECT_EQ(order, 1);
             EXPECT_EQ(quantity, TCurrency::fromInt(2));
             EXPECT_EQ(days, 3);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TCallRig rig;
        // The server reports version 654, which these cases treat as another version; the result
        // number is set to 0 so a wrapper taking it as success would show.
        PlayScram(rig.methods, std::make_shared<TScramPlayer>()); // the log-in steps reach their second call
        rig.methods.versionNo = 654;
        rig.methods.resultNo = 0;
        rig.methods.packetAnswer = reply;
        c.callAndCheck(rig.context);
        EXPECT_EQ(rig.ui.Kinds(), std::vector<TCallBox>{TCallBox::Version});
        EXPECT_EQ(rig.ui.endRequests, 1);
        // One attempt: each method ran once (the account-set check proves its password in two
        // calls, the first message and the proof).
        EXPECT_EQ(qsizetype(rig.server.ExecuteCount()), rig.methods.calls.size()) << "never a second attempt";
        // Each method the scripted server saw was called exactly once: a version mismatch ends the
        // call instead of retrying.
        for (auto it = rig.methods.calls.cbegin(); it != rig.methods.calls.cend(); ++it)
            EXPECT_EQ(it.value(), 1) << it.key().toStdString() << ": never a second attempt";
    }
}

TEST(ServerWrappers, AccountSetCheckFillsTheOpenAccountSetOrReportsWhyNot)
{
    {
        SCOPED_TRACE("accepted");
        TCallRig rig;
        PlayScram(rig.methods, std::make_shared<TScramPlayer>());
        // size starts true so the check below proves the server's false was written, not left.
        bool color = false, size = true, shelf = false;
        EXPECT_EQ(CallServerCheckDatabase(rig.context, "demo", "907", color, size, shelf), QString());
        EXPECT_FALSE(rig.context.SessionToken.isEmpty());
        EXPECT_EQ(rig.context.UserDatabaseCode, TScriptedServer::VarInt64);
        EXPECT_EQ(rig.context.CurrentDataAccountPublicKey, TScriptedServer::VarInt64);
        EXPECT_EQ(rig.context.CurrentDataAccountUserName, QStringLiteral("server:"));
        EXPECT_TRUE(color);
        EXPECT_FALSE(size);
        EXPECT_TRUE(shelf);
        // Slot 3 of the second step carries the code the context held before the check replaced
        // it.
        EXPECT_EQ(std::get<qint64>(rig.methods.receivedValues[3]), 4242) << "sent with its current value";
    }
    {
        SCOPED_TRACE("refused: the reason, and the values the server wrote");
        TCallRig rig;
        PlayScram(rig.methods, std::make_shared<TScramPlayer>());
        bool color = false, size = false, shelf = false;
        EXPECT_EQ(CallServerCheckDatabase(rig.context, "demo", "x", color, size, shelf),
                  QStringLiteral("账套不存在或者密码错误。"));
        // Even on refusal the values the server wrote are taken over, the account-set code among
        // them.
        EXPECT_EQ(rig.context.UserDatabaseCode, TScriptedServer::VarInt64);
    }
    {
        SCOPED_TRACE("refused, read in English: the reason through the language table");
        TCallRig rig;
        PlayScram(rig.methods, std::make_shared<TScramPlayer>());
        // The refusal reason is passed through the context's Translate hook before it reaches the
        // caller.
        rig.context.Translate = [](const QString &text) {
            return text == QStringLiteral("账套不存在或者密码错误。")
                       ? QStringLiteral("The account set does not exist or the password is wrong.")
                       : text;
        };
        bool color = false, size = false, shelf = false;
        EXPECT_EQ(CallServerCheckDatabase(rig.context, "demo", "x", color, size, shelf),
                  QStringLiteral("The account set does not exist or the password is wrong."));
    }
    {
        SCOPED_TRACE("unreachable: a reason, never the empty text of success");
        TCallRig rig;
        rig.ServerDown();
        // All three start true so the check below proves a failed call writes none of them.
        bool color = true, size = true, shelf = true;
        EXPECT_EQ(CallServerCheckDatabase(rig.context, "demo", "907", color, size, shelf),
                  QStringLiteral("无法连接到服务器。"));
        EXPECT_EQ(rig.context.UserDatabaseCode, 4242);
        EXPECT_TRUE(color && size && shelf);
        EXPECT_EQ(CallServerCreateUserDatabase(rig.context, "n", "p", "u", "c", "h", true, true, true),
                  QStringLiteral("无法连接到服务器。"));
    }
}

// A server that breaks the exchange is told from ours at both steps, before anything is proved
// to it: "服务器的应答不合规则。", no proof sent, no session taken.
TEST(ServerWrappers, BothLogInStepsStopAtAServerThatBreaksTheExchange)
{
    // The same salt is appended to each broken first message, so only the flaw the case names
    // differs from a valid one.
    const QString salt = QStringLiteral(",s=c2FsdHNhbHRzYWx0c2FsdA==");
    struct Case {
        const char *name;
        std::function<QString(const QString &nonce, const TScramKeys &keys)> first;
    } cases[] = {
        {"another client's nonce", [&](const QString &, const TScramKeys &) { return QStringLiteral("r=someoneelse") + salt + QStringLiteral(",i=4096"); }},
        {"the client's nonce not extended", [&](const QString &nonce, const TScramKeys &) { return QStringLiteral("r=") + nonce + salt + QStringLiteral(",i=4096"); }},
        // Ten million rounds would keep the client busy for seconds.
        {"a count past the bound", [&](const QString &nonce, const TScramKeys &) { return QStringLiteral("r=") + nonce + QStringLiteral("x") + salt + QStringLiteral(",i=10000000"); }},
        {"a count below it", [&](const QString &nonce, const TScramKeys &) { return QStringLiteral("r=") + nonce + QStringLiteral("x") + salt + QStringLiteral(",i=10"); }},
        {"no salt", [&](const QString &nonce, const TScramKeys &) { return QStringLiteral("r=") + nonce + QStringLiteral("x,i=4096"); }},
    };
    const QString nonConforming = QStringLiteral("服务器的应答不合规则。");
    // Both log-in paths are tried on one rig per case: the account-set check and the employee
    // log-in must each refuse before sending a proof.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TCallRig rig;
        auto player = std::make_shared<TScramPlayer>();
        player->first = c.first;
        PlayScram(rig.methods, player);
        bool color = false, size = false, shelf = false;
        EXPECT_EQ(CallServerCheckDatabase(rig.context, "demo", "907", color, size, shelf), nonConforming);
        EXPECT_EQ(rig.methods.calls.value(QStringLiteral("ServerCheckDatabase")), 0) << "no proof sent";
        EXPECT_TRUE(rig.context.SessionToken.isEmpty());
        EXPECT_EQ(CallServerLogIn(rig.context, 2, QStringLiteral("907")), nonConforming);
        EXPECT_EQ(rig.methods.calls.value(QStringLiteral("ServerLogInProve")), 0) << "no proof sent";
        EXPECT_TRUE(rig.context.SessionToken.isEmpty());
        // A broken exchange is reported through the returned text, not a message box.
        EXPECT_TRUE(rig.ui.boxes.empty());
    }
    // The account set opened by a server that proves nothing in turn: an empty answer (what a
    // server without the keys says to any proof), or a signature of the wrong keys.
    for (const QString &opened : {QString(), QStringLiteral("v=") + QString::fromLatin1(QByteArray(32, '\0').toBase64())}) {
        SCOPED_TRACE(opened.toStdString());
        TCallRig rig;
        PlayScram(rig.methods, std::make_shared<TScramPlayer>());
        // The played answer is kept and wrapped, so the first step still answers properly and only
        // the final message is replaced.
        const auto played = rig.methods.textFor;
        // Captures opened by reference; the lambda is only used within this iteration, while the
        // loop variable still lives.
        rig.methods.textFor = [&, played](const QString &method, const std::vector<TRpcValue> &values) {
            const std::optional<QString> answer = played(method, values);
            return method == QLatin1StringView("ServerCheckDatabase") ? std::optional<QString>(opened) : answer;
        };
        bool color = false, size = false, shelf = false;
        // The proof went out and the server answered, but its final message does not prove the
        // keys, so no session is taken.
        EXPECT_EQ(CallServerCheckDatabase(rig.context, "demo", "907", color, size, shelf), nonConforming);
        EXPECT_TRUE(rig.context.SessionToken.isEmpty());
    }
}

TEST(ServerWrappers, StartingValuesWhenTheServerCannotBeReached)
{
    TCallRig rig;
    rig.ServerDown();
    // This one wrapper falls back to true, the same value it gets when the server answers with its
    // default.
    EXPECT_TRUE(CallServerOrderModuleDefaultNeedScanFlag(rig.context, 1)) << "true, as when it answers by default";
    EXPECT_FALSE(CallInterface_UserDatabase_IsAllowClientCreate(rig.context));
    EXPECT_EQ(CallGetUnAuditOrderCount(rig.context, 1), 0);
    EXPECT_EQ(CallServerGetHttpPortNo(rig.context), 0);
    EXPECT_EQ(CallServerGetBaiduApiAccessToken(rig.context), QString());
    EXPECT_EQ(CallInterfaceModuleRecordSaveGUID(rig.context, 1, 1, "k"), QString());
    TPacketVariant packet = QByteArray("x");
    CallInterfaceGetModuleDataAndRefData(rig.context, 5, true, "", "", "", "", "", packet);
    EXPECT_FALSE(packet.has_value()) << "Null after a failure";
    // Seven calls above, each with its own connection box and no other box.
    EXPECT_EQ(rig.ui.Count(TCallBox::Connection), 7);
    EXPECT_EQ(rig.ui.boxes.size(), 7u);
}

TEST(ServerWrappers, PartnerCallsAlwaysEndOnTheOwnServer)
{
    {
        SCOPED_TRACE("partner answers");
        TPartnerRig rig;
        EXPECT_TRUE(CallInterfaceCheck_MyCodeInForeignSystem(rig.context, "partner", 7000, "theirs", 3, "me"));
        EXPECT_EQ(rig.partnerMethods.lastMethod, QStringLiteral("InterfaceCheck_MyCodeInForeignSystem"));
        EXPECT_EQ(std::get<QString>(rig.partnerMethods.receivedValues[1]), QStringLiteral("theirs"));
        // The own account set's 4242 must not appear among any of the values sent to the partner.
        for (const TRpcValue &v : rig.partnerMethods.receivedValues)
            EXPECT_NE(v, TRpcValue(qint64(4242))) << "the own account-set code never goes to a partner";
        // After the partner call the connection is back on the own host and open.
        EXPECT_EQ(rig.context.ServerConnection.HostName(), QStringLiteral("own"));
        EXPECT_TRUE(rig.context.ServerConnection.Connected());
        EXPECT_TRUE(rig.ui.boxes.empty());
    }
    {
        SCOPED_TRACE("partner down: test box, then the address box");
        TPartnerRig rig;
        rig.partner.SetRefusingConnections(true);
        EXPECT_FALSE(CallInterfaceCheck_MyCodeInForeignSystem(rig.context, "partner", 7000, "theirs", 3, "me"));
        EXPECT_EQ(rig.ui.Kinds(), (std::vector<TCallBox>{TCallBox::Connection, TCallBox::PartnerAddress}));
        // The address box joins the connection reason with the partner's host and port on a second
        // line.
        EXPECT_EQ(rig.ui.boxes[1].text, QStringLiteral("无法连接到服务器。\r\n服务器地址：partner端口号：7000"));
        EXPECT_EQ(rig.context.ServerConnection.HostName(), QStringLiteral("own"));
        EXPECT_TRUE(rig.context.ServerConnection.Connected());
    }
    {
        SCOPED_TRACE("confirm with the partner down: no address box");
        TPartnerRig rig;
        rig.partner.SetRefusingConnections(true);
        // The confirm wrapper shows only the connection box, without the address box.
        EXPECT_FALSE(CallInterfaceSupplyChain_SaveToForeignOrder_Confirm(rig.context, "partner", 7000, "theirs", 3, 8));
        EXPECT_EQ(rig.ui.Kinds(), std::vector<TCallBox>{TCallBox::Connection});
    }
    {
        SCOPED_TRACE("partner refuses: not asked again, the connection comes back");
        TPartnerRig rig;
        rig.partnerMethods.failWith = QStringLiteral("no such account set");
        rig.partnerMethods.failOnly = QStringLiteral("InterfaceCheck_MyCodeInForeignSystem");
        EXPECT_FALSE(CallInterfaceCheck_MyCodeInForeignSystem(rig.context, "partner", 7000, "theirs", 3, "me"));
        EXPECT_EQ(rig.partnerMethods.calls.value(QStringLiteral("InterfaceCheck_MyCodeInForeignSystem")), 1);
        // The partner's connection test ran once and the refused method once: a refusal is not
        // retried.
        EXPECT_EQ(rig.partnerMethods.calls.value(QStringLiteral("TestConnectToServer")), 1);
        EXPECT_EQ(rig.ui.Kinds(), std::vector<TCallBox>{TCallBox::Refused});
        EXPECT_EQ(rig.context.ServerConnection.HostName(), QStringLiteral("own"));
    }
    {
        SCOPED_TRACE("partner answers another version: no result handed over");
        TPartnerRig rig;
        rig.partnerMethods.versionNo = 654;
        qint64 parent = 5;
        EXPECT_FALSE(CallInterfaceSupplyChain_SaveToForeignOrder(rig.context, "partner", 1, "db", "me", 3,
                                                                 TPacketVariant(), TPacketVariant(), parent, "g", 2));
        // The parent number passed in is kept, since the partner's answer of another version hands
        // nothing over.
        EXPECT_EQ(parent, 5);
        EXPECT_EQ(rig.ui.Kinds(), std::vector<TCallBox>{TCallBox::Version});
    }
    {
        SCOPED_TRACE("the own server cannot be reopened: the caller hears of it");
        TPartnerRig rig;
        rig.ServerDown();
        // With the own server down, reopening it after the partner call fails by throwing to the
        // caller rather than by a result value.
        EXPECT_THROW(CallInterfaceCheck_MyCodeInForeignSystem(rig.context, "partner", 7000, "theirs", 3, "me"),
                     ETransportError);
    }
}

// The orders waiting in several modules come in one call: the module numbers go as a comma
// list with the account set's code, the counts come back in the list's order. An answer that
// does not hold one count per module asked, or no answer, leaves the counts as they were.
TEST(ServerWrappers, UnauditedCountsOfSeveralModulesComeInOneCall)
{
    TCallRig rig;
    // Starts as {-1} so a list left untouched by a failed call is told apart from one the call
    // wrote.
    QList<qint32> counts{-1};
    rig.methods.textAnswer = QStringLiteral("5,0,12");
    // Three modules asked and "5,0,12" answered give the counts 5, 0 and 12 in that order.
    ASSERT_TRUE(CallGetUnAuditOrderCountList(rig.context, {14002, 13002, 17005}, counts));
    EXPECT_EQ(counts, (QList<qint32>{5, 0, 12}));
    EXPECT_EQ(rig.methods.calls.value(QStringLiteral("GetUnAuditOrderCountList")), 1);
    EXPECT_EQ(rig.methods.calls.value(QStringLiteral("GetUnAuditOrderCount")), 0);
    ASSERT_EQ(rig.methods.receivedValues.size(), 3u);
    EXPECT_EQ(std::get<qint64>(rig.methods.receivedValues[1]), 4242);
    // The module numbers travel as one comma list in the order given.
    EXPECT_EQ(std::get<QString>(rig.methods.receivedValues[2]), QStringLiteral("14002,13002,17005"));

    // Each answer is refused: "5,0" holds two counts for three modules, "5,x,1" holds a
    // non-number, "" holds none.
    for (const char *answer : {"5,0", "5,x,1", ""}) {
        SCOPED_TRACE(answer);
        counts = {-1};
        rig.methods.textAnswer = QLatin1String(answer);
        EXPECT_FALSE(CallGetUnAuditOrderCountList(rig.context, {14002, 13002, 17005}, counts));
        EXPECT_EQ(counts, QList<qint32>{-1});
    }

    // Nothing asked, nothing sent.
    const int before = rig.methods.calls.value(QStringLiteral("GetUnAuditOrderCountList"));
    // An empty module list succeeds without a call and clears the counts.
    EXPECT_TRUE(CallGetUnAuditOrderCountList(rig.context, {}, counts));
    EXPECT_TRUE(counts.isEmpty());
    EXPECT_EQ(rig.methods.calls.value(QStringLiteral("GetUnAuditOrderCountList")), before);

    // A rig of its own, so the server being down does not disturb the call counts checked above.
    TCallRig down;
    down.ServerDown();
    counts = {-1};
    EXPECT_FALSE(CallGetUnAuditOrderCountList(down.context, {14002}, counts));
    EXPECT_EQ(counts, QList<qint32>{-1});
}
