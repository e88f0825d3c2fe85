// The shared layout helpers (268 x 28 flow cells, alignment lists, check-box rows, packing,
// height fitting), the value lists of field combos, filling pick lists from a data set and
// the names of a module's printing and exporting templates.
#include "foundation/programclock.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/stringlist.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/dbradiogroup.h"
#include "shell/excel/exceltemplatecache.h"
#include "shell/layout/layouthelpers.h"
#include "shell/layout/templatenames.h"
#include "shell/layout/valuelists.h"
#include "tests/metadata/metadatafixture.h"
#include "tests/shell/shelltesting.h"

#include <QCheckBox>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

using namespace MetadataFixture;

// Fixture for the helper tests. Each test gets its own shell context in ctx, whose context and
// data members feed the template-name and value-list tests.
struct LayoutHelpers : TWithApp, ::testing::Test {
    // Makes a child of parent at the given geometry. Qt's parent-child ownership deletes it with
    // its parent, so no test frees these widgets itself.
    QWidget *child(QWidget *parent, QRect geometry)
    {
        auto *w = new QWidget(parent);
        w->setGeometry(geometry);
        return w;
    }
    TShellTestContext ctx;
};

// Flow cells are 268 px wide and 28 px high, and each control keeps its offset inside its cell.
// For example, in a 600 px panel two cells fit a row (536 ≤ 600), so x 544 falls in cell 2, which
// wraps to row 1 at offset 544 − 536 = 8, giving (8, 30).
TEST_F(LayoutHelpers, FlowLayoutKeepsOffsetsInsideCells)
{
    const struct {
        const char *name;
        int panelWidth;
        std::vector<QRect> before;
        std::vector<QPoint> after;
        int height;
    } cases[] = {
        // Label and input of one field share a cell; the third field wraps to row 28.
        {"two cells a row", 600,
         {{8, 2, 128, 24}, {140, 2, 128, 24}, {276, 2, 128, 24}, {408, 2, 128, 24}, {544, 2, 128, 24}},
         {{8, 2}, {140, 2}, {276, 2}, {408, 2}, {8, 30}},
         58},
        // A panel narrower than a cell still takes one cell per row.
        {"narrow panel", 200, {{8, 2, 128, 24}, {140, 2, 128, 24}, {276, 2, 128, 24}}, {{8, 2}, {140, 2}, {8, 30}}, 58},
        // 15 px below a row line is 13 px above the next; 14 px stays.
        {"vertical offsets", 600, {{8, 15, 128, 10}, {140, 14, 128, 10}}, {{8, -13}, {140, 14}}, 28},
        // A hidden field (label and input) leaves no gap: the next field moves into its cell.
        {"hidden field closes up", 600,
         {{8, 2, 128, 24}, {140, 2, 128, 24}, {}, {}, {544, 2, 128, 24}, {676, 2, 128, 24}},
         {{8, 2}, {140, 2}, {}, {}, {276, 2}, {408, 2}},
         30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget form;
        form.resize(c.panelWidth, 300);
        QWidget *panel = child(&form, {0, 0, c.panelWidth, 10});
        std::vector<QWidget *> controls;
        for (const QRect &r : c.before) {
            // A null rectangle marks a hidden control. It still gets a real geometry before
            // hiding, so the flow has to skip it rather than just see an empty size.
            QWidget *w = child(panel, r.isNull() ? QRect(5, 5, 300, 20) : r);
            if (r.isNull())
                w->hide();
            controls.push_back(w);
        }
        FlowLayoutControls(panel);
        // Only visible controls are checked, because the expected positions of the hidden ones are
        // placeholders.
        for (size_t i = 0; i < controls.size(); ++i)
            if (!c.before[i].isNull()) {
                EXPECT_EQ(controls[i]->pos(), c.after[i]) << i;
            }
        EXPECT_EQ(panel->height(), c.height);
    }
}

// Top and bottom entries span the full 400 px width. Left and right take the height between them
// (300 − 40 − 30 = 230). The client entry gets the remaining width, 400 − 50 − 60 = 290. The
// hidden Top entry takes no space, since bottom's 30 px strip is measured from 300, not from a 110
// px top band.
TEST_F(LayoutHelpers, AlignmentListsShareTheParentArea)
{
    QWidget parent;
    parent.resize(400, 300);
    QWidget *top = child(&parent, {0, 0, 10, 40});
    QWidget *client = child(&parent, {0, 0, 10, 10});
    QWidget *bottom = child(&parent, {0, 0, 10, 30});
    QWidget *left = child(&parent, {0, 0, 50, 10});
    QWidget *right = child(&parent, {0, 0, 60, 10});
    QWidget *hidden = child(&parent, {0, 0, 70, 70});
    hidden->hide();
    // The None entry is not given an alignment, but it ends at the client area's top-left (50, 40)
    // rather than its own (5, 5).
    QWidget *plain = child(&parent, {5, 5, 20, 20});
    ApplyControlAlignments({{top, TAlign::Top},
                            {client, TAlign::Client},
                            {hidden, TAlign::Top},
                            {bottom, TAlign::Bottom},
                            {left, TAlign::Left},
                            {right, TAlign::Right},
                            {plain, TAlign::None}});
    EXPECT_EQ(top->geometry(), QRect(0, 0, 400, 40));
    EXPECT_EQ(bottom->geometry(), QRect(0, 270, 400, 30));
    EXPECT_EQ(left->geometry(), QRect(0, 40, 50, 230));
    EXPECT_EQ(right->geometry(), QRect(340, 40, 60, 230));
    EXPECT_EQ(plain->geometry(), QRect(50, 40, 20, 20));
    // The client entry fills what is left once all others are placed.
    EXPECT_EQ(client->geometry(), QRect(50, 40, 290, 230));
    // An empty list is accepted, and a list holding a null entry leaves top where the first call
    // placed it.
    ApplyControlAlignments({});               // nothing
    ApplyControlAlignments({{nullptr, TAlign::Top}, {top, TAlign::Bottom}});
    EXPECT_EQ(top->geometry(), QRect(0, 0, 400, 40));
}

TEST_F(LayoutHelpers, CheckBoxRowsPackingBoundsAndHeights)
{
    QWidget form;
    form.resize(500, 200);
    // The panel is 8 + 64 + 3 × 128 = 456 px wide. With the left-aligned 64 px button, check boxes
    // start at 72, an 8 px gap after it, and exactly three 128 px boxes fit a row. The fourth
    // wraps to the next row, 24 px lower.
    QWidget *panel = child(&form, {0, 0, 8 + 64 + 3 * 128, 50});
    QWidget *button = child(panel, {0, 0, 64, 36});
    SetControlAlign(button, TAlign::Left);
    std::vector<QCheckBox *> boxes;
    for (int i = 0; i < 4; ++i) {
        boxes.push_back(new QCheckBox(panel));
        boxes.back()->resize(128, 24);
    }
    LayoutCheckBoxes(panel);
    const QPoint at[] = {{72, 4}, {200, 4}, {328, 4}, {72, 28}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(boxes[size_t(i)]->pos(), at[i]) << i;
    EXPECT_FALSE(panel->isHidden());
    // This panel holds a plain widget but no check box, and the layout hides it.
    QWidget *empty = child(&form, {0, 0, 300, 30});
    child(empty, {0, 0, 10, 10});
    LayoutCheckBoxes(empty);
    EXPECT_TRUE(empty->isHidden());

    QWidget *row = child(&form, {0, 0, 300, 30});
    QWidget *a = child(row, {50, 3, 40, 20});
    QWidget *gone = child(row, {0, 0, 99, 20});
    gone->hide();
    QWidget *b = child(row, {10, 5, 30, 20});
    // Packing follows child order, not x order: a (created first, at x 50) moves to 0, and b
    // follows at 0 + 40. Each control keeps its y, and the hidden one is skipped.
    PackControlsLeft(row);
    EXPECT_EQ(a->pos(), QPoint(0, 3));
    EXPECT_EQ(b->pos(), QPoint(40, 5));
    int l, t, w, h;
    GetControlsBounds(row, l, t, w, h); // hidden controls count
    // Width 99 comes from the hidden control. Height 25 is b's 5 + 20.
    EXPECT_EQ(QRect(l, t, w, h), QRect(0, 0, 99, 25));

    // A client-aligned panel grows its form instead of itself.
    QWidget *filled = child(&form, {0, 0, 500, 200});
    SetControlAlign(filled, TAlign::Client);
    AdjustControlHeight(&form, filled, 260);
    EXPECT_EQ(form.height(), 260);
    QWidget *plain = child(&form, {0, 0, 50, 20});
    AdjustControlHeight(&form, plain, 33);
    EXPECT_EQ(plain->height(), 33);
}

// Only a lower-case "frm" prefix is dropped, and the colour and size flags pick the suffix. A code
// without the prefix still gets the suffix.
TEST_F(LayoutHelpers, TemplateNamesDropFrmAndAddTheGoodsSuffix)
{
    const struct {
        const char *code;
        bool colour, size;
        const char *stem;
    } cases[] = {
        {"frmSaleOrder", true, true, "SaleOrder(Color-Size)"},
        {"frmSaleOrder", true, false, "SaleOrder(Color)"},
        {"frmSaleOrder", false, true, "SaleOrder(Size)"},
        {"frmSaleOrder", false, false, "SaleOrder"},
        {"FRMSaleOrder", false, false, "FRMSaleOrder"},
        {"SaleOrder", true, true, "SaleOrder(Color-Size)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetTemplateFileStem(QLatin1String(c.code), c.colour, c.size), QLatin1String(c.stem)) << c.code;

    // The file-name helpers read the colour and size flags from the application type. They join
    // the template folder, the stem and ".xlsx".
    ctx.context.ApplicationType.GoodsColorEnabled = true;
    ctx.context.ApplicationType.GoodsSizeEnabled = true;
    const QString code = QStringLiteral("frmSaleOrder");
    EXPECT_EQ(GetPrintingTemplateFileName(ctx.context, code), PrintingTemplateFolder() + "SaleOrder(Color-Size).xlsx");
    EXPECT_EQ(GetExportingTemplateFileName(ctx.context, code),
              ExportingTemplateFolder() + "SaleOrder(Color-Size).xlsx");
}

// Registers a sale order module with quantity and payment finish flags, and two modules with a
// primary key: employee (10001, BaseData) and operator type (14). Employees 7 and 3 are added in
// that order, and the lists below keep that data-set order.
struct ValueLists : LayoutHelpers {
    ValueLists()
    {
        TModuleMetadata &md = ctx.context.Metadata;
        addModule(md, 20101, QStringLiteral("frmSaleOrder"), QStringLiteral("Order"), [](TModuleClass &m) {
            m.QuantityFinishFlagField = QStringLiteral("QuantityFinishFlag");
            m.PaymentFinishFlagField = QStringLiteral("PaymentFinishFlag");
        });
        addModule(md, 10001, QStringLiteral("frmEmployee"), QStringLiteral("BaseData"),
                  [](TModuleClass &m) { m.PrimaryKeyField = QStringLiteral("EmployeeNo"); });
        addModule(md, 14, QStringLiteral("frmOperatorType"), QStringLiteral("BaseData"),
                  [](TModuleClass &m) { m.PrimaryKeyField = QStringLiteral("OperatorTypeNo"); });
        md.AuditFlagFieldHash.insert(QStringLiteral("AuditFlag"));
        md.AuditFlagFieldHashBuilt = true;
        ctx.data->AddEmployee(7, QStringLiteral("E07"), QStringLiteral("Lin"), QString(), true);
        ctx.data->AddEmployee(3, QStringLiteral("E03"), QStringLiteral("Wu"), QString(), true);
    }
    // FlagFieldsHaveFixedLists installs a fixed server clock. Clearing it here keeps the fake date
    // from leaking into later tests.
    ~ValueLists() override { ProgramClock().queryServer = nullptr; }

    // Renders each item as key=text, so a whole combo compares as one list.
    QStringList entries(TComboBoxEh &combo)
    {
        QStringList result;
        for (int i = 0; i < combo.count(); ++i)
            result << combo.keyAt(i) + u'=' + combo.itemText(i);
        return result;
    }
};

// With booleanTexts the keys become False/True instead of 0/1. StopFlag gets its yes/no list only
// when the combo's field object is a bit field. The return value is true exactly when a list was
// made.
TEST_F(ValueLists, FlagFieldsHaveFixedLists)
{
    TModuleFieldClass bit;
    bit.FieldDataTypeCode = QStringLiteral("bit");
    const struct {
        const char *field;
        bool booleanTexts, bitField;
        QStringList expected;
    } cases[] = {
        {"AuditFlag", false, false, {"0=未审核", "1=已审核"}},
        {"AuditFlag", true, false, {"False=未审核", "True=已审核"}},
        {"ForeignAuditFlag", false, false, {"0=未审核", "1=已审核"}},
        {"PaymentFinishFlag", false, false, {"0=未完成", "1=已完成"}},
        {"UpdateInventoryFlag", false, false, {"-1=减少", "1=增加"}},
        {"UpdateCustomerConsumptionPointsFlag", false, false, {"-1=减少", "1=增加"}},
        {"ZeroQuantityFlag", false, false, {"0=零数量", "1=非零数量"}},
        {"PrintingCount", false, false, {"0= = 0"}},
        {"StopFlag", false, true, {"0=否", "1=是"}},
        {"StopFlag", false, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        TComboBoxEh combo;
        if (c.bitField)
            SetHelpContextObject(&combo, &bit);
        EXPECT_EQ(GetFlagFieldValueList(ctx.context, &combo, QLatin1String(c.field), c.booleanTexts),
                  !c.expected.isEmpty());
        EXPECT_EQ(entries(combo), c.expected);
        // Through the search list: an alias is dropped and a flag list counts as fixed.
        TComboBoxEh search;
        if (c.bitField)
            SetHelpContextObject(&search, &bit);
        bool fixed = false;
        // The search list returns false for a flag field, yet it fills the same entries and marks
        // them as fixed.
        EXPECT_FALSE(GetSearchValueList(ctx.context, &search, QStringLiteral("a.") + QLatin1String(c.field), true,
                                        fixed, c.booleanTexts));
        EXPECT_EQ(entries(search), c.expected);
        EXPECT_EQ(fixed, !c.expected.isEmpty());
    }

    // With the clock at 2024, the year list runs 51 entries, from 2024 down to 2024 − 50 = 1974.
    ProgramClock().queryServer = [] { return EncodeDateTime(2024, 6, 1); };
    TComboBoxEh years, months;
    ASSERT_TRUE(GetFlagFieldValueList(ctx.context, &years, QStringLiteral("BusinessYear"), false));
    ASSERT_EQ(years.count(), 51);
    EXPECT_EQ(years.keyAt(0), QStringLiteral("2024"));
    EXPECT_EQ(years.itemText(50), QStringLiteral("1974"));
    ASSERT_TRUE(GetFlagFieldValueList(ctx.context, &months, QStringLiteral("OrderMonth"), false));
    EXPECT_EQ(months.count(), 12);
    EXPECT_EQ(months.keyAt(11), QStringLiteral("12"));
}

// The reference list replaces the combo's earlier "old" item with the cached employees. The change
// handler is not fired while filling, and it is set on the combo again afterwards.
TEST_F(ValueLists, ReferenceFieldsListTheCachedRecords)
{
    TModuleFieldClass employee;
    employee.FieldName = QStringLiteral("EmployeeName");
    employee.OriFieldName = QStringLiteral("EmployeeName");
    employee.RefModuleNo = 10001;
    TComboBoxEh combo;
    SetHelpContextObject(&combo, &employee);
    combo.addKeyedItem(QStringLiteral("old"), QStringLiteral("0"));
    int changes = 0;
    SetOnChange(&combo, [&](QObject *) { ++changes; });
    bool fixed = true;
    EXPECT_TRUE(GetSearchValueList(ctx.context, &combo, QStringLiteral("EmployeeName"), true, fixed, false));
    EXPECT_FALSE(fixed); // business base data can change: the combo offers a refresh
    EXPECT_EQ(entries(combo), QStringList({"7=Lin", "3=Wu"}));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(OnChange(&combo)); // put back afterwards

    // A system module's list is fixed; no field object or an unknown module: nothing.
    TModuleFieldClass op;
    op.RefModuleNo = 14;
    SetHelpContextObject(&combo, &op);
    // The operator type module (14) yields false with fixed set to true. An unknown module number
    // yields false and fixed false, and it leaves the combo empty.
    EXPECT_FALSE(GetSearchValueList(ctx.context, &combo, QStringLiteral("OperatorTypeName"), true, fixed, false));
    EXPECT_TRUE(fixed);
    op.RefModuleNo = 999999;
    EXPECT_FALSE(GetSearchValueList(ctx.context, &combo, QStringLiteral("OperatorTypeName"), true, fixed, false));
    EXPECT_FALSE(fixed);
    EXPECT_EQ(combo.count(), 0);
}

// Each fill first drops the target's earlier entries, uses the key field as the value and selects
// the entry whose key matches.
TEST_F(ValueLists, PickListsFillFromADataSet)
{
    TClientDataSet &ds = ctx.data->Employees;
    TComboBoxEh combo;
    combo.addKeyedItem(QStringLiteral("old"), QStringLiteral("x"));
    FillPickListFromDataSet(&combo, &ds, QStringLiteral("EmployeeName"), QStringLiteral("3"),
                            QStringLiteral("EmployeeNo"));
    EXPECT_EQ(entries(combo), QStringList({"7=Lin", "3=Wu"}));
    EXPECT_EQ(combo.selectedKey(), QStringLiteral("3"));

    TDBRadioGroup group;
    FillPickListFromDataSet(&group, &ds, QStringLiteral("EmployeeCode"), QStringLiteral("none"),
                            QStringLiteral("EmployeeNo"));
    EXPECT_EQ(group.items(), QStringList({"E07", "E03"}));
    EXPECT_EQ(group.values(), QStringList({"7", "3"}));
    // "none" matches no employee key, so nothing is selected.
    EXPECT_EQ(group.itemIndex(), -1);

    TStringList keys;
    keys.Add(QStringLiteral("stale"));
    FillPickListFromDataSet(keys, &ds, QStringLiteral("EmployeeName"), QString(), QStringLiteral("EmployeeNo"));
    EXPECT_EQ(keys.Count(), 2);
    // A string list receives only the keys, in data-set order, so index 1 is employee 3.
    EXPECT_EQ(keys.Strings(1), QStringLiteral("3"));

    // A closed data set leaves empty lists; the data set's controls are live again.
    TClientDataSet closed;
    FillPickListFromDataSet(&combo, &closed, QStringLiteral("EmployeeName"), QString(), QStringLiteral("EmployeeNo"));
    EXPECT_EQ(combo.count(), 0);
    EXPECT_FALSE(ds.ControlsDisabled());
}

TEST_F(LayoutHelpers, RequiredEditTrimsAndAnswers)
{
    // The edit's text is trimmed in place. Text made only of spaces becomes empty and fails the
    // check, and a null edit fails as well.
    QLineEdit edit;
    edit.setText(QStringLiteral("  x  "));
    EXPECT_TRUE(CheckRequiredEdit(&edit, false));
    EXPECT_EQ(edit.text(), QStringLiteral("x"));
    edit.setText(QStringLiteral("   "));
    EXPECT_FALSE(CheckRequiredEdit(&edit, false));
    EXPECT_EQ(edit.text(), QString());
    EXPECT_FALSE(CheckRequiredEdit(nullptr, false));
}

} // namespace
