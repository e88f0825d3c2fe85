// The rights editor over fixture metadata and a recording data layer: the grid it builds
// from an employee's rows, the bulk actions (row, column box, paste) and what a save
// writes, the picker and its condition, and the caption rename pop-up.
#include "shell/rights/employeerightseditor.h"
#include "shell/rights/rightseditordata.h"
#include "shell/rights/usermoduleeditor.h"

#include "foundation/widgets/formhotkeys.h"
#include "platform/stringlist.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/gridheader.h"
#include "platform/widgets/label.h"
#include "shell/common/commoncontrols.h"
#include "shell/mainwindow/moduleformfactory.h"
#include "tests/metadata/metadatafixture.h"
#include "tests/shell/shelltesting.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace MetadataFixture;

namespace {

// Module numbers for the metadata that SetUp registers. Goods (3001) and the sales order (3101)
// are items of the goods map 3000; there is no module 3100, so 3101 takes 3000's name as its
// group. RightNo and OperationRightNo are the numbers that LoadTable and SaveRights see for the
// two sets of rights.
constexpr int ModuleListNo = 1, MapDetailNo = 21, OperationNo = 22, EmployeeNo = 2001, RightNo = 20001,
              OperationRightNo = 20002, GoodsMapNo = 3000, GoodsNo = 3001, ColorNo = 3002, SalesOrderNo = 3101;

// A left click as the user makes it: press and release at the point.
void leftClick(QWidget *w, const QPoint &p)
{
    // The press carries LeftButton in its held buttons and the release carries none, as in a real
    // click. The global position is mapped from w, so p must be in w's own coordinates.
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(w, &release);
}

// Builds an open dataset with one column per pair and one row per list. Values are set by
// position, so each row must follow the column order. WideString columns get size 40 and the
// others 0. The caller owns the result: every use here hands it to a unique_ptr.
TClientDataSet *table(std::initializer_list<std::pair<QString, TFieldType>> columns,
                      std::initializer_list<QVariantList> rows)
{
    auto *ds = new TClientDataSet;
    for (const auto &[name, type] : columns)
        ds->FieldDefs().Add(name, type, type == TFieldType::WideString ? 40 : 0);
    ds->CreateDataSet();
    for (const QVariantList &r : rows) {
        ds->Append();
        for (int i = 0; i < r.size(); ++i)
            ds->Fields(i).SetAsVariant(r[i]);
        ds->Post();
    }
    // Merging makes the fixture rows the loaded state, so they do not count as changes. Afterwards
    // record() sees as Modified only rows that the editor changed.
    ds->MergeChangeLog();
    return ds;
}

// The data layer as the editor sees it. Loads answer every employee's rows whatever the
// condition, as a cache synchronised for several employees would: the editor must pick
// this employee's rows itself. Saves are recorded as "module employee:module[:op]=value".
class TRecordingRightsData final : public TRightsEditorData {
public:
    // Rows for employees 7 and 8 differ cell by cell, so a grid that mixed them, or showed 8's
    // values, would not match the expected rows.
    TRecordingRightsData()
    {
        // Operation numbers 1 to 3. Their names become the captions of the grid's operation
        // columns (操作|新增, 操作|修改, 操作|审核).
        operations.reset(table({{"OperationNo", TFieldType::Integer},
                                {"OperationName", TFieldType::WideString},
                                {"ImageIndex", TFieldType::Integer}},
                               {{1, QStringLiteral("新增"), 10}, {2, QStringLiteral("修改"), 11}, {3, QStringLiteral("审核"), 12}}));
        // Map 3000 holds goods and the sales order. The colour module is no item of any map.
        mapItems.reset(table({{"ModuleNo", TFieldType::Integer}, {"SerialNo", TFieldType::Integer},
                              {"SubModuleNo", TFieldType::Integer}},
                             {{GoodsMapNo, 1, GoodsNo}, {GoodsMapNo, 2, SalesOrderNo}}));
        // Employee 7 has no row for the colour module and employee 8 has none for it either.
        // Employee 7's map row 3000 is on, which the map cases depend on.
        moduleRights.reset(table({{"EmployeeNo", TFieldType::Integer}, {"ModuleNo", TFieldType::Integer},
                                  {"EnabledFlag", TFieldType::Boolean}},
                                 {{7, GoodsMapNo, true},
                                  {7, GoodsNo, true},
                                  {7, ColorNo, true},
                                  {7, SalesOrderNo, false},
                                  {8, GoodsNo, false},
                                  {8, SalesOrderNo, true},
                                  {8, GoodsMapNo, true}}));
        // No employee has a row for goods/operation 3 or sales order/operation 2. Those cells show
        // as NULL ("-"), and bulk actions and clicks must leave them alone.
        operationRights.reset(table({{"EmployeeNo", TFieldType::Integer}, {"ModuleNo", TFieldType::Integer},
                                     {"OperationNo", TFieldType::Integer}, {"EnabledFlag", TFieldType::Boolean}},
                                    {{7, GoodsNo, 1, true},
                                     {7, GoodsNo, 2, false},
                                     {7, SalesOrderNo, 1, false},
                                     {7, SalesOrderNo, 3, true},
                                     {8, GoodsNo, 1, false},
                                     {8, GoodsNo, 2, true},
                                     {8, SalesOrderNo, 1, true},
                                     {8, SalesOrderNo, 3, false}}));
    }

