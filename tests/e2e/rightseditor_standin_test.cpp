// The rights editor and the caption rename against the real stand-in over a real socket:
// the whole start-up runs (its dialogs confirm themselves), the operation-right screen
// opens for a demo employee, the grid shows what the server holds for him, ticks are saved
// through the server wrappers and read back, another employee's rows stay as they were;
// a field caption renamed through the pop-up button is saved as the account set's own
// caption, edited again in edit mode, and applied at the next reading. A save stores both
// rights tables in one request: a map stays enabled through an enabled sub-map, and a save
// the server refused, lost or failed midway stores nothing and keeps the screen and its
// ticks.
#include "foundation/widgets/messageroutines.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/label.h"
#include "server/basedatacalls.h"
#include "server/interfacehints.h"
#include "server/moduledatacalls.h"
#include "shell/common/commoncontrols.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleformfactory.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/rights/employeerightseditor.h"
#include "shell/rights/usermoduleeditor.h"
#include "shell/shelltext.h"
#include "shell/startup/cachedataservices.h"
#include "tests/e2e/datamethods_rig.h"
#include "tests/shell/shelltesting.h"
#include "tests/support/sqlitefile.h"

#include <QDir>

using DataMethodsRig::SeedRows;

namespace {

// Records the floating messages instead of showing them.
class TFloatRecorder final : public TMessageWindows {
public:
    explicit TFloatRecorder(QStringList &texts) : m_texts(texts) {}
    void showFloatMessage(const TFloatMessageRequest &request) override { m_texts << request.text; }
    bool showTreeViewDialog(const QString &, bool) override { return false; }
    void showPopupButtonList(const TPopupButtonListRequest &) override {}

private:
    QStringList &m_texts;
};

class RightsEditorStandIn : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<TAppServerProcess>();
        ASSERT_GT(server->Port(), 0);
        env = std::make_unique<TShellTestContext>();
        env->UseCacheDataServices();
        RegisterRightsEditorScreens(*env->context.FormFactory);
        // The user on the edit screen: takes the preset values, types the new caption over
        // the name field's preset and saves through the server's base-data save.
        env->context.EditBaseDataRecordByModule = [this](TAppContext &c, int moduleNo, QString &key,
                                                         const QStringList &presets, bool, QString &) {
            QStringList sorted = presets;
            sorted.sort();
            editsOpened << QStringLiteral("%1 [%2] %3").arg(moduleNo).arg(key, sorted.join(u';'));
            QMap<QString, QString> values;
            for (const QString &p : presets)
                values.insert(p.section(u'=', 0, 0), p.section(u'=', 1));
            TClientDataSet row;
            TPacketVariant original;
            if (key.isEmpty()) {
                CallInterfaceGetModuleTableData(c.Call, row, moduleNo, QStringLiteral("0=1"));
                row.Append();
            } else {
                CallInterfaceGetModuleTableData(c.Call, row, moduleNo,
                                                QStringLiteral("ModuleNo=%1 and TableNo=%2 and FieldName='%3'")
                                                    .arg(values.value(QStringLiteral("ModuleNo")),
                                                         values.value(QStringLiteral("TableNo")),
                                                         values.value(QStringLiteral("FieldName"))));
                if (row.RecordCount() != 1)
                    return false;
                original = TPacketVariant(row.Data());
                row.Edit();
            }
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                row.FieldByName(it.key()).SetAsString(it.value());
            row.FieldByName(QStringLiteral("UserFieldCaption")).SetAsString(typedCaption);
            row.Post();
            QString other;
            if (CallSaveBaseData(c.Call, moduleNo, original, row, key, other) != 0)
                return false;
            savedKeys << key;
            return true;
        };
        SetInDevelopmentMode(true);
        WriteAutoLoginConfig(server->Host(), server->Port(), 1, QStringLiteral("admin"));
        main = std::make_unique<TfrmMain>(env->context);
        ASSERT_TRUE(main->Created());
        main->show();
        ASSERT_TRUE(RunUntil([&] { return main->Started() || env->terminations > 0; }));
        ASSERT_TRUE(main->Started());
    }
    void TearDown() override
    {
        SetMessageWindows(nullptr);
        main.reset();
        env.reset();
        server.reset();
    }

    TAppContext &ctx() { return env->context; }
    int moduleNo(const QString &code) { return ctx().Metadata.Modules.GetModuleNoByCode(code); }
    // "module:value" of an employee's module rights, or "module:op:value" of his operation
    // rights, as the server holds them.
    QStringList serverRights(const QString &code, int employee)
    {
        TClientDataSet ds;
        CallInterfaceGetModuleTableData(ctx().Call, ds, moduleNo(code), QStringLiteral("EmployeeNo=%1").arg(employee));
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QString line = ds.FieldByName(QStringLiteral("ModuleNo")).AsString();
            if (TField *op = ds.FindField(QStringLiteral("OperationNo")))
                line += u':' + op->AsString();
            out << line + u':' + (ds.FieldByName(QStringLiteral("EnabledFlag")).AsBoolean() ? u'1' : u'0');
        }
        out.sort();
        return out;
    }

    // The operation-right screen opened for the employee, once his rights are in the grid.
    TfrmEmployeeModuleOperationRight *openRights(int employee)
    {
        TModuleForm *form = nullptr;
        EXPECT_TRUE(ctx().Forms->OpenModule(
            *ctx().Metadata.Modules.GetModuleByCode(QStringLiteral("frmEmployeeModuleOperationRight")),
            QString::number(employee), &form));
        auto *screen = qobject_cast<TfrmEmployeeModuleOperationRight *>(form);
        if (!screen)
            return nullptr;
        EXPECT_TRUE(RunUntil([&] {
            return screen->Editor() && screen->Editor()->EmployeeNo == employee &&
                   screen->Editor()->dtsDetail->RecordCount() > 0;
        }));
        return screen;
    }
    // Sets a cell of the module's grid row as the user's tick does.
    void tick(TEmployeeModuleOperationRightClass &e, int module, const QString &field, bool value)
    {
        ASSERT_TRUE(e.dtsDetail->Locate(QStringLiteral("ModuleNo"), module)) << module;
        e.dtsDetail->Edit();
        e.dtsDetail->FieldByName(field).SetAsBoolean(value);
        e.dtsDetail->Post();
    }
    // A grid cell as "1", "0" or "-" (NULL).
    QString cell(TEmployeeModuleOperationRightClass &e, int module, const QString &field)
    {
        if (!e.dtsDetail->Locate(QStringLiteral("ModuleNo"), module))
            return QStringLiteral("missing");
        const TField &f = e.dtsDetail->FieldByName(field);
        return f.IsNull() ? QStringLiteral("-") : f.AsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    }
    void execOnAccountSet(const QString &sql)
    {
        ExecOnDatabaseFile(QDir(server->DataFolder())
                               .filePath(QStringLiteral("accountset-%1.sqlite").arg(ctx().Call.UserDatabaseCode)),
                           sql);
    }
    QStringList messageTitles() const
    {
        QStringList titles;
        for (const TSeenMessage &m : driver.Messages)
            titles << m.title;
        return titles;
    }

    std::unique_ptr<TAppServerProcess> server;
    std::unique_ptr<TShellTestContext> env;
    std::unique_ptr<TfrmMain> main;
    TModalDriver driver;
    QStringList editsOpened, savedKeys;
    QString typedCaption;
};

