// The balance sheet's coded lines for a period: per code whether it is an asset, its balance
// at the beginning and at the end. A balance at a moment adds up the audited orders dated
// before it:
//   AccountAmount      every order that moves money (UpdateAccountFlag): receipts in,
//                      payments out; a row that moves money to another account of the
//                      company (a transfer) adds as much as it takes, so it nets out
//   ReceivableAmount   what customers owe: goods sent out, less goods sent back and
//                      receipts (the rule the audit books customers' open amounts by)
//   PayableAmount      what is owed to suppliers: goods and materials received, less
//                      returns and payments
//   InventoryAmount    the value of the goods and materials in stock at moving-average
//                      cost: the costs the audited rows of every order that moves stock
//                      kept of what they moved, in its direction (stockvalue.h), the
//                      figures the audit keeps the stock records' values by
// The payable salaries and the fixed assets are kept by no order here: the demo account set
// answers them from the server's settings (the accumulated depreciation as a negative
// amount, so that it lowers the fixed-asset section), every other account set answers 0.
#include "appserver/accountsets/accountsetschema.h"
#include "appserver/appservermethods.h"
#include "appserver/sessions/callerrights.h"
#include "appserver/sessions/readrights.h"
#include "appserver/seed/seedset.h"
#include "appserver/orders/stockvalue.h"
#include "foundation/currencyarithmetic.h"
#include "metadata/core/moduleroles.h"
#include "platform/dataset/clientdataset.h"
#include "platform/rpc/rpcerrors.h"

#include <QStringList>
#include <optional>

namespace {

// Days since 1899-12-30 as SQLite's Julian day number.
constexpr double JulianDayOfZeroDate = 2415018.5;

struct TBalance {
    TCurrency beginning;
    TCurrency ending;
};

TCurrency MoneyOf(const TSqliteStatement &rows, int column)
{
    switch (rows.Type(column)) {
    case TSqliteType::Integer:
        return TCurrency::fromInt(rows.Int64(column));
    case TSqliteType::Float:
        return TCurrency::fromDouble(rows.Double(column));
    case TSqliteType::Text:
        if (const std::optional<TCurrency> v = TCurrency::fromString(rows.Text(column).trimmed()))
            return *v;
        return TCurrency::fromDouble(rows.Text(column).toDouble());
    default:
        return {};
    }
}

QString ColumnOr(const TSchemaTable &table, const QString &role, const char *fallback)
{
    const QString name = role.isEmpty() ? QString::fromLatin1(fallback) : role;
    const TSchemaColumn *c = table.Column(name);
    return c ? TAccountSetSchema::Quoted(c->Name) : QString();
}

int SignOf(int32_t flag)
{
    return flag > 0 ? 1 : flag < 0 ? -1 : 0;
}

} // namespace