    // Only the operations and map-item caches are answered; any other code gets null.
    TClientDataSet *CachedTable(const QString &code) override
    {
        if (code == u"frmOperation")
            return operations.get();
        if (code == u"frmModuleMapDetail")
            return mapItems.get();
        return nullptr;
    }
    // Only employees have names, as "Emp" followed by the key, so employee 7's title reads
    // 【Emp7】操作权限.
    QString CachedName(int moduleNo, const QString &key) override
    {
        return moduleNo == EmployeeNo ? QStringLiteral("Emp") + key : QString();
    }
    void InsertMissingRights(int employeeNo) override { inserted << employeeNo; }
    // The where text is recorded but not applied. The module-right set (RightNo) gets
    // moduleRights, any other number gets operationRights, each with every employee's rows.
    void LoadTable(TClientDataSet &ds, int moduleNo, const QString &where) override
    {
        loads << QStringLiteral("%1 %2").arg(moduleNo).arg(where);
        ds.Close();
        ds.SetData((moduleNo == RightNo ? moduleRights : operationRights)->Data());
    }
    // One request for both sets: refused as a whole while saveResult is set (nothing is
    // recorded), otherwise the changed rows of both are recorded, module rights first.
    qint32 SaveRights(TClientDataSet &moduleRights, int moduleRightNo, TClientDataSet &operationRights,
                      int operationRightNo) override
    {
        // Counted before the refusal check, so a refused try still shows as a request.
        ++saveRequests;
        if (saveResult != 0)
            return saveResult;
        // Unlike record(), this takes every module row, changed or not, so a map whose value the
        // editor recomputed can be checked even when unchanged. A later row for the same module
        // overwrites an earlier one.
        sentModuleRights.clear();
        for (moduleRights.First(); !moduleRights.Eof(); moduleRights.Next())
            sentModuleRights.insert(moduleRights.FieldByName(QStringLiteral("ModuleNo")).AsInteger(),
                                    moduleRights.FieldByName(QStringLiteral("EnabledFlag")).AsBoolean());
        record(moduleRights, moduleRightNo);
        record(operationRights, operationRightNo);
        return 0;
    }
    // Appends one entry per Modified row; inserted, deleted and unchanged rows are skipped.
    void record(TClientDataSet &ds, int moduleNo)
    {
        // Posts a pending edit first, so a cell still in edit mode is counted.
        ds.CheckBrowseMode();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            if (ds.UpdateStatus() != TUpdateStatus::Modified)
                continue;
            QString key = ds.FieldByName(QStringLiteral("EmployeeNo")).AsString() + u':' +
                          ds.FieldByName(QStringLiteral("ModuleNo")).AsString();
            // The module-right set has no OperationNo column, so its keys have two parts, as in
            // "20001 7:3001=0". Operation rows give "20002 7:3101:1=1".
            if (TField *op = ds.FindField(QStringLiteral("OperationNo")))
                key += u':' + op->AsString();
            saved << QStringLiteral("%1 %2=%3").arg(moduleNo).arg(key).arg(
                         ds.FieldByName(QStringLiteral("EnabledFlag")).AsBoolean() ? 1 : 0);
        }
    }
    // An empty pickAnswer acts as a cancel. The answer is read when the call is made, so setting
    // it after a pick does not change that pick.
    bool SelectKey(int moduleNo, QString &key, const QString &condition) override
    {
        picks << QStringLiteral("%1 %2").arg(moduleNo).arg(condition);
        if (pickAnswer.isEmpty())
            return false;
        key = pickAnswer;
        return true;
    }

    // Owned here. Tests may replace moduleRights and mapItems before the screen loads, and
    // LoadTable then hands out the new data.
    std::unique_ptr<TClientDataSet> operations, mapItems, moduleRights, operationRights;
    QList<int> inserted;
    QStringList loads, saved, picks;
    QString pickAnswer;
    // A non-zero value is returned to the editor unchanged as the refusal's number, and nothing is
    // recorded.
    qint32 saveResult = 0;
    int saveRequests = 0;
    // Every module-right row of the last applied save: module -> enabled.
    QMap<int, bool> sentModuleRights;
};

// Records the floating messages instead of showing them.
class TFloatRecorder final : public TMessageWindows {
public:
    // Keeps a reference, so the list must outlive the recorder.
    explicit TFloatRecorder(QStringList &texts) : m_texts(texts) {}
    void showFloatMessage(const TFloatMessageRequest &request) override { m_texts << request.text; }
    // The tree dialog always answers that nothing was chosen, and button lists are dropped.
    bool showTreeViewDialog(const QString &, bool) override { return false; }
    void showPopupButtonList(const TPopupButtonListRequest &) override {}

private:
    QStringList &m_texts;
};

