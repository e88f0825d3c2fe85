#pragma once
// An order as a client edits it for a save, over the stand-in's demo account set: the header
// and the detail rows read as the order screen reads them (with the reference columns the
// screen shows), kept as loaded, then edited and sent as the four packed packets of a save.
#include "appserver/appservermethods.h"
#include "appserver/orders/ordersave.h"
#include "appserver/seed/seedset.h"
#include "foundation/packing.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"

#include <gtest/gtest.h>

namespace OrderSaveTesting {

inline const TSeedSet &Seed()
{
    static const TSeedSet seed = TSeedSet::Load(SeedDataFolder(qEnvironmentVariable("TESMORA_SOURCE_DIR")));
    return seed;
}

inline QString DemoPassword()
{
    return Seed().Setting(QStringLiteral("DemoAccountSetPassword"));
}

inline TRpcPacket Packed(const QByteArray &packet)
{
    return CompressVariantData(TPacketVariant(packet));
}

inline void Writable(TClientDataSet &ds)
{
    for (int i = 0; i < ds.FieldCount(); ++i) {
        ds.Fields(i).SetReadOnly(false);
        ds.Fields(i).SetRequired(false);
    }
}

struct TOrderEdit {
    int32_t moduleNo = 0;
    TClientDataSet master;
    TClientDataSet detail;
    QByteArray masterLoaded;
    QByteArray detailLoaded;

    // Reads order `orderNo` of the module (0: none, for a new order) as the screen does.
    void Load(TAppServerMethods &methods, qint64 code, int32_t module, qint64 orderNo)
    {
        moduleNo = module;
        qint32 version = 653;
        const QString key = methods.Model().Module(module).DetailTableRefKeyField;
        const auto read = [&](int table, const QString &where, TClientDataSet &ds) {
            const TPacketVariant bytes = DecompressVariantData(
                methods.InterfaceGetModuleSqlFieldData(version, code, module, table, where, {}, {}, {}));
            ASSERT_TRUE(bytes.has_value());
            ds.SetData(*bytes);
            Writable(ds);
        };
        read(1, orderNo > 0 ? QStringLiteral("a.OrderNo=%1").arg(orderNo) : QStringLiteral("1=2"), master);
        read(2,
             orderNo > 0
                 ? QStringLiteral("b.%1=%2").arg(key.isEmpty() ? QStringLiteral("OrderNo") : key).arg(orderNo)
                 : QStringLiteral("1=2"),
             detail);
        masterLoaded = master.Data();
        detailLoaded = detail.Data();
    }

    // The four packets of a save of the order as it stands now, packed as a client packs them.
    TOrderSaveRequest Request()
    {
        master.CheckBrowseMode();
        detail.CheckBrowseMode();
        return {moduleNo, Packed(masterLoaded), Packed(master.Data()), Packed(detailLoaded),
                Packed(detail.Data())};
    }

    // Saves through the server method; the hint number, the number answered in `orderNo`.
    qint32 Save(TAppServerMethods &methods, qint64 code, qint64 &orderNo)
    {
        const TOrderSaveRequest r = Request();
        qint32 version = 653;
        orderNo = 0;
        return methods.InterfaceApplyUpdateOrder(version, code, moduleNo, r.MasterOriginal, r.Master,
                                                 r.DetailOriginal, r.Detail, orderNo);
    }
};

// Stamps the header with the server's time, as the client does before each save.
inline void Stamp(TAppServerMethods &methods, TOrderEdit &edit)
{
    const QDateTime now = methods.Clock().Now();
    const QDate d = now.date();
    const QTime t = now.time();
    if (TField *stamp = edit.master.FindField(u"EditDate"))
        stamp->SetAsDateTime(
            TDateTimeValue::fromDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()));
}

// Appends detail row `serial`: goods 1, colour 1, size `serial`, the quantity given at 10.
inline void AddRow(TOrderEdit &edit, int serial, int quantity)
{
    TClientDataSet &d = edit.detail;
    d.Append();
    d.FieldByName(u"SerialNo").SetAsInteger(serial);
    d.FieldByName(u"GoodsNo").SetAsInteger(1);
    d.FieldByName(u"ColorNo").SetAsInteger(1);
    d.FieldByName(u"SizeNo").SetAsInteger(serial);
    d.FieldByName(u"Quantity").SetAsCurrency(TCurrency::fromInt(quantity));
    d.FieldByName(u"Price").SetAsCurrency(TCurrency::fromInt(10));
    d.FieldByName(u"Amount").SetAsCurrency(TCurrency::fromInt(10 * quantity));
    d.Post();
}

// A new order of a goods module (customer 2, warehouse 1) with `rows` detail rows, row i of
// quantity i.
// The header is stamped with the server's time as the client stamps it before a save.
inline void NewGoodsOrder(TAppServerMethods &methods, qint64 code, TOrderEdit &edit, int32_t moduleNo,
                          int rows)
{
    edit.Load(methods, code, moduleNo, 0);
    edit.master.Append();
    edit.master.FieldByName(u"OrderDate").SetAsDateTime(TDateTimeValue::fromDateTime(2026, 12, 14));
    edit.master.FieldByName(u"CustomerNo").SetAsInteger(2);
    if (TField *warehouse = edit.master.FindField(u"WarehouseNo"))
        warehouse->SetAsInteger(1);
    Stamp(methods, edit);
    edit.master.Post();
    for (int i = 1; i <= rows; ++i)
        AddRow(edit, i, i);
}

} // namespace OrderSaveTesting