// A demo employee without the system flag who may log in.
int demoEmployee(int skip)
{
    for (const auto &row : SeedRows(QStringLiteral("Employee")))
        if (row.value(QStringLiteral("SystemFlag")) == u"0" && row.value(QStringLiteral("CanLoginSystem")) == u"1" &&
            skip-- == 0)
            return row.value(QStringLiteral("EmployeeNo")).toInt();
    return 0;
}

TEST_F(RightsEditorStandIn, TicksAreSavedForTheEmployeeAndReadBack)
{
    const int employee = demoEmployee(1), other = demoEmployee(0);
    ASSERT_GT(employee, 0);
    ASSERT_GT(other, 0);
    const QStringList otherModules = serverRights(QStringLiteral("frmEmployeeModuleRight"), other);
    const QStringList otherOperations = serverRights(QStringLiteral("frmEmployeeModuleOperationRight"), other);

    TModuleForm *form = nullptr;
    ASSERT_TRUE(ctx().Forms->OpenModule(*ctx().Metadata.Modules.GetModuleByCode(
                                            QStringLiteral("frmEmployeeModuleOperationRight")),
                                        QString::number(employee), &form));
    auto *screen = qobject_cast<TfrmEmployeeModuleOperationRight *>(form);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(RunUntil([&] { return screen->Editor() && screen->Editor()->EmployeeNo == employee; }));
    TEmployeeModuleOperationRightClass *e = screen->Editor();
    TClientDataSet &grid = *e->dtsDetail;
    ASSERT_GT(grid.RecordCount(), 0);
    EXPECT_TRUE(e->lblTitle->text().startsWith(QStringLiteral("【")));
    EXPECT_GT(e->dbgRight->gridColumnCount(), 4); // the operations of the cached list

    // The grid shows what the server holds for him: every grid row has its module right.
    const QStringList before = serverRights(QStringLiteral("frmEmployeeModuleRight"), employee);
    for (int p = 0; p < grid.ViewCount(); ++p) {
        const QString line = grid.TextAt(p, grid.FieldDefs().IndexOf(QStringLiteral("ModuleNo"))) + u':' +
                             (grid.ValueAt(p, grid.FieldDefs().IndexOf(QStringLiteral("EnabledFlag"))).toBool() ? u'1'
                                                                                                             : u'0');
        EXPECT_TRUE(before.contains(line)) << line.toStdString();
    }

    // Flip the module right of the first row and every operation of the second row.
    grid.First();
    const int firstModule = grid.FieldByName(QStringLiteral("ModuleNo")).AsInteger();
    const bool firstValue = !grid.FieldByName(QStringLiteral("EnabledFlag")).AsBoolean();
    grid.Edit();
    grid.FieldByName(QStringLiteral("EnabledFlag")).SetAsBoolean(firstValue);
    grid.Post();
    grid.Next();
    const int secondModule = grid.FieldByName(QStringLiteral("ModuleNo")).AsInteger();
    grid.Edit();
    grid.FieldByName(QStringLiteral("OperationRight_All")).SetAsBoolean(true);
    grid.Post();
    QStringList expectedOperations;
    for (int f = 0; f < grid.FieldCount(); ++f) {
        int op = 0;
        if (ParseOperationRightField(grid.Fields(f).FieldName(), op) && !grid.Fields(f).IsNull())
            expectedOperations << QStringLiteral("%1:%2:1").arg(secondModule).arg(op);
    }
    ASSERT_FALSE(expectedOperations.isEmpty());
    ASSERT_TRUE(e->btnSave->isEnabled());
    e->SaveClick();
    EXPECT_FALSE(screen->isVisible());

    const QStringList modules = serverRights(QStringLiteral("frmEmployeeModuleRight"), employee);
    EXPECT_TRUE(modules.contains(QStringLiteral("%1:%2").arg(firstModule).arg(firstValue ? 1 : 0)));
    const QStringList operations = serverRights(QStringLiteral("frmEmployeeModuleOperationRight"), employee);
    for (const QString &o : expectedOperations)
        EXPECT_TRUE(operations.contains(o)) << o.toStdString();
    // Only his rows changed.
    EXPECT_EQ(serverRights(QStringLiteral("frmEmployeeModuleRight"), other), otherModules);
    EXPECT_EQ(serverRights(QStringLiteral("frmEmployeeModuleOperationRight"), other), otherOperations);

    // Opened again, the screen shows the saved values.
    e->dtsDetail->EmptyDataSet();
    ASSERT_TRUE(ctx().Forms->OpenModule(*ctx().Metadata.Modules.GetModuleByCode(
                                            QStringLiteral("frmEmployeeModuleOperationRight")),
                                        QString::number(employee), &form));
    ASSERT_TRUE(RunUntil([&] { return screen->isVisible() && e->dtsDetail->RecordCount() > 0; }));
    ASSERT_TRUE(RunUntil([&] { return e->dtsDetail->Locate(QStringLiteral("ModuleNo"), firstModule); }));
    EXPECT_EQ(e->dtsDetail->FieldByName(QStringLiteral("EnabledFlag")).AsBoolean(), firstValue);
    EXPECT_TRUE(driver.Messages.empty());
}

