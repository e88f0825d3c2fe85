// The shared recycle-bin window: its layout, showing a module's bin (with detail rows),
// restoring a row through the edit screen and deleting one for good.
#include "tests/basedata/recyclebintesting.h"

#include "basedata/basedatalistsearch.h"
#include "basedata/basedataservices.h"
#include "foundation/widgets/messagedialog.h"
#include "platform/widgets/alignlayout.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/gridheader.h"
#include "platform/widgets/panel.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/mainwindow/moduleformfactory.h"
#include "shell/mainwindow/moduleforms.h"
#include "tests/support/scriptededitform.h"

#include <QAction>
#include <QPointer>

namespace {

// The goods list screen as far as the bin needs it: it counts its searches.
class TFakeGoodsList final : public TModuleForm, public TBaseDataListSearch {
public:
    using TModuleForm::TModuleForm;
    void procSearch() override { ++Searches; }
    int Searches = 0;
};

// The edit screen as the bin sees it: records what it was asked and saves or not.
struct TFakeEditScreen {
    bool Saves = true;
    int Calls = 0;
    int ModuleNo = 0;
    QString KeyIn;
    QStringList Presets;
    bool AutoSave = true;
};

class DataRecycleBinFormTest : public TRecycleBinFixture {
protected:
    void SetUp() override
    {
        TRecycleBinFixture::SetUp();
        // "还原" adds a record: the modules take new ones and the employee may add them.
        for (int no : {GoodsModuleNo, ProductionModuleNo, SaleOrderModuleNo})
            ctx().Metadata.Modules.GetModuleByNo(no)->CanAdd = true;
        ctx().State.CurrentEmployeeIsSystem = true;
        InstallBaseDataServices(ctx());
        // The program has the modules' edit screen.
        RegisterScriptedEditForm(*ctx().FormFactory);
        ASSERT_TRUE(ctx().CreateDataRecycleBinForm);
        ctx().CreateDataRecycleBinForm(ctx());
        form = DataRecycleBinForm();
        ASSERT_TRUE(form);
    }

    // The sender the list screen's "回收站" menu item is: it carries the module number.
    void ShowBin(int moduleNo)
    {
        QAction item;
        SetHelpContext(&item, moduleNo);
        TDataRecycleBinClass::Show(ctx(), &item);
    }

    void WriteGoodsBin(std::initializer_list<int> keys)
    {
        TClientDataSet bin;
        DefineGoodsList(bin);
        for (int key : keys)
            AppendRow(bin, {key, QStringLiteral("G%1").arg(key), QStringLiteral("Name%1").arg(key), QVariant(),
                            EncodeDateTime(2026, 1, 1)});
        SaveDataRecycleBin(ctx().Metadata, code(), module(GoodsModuleNo), 1, bin);
    }

    int binRows(int moduleNo)
    {
        TClientDataSet bin;
        LoadDataRecycleBin(code(), module(moduleNo), 1, bin);
        return bin.Active() ? bin.RecordCount() : -1;
    }

    void InstallEditScreen(TFakeEditScreen &screen)
    {
        ctx().EditBaseDataRecordByModule = [&screen](TAppContext &, int moduleNo, QString &keyText,
                                                     const QStringList &presets, bool autoSave, QString &) {
            ++screen.Calls;
            screen.ModuleNo = moduleNo;
            screen.KeyIn = keyText;
            screen.Presets = presets;
            screen.AutoSave = autoSave;
            if (screen.Saves)
                keyText = QStringLiteral("77");
            return screen.Saves;
        };
    }

    TButton *button(const QString &name) { return DataRecycleBinButton(form, name); }
    TClientDataSet *master() { return GridDataSet(DataRecycleBinMasterGrid(form)); }
    TClientDataSet *detail() { return GridDataSet(DataRecycleBinDetailGrid(form)); }

