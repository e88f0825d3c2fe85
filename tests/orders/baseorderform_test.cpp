// The order screen's construction and life over the demo account set on the stand-in: the
// two pages and their switch, the detail and payment panels, finance masking and the
// balloons of the first show, the editing state, the exit path, registration and seams.
#include "foundation/fieldfunctions.h"
#include "foundation/progresswindow.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/messagedialog.h"
#include "foundation/widgets/translation.h"
#include "metadata/core/modulefieldclass.h"
#include "orders/screen/clientorder.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/fielddefs.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/alignlayout.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/gridfooter.h"
#include "shell/fieldcontrols/fieldcontrolseams.h"
#include "shell/grids/gridcolumnvisibility.h"
#include "shell/search/moduleformseams.h"
#include "tests/orders/ordertesting.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QCloseEvent>
#include <memory>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Records the floating messages instead of showing them.
class TBalloonRecorder final : public TMessageWindows {
public:
    explicit TBalloonRecorder(QStringList &texts) : m_texts(texts) {}
    void showFloatMessage(const TFloatMessageRequest &request) override { m_texts << request.text; }
    bool showTreeViewDialog(const QString &, bool) override { return false; }
    void showPopupButtonList(const TPopupButtonListRequest &) override {}

private:
    QStringList &m_texts;
};

// Records every caption a progress window shows and whether it is open.
class TRecordingProgressWindow final : public TProgressWindow {
public:
    TRecordingProgressWindow(QStringList &captions, bool &open) : m_captions(captions), m_open(open) {}
    void SetCaption(const QString &caption) override
    {
        m_caption = caption;
        m_captions << caption;
    }
    QString Caption() const override { return m_caption; }
    void SetBar(int, int, int) override {}
    void SetBarVisible(bool) override {}
    void ShowWindow() override { m_open = true; }
    void CloseWindow() override { m_open = false; }

private:
    QStringList &m_captions;
    bool &m_open;
    QString m_caption;
};

class BaseOrderFormTest : public TOrderScreenFixture {
protected:
    void TearDown() override
    {
        SetMessageWindows(nullptr);
        TOrderScreenFixture::TearDown();
    }
    void RecordBalloons() { SetMessageWindows(std::make_unique<TBalloonRecorder>(balloons)); }
    // The button of another share when it exists, else one made for the test.
    static TButton *Ensure(TfrmBaseOrder *screen, TButton *&button, const QString &name)
    {
        if (!button) {
            QWidget *parent = screen->pnlOneOrderContainer;
            button = new TButton(parent ? parent : screen);
            button->setObjectName(name);
        }
        return button;
    }
    QStringList balloons;
};

TModuleFieldClass DetailField(const QString &keyFieldName, bool readOnly, bool editFlag)
{
    TModuleFieldClass f;
    f.FieldName = keyFieldName + QStringLiteral("_Field");
    f.KeyFieldName = keyFieldName;
    f.ReadOnlyFlag = readOnly;
    f.EditFlag = editFlag;
    return f;
}

} // namespace

