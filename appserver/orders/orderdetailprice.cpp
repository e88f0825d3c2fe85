/*
 * Works out the price to fill into an order's detail row for an item named by its key text, and
 * serves it as InterfaceOrderDetailSetPrice. Price checks the module and turns the key text into
 * one whole number per DetailUseKeyField part. It then tries ParentPrice, the matching row of the
 * parent order's detail, and otherwise ItemPrice, the item's own record with a column chosen by
 * the kind of module. When a table, column or row is missing there is no price rather than an
 * error; only bad input throws. The interface method returns zero first when the price is a
 * finance figure the caller may not see.
 */
#include "appserver/orders/orderdetailprice.h"

#include "appserver/appservermethods.h"
#include "appserver/sessions/callerrights.h"
#include "appserver/orders/ordertable.h"
#include "metadata/core/commalist.h"
#include "metadata/core/financefields.h"
#include "metadata/core/moduleroles.h"
#include "metadata/core/moduletypes.h"
#include "platform/rpc/rpcerrors.h"

namespace {

// "12", "0": digits only, within 64 bits.
std::optional<qint64> WholeNumber(const QString &text)
{
    // The digit loop rejects empty text, signs and spaces, and toLongLong's ok flag rejects values
    // beyond 64 bits. "007" gives 7, while "-7" and " 7" give none, so key text "1, 2" fails on
    // its space.
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

bool HasColumns(const TSchemaTable &table, const QStringList &names)
{
    for (const QString &name : names)
        if (!table.Column(name))
            return false;
    return true;
}

// The goods column that prices an order of this module.
QString GoodsPriceColumn(const TModuleClass &module)
{
    // Retail modules take RetailPrice; every other module is priced by GetPartnerFields'
    // customer-side flag.
    if (IsRetailOrderModuleCode(module.ModuleCode))
        return QStringLiteral("RetailPrice");
    QString supplierField, customerField;
    bool customerSide = false;
    GetPartnerFields(module, supplierField, customerField, customerSide);
    return customerSide ? QStringLiteral("SalePrice") : QStringLiteral("PurchasePrice");
}

} // namespace

TCurrency TOrderDetailPrice::Price(int32_t moduleNo, qint64 parentOrderNo, const QString &keyText) const
{
    const TModuleClass &module = m_model.Module(moduleNo);
    if (!IsOrderModule(module))
        throw EServerError(QStringLiteral("Module %1 is no order module.").arg(moduleNo));
    const QStringList parts = CommaParts(module.DetailUseKeyField);
    const QStringList texts = keyText.split(u',');
    // There must be as many texts as key parts. For example, the parts "GoodsNo,ColorNo,SizeNo"
    // need text like "5,2,3"; "5,2", or an empty key field, throws.
    if (parts.isEmpty() || texts.size() != parts.size())
        throw EServerError(QStringLiteral("\"%1\" is not a key of the detail of module %2 (%3).")
                               .arg(keyText)
                               .arg(moduleNo)
                               .arg(module.DetailUseKeyField));
    QList<qint64> values;
    for (const QString &text : texts) {
        const std::optional<qint64> value = WholeNumber(text);
        if (!value)
            throw EServerError(QStringLiteral("\"%1\" is not a key of the detail of module %2 (%3).")
                                   .arg(keyText)
                                   .arg(moduleNo)
                                   .arg(module.DetailUseKeyField));
        values << *value;
    }
    // A parent price that is found, even zero, wins. The item price is used only when no parent
    // row matches or the parent's tables cannot be used.
    if (parentOrderNo > 0)
        if (const std::optional<TCurrency> price = ParentPrice(module, parentOrderNo, parts, values))
            return *price;
    return ItemPrice(module, parts, values);
}

std::optional<TCurrency> TOrderDetailPrice::ParentPrice(const TModuleClass &module, qint64 parentOrderNo,
                                                        const QStringList &parts, const QList<qint64> &values) const
{
    const TModuleMetadata &md = m_model.Metadata();
    const TModuleClass *parent = md.Modules.GetModuleByNo(module.ParentModuleNo);
    // There must be a parent module with a price column; a ParentModuleNo of zero or an unknown
    // number finds none.
    if (!parent || parent->PriceField.isEmpty())
        return std::nullopt;
    const TSchemaTable *detail = m_model.Schema().TableOf(md, parent->ModuleNo, 2);
    const QString orderKey =
        parent->DetailTableRefKeyField.isEmpty() ? QStringLiteral("OrderNo") : parent->DetailTableRefKeyField;
    // Every key part, plus the reference and price columns, must exist in the parent's detail
    // table.
    if (!detail || !HasColumns(*detail, parts + QStringList{orderKey, parent->PriceField}))
        return std::nullopt;
    QString where = TAccountSetSchema::Quoted(orderKey) + QStringLiteral(" = ?1");
    // ?1 is the parent order number, and ?2 onward are the key values in part order; three parts
    // bind ?2, ?3 and ?4.
    for (int i = 0; i < parts.size(); ++i)
        where += QStringLiteral(" and %1 = ?%2").arg(TAccountSetSchema::Quoted(parts[i])).arg(i + 2);
    // With a SerialNo column, the earliest row wins when several rows share the same key.
    const QString order = detail->Column(u"SerialNo") ? QStringLiteral(" order by SerialNo") : QString();
    TSqliteStatement row = m_db.Prepare(QStringLiteral("select %1 from %2 where %3%4 limit 1")
                                            .arg(TAccountSetSchema::Quoted(parent->PriceField),
                                                 TAccountSetSchema::Quoted(detail->Name), where, order));
    row.Bind(1, parentOrderNo);
    for (int i = 0; i < values.size(); ++i)
        row.Bind(i + 2, values[i]);
    if (!row.Step())
        return std::nullopt;
    // A parent row without a price still names the price: none.
    return StoredCurrency(row, 0).value_or(TCurrency{});
}

TCurrency TOrderDetailPrice::ItemPrice(const TModuleClass &module, const QStringList &parts,
                                       const QList<qint64> &values) const
{
    QString column;
    // Only goods and material modules look up an item price; every other module gets zero.
    if (module.ModuleUseTypeCode == u"Goods")
        column = GoodsPriceColumn(module);
    else if (IsMaterialUseTypeCode(module.ModuleUseTypeCode))
        column = QStringLiteral("Price");
    else
        return {};
    const TModuleMetadata &md = m_model.Metadata();
    const TModuleClass *item = md.Modules.GetModuleByNo(module.DetailUseModuleNo);
    if (!item)
        return {};
    const TSchemaTable *table = m_model.Schema().TableOf(md, item->ModuleNo, 1);
    const QStringList keys = CommaParts(item->PrimaryKeyField);
    // The item module must have a single-column key and the price column; otherwise the price is
    // zero.
    if (!table || keys.size() != 1 || !HasColumns(*table, {keys.first(), column}))
        return {};
    // The item's own key among the parts ("GoodsNo" of "GoodsNo,ColorNo,SizeNo"), else the first.
    qsizetype at = 0;
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (parts[i].compare(keys.first(), Qt::CaseInsensitive) == 0) {
            at = i;
            break;
        }
    TSqliteStatement row = m_db.Prepare(QStringLiteral("select %1 from %2 where %3 = ?1")
                                            .arg(TAccountSetSchema::Quoted(column),
                                                 TAccountSetSchema::Quoted(table->Name),
                                                 TAccountSetSchema::Quoted(keys.first())));
    // at stays 0 when no part matches the item's key, so the first value is used.
    row.Bind(1, values[int(at)]);
    if (!row.Step())
        return {};
    // A record that is found but has a null price gives zero, the same as a missing record.
    return StoredCurrency(row, 0).value_or(TCurrency{});
}

TCurrency TAppServerMethods::InterfaceOrderDetailSetPrice(qint32 &, qint64 intCode, qint32 intModuleNo,
                                                          qint64 intParentOrderNo, qint32,
                                                          const QString &strDetailUseKeyFieldValue)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    // The price of a row whose price is a finance figure (a purchase price) is not told to an
    // employee who may not see it: he types it, as on a row without a price.
    const TModuleClass &module = m_model->Module(intModuleNo);
    // The price is blanked only when the price field is a finance field and this call hides
    // finance. A default TCurrency is then returned as the price.
    if (!module.PriceField.isEmpty() && IsFinanceField(m_model->Metadata(), module, 2, module.PriceField) &&
        CallHidesFinance(*m_model, db))
        return {};
    return TOrderDetailPrice(*m_model, db).Price(intModuleNo, intParentOrderNo, strDetailUseKeyFieldValue);
}
