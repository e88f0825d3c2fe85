#pragma once
// Test rig for the call layer: a scripted server that answers every method from a few
// settings, an in-process connection to it with fault injection, and a user interface
// that records the boxes it would show.
#include "foundation/packing.h"
#include "platform/rpc/rpcloopbackserver.h"
#include "platform/rpc/rpcerrors.h"
#include "platform/rpc/servermethodsbase.h"
#include "server/servercallcontext.h"

#include <QMap>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

class TRecordingUi final : public TCallUi {
public:
    struct TBox {
        TCallBox kind;
        QString text;
    };
    void ShowErrorMessage(TCallBox kind, const QString &text) override { boxes.push_back({kind, text}); }
    void RequestProgramEnd() override { ++endRequests; }
    int Count(TCallBox kind) const
    {
        int n = 0;
        for (const TBox &b : boxes)
            n += b.kind == kind ? 1 : 0;
        return n;
    }
    std::vector<TCallBox> Kinds() const
    {
        std::vector<TCallBox> kinds;
        for (const TBox &b : boxes)
            kinds.push_back(b.kind);
        return kinds;
    }

    std::vector<TBox> boxes;
    int endRequests = 0;
};

// Answers every method from its settings: results by type, Var parameters changed in a
// way a test can recognise, packets packed as the protocol says.
class TScriptedServer final : public TServerMethodsBase {
public:
    qint32 versionNo = 653;
    qint32 resultNo = 0;       // every Int32 and Int64 result
    bool booleanAnswer = true; // every Boolean result
    QString textAnswer = QStringLiteral("answer");
    TRpcPacket packetAnswer;   // every Packet result and Var packet, sent packed
    QString failWith;          // when set, every method raises this error...
    QString failOnly;          // ...or only the method of this name
    // When set, the Text result of a method (by name, with the values received) where it
    // answers one; otherwise textAnswer.
    std::function<std::optional<QString>(const QString &method, const std::vector<TRpcValue> &values)> textFor;

    // What the last call received.
    QString lastMethod;
    std::vector<TRpcPacket> receivedPackets;
    std::vector<TRpcValue> receivedValues;
    QMap<QString, int> calls;
    std::vector<QByteArray> identities; // the request identity of every call that ran

    static constexpr qint32 VarInt32 = 77;
    static constexpr qint64 VarInt64 = 7777;

protected:
    void BeforeInvoke(const TRpcMethod &method, std::vector<TRpcValue> &values) override
    {
        lastMethod = QLatin1StringView(method.name);
        calls[lastMethod] += 1;
        identities.push_back(RequestIdentity());
        receivedValues = values;
        receivedPackets.clear();
        for (const TRpcValue &v : values) {
            if (const auto *p = std::get_if<TRpcPacket>(&v))
                receivedPackets.push_back(*p);
        }
        if (!failWith.isEmpty() && (failOnly.isEmpty() || failOnly == lastMethod))
            throw EServerError(failWith);
    }

    void AfterInvoke(const TRpcMethod &method, std::vector<TRpcValue> &values) override
    {
        if (method.HasVersion())
            values[0] = versionNo;
    }

    bool Intercept(const TRpcMethod &method, std::vector<TRpcValue> &values,
                   std::optional<TRpcValue> &result) override
    {
        for (size_t i = method.HasVersion() ? 1 : 0; i < values.size(); ++i) {
            if (method.params[i].direction == TRpcDirection::Var)
                values[i] = VarAnswer(values[i]);
        }
        if (method.result)
            result = Answer(*method.result);
        if (method.result == TRpcType::Text && textFor) {
            if (std::optional<QString> text = textFor(QString::fromLatin1(method.name), receivedValues))
                result = *text;
        }
        return true;
    }

private:
    TRpcPacket Packed() const { return CompressVariantData(packetAnswer); }

    TRpcValue VarAnswer(const TRpcValue &sent) const
    {
        switch (RpcTypeOf(sent)) {
        case TRpcType::Int32:
            return VarInt32;
        case TRpcType::Int64:
            return VarInt64;
        case TRpcType::Text:
            return QStringLiteral("server:") + std::get<QString>(sent);
        case TRpcType::Boolean:
            return !std::get<bool>(sent);
        case TRpcType::Packet:
            return Packed();
        case TRpcType::Currency:
            return TCurrency::fromRaw(999);
        case TRpcType::DateTime:
            return 1.5;
        case TRpcType::Object:
            return TRpcJsonObject();
        }
        return sent;
    }

    TRpcValue Answer(TRpcType type) const
    {
        switch (type) {
        case TRpcType::Int32:
            return resultNo;
        case TRpcType::Int64:
            return qint64(resultNo);
        case TRpcType::Text:
            return textAnswer;
        case TRpcType::Boolean:
            return booleanAnswer;
        case TRpcType::Packet:
            return Packed();
        case TRpcType::Currency:
            return TCurrency::fromRaw(12345);
        case TRpcType::DateTime:
            return 45000.25;
        case TRpcType::Object:
            return TRpcJsonObject();
        }
        return resultNo;
    }
};

// A context whose connection reaches a scripted server in process, with fault injection,
// recorded boxes and the hint table loaded ("NetworkConnectionError" is number 1).
struct TCallRig {
    static constexpr int NetErr = 1;

    TScriptedServer methods;
    TRpcLoopbackServer server{methods};
    std::shared_ptr<TRpcFaultPlan> faults = std::make_shared<TRpcFaultPlan>();
    TRecordingUi ui;
    TServerCallContext context;

    TCallRig()
    {
        context.Ui = &ui;
        context.ServerConnection.SetStreamFactory(RpcFaultInjectingFactory(server.Factory(), faults));
        context.InterfaceHints.SetHintModuleNo(10);
        context.InterfaceHints.Add(NetErr, QStringLiteral("NetworkConnectionError"), QStringLiteral("网络连接错误。"));
        context.InterfaceHints.Add(4, QStringLiteral("SaveHint_EditByOthers"), QStringLiteral("记录已经被其他人修改。"));
        context.NetworkConnectionErrorHintNo = NetErr;
        context.UserDatabaseCode = 4242;
        context.CurrentEmployeeNo = 9;
    }

    // The server cannot be reached at all.
    void ServerDown() { server.SetRefusingConnections(true); }
};