TEST(CanEditDetailUseKeyField, EveryPartNeedsAnEditableDetailFieldKeyedByIt)
{
    struct Case {
        const char *what;
        QString parts;
        std::vector<TModuleFieldClass> fields;
        bool expected;
    } cases[] = {
        {"empty list", QString(), {}, true},
        {"empty list, fields present", QString(), {DetailField("GoodsNo", true, false)}, true},
        {"one part, editable", QStringLiteral("GoodsNo"), {DetailField("GoodsNo", false, true)}, true},
        {"one part, read-only", QStringLiteral("GoodsNo"), {DetailField("GoodsNo", true, true)}, false},
        {"one part, no edit flag", QStringLiteral("GoodsNo"), {DetailField("GoodsNo", false, false)}, false},
        {"one part, no field keyed by it",
         QStringLiteral("GoodsNo"),
         {DetailField("ColorNo", false, true)},
         false},
        {"two parts, one editable",
         QStringLiteral("GoodsNo,ColorNo"),
         {DetailField("GoodsNo", false, true), DetailField("ColorNo", true, true)},
         false},
        {"two parts, both editable",
         QStringLiteral("GoodsNo,ColorNo"),
         {DetailField("ColorNo", false, true), DetailField("GoodsNo", false, true)},
         true},
        {"a part once editable stays so",
         QStringLiteral("GoodsNo"),
         {DetailField("GoodsNo", false, true), DetailField("GoodsNo", true, false)},
         true},
        {"a read-only field before the editable one",
         QStringLiteral("GoodsNo"),
         {DetailField("GoodsNo", true, false), DetailField("GoodsNo", false, true)},
         true},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TModuleFieldClass *> fields;
        for (TModuleFieldClass &f : c.fields)
            fields.push_back(&f);
        EXPECT_EQ(DetailUseKeyFieldIsEditable(c.parts, fields), c.expected);
    }
}

TEST_F(BaseOrderFormTest, RegistersAsTheOrderClassAndFillsTheShellSeams)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(ctx().FormFactory->IsRegistered(QStringLiteral("TfrmBaseOrder")));
    EXPECT_FALSE(ctx().FormFactory->IsPlaceholder(QStringLiteral("TfrmBaseOrder")));
    TfrmBaseOrder *screen = Make(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->ClassName(), QStringLiteral("TfrmBaseOrder"));
    EXPECT_EQ(screen->ScreenKind(), TModuleScreenKind::Order);

    TModuleFieldControlSeams &controls = ModuleFieldControlSeams();
    ASSERT_TRUE(controls.IsOrderForm);
    EXPECT_TRUE(controls.IsOrderForm(screen));
    QWidget plain;
    EXPECT_FALSE(controls.IsOrderForm(&plain));
    ASSERT_TRUE(controls.ClickToOpenOrderForm);
    auto *const *target = controls.ClickToOpenOrderForm.target<void (*)(QObject *)>();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(*target, &TClientOrderClass::ClickToOpenOrderForm);

    TModuleFormSeams &forms = ModuleFormSeams();
    ASSERT_TRUE(forms.ShowHintIfOrderInEditing);
    ASSERT_TRUE(forms.SwitchPageAndOpenOrderNo);
    EXPECT_FALSE(forms.ShowHintIfOrderInEditing(&plain));
    EXPECT_FALSE(forms.ShowHintIfOrderInEditing(screen));
}

