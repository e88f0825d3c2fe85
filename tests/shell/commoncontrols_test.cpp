/*
 * Tests the application-wide shared controls that CreateCommonControls builds from the module
 * metadata. These are a pool of 64 hidden, unparented popup buttons, two named button lists (grid
 * select and font size), and six control-column field definitions shaped after a template field.
 * Clicked buttons act on whatever their tag points to. The font-size buttons also store the new
 * size under the module of the screen that holds the grid, using the recent log, so InitRecentLog
 * runs before CreateCommonControls in that test. TearDown frees the controls after each test, so
 * each test starts without a set.
 */
#include "shell/common/commoncontrols.h"

#include "foundation/recentlog.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/ownerlist.h"
#include "shell/common/operatecontrolclass.h"
#include "shell/grids/generaldbgridobject.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/mainwindow/recentmodulesdialog.h"
#include "tests/foundation/testdatasets.h"
#include "tests/metadata/metadatafixture.h"
#include "tests/shell/shelltesting.h"

#include <QPointer>
#include <gtest/gtest.h>

using namespace MetadataFixture;

namespace {

// The module numbers under which the template field and the goods screen are registered;
// ReadModuleRecentValue reads the stored font size under GoodsModule.
constexpr int CustomerContactModule = 11008;
constexpr int GoodsModule = 10001;

class CommonControlsTest : public TWithApp, public ::testing::Test {
protected:
    // Freeing here keeps one test's controls from reaching the next; the last test shows a second
    // free does nothing.
    void TearDown() override { FreeCommonControls(); }

    TModuleMetadata &md() { return env.context.Metadata; }
    // The narrow integer column the control columns are shaped after.
    void addTemplateField()
    {
        // The template sits in table 1 of this module; the control columns copy its width, flags
        // and type, but not its caption or image (3 and 排序 stay on the template).
        addModule(md(), CustomerContactModule, ControlColumnTemplateModuleCode, QStringLiteral("BaseData"));
        addFields(md(), CustomerContactModule, 1, {QStringLiteral("CustomerNo"), ControlColumnTemplateFieldName},
                  [](TModuleFieldClass &f) {
                      f.FieldCaption = QStringLiteral("排序");
                      f.FieldDataTypeCode = QStringLiteral("int");
                      f.ColumnWidth = 48;
                      f.VisibleFlag = true;
                      f.ReadOnlyFlag = true;
                      f.ColumnFixFlag = true;
                      f.ImageIndex = 3;
                  });
    }

    // Holds the context whose Metadata md() returns; CreateCommonControls reads the template from
    // it.
    TShellTestContext env;
};

TEST_F(CommonControlsTest, SharedButtonsWaitUnparentedAndHiddenWithTheirCaptionsAndHandlers)
{
    CreateCommonControls(md());
    TCommonControls *c = CommonControls();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->PopupButtonPool.Count(), 64);
    for (int i = 0; i < c->PopupButtonPool.Count(); ++i) {
        SCOPED_TRACE(i);
        TButton *b = PopupPoolButton(i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->parentWidget(), nullptr);
        EXPECT_FALSE(b->isVisible());
        // The application object owns the pool buttons, not a window, which is why they outlive
        // FreeCommonControls later.
        EXPECT_EQ(ComponentOwner(b), QCoreApplication::instance());
        EXPECT_EQ(b->size(), QSize(88, 36));
        EXPECT_TRUE(b->text().isEmpty());
        EXPECT_EQ(b->imageIndex(), -1);
        // Pool buttons carry no click handler; only the named buttons below have one.
        EXPECT_FALSE(OnClick(b));
        EXPECT_FALSE(b->font().bold());
    }
    // Indices outside 0..63 give null rather than failing.
    EXPECT_EQ(PopupPoolButton(64), nullptr);
    EXPECT_EQ(PopupPoolButton(-1), nullptr);

    // Each row pairs a list and index with the caption and image index that button must carry.
    const struct {
        TStringList *list;
        int index;
        const char16_t *caption;
        int image;
    } named[] = {
        {&c->GridSelectButtonList, 0, u"全选", 44},
        {&c->GridSelectButtonList, 1, u"全不选", -1},
        {&c->FontSizeButtonList, 0, u"字体大小 +1 ", 104},
        {&c->FontSizeButtonList, 1, u"字体大小 -1 ", 108},
    };
    EXPECT_EQ(c->GridSelectButtonList.Count(), 2);
    EXPECT_EQ(c->FontSizeButtonList.Count(), 2);
    for (const auto &n : named) {
        const QString caption = QString::fromUtf16(n.caption);
        SCOPED_TRACE(caption.toStdString());
        TButton *b = n.list->ObjectAs<TButton>(n.index);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), caption);
        EXPECT_EQ(b->imageIndex(), n.image);
        EXPECT_EQ(b->size(), QSize(88, 36));
        EXPECT_EQ(b->parentWidget(), nullptr);
        EXPECT_FALSE(b->isVisible());
        EXPECT_TRUE(OnClick(b));
    }
}

