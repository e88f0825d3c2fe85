/*
 * Books what an audit or unaudit of an order changes besides stock: account balances, noted in the
 * caller's field book, and the goods' last sale dates, written straight to the database. Move runs
 * MoveAccounts and then MoveLastSaleDates with the same sign, 1 for an audit and -1 for an
 * unaudit. Referred finds the module that a key field points to, so both parts know which account
 * or goods table to touch. On an unaudit, LatestSale reads the audit flags of every sale module to
 * work out a date again, so the order's own flag must already be written.
 */
#include "appserver/orders/orderbalances.h"

#include "appserver/accountsets/accountsetschema.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/moduletypes.h"

#include <QSet>
#include <utility>

namespace {

QString Q(const QString &identifier)
{
    return TAccountSetSchema::Quoted(identifier);
}

// Subtracts the two comparisons to get -1, 0 or 1. For example, -7 gives 0 - 1 = -1, so only the
// direction of a flag counts, not its size.
int SignOf(int value)
{
    return (value > 0) - (value < 0);
}

// Scales the raw fixed-point amount directly. In this file the factor is the money direction times
// the caller's sign.
TCurrency Times(TCurrency value, int factor)
{
    return TCurrency::fromRaw(value.raw * factor);
}

QString FirstKey(const TModuleClass &m)
{
    // Keeps only the first part of a composite key. For example, " OrderNo, ModuleNo" gives
    // "OrderNo".
    return m.PrimaryKeyField.section(u',', 0, 0).trimmed();
}

QString OrDefault(const QString &role, const char *name)
{
    return role.isEmpty() ? QString::fromLatin1(name) : role;
}

// A stored date as its day, "YYYY-MM-DD"; empty for none.
QString DayOf(const QVariant &value)
{
    // Cutting to 10 characters drops any time part. Because every day then has the same YYYY-MM-DD
    // form, days compare correctly as plain text.
    return value.isValid() ? value.toString().trimmed().left(10) : QString();
}

const QString AccountBalanceColumn = QStringLiteral("AccountAmount");
const QString LastSaleColumn = QStringLiteral("LastSaleDate");
const QString GoodsColumn = QStringLiteral("GoodsNo");

} // namespace

TOrderBalances::TOrderBalances(const TAccountSetModel &model, TSqliteDatabase &db, QString stamp)
    : m_model(model), m_db(db), m_stamp(std::move(stamp))
{
}

bool TOrderBalances::IsSale(const TModuleClass &module)
{
    // Both must hold: a negative stock flag (goods going out) and a nonzero customer consumption
    // flag.
    return module.UpdateInventoryFlag < 0 && module.UpdateCustomerConsumptionAmountFlag;
}

void TOrderBalances::Move(const TModuleClass &module, const TStoredRow &master, const std::vector<TStoredRow> &details,
                          int sign, TFieldBook &book) const
{
    // Account changes only go into the book, to be summed later, while sale dates are written at
    // once.
    MoveAccounts(module, master, details, sign, book);
    MoveLastSaleDates(module, master, details, sign);
}

const TModuleClass *TOrderBalances::Referred(const TModuleClass &module, int tableNo, const QString &keyField,
                                             const char *fallbackCode) const
{
    const TModuleMetadata &md = m_model.Metadata();
    TModuleFieldClass *f = nullptr;
    // Uses the field's reference only when the field is found and names a positive module number.
    // A number that matches no module also falls back to the code.
    if (md.Fields.FindModuleFieldByKeyFieldName(module.ModuleNo, tableNo, keyField, f) && f && f->RefModuleNo > 0) {
        if (const TModuleClass *ref = md.Modules.GetModuleByNo(f->RefModuleNo))
            return ref;
    }
    // This can still be null when no module has the fallback code; callers then skip that part.
    return md.Modules.GetModuleByCode(QLatin1String(fallbackCode));
}