TEST_F(BaseOrderFormTest, ConstructionRunsUnderItsProgressWindowAndStartsOnTheListPage)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    QStringList captions;
    bool open = false;
    FreeProgressBarPool();
    SetProgressWindowFactory([&] { return std::make_unique<TRecordingProgressWindow>(captions, open); });
    TfrmBaseOrder *screen = Show(QStringLiteral("frmSaleOrder"));
    SetProgressWindowFactory({});
    FreeProgressBarPool();
    ASSERT_NE(screen, nullptr);

    const QString title =
        QStringLiteral("【") + TranslateText(module(QStringLiteral("frmSaleOrder")).ModuleName) +
        QStringLiteral("】") + TranslateText(QStringLiteral("初始化")) + QStringLiteral("......");
    QStringList steps;
    for (const QString &caption : captions)
        if (caption.startsWith(title + u' '))
            steps << caption.mid(title.size() + 1).section(u' ', 0, 2);
    EXPECT_TRUE(steps.contains(QStringLiteral("1 / 10"))) << captions.join(u'|').toStdString();
    EXPECT_FALSE(open) << "the progress window is given back when the screen is built";

    // The list page is shown, the one-order page waits behind it; the top bar is on the form.
    EXPECT_TRUE(screen->IsShowingOrderList);
    ASSERT_NE(screen->pnlOrderListContainer, nullptr);
    ASSERT_NE(screen->pnlOneOrderContainer, nullptr);
    EXPECT_FALSE(screen->pnlOrderListContainer->isHidden());
    EXPECT_TRUE(screen->pnlOneOrderContainer->isHidden());
    EXPECT_EQ(ControlAlign(screen->pnlOrderListContainer), TAlign::Client);
    EXPECT_EQ(ControlAlign(screen->pnlOneOrderContainer), TAlign::None);
    ASSERT_NE(screen->pnlOrderTop, nullptr);
    EXPECT_EQ(screen->pnlOrderTop->parentWidget(), screen);
    EXPECT_EQ(ControlAlign(screen->pnlOrderTop), TAlign::Top);
    // 38, and a strip of 16 above the buttons for the balloons naming the sub-order buttons.
    EXPECT_EQ(screen->pnlOrderTop->height(), screen->GotoSubOrderControlList.isEmpty() ? 38 : 54);
    EXPECT_EQ(screen->OrderSearchControlNamePref, QStringLiteral("_OrderList_"));

    // The detail grid on its panel in the one-order page.
    ASSERT_NE(screen->pnlOrderDetail, nullptr);
    EXPECT_TRUE(screen->pnlOneOrderContainer->isAncestorOf(screen->pnlOrderDetail));
    ASSERT_NE(screen->dbgOrderDetail, nullptr);
    EXPECT_EQ(screen->dbgOrderDetail->parentWidget(), screen->pnlOrderDetail);
    EXPECT_EQ(ControlAlign(screen->dbgOrderDetail), TAlign::Client);
    EXPECT_TRUE(screen->dbgOrderDetail->footer()->font().bold());
    EXPECT_TRUE(bool(screen->dbgOrderDetail->cellPaintHandler()));
    EXPECT_GT(screen->dbgOrderDetail->gridColumnCount(), 0) << "the detail columns come from the module";
    // Not editing: the grid is read-only and its column buttons (pickers, locations) are out of sight.
    EXPECT_TRUE(screen->dbgOrderDetail->isReadOnly());
    EXPECT_TRUE(screen->dbgOrderDetail->editButtonsHidden());
    ASSERT_NE(screen->dtsDetail, nullptr);
    EXPECT_EQ(screen->dbgOrderDetail->dataSet(), screen->dtsDetail);
    EXPECT_NE(screen->dtsDetailCopy, nullptr);
    EXPECT_NE(screen->DatasetProcedure, nullptr);
    EXPECT_NE(screen->dtsMain_LastSelfCreate, nullptr);
    EXPECT_NE(screen->dtsMain, nullptr);
    EXPECT_NE(screen->dsMain, nullptr);
}

TEST_F(BaseOrderFormTest, WithoutDetailTheDetailPanelIsHiddenAndTheFormIs300High)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    struct Case {
        const char *what;
        const char *code;
        bool clearDetailTable;
        bool havingDetailField;
        bool detailShown;
    } cases[] = {
        {"detail table and detail fields", "frmSaleOrder", false, true, true},
        {"no detail table", "frmPurchaseOrder", true, true, false},
        {"no detail fields", "frmRetailOrder", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TModuleClass &m = module(QString::fromLatin1(c.code));
        if (c.clearDetailTable)
            m.DetailTableName.clear();
        m.HavingDetailField = c.havingDetailField;
        TfrmBaseOrder *screen = Show(QString::fromLatin1(c.code));
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->pnlOrderDetail, nullptr);
        EXPECT_EQ(!screen->pnlOrderDetail->isHidden(), c.detailShown);
        if (c.detailShown)
            EXPECT_NE(screen->height(), 300);
        else
            EXPECT_EQ(screen->height(), 300);
    }
}