    // Clicks "彻底删除" and answers the question with the key.
    void DeleteForGood(int answerKey)
    {
        QString asked;
        WhenModalShown([&] {
            TfrmMessageDialog *d = MessageDialog();
            asked = d->txtTitle->toPlainText();
            PressKey(d, answerKey);
            if (d->isVisible())
                d->reject();
        });
        ASSERT_TRUE(CallOnClick(button(DataRecycleBinDeleteButtonName)));
        EXPECT_EQ(asked, QStringLiteral("删除  ... \n确定要删除该资料吗？"));
    }

    QWidget *form = nullptr;
};

TEST_F(DataRecycleBinFormTest, TheWindowIsLaidOutAsDesignedAndNotShown)
{
    namespace L = DataRecycleBinLayout;
    // Sized like a module screen over the main window's work area.
    TfrmMain main(ctx());
    ASSERT_TRUE(main.Created());
    main.TabFormWidth = 900;
    main.TabFormHeight = 640;
    QPointer<QWidget> first = form;
    ctx().CreateDataRecycleBinForm(ctx());
    EXPECT_TRUE(first.isNull()) << "a second making replaces the window";
    form = DataRecycleBinForm();
    ASSERT_TRUE(form);

    EXPECT_EQ(form->objectName(), DataRecycleBinFormName);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("回收站"));
    EXPECT_EQ(form->size(), QSize(900, 640));
    EXPECT_EQ(form->parentWidget(), nullptr);
    EXPECT_FALSE(form->isVisible());

    const struct {
        QString name;
        const char16_t *caption;
        int left;
        int image;
    } buttons[] = {{DataRecycleBinRestoreButtonName, u"还原", L::RestoreLeft, L::RestoreImage},
                   {DataRecycleBinDeleteButtonName, u"彻底删除", L::DeleteLeft, L::DeleteImage}};
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.name.toStdString());
        TButton *btn = button(b.name);
        ASSERT_TRUE(btn);
        EXPECT_EQ(btn->text(), QString::fromUtf16(b.caption));
        EXPECT_EQ(btn->geometry(), QRect(b.left, 4, 88, 34));
        EXPECT_EQ(btn->imageIndex(), b.image);
        auto *panel = qobject_cast<TPanel *>(btn->parentWidget());
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->geometry(), QRect(0, 0, 900, L::PanelHeight));
        EXPECT_FALSE(panel->bevel());
    }

    TDBGridEh *masterGrid = DataRecycleBinMasterGrid(form);
    TDBGridEh *detailGrid = DataRecycleBinDetailGrid(form);
    ASSERT_TRUE(masterGrid && detailGrid);
    EXPECT_EQ(masterGrid->objectName(), QStringLiteral("DataRecycleBin_MasterGrid"));
    EXPECT_EQ(detailGrid->objectName(), QStringLiteral("DataRecycleBin_DetailGrid"));
    EXPECT_NE(master(), detail());
    for (TDBGridEh *grid : {masterGrid, detailGrid})
        EXPECT_EQ(grid->titleHeader()->titleHeight(), 24);
    RealignControls(form);
    EXPECT_EQ(detailGrid->geometry(), QRect(0, 640 - 360, 900, 360));
    EXPECT_EQ(masterGrid->geometry(), QRect(0, L::PanelHeight, 900, 640 - 360 - L::PanelHeight));
    ctx().MainWindow = nullptr;
}

// The window is made at start-up, while the main window still has its first small size; it
// shows with the size of the tab area the main window has when the bin is opened.
TEST_F(DataRecycleBinFormTest, TheWindowShowsWithTheTabAreaOfTheMainWindowAsItIsThen)
{
    TfrmMain main(ctx());
    ASSERT_TRUE(main.Created());
    main.TabFormWidth = 192; // a main window of 200 × 100 before it was maximised
    main.TabFormHeight = 54;
    ctx().CreateDataRecycleBinForm(ctx());
    form = DataRecycleBinForm();
    ASSERT_TRUE(form);
    main.TabFormWidth = 900;
    main.TabFormHeight = 640;
    WriteGoodsBin({1});
    ShowBin(GoodsModuleNo);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->size(), QSize(900, 640));
    form->hide();
    ctx().MainWindow = nullptr;
}