// The demo's employee 0008 (孙丽) may use every module of 销售管理 (14000): its orders
// 14001-14010, and through its sub-map 销售报表 (14100) the reports 14051-14055, 销售出库报表
// (14053) among them; 客户 (11007), its other item, she may not use. Her orders taken away,
// the reports still reach her only through 14000 and 14100: both stay enabled. And 14002's
// 审核 (operation 4, 0 in the seed) granted in the same save is stored with them.
// Besides the orders, nothing of hers changes: 供应链管理 (19000) stays off (its other items
// 19001-19007 and 19051 are off, and 14001 and 14002 are now off too).
constexpr int SunLi = 8;
const QList<int> SaleOrders{14001, 14002, 14003, 14004, 14005, 14006, 14007, 14008, 14009, 14010};

TEST_F(RightsEditorStandIn, AMapStaysEnabledThroughItsReportMapAndBothTablesAreStoredTogether)
{
    QStringList floats;
    SetMessageWindows(std::make_unique<TFloatRecorder>(floats));
    TfrmEmployeeModuleOperationRight *screen = openRights(SunLi);
    ASSERT_NE(screen, nullptr);
    TEmployeeModuleOperationRightClass &e = *screen->Editor();
    QStringList modules = serverRights(QStringLiteral("frmEmployeeModuleRight"), SunLi);
    QStringList operations = serverRights(QStringLiteral("frmEmployeeModuleOperationRight"), SunLi);
    // As seeded.
    for (const char *line : {"14000:1", "14100:1", "14053:1", "11007:0", "19000:0", "14002:1"})
        ASSERT_TRUE(modules.contains(QLatin1String(line))) << line;
    ASSERT_TRUE(operations.contains(QStringLiteral("14002:4:0")));

    for (const int order : SaleOrders) {
        tick(e, order, QStringLiteral("EnabledFlag"), false);
        modules.replace(modules.indexOf(QStringLiteral("%1:1").arg(order)), QStringLiteral("%1:0").arg(order));
    }
    tick(e, 14002, QStringLiteral("OperationRight_4"), true);
    operations.replace(operations.indexOf(QStringLiteral("14002:4:0")), QStringLiteral("14002:4:1"));
    ASSERT_TRUE(e.btnSave->isEnabled());
    e.SaveClick();

    EXPECT_TRUE(driver.Messages.empty()) << messageTitles().join(u'|').toStdString();
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(floats, QStringList{QStringLiteral("【") + Tx(u"保存") + QStringLiteral("】：") + LineSeparator +
                                  Tx(u"成功。")});
    const QStringList savedModules = serverRights(QStringLiteral("frmEmployeeModuleRight"), SunLi);
    EXPECT_TRUE(savedModules.contains(QStringLiteral("14000:1")));
    EXPECT_TRUE(savedModules.contains(QStringLiteral("14100:1")));
    EXPECT_EQ(savedModules, modules);
    EXPECT_EQ(serverRights(QStringLiteral("frmEmployeeModuleOperationRight"), SunLi), operations);
}