TEST_F(CommonControlsTest, SelectButtonsMarkEveryRecordOfTheTaggedColumn)
{
    CreateCommonControls(md());
    TClientDataSet ds;
    defineFields(ds, {{"GoodsName", TFieldType::WideString}, {"Selected", TFieldType::Boolean}});
    // The third row holds a null Boolean, so select-all must also set a null to true to give three
    // trues.
    appendRows(ds, {{QStringLiteral("bolt"), false}, {QStringLiteral("nut"), true}, {QStringLiteral("washer"), QVariant()}});
    TDataSource source;
    source.setDataSet(&ds);
    TDBGridEh grid;
    grid.setDataSource(&source);

    // Walks from First to Eof, so it leaves the data set past its last record.
    const auto selected = [&ds] {
        QList<bool> values;
        for (ds.First(); !ds.Eof(); ds.Next())
            values << ds.FieldByName(QStringLiteral("Selected")).AsBoolean();
        return values;
    };
    TStringList &buttons = CommonControls()->GridSelectButtonList;
    // Tags both select buttons with the grid and its Selected column; a click marks every record
    // of that tagged column.
    for (int i = 0; i < buttons.Count(); ++i)
        SetGridColumnTag(buttons.ObjectAs<TButton>(i), &grid, grid.findColumn(QStringLiteral("Selected")));
    buttons.ObjectAs<TButton>(0)->click();
    EXPECT_EQ(selected(), QList<bool>({true, true, true}));
    buttons.ObjectAs<TButton>(1)->click();
    EXPECT_EQ(selected(), QList<bool>({false, false, false}));
}

