// Search panels read as conditions and descriptions, and the routines on module-field
// controls. Panels are built by hand with controls named and tagged as the screens make
// them, over a small sales-order module. Conditions are checked as golden texts per control
// kind and operator, then run on SQLite (SQL mode) and on the client data set (filter mode)
// to show that whatever the user types stays a value.
#include "foundation/datasetfunctions.h"
#include "foundation/datefunctions.h"
#include "foundation/daterange.h"
#include "foundation/programclock.h"
#include "foundation/recentlog.h"
#include "foundation/sqlfunctions.h"
#include "foundation/widgets/controlhelpers.h"
#include "metadata/core/modulemetadata.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/dbedit.h"
#include "platform/widgets/label.h"
#include "platform/widgets/ownerlist.h"
#include "platform/widgets/radiogroup.h"
#include "shell/fieldcontrols/fieldcontrolnames.h"
#include "shell/search/dependentfields.h"
#include "shell/search/moduledataretry.h"
#include "shell/search/fieldcontrolroutines.h"
#include "shell/search/moduleformcontrolclass.h"
#include "shell/search/moduleformseams.h"
#include "shell/search/searchcondition.h"
#include "tests/metadata/metadatafixture.h"
#include "tests/platformwidgets/widgettesting.h"
#include "tests/shell/mainwindowfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace MetadataFixture;

namespace {

// Turns a UTF-8 literal into a QString, so the Chinese captions and the golden texts below are
// compared as QStrings.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Module numbers passed to addModule and addFields. The panel is built for SalesOrder, whose
// CustomerName field refers to Customer; GoodsColor, Goods and Color are added only by
// RecordOpensInTheScreenOfItsKind.
constexpr int SalesOrder = 20001;
constexpr int Customer = 10001;
constexpr int GoodsColor = 10002;
constexpr int Goods = 10003;
constexpr int Color = 10004;

// One main-table field: caption, operator, alias and the rest by setup.
void field(TModuleMetadata &md, const QString &name, const char *caption, const QString &op,
           const std::function<void(TModuleFieldClass &)> &more = {})
{
    // Every field made here goes to table 1 of SalesOrder and is searchable. The extra setup runs
    // after the defaults, so it can override any of them, as OrderDate does with its control type.
    addFields(md, SalesOrder, 1, {name}, [&](TModuleFieldClass &f) {
        f.FieldCaption = u(caption);
        f.OperatorTypeCode = op;
        // In SQL mode this alias prefixes each term, giving for example "a.OrderNo ='SO-001'". The
        // filter-mode cases show the same terms without it.
        f.KeyFieldNameTableAlias = QStringLiteral("a");
        f.SearchFlag = true;
        if (more)
            more(f);
    });
}

// The sales-order module and its search panel, every control in panel order.
struct TSearchPanel : TWithApp {
    // Holds the modules and fields; order points at the SalesOrder module inside it.
    TModuleMetadata md;
    TModuleClass *order = nullptr;
    // Owner of every label and control by RegisterOwnedComponent. Lookups by name, such as
    // FindOwnedComponent and FindModuleFieldControl, start from form even though the widgets' Qt
    // parent is panel.
    QWidget form;
    QWidget *panel = new QWidget(&form);

    // All fields must exist before buildPanel runs, because add looks each field up by name and
    // dereferences it.
    TSearchPanel()
    {
        order = &addModule(md, SalesOrder, QStringLiteral("frmSalesOrder"), QStringLiteral("Order"));
        addModule(md, Customer, QStringLiteral("frmCustomer"), QStringLiteral("BaseData"),
                  [](TModuleClass &m) { m.PrimaryKeyField = QStringLiteral("CustomerNo"); });
        field(md, QStringLiteral("OrderNo"), "单号", QStringLiteral("="));
        // The three pattern operators give like terms. Typing "abc" yields '%abc%' for **ABC**,
        // 'abc%' for ABC**** and '%abc' for ****ABC, as the golden cases show.
        field(md, QStringLiteral("Remark"), "备注", QStringLiteral("**ABC**"));
        field(md, QStringLiteral("GoodsCode"), "货号", QStringLiteral("ABC****"));
        field(md, QStringLiteral("GoodsName"), "品名", QStringLiteral("****ABC"));
        field(md, QStringLiteral("Amount"), "金额", QStringLiteral(">="));
        // A Between field gets two controls, the from-date with the field's own name and the
        // to-date with suffix _2. Each contributes its own >= or <= term.
        field(md, QStringLiteral("OrderDate"), "日期", QStringLiteral("Between"),
              [](TModuleFieldClass &f) { f.ControlTypeCode = QStringLiteral("DateBox"); });
        // With a key field and a referenced module, the control's tag is searched on a.CustomerNo
        // rather than its text. The name column r1.CustomerName is given but does not appear in
        // the key-based terms.
        field(md, QStringLiteral("CustomerName"), "客户", QStringLiteral("="), [](TModuleFieldClass &f) {
            f.KeyFieldName = QStringLiteral("CustomerNo");
            f.OriFieldName = QStringLiteral("r1.CustomerName");
            f.RefModuleNo = Customer;
        });
        // No referenced module here, so the typed text is matched as a like pattern on
        // OriFieldName r2.SupplierName instead of on the key column.
        field(md, QStringLiteral("SupplierName"), "供应商", QStringLiteral("**ABC**"), [](TModuleFieldClass &f) {
            f.KeyFieldName = QStringLiteral("SupplierNo");
            f.OriFieldName = QStringLiteral("r2.SupplierName");
        });
        // A keyed combo searches its selected item's key on a.StatusNo, not the caption shown.
        field(md, QStringLiteral("StatusName"), "状态", QStringLiteral("="),
              [](TModuleFieldClass &f) { f.KeyFieldName = QStringLiteral("StatusNo"); });
        // Two key fields separated by a comma. The key "12,3" splits into a.GoodsNo ='12' and
        // a.ColorNo ='3', joined by and.
        field(md, QStringLiteral("ColorName"), "款色", QStringLiteral("="),
              [](TModuleFieldClass &f) { f.KeyFieldName = QStringLiteral("GoodsNo,ColorNo"); });
        field(md, QStringLiteral("PayType"), "付款方式", QStringLiteral("="));
        field(md, QStringLiteral("AuditFlag"), "已审核", QStringLiteral("="));
        field(md, QStringLiteral("Priority"), "优先级", QStringLiteral("="));
        // An empty operator leaves this field's control out of the condition even when filled.
        field(md, QStringLiteral("Memo"), "说明", QString());
        // Shown beside the customer's name from the same record; no search control.
        field(md, QStringLiteral("CustomerTel"), "电话", QString(), [](TModuleFieldClass &f) {
            // It shares CustomerName's key field and referenced module. That makes it one of the
            // fields FillDependentFieldValues fills when a customer is picked.
            f.KeyFieldName = QStringLiteral("CustomerNo");
            f.RefModuleNo = Customer;
        });
        // Table 2 is the detail table, and this field gets no alias or search flag. The
        // "detail-table field" case shows that its control adds nothing.
        addFields(md, SalesOrder, 2, {QStringLiteral("Quantity")}, [](TModuleFieldClass &f) {
            f.OperatorTypeCode = QStringLiteral("=");
            f.FieldCaption = u("数量");
        });
        buildPanel();
    }