TEST_F(DataRecycleBinFormTest, AnEmptyOrMissingBinSaysSoAndAnUnknownModuleDoesNothing)
{
    ShowBin(99999);
    EXPECT_TRUE(floatMessages.isEmpty());
    EXPECT_FALSE(form->isVisible());

    ShowBin(GoodsModuleNo); // no file yet
    EXPECT_EQ(floatMessages, QStringList{QStringLiteral("没有数据。")});
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Tag(form), GoodsModuleNo);
}

TEST_F(DataRecycleBinFormTest, ShowListsTheBinAndHidesColumnsEmptyInEveryRow)
{
    WriteGoodsBin({3, 4});
    ShowBin(GoodsModuleNo);
    EXPECT_TRUE(floatMessages.isEmpty());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(master()->RecordCount(), 2);
    TDBGridEh *grid = DataRecycleBinMasterGrid(form);
    ASSERT_EQ(grid->gridColumnCount(), 5);
    EXPECT_EQ(grid->columnTitle(grid->findColumn(QStringLiteral("GoodsName"))), QStringLiteral("GoodsNameCaption"));
    EXPECT_TRUE(grid->column(grid->findColumn(QStringLiteral("GoodsName"))).visible);
    EXPECT_FALSE(grid->column(grid->findColumn(QStringLiteral("Remark"))).visible);
    // Goods have no detail table: the detail grid stays out of sight.
    EXPECT_FALSE(DataRecycleBinDetailGrid(form)->isVisible());
}

