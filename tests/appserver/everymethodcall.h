#pragma once
// Calls every method of the server's table on an account set, the way a test searches every
// answer for what it must not carry: each method that takes a module with every module,
// synchronising from the beginning of time and reading whole tables, every pass of the
// synchronisation exchange and every system table; and the cells of each answer's packets,
// nested ones included.
#include "appserver/appservermethods.h"
#include "foundation/packing.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/errors.h"
#include "platform/rpc/methodtable.h"

#include <QRegularExpression>
#include <functional>

namespace EveryMethodCall {

// Each non-null cell of a data packet and of the packets nested in its blob cells.
inline void ForEachCell(const QByteArray &packet, const std::function<void(const TField &)> &cell, int depth = 0)
{
    if (packet.isEmpty() || depth > 4)
        return;
    TClientDataSet ds;
    try {
        ds.SetData(packet);
    } catch (const EAppError &) {
        return; // a blob that is no packet (a picture)
    }
    for (ds.First(); !ds.Eof(); ds.Next())
        for (int i = 0; i < ds.FieldCount(); ++i) {
            const TField &f = ds.Fields(i);
            if (f.IsNull())
                continue;
            if (f.DataType() == TFieldType::Blob)
                ForEachCell(f.AsBytes(), cell, depth + 1);
            else
                cell(f);
        }
}

// The packet a value carries, unpacked (answers travel packed; one that does not unpack as it stands).
inline std::optional<QByteArray> PacketOf(const TRpcValue &value)
{
    const auto *packet = std::get_if<TRpcPacket>(&value);
    if (!packet || !packet->has_value())
        return std::nullopt;
    std::optional<QByteArray> plain;
    try {
        plain = DecompressVariantData(*packet);
    } catch (const EAppError &) {
    }
    return plain.value_or(**packet);
}

// What an answer's method and values were: the Var values and the result after the call.
using TAnswered = std::function<void(const TRpcMethod &method, const std::vector<TRpcValue> &values,
                                     const std::optional<TRpcValue> &result)>;

// Calls every method; the number of calls made.
inline int CallAll(TAppServerMethods &methods, qint64 code, qint32 version, const TAnswered &answered)
{
    const TModuleMetadata &md = methods.Model().Metadata();
    std::vector<qint32> modules;
    for (const auto &m : md.Modules.Items())
        modules.push_back(m->ModuleNo);
    const QString origin = QStringLiteral("19700101 00:00:00");
    const QString demoName = methods.DemoAccountSetName();
    static const QRegularExpression stampCount(QStringLiteral("stamps were sent for (\\d+) modules"));

    // The value sent for a parameter, by its name and type.
    const auto argument = [&](const TRpcParam &p, qint32 moduleNo) -> TRpcValue {
        const QString name = QString::fromLatin1(p.name);
        switch (p.type) {
        case TRpcType::Int32:
            if (name == u"intVersionNo")
                return version;
            if (name.startsWith(u"intModuleNo") || name == u"intForeignModuleNo")
                return moduleNo;
            if (name == u"intEditCount")
                return qint32(-1);
            if (name == u"intBusinessYear")
                return qint32(2024);
            if (name == u"intBusinessMonth")
                return qint32(6);
            if (name == u"intLastSaleDays" || name == u"intTransportationDays")
                return qint32(30);
            if (name == u"intAuditFlag" || name == u"intSyncedTableIndex" || name == u"intIndex")
                return qint32(0);
            return qint32(1);
        case TRpcType::Int64:
            return name == u"intCode" ? code : qint64(0);
        case TRpcType::Text:
            if (name == u"strDatabaseName" || name == u"strUserDatabaseName")
                return demoName;
            if (name == u"strEditDate" || name == u"strRefModuleEditDate" || name == u"strEditDateList")
                return origin;
            return QString();
        case TRpcType::Boolean:
            return false;
        case TRpcType::DateTime:
            return name.contains(u"End") ? TDateTimeValue::fromDateTime(2024, 12, 31)
                                         : TDateTimeValue::fromDateTime(2024, 1, 1);
        default:
            return RpcDefaultValue(p.type);
        }
    };

    int calls = 0;
    const auto call = [&](const TRpcMethod &method, std::vector<TRpcValue> values) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::optional<TRpcValue> result;
            try {
                ++calls;
                result = methods.Invoke(method, values);
            } catch (const EAppError &e) {
                // A list of stamps must name every module the answer synchronises: once more
                // with as many, all from the beginning.
                const QRegularExpressionMatch m = stampCount.match(e.message());
                if (!m.hasMatch() || attempt > 0)
                    return values;
                QStringList stamps;
                for (int i = 0; i < m.captured(1).toInt(); ++i)
                    stamps << origin;
                for (size_t i = 0; i < method.params.size(); ++i)
                    if (QLatin1StringView(method.params[i].name).contains(QLatin1StringView("EditDate")))
                        values[i] = stamps.join(u',');
                continue;
            }
            answered(method, values, result);
            return values;
        }
        return values;
    };

    for (const TRpcMethod &method : ServerMethodTable()) {
        bool perModule = false;
        for (const TRpcParam &p : method.params)
            perModule = perModule || QLatin1StringView(p.name).startsWith(QLatin1StringView("intModuleNo"));
        for (const qint32 moduleNo : perModule ? modules : std::vector<qint32>{0}) {
            std::vector<TRpcValue> values;
            int syncIndex = -1, systemIndex = -1;
            for (size_t i = 0; i < method.params.size(); ++i) {
                values.push_back(argument(method.params[i], moduleNo));
                if (QLatin1StringView(method.params[i].name) == QLatin1StringView("intSyncedTableIndex"))
                    syncIndex = int(i);
                if (QLatin1StringView(method.params[i].name) == QLatin1StringView("intIndex"))
                    systemIndex = int(i);
            }
            if (syncIndex >= 0) {
                // Every pass of the exchange, as the client asks for them one after another.
                for (qint32 pass = 0; pass < 64; ++pass) {
                    values[size_t(syncIndex)] = pass;
                    const std::vector<TRpcValue> after = call(method, values);
                    if (std::get<qint32>(after[size_t(syncIndex)]) > pass + 1)
                        pass = std::get<qint32>(after[size_t(syncIndex)]) - 1;
                }
            } else if (systemIndex >= 0) {
                for (qint32 index = 0; index < 200; ++index) {
                    values[size_t(systemIndex)] = index;
                    values[size_t(systemIndex) + 1] = qint32(-1);
                    call(method, values);
                }
            } else {
                call(method, values);
            }
        }
    }
    return calls;
}

} // namespace EveryMethodCall