    // Returns the metadata object itself, so tests that set ReadOnlyFlag or ControlTypeCode
    // through it change what the search routines see.
    TModuleFieldClass *f(const char *name, int table = 1)
    {
        return md.Fields.GetModuleField(SalesOrder, table, QString::fromLatin1(name));
    }

    // A caption label and the control, named and tagged by the rule, in panel order.
    template <class T> T *add(const char *name, const QString &suffix = QString(), int table = 1)
    {
        // The field must exist; its caption and names come from the metadata entry.
        TModuleFieldClass *fd = f(name, table);
        auto *label = new TLabel(fd->FieldCaption, panel);
        // Registering with form lets later tests find the label as "Label_dynamicOrderDate", or
        // with suffix _2, through FindOwnedComponent.
        RegisterOwnedComponent(&form, label);
        SetComponentName(label, GetModuleFieldCaptionName(*fd, QString()) + suffix);
        SetHelpKeyword(label, fd->FieldName);
        // The help context object ties the widget back to its field. GetControlModuleField reads
        // it, and SetFieldControlVisible uses the naming rule to reach the labels.
        SetHelpContextObject(label, fd);
        auto *control = new T(panel);
        RegisterOwnedComponent(&form, control);
        // The suffix keeps the to-date control's name apart from the from-date control, which uses
        // the field's plain name.
        SetComponentName(control, GetModuleFieldControlName(*fd, QString()) + suffix);
        SetHelpKeyword(control, fd->FieldName);
        SetHelpContextObject(control, fd);
        return control;
    }

    // Widgets are parented to panel, so Qt deletes them with form.
    QLineEdit *orderNo, *remark, *goodsCode, *goodsName, *amount, *memo, *quantity;
    TDateTimeEditEh *dateFrom, *dateTo;
    TButtonEdit *customer, *supplier;
    TComboBoxEh *status, *colorKey;
    QComboBox *payType;
    QCheckBox *audit;
    TRadioGroup *priority;

    void buildPanel()
    {
        orderNo = add<QLineEdit>("OrderNo");
        remark = add<QLineEdit>("Remark");
        goodsCode = add<QLineEdit>("GoodsCode");
        goodsName = add<QLineEdit>("GoodsName");
        amount = add<QLineEdit>("Amount");
        dateFrom = add<TDateTimeEditEh>("OrderDate");
        dateTo = add<TDateTimeEditEh>("OrderDate", QStringLiteral("_2"));
        // Only the to-date shows time. A to-date at midnight, "2024-01-31 00:00:00", is searched
        // as 23:59:59 of that day, while a to-date without time is kept as typed.
        dateTo->setWithTime(true);
        customer = add<TButtonEdit>("CustomerName");
        supplier = add<TButtonEdit>("SupplierName");
        status = add<TComboBoxEh>("StatusName");
        // Keyed items: the condition uses the key, "2" for 已审核.
        status->addKeyedItem(u("未审核"), QStringLiteral("1"));
        status->addKeyedItem(u("已审核"), QStringLiteral("2"));
        // An item with an empty key falls back to its caption, so choosing it gives a.StatusNo
        // ='其他'.
        status->addKeyedItem(u("其他"), QString());
        // No selection, so the combo adds nothing until a case picks an item.
        status->setCurrentIndex(-1);
        colorKey = add<TComboBoxEh>("ColorName");
        // The only item carries a two-part key matching the two key fields of ColorName.
        colorKey->addKeyedItem(u("红色T恤"), QStringLiteral("12,3"));
        colorKey->setCurrentIndex(-1);
        // A plain combo has no keys, so its shown text, such as 转账, becomes the value.
        payType = add<QComboBox>("PayType");
        payType->addItems({u("现金"), u("转账")});
        payType->setCurrentIndex(-1);
        // Checked gives the value '1'; unchecked adds no term at all.
        audit = add<QCheckBox>("AuditFlag");
        priority = add<TRadioGroup>("Priority");
        // Item index 1 selects 低, whose text becomes the value.
        priority->setItems({u("高"), u("低")});
        memo = add<QLineEdit>("Memo");
        // Built from table 2 so the detail field also has a control to ignore.
        quantity = add<QLineEdit>("Quantity", QString(), 2);
    }