// Each test gets a fresh context, metadata and modal driver. Tests that loop over cases call
// TearDown and SetUp themselves to start each case clean.
class RightsEditorTest : public TWithApp, public ::testing::Test {
public:
    void SetUp() override
    {
        TModuleMetadata &md = env.context.Metadata;
        // An identity translation, so captions compare with the raw text.
        md.Translate = [](const QString &t) { return t; };
        addModule(md, ModuleListNo, QStringLiteral("frmModule"), QStringLiteral("BaseData"),
                  [](TModuleClass &m) { m.ModuleName = QStringLiteral("模块"); });
        addModule(md, MapDetailNo, QStringLiteral("frmModuleMapDetail"), QStringLiteral("BaseData"));
        // The key and name fields must match the columns of the operations table that CachedTable
        // hands out.
        addModule(md, OperationNo, QStringLiteral("frmOperation"), QStringLiteral("BaseData"), [](TModuleClass &m) {
            m.ModuleName = QStringLiteral("操作");
            m.PrimaryKeyField = QStringLiteral("OperationNo");
            m.PrimaryNameField = QStringLiteral("OperationName");
        });
        addModule(md, EmployeeNo, QStringLiteral("frmEmployee"), QStringLiteral("BaseData"));
        addModule(md, GoodsMapNo, QStringLiteral("frmMapGoods"), QStringLiteral("Map"),
                  [](TModuleClass &m) { m.ModuleName = QStringLiteral("商品导航"); });
        addModule(md, GoodsNo, QStringLiteral("frmGoods"), QStringLiteral("BaseData"),
                  [](TModuleClass &m) { m.ModuleName = QStringLiteral("商品"); });
        addModule(md, ColorNo, QStringLiteral("frmColor"), QStringLiteral("BaseData"));
        addModule(md, SalesOrderNo, QStringLiteral("frmSalesOrder"), QStringLiteral("Order"),
                  [](TModuleClass &m) { m.ModuleName = QStringLiteral("销售单"); });
        addModule(md, RightNo, QStringLiteral("frmEmployeeModuleRight"), QStringLiteral("BaseData"));
        // The composite key names the three id columns of an operation-right row.
        addModule(md, OperationRightNo, QStringLiteral("frmEmployeeModuleOperationRight"), QStringLiteral("Other"),
                  [](TModuleClass &m) {
                      m.ModuleName = QStringLiteral("操作权限");
                      m.PrimaryKeyField = QStringLiteral("EmployeeNo,ModuleNo,OperationNo");
                  });
        // The three key fields are declared as integers.
        addFields(md, OperationRightNo, 1, {QStringLiteral("EmployeeNo"), QStringLiteral("ModuleNo"),
                                            QStringLiteral("OperationNo")},
                  [](TModuleFieldClass &f) { f.FieldDataTypeCode = QStringLiteral("int"); });
        // The employee name is looked up through EmployeeNo in the employee module, which
        // CachedName answers.
        addFields(md, OperationRightNo, 1, {QStringLiteral("EmployeeName")}, [](TModuleFieldClass &f) {
            f.RefModuleNo = EmployeeNo;
            f.KeyFieldName = QStringLiteral("EmployeeNo");
        });
        addFields(md, OperationRightNo, 1, {QStringLiteral("ModuleName")}, [](TModuleFieldClass &f) {
            f.FieldCaption = QStringLiteral("模块名称");
            f.RefModuleNo = ModuleListNo;
            f.KeyFieldName = QStringLiteral("ModuleNo");
        });
        // A bit field; its caption is the one the enabled column shows in the grid titles.
        addFields(md, OperationRightNo, 1, {QStringLiteral("EnabledFlag")}, [](TModuleFieldClass &f) {
            f.FieldCaption = QStringLiteral("启用");
            f.FieldDataTypeCode = QStringLiteral("bit");
        });
        addFields(md, OperationRightNo, 1, {QStringLiteral("Remark")},
                  [](TModuleFieldClass &f) { f.FieldDataTypeCode = QStringLiteral("nvarchar(3072)"); });

        // The screen gets its data layer from this factory. `data` is a non-owning pointer to the
        // newest one and stays null until the screen asks, which is why one test waits for it to
        // be set.
        TfrmEmployeeModuleOperationRight::SetDataFactory([this](TAppContext &) {
            auto d = std::make_unique<TRecordingRightsData>();
            data = d.get();
            return d;
        });
        // Created after the factory is set, so the screen can reach the recording layer.
        form = std::make_unique<TfrmEmployeeModuleOperationRight>(env.context,
                                                                  QStringLiteral("TfrmEmployeeModuleOperationRight"));
        form->setObjectName(QStringLiteral("frmEmployeeModuleOperationRight"));
        form->resize(1000, 500);
    }
    void TearDown() override
    {
        // Every modal message the driver saw and no test cleared fails the test. The list is then
        // cleared, so a repeated TearDown does not report it twice.
        for (const TSeenMessage &m : driver.Messages)
            ADD_FAILURE() << "unexpected message: " << m.title.toStdString();
        driver.Messages.clear();
        // The screen goes first, while its factory and message windows are still in place.
        form.reset();
        TfrmEmployeeModuleOperationRight::SetDataFactory({});
        SetMessageWindows(nullptr);
    }

    // Shows the screen with a key value and waits for its delayed load.
    TEmployeeModuleOperationRightClass *open(const QString &key)
    {
        // The record opens only after a delayed load. The wait ends once the editor has an
        // employee or the screen has closed, so the result may be null.
        form->show();
        form->OpenRecord(key);
        EXPECT_TRUE(RunUntil([&] { return !form->isVisible() || (ed() && ed()->EmployeeNo > 0); }));
        return ed();
    }
    TEmployeeModuleOperationRightClass *ed() const { return form->Editor(); }
    // The grid's rows as "module: enabled all op1 op2 op3" with "-" for NULL.
    QStringList rows() const
    {
        // One line per visible row. Text column 0 is the module number, and the fields from index
        // 3 on are enabled, all, op1, op2, op3. Example: "3001: 1 0 1 0 -" is enabled, all off,
        // op1 on, op2 off, op3 NULL.
        QStringList out;
        TClientDataSet &ds = *ed()->dtsDetail;
        for (int p = 0; p < ds.ViewCount(); ++p) {
            QString line = ds.TextAt(p, 0) + u':';
            for (int f = 3; f < ds.FieldCount(); ++f)
                line += u' ' + (ds.IsNullAt(p, f) ? QStringLiteral("-") : ds.ValueAt(p, f).toBool() ? QStringLiteral("1") : QStringLiteral("0"));
            out << line;
        }
        return out;
    }
    // Edits the row found by module number as a user edit would: Edit, set, Post. A module without
    // a row fails the assertion and leaves this helper early.
    void setCell(int moduleNo, const QString &field, bool value)
    {
        TClientDataSet &ds = *ed()->dtsDetail;
        ASSERT_TRUE(ds.Locate(QStringLiteral("ModuleNo"), moduleNo));
        ds.Edit();
        ds.FieldByName(field).SetAsBoolean(value);
        ds.Post();
    }
    // Header boxes carry their field name as help keyword. Null entries are skipped, and the
    // result is null when no box matches.
    QCheckBox *titleBox(const QString &field) const
    {
        for (const auto &b : ed()->HeaderCheckBoxes)
            if (b && HelpKeyword(b) == field)
                return b;
        return nullptr;
    }