TRpcPacket TAppServerMethods::InterfaceGetStatementOfFinancialPosition(qint32 &, qint64 intCode,
                                                                       double dtBeginDate, double dtEndDate)
{
    if (dtBeginDate > dtEndDate)
        throw EServerError(QStringLiteral("The period begins after it ends."));
    TSqliteDatabase &db = m_store->Database(intCode);
    const TModuleMetadata &md = m_model->Metadata();
    // The balance sheet's read: an employee who may not read that report reads no balance.
    if (const TModuleClass *report = md.Modules.GetModuleByCode(QStringLiteral("frmReportStatementOfFinancialPosition"));
        report && !CallMayReadModule(*m_model, db, report->ModuleNo))
        throw EServerError(ModuleRightRefusal(*report));
    const double beginDay = dtBeginDate + JulianDayOfZeroDate;
    const double endDay = dtEndDate + JulianDayOfZeroDate;

    // Adds one statement's rows (Julian day, amount[, moved-to account]) to a balance, each
    // amount multiplied by `sign`; a row with a moved-to account adds the amount back.
    auto addRows = [&](TBalance &balance, const QString &sql, int sign) {
        TSqliteStatement rows = db.Prepare(sql);
        const bool moves = rows.ColumnCount() > 2;
        while (rows.Step()) {
            if (rows.IsNull(0))
                continue;
            const double day = rows.Double(0);
            TCurrency amount = MoneyOf(rows, 1);
            amount = sign < 0 ? CurrencyMath::Sub({}, amount) : amount;
            if (moves && !rows.IsNull(2))
                amount = {};
            if (day < beginDay)
                balance.beginning = CurrencyMath::Add(balance.beginning, amount);
            if (day < endDay)
                balance.ending = CurrencyMath::Add(balance.ending, amount);
        }
    };

    TBalance account, receivable, payable, inventory;
    for (int i = 0; i < md.Modules.Count(); ++i) {
        const TModuleClass &m = *md.Modules.At(i);
        const TSchemaTable *master = m_model->Schema().TableOf(md, m.ModuleNo, 1);
        if (!master)
            continue;
        const QString date = ColumnOr(*master, m.OrderDateField, "OrderDate");
        const QString audit = ColumnOr(*master, m.AuditFlagField, "AuditFlag");
        const QString orderNo = ColumnOr(*master, m.OrderNoField, "OrderNo");
        if (date.isEmpty() || audit.isEmpty() || orderNo.isEmpty())
            continue;
        const QString from = TAccountSetSchema::Quoted(master->Name);
        const QString audited = QStringLiteral(" where m.%1=1").arg(audit);
        const QString day = QStringLiteral("julianday(m.%1)").arg(date);

        // Stock value moves with the cost each audited row kept of what it moved, into a
        // stock table that keeps a value, exactly as the audit moves it.
        TModuleClass *stockModule = nullptr;
        const int moves = SignOf(m.UpdateInventoryFlag);
        if (moves != 0 && !m.WarehouseNoField.isEmpty() && GetInventoryModule(md, m, stockModule)) {
            const TSchemaTable *stockTable = m_model->Schema().TableOf(md, stockModule->ModuleNo, 1);
            const TSchemaTable *detail = m_model->Schema().TableOf(md, m.ModuleNo, 2);
            const QString valued = stockTable ? StockValueColumn(*stockTable) : QString();
            const TSchemaColumn *rowAmount = detail ? detail->Column(StockCostColumn(m)) : nullptr;
            const QString detailOrderNo = detail ? ColumnOr(*detail, m.OrderNoField, "OrderNo") : QString();
            if (!valued.isEmpty() && rowAmount && !detailOrderNo.isEmpty())
                addRows(inventory,
                        QStringLiteral("select %1,d.%2 from %3 d join %4 m on m.%5=d.%6%7")
                            .arg(day, TAccountSetSchema::Quoted(rowAmount->Name),
                                 TAccountSetSchema::Quoted(detail->Name), from, orderNo, detailOrderNo, audited),
                        moves);
        }
        // The order's amount: its total with other expenses when it keeps one, else its sum.
        QStringList amountColumns;
        for (const QString &c : {ColumnOr(*master, m.OrderTotalAmountField, "TotalAmount"),
                                 ColumnOr(*master, m.SumAmountField, "SumAmount")})
            if (!c.isEmpty())
                amountColumns << QStringLiteral("m.") + c;
        const QString amount = amountColumns.isEmpty() ? QString()
                               : amountColumns.size() == 1
                                   ? amountColumns.first()
                                   : QStringLiteral("coalesce(%1)").arg(amountColumns.join(u','));

        const int stock = SignOf(m.UpdateInventoryFlag);
        if (const int money = SignOf(m.UpdateAccountFlag)) {
            // Money is booked per payment row (each row names its account).
            const TSchemaTable *detail = m_model->Schema().TableOf(md, m.ModuleNo, 2);
            const QString rowAmount = detail ? ColumnOr(*detail, m.AmountField, "Amount") : QString();
            const QString detailOrderNo = detail ? ColumnOr(*detail, m.OrderNoField, "OrderNo") : QString();
            if (!rowAmount.isEmpty() && !detailOrderNo.isEmpty()) {
                const QString toAccount = ColumnOr(*detail, m.ToAccountNoField, "ToAccountNo");
                addRows(account,
                        QStringLiteral("select %1,d.%2%3 from %4 d join %5 m on m.%6=d.%7%8")
                            .arg(day, rowAmount, toAccount.isEmpty() ? QString() : QStringLiteral(",d.") + toAccount,
                                 TAccountSetSchema::Quoted(detail->Name), from, orderNo, detailOrderNo, audited),
                        money);
            } else if (!amount.isEmpty()) {
                addRows(account, QStringLiteral("select %1,%2 from %3 m%4").arg(day, amount, from, audited), money);
            }
        }
        if (amount.isEmpty())
            continue;
        const QString orders = QStringLiteral("select %1,%2 from %3 m%4").arg(day, amount, from, audited);
        if (m.UpdateCustomerUnFinishAmountFlag) {
            const int owes = stock != 0 ? -stock : -SignOf(m.UpdateAccountFlag);
            if (owes != 0)
                addRows(receivable, orders, owes);
        }
        if (m.UpdateSupplierUnFinishAmountFlag) {
            const int owed = stock != 0 ? stock : SignOf(m.UpdateAccountFlag);
            if (owed != 0)
                addRows(payable, orders, owed);
        }
    }

    // The lines no order keeps: the demo's settings, the same at both dates.
    auto setting = [&](const char *code) {
        TBalance b;
        const std::optional<TAccountSet> set = m_registry.FindByCode(intCode);
        if (!m_seed || m_demoName.isEmpty() || !set ||
            TAccountSetRegistry::NormalName(set->name) != TAccountSetRegistry::NormalName(m_demoName))
            return b;
        const std::optional<TCurrency> v =
            TCurrency::fromString(m_seed->Setting(QString::fromLatin1(code)).trimmed());
        b.beginning = b.ending = v.value_or(TCurrency());
        return b;
    };
    const TBalance salary = setting("DemoPayableSalaryAmount");
    const TBalance fixedAssets = setting("DemoFixedAssetsOriginalAmount");
    TBalance depreciation = setting("DemoFixedAssetsDepreciationAmount");
    // Stored as the amount written off; it lowers the assets.
    auto negative = [](TCurrency v) { return v.raw > 0 ? CurrencyMath::Sub({}, v) : v; };
    depreciation.beginning = negative(depreciation.beginning);
    depreciation.ending = negative(depreciation.ending);

    TClientDataSet reply;
    reply.FieldDefs().Add(QStringLiteral("Code"), TFieldType::WideString, 50);
    reply.FieldDefs().Add(QStringLiteral("IsAsset"), TFieldType::Boolean);
    reply.FieldDefs().Add(QStringLiteral("BeginningAmount"), TFieldType::Currency);
    reply.FieldDefs().Add(QStringLiteral("EndingAmount"), TFieldType::Currency);
    reply.CreateDataSet();
    const struct {
        const char *code;
        bool asset;
        const TBalance &balance;
    } lines[] = {
        {"AccountAmount", true, account},
        {"ReceivableAmount", true, receivable},
        {"InventoryAmount", true, inventory},
        {"FixedAssetsOriginalAmount", true, fixedAssets},
        {"FixedAssetsDepreciationAmount", true, depreciation},
        {"PayableAmount", false, payable},
        {"PayableSalaryAmount", false, salary},
    };
    // Every amount is a finance figure: an employee who may not see them gets the lines empty.
    const bool figures = !CallHidesFinance(*m_model, db);
    for (const auto &line : lines) {
        reply.Append();
        reply.Fields(0).SetAsString(QString::fromLatin1(line.code));
        reply.Fields(1).SetAsBoolean(line.asset);
        if (figures) {
            reply.Fields(2).SetAsCurrency(line.balance.beginning);
            reply.Fields(3).SetAsCurrency(line.balance.ending);
        }
        reply.Post();
    }
    reply.MergeChangeLog();
    return Reply(reply.Data());
}