    // A null data set means SQL mode with aliases. A data set means filter mode, where terms are
    // checked against its fields.
    void build(QString &condition, QString &description, const TClientDataSet *dataSet = nullptr)
    {
        BuildSearchCondition(md.Fields, *order, panel, condition, dataSet, description);
    }
};

// The fixture is itself a panel; table-driven tests still make a fresh TSearchPanel per case.
struct SearchConditions : ::testing::Test, TSearchPanel {};

// Per control kind and operator: what one filled control adds to the condition and to
// the description; an empty result means the control is left out.
TEST_F(SearchConditions, EachControlKindGivesItsTermAndDescription)
{
    // Each case fills one control on a fresh panel and gives the exact condition and description
    // expected. Empty strings mean the control is skipped.
    const struct {
        const char *what;
        std::function<void(TSearchPanel &)> fill;
        const char *condition;
        const char *description;
    } cases[] = {
        {"text equal", [](auto &t) { t.orderNo->setText("SO-001"); }, "a.OrderNo ='SO-001'", "并且【单号 = SO-001】"},
        {"text contains", [](auto &t) { t.remark->setText("abc"); }, "a.Remark like '%abc%'",
         "并且【备注 like  %abc%】"},
        {"text begins", [](auto &t) { t.goodsCode->setText("A1"); }, "a.GoodsCode like 'A1%'",
         "并且【货号 like  A1%】"},
        {"text ends", [](auto &t) { t.goodsName->setText(u("衫")); }, "a.GoodsName like '%衫'",
         "并且【品名 like  %衫】"},
        {"number", [](auto &t) { t.amount->setText("100.5"); }, "a.Amount >='100.5'", "并且【金额 >= 100.5】"},
        {"date from", [](auto &t) { t.dateFrom->setText("2024-01-01"); }, "a.OrderDate >='2024-01-01'",
         "并且【日期 >= 2024-01-01】"},
        {"date to at midnight covers the day", [](auto &t) { t.dateTo->setText("2024-01-31 00:00:00"); },
         "a.OrderDate <='2024-01-31 23:59:59'", "并且【日期 <= 2024-01-31 23:59:59】"},
        {"date to without time stays", [](auto &t) { t.dateTo->setText("2024-01-31"); },
         "a.OrderDate <='2024-01-31'", "并且【日期 <= 2024-01-31】"},
        {"date range", [](auto &t) {
             t.dateFrom->setText("2024-01-01");
             t.dateTo->setText("2024-01-31 00:00:00");
         },
         "a.OrderDate >='2024-01-01' and a.OrderDate <='2024-01-31 23:59:59'",
         "并且【日期 >= 2024-01-01】并且【日期 <= 2024-01-31 23:59:59】"},
        {"text that is no date", [](auto &t) { t.dateFrom->setText("soon"); }, "", ""},
        {"reference by key", [](auto &t) {
             t.customer->setText(u("华联超市"));
             SetTag(t.customer, 12);
         },
         "a.CustomerNo ='12'", "并且【客户 = 12】"},
        {"reference key without a shown name", [](auto &t) { SetTag(t.customer, 12); }, "", ""},
        {"reference by name pattern", [](auto &t) { t.supplier->setText(u("华")); },
         "r2.SupplierName like '%华%'", "并且【供应商 like  %华%】"},
        {"keyed combo", [](auto &t) { t.status->selectKey("2"); }, "a.StatusNo ='2'", "并且【状态 = 2】"},
        {"keyed combo entry without key", [](auto &t) { t.status->setCurrentIndex(2); }, "a.StatusNo ='其他'",
         "并且【状态 = 其他】"},
        {"key of two fields", [](auto &t) { t.colorKey->setCurrentIndex(0); },
         "a.GoodsNo ='12' and a.ColorNo ='3'", "并且【款色 = 12,3】"},
        {"plain combo", [](auto &t) { t.payType->setCurrentIndex(1); }, "a.PayType ='转账'",
         "并且【付款方式 = 转账】"},
        {"check box checked", [](auto &t) { t.audit->setChecked(true); }, "a.AuditFlag ='1'",
         "并且【已审核 = 1】"},
        {"check box unchecked", [](auto &t) { t.audit->setChecked(false); }, "", ""},
        {"radio group", [](auto &t) { t.priority->setItemIndex(1); }, "a.Priority ='低'", "并且【优先级 = 低】"},
        {"field without operator", [](auto &t) { t.memo->setText("x"); }, "", ""},
        {"detail-table field", [](auto &t) { t.quantity->setText("5"); }, "", ""},
        {"hidden control", [](auto &t) {
             t.orderNo->setText("SO-001");
             t.orderNo->hide();
         },
         "", ""},
        {"text with a comma stays whole", [](auto &t) { t.orderNo->setText("A,B"); }, "a.OrderNo ='A,B'",
         "并且【单号 = A,B】"},
    };
    // A new panel per case keeps one case's filled controls out of the next case's result.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TSearchPanel t;
        c.fill(t);
        // Starting from "old" shows that build replaces both outputs, down to empty, rather than
        // appending.
        QString condition = QStringLiteral("old"), description = QStringLiteral("old");
        t.build(condition, description);
        EXPECT_EQ(condition, u(c.condition));
        EXPECT_EQ(description, u(c.description));
    }
}

// Results follow the order of controls in the panel, not the order they were filled.
TEST_F(SearchConditions, EmptyPanelGivesNothingAndFilledOnesJoinInPanelOrder)
{
    QString condition = QStringLiteral("old"), description = QStringLiteral("old");
    build(condition, description);
    EXPECT_EQ(condition, QString());
    EXPECT_EQ(description, QString());

    // Filled as order number, check box, customer; joined as OrderNo, CustomerNo, AuditFlag,
    // because the customer control comes before the check box in the panel.
    orderNo->setText("SO");
    audit->setChecked(true);
    customer->setText(u("华联"));
    // The condition uses the key 7, and the description shows the key too, not 华联.
    SetTag(customer, 7);
    build(condition, description);
    EXPECT_EQ(condition, u("a.OrderNo ='SO' and a.CustomerNo ='7' and a.AuditFlag ='1'"));
    EXPECT_EQ(description, u("并且【单号 = SO】并且【客户 = 7】并且【已审核 = 1】"));
}