    TShellTestContext env;
    TModalDriver driver;
    std::unique_ptr<TfrmEmployeeModuleOperationRight> form;
    TRecordingRightsData *data = nullptr;
};

TEST_F(RightsEditorTest, TheGridHoldsTheEmployeesOwnRowsWithoutMapsOrSwitchedOffModules)
{
    TEmployeeModuleOperationRightClass *e = open(QStringLiteral("7"));
    ASSERT_NE(e, nullptr);
    // Missing right rows are added once, for the opened employee only, before the loads.
    EXPECT_EQ(data->inserted, QList<int>{7});
    // Both sets are asked for with this employee's condition, even though the recording layer
    // ignores it.
    EXPECT_EQ(data->loads, (QStringList{QStringLiteral("20001 EmployeeNo=7"), QStringLiteral("20002 EmployeeNo=7")}));
    EXPECT_EQ(e->lblTitle->text(), QStringLiteral("【Emp7】操作权限"));
    // The map and the colour module (colour is off) have no row; NULL where a module has no
    // row for an operation; only employee 7's values.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("3001: 1 0 1 0 -"), QStringLiteral("3101: 0 0 0 - 1")}));
    TClientDataSet &ds = *e->dtsDetail;
    ASSERT_TRUE(ds.Locate(QStringLiteral("ModuleNo"), SalesOrderNo));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ModuleName")).AsString(), QStringLiteral("销售单"));
    // No module 3100: the group is the thousand's module.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ModuleGroupName")).AsString(), QStringLiteral("商品导航"));
    // Each title has two levels, group and caption, split by '|'.
    EXPECT_EQ(e->dbgRight->columnTitles(),
              (QStringList{QStringLiteral("模块|模块组"), QStringLiteral("模块|模块名称"), QStringLiteral("模块|启用"),
                           QStringLiteral("操作|全选"), QStringLiteral("操作|新增"), QStringLiteral("操作|修改"),
                           QStringLiteral("操作|审核")}));
    EXPECT_EQ(e->dbgRight->columns()[0].width, 200);
    EXPECT_TRUE(e->dbgRight->columns()[1].readOnly);
    // Seven columns, but only five of them carry a header box.
    EXPECT_EQ(e->HeaderCheckBoxes.size(), 5);
    EXPECT_EQ(e->btnSave->text(), QStringLiteral("保存 (F6)"));
    EXPECT_EQ(e->btnPaste->text(), QStringLiteral("粘贴【权限】 (F7)"));
    // Nothing has changed yet, so Save is off.
    EXPECT_FALSE(e->btnSave->isEnabled());
}

// Each header check box sits in its column, below the column's caption: no caption is hidden.
TEST_F(RightsEditorTest, TheHeaderCheckBoxesLeaveEveryCaptionReadable)
{
    TEmployeeModuleOperationRightClass *e = open(QStringLiteral("7"));
    ASSERT_NE(e, nullptr);
    // Lets the header lay out its boxes before their geometry is read.
    QCoreApplication::processEvents();
    auto *header = qobject_cast<TGridTitleHeader *>(e->dbgRight->horizontalHeader());
    ASSERT_NE(header, nullptr);
    const QPoint headerAt = header->geometry().topLeft();
    int checked = 0;
    for (const auto &box : e->HeaderCheckBoxes) {
        ASSERT_TRUE(box);
        SCOPED_TRACE(HelpKeyword(box).toStdString());
        // The box's field index is used as the header section of its column.
        const int field = e->dtsDetail->FieldDefs().IndexOf(HelpKeyword(box));
        ASSERT_GE(field, 0);
        // The last title level is the caption row, which the box must not cover.
        const int lastLevel = int(TGridTitleHeader::splitTitle(header->titleOf(field)).size()) - 1;
        const QRect caption = header->cellRect(field, lastLevel).translated(headerAt);
        // Hidden boxes are skipped, but the count below still requires all five to be visible and
        // checked.
        if (!box->isVisible())
            continue;
        ++checked;
        EXPECT_FALSE(box->geometry().intersects(caption)) << "box over the caption " << header->titleOf(field).toStdString();
        EXPECT_GE(box->geometry().left(), caption.left());          // in its own column
        EXPECT_LE(box->geometry().right(), caption.right());
        EXPECT_LE(box->geometry().bottom(), header->geometry().bottom()); // still on the header
    }
    EXPECT_EQ(checked, 5);
}