TEST_F(DataRecycleBinFormTest, DetailRowsFollowTheMasterRowsOrderNo)
{
    const struct {
        const char *name;
        TFieldType type;
        int size;
        QVariant first, second;
    } cases[] = {
        {"numbers", TFieldType::Integer, 0, 1, 2},
        {"texts with a quote", TFieldType::WideString, 20, QStringLiteral("A'1"), QStringLiteral("B 2")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet masterRows;
        DefineFields(masterRows, {{"ProductionNo", TFieldType::Integer}, {"OrderNo", c.type, c.size}});
        AppendRow(masterRows, {10, c.first});
        AppendRow(masterRows, {11, c.second});
        SaveDataRecycleBin(ctx().Metadata, code(), module(ProductionModuleNo), 1, masterRows);
        TClientDataSet detailRows;
        DefineFields(detailRows, {{"OrderNo", c.type, c.size}, {"LineNo", TFieldType::Integer}});
        AppendRow(detailRows, {c.first, 1});
        AppendRow(detailRows, {c.first, 2});
        AppendRow(detailRows, {c.second, 1});
        SaveDataRecycleBin(ctx().Metadata, code(), module(ProductionModuleNo), 2, detailRows);

        ShowBin(ProductionModuleNo);
        ASSERT_TRUE(form->isVisible());
        EXPECT_TRUE(DataRecycleBinDetailGrid(form)->isVisible());
        // The master starts on its last row, with that row's detail lines.
        EXPECT_EQ(master()->RecNo(), 2);
        EXPECT_EQ(detail()->RecordCount(), 1);
        master()->First();
        EXPECT_EQ(detail()->RecordCount(), 2);
        form->hide();
    }

    // Another module without detail rows: the detail grid goes, and scrolling its master
    // no longer touches the detail.
    WriteGoodsBin({1, 2});
    ShowBin(GoodsModuleNo);
    EXPECT_FALSE(DataRecycleBinDetailGrid(form)->isVisible());
    EXPECT_FALSE(master()->AfterScroll);
}

TEST_F(DataRecycleBinFormTest, RestoreOpensTheEditScreenWithoutTheKeyAndOnlyASaveEmptiesTheRow)
{
    TFakeEditScreen screen;
    ctx().FormFactory->RegisterClass(QStringLiteral("TfrmGoods"), [](TAppContext &c, const QString &cls) {
        return new TFakeGoodsList(c, cls);
    });
    TModuleForm *made = nullptr;
    ASSERT_TRUE(ctx().Forms->CreateModuleForm(made, QStringLiteral("frmGoods")));
    std::unique_ptr<TModuleForm> listScreen(made);
    auto *list = dynamic_cast<TFakeGoodsList *>(made);
    ASSERT_TRUE(list);

    const struct {
        const char *name;
        bool installed;
        bool saves;
        int rowsAfter;
        bool formOpen;
        int searches;
    } cases[] = {
        {"no edit screen", false, false, 2, true, 0},
        {"cancelled", true, false, 2, true, 0},
        {"saved", true, true, 1, false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteGoodsBin({3, 4});
        list->Searches = 0;
        screen = TFakeEditScreen{};
        screen.Saves = c.saves;
        if (c.installed)
            InstallEditScreen(screen);
        else
            ctx().EditBaseDataRecordByModule = nullptr;
        ShowBin(GoodsModuleNo);
        ASSERT_TRUE(form->isVisible());
        master()->First(); // the row of key 3
        const QString editDate = master()->FieldByName(QStringLiteral("EditDate")).AsString();

        ASSERT_TRUE(CallOnClick(button(DataRecycleBinRestoreButtonName)));
        EXPECT_EQ(binRows(GoodsModuleNo), c.rowsAfter);
        EXPECT_EQ(form->isVisible(), c.formOpen);
        EXPECT_EQ(list->Searches, c.searches);
        form->hide();
        if (!c.installed)
            continue;
        EXPECT_EQ(screen.Calls, 1);
        EXPECT_EQ(screen.ModuleNo, GoodsModuleNo);
        EXPECT_TRUE(screen.KeyIn.isEmpty()) << "add mode";
        EXPECT_FALSE(screen.AutoSave);
        // Registry order, the key left out: the restored record gets a new key.
        EXPECT_EQ(screen.Presets, (QStringList{QStringLiteral("GoodsCode=G3"), QStringLiteral("GoodsName=Name3"),
                                               QStringLiteral("Remark="),
                                               QStringLiteral("EditDate=") + editDate}));
        if (c.saves) {
            TClientDataSet bin;
            ASSERT_TRUE(LoadDataRecycleBin(code(), module(GoodsModuleNo), 1, bin));
            EXPECT_EQ(bin.FieldByName(QStringLiteral("GoodsNo")).AsInteger(), 4);
        }
    }
}

// A customer list shows "公共客户" as "no salesperson", and names beside keys. The bin keeps the
// stored public flag beside the figure shown (from the stored row handed over; a deletion
// without one keeps none), and a restore writes stored values only: the kept flag, never the
// figure; keys, not the names shown for them (a key the registry does not list comes after
// the plain columns); no days unsold. A row of an older bin, kept without stored values,
// leaves the flag to the new record.
TEST_F(DataRecycleBinFormTest, RestoreWritesStoredValuesNotTheFiguresAndNamesTheListShowed)
{
    constexpr int CustomerModuleNo = 10003;
    TModuleClass &customers = AddModule(ctx().Metadata, CustomerModuleNo, QStringLiteral("frmCustomer"),
                                        QStringLiteral("BaseData"));
    customers.CanAdd = true;
    AddFields(CustomerModuleNo, 1,
              {"CustomerNo", "CustomerCode", "SalesPersonNo", "SalesPersonName", "AreaName",
               "IsPublicCustomer", "LastSaleDate", "UnsalableDays", "EditDate"});
    TModuleFieldRegistry &fields = ctx().Metadata.Fields;
    for (const auto &[name, key] :
         {std::pair{"SalesPersonName", "SalesPersonNo"}, std::pair{"AreaName", "AreaNo"}}) {
        TModuleFieldClass *f = fields.GetModuleField(CustomerModuleNo, 1, QLatin1String(name));
        f->RefModuleNo = GoodsModuleNo;
        f->KeyFieldName = QLatin1String(key);
    }
    fields.GetModuleField(CustomerModuleNo, 1, QStringLiteral("UnsalableDays"))->IsTempField = true;
    const auto defineList = [](TClientDataSet &ds) {
        DefineFields(ds, {{"CustomerNo", TFieldType::Integer},
                          {"CustomerCode", TFieldType::WideString, 20},
                          {"SalesPersonNo", TFieldType::Integer},
                          {"SalesPersonName", TFieldType::WideString, 20},
                          {"AreaNo", TFieldType::Integer},
                          {"AreaName", TFieldType::WideString, 20},
                          {"IsPublicCustomer", TFieldType::Boolean},
                          {"LastSaleDate", TFieldType::Date},
                          {"UnsalableDays", TFieldType::Integer},
                          {"EditDate", TFieldType::DateTime}});
    };
    QFile::remove(binFile(CustomerModuleNo));
    {
        // An older bin's row, kept without stored values.
        TClientDataSet older;
        defineList(older);
        AppendRow(older, {3, QStringLiteral("C3"), QVariant(), QVariant(), QVariant(), QVariant(), true,
                          QVariant(), QVariant(), EncodeDateTime(2026, 1, 1)});
        SaveDataRecycleBin(ctx().Metadata, code(), customers, 1, older);
    }
    // As the list shows them: C5 without a salesperson (public as shown, stored private), C6
    // with salesperson 8 "王五" in area 2 (private as shown, stored public).
    TClientDataSet list, stored;
    defineList(list);
    AppendRow(list, {5, QStringLiteral("C5"), QVariant(), QVariant(), QVariant(), QVariant(), true,
                     EncodeDateTime(2026, 2, 1), 31, QVariant()});
    AppendRow(list, {6, QStringLiteral("C6"), 8, QStringLiteral("王五"), 2, QStringLiteral("华东"), false,
                     QVariant(), QVariant(), QVariant()});
    defineList(stored);
    AppendRow(stored, {5, QStringLiteral("C5"), QVariant(), QVariant(), QVariant(), QVariant(), false});
    AppendRow(stored, {6, QStringLiteral("C6"), 8, QVariant(), 2, QVariant(), true});
    list.First();
    stored.First();
    AddToDataRecycleBin(ctx().Metadata, code(), customers, list, &stored);
    list.Next();
    stored.Next();
    AddToDataRecycleBin(ctx().Metadata, code(), customers, list, &stored);
    list.First();
    AddToDataRecycleBin(ctx().Metadata, code(), customers, list, nullptr); // C5 again, no stored row

    TFakeEditScreen screen;
    screen.Saves = false;
    InstallEditScreen(screen);
    ShowBin(CustomerModuleNo);
    ASSERT_TRUE(form->isVisible());
    EXPECT_LT(DataRecycleBinMasterGrid(form)->findColumn(QLatin1String(DataRecycleBinStoredValuesField)), 0)
        << "the kept values are no column of the bin's grid";
    const QString deleted = QStringLiteral("EditDate=") + DateTimeToText(computerNow);
    const struct {
        const char *name;
        QStringList presets;
        const char *shownFlag; // as the bin shows it, the figure of the list
    } cases[] = {
        {"an older row",
         {"CustomerCode=C3", "SalesPersonNo=", "LastSaleDate=", "EditDate=2026-01-01", "AreaNo="},
         "True"},
        {"no salesperson, stored private",
         {"CustomerCode=C5", "SalesPersonNo=", "IsPublicCustomer=False", "LastSaleDate=2026-02-01", deleted,
          "AreaNo="},
         "True"},
        {"salesperson 8, stored public",
         {"CustomerCode=C6", "SalesPersonNo=8", "IsPublicCustomer=True", "LastSaleDate=", deleted,
          "AreaNo=2"},
         "False"},
        {"no stored row at hand",
         {"CustomerCode=C5", "SalesPersonNo=", "LastSaleDate=2026-02-01", deleted, "AreaNo="},
         "True"},
    };
    master()->First();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(master()->FieldByName(QStringLiteral("IsPublicCustomer")).AsString(),
                  QLatin1String(c.shownFlag));
        ASSERT_TRUE(CallOnClick(button(DataRecycleBinRestoreButtonName)));
        EXPECT_EQ(screen.Presets, c.presets);
        master()->Next();
    }
}

TEST_F(DataRecycleBinFormTest, OrderModulesAreNotRestored)
{
    TFakeEditScreen screen;
    InstallEditScreen(screen);
    TClientDataSet rows;
    DefineFields(rows, {{"SaleOrderNo", TFieldType::Integer}, {"OrderNo", TFieldType::WideString, 20}});
    AppendRow(rows, {1, QStringLiteral("SO1")});
    SaveDataRecycleBin(ctx().Metadata, code(), module(SaleOrderModuleNo), 1, rows);
    ShowBin(SaleOrderModuleNo);
    ASSERT_TRUE(form->isVisible());
    ASSERT_TRUE(CallOnClick(button(DataRecycleBinRestoreButtonName)));
    EXPECT_EQ(screen.Calls, 0);
    EXPECT_EQ(binRows(SaleOrderModuleNo), 1);
}

TEST_F(DataRecycleBinFormTest, DeletingTheLastRowForGoodLeavesAnEmptyFileAndTheNextShowSaysNoData)
{
    WriteGoodsBin({3});
    ShowBin(GoodsModuleNo);
    ASSERT_TRUE(form->isVisible());

    DeleteForGood(Qt::Key_Escape); // declined
    EXPECT_EQ(binRows(GoodsModuleNo), 1);

    DeleteForGood(Qt::Key_Return);
    EXPECT_TRUE(form->isVisible()) << "the window stays open";
    EXPECT_TRUE(QFile::exists(binFile(GoodsModuleNo)));
    EXPECT_EQ(binRows(GoodsModuleNo), 0) << "an empty data set, not a missing file";

    form->hide();
    ShowBin(GoodsModuleNo);
    EXPECT_EQ(floatMessages, QStringList{QStringLiteral("没有数据。")});
    EXPECT_FALSE(form->isVisible());
}

} // namespace

