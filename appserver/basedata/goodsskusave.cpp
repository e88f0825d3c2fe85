/*
 * Saves a goods record and its SKU rows in one SQLite transaction and serves SaveGoodsWithSKU.
 * Apply checks the module and unpacks the four packets, then answers a resend from its receipt.
 * Otherwise it saves the goods through TBaseDataSave, renumbers the edited SKU rows to the saved
 * goods' number and saves them under the goods' rights. On success it writes the receipt and
 * commits; every refusal returns before Commit.
 */
#include "appserver/basedata/goodsskusave.h"

#include "appserver/net/admittedpackets.h"
#include "appserver/appservermethods.h"
#include "appserver/basedata/basedatasave.h"
#include "appserver/net/requestdigest.h"
#include "appserver/accountsets/tablewriter.h"
#include "appserver/net/writefault.h"
#include "platform/rpc/servermethodsbase.h"
#include "foundation/packing.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulemetadata.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/rpc/rpcerrors.h"


namespace {

const QString GoodsModuleCode = QStringLiteral("frmGoods");
const QString SkuModuleCode = QStringLiteral("frmGoodsSKU");
const QString GoodsNoColumn = QStringLiteral("GoodsNo");

// The goods numbers the rows of a packet name (a row without one names 0).
QList<qint64> GoodsNumbersOf(const std::optional<QByteArray> &packet)
{
    QList<qint64> numbers;
    // A Null or empty packet names no rows, so a new goods with no SKU rows as loaded passes the
    // ownership check.
    if (!packet || packet->isEmpty())
        return numbers;
    TClientDataSet rows;
    rows.SetData(*packet);
    const TField *goods = rows.FindField(GoodsNoColumn);
    for (rows.First(); !rows.Eof(); rows.Next())
        numbers << (goods && !goods->IsNull() ? goods->AsLargeInt() : 0);
    return numbers;
}

// The edited SKU rows as the goods' own: every row's goods number is the saved goods'.
QByteArray OwnedBy(const QByteArray &packet, qint64 goodsNo)
{
    TClientDataSet rows;
    rows.SetData(packet);
    TField *goods = rows.FindField(GoodsNoColumn);
    if (!goods)
        throw EServerError(QStringLiteral("The SKU rows to save have no field \"%1\".").arg(GoodsNoColumn));
    // The field is made writable first, so each row can take the number.
    goods->SetReadOnly(false);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        rows.Edit();
        goods->SetAsLargeInt(goodsNo);
        rows.Post();
    }
    // The edits are merged into the rows before the packet is taken, so the rows saved carry goods
    // number goodsNo.
    rows.MergeChangeLog();
    return rows.Data();
}

} // namespace

QByteArray TGoodsSave::Digest(const TGoodsSaveRequest &request)
{
    // Only a resend of the very request (the same identity in its attempts) is answered from
    // its receipt; a request without one is decided as it comes.
    const QByteArray &identity = TServerMethodsBase::RequestIdentity();
    // An empty digest means no receipt lookup and no receipt written.
    if (identity.isEmpty())
        return {};
    TRequestDigest digest;
    digest.AddBytes(identity);
    digest.AddNumber(request.ModuleNo);
    digest.AddText(request.KeyText);
    digest.AddPackets({&request.Original, &request.Data, &request.SkuOriginal, &request.Sku});
    return digest.Result();
}

void TGoodsSave::EnsureTables(TSqliteDatabase &db)
{
    db.Exec(QStringLiteral("create table if not exists %1 (Digest blob primary key, ModuleNo integer not null,"
                           " KeyText text not null, Result integer not null, EditDate text not null)")
                .arg(TAccountSetSchema::Quoted(ReceiptTable())));
}