TEST_F(RightsEditorTest, BulkActionsLeaveNullCellsAloneAndSaveWritesOnlyWhatChanged)
{
    const struct {
        const char *name;
        std::function<void(RightsEditorTest &)> act;
        QStringList grid;
        QStringList saved;
    } cases[] = {
        {"the row box ticks the row's operations",
         [](RightsEditorTest &t) { t.setCell(SalesOrderNo, QStringLiteral("OperationRight_All"), true); },
         {"3001: 1 0 1 0 -", "3101: 0 1 1 - 1"},
         {"20002 7:3101:1=1"}},
        {"the title box of an operation column",
         [](RightsEditorTest &t) {
             // setChecked does not emit a click, so the editor's click handler is called as a
             // click would call it.
             QCheckBox *box = t.titleBox(QStringLiteral("OperationRight_1"));
             box->setChecked(true);
             t.ed()->HeaderCheckBoxClick(box);
         },
         {"3001: 1 0 1 0 -", "3101: 0 0 1 - 1"},
         {"20002 7:3101:1=1"}},
        {"the title box of the row boxes clears every operation",
         [](RightsEditorTest &t) {
             QCheckBox *box = t.titleBox(QStringLiteral("OperationRight_All"));
             box->setChecked(true);
             t.ed()->HeaderCheckBoxClick(box);
             // Unticking the All title box clears every operation of every row. Cells that end at
             // their loaded value, like goods/op2, are not saved.
             box->setChecked(false);
             t.ed()->HeaderCheckBoxClick(box);
         },
         {"3001: 1 0 0 0 -", "3101: 0 0 0 - 0"},
         {"20002 7:3001:1=0", "20002 7:3101:3=0"}},
        // The map is on exactly when one of its items is (employee 7's map row is on).
        {"another enabled item keeps the map on",
         [](RightsEditorTest &t) {
             // Sales order on keeps map 3000 on, so the map is not in the saved list. In the next
             // case goods off leaves no enabled item, and "20001 7:3000=0" is saved.
             t.setCell(GoodsNo, QStringLiteral("EnabledFlag"), false);
             t.setCell(SalesOrderNo, QStringLiteral("EnabledFlag"), true);
         },
         {"3001: 0 0 1 0 -", "3101: 1 0 0 - 1"},
         {"20001 7:3001=0", "20001 7:3101=1"}},
        {"no enabled item turns the map off",
         [](RightsEditorTest &t) { t.setCell(GoodsNo, QStringLiteral("EnabledFlag"), false); },
         {"3001: 0 0 1 0 -", "3101: 0 0 0 - 1"},
         {"20001 7:3000=0", "20001 7:3001=0"}},
    };
    // Worked case: the row box on 3101 turns "0 0 0 - 1" into "0 1 1 - 1". Op1 goes 0 to 1, op2
    // stays NULL and op3 is already 1, so the only entry saved is "20002 7:3101:1=1".
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The save closes the screen and the recordings pile up, so each case starts from a new
        // screen and data layer.
        TearDown();
        SetUp();
        TEmployeeModuleOperationRightClass *e = open(QStringLiteral("7"));
        ASSERT_NE(e, nullptr);
        c.act(*this);
        EXPECT_EQ(rows(), c.grid);
        EXPECT_TRUE(e->btnSave->isEnabled());
        e->SaveClick();
        EXPECT_EQ(data->saved, c.saved);
        EXPECT_FALSE(form->isVisible()); // a save closes the screen
    }
}

TEST_F(RightsEditorTest, SaveKeyWaitsForAChangeMadeByAClickInTheGrid)
{
    TEmployeeModuleOperationRightClass *e = open(QStringLiteral("7"));
    ASSERT_NE(e, nullptr);
    // The result is not checked here: with Save disabled, F6 must simply leave the screen open and
    // write nothing.
    HandleFormHotKey(form.get(), Qt::Key_F6, {}); // the button is disabled
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(data->saved.isEmpty());

    // A click on the "修改" cell of the goods row ticks it.
    TDBGridEh *grid = e->dbgRight;
    const int field = e->dtsDetail->FieldDefs().IndexOf(QStringLiteral("OperationRight_2"));
    // Row 0 is the goods row 3001; the column index is taken to be the field index.
    const QRect cell = grid->visualRect(grid->model()->index(0, field));
    ASSERT_TRUE(cell.isValid());
    leftClick(grid->viewport(), cell.center());
    EXPECT_EQ(rows().value(0), QStringLiteral("3001: 1 0 1 1 -"));
    EXPECT_TRUE(e->btnSave->isEnabled());
    // A NULL cell takes no click.
    const int audit = e->dtsDetail->FieldDefs().IndexOf(QStringLiteral("OperationRight_3"));
    // Goods has no row for operation 3, so that cell is NULL and stays so.
    leftClick(grid->viewport(), grid->visualRect(grid->model()->index(0, audit)).center());
    EXPECT_EQ(rows().value(0), QStringLiteral("3001: 1 0 1 1 -"));

    EXPECT_TRUE(HandleFormHotKey(form.get(), Qt::Key_F6, {}));
    EXPECT_EQ(data->saved, QStringList{QStringLiteral("20002 7:3001:2=1")});
    EXPECT_FALSE(form->isVisible());
}