// A save the server did not apply stores nothing of either table: the screen stays open with
// the user's ticks and Save on, a box says why, nothing says it was saved. Where the cause
// has passed, the next Save stores both and closes the screen.
TEST_F(RightsEditorStandIn, ASaveTheServerDidNotApplyStoresNothingAndKeepsTheTicks)
{
    const struct {
        const char *name;
        std::function<void()> arm;
        QString box; // a box that must be among those shown (empty: any box)
        bool retried; // the next Save goes through
    } cases[] = {
        // The module rights are written first; the operation row that someone else saved
        // since it was loaded refuses the request, and the module rights go back with it.
        {"another user saved one of the rows meanwhile",
         [this] {
             execOnAccountSet(QStringLiteral("update EmployeeModuleOperationRight set EnabledFlag=0,"
                                               " EditDate='2024-07-01 09:00:00'"
                                               " where EmployeeNo=8 and ModuleNo=14002 and OperationNo=4"));
         },
         QStringLiteral("SaveHint_EditByOthers"), false},
        // Both attempts of the call lose their connection before the server runs it.
        {"the connection drops",
         [this] {
             server->Command(QStringLiteral("drop"));
             server->Command(QStringLiteral("drop"));
         },
         QStringLiteral("NetworkConnectionError"), true},
        // The server fails after writing the module rights, inside its transaction.
        {"the server fails after its first write", [this] { server->ArmFailInside(); },
         QString(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_FALSE(HasFatalFailure());
        QStringList floats;
        SetMessageWindows(std::make_unique<TFloatRecorder>(floats));
        TfrmEmployeeModuleOperationRight *screen = openRights(SunLi);
        ASSERT_NE(screen, nullptr);
        TEmployeeModuleOperationRightClass &e = *screen->Editor();
        tick(e, 14001, QStringLiteral("EnabledFlag"), false);
        tick(e, 14002, QStringLiteral("OperationRight_4"), true);
        // What the server holds before the switch is armed (its reads would take the drops).
        const QStringList modules = serverRights(QStringLiteral("frmEmployeeModuleRight"), SunLi);
        const QStringList operations = serverRights(QStringLiteral("frmEmployeeModuleOperationRight"), SunLi);
        c.arm();
        driver.Messages.clear();
        e.SaveClick();

        EXPECT_FALSE(driver.Messages.empty());
        if (!c.box.isEmpty()) {
            const QString text = GetInterfaceHintTextByCode(ctx().Call, c.box);
            ASSERT_FALSE(text.isEmpty());
            EXPECT_TRUE(messageTitles().contains(text)) << messageTitles().join(u'|').toStdString();
        }
        EXPECT_TRUE(floats.isEmpty()) << floats.join(u'|').toStdString();
        EXPECT_TRUE(screen->isVisible());
        EXPECT_TRUE(e.btnSave->isEnabled());
        EXPECT_EQ(cell(e, 14001, QStringLiteral("EnabledFlag")), QStringLiteral("0"));
        EXPECT_EQ(cell(e, 14002, QStringLiteral("OperationRight_4")), QStringLiteral("1"));
        EXPECT_EQ(serverRights(QStringLiteral("frmEmployeeModuleRight"), SunLi), modules);
        EXPECT_EQ(serverRights(QStringLiteral("frmEmployeeModuleOperationRight"), SunLi), operations);
        if (!c.retried)
            continue;

        driver.Messages.clear();
        e.SaveClick();
        EXPECT_TRUE(driver.Messages.empty()) << messageTitles().join(u'|').toStdString();
        EXPECT_FALSE(screen->isVisible());
        EXPECT_EQ(floats.size(), 1);
        const QStringList savedModules = serverRights(QStringLiteral("frmEmployeeModuleRight"), SunLi);
        EXPECT_TRUE(savedModules.contains(QStringLiteral("14001:0")));
        EXPECT_TRUE(savedModules.contains(QStringLiteral("14000:1")));
        EXPECT_TRUE(serverRights(QStringLiteral("frmEmployeeModuleOperationRight"), SunLi)
                        .contains(QStringLiteral("14002:4:1")));
    }
}

TEST_F(RightsEditorStandIn, ACaptionRenamedThroughThePopupIsTheAccountSetsCaption)
{
    const int goods = moduleNo(QStringLiteral("frmGoods"));
    TModuleFieldClass *field = ctx().Metadata.Fields.GetModuleField(goods, 1, QStringLiteral("GoodsName"));
    ASSERT_NE(field, nullptr);
    const QString shipped = field->FieldCaption;
    const int userFields = moduleNo(QStringLiteral("frmUserModuleField"));

    // The preset values are compared in name order: the module's key fields may come in
    // any order.
    const QString presets = QStringLiteral("FieldName=GoodsName;ModuleNo=%1;TableNo=1;UserFieldCaption=").arg(goods);
    const struct {
        const char16_t *typed;
        bool editMode;
        QString caption; // the preset caption
    } steps[] = {
        {u"货品名", false, shipped}, // no row yet: add mode with the shipped caption
        {u"品名", true, QStringLiteral("货品名")}, // the row exists: edit mode on its key
    };
    for (const auto &s : steps) {
        typedCaption = QString::fromUtf16(s.typed);
        editsOpened.clear();
        driver.Messages.clear();
        ASSERT_TRUE(PopupEditUserField(ctx(), goods, 1, QStringLiteral("GoodsName")));
        // The pop-up's one button: the pooled button now holding the field.
        TButton *button = PopupPoolButton(0);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(CallOnClick(button));
        const QString key = s.editMode ? savedKeys.value(0) : QString();
        EXPECT_EQ(editsOpened.join(u'|').toStdString(),
                  QStringLiteral("%1 [%2] %3%4").arg(userFields).arg(key, presets, s.caption).toStdString());
        // The re-login hint after the save.
        EXPECT_EQ(driver.Messages.size(), 1u);
    }
    EXPECT_EQ(savedKeys.size(), 2);
    // The next start reads the account set's caption.
    ctx().DataServices->ApplyUserModuleFieldCaptions();
    EXPECT_EQ(field->FieldCaption, QStringLiteral("品名"));
    driver.Messages.clear();
}

} // namespace