TGoodsSaveOutcome TGoodsSave::Apply(const TGoodsSaveRequest &request)
{
    TGoodsSaveOutcome out;
    out.KeyText = request.KeyText;
    const TModuleMetadata &md = m_model.Metadata();
    const TModuleClass &goodsModule = m_model.Module(request.ModuleNo);
    const TModuleClass *skuModule = md.Modules.GetModuleByCode(SkuModuleCode);
    const TSchemaTable *skuTable = skuModule ? m_model.Schema().TableOf(md, skuModule->ModuleNo, 1) : nullptr;
    if (goodsModule.ModuleCode != GoodsModuleCode || !skuTable)
        throw EServerError(QStringLiteral("Module %1 keeps no SKU rows.").arg(request.ModuleNo));
    const std::optional<QByteArray> data = UnpackedPacket(request.Data);
    if (!data || data->isEmpty())
        throw EServerError(QStringLiteral("SaveGoodsWithSKU received no goods row."));
    const std::optional<QByteArray> skuOriginal = UnpackedPacket(request.SkuOriginal);
    const std::optional<QByteArray> skus = UnpackedPacket(request.Sku);
    auto refuse = [&](const char *code) {
        out.HintNo = m_model.HintNo(QLatin1StringView(code));
        return out;
    };

    // The receipt table is made before the transaction opens; the lookup and the receipt insert
    // both run inside the transaction, with the writes.
    EnsureTables(m_db);
    TSqliteTransaction transaction(m_db);
    const QByteArray digest = Digest(request);
    if (!digest.isEmpty()) {
        TSqliteStatement receipt = m_db.Prepare(QStringLiteral("select Result, KeyText from %1 where Digest = ?")
                                                    .arg(TAccountSetSchema::Quoted(ReceiptTable())));
        receipt.Bind(1, digest);
        // A receipt is written only with Result 0 after a save that passed, so a resend gets 0 and
        // the stored key, while a refused request is decided again.
        if (receipt.Step()) {
            out.HintNo = qint32(receipt.Int64(0));
            out.KeyText = receipt.Text(1);
            out.FromReceipt = true;
            return out;
        }
    }

    const QString stamp = m_clock.Stamp();
    TBaseDataSave save(m_model, m_db, stamp);
    const TSaveOutcome goods =
        save.SaveInTransaction(request.ModuleNo, UnpackedPacket(request.Original), *data, request.KeyText);
    // A refusal of the goods record returns its hint and the other records' keys; out.KeyText
    // stays the key that was sent.
    if (goods.HintNo != 0) {
        out.HintNo = goods.HintNo;
        out.AnotherKeyText = goods.AnotherKeyText;
        out.UseModuleNo = goods.UseModuleNo;
        out.UsedKeyText = goods.UsedKeyText;
        return out;
    }
    bool numbered = false;
    // The saved key must be one integer: " 42" gives 42, while a non-numeric key stops with an
    // error, because the SKU rows need a goods number.
    const qint64 goodsNo = goods.KeyText.trimmed().toLongLong(&numbered);
    if (!numbered)
        throw EServerError(QStringLiteral("The goods saved has no number: \"%1\".").arg(goods.KeyText));
    // When a fault object was given, it is told that the goods record has been written, before the
    // SKU rows are touched.
    if (m_fault)
        m_fault->AfterFirstWrite("SaveGoodsWithSKU");

    // With no edited SKU packet, the SKU rows are left as stored.
    if (skus) {
        // The SKU rows as loaded are the goods' own: none for a new goods.
        for (const qint64 no : GoodsNumbersOf(skuOriginal)) {
            // For goods 42, loaded rows naming 42 and 42 pass. A row naming 17, a row without a
            // number (0), or any loaded row sent with an empty key text refuses the save.
            if (request.KeyText.trimmed().isEmpty() || no != goodsNo)
                return refuse("SaveHint_InvalidValue");
        }
        // The SKU rows are saved with an empty key text and checked under the goods module's
        // rights.
        const TSaveOutcome rows = save.SaveInTransaction(skuModule->ModuleNo, skuOriginal, OwnedBy(*skus, goodsNo),
                                                         QString(), request.ModuleNo);
        if (rows.HintNo != 0) {
            out.HintNo = rows.HintNo;
            out.UseModuleNo = rows.UseModuleNo;
            out.UsedKeyText = rows.UsedKeyText;
            // The row refused: the one to remove, or the row of the refusal's other key (an
            // SKU another goods holds, a row saved by someone else).
            const QString rowKey = rows.RemovedKeyText.isEmpty() ? rows.AnotherKeyText : rows.RemovedKeyText;
            const TTableWriter writer(m_db, *skuTable, stamp);
            // Each step may fail (an empty key text, a row no longer stored, no SKU column); then
            // Sku stays empty and only the hint is answered.
            if (const std::optional<QVariantList> key = writer.LocatorValues(rowKey))
                if (const std::optional<TColumnValues> row = writer.Find(*key))
                    if (const QVariant *sku = ValueOf(*row, u"SKU"))
                        out.Sku = sku->toString();
            return out;
        }
    }

    if (!digest.isEmpty()) {
        // The receipt is written inside the transaction, so it commits together with the goods and
        // SKU rows or not at all.
        m_db.Run(QStringLiteral("insert into %1 (Digest, ModuleNo, KeyText, Result, EditDate) values (?, ?, ?, 0, ?)")
                     .arg(TAccountSetSchema::Quoted(ReceiptTable())),
                 {digest, qint64(request.ModuleNo), goods.KeyText, stamp});
    }
    transaction.Commit();
    out.KeyText = goods.KeyText;
    return out;
}

qint32 TAppServerMethods::SaveGoodsWithSKU(qint32 &, qint64 intCode, qint32 intModuleNo,
                                           const TRpcPacket &oleOriginalData, const TRpcPacket &DataSetData,
                                           const TRpcPacket &oleSKUOriginalData, const TRpcPacket &SKUDataSetData,
                                           QString &strKeyFieldValue, QString &strAnotherKeyFieldValue,
                                           QString &strSKU, qint32 &intUseModuleNo, QString &strUsedKeyFieldValue,
                                           qint32)
{
    strAnotherKeyFieldValue.clear();
    strSKU.clear();
    intUseModuleNo = 0;
    strUsedKeyFieldValue.clear();
    // An armed result is taken and cleared, so it answers only this call, before any packet is
    // read or anything is written.
    if (const std::optional<qint32> armed = std::exchange(m_armedSaveResult, std::nullopt))
        return *armed;
    // The database of account set intCode is used. The out-parameters were cleared first, so an
    // armed result leaves them empty, and here they are all set from the outcome.
    const TGoodsSaveOutcome outcome =
        TGoodsSave(*m_model, m_store->Database(intCode), m_clock, &m_writeFault)
            .Apply({intModuleNo, oleOriginalData, DataSetData, oleSKUOriginalData, SKUDataSetData, strKeyFieldValue});
    strKeyFieldValue = outcome.KeyText;
    strAnotherKeyFieldValue = outcome.AnotherKeyText;
    strSKU = outcome.Sku;
    intUseModuleNo = outcome.UseModuleNo;
    strUsedKeyFieldValue = outcome.UsedKeyText;
    return outcome.HintNo;
}