TEST_F(RightsEditorTest, WithoutANumberTheEmployeeIsPickedAndACancelClosesTheScreen)
{
    // A pick is recorded as "<module> <condition>", here the employee module 2001 with its login
    // condition.
    const QString condition = QStringLiteral(
        "2001 (SystemFlag=null and CanLoginSystem=1) or (SystemFlag=0 and CanLoginSystem=1)");
    const struct {
        const char *answer;
        int employee;
    } cases[] = {{"", 0}, {"8", 8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        TearDown();
        SetUp();
        form->show();
        // With no key the shown screen asks for an employee. The wait needs the data layer to
        // exist and the pick to be recorded.
        ASSERT_TRUE(RunUntil([&] { return data && !data->picks.isEmpty(); }));
        data->pickAnswer = QString::fromLatin1(c.answer); // too late for this pick: it was cancelled
        // The empty answer cancels: the screen closes and no rights are inserted.
        if (c.employee == 0) {
            ASSERT_TRUE(RunUntil([&] { return !form->isVisible(); }));
            EXPECT_EQ(data->picks, QStringList{condition});
            EXPECT_TRUE(data->inserted.isEmpty());
            continue;
        }
        // Shown again: this time the pick answers.
        form->hide();
        form->show();
        ASSERT_TRUE(RunUntil([&] { return ed()->EmployeeNo == c.employee; }));
        EXPECT_EQ(data->picks.size(), 2);
        // Employee 8's values: goods is off with only op2 on; the sales order is on with op1 on
        // and op3 off.
        EXPECT_EQ(rows(), (QStringList{QStringLiteral("3001: 0 0 0 1 -"), QStringLiteral("3101: 1 0 1 - 0")}));
    }
}

TEST_F(RightsEditorTest, PastedRightsAreSavedForTheEmployeeBeingEdited)
{
    TEmployeeModuleOperationRightClass *e = open(QStringLiteral("7"));
    ASSERT_NE(e, nullptr);
    // F7 picks employee 8 and copies that employee's ticks into employee 7's grid.
    data->pickAnswer = QStringLiteral("8");
    EXPECT_TRUE(HandleFormHotKey(form.get(), Qt::Key_F7, {}));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("3001: 0 0 0 1 -"), QStringLiteral("3101: 1 0 1 - 0")}));
    EXPECT_EQ(e->lblTitle->text(), QStringLiteral("【Emp7】操作权限"));
    e->SaveClick();
    // Saved under employee 7: each cell whose pasted value differs from 7's loaded one. Map 3000
    // stays on because the sales order is now enabled, so the map is absent.
    EXPECT_EQ(data->saved, (QStringList{QStringLiteral("20001 7:3001=0"),
                                        QStringLiteral("20001 7:3101=1"), QStringLiteral("20002 7:3001:1=0"),
                                        QStringLiteral("20002 7:3001:2=1"), QStringLiteral("20002 7:3101:1=1"),
                                        QStringLiteral("20002 7:3101:3=0")}));
}