TEST_F(BaseOrderFormTest, ThePaymentPanelShowsOnlyOnPaymentOrderModules)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    struct Case {
        const char *code;
        bool shown;
    } cases[] = {
        {"frmSaleOrder", false},
        {"frmRetailOrder", false},
        {"frmCustomerPayOrder", true},
        {"frmPayToSupplierOrder", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        TfrmBaseOrder *screen = Show(QString::fromLatin1(c.code));
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->panelPayment, nullptr);
        EXPECT_EQ(screen->panelPayment->objectName(), QStringLiteral("PaymentComponentNameHead_Panel"));
        EXPECT_EQ(screen->panelPayment->height(), 200);
        EXPECT_TRUE(screen->panelPayment->caption().isEmpty());
        EXPECT_TRUE(screen->pnlOneOrderContainer->isAncestorOf(screen->panelPayment));
        EXPECT_EQ(!screen->panelPayment->isHidden(), c.shown);
    }
}

TEST_F(BaseOrderFormTest, ThePageSwitchTogglesPagesCaptionsImagesAndTheListExport)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TfrmBaseOrder *screen = Show(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->IsShowingOrderList);
    Ensure(screen, screen->btnSwitchToListOrDetail, QStringLiteral("btnSwitchToListOrDetail"));
    Ensure(screen, screen->btnExportReport, QStringLiteral("btnExportReport"));
    if (!screen->dtsOrderList) {
        TDataSource *source = nullptr;
        CreateADODataSetWithSource(screen, source, screen->dtsOrderList);
    }

    struct Step {
        const char *what;
        bool listShown;
        QString caption;
        int image;
    } steps[] = {
        {"to the one-order page", false, QStringLiteral("详细内容") + CRLF + QStringLiteral("→ 列表"), 600},
        {"back to the list", true, QStringLiteral("列表 →") + CRLF + QStringLiteral("详细内容"), 220},
        {"to the one-order page again", false, QStringLiteral("详细内容") + CRLF + QStringLiteral("→ 列表"),
         600},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        screen->SwitchContainer_OneOrderBetweenOrderList();
        EXPECT_EQ(screen->IsShowingOrderList, s.listShown);
        EXPECT_EQ(!screen->pnlOrderListContainer->isHidden(), s.listShown);
        EXPECT_EQ(!screen->pnlOneOrderContainer->isHidden(), !s.listShown);
        EXPECT_EQ(ControlAlign(screen->pnlOrderListContainer), s.listShown ? TAlign::Client : TAlign::None);
        EXPECT_EQ(ControlAlign(screen->pnlOneOrderContainer), s.listShown ? TAlign::None : TAlign::Client);
        EXPECT_EQ(screen->btnSwitchToListOrDetail->text(), s.caption);
        EXPECT_EQ(screen->btnSwitchToListOrDetail->imageIndex(), s.image);
        EXPECT_EQ(!screen->btnExportReport->isHidden(), s.listShown);
        EXPECT_EQ(screen->GetShowingMasterDataset(),
                  s.listShown ? static_cast<TClientDataSet *>(screen->dtsOrderList) : screen->dtsMain);
    }

    // Switching to the one-order page from there leaves it where it is; from the list it
    // switches.
    screen->SwitchToOneOrderPage();
    EXPECT_FALSE(screen->IsShowingOrderList);
    screen->SwitchContainer_OneOrderBetweenOrderList();
    ASSERT_TRUE(screen->IsShowingOrderList);
    screen->SwitchToOneOrderPage();
    EXPECT_FALSE(screen->IsShowingOrderList);
}