void TOrderBalances::MoveAccounts(const TModuleClass &m, const TStoredRow &master,
                                  const std::vector<TStoredRow> &details, int sign, TFieldBook &book) const
{
    // Only the sign of UpdateAccountFlag matters. A zero flag, or a module without an account
    // field, books nothing.
    const int money = SignOf(m.UpdateAccountFlag);
    if (money == 0 || m.AccountNoField.isEmpty())
        return;
    // The rows that name the account: the payment rows, or the order itself when its header
    // names the account.
    std::vector<const TStoredRow *> rows;
    // Detail rows (table 2) that name an account come first. The header (table 1) is used only
    // when no detail row does, and tableNo then tells Referred which table's field metadata to
    // read.
    int tableNo = 2;
    for (const TStoredRow &row : details) {
        if (row.Has(m.AccountNoField))
            rows.push_back(&row);
    }
    if (rows.empty()) {
        if (!master.Has(m.AccountNoField))
            return;
        rows = {&master};
        tableNo = 1;
    }
    const TModuleClass *accounts = Referred(m, tableNo, m.AccountNoField, "frmAccount");
    const TModuleClass *toAccounts =
        m.ToAccountNoField.isEmpty() ? nullptr : Referred(m, tableNo, m.ToAccountNoField, "frmAccount");
    const QString amountField = OrDefault(m.AccountPaymentAmountField, "Amount");
    // A transfer reads its own amount field when the module names one; otherwise both sides move
    // the same amount.
    const QString toAmountField = m.ToAccountPaymentAmountField.isEmpty() ? amountField : m.ToAccountPaymentAmountField;
    for (const TStoredRow *row : rows) {
        // The header of an order paid as a whole keeps its payment as a sum.
        const QString amountColumn =
            tableNo == 1 && !row->Has(amountField) ? MakeSumFieldName(amountField) : amountField;
        const QVariant account = row->Value(m.AccountNoField);
        // A row without an account value is skipped. For a receipt (money 1), an unaudit (sign -1)
        // adds minus the amount, which takes back exactly what the audit added.
        if (accounts && account.isValid())
            book.Add(*accounts, QVariantList{account}, AccountBalanceColumn,
                     Times(row->Money(amountColumn), money * sign), false, false);
        const QVariant toAccount = m.ToAccountNoField.isEmpty() ? QVariant() : row->Value(m.ToAccountNoField);
        if (toAccounts && toAccount.isValid()) {
            const QString toColumn =
                tableNo == 1 && !row->Has(toAmountField) ? MakeSumFieldName(toAmountField) : toAmountField;
            // The target account gets the opposite direction. With money -1 and sign 1, a transfer
            // of 100 books -100 on the account and +100 on the to-account.
            book.Add(*toAccounts, QVariantList{toAccount}, AccountBalanceColumn,
                     Times(row->Money(toColumn), -money * sign), false, false);
        }
    }
}

QString TOrderBalances::LatestSale(const QVariant &goodsNo) const
{
    const TModuleMetadata &md = m_model.Metadata();
    QString latest;
    QSet<QString> seen; // a table pair read once, whatever number of modules keep it
    for (const auto &item : md.Modules.Items()) {
        const TModuleClass &m = *item;
        // Only sale order modules that have an audit flag can hold an audited sale.
        if (!IsSale(m) || !IsOrderModule(m) || m.AuditFlagField.isEmpty())
            continue;
        const TSchemaTable *head = m_model.Schema().TableOf(md, m.ModuleNo, 1);
        const TSchemaTable *rows = m_model.Schema().TableOf(md, m.ModuleNo, 2);
        const QString key = FirstKey(m);
        const QString ref = OrDefault(m.DetailTableRefKeyField, "OrderNo");
        const QString date = OrDefault(m.OrderDateField, "OrderDate");
        // A module whose tables lack any needed column adds no date and raises no error.
        if (!head || !rows || key.isEmpty() || !head->Column(key) || !head->Column(date) ||
            !head->Column(m.AuditFlagField) || !rows->Column(ref) || !rows->Column(GoodsColumn))
            continue;
        // Modules that share the header table, detail table, audit column and date column would
        // give the same answer. The lower-cased key makes the query run once for each such
        // combination.
        const QString pair = head->Name + u'|' + rows->Name + u'|' + m.AuditFlagField + u'|' + date;
        if (seen.contains(pair.toLower()))
            continue;
        seen.insert(pair.toLower());
        // Joins header to detail on the reference key and keeps headers whose audit flag is
        // nonzero (null counts as unaudited). It takes the largest day of any detail row naming
        // the goods. Table and column names are quoted; only the goods number is bound.
        TSqliteStatement read = m_db.Prepare(
            QStringLiteral("select max(substr(h.%1, 1, 10)) from %2 h join %3 d on d.%4 = h.%5 "
                           "where ifnull(h.%6, 0) <> 0 and d.%7 = ?1")
                .arg(Q(date), Q(head->Name), Q(rows->Name), Q(ref), Q(key), Q(m.AuditFlagField), Q(GoodsColumn)));
        read.Bind(1, goodsNo);
        // The largest day across all modules wins; the text comparison is correct because every
        // value is cut to 10 characters.
        if (read.Step() && !read.IsNull(0) && read.Text(0) > latest)
            latest = read.Text(0);
    }
    return latest;
}

