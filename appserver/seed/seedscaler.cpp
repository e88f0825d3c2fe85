/*
 * Grows a demo account set in place for volume tests. ScaleDemoAccountSet checks the counts and
 * reads the reference rows it draws from. Then, in one transaction, it appends goods with their
 * SKUs, customers, sale orders spread over the demo's month, and stock-moving orders of four kinds
 * spread over the twelve months ending there. New rows take numbers after the current maximum, or
 * the next free order number of their day, so existing rows stay as they are. TSaleOrderMaker and
 * TMovementMaker read their reference rows and prepare their inserts once, then bind values per
 * order; any failure rolls the whole transaction back. ParseSeedScale turns a name=count list into
 * the counts.
 */
#include "appserver/seed/seedscaler.h"

#include "appserver/seed/seedtable.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

// The stamp generated rows are dated from: creation dates, detail EditDates and the last of the
// edit stamps that run one second apart. DemoOrderMonth falls back to its month.
const char *const kStamp = "2024-06-20 18:00:00";

// Word pools the generated names are made from, so that large lists still read like goods.
const char16_t *const kAdjectives[] = {u"纯棉", u"亚麻", u"真丝", u"加厚", u"轻薄", u"修身", u"宽松", u"复古",
                                        u"简约", u"印花", u"条纹", u"格纹", u"刺绣", u"水洗", u"弹力", u"速干"};
const char16_t *const kKinds[] = {u"T恤", u"衬衫", u"卫衣", u"夹克", u"风衣", u"针织衫", u"马甲", u"牛仔裤",
                                   u"休闲裤", u"运动裤", u"短裤", u"连衣裙", u"半身裙", u"外套"};
// The English pools pair index for index with the two pools above (16 adjectives, 14 kinds), so
// each goods gets matching names in both languages.
const char *const kAdjectivesEnglish[] = {"Cotton", "Linen", "Silk", "Thick", "Light", "Slim", "Loose", "Retro",
                                          "Plain", "Printed", "Striped", "Checked", "Embroidered", "Washed",
                                          "Stretch", "Quick-dry"};
const char *const kKindsEnglish[] = {"T-shirt", "shirt", "hoodie", "jacket", "trench coat", "cardigan", "vest",
                                     "jeans", "trousers", "track trousers", "shorts", "dress", "skirt", "coat"};