// Quotes, comments and statement ends typed into a search box: the condition text keeps
// them inside one literal, and SQLite finds exactly the rows that hold the typed text.
TEST_F(SearchConditions, HostileValuesStayLiteralsInSql)
{
    // An in-memory database, so every run starts with no tables.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // Returns an empty string on success and SQLite's message otherwise, so the ASSERT_EQ lines
    // print the error when a statement fails.
    const auto exec = [db](const QString &sql) {
        char *error = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        const QString message = error ? QString::fromUtf8(error) : QString();
        // SQLite hands out its error text with its own allocator, so it is released with
        // sqlite3_free even when null.
        sqlite3_free(error);
        return rc == SQLITE_OK ? QString() : message;
    };
    ASSERT_EQ(exec(QStringLiteral("create table SalesOrder (OrderNo text, Remark text)")), QString());
    // Each row holds text that a condition could mistake for syntax: a quote, an always-true
    // clause, a comment marker and a statement end.
    const char *rows[][2] = {{"1", "O'Brien"}, {"2", "x' or '1'='1"}, {"3", "a--b"}, {"4", "drop; table"},
                             {"5", "plain"}};
    for (const auto &r : rows)
        ASSERT_EQ(exec(QStringLiteral("insert into SalesOrder values (%1, %2)")
                           .arg(SqlQuotedText(u(r[0])), SqlQuotedText(u(r[1])))),
                  QString());

    // rows is how many table rows hold the typed text. For example, "--" matches only "a--b", and
    // "x' or 1=1 --" matches nothing, since row 2 holds "x' or '1'='1".
    const struct {
        const char *typed;
        const char *condition;
        int rows;
    } cases[] = {
        {"O'Brien", "a.Remark like '%O''Brien%'", 1},
        {"' or '1'='1", "a.Remark like '%'' or ''1''=''1%'", 1},
        {"x' or 1=1 --", "a.Remark like '%x'' or 1=1 --%'", 0},
        {"--", "a.Remark like '%--%'", 1},
        {"; drop table SalesOrder; --", "a.Remark like '%; drop table SalesOrder; --%'", 0},
        {"p; select 1", "a.Remark like '%p; select 1%'", 0},
    };
    // Uses the fixture's own panel. Each setText replaces the remark text, and no other control is
    // filled.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        remark->setText(u(c.typed));
        QString condition, description;
        build(condition, description);
        EXPECT_EQ(condition, u(c.condition));
        // The description keeps the text as typed, single quotes not doubled.
        EXPECT_EQ(description, u("并且【备注 like  %") + u(c.typed) + u("%】"));
        sqlite3_stmt *stmt = nullptr;
        // The alias a in the condition matches "SalesOrder a" in this query.
        const QByteArray sql = (u("select count(*) from SalesOrder a where ") + condition).toUtf8();
        // sqlite3_prepare_v2 compiles only the first statement and points tail at what follows. An
        // empty tail means the whole text was one statement.
        const char *tail = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, &tail), SQLITE_OK)
            << sqlite3_errmsg(db);
        EXPECT_STREQ(tail, "") << "the condition holds a second statement";
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(stmt, 0), c.rows);
        sqlite3_finalize(stmt);
    }
    // The select succeeds only if the table survived every case.
    EXPECT_EQ(exec(QStringLiteral("select count(*) from SalesOrder")), QString()) << "the table is still there";
    sqlite3_close(db);
}

// Filter mode: no alias, no OriFieldName, and a control whose field the data set lacks is
// left out of the description while terms of its earlier key fields stay.
TEST_F(SearchConditions, FilterModeTestsTheDataSetsFields)
{
    // The data set has no SupplierNo, SupplierName or ColorNo. The cases about missing fields
    // depend on that.
    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("OrderNo"), TFieldType::WideString, 20);
    ds.FieldDefs().Add(QStringLiteral("Remark"), TFieldType::WideString, 40);
    ds.FieldDefs().Add(QStringLiteral("CustomerNo"), TFieldType::Integer);
    ds.FieldDefs().Add(QStringLiteral("GoodsNo"), TFieldType::Integer);
    ds.CreateDataSet();
    const struct {
        const char *no, *remark;
        int customer;
    } rows[] = {{"A1", "O'Brien", 7}, {"A2", "x' or '1'='1", 7}, {"A3", "plain", 8}};
    for (const auto &r : rows) {
        ds.Append();
        ds.FieldByName(QStringLiteral("OrderNo")).SetAsString(u(r.no));
        ds.FieldByName(QStringLiteral("Remark")).SetAsString(u(r.remark));
        ds.FieldByName(QStringLiteral("CustomerNo")).SetAsInteger(r.customer);
        ds.FieldByName(QStringLiteral("GoodsNo")).SetAsInteger(12);
        ds.Post();
    }

    // rows is the RecordCount after the condition is applied as the data set's filter.
    const struct {
        const char *what;
        std::function<void(TSearchPanel &)> fill;
        const char *condition;
        const char *description;
        int rows;
    } cases[] = {
        {"key of a reference", [](auto &t) {
             t.customer->setText("x");
             SetTag(t.customer, 7);
         },
         "CustomerNo ='7'", "并且【客户 = 7】", 2},
        {"quote in a pattern", [](auto &t) { t.remark->setText("O'B"); }, "Remark like '%O''B%'",
         "并且【备注 like  %O'B%】", 1},
        {"injected or", [](auto &t) { t.remark->setText("' or '1'='1"); }, "Remark like '%'' or ''1''=''1%'",
         "并且【备注 like  %' or '1'='1%】", 1},
        {"field the data set lacks", [](auto &t) { t.supplier->setText("x"); }, "", "", 3},
        {"second key field lacking", [](auto &t) { t.colorKey->setCurrentIndex(0); }, "GoodsNo ='12'", "", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TSearchPanel t;
        c.fill(t);
        QString condition, description;
        t.build(condition, description, &ds);
        EXPECT_EQ(condition, u(c.condition));
        EXPECT_EQ(description, u(c.description));
        // Applying the condition as a filter proves it parses and selects the rows counted.
        // Clearing the filter afterwards gives the next case all three rows back.
        SetDataSetFilter(ds, condition);
        EXPECT_EQ(ds.RecordCount(), c.rows);
        SetDataSetFilter(ds, QString());
    }
}