void TOrderBalances::MoveLastSaleDates(const TModuleClass &m, const TStoredRow &master,
                                       const std::vector<TStoredRow> &details, int sign) const
{
    if (!IsSale(m))
        return;
    // An order with no date in its header changes no goods.
    const QString day = DayOf(master.Value(OrDefault(m.OrderDateField, "OrderDate")));
    const TModuleClass *goods = Referred(m, 2, GoodsColumn, "frmGoods");
    const TSchemaTable *table = goods ? m_model.Schema().TableOf(m_model.Metadata(), goods->ModuleNo, 1) : nullptr;
    const QString key = goods ? FirstKey(*goods) : QString();
    // Gives up without error when the goods table lacks its key or the LastSaleDate column.
    if (day.isEmpty() || !table || key.isEmpty() || !table->Column(key) || !table->Column(LastSaleColumn))
        return;
    // When the goods table has an edit date column, each write also stamps it with m_stamp as
    // parameter 3.
    const bool stamped = table->Column(TAccountSetSchema::EditDateColumn()) != nullptr;
    TSqliteStatement read = m_db.Prepare(QStringLiteral("select substr(%1, 1, 10) from %2 where %3 = ?1")
                                             .arg(Q(LastSaleColumn), Q(table->Name), Q(key)));
    QString update = QStringLiteral("update %1 set %2 = ?1").arg(Q(table->Name), Q(LastSaleColumn));
    if (stamped)
        update += QStringLiteral(", %1 = ?3").arg(Q(TAccountSetSchema::EditDateColumn()));
    TSqliteStatement write = m_db.Prepare(update + QStringLiteral(" where %1 = ?2").arg(Q(key)));

    // A goods item that appears on several rows of one order is handled once, keyed by the text of
    // its number.
    QSet<QString> done;
    for (const TStoredRow &row : details) {
        const QVariant goodsNo = row.Value(GoodsColumn);
        if (!goodsNo.isValid() || done.contains(goodsNo.toString()))
            continue;
        done.insert(goodsNo.toString());
        read.Reset();
        read.Bind(1, goodsNo);
        if (!read.Step())
            continue; // goods no longer kept: nothing to date
        const QString stored = read.IsNull(0) ? QString() : read.Text(0);
        // The read is reset before the write runs, so it is not left open on the same table.
        read.Reset();
        QVariant now;
        // For example, if the stored day is later than or equal to the order's day, the stored day
        // stays. An empty stored date always takes the order's day.
        if (sign > 0) {
            // A sale dated before the last one leaves the date where it is.
            if (!stored.isEmpty() && stored >= day)
                continue;
            now = day;
        } else {
            // Only the sale that gave the date can take it back; the order's own audit flag
            // is cleared already, so the goods' sales still audited give the date now.
            if (stored != day)
                continue;
            const QString latest = LatestSale(goodsNo);
            // Another audited sale on the same day keeps the date as it is. When no audited sale
            // is left, the date becomes null.
            if (latest == stored)
                continue;
            now = latest.isEmpty() ? QVariant() : QVariant(latest);
        }
        write.Reset();
        // Parameter 1 is the new day or null, 2 is the goods key, and 3 is the stamp when the
        // table is stamped.
        write.Bind(1, now);
        write.Bind(2, goodsNo);
        if (stamped)
            write.Bind(3, m_stamp);
        write.Step();
    }
}