TEST_F(DataRecycleBinFormTest, RestoreIsOfferedOnlyWhereTheEmployeeMayAddToTheModule)
{
    TFakeEditScreen screen;
    const struct {
        const char *name;
        bool editScreen;
        bool canAdd;
        bool systemEmployee;
        bool enabled;
    } cases[] = {
        {"module takes new records, system employee", true, true, true, true},
        {"module takes no new records", true, false, true, false},
        // No right row for the employee (the fake services hold no rights): no restore.
        {"employee without the add right", true, true, false, false},
        {"no edit screen in the program", false, true, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.editScreen)
            RegisterScriptedEditForm(*ctx().FormFactory);
        else
            ctx().FormFactory->RegisterClass(QStringLiteral("TfrmBaseDataEdit"), {}); // a placeholder
        ctx().Metadata.Modules.GetModuleByNo(GoodsModuleNo)->CanAdd = c.canAdd;
        ctx().State.CurrentEmployeeIsSystem = c.systemEmployee;
        screen = TFakeEditScreen{};
        InstallEditScreen(screen);
        WriteGoodsBin({5});
        ShowBin(GoodsModuleNo);
        ASSERT_TRUE(form->isVisible());
        EXPECT_EQ(button(DataRecycleBinRestoreButtonName)->isEnabled(), c.enabled);

        // A click that reaches the button anyway (a shortcut) restores nothing while it is off.
        ASSERT_TRUE(CallOnClick(button(DataRecycleBinRestoreButtonName)));
        EXPECT_EQ(screen.Calls, c.enabled ? 1 : 0);
        EXPECT_EQ(binRows(GoodsModuleNo), c.enabled ? 0 : 1);
        form->hide();
    }
}