TEST_F(BaseOrderFormTest, FinanceFieldsAreMaskedOnEveryShowAndTheSubOrderBalloonsOnlyOnTheFirst)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // The detail's first visible field stands in as its finance field when the demo flags none.
    const auto financeFieldOf = [this](const QString &code) {
        TModuleClass &m = module(code);
        if (m.DetailFinanceFieldList.isEmpty())
            for (const TModuleFieldClass *f : ctx().Metadata.Fields.TableFields(m.ModuleNo, 2))
                if (f->VisibleFlag) {
                    m.DetailFinanceFieldList = f->FieldName;
                    break;
                }
        return m.DetailFinanceFieldList.section(u',', 0, 0);
    };
    const QString financeField = financeFieldOf(QStringLiteral("frmSaleOrder"));
    ASSERT_FALSE(financeField.isEmpty());
    ctx().State.CanViewFinanceFields = false;
    RecordBalloons();

    TfrmBaseOrder *screen = Make(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(screen, nullptr);
    // A sub-order button besides those the top bar makes for the module.
    auto *subOrder = new TButton(screen);
    SetHint(subOrder, QStringLiteral("下级单据 9"));
    screen->GotoSubOrderControlList << subOrder;
    ShowAndSettle(screen);
    ASSERT_FALSE(screen->GotoSubOrderControlList.isEmpty());

    const QString financeBalloon = QStringLiteral("员工【") + ctx().State.CurrentEmployeeName +
                                   QStringLiteral("】") + CRLF + QStringLiteral("您没有以下权限。") + CRLF +
                                   QStringLiteral("权限名称:【允许查看财务字段】") + CRLF + CRLF +
                                   QStringLiteral("部分字段将无法显示。");
    QStringList subOrderBalloons;
    for (QWidget *control : std::as_const(screen->GotoSubOrderControlList))
        subOrderBalloons << QStringLiteral(" ") + Hint(control) + QStringLiteral(" ");
    EXPECT_EQ(balloons.count(financeBalloon), 1) << balloons.join(u'|').toStdString();
    for (const QString &text : std::as_const(subOrderBalloons))
        EXPECT_TRUE(balloons.contains(text)) << text.toStdString();
    EXPECT_TRUE(screen->FormIsShowed);
    const int column = screen->dbgOrderDetail->findColumn(financeField);
    ASSERT_GE(column, 0);
    EXPECT_FALSE(screen->dbgOrderDetail->column(column).visible);

    // Shown again: masked again (the column was shown meanwhile, the detail holds the
    // field now), the finance balloon again, the sub-order balloons not.
    screen->hide();
    MaskGridColumns(screen->dbgOrderDetail, financeField, true);
    if (!screen->dtsDetail->Active()) {
        TFieldDef def;
        def.Name = financeField;
        def.DataType = TFieldType::Float;
        CreateDataSetFromDefs(*screen->dtsDetail, {def});
    }
    balloons.clear();
    ShowAndSettle(screen);
    EXPECT_FALSE(screen->dbgOrderDetail->column(column).visible);
    ASSERT_NE(screen->dtsDetail->FindField(financeField), nullptr);
    EXPECT_EQ(screen->dtsDetail->FindField(financeField)->DisplayFormat(), QStringLiteral("******"));
    EXPECT_EQ(balloons.count(financeBalloon), 1) << balloons.join(u'|').toStdString();
    for (const QString &text : std::as_const(subOrderBalloons))
        EXPECT_FALSE(balloons.contains(text)) << text.toStdString();

    // An employee who may see finance fields gets neither mask nor balloon.
    ctx().State.CanViewFinanceFields = true;
    const QString otherFinanceField = financeFieldOf(QStringLiteral("frmPurchaseOrder"));
    ASSERT_FALSE(otherFinanceField.isEmpty());
    balloons.clear();
    TfrmBaseOrder *other = Show(QStringLiteral("frmPurchaseOrder"));
    ASSERT_NE(other, nullptr);
    const int otherColumn = other->dbgOrderDetail->findColumn(otherFinanceField);
    ASSERT_GE(otherColumn, 0);
    EXPECT_TRUE(other->dbgOrderDetail->column(otherColumn).visible);
    for (const QString &text : std::as_const(balloons))
        EXPECT_FALSE(text.startsWith(QStringLiteral("员工【"))) << text.toStdString();
}