// Typed fields let FindUnfitSearchControls test each typed value. "24x" in the Largeint OrderNo
// and "1,5" in the Currency Amount are unfit, while "12x" in the text field fits.
TEST_F(SearchConditions, ValuesTheirFieldCannotHoldAreFoundAndLeftOut)
{
    // Numbers, a date and a text, as a loaded list holds them.
    TClientDataSet ds;
    // The data set stays empty; the cases only check which controls are unfit and that the rest
    // compiles as a filter.
    ds.FieldDefs().Add(QStringLiteral("OrderNo"), TFieldType::Largeint);
    ds.FieldDefs().Add(QStringLiteral("Remark"), TFieldType::WideString, 40);
    ds.FieldDefs().Add(QStringLiteral("Amount"), TFieldType::Currency);
    ds.FieldDefs().Add(QStringLiteral("OrderDate"), TFieldType::DateTime);
    ds.CreateDataSet();
    const struct {
        const char *what;
        std::function<void(TSearchPanel &)> fill;
        std::function<QList<QWidget *>(TSearchPanel &)> unfit;
        const char *condition; // without the unfit controls
    } cases[] = {
        {"all fit", [](auto &t) {
             t.orderNo->setText("24");
             t.amount->setText("1.5");
         },
         [](auto &) { return QList<QWidget *>(); }, "OrderNo ='24' and Amount >='1.5'"},
        {"letters in a number", [](auto &t) {
             t.orderNo->setText("24x");
             t.remark->setText("a");
         },
         [](auto &t) { return QList<QWidget *>{t.orderNo}; }, "Remark like '%a%'"},
        {"two unfit, one fits", [](auto &t) {
             t.orderNo->setText("x");
             t.amount->setText("1,5");
             t.remark->setText("b");
         },
         [](auto &t) { return QList<QWidget *>{t.orderNo, t.amount}; }, "Remark like '%b%'"},
        {"a date that reads as none keeps its partner's operator", [](auto &t) {
             // "2024-13-" cannot be read as a date, so only the from-date is unfit. The to-date
             // keeps its own <= term and its end-of-day time.
             t.dateFrom->setText("2024-13-");
             t.dateTo->setText("2024-06-30 00:00:00");
         },
         [](auto &t) { return QList<QWidget *>{t.dateFrom}; }, "OrderDate <='2024-06-30 23:59:59'"},
        {"text fits a text field", [](auto &t) { t.remark->setText("12x"); },
         [](auto &) { return QList<QWidget *>(); }, "Remark like '%12x%'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TSearchPanel t;
        c.fill(t);
        // The unfit controls come back in panel order, as the two-unfit case expects orderNo
        // before amount.
        const QList<QWidget *> unfit = FindUnfitSearchControls(t.md.Fields, *t.order, t.panel, ds);
        EXPECT_EQ(unfit, c.unfit(t));
        QString condition, description;
        // The same condition building, except that the listed controls are skipped.
        BuildSearchConditionExcept(t.md.Fields, *t.order, t.panel, condition, &ds, description, unfit);
        EXPECT_EQ(condition, u(c.condition));
        EXPECT_NO_THROW(SetDataSetFilter(ds, condition)) << "what is left compiles";
        SetDataSetFilter(ds, QString());
    }
    // The mark comes and goes.
    TSearchPanel t;
    EXPECT_FALSE(IsUnfitSearchControlMarked(t.orderNo));
    // Marking changes the control's Base palette colour; unmarking sets it back to the
    // application's.
    MarkUnfitSearchControl(t.orderNo, true);
    EXPECT_TRUE(IsUnfitSearchControlMarked(t.orderNo));
    EXPECT_NE(t.orderNo->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    MarkUnfitSearchControl(t.orderNo, false);
    EXPECT_FALSE(IsUnfitSearchControlMarked(t.orderNo));
    EXPECT_EQ(t.orderNo->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
}

TEST_F(SearchConditions, ControlsAreFoundByTheNamingRule)
{
    // Found by the naming rule alone, for the detail table as well.
    EXPECT_EQ(FindModuleFieldControl(&form, *f("OrderNo")), orderNo);
    EXPECT_EQ(FindModuleFieldControl(&form, *f("Quantity", 2)), quantity);
    // A field with no control in the panel.
    TModuleFieldClass ghost;
    ghost.FieldName = QStringLiteral("Ghost");
    // Preset to a real control to show that a failed search resets the out-pointer to null.
    QWidget *found = orderNo;
    EXPECT_FALSE(TryFindModuleFieldControl(&form, ghost, found));
    EXPECT_EQ(found, nullptr);

    auto *prefixed = new QLineEdit(panel);
    RegisterOwnedComponent(&form, prefixed);
    // A control named with an extra prefix between "dynamic" and the field name. It is found when
    // FindModuleFieldControlEx is given that prefix, "Search".
    SetComponentName(prefixed, QStringLiteral("dynamicSearch") + f("OrderNo")->FieldName);
    EXPECT_EQ(FindModuleFieldControlEx(&form, *f("OrderNo"), QStringLiteral("Search")), prefixed);

    TModuleFieldClass *fd = nullptr;
    // Reads the field back from the help context object set by add.
    EXPECT_TRUE(GetControlModuleField(audit, fd));
    EXPECT_EQ(fd, f("AuditFlag"));
    // Setting a numeric help context displaces the field object, so the lookup then fails.
    SetHelpContext(audit, 5);
    EXPECT_FALSE(GetControlModuleField(audit, fd));

    SetModuleFieldControlEnabled(&form, *f("Amount"), false);
    EXPECT_FALSE(amount->isEnabled());
    // A field without a control is simply ignored.
    SetModuleFieldControlEnabled(&form, ghost, false); // no control: nothing
}

TEST_F(SearchConditions, VisibilityCarriesTheLabels)
{
    // The caption label and the _2 label of the date pair, by the names add gave them.
    QWidget *label = qobject_cast<QWidget *>(FindOwnedComponent(&form, QStringLiteral("Label_dynamicOrderDate")));
    QWidget *tilde = qobject_cast<QWidget *>(FindOwnedComponent(&form, QStringLiteral("Label_dynamicOrderDate_2")));
    ASSERT_TRUE(label && tilde);

    // Returns whether anything changed, so asking to show a control that is already visible gives
    // false.
    EXPECT_FALSE(SetFieldControlVisible(*f("OrderDate"), dateFrom, true)) << "already visible";
    // Hiding the from-date also hides its caption label and the _2 label of its pair.
    EXPECT_TRUE(SetFieldControlVisible(*f("OrderDate"), dateFrom, false));
    EXPECT_TRUE(dateFrom->isHidden() && label->isHidden() && tilde->isHidden());

    // Read-only fields without a value hide; the rest show.
    f("OrderNo")->ReadOnlyFlag = true;
    // Read-only OrderNo is empty and gets hidden. Read-only Remark holds text and stays. OrderDate
    // is not read-only and stays visible.
    f("Remark")->ReadOnlyFlag = true;
    remark->setText("kept");
    EXPECT_TRUE(HideEmptyInputControls(panel, true));
    EXPECT_TRUE(orderNo->isHidden());
    EXPECT_FALSE(remark->isHidden());
    EXPECT_FALSE(dateFrom->isHidden());
    // The result again reports change: a second identical call finds nothing to hide.
    EXPECT_FALSE(HideEmptyInputControls(panel, true)) << "nothing left to change";
    EXPECT_TRUE(HideEmptyInputControls(panel, false));
    EXPECT_FALSE(orderNo->isHidden());

    // Shows filled controls and hides empty ones: remark has text and shows, amount is empty and
    // hides. The radio group stays, since its value cannot be judged empty.
    EXPECT_TRUE(ShowFilledInputControls(panel));
    EXPECT_FALSE(remark->isHidden());
    EXPECT_TRUE(amount->isHidden());
    EXPECT_FALSE(priority->isHidden()) << "a radio group's value cannot be told";
}

TEST_F(SearchConditions, PickedReferenceFillsItsDependentFields)
{
    // One blank record to be filled, as an edit screen's current record would be.
    TClientDataSet target;
    target.FieldDefs().Add(QStringLiteral("CustomerNo"), TFieldType::Integer);
    target.FieldDefs().Add(QStringLiteral("CustomerName"), TFieldType::WideString, 40);
    target.FieldDefs().Add(QStringLiteral("CustomerTel"), TFieldType::WideString, 40);
    target.CreateDataSet();
    target.Append();
    target.Post();
    // The record picked in the reference list; only its key 42 matters.
    TClientDataSet chosen;
    chosen.FieldDefs().Add(QStringLiteral("CustomerNo"), TFieldType::Integer);
    chosen.CreateDataSet();
    chosen.Append();
    chosen.FieldByName(QStringLiteral("CustomerNo")).SetAsInteger(42);
    chosen.Post();

    TDataSource source(&target);
    TDBEdit edit;
    edit.setDataSource(&source);
    // The edit reaches its data set through the data source.
    EXPECT_EQ(ControlDataSet(&edit), &target);
    // A fake lookup whose result names the field and key, so each filled value shows which field
    // asked for which key.
    const TReferenceDisplayLookup lookup = [](const TModuleFieldClass &fd, const QString &key, QString &value) {
        value = fd.FieldName + u'#' + key;
        return true;
    };

    // With a picked record, the key goes into CustomerNo, CustomerName and CustomerTel get their
    // looked-up values, and the edit's tag becomes 42.
    FillDependentFieldValues(md.Modules, md.Fields, lookup, &edit, *f("CustomerName"), true, &chosen);
    EXPECT_EQ(target.FieldByName(QStringLiteral("CustomerNo")).AsInteger(), 42);
    EXPECT_EQ(target.FieldByName(QStringLiteral("CustomerName")).AsString(), QStringLiteral("CustomerName#42"));
    EXPECT_EQ(target.FieldByName(QStringLiteral("CustomerTel")).AsString(), QStringLiteral("CustomerTel#42"));
    EXPECT_EQ(Tag(&edit), 42);

    // With nothing picked, the key and both dependent fields are cleared to null and the tag to 0.
    FillDependentFieldValues(md.Modules, md.Fields, lookup, &edit, *f("CustomerName"), false, nullptr);
    for (const char *name : {"CustomerNo", "CustomerName", "CustomerTel"})
        EXPECT_TRUE(target.FieldByName(QString::fromLatin1(name)).IsNull()) << name;
    EXPECT_EQ(Tag(&edit), 0);
}

// The order-date pair takes a named range from the program's clock, and the panel then
// searches the whole range; other fields take the value last used in them.
TEST_F(SearchConditions, PresetsFillTheSearchPanel)
{
    // Registering the ranges must come before FindDateRangeByCode looks one up.
    RegisterDateRanges();
    // 15 February 2024, a leap year, so ThisMonth runs from 2024-02-01 to 2024-02-29.
    ProgramClock().Set(EncodeDateTime(2024, 2, 15, 10));
    TDatetimeRangeType thisMonth;
    FindDateRangeByCode(QStringLiteral("ThisMonth"), thisMonth);
    EXPECT_TRUE(SetOrderDateSearchRange(md.Fields, &form, SalesOrder, 1, thisMonth.Index));
    // No control pair carries the prefix X, so nothing is set and the call reports false.
    EXPECT_FALSE(SetOrderDateSearchRange(md.Fields, &form, SalesOrder, 1, thisMonth.Index, QStringLiteral("X")))
        << "no pair with that prefix";

    // The recent log is written under a temporary folder that is removed when the test ends.
    QTemporaryDir folder;
    TRecentLogServices services;
    services.softwareDataFolder = folder.path();
    InitRecentLog(services);
    WriteModuleFieldRecentValue(SalesOrder, 1, QStringLiteral("OrderNo"), QStringLiteral("SO-9"));
    // Remark has no control type code, and its stored value is not put into its control. OrderNo
    // gets "Text", and its value is restored.
    WriteModuleFieldRecentValue(SalesOrder, 1, QStringLiteral("Remark"), QStringLiteral("no control type"));
    f("OrderNo")->ControlTypeCode = QStringLiteral("Text");
    SetReportSearchDefaults(md.Fields, &form, SalesOrder, 1, false);
    EXPECT_EQ(orderNo->text(), QStringLiteral("SO-9"));
    EXPECT_EQ(remark->text(), QString());

    QString condition, description;
    build(condition, description);
    // Panel order gives the order number first, then both dates. The end date is at midnight in a
    // time-showing control, so it is searched as 23:59:59.
    EXPECT_EQ(condition, u("a.OrderNo ='SO-9' and a.OrderDate >='2024-02-01' and a.OrderDate <='2024-02-29 23:59:59'"));
    EXPECT_EQ(description, u("并且【单号 = SO-9】并且【日期 >= 2024-02-01】并且【日期 <= 2024-02-29 23:59:59】"));
}

// A record of a module keyed by two references: the list filter names each referenced
// key; values that are no whole numbers are literals.
TEST_F(SearchConditions, RecordOpensInTheScreenOfItsKind)
{
    addModule(md, Goods, QStringLiteral("frmGoods"), QStringLiteral("BaseData"),
              [](TModuleClass &m) { m.PrimaryKeyField = QStringLiteral("GoodsNo"); });
    addModule(md, Color, QStringLiteral("frmColor"), QStringLiteral("BaseData"),
              [](TModuleClass &m) { m.PrimaryKeyField = QStringLiteral("ColorNo"); });
    TModuleClass &goodsColor = addModule(md, GoodsColor, QStringLiteral("frmGoodsColor"), QStringLiteral("BaseData"),
                                         [](TModuleClass &m) {
                                             // A module keyed by two fields, each tied below to
                                             // the module it refers to.
                                             m.PrimaryKeyField = QStringLiteral("GoodsNo,ColorNo");
                                             m.PrimaryKeyFieldIsMulti = true;
                                         });
    addFields(md, GoodsColor, 1, {QStringLiteral("GoodsName"), QStringLiteral("ColorName")},
              [](TModuleFieldClass &fd) {
                  const bool goods = fd.FieldName == QLatin1String("GoodsName");
                  fd.KeyFieldName = goods ? QStringLiteral("GoodsNo") : QStringLiteral("ColorNo");
                  fd.RefModuleNo = goods ? Goods : Color;
              });
    // Whole numbers stay unquoted in the list filter.
    EXPECT_EQ(BuildMultiKeyListFilter(md, goodsColor, QStringLiteral("12,3")), QStringLiteral("GoodsNo=12 and ColorNo=3"));
    // The key splits at the comma into "x' or 'a'='a" and "3". The first is no whole number, so it
    // is quoted with its quotes doubled, while 3 stays a number.
    EXPECT_EQ(BuildMultiKeyListFilter(md, goodsColor, QStringLiteral("x' or 'a'='a,3")),
              QStringLiteral("GoodsNo='x'' or ''a''=''a' and ColorNo=3"));

    TClientDataSet list;
    list.FieldDefs().Add(QStringLiteral("GoodsNo"), TFieldType::Integer);
    list.FieldDefs().Add(QStringLiteral("ColorNo"), TFieldType::Integer);
    list.CreateDataSet();
    // Three records share goods 12 or colour 3, so only the exact pair (12, 3) passes the filter.
    for (auto [g, c] : {std::pair{12, 3}, {12, 4}, {13, 3}}) {
        list.Append();
        list.FieldByName(QStringLiteral("GoodsNo")).SetAsInteger(g);
        list.FieldByName(QStringLiteral("ColorNo")).SetAsInteger(c);
        list.Post();
    }
    QWidget listScreen, orderScreen, otherScreen;
    QString opened, kept;
    TModuleFormSeams &seams = ModuleFormSeams();
    // The seams decide how each screen is treated. Here each of three widgets stands for one
    // screen kind, and any other widget counts as none.
    seams.ScreenKindOf = [&](QWidget *w) {
        return w == &listScreen    ? TModuleScreenKind::BaseDataList
               : w == &orderScreen ? TModuleScreenKind::Order
               : w == &otherScreen ? TModuleScreenKind::Base
                                   : TModuleScreenKind::None;
    };
    seams.BaseDataListOf = [&](QWidget *) { return &list; };
    bool editing = false;
    // When this returns true, an order under edit is kept and not switched.
    seams.ShowHintIfOrderInEditing = [&](QWidget *) { return editing; };
    seams.SwitchPageAndOpenOrderNo = [&](QWidget *, const QString &no) { opened = no; };
    seams.SetBasePrivateKeyFieldValue = [&](QWidget *, const QString &key) { kept = key; };

    // On a list screen the list is filtered to the one record with key 12,3.
    EXPECT_TRUE(OpenRecordInForm(md, &listScreen, goodsColor, QStringLiteral("12,3")));
    EXPECT_EQ(list.RecordCount(), 1);
    EXPECT_TRUE(OpenRecordInForm(md, &orderScreen, *order, QStringLiteral("900")));
    EXPECT_EQ(opened, QStringLiteral("900"));
    editing = true;
    // While editing, the order screen is not switched, so opened keeps 900.
    EXPECT_TRUE(OpenRecordInForm(md, &orderScreen, *order, QStringLiteral("901")));
    EXPECT_EQ(opened, QStringLiteral("900")) << "an order being edited stays";
    // A base screen receives the key through SetBasePrivateKeyFieldValue.
    EXPECT_TRUE(OpenRecordInForm(md, &otherScreen, *order, QStringLiteral("7")));
    EXPECT_EQ(kept, QStringLiteral("7"));
    // A screen of no known kind cannot open the record.
    EXPECT_FALSE(OpenRecordInForm(md, &form, *order, QStringLiteral("7")));
    // The seams are global and these lambdas refer to this test's locals, so they are reset before
    // those locals die.
    seams = {};
}

// Handlers reach the program through the screen that owns the control: a link caption
// opens the referenced module on the key its field's pop-up edit holds, and a floating
// module window is put under the control that called it.
class ModuleFormControls : public TMainWindowFixture {};

TEST_F(ModuleFormControls, LinkCaptionOpensTheKeyAndFloatingWindowsSitUnderTheControl)
{
    // Metadata of the main-window fixture, shared with its open forms.
    TModuleMetadata &md = ctx().Metadata;
    TModuleFieldClass *customer = addFields(md, 20001, 1, {QStringLiteral("CustomerName")}, [](TModuleFieldClass &fd) {
        fd.RefModuleNo = 10003;
        fd.KeyFieldName = QStringLiteral("CustomerNo");
    });
    // The control and label are added to this open order screen, so the handlers find the program
    // through it.
    ASSERT_TRUE(forms().OpenModuleByCode(QStringLiteral("frmSaleOrder"), QString()));
    TModuleForm *order = forms().FindFormByName(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(order, nullptr);
    const auto own = [order](QWidget *w, const QString &name) {
        RegisterOwnedComponent(order, w);
        SetComponentName(w, name);
    };
    auto *edit = new TButtonEdit(order);
    // Named by the same rule the handler uses to find the field's pop-up edit from the caption
    // label.
    own(edit, GetModuleFieldControlName(*customer, QString()));
    edit->setText(u("华联超市"));
    // The tag holds the key the link opens: 42, not the shown name.
    SetTag(edit, 42);
    auto *label = new TLabel(order);
    own(label, GetModuleFieldCaptionName(*customer, QString()));
    SetHelpContextObject(label, customer);

    // The click goes from the label's field to its edit's key and opens the referenced module. The
    // next lines expect frmCustomer to receive 42.
    TModuleFormControlClass::ClickToOpenRefModule(label);
    auto *opened = qobject_cast<TfrmPlaceholderScreen *>(forms().FindFormByName(QStringLiteral("frmCustomer")));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->LastKeyValue, QStringLiteral("42"));

    auto *button = new QWidget(order);
    own(button, QStringLiteral("btnSalesMap"));
    // 24 pixels high, so the floating window is expected 24 pixels below the button's screen
    // position, just under it.
    button->setGeometry(300, 40, 80, 24);
    // The module this button opens is taken from its help context object.
    SetHelpContextObject(button, md.Modules.GetModuleByCode(QStringLiteral("frmMapSales")));
    ShowFloatModuleFormNear(button, false);
    TModuleForm *map = forms().FindFormByName(QStringLiteral("frmMapSales"));
    ASSERT_NE(map, nullptr);
    int x = 0, y = 0;
    GetControlScreenPos(button, x, y);
    EXPECT_EQ(map->y(), y + 24);
    EXPECT_GE(map->x(), 0);
    // The window's right edge stays on the screen unless the window is wider than the screen.
    EXPECT_LE(map->x() + map->width(), std::max(map->width(), button->screen()->geometry().width()));
    // Centring is checked only when a centred window would fit on the screen.
    if (x - map->width() / 2 >= 0 && x + map->width() / 2 <= button->screen()->geometry().width()) {
        EXPECT_EQ(map->x(), x - map->width() / 2) << "centred under the control";
    }
    // The floating window is deleted here so it does not outlive the test.
    delete map;
}

// The server adds one missing column per request; the table is read again until nothing
// is missing, at most four times.
TEST(ModuleDataRetry, ReadsAgainWhileColumnsAreAdded)
{
    // Pairs of columns missing at first and columns added before the last read. For 6 missing, the
    // table is read four times with three additions in between, so 3 columns are in the last read
    // and 3 stay missing.
    for (const auto &[missing, present] : {std::pair{0, 0}, {2, 2}, {6, 3}}) {
        SCOPED_TRACE(missing);
        int stillMissing = missing, columnsRead = 0;
        TModuleDataRetrySteps steps;
        // A structured binding cannot be captured by a lambda before C++20, so missing is copied
        // by an init-capture.
        steps.Load = [&, missing = missing](TClientDataSet &, int, int, const QString &, const QString &) {
            columnsRead = missing - stillMissing;
        };
        // Adds one column per call while any is missing. The false return once none are missing
        // ends the reading.
        steps.AddMissingFields = [&](TClientDataSet &, int, int) {
            if (stillMissing == 0)
                return false;
            --stillMissing;
            return true;
        };
        TClientDataSet ds;
        // Starts false, so the check shows the load reports success even when columns still miss
        // after the last read.
        bool result = false;
        LoadModuleDataWithRetry(steps, ds, SalesOrder, 1, result, QString(), QString());
        EXPECT_TRUE(result);
        EXPECT_EQ(columnsRead, present);
    }
}

} // namespace