TEST_F(CommonControlsTest, FontSizeButtonsResizeTheTaggedGridAndKeepTheSizeForTheScreensModule)
{
    addModule(md(), GoodsModule, QStringLiteral("frmGoods"), QStringLiteral("BaseData"));
    InitRecentLog(MakeRecentLogServices(env.context));
    CreateCommonControls(md());
    TButton *larger = CommonControls()->FontSizeButtonList.ObjectAs<TButton>(0);
    TButton *smaller = CommonControls()->FontSizeButtonList.ObjectAs<TButton>(1);

    // The cases run in order and share the stored value. Pressing larger twice from 9 gives 11 and
    // stores 11. frmGoods_2 shrinks 9 to 8 and still stores under the goods module. From 2, three
    // presses of smaller stop at 1. The last two cases change the grid but leave the stored 1 from
    // the case before.
    const struct {
        const char *name;
        const char *screenName; // null: the grid stands on no module screen
        int startSize;
        TButton *button;
        int presses;
        int expectedSize;
        const char *stored; // the module's remembered size afterwards
    } cases[] = {
        {"larger on a screen", "frmGoods", 9, larger, 2, 11, "11"},
        {"smaller on a second instance", "frmGoods_2", 9, smaller, 1, 8, "8"},
        {"never below one point", "frmGoods", 2, smaller, 3, 1, "1"},
        {"a screen of no module remembers nothing", "frmNoSuchModule", 9, larger, 1, 10, "1"},
        {"a grid on no screen remembers nothing", nullptr, 9, larger, 1, 10, "1"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh screen each round; its object name decides which module, if any, the size is
        // stored under.
        TModuleForm screen(env.context, QStringLiteral("TfrmBaseData"));
        screen.setObjectName(QLatin1String(k.screenName ? k.screenName : "frmLoose"));
        QWidget loose;
        // The grid goes on the screen only when the case names one; otherwise it sits on a plain
        // widget that belongs to no module.
        auto *grid = new TDBGridEh(k.screenName ? static_cast<QWidget *>(&screen) : &loose);
        if (k.screenName)
            RegisterOwnedComponent(&screen, grid);
        QFont f = grid->font();
        f.setPointSize(k.startSize);
        grid->setFont(f);
        // The button's tag object is the grid its click resizes.
        SetTagObject(k.button, grid);
        for (int i = 0; i < k.presses; ++i)
            k.button->click();
        EXPECT_EQ(grid->font().pointSize(), k.expectedSize);
        EXPECT_EQ(ReadModuleRecentValue(GoodsModule, DBGridFontSizeKey), QLatin1String(k.stored));
    }
    // A button whose tag holds no grid does nothing.
    SetTag(larger, 7);
    larger->click();
    EXPECT_EQ(ChangeGridFontSize(nullptr, 1), 0);
}

TEST_F(CommonControlsTest, ControlColumnsTakeTheTemplateShapeWithTheirOwnNamesCaptionsAndImages)
{
    // The second pass runs after the metadata is cleared, so with no template the columns keep
    // default values: width 0, flags false, an empty data type.
    for (const bool withTemplate : {true, false}) {
        SCOPED_TRACE(withTemplate ? "template registered" : "no template");
        if (withTemplate)
            addTemplateField();
        CreateCommonControls(md());
        TCommonControls *c = CommonControls();
        ASSERT_NE(c, nullptr);
        const struct {
            const TModuleFieldClass *field;
            const char *name;
            const char16_t *caption;
            int image;
        } columns[] = {
            {c->DeleteControlColumnField.get(), "DeleteControlColumn", u"删除", 8},
            {c->EditControlColumnField.get(), "EditControlColumn", u"修改", 4},
            {c->OkControlColumnField.get(), "OkControlColumn", u"OK", 16},
            {c->MoveUpControlColumnField.get(), "MoveUpControlColumn", u"上移", 104},
            {c->MoveDownControlColumnField.get(), "MoveDownControlColumn", u"下移", 108},
            {c->OpenDownControlColumnField.get(), "OpenDownControlColumn", u"打开", 72},
        };
        for (const auto &col : columns) {
            SCOPED_TRACE(col.name);
            ASSERT_NE(col.field, nullptr);
            EXPECT_EQ(col.field->FieldName, QLatin1String(col.name));
            EXPECT_EQ(col.field->FieldCaption, QString::fromUtf16(col.caption));
            EXPECT_EQ(col.field->ImageIndex, col.image);
            // Not registered anywhere: no module, table or place of its own.
            EXPECT_EQ(col.field->ModuleNo, 0);
            EXPECT_EQ(col.field->TableNo, 0);
            EXPECT_EQ(col.field->SerialNo, 0);
            EXPECT_EQ(col.field->ColumnWidth, withTemplate ? 48 : 0);
            EXPECT_EQ(col.field->VisibleFlag, withTemplate);
            EXPECT_EQ(col.field->ReadOnlyFlag, withTemplate);
            EXPECT_EQ(col.field->ColumnFixFlag, withTemplate);
            EXPECT_EQ(col.field->FieldDataTypeCode, withTemplate ? QStringLiteral("int") : QString());
        }
        // The template itself is left as it was.
        if (withTemplate) {
            // Reads the template back to check that copying its shape did not rename it or change
            // its image.
            const TModuleFieldClass *t =
                md().Fields.GetModuleField(CustomerContactModule, 1, ControlColumnTemplateFieldName);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->ImageIndex, 3);
            EXPECT_EQ(t->FieldCaption, QStringLiteral("排序"));
        }
        // Resets controls and metadata so the second pass really has no template.
        FreeCommonControls();
        md().Modules.Clear();
        md().Fields.Clear();
    }
}

TEST_F(CommonControlsTest, ReleaseFreesListsAndColumnsWhileButtonsStayWithTheApplication)
{
    CreateCommonControls(md());
    // A QPointer becomes null when its object is deleted, letting the test see which buttons
    // freeing destroys.
    QPointer<TButton> pooled = PopupPoolButton(0);
    QPointer<TButton> select = CommonControls()->GridSelectButtonList.ObjectAs<TButton>(0);

    // A borrower parents a pool button to a window that is then freed: the pool keeps its
    // size and the item no longer names the freed button.
    {
        // Leaving the scope deletes the borrower and the button parented to it; the pool keeps 64
        // slots but slot 5 now gives null.
        QWidget borrower;
        PopupPoolButton(5)->setParent(&borrower);
    }
    ASSERT_EQ(CommonControls()->PopupButtonPool.Count(), 64);
    EXPECT_EQ(PopupPoolButton(5), nullptr);
    EXPECT_NE(PopupPoolButton(6), nullptr);

    // Made again (a second log-in): a fresh set.
    CreateCommonControls(md());
    ASSERT_NE(CommonControls(), nullptr);
    EXPECT_NE(PopupPoolButton(0), pooled.data());
    EXPECT_NE(PopupPoolButton(5), nullptr);

    // After freeing, both the set and its pool lookups give null, while the first set's buttons,
    // owned by the application, still exist.
    FreeCommonControls();
    EXPECT_EQ(CommonControls(), nullptr);
    EXPECT_EQ(PopupPoolButton(0), nullptr);
    EXPECT_TRUE(pooled);
    EXPECT_TRUE(select);
    FreeCommonControls(); // twice is harmless
}

} // namespace
