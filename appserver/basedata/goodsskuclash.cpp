/*
 * Finds, after the SKU rows are written, a written row whose SKU text is held by another goods
 * item's row. It queries the SKU table once per written row with a statement prepared once and
 * reset between rows.
 */
#include "appserver/basedata/goodsskuclash.h"

#include "metadata/core/moduleclass.h"

const char *SkuClashRefusal(TSqliteDatabase &db, const TModuleClass &module, const TTableWriter &writer,
                            const std::vector<QVariantList> &writtenKeys, QString &otherKeyText)
{
    const TSchemaTable &table = writer.Table();
    const TSchemaColumn *sku = table.Column(QStringLiteral("SKU"));
    const TSchemaColumn *goods = table.Column(QStringLiteral("GoodsNo"));
    if (module.ModuleCode != u"frmGoodsSKU" || !sku || !goods)
        return nullptr;
    QStringList locator;
    for (const QString &c : writer.Locator())
        locator << TAccountSetSchema::Quoted(c);
    // The query matches the SKU case-insensitively and only rows whose goods number is not the
    // written row's; "is not" also compares a Null goods number. Its columns are the writer's
    // locator columns, which give the other row's key.
    TSqliteStatement other = db.Prepare(QStringLiteral("select %1 from %2 where %3 = ? collate nocase and %4 is not ?"
                                                       " limit 1")
                                            .arg(locator.join(u','), TAccountSetSchema::Quoted(table.Name),
                                                 TAccountSetSchema::Quoted(sku->Name),
                                                 TAccountSetSchema::Quoted(goods->Name)));
    for (const QVariantList &key : writtenKeys) {
        // Keys no longer found, and rows with a blank SKU after trimming, are passed over.
        const std::optional<TColumnValues> row = writer.Find(key);
        if (!row)
            continue;
        QVariant skuValue, goodsValue;
        for (const auto &[name, value] : *row) {
            if (name.compare(sku->Name, Qt::CaseInsensitive) == 0)
                skuValue = value;
            else if (name.compare(goods->Name, Qt::CaseInsensitive) == 0)
                goodsValue = value;
        }
        const QString text = skuValue.toString().trimmed();
        if (text.isEmpty())
            continue;
        other.Reset();
        other.Bind(1, text).Bind(2, goodsValue);
        if (other.Step()) {
            QVariantList otherKey;
            for (int c = 0; c < other.ColumnCount(); ++c)
                otherKey << (other.Type(c) == TSqliteType::Integer ? QVariant(other.Int64(c)) : QVariant(other.Text(c)));
            otherKeyText = TTableWriter::KeyText(otherKey);
            return "SaveHint_SKUUsedByAnotherGoods";
        }
    }
    return nullptr;
}