TEST_F(BaseOrderFormTest, TheEditingStateIsTheSaveButtonVisibleAndEnabled)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TfrmBaseOrder *screen = Show(QStringLiteral("frmSaleOrder"));
    ASSERT_NE(screen, nullptr);
    RecordBalloons();
    TButton *save = Ensure(screen, screen->btnSave, QStringLiteral("btnSave"));
    const QString inEditingHint = QStringLiteral("【") + TranslateText(screen->MP->ModuleName) +
                                  QStringLiteral("】：") + CRLF + QStringLiteral("该页面处在编辑状态。") +
                                  CRLF + CRLF + QStringLiteral("请保存后重试。");
    const QString notEditingHint =
        QStringLiteral("当前不处于编辑模式中。如果要编辑，请先点击【新增】或者【修改】按钮。");

    struct Case {
        const char *what;
        bool visible;
        bool enabled;
        bool editing;
    } cases[] = {
        {"visible and enabled", true, true, true},
        {"visible, disabled", true, false, false},
        {"hidden, enabled", false, true, false},
        {"hidden, disabled", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        save->setVisible(c.visible);
        save->setEnabled(c.enabled);
        // Nothing else of the screen counts: the other record buttons say the opposite.
        for (TButton *other : {screen->btnEdit, screen->btnCancel, screen->btnAdd})
            if (other) {
                other->setVisible(!c.editing);
                other->setEnabled(!c.editing);
            }
        EXPECT_EQ(screen->OrderIsInEditing(), c.editing);
        EXPECT_EQ(screen->HasUnsavedOrder(), c.editing);
        balloons.clear();
        EXPECT_EQ(screen->ShowHint_IfInEditing(), c.editing);
        EXPECT_EQ(balloons, c.editing ? QStringList{inEditingHint} : QStringList{});
        balloons.clear();
        EXPECT_EQ(screen->ShowHint_IfNotInEditing(), c.editing);
        EXPECT_EQ(balloons, c.editing ? QStringList{} : QStringList{notEditingHint});
        balloons.clear();
        EXPECT_EQ(ModuleFormSeams().ShowHintIfOrderInEditing(screen), c.editing);
        EXPECT_EQ(balloons, c.editing ? QStringList{inEditingHint} : QStringList{});
    }
    // Nothing is being edited now: nothing to save, and nothing keeps the program open.
    EXPECT_TRUE(screen->SaveUnsavedOrder());
}

TEST_F(BaseOrderFormTest, AnEditedOrderKeepsTheMainWindowOpenWhenTheUserChoosesToSave)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TModuleForm *form = nullptr;
    ASSERT_TRUE(ctx().Forms->OpenModule(module(QStringLiteral("frmSaleOrder")), QString(), &form));
    auto *screen = qobject_cast<TfrmBaseOrder *>(form);
    ASSERT_NE(screen, nullptr);
    TButton *save = Ensure(screen, screen->btnSave, QStringLiteral("btnSave"));
    save->show();
    save->setEnabled(true);
    ASSERT_TRUE(screen->OrderIsInEditing());

    QString question;
    driver.On([&](QWidget *w) {
        auto *d = qobject_cast<TfrmMessageDialog *>(w);
        if (!d)
            return false;
        question = d->txtTitle->toPlainText();
        PressKey(d, Qt::Key_Return); // 保存
        if (d->isVisible())
            d->reject();
        return true;
    });
    // The server is gone: the save the user chose cannot be made.
    server->Kill();
    QCloseEvent event;
    QCoreApplication::sendEvent(main.get(), &event);
    EXPECT_FALSE(question.isEmpty()) << "the unsaved order is asked about";
    EXPECT_FALSE(event.isAccepted()) << "a save that cannot be made keeps the window";
    EXPECT_EQ(env->terminations, 0);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(screen->OrderIsInEditing()) << "the edits stay on screen";
    EXPECT_EQ(ctx().Forms->FindFormByName(QStringLiteral("frmSaleOrder")), screen);
}