// A map is enabled when one of its items is enabled in the grid or is a sub-map enabled by
// the same rule, however deep; maps have no grid row. The trees:
//   14000 (map): 14001 (order), 11007 (base data), 14100 (map)
//   14100 (map): 14051, 14053 (reports)          -- the demo's sale map and its report map
//   16000 (map): 16100 (map); 16100: 16200 (map); 16200: 16201
//   17000 (map): 17100 (map), 17001; 17100: 17000 (map, a loop), 17101
//   18000 (map): no items
TEST_F(RightsEditorTest, AMapIsEnabledThroughItsSubMapsHoweverDeep)
{
    TModuleMetadata &md = env.context.Metadata;
    const QList<int> maps{14000, 14100, 16000, 16100, 16200, 17000, 17100, 18000};
    const QList<int> leaves{14001, 11007, 14051, 14053, 16201, 17001, 17101};
    for (const int no : maps)
        addModule(md, no, QStringLiteral("frmMap%1").arg(no), QStringLiteral("Map"));
    // A tens digit of 5 (14051, 14053) registers a report; every other leaf is registered as an
    // order.
    for (const int no : leaves)
        addModule(md, no, QStringLiteral("frmLeaf%1").arg(no), no / 10 % 10 == 5 ? QStringLiteral("Report")
                                                                                  : QStringLiteral("Order"));
    // Pairs of (map, item). 17000 and 17100 hold each other, so the map rule must stop on a loop.
    const QList<std::pair<int, int>> items{{14000, 14001}, {14000, 11007}, {14000, 14100}, {14100, 14051},
                                           {14100, 14053}, {16000, 16100}, {16100, 16200}, {16200, 16201},
                                           {17000, 17100}, {17000, 17001}, {17100, 17000}, {17100, 17101}};

    const struct {
        const char *name;
        QList<int> ticked;   // the leaves enabled in the grid
        QList<int> enabled;  // the maps saved as enabled (every other map: disabled)
    } cases[] = {
        {"nothing ticked: every map off, the loop ends", {}, {}},
        // Employee 0008's case: the sale map's own items are off, its report map's are on.
        {"only a report in the sub-map", {14053}, {14000, 14100}},
        {"both reports in the sub-map", {14051, 14053}, {14000, 14100}},
        {"an order of the map itself", {14001}, {14000}},
        {"a base-data item of the map itself", {11007}, {14000}},
        {"three maps down", {16201}, {16000, 16100, 16200}},
        {"an item behind the loop", {17101}, {17000, 17100}},
        {"an item of the map the loop leads back to", {17001}, {17000, 17100}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The maps are stored opposite to the expected result, so a right value sent for a map can
        // only come from the editor's rule, not from the loaded row.
        QList<QVariantList> rights;
        // The maps' stored values are the opposite of what the save must send.
        for (const int no : maps)
            rights << QVariantList{7, no, !c.enabled.contains(no)};
        for (const int no : leaves)
            rights << QVariantList{7, no, false};
        // Both tables are replaced before open, which loads them through LoadTable.
        data->moduleRights.reset(table({{"EmployeeNo", TFieldType::Integer}, {"ModuleNo", TFieldType::Integer},
                                        {"EnabledFlag", TFieldType::Boolean}},
                                       {}));
        for (const QVariantList &r : rights) {
            data->moduleRights->Append();
            for (int i = 0; i < r.size(); ++i)
                data->moduleRights->Fields(i).SetAsVariant(r[i]);
            data->moduleRights->Post();
        }
        data->moduleRights->MergeChangeLog();
        data->mapItems.reset(table({{"ModuleNo", TFieldType::Integer}, {"SerialNo", TFieldType::Integer},
                                    {"SubModuleNo", TFieldType::Integer}},
                                   {}));
        int serial = 0;
        for (const auto &[map, sub] : items) {
            data->mapItems->Append();
            data->mapItems->Fields(0).SetAsInteger(map);
            // Serial numbers run from 1 in list order.
            data->mapItems->Fields(1).SetAsInteger(++serial);
            data->mapItems->Fields(2).SetAsInteger(sub);
            data->mapItems->Post();
        }
        data->mapItems->MergeChangeLog();

        TEmployeeModuleOperationRightClass *e = open(QStringLiteral("7"));
        ASSERT_NE(e, nullptr);
        // A tick taken back turns Save on without changing anything.
        setCell(14001, QStringLiteral("EnabledFlag"), true);
        setCell(14001, QStringLiteral("EnabledFlag"), false);
        // Example: ticking 16201 turns on 16200, whose item it is, then 16100 through 16200, then
        // 16000 through 16100.
        for (const int no : c.ticked)
            setCell(no, QStringLiteral("EnabledFlag"), true);
        // The editor's own check must agree with what the save sends. For 17001 ticked, 17000 is
        // on, and 17100 is on because 17000 is one of its items.
        for (const int no : maps)
            EXPECT_EQ(e->MapHasEnabledSubModule(no), c.enabled.contains(no)) << no;
        e->SaveClick();
        // Both sets go in a single request.
        ASSERT_EQ(data->saveRequests, 1);
        // value() gives false for a module that was not sent, so a missing map reads as disabled.
        for (const int no : maps)
            EXPECT_EQ(data->sentModuleRights.value(no), c.enabled.contains(no)) << no;
        for (const int no : leaves)
            EXPECT_EQ(data->sentModuleRights.value(no), c.ticked.contains(no)) << no;
    }
}

// The server refuses the save, or it cannot be reached: the screen stays open with the
// user's ticks and Save still on; nothing is said to be saved. The next Save that the
// server applies sends the same changes, closes the screen and says so.
TEST_F(RightsEditorTest, ASaveTheServerDidNotApplyKeepsTheScreenAndTheTicks)
{
    QStringList floats;
    // A refusal's hint number; the number the wrappers answer for a call that got no answer.
    const qint32 refusals[] = {5, env.context.Call.NetworkConnectionErrorHintNo};
    for (const qint32 refusal : refusals) {
        SCOPED_TRACE(refusal);
        TearDown();
        SetUp();
        floats.clear();
        // Installed after SetUp, since TearDown resets the message windows to none.
        SetMessageWindows(std::make_unique<TFloatRecorder>(floats));
        TEmployeeModuleOperationRightClass *e = open(QStringLiteral("7"));
        ASSERT_NE(e, nullptr);
        // Goods off leaves map 3000 with no enabled item, so the later save must turn the map off
        // too.
        setCell(GoodsNo, QStringLiteral("EnabledFlag"), false);
        setCell(SalesOrderNo, QStringLiteral("OperationRight_1"), true);
        const QStringList ticked{QStringLiteral("3001: 0 0 1 0 -"), QStringLiteral("3101: 0 0 1 - 1")};
        ASSERT_EQ(rows(), ticked);
        data->saveResult = refusal;
        e->SaveClick();
        EXPECT_EQ(data->saveRequests, 1);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(rows(), ticked);
        EXPECT_TRUE(e->btnSave->isEnabled());
        // A refusal shows no floating message.
        EXPECT_TRUE(floats.isEmpty()) << floats.join(u'|').toStdString();

        data->saveResult = 0;
        EXPECT_TRUE(HandleFormHotKey(form.get(), Qt::Key_F6, {}));
        EXPECT_EQ(data->saveRequests, 2);
        // The retry sends exactly the changes the refused save held.
        EXPECT_EQ(data->saved, (QStringList{QStringLiteral("20001 7:3000=0"), QStringLiteral("20001 7:3001=0"),
                                            QStringLiteral("20002 7:3101:1=1")}));
        EXPECT_FALSE(form->isVisible());
        // Only the applied save shows a floating message.
        EXPECT_EQ(floats, QStringList{QStringLiteral("【保存】：\r\n成功。")});
    }
}

TEST(RightsEditorNames, OperationColumnNames)
{
    const struct {
        const char *name;
        bool ok;
        int number;
    } cases[] = {{"OperationRight_12", true, 12}, {"OperationRight_All", false, 0}, {"OperationRight_", false, 0},
                 {"EnabledFlag", false, 0},       {"OperationRight_x1", false, 0}};
    for (const auto &c : cases) {
        int n = 0;
        // True only for "OperationRight_" followed by digits; in every other case n must read 0.
        EXPECT_EQ(ParseOperationRightField(QLatin1String(c.name), n), c.ok) << c.name;
        EXPECT_EQ(n, c.number) << c.name;
    }
}

TEST_F(RightsEditorTest, TheScreenClassIsRegisteredOverItsPlaceholder)
{
    TModuleFormFactory factory;
    // RegisterFormClasses registers only a placeholder for this screen.
    RegisterFormClasses(factory);
    EXPECT_TRUE(factory.IsPlaceholder(QStringLiteral("TfrmEmployeeModuleOperationRight")));
    RegisterRightsEditorScreens(factory);
    // Registering the placeholders again must not replace the real screen class.
    RegisterFormClasses(factory); // a later registration keeps the real screen
    EXPECT_FALSE(factory.IsPlaceholder(QStringLiteral("TfrmEmployeeModuleOperationRight")));
    std::unique_ptr<TModuleForm> screen(
        factory.TryCreate(env.context, QStringLiteral("TfrmEmployeeModuleOperationRight")));
    EXPECT_NE(qobject_cast<TfrmEmployeeModuleOperationRight *>(screen.get()), nullptr);
}

// ---- the caption rename pop-up --------------------------------------------------------

class TRecordingWindows final : public TMessageWindows {
public:
    // Floating messages and tree dialogs are ignored; only button lists are recorded.
    void showFloatMessage(const TFloatMessageRequest &) override {}
    bool showTreeViewDialog(const QString &, bool) override { return false; }
    // Each list is recorded as "text image/hotImage" entries joined by ';', for example "修改 4/5".
    // Entries that are not buttons are skipped. The first button is kept, so its tag and click
    // handler can be checked.
    void showPopupButtonList(const TPopupButtonListRequest &r) override
    {
        QStringList line;
        for (int i = 0; r.buttons && i < r.buttons->Count(); ++i)
            if (auto *b = r.buttons->ObjectAs<TButton>(i))
                line << QStringLiteral("%1 %2/%3").arg(b->text()).arg(b->imageIndex()).arg(b->hotImageIndex());
        shown << line.join(u';');
        if (r.buttons && r.buttons->Count() > 0)
            lastButton = r.buttons->ObjectAs<TButton>(0);
    }
    QStringList shown;
    TButton *lastButton = nullptr;
};

TEST_F(RightsEditorTest, TheRenamePopupOffersOneButtonHoldingTheField)
{
    TModuleMetadata &md = env.context.Metadata;
    // The control-column template module and field that CreateCommonControls reads from the
    // metadata.
    addModule(md, 11008, ControlColumnTemplateModuleCode, QStringLiteral("BaseData"));
    addFields(md, 11008, 1, {ControlColumnTemplateFieldName},
              [](TModuleFieldClass &f) { f.FieldDataTypeCode = QStringLiteral("int"); });
    TModuleFieldClass *enabled = md.Fields.GetModuleField(OperationRightNo, 1, QStringLiteral("EnabledFlag"));
    ASSERT_NE(enabled, nullptr);
    auto windows = std::make_unique<TRecordingWindows>();
    TRecordingWindows *rec = windows.get();
    SetMessageWindows(std::move(windows));

    // Without the shared pool nothing shows.
    EXPECT_FALSE(PopupEditUserField(env.context, OperationRightNo, 1, QStringLiteral("EnabledFlag")));
    CreateCommonControls(md);
    const struct {
        const char *name;
        std::function<bool()> act;
        bool shown;
    } cases[] = {
        {"a registered field", [&] { return PopupEditUserField(env.context, OperationRightNo, 1, QStringLiteral("EnabledFlag")); },
         true},
        {"an unknown field", [&] { return PopupEditUserField(env.context, OperationRightNo, 1, QStringLiteral("Nothing")); },
         false},
        {"a caption label holding its field",
         [&] {
             TLabel label;
             SetTagObject(&label, enabled);
             bool handled = false;
             // The label's tag object is the field: the rename list is shown and the event is
             // marked handled.
             TUserModuleClass::PopupToEditUserModuleField(env.context, &label, {}, handled);
             return handled && rec->shown.size() == 1;
         },
         true},
        {"a label without a field",
         [&] {
             TLabel label;
             bool handled = false;
             // A label without a field leads to no list, so the case must come out false.
             TUserModuleClass::PopupToEditUserModuleField(env.context, &label, {}, handled);
             return handled && rec->shown.size() == 1;
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rec->shown.clear();
        rec->lastButton = nullptr;
        EXPECT_EQ(c.act(), c.shown);
        // Each shown case offers one button "修改" with image 4 and hot image 5.
        EXPECT_EQ(rec->shown, c.shown ? QStringList{QStringLiteral("修改 4/5")} : QStringList{});
        if (c.shown) {
            ASSERT_NE(rec->lastButton, nullptr);
            EXPECT_EQ(TagObject<TModuleFieldClass>(rec->lastButton), enabled);
            // The button holds the field as its tag and has a click handler that starts the
            // rename.
            EXPECT_TRUE(bool(OnClick(rec->lastButton)));
        }
    }

    // A grid title: the column's field; elsewhere nothing.
    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("EnabledFlag"), TFieldType::Boolean);
    ds.CreateDataSet();
    TDataSource source(&ds);
    TDBGridEh grid;
    grid.setDataSource(&source);
    grid.setColumns({MakeGridColumn(QStringLiteral("EnabledFlag"), QStringLiteral("启用"), 80)});
    grid.resize(400, 200);
    grid.show();
    const QRect title = grid.horizontalHeader()->geometry();
    rec->shown.clear();
    // A point in the grid's body, not its title, leads to nothing.
    EXPECT_FALSE(PopupEditUserFieldAtCell(env.context, OperationRightNo, 1, &grid, QPoint(300, 150)));
    EXPECT_TRUE(rec->shown.isEmpty());
    // 20 pixels into the title of the only column: the column's field is offered for rename.
    EXPECT_TRUE(PopupEditUserFieldAtCell(env.context, OperationRightNo, 1, &grid,
                                         QPoint(title.left() + 20, title.center().y())));
    EXPECT_EQ(rec->shown, QStringList{QStringLiteral("修改 4/5")});
    // The shared pool is freed and the message windows removed here, before the grid and dataset
    // go out of scope.
    FreeCommonControls();
    SetMessageWindows(nullptr);
}

} // namespace