// Unlike the loader's statement, Int and Text ignore the bind result. Run steps once expecting no
// row, throws otherwise, and resets so the statement can be bound again.
class TStatement {
public:
    TStatement(sqlite3 *db, const char *sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr) != SQLITE_OK)
            throw ESeedError(QStringLiteral("scaling the demo: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
    }
    ~TStatement() { sqlite3_finalize(m_st); }
    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;
    sqlite3_stmt *get() const { return m_st; }

    void Int(int i, int64_t v) { sqlite3_bind_int64(m_st, i, v); }
    void Text(int i, const QString &v)
    {
        const QByteArray b = v.toUtf8();
        // SQLITE_TRANSIENT copies the text, since b is destroyed when Text returns.
        sqlite3_bind_text(m_st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    void Run()
    {
        if (sqlite3_step(m_st) != SQLITE_DONE)
            throw ESeedError(QStringLiteral("scaling the demo: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
        sqlite3_reset(m_st);
    }
    // Row steps without resetting, so a statement read through it serves a single query.
    bool Row() { return sqlite3_step(m_st) == SQLITE_ROW; }
    int64_t ColumnInt(int c) const { return sqlite3_column_int64(m_st, c); }
    double ColumnDouble(int c) const { return sqlite3_column_double(m_st, c); }
    QString ColumnText(int c) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_st, c)));
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_st = nullptr;
};

// The first column of every result row as an integer; NULL reads as 0.
QList<int64_t> Numbers(sqlite3 *db, const char *sql)
{
    TStatement st(db, sql);
    QList<int64_t> out;
    while (st.Row())
        out << st.ColumnInt(0);
    return out;
}

// The first column of the first row, or 0 when there is no row. max() over an empty table yields
// one NULL row, which also reads as 0, so new numbering then starts at 1.
int64_t MaxOf(sqlite3 *db, const char *sql)
{
    TStatement st(db, sql);
    return st.Row() ? st.ColumnInt(0) : 0;
}

void Exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw ESeedError(QStringLiteral("scaling the demo: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
}

// ---- sale orders --------------------------------------------------------------------

// The tax rate the demo's prices include, in percent.
constexpr int64_t kTaxRate = 13;

// An amount in cents as the demo writes decimals: plain text without needless zeros.
QString CentsText(int64_t cents)
{
    const bool negative = cents < 0;
    const int64_t a = negative ? -cents : cents;
    QString text = QString::number(a / 100);
    // Worked examples: 12345 gives 123.45. 1230 gives 12.30 and the trailing zero is chopped to
    // 12.3. 1200 gives 12 with no point. -5 gives -0.05.
    if (a % 100 != 0) {
        text += u'.' + QStringLiteral("%1").arg(a % 100, 2, 10, QChar(u'0'));
        if (text.endsWith(u'0'))
            text.chop(1);
    }
    return negative ? u'-' + text : text;
}

// The part of a tax-inclusive amount before tax, rounded half up to the cent.
int64_t PreTaxCents(int64_t amountCents)
{
    // Half-up rounding of amount × 100 / 113 in integers: the numerator is doubled and the divisor
    // added before dividing by twice the divisor. 11300 cents gives 10000, and 100 cents gives
    // (20000 + 113) / 226 = 88.
    return (amountCents * 100 * 2 + (100 + kTaxRate)) / (2 * (100 + kTaxRate));
}

struct TSellableSku {
    int64_t Goods = 0;
    int64_t Color = 0;
    int64_t Size = 0;
    int64_t PriceCents = 0;
};

// Reads, once per run, the customers, sellable SKUs and sale-order creators that orders cycle
// through. It also prepares the header and detail inserts that Add binds again for each order.
struct TSaleOrderMaker {
    sqlite3 *db;
    QList<int64_t> customers;
    QList<TSellableSku> skus;
    QList<std::pair<int64_t, int64_t>> creators; // employee, department
    int64_t warehouse = 0;
    std::unique_ptr<TStatement> header;
    std::unique_ptr<TStatement> detail;
    QString stamp;

    explicit TSaleOrderMaker(sqlite3 *d) : db(d)
    {
        customers = Numbers(db, "select CustomerNo from Customer where ifnull(StopFlag, 0) = 0 order by CustomerNo");
        {
            // Only SKUs of active goods without unique-code or shelf-life tracking and with a
            // positive sale price are used. The price is read as a double and rounded to whole
            // cents.
            TStatement st(db, "select s.GoodsNo, s.ColorNo, s.SizeNo, g.SalePrice from GoodsSKU s"
                              " join Goods g on g.GoodsNo = s.GoodsNo where ifnull(g.StopFlag, 0) = 0"
                              " and ifnull(g.UniqueCodeEnabled, 0) = 0 and ifnull(g.ShelfLifeEnabled, 0) = 0"
                              " and g.SalePrice > 0 order by s.GoodsNo, s.ColorNo, s.SizeNo");
            while (st.Row())
                skus << TSellableSku{st.ColumnInt(0), st.ColumnInt(1), st.ColumnInt(2),
                                     int64_t(std::llround(st.ColumnDouble(3) * 100))};
        }
        {
            // Creators are active non-system employees with the sale order module enabled in
            // EmployeeModuleRight. Each is paired with their own department for the order header.
            TStatement st(db, "select e.EmployeeNo, e.DepartmentNo from Employee e where ifnull(e.SystemFlag, 0) = 0"
                              " and ifnull(e.StopFlag, 0) = 0 and exists (select 1 from EmployeeModuleRight r"
                              " join Module m on m.ModuleNo = r.ModuleNo where m.ModuleCode = 'frmSaleOrder'"
                              " and r.EmployeeNo = e.EmployeeNo and r.EnabledFlag = 1) order by e.EmployeeNo");
            while (st.Row())
                creators << std::pair{st.ColumnInt(0), st.ColumnInt(1)};
        }
        // min() yields a row even with no warehouse; it reads as 0, which the check below rejects.
        warehouse = MaxOf(db, "select min(WarehouseNo) from Warehouse");
        if (customers.isEmpty() || skus.isEmpty() || creators.isEmpty() || warehouse <= 0)
            throw ESeedError(QStringLiteral("scaling the demo: sale orders need customers, sellable SKUs, a warehouse "
                                            "and employees allowed to make them"));
        // Literals fill the audit, scan and printed flags and the other expense with 0. The 15
        // placeholders are bound in Add.
        header = std::make_unique<TStatement>(
            db, "insert into SaleOrder (OrderNo, OrderDate, CreatorNo, CreateDate, EditorNo, EditDate, AuditFlag,"
                " WarehouseNo, CustomerNo, DepartmentNo, EmployeeNo, NeedScanFlag, ScanFlag, SumQuantity,"
                " SumPreTaxAmount, SumTaxAmount, SumAmount, OtherExpense, TotalAmount, PrintedCount)"
                " values (?,?,?,?,?,?,0,?,?,?,?,0,0,?,?,?,?,0,?,0)");
        // Detail rows store a zero discount, a price percentage of 100 and tax-inclusive prices;
        // placeholders 1 to 12 are bound per row.
        detail = std::make_unique<TStatement>(
            db, "insert into SaleOrderDetail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Price,"
                " DiscountRate, PricePercentage, PriceIncludeTax, PreTaxAmount, TaxRate, TaxAmount, Amount, EditDate)"
                " values (?,?,?,?,?,?,?,0,100,1,?,?,?,?,?)");
        stamp = QString::fromLatin1(kStamp);
    }

    // One order: `rows` detail rows from the SKU at `firstSku` on, the quantities cycling.
    void Add(int64_t orderNo, const QDate &day, int64_t index, int64_t rows, int64_t firstSku,
             TSeedScaleResult &result)
    {
        int64_t quantity = 0, preTax = 0, amount = 0;
        for (int64_t r = 0; r < rows; ++r) {
            // SKUs wrap around the list, so orders reuse them once it is exhausted; with firstSku
            // 6, three rows take SKUs 6, 7 and 8 modulo the count.
            const TSellableSku &sku = skus[int((firstSku + r) % skus.size())];
            // Quantities cycle from 1 to 5 by index + r: the rows of order 2 get 3, 4 and 5.
            const int64_t q = 1 + (index + r) % 5;
            const int64_t a = q * sku.PriceCents;
            // Tax is the remainder a - pre, so pre-tax plus tax equals the amount exactly, in each
            // row and in the header's sums.
            const int64_t pre = PreTaxCents(a);
            detail->Int(1, orderNo);
            detail->Int(2, r + 1);
            detail->Int(3, sku.Goods);
            detail->Int(4, sku.Color);
            detail->Int(5, sku.Size);
            detail->Int(6, q);
            detail->Text(7, CentsText(sku.PriceCents));
            detail->Text(8, CentsText(pre));
            detail->Int(9, kTaxRate);
            detail->Text(10, CentsText(a - pre));
            detail->Text(11, CentsText(a));
            detail->Text(12, stamp);
            detail->Run();
            quantity += q;
            preTax += pre;
            amount += a;
            ++result.SaleOrderRows;
        }
        // The creator and the customer rotate by order index, each on its own: with 3 creators and
        // 5 customers, order 7 goes to creator 1 and customer 2.
        const auto &[creator, department] = creators[int(index % creators.size())];
        const QString date = day.toString(Qt::ISODate);
        header->Int(1, orderNo);
        header->Text(2, date);
        header->Int(3, creator);
        // Create and edit times are fixed clock times on the order's day, with the edit after the
        // creation.
        header->Text(4, date + QStringLiteral(" 09:12:00"));
        header->Int(5, creator);
        header->Text(6, date + QStringLiteral(" 09:30:00"));
        header->Int(7, warehouse);
        header->Int(8, customers[int(index % customers.size())]);
        header->Int(9, department);
        header->Int(10, creator);
        header->Int(11, quantity);
        header->Text(12, CentsText(preTax));
        header->Text(13, CentsText(amount - preTax));
        header->Text(14, CentsText(amount));
        // TotalAmount equals SumAmount because the other expense is 0.
        header->Text(15, CentsText(amount));
        header->Run();
        ++result.SaleOrders;
    }
};

// The first day of the month of the demo's newest sale order: the seed's month, or the month
// the run command moved the demo to, so that the added orders fall beside the demo's own.
QDate DemoOrderMonth(sqlite3 *db)
{
    // OrderDate is compared as text, and its first seven characters are taken as year and month,
    // so this relies on ISO dates; the text maximum is then the latest month.
    TStatement newest(db, "select max(substr(OrderDate, 1, 7)) from SaleOrder");
    const QString month = newest.Row() ? newest.ColumnText(0) : QString();
    const QDate first = QDate::fromString(month + QStringLiteral("-01"), Qt::ISODate);
    // Falls back to kStamp's month when there are no sale orders or the month text does not parse.
    return first.isValid()
               ? first
               : QDate::fromString(QString::fromLatin1(kStamp).left(7) + QStringLiteral("-01"), Qt::ISODate);
}

void AddSaleOrders(sqlite3 *db, const TSeedScale &scale, TSeedScaleResult &result)
{
    if (scale.SaleOrders == 0 && scale.LargeSaleOrderRows == 0)
        return;
    // The maker is built only when orders are asked for, because its constructor throws when
    // reference rows are missing.
    TSaleOrderMaker maker(db);
    const QDate first = DemoOrderMonth(db);
    const int days = first.daysInMonth();
    int64_t index = 0;
    for (int d = 0; d < days; ++d) {
        const QDate day = first.addDays(d);
        // An order number is the day's six yyMMdd digits followed by a four-digit serial, so one
        // day holds at most 9999 orders.
        const int64_t base = int64_t(day.toString(QStringLiteral("yyMMdd")).toLongLong()) * 10000;
        // taken is the highest serial already used that day, so new orders continue after the
        // demo's own, and a second run appends after the first.
        TStatement last(db, "select ifnull(max(OrderNo), 0) from SaleOrder where OrderNo between ? and ?");
        last.Int(1, base);
        last.Int(2, base + 9999);
        const int64_t taken = last.Row() ? std::max<int64_t>(last.ColumnInt(0) - base, 0) : 0;
        // end is a running quota: the first d + 1 days together get SaleOrders × (d + 1) / days
        // orders, which spreads them evenly and makes the total exact on the last day. With 10
        // orders over 30 days, the 3rd, 6th and 9th days, and so on, each get one.
        const int64_t end = scale.SaleOrders * (d + 1) / days;
        const bool large = d == days - 1 && scale.LargeSaleOrderRows > 0;
        const int64_t count = end - index + (large ? 1 : 0);
        // The check runs before any insert of the day and counts the large order too.
        if (taken + count > 9999)
            throw ESeedError(QStringLiteral("scaling the demo: at most %1 sale orders fit on %2")
                                 .arg(9999 - taken)
                                 .arg(day.toString(Qt::ISODate)));
        int64_t no = base + taken;
        for (; index < end; ++index)
            maker.Add(++no, day, index, 3, 3 * index, result);
        if (large) {
            // The large order starts at SKU 0, follows the last day's ordinary orders and does not
            // advance index; LargeSaleOrderNo records its number.
            maker.Add(++no, day, index, scale.LargeSaleOrderRows, 0, result);
            result.LargeSaleOrderNo = no;
        }
    }
}

// ---- stock movements ----------------------------------------------------------------

// Rows of one stock-moving order.
constexpr int64_t kRowsPerMovementOrder = 10;

struct TMovementKind {
    const char *module;   // its module code
    const char *table;    // header table; the detail rows are in table + "Detail"
    const char *partner;  // the header's partner column (a supplier, a customer or a reason text)
    bool sale;            // priced at the sale price, with the sale order's own columns
    bool totals;          // the header has OtherExpense and TotalAmount
};

// In, out, in, out: the stock the orders move roughly evens out.
const TMovementKind kMovementKinds[] = {
    {"frmPurchaseOrder", "PurchaseOrder", "SupplierNo", false, true},
    {"frmSaleOrder", "SaleOrder", "CustomerNo", true, true},
    {"frmOtherToWarehouseOrder", "OtherToWarehouseOrder", "Reason", false, false},
    {"frmOtherOffWarehouseOrder", "OtherOffWarehouseOrder", "Reason", false, false},
};
constexpr int64_t kMovementKindCount = int64_t(std::size(kMovementKinds));

struct TMovementSku {
    int64_t Goods = 0;
    int64_t Color = 0;
    int64_t Size = 0;
    int64_t PurchaseCents = 0;
    int64_t SaleCents = 0;
};

class TMovementMaker {
public:
    // Reads SKUs with both prices, non-scrap warehouses, suppliers and active customers. Then, for
    // each kind, it reads the allowed creators and builds the header and detail inserts from the
    // kind's table and columns, so m_kinds is indexed like kMovementKinds.
    explicit TMovementMaker(sqlite3 *db) : m_db(db)
    {
        {
            TStatement st(db, "select s.GoodsNo, s.ColorNo, s.SizeNo, g.PurchasePrice, g.SalePrice from GoodsSKU s"
                              " join Goods g on g.GoodsNo = s.GoodsNo where ifnull(g.StopFlag, 0) = 0"
                              " and ifnull(g.UniqueCodeEnabled, 0) = 0 and ifnull(g.ShelfLifeEnabled, 0) = 0"
                              " and g.PurchasePrice > 0 and g.SalePrice > 0 order by s.GoodsNo, s.ColorNo, s.SizeNo");
            while (st.Row())
                m_skus.push_back({st.ColumnInt(0), st.ColumnInt(1), st.ColumnInt(2),
                                  int64_t(std::llround(st.ColumnDouble(3) * 100)),
                                  int64_t(std::llround(st.ColumnDouble(4) * 100))});
        }
        m_warehouses = Numbers(db, "select WarehouseNo from Warehouse where ifnull(IsScrapWarehouse, 0) = 0"
                                   " order by WarehouseNo");
        m_suppliers = Numbers(db, "select SupplierNo from Supplier order by SupplierNo");
        m_customers = Numbers(db, "select CustomerNo from Customer where ifnull(StopFlag, 0) = 0 order by CustomerNo");
        if (m_skus.empty() || m_warehouses.isEmpty() || m_suppliers.isEmpty() || m_customers.isEmpty())
            throw ESeedError(QStringLiteral("scaling the demo: stock movements need SKUs with a purchase and a sale "
                                            "price, a warehouse, suppliers and customers"));
        for (const TMovementKind &kind : kMovementKinds) {
            TKindStatements k;
            TStatement st(db, "select e.EmployeeNo, e.DepartmentNo from Employee e where ifnull(e.SystemFlag, 0) = 0"
                              " and ifnull(e.StopFlag, 0) = 0 and exists (select 1 from EmployeeModuleRight r"
                              " join Module m on m.ModuleNo = r.ModuleNo where m.ModuleCode = ?"
                              " and r.EmployeeNo = e.EmployeeNo and r.EnabledFlag = 1) order by e.EmployeeNo");
            // SQLITE_STATIC is enough here, since module points at a string literal.
            sqlite3_bind_text(st.get(), 1, kind.module, -1, SQLITE_STATIC);
            while (st.Row())
                k.creators.push_back({st.ColumnInt(0), st.ColumnInt(1)});
            if (k.creators.empty())
                throw ESeedError(QStringLiteral("scaling the demo: no employee may make %1").arg(QLatin1String(kind.module)));
            // The header has 14 placeholders, the 14th being the partner column. Kinds with totals
            // add TotalAmount as the 15th, and the sale kind adds only literals.
            QByteArray header = QByteArrayLiteral("insert into ") + kind.table +
                                " (OrderNo, OrderDate, CreatorNo, CreateDate, EditorNo, EditDate, WarehouseNo,"
                                " DepartmentNo, EmployeeNo, SumQuantity, SumPreTaxAmount, SumTaxAmount, SumAmount, " +
                                kind.partner + ", AuditFlag, PrintedCount";
            QByteArray values = "?,?,?,?,?,?,?,?,?,?,?,?,?,?,0,0";
            if (kind.totals) {
                header += ", OtherExpense, TotalAmount";
                values += ",0,?";
            }
            if (kind.sale) {
                header += ", NeedScanFlag, ScanFlag";
                values += ",0,0";
            }
            header += ") values (" + values + ')';
            k.header = std::make_unique<TStatement>(db, header.constData());
            const QByteArray detail = QByteArrayLiteral("insert into ") + kind.table +
                                      "Detail (OrderNo, SerialNo, GoodsNo, ColorNo, SizeNo, Quantity, Price,"
                                      " DiscountRate, PricePercentage, PriceIncludeTax, PreTaxAmount, TaxRate,"
                                      " TaxAmount, Amount, EditDate) values (?,?,?,?,?,?,?,0,100,1,?,?,?,?,?)";
            k.detail = std::make_unique<TStatement>(db, detail.constData());
            m_kinds.push_back(std::move(k));
        }
    }

    // The largest order number already taken on a day in a kind's table (0: none).
    int64_t Taken(int64_t kind, int64_t base) const
    {
        // The query is per kind table, so movements of the sale kind continue after the sale
        // orders added earlier in the same run.
        const QByteArray sql = QByteArrayLiteral("select ifnull(max(OrderNo), 0) from ") +
                               kMovementKinds[kind].table + " where OrderNo between ? and ?";
        TStatement last(m_db, sql.constData());
        last.Int(1, base);
        last.Int(2, base + 9999);
        return last.Row() ? std::max<int64_t>(last.ColumnInt(0) - base, 0) : 0;
    }

    // Order `index` (its kind index % 4) of `rows` rows, numbered `orderNo`, dated `date`.
    void Add(int64_t index, int64_t orderNo, const QByteArray &date, int64_t rows, TSeedScaleResult &result)
    {
        const int64_t kindIndex = index % kMovementKindCount;
        const TMovementKind &kind = kMovementKinds[kindIndex];
        TKindStatements &k = m_kinds[size_t(kindIndex)];
        // The same order of a kind every fourth order: the warehouses, partners and makers
        // take turns within a kind.
        const int64_t turn = index / kMovementKindCount;
        const int64_t skuCount = int64_t(m_skus.size());
        // An order's first SKU advances by 10 per order index across all kinds and wraps at the
        // SKU count; with 25 SKUs, order 3 starts at SKU 5.
        const int64_t firstSku = (index * kRowsPerMovementOrder) % skuCount;
        sqlite3_stmt *detail = k.detail->get();
        int64_t quantity = 0, preTax = 0, amount = 0;
        for (int64_t r = 0; r < rows; ++r) {
            const TMovementSku &sku = m_skus[size_t((firstSku + r) % skuCount)];
            // Quantities cycle from 1 to 9 by turn + r, so each later order of a kind shifts them
            // by one.
            const int64_t q = 1 + (turn + r) % 9;
            // The sale kind is priced at the sale price, and every other kind at the purchase
            // price.
            const int64_t price = kind.sale ? sku.SaleCents : sku.PurchaseCents;
            const int64_t a = q * price;
            const int64_t pre = PreTaxCents(a);
            sqlite3_bind_int64(detail, 1, orderNo);
            sqlite3_bind_int64(detail, 2, r + 1);
            sqlite3_bind_int64(detail, 3, sku.Goods);
            sqlite3_bind_int64(detail, 4, sku.Color);
            sqlite3_bind_int64(detail, 5, sku.Size);
            sqlite3_bind_int64(detail, 6, q);
            BindCents(detail, 7, price);
            BindCents(detail, 8, pre);
            sqlite3_bind_int64(detail, 9, kTaxRate);
            BindCents(detail, 10, a - pre);
            BindCents(detail, 11, a);
            // The bound buffers stay alive until Run has stepped: kStamp and date outlive Add, and
            // created and edited live until Add returns.
            sqlite3_bind_text(detail, 12, kStamp, -1, SQLITE_STATIC);
            k.detail->Run();
            quantity += q;
            preTax += pre;
            amount += a;
        }
        // Within a kind, makers, warehouses and partners each rotate by turn.
        const auto &[creator, department] = k.creators[size_t(turn % int64_t(k.creators.size()))];
        const QByteArray created = date + " 09:12:00", edited = date + " 09:30:00";
        sqlite3_stmt *header = k.header->get();
        sqlite3_bind_int64(header, 1, orderNo);
        sqlite3_bind_text(header, 2, date.constData(), int(date.size()), SQLITE_STATIC);
        sqlite3_bind_int64(header, 3, creator);
        sqlite3_bind_text(header, 4, created.constData(), int(created.size()), SQLITE_STATIC);
        sqlite3_bind_int64(header, 5, creator);
        sqlite3_bind_text(header, 6, edited.constData(), int(edited.size()), SQLITE_STATIC);
        sqlite3_bind_int64(header, 7, m_warehouses[int(turn % m_warehouses.size())]);
        sqlite3_bind_int64(header, 8, department);
        sqlite3_bind_int64(header, 9, creator);
        sqlite3_bind_int64(header, 10, quantity);
        BindCents(header, 11, preTax);
        BindCents(header, 12, amount - preTax);
        BindCents(header, 13, amount);
        // Kind 0 takes a supplier, the sale kind a customer, and the two other kinds a fixed
        // reason text, one for kind 2 and another for kind 3.
        if (kindIndex == 0)
            sqlite3_bind_int64(header, 14, m_suppliers[int(turn % m_suppliers.size())]);
        else if (kind.sale)
            sqlite3_bind_int64(header, 14, m_customers[int(turn % m_customers.size())]);
        else
            sqlite3_bind_text(header, 14, kindIndex == 2 ? "样品入库" : "样品出库", -1, SQLITE_STATIC);
        // Only kinds with totals have a 15th placeholder; TotalAmount equals the sum because
        // OtherExpense is 0.
        if (kind.totals)
            BindCents(header, 15, amount);
        k.header->Run();
        ++result.MovementOrders;
        // Movements counts detail rows, so it reaches scale.Movements exactly, because the last
        // order takes only the remainder.
        result.Movements += rows;
    }

private:
    // An amount in cents as a number: the column's numeric affinity keeps a whole amount as
    // an integer, as it does for the demo's decimal texts.
    static void BindCents(sqlite3_stmt *st, int i, int64_t cents)
    {
        // 1200 cents binds the integer 12, and 1250 binds 12.5 as a double.
        if (cents % 100 == 0)
            sqlite3_bind_int64(st, i, cents / 100);
        else
            sqlite3_bind_double(st, i, double(cents) / 100);
    }

    struct TKindStatements {
        std::vector<std::pair<int64_t, int64_t>> creators; // employee, department
        std::unique_ptr<TStatement> header;
        std::unique_ptr<TStatement> detail;
    };
    sqlite3 *m_db;
    std::vector<TMovementSku> m_skus;
    QList<int64_t> m_warehouses, m_suppliers, m_customers;
    std::vector<TKindStatements> m_kinds;
};

void AddMovements(sqlite3 *db, const TSeedScale &scale, TSeedScaleResult &result)
{
    if (scale.Movements == 0)
        return;
    // The twelve months that end with the demo's month.
    const QDate demoMonth = DemoOrderMonth(db);
    TMovementMaker maker(db);
    const QDate first = demoMonth.addMonths(-11);
    // days spans from the first day of the month eleven months back to the last day of the demo's
    // month.
    const int64_t days = first.daysTo(demoMonth.addMonths(1));
    // Orders are rounded up: 25 movement rows make 3 orders, of 10, 10 and 5 rows.
    const int64_t orders = (scale.Movements + kRowsPerMovementOrder - 1) / kRowsPerMovementOrder;
    int64_t index = 0;
    for (int64_t d = 0; d < days; ++d) {
        const QDate day = first.addDays(d);
        const QByteArray date = day.toString(Qt::ISODate).toLatin1();
        const int64_t base = int64_t(day.toString(QStringLiteral("yyMMdd")).toLongLong()) * 10000;
        // Orders index..end-1 fall on this day, the kinds in turn.
        const int64_t end = orders * (d + 1) / days;
        // count[k] is how many of the day's orders are of kind k. next[k] starts at that kind's
        // highest serial taken that day and grows by one per order.
        int64_t count[kMovementKindCount] = {}, next[kMovementKindCount] = {};
        for (int64_t i = index; i < end; ++i)
            ++count[i % kMovementKindCount];
        for (int64_t k = 0; k < kMovementKindCount; ++k) {
            if (count[k] == 0)
                continue;
            // Taken is queried only for kinds that have orders that day, and before any insert of
            // the day, so the capacity check covers the whole day.
            next[k] = maker.Taken(k, base);
            if (next[k] + count[k] > 9999)
                throw ESeedError(QStringLiteral("scaling the demo: at most %1 orders of %2 fit on %3")
                                     .arg(9999 - next[k])
                                     .arg(QLatin1String(kMovementKinds[k].module), day.toString(Qt::ISODate)));
        }
        for (; index < end; ++index) {
            // The last order takes what remains: with Movements 25, order 2 gets 25 - 20 = 5 rows.
            const int64_t rows = std::min(kRowsPerMovementOrder, scale.Movements - index * kRowsPerMovementOrder);
            const int64_t kind = index % kMovementKindCount;
            // The index chooses the kind here and, inside Add, the same kind and its turn, so the
            // serial from next[kind] and the table written agree.
            maker.Add(index, base + ++next[kind], date, rows, result);
        }
    }
}

} // namespace

TSeedScaleResult ScaleDemoAccountSet(sqlite3 *db, const TSeedScale &scale)
{
    TSeedScaleResult result;
    // Counts and reference data are checked before the transaction opens, so a refused scale
    // changes nothing.
    if (scale.Goods < 0 || scale.Skus < 0 || scale.Customers < 0 || scale.SaleOrders < 0 ||
        scale.LargeSaleOrderRows < 0 || scale.Movements < 0)
        throw ESeedError(QStringLiteral("scaling the demo: counts must not be negative"));
    // Only child categories, those with a ParentNo, are given to goods.
    const QList<int64_t> types = Numbers(db, "select GoodsTypeNo from GoodsType where ParentNo is not null "
                                             "order by GoodsTypeNo");
    const QList<int64_t> brands = Numbers(db, "select BrandNo from Brand order by BrandNo");
    const QList<int64_t> colors = Numbers(db, "select ColorNo from Color order by ColorNo");
    QMap<int64_t, QList<int64_t>> sizesOfType;
    {
        // The sizes of each size type, in their SerialNo order.
        TStatement st(db, "select SizeTypeNo, SizeNo from SizeGroup order by SizeTypeNo, SerialNo");
        while (st.Row())
            sizesOfType[st.ColumnInt(0)] << st.ColumnInt(1);
    }
    QList<int64_t> sizeTypes;
    for (auto it = sizesOfType.cbegin(); it != sizesOfType.cend(); ++it) {
        if (it.value().size() > 1)
            sizeTypes << it.key(); // one-size types would hold too few SKUs
    }
    if (scale.Goods > 0 && (types.isEmpty() || brands.isEmpty() || colors.isEmpty() || sizeTypes.isEmpty()))
        throw ESeedError(QStringLiteral("scaling the demo: the categories, brands, colours and sizes are missing"));
    if (scale.Goods == 0 && scale.Skus > 0)
        throw ESeedError(QStringLiteral("scaling the demo: SKUs need goods"));
    // A goods holds at most one SKU per colour and size of its size type: the goods take
    // turns over the size types with room for the largest share.
    const int64_t largestShare = scale.Goods > 0 ? (scale.Skus + scale.Goods - 1) / scale.Goods : 0;
    int maxPerGoods = 0;
    QList<int64_t> roomyTypes;
    for (int64_t st : sizeTypes) {
        // A size type holds colours × its sizes SKUs per goods; with 8 colours and 5 sizes that is
        // 40.
        const int room = int(colors.size() * sizesOfType[st].size());
        maxPerGoods = std::max(maxPerGoods, room);
        if (room >= largestShare)
            roomyTypes << st;
    }
    if (scale.Goods > 0 && roomyTypes.isEmpty())
        throw ESeedError(QStringLiteral("scaling the demo: at most %1 SKUs per goods").arg(maxPerGoods));
    // From here on the goods rotate only over size types with room for the largest share.
    sizeTypes = roomyTypes;

    // The catch below rolls back and rethrows on any exception, including those from AddSaleOrders
    // and AddMovements.
    Exec(db, "begin immediate");
    try {
        // New goods are numbered after the current maximum, starting at 1 on an empty table,
        // because MaxOf then returns 0.
        const int64_t firstGoods = MaxOf(db, "select max(GoodsNo) from Goods") + 1;
        TStatement goods(db, "insert into Goods (GoodsNo, GoodsCode, GoodsName, GoodsName_English, GoodsTypeNo,"
                             " BrandNo, UnitNo, SizeTypeNo, ColorCount, SizeCount, PurchasePrice, SalePrice,"
                             " RetailPrice, TaxRate, UniqueCodeEnabled, ShelfLifeEnabled, StopFlag, CreateDate,"
                             " EditDate) values (?,?,?,?,?,?,1,?,?,?,?,?,?,13,0,0,0,?,?)");
        TStatement sku(db, "insert into GoodsSKU (GoodsNo, ColorNo, SizeNo, SKU, EditDate) values (?,?,?,?,?)");
        const QString stamp = QString::fromLatin1(kStamp);
        // Rows written one after another carry stamps one second apart, ending at kStamp: a
        // client that synchronises after a full load is sent only what changed since, not
        // every row of a table whose rows share one stamp.
        // Counted in UTC: in local time each step asks the C library for the zone's offset,
        // which reads the zone file's state anew, and a million SKUs took seconds of it.
        QDateTime last = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        last = QDateTime(last.date(), last.time(), Qt::UTC);
        // stampBefore(k) is kStamp minus k seconds, so a row written with k = 0 gets kStamp
        // itself.
        auto stampBefore = [&last](int64_t secondsBefore) {
            return last.addSecs(-secondsBefore).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        };
        int64_t skusLeft = scale.Skus;
        const int64_t n = scale.Goods;
        for (int64_t i = 0; i < n; ++i) {
            const int64_t no = firstGoods + i;
            // SKUs of this goods: an even share, the first ones taking the remainder.
            const int64_t share = scale.Skus / std::max<int64_t>(n, 1) + (i < scale.Skus % std::max<int64_t>(n, 1) ? 1 : 0);
            const int64_t sizeType = sizeTypes[int(i % sizeTypes.size())];
            const QList<int64_t> &sizes = sizesOfType[sizeType];
            // The colours needed to hold the share over the type's sizes, at least one: a share of
            // 7 over 5 sizes needs 2 colours. sizeCount is the number of sizes used, at most all
            // of them.
            const int64_t colorCount = std::max<int64_t>(1, (share + sizes.size() - 1) / sizes.size());
            const int64_t sizeCount = std::min<int64_t>(sizes.size(), std::max<int64_t>(share, 1));
            // A code is B and the number padded to 7 digits. The names put the code's last four
            // digits after a word pair that cycles through the 16 × 14 combinations.
            const QString code = QStringLiteral("B%1").arg(no, 7, 10, QChar(u'0'));
            const size_t a = size_t(i % std::size(kAdjectives));
            const size_t k = size_t((i / std::size(kAdjectives)) % std::size(kKinds));
            // Purchase prices run from 20 to 199 by adding 7 modulo 180; the sale and retail
            // prices are two and three times the purchase price.
            const int64_t price = 20 + (i * 7) % 180;
            goods.Int(1, no);
            goods.Text(2, code);
            goods.Text(3, QString::fromUtf16(kAdjectives[a]) + QString::fromUtf16(kKinds[k]) + code.right(4));
            goods.Text(4, QStringLiteral("%1 %2 %3").arg(QLatin1String(kAdjectivesEnglish[a]),
                                                          QLatin1String(kKindsEnglish[k]), code.right(4)));
            goods.Int(5, types[int(i % types.size())]);
            goods.Int(6, brands[int(i % brands.size())]);
            goods.Int(7, sizeType);
            goods.Int(8, colorCount);
            goods.Int(9, sizeCount);
            goods.Int(10, price);
            goods.Int(11, price * 2);
            goods.Int(12, price * 3);
            goods.Text(13, stamp);
            // Goods i is stamped n - 1 - i seconds before kStamp, so the last goods written gets
            // kStamp.
            goods.Text(14, stampBefore(n - 1 - i));
            goods.Run();
            ++result.Goods;
            for (int64_t s = 0; s < share; ++s) {
                // SKU s takes size s modulo the type's size count and moves to the next colour
                // after each full round of sizes, starting at colour i. While share stays within
                // the room checked above, no colour and size pair repeats within a goods.
                const int64_t color = colors[int((i + s / sizes.size()) % colors.size())];
                const int64_t size = sizes[int(s % sizes.size())];
                sku.Int(1, no);
                sku.Int(2, color);
                sku.Int(3, size);
                // The SKU text joins the goods code, the colour number padded to two digits and
                // the size number with hyphens.
                sku.Text(4, QStringLiteral("%1-%2-%3").arg(code).arg(color, 2, 10, QChar(u'0')).arg(size));
                // skusLeft counts down across all goods, so SKU stamps run one second apart over
                // the whole run and the last SKU gets kStamp.
                sku.Text(5, stampBefore(--skusLeft));
                sku.Run();
                ++result.Skus;
            }
        }
        // Customers follow the same numbering and stamping. Customer type 2, zero credit days and
        // the active flag are literals.
        const int64_t firstCustomer = MaxOf(db, "select max(CustomerNo) from Customer") + 1;
        TStatement customer(db, "insert into Customer (CustomerNo, CustomerCode, CustomerName, CustomerName_English,"
                                " CustomerTypeNo, CreditDays, StopFlag, CreateDate, EditDate)"
                                " values (?,?,?,?,2,0,0,?,?)");
        for (int64_t i = 0; i < scale.Customers; ++i) {
            const int64_t no = firstCustomer + i;
            customer.Int(1, no);
            customer.Text(2, QStringLiteral("K%1").arg(no, 7, 10, QChar(u'0')));
            customer.Text(3, QStringLiteral("会员%1").arg(no, 7, 10, QChar(u'0')));
            customer.Text(4, QStringLiteral("Member %1").arg(no, 7, 10, QChar(u'0')));
            customer.Text(5, stamp);
            customer.Text(6, stampBefore(scale.Customers - 1 - i));
            customer.Run();
            ++result.Customers;
        }
        // Orders come after the goods and customers, so the makers, reading inside the same
        // transaction, can pick the new SKUs and customers.
        AddSaleOrders(db, scale, result);
        // Movements come after the sale orders, so their SaleOrder numbers continue after the ones
        // just added.
        AddMovements(db, scale, result);
        Exec(db, "commit");
    } catch (...) {
        // The rollback's result is ignored, and the original exception is rethrown.
        sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
        throw;
    }
    return result;
}

TSeedScale ParseSeedScale(const QString &text)
{
    // Every count starts at 0, so an empty text or an omitted name means none of that kind.
    TSeedScale scale{0, 0, 0, 0, 0, 0};
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        // A part must split by = into exactly two pieces with a non-negative whole number after
        // it; anything else is refused. Names are trimmed and compared in lower case, and a name
        // given twice keeps its later count.
        const QStringList kv = part.split(u'=');
        bool ok = false;
        const qlonglong value = kv.size() == 2 ? kv[1].trimmed().toLongLong(&ok) : 0;
        if (!ok || value < 0)
            throw ESeedError(QStringLiteral("--scale: \"%1\" is not name=count").arg(part));
        const QString name = kv[0].trimmed().toLower();
        if (name == u"goods")
            scale.Goods = value;
        else if (name == u"skus")
            scale.Skus = value;
        else if (name == u"customers")
            scale.Customers = value;
        else if (name == u"saleorders")
            scale.SaleOrders = value;
        else if (name == u"largesaleorder")
            scale.LargeSaleOrderRows = value;
        else if (name == u"movements")
            scale.Movements = value;
        else
            throw ESeedError(QStringLiteral("--scale: unknown count \"%1\" (goods, skus, customers, saleorders, "
                                            "largesaleorder, movements)")
                                 .arg(name));
    }
    return scale;
}
