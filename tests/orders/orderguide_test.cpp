// The order guide on real order screens of the demo account set over the stand-in: every
// window the guide opens (the chooser, questions, the one-second messages, the single-field
// input, the selections it starts) is answered by a script and written down in order, so a
// test reads as the conversation the user has with the guide.
//  - while editing: "保存" saves and ends; "继续【修改】" goes on with the required fields;
//  - a shown audited order offers only "新增", taken without a question;
//  - neither "新增" nor "修改" offered: the guide ends at once;
//  - a shown order offering both: the choice starts the editing of the current order; one
//    offering only "修改" takes it without a chooser;
//  - required fields: filled ones and read-only ones are skipped, references open their
//    selection after "请选择【…】", others ask in the input dialog (cancel goes on);
//  - the detail: an empty one opens the item selection without asking; with rows it asks
//    first; without the code box the new-row button is pressed and the new row's reference
//    chosen through its grid column; a required value of the current row typed in the
//    dialog lands in the row; a check box takes the answer as a Boolean;
//  - the parent-order question of a new order;
//  - the toolbar's last button and its key Ctrl+G.
#include "foundation/fieldfunctions.h"
#include "foundation/widgets/formhotkeys.h"
#include "foundation/widgets/messagedialog.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "basedata/basedatapicker.h"
#include "orders/screen/orderguide.h"
#include "platform/widgets/buttonedit.h"
#include "shell/smalldialogs/inputmodulefieldvalueform.h"
#include "shell/smalldialogs/selectitemform.h"
#include "tests/orders/ordereditingtesting.h"
#include "tests/platformwidgets/screenshottesting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString SaleOrder = QStringLiteral("frmSaleOrder");
const QString SalePlanOrder = QStringLiteral("frmSalePlanOrder");
const qint64 AuditedSaleOrderNo = 2406120001;

// Answers the guide's windows from lists of scripted answers and records each window as one
// line: "choose <title>: <line> | <line>", "ask <question>|<confirm caption>",
// "hint <text>", "input <caption>", "window <object name>" (any other modal window, closed).
struct TGuideScript {
    QList<int> choices;                       // index chosen in the chooser; -1 cancels
    QList<bool> answers;                      // yes or no to a question
    QList<std::optional<QString>> inputs;     // the typed value; nothing cancels
    QStringList seen;
    std::function<void(TfrmSelectItem &)> onChooser; // runs before the chooser is answered

    bool take(QWidget *w)
    {
        if (auto *chooser = qobject_cast<TfrmSelectItem *>(w)) {
            seen << QStringLiteral("choose ") + chooser->windowTitle() + QStringLiteral(": ") +
                        chooser->ItemList.join(QStringLiteral(" | "));
            if (onChooser)
                onChooser(*chooser);
            const int index = choices.isEmpty() ? -1 : choices.takeFirst();
            if (index >= 0 && index < chooser->ButtonArray.size())
                chooser->ButtonItemClick(chooser->ButtonArray[index]);
            else
                chooser->reject();
            return true;
        }
        if (auto *d = qobject_cast<TfrmMessageDialog *>(w)) {
            const QString title = d->txtTitle->toPlainText();
            if (d->DialogType == DialogTypeAsk) {
                seen << QStringLiteral("ask ") + title + u'|' + d->btnOK->text().section(QStringLiteral(" ("), 0, 0);
                if (!answers.isEmpty() && answers.takeFirst())
                    d->btnOKClick();
                else
                    d->reject();
            } else {
                seen << (d->DialogType == DialogTypeHint ? QStringLiteral("hint ") : QStringLiteral("box ")) + title;
                d->reject();
            }
            return true;
        }
        if (auto *input = qobject_cast<TfrmInputModuleFieldValue *>(w)) {
            seen << QStringLiteral("input ") +
                        (input->ModuleFieldObject ? input->ModuleFieldObject->FieldCaption : QString());
            const std::optional<QString> value = inputs.isEmpty() ? std::nullopt : inputs.takeFirst();
            auto *edit = qobject_cast<QLineEdit *>(input->InputControl);
            auto *box = qobject_cast<QCheckBox *>(input->InputControl);
            auto *combo = qobject_cast<QComboBox *>(input->InputControl);
            if (combo) {
                QStringList items;
                for (int i = 0; i < combo->count(); ++i)
                    items << combo->itemText(i);
                seen.last() += QStringLiteral(" [") + items.join(u',') + u']';
            }
            if (value && (edit || box || combo)) {
                if (edit)
                    edit->setText(*value);
                else if (box)
                    box->setChecked(*value == QLatin1String("True"));
                else
                    combo->setCurrentIndex(combo->findText(*value));
                input->btnOKClick();
            } else {
                input->btnCancelClick();
            }
            return true;
        }
        seen << QStringLiteral("window ") + w->objectName();
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
        else
            w->close();
        return true;
    }
};

// Puts a field descriptor back as it was.
struct TKeepField {
    explicit TKeepField(TModuleFieldClass &f) : field(f), saved(f) {}
    ~TKeepField() { field = saved; }
    TModuleFieldClass &field;
    TModuleFieldClass saved;
};

struct TKeepModuleFlags {
    explicit TKeepModuleFlags(TModuleClass &m) : module(m), canAdd(m.CanAdd), canEdit(m.CanEdit) {}
    ~TKeepModuleFlags()
    {
        module.CanAdd = canAdd;
        module.CanEdit = canEdit;
    }
    TModuleClass &module;
    bool canAdd, canEdit;
};

class OrderGuideTest : public TOrderEditingFixture {
protected:
    void SetUp() override
    {
        TOrderEditingFixture::SetUp();
        if (HasFatalFailure())
            return;
        RecordFloatMessages();
        driver.On([this](QWidget *w) { return script.take(w); });
    }
    TModuleFieldClass &Field(const QString &module, int table, const QString &name)
    {
        TModuleFieldClass *f = ctx().Metadata.Fields.GetModuleField(this->module(module).ModuleNo, table, name);
        EXPECT_NE(f, nullptr) << name.toStdString();
        return *f;
    }
    // The lines of the chooser while an order is being edited.
    static QString SaveOrContinue()
    {
        return QStringLiteral("choose 选择: 12=保存 | 4=继续【修改】");
    }
    static QString Detail(const TfrmBaseOrder &screen, const QString &field)
    {
        const TField *f = screen.dtsDetail->FindField(field);
        return !f ? QStringLiteral("<none>") : f->IsNull() ? QStringLiteral("<null>") : f->AsString();
    }
    TGuideScript script;
};

} // namespace

// While an order is being edited the guide first offers to save: "保存" presses Save and the
// guide ends there, without asking for anything else.
TEST_F(OrderGuideTest, WhileEditingSaveSavesAndEndsTheGuide)
{
    TfrmBaseOrder *s = Show(SaleOrder);
    ASSERT_NE(s, nullptr);
    const QString orderNo = s->strBasePrivateKeyFieldValue;
    ASSERT_FALSE(orderNo.isEmpty());
    s->btnEditClick();
    ASSERT_TRUE(s->OrderIsInEditing());
    const QString remark = QStringLiteral("向导保存");
    SetMaster(*s, QStringLiteral("DeliveryAddress"), remark);
    script.choices = {0};

    EXPECT_FALSE(RunOrderGuide(*s));

    EXPECT_EQ(script.seen, QStringList{SaveOrContinue()}) << SeenMessages();
    EXPECT_FALSE(s->OrderIsInEditing());
    EXPECT_EQ(Query(QStringLiteral("select DeliveryAddress from SaleOrder where OrderNo=") + orderNo), remark);
}

// "继续【修改】" keeps the editing and walks on: the references still empty on a new order are
// each announced for a second and their selection opened; the empty detail opens the item
// selection at once, with no question first.
TEST_F(OrderGuideTest, WhileEditingContinueRequestsEmptyReferencesAndOpensTheItemSelection)
{
    TfrmBaseOrder *s = Show(SalePlanOrder);
    ASSERT_NE(s, nullptr);
    s->btnAddClick();
    ASSERT_TRUE(s->OrderIsInEditing());
    ASSERT_TRUE(MasterIsNull(*s, QStringLiteral("WarehouseName")));
    ASSERT_TRUE(MasterIsNull(*s, QStringLiteral("CustomerName")));
    ASSERT_EQ(s->dtsDetail->RecordCount(), 0);
    script.choices = {1};

    EXPECT_TRUE(RunOrderGuide(*s));

    ASSERT_GE(script.seen.size(), 7) << script.seen.join(u'\n').toStdString();
    EXPECT_EQ(script.seen[0], SaveOrContinue());
    EXPECT_EQ(script.seen[1], QStringLiteral("hint 请选择【仓库名称】"));
    EXPECT_TRUE(script.seen[2].startsWith(QStringLiteral("window "))) << script.seen[2].toStdString();
    EXPECT_EQ(script.seen[3], QStringLiteral("hint 请选择【客户】"));
    EXPECT_TRUE(script.seen[4].startsWith(QStringLiteral("window "))) << script.seen[4].toStdString();
    EXPECT_EQ(script.seen[5], QStringLiteral("hint 点击按钮【...】"));
    EXPECT_TRUE(script.seen[6].startsWith(QStringLiteral("window "))) << script.seen[6].toStdString();
    EXPECT_EQ(script.seen.size(), 7) << script.seen.join(u'\n').toStdString();
    EXPECT_FALSE(script.seen.join(u'\n').contains(QStringLiteral("是否要新增明细")));
    EXPECT_TRUE(s->OrderIsInEditing());
}

// On a shown audited order "修改" is hidden, so "新增" is the only way in: it is pressed without
// a chooser. The new order has a parent-order field left empty: the guide asks whether to
// choose the parent order (declined here); the references copied from the last order are
// not requested again.
TEST_F(OrderGuideTest, AuditedOrderTakesTheOnlyChoiceNewWithoutAsking)
{
    TfrmBaseOrder *s = Show(SaleOrder);
    ASSERT_NE(s, nullptr);
    s->OpenOrderNo(QString::number(AuditedSaleOrderNo));
    ASSERT_EQ(Master(*s, QStringLiteral("OrderNo")), QString::number(AuditedSaleOrderNo));
    ASSERT_TRUE(s->btnEdit->isHidden());
    const TModuleFieldClass &parentField = Field(SaleOrder, 1, s->MP->ParentOrderNoField);
    script.answers = {false};

    EXPECT_TRUE(RunOrderGuide(*s));

    EXPECT_TRUE(s->OrderIsInEditing());
    EXPECT_TRUE(MasterIsNull(*s, QStringLiteral("OrderNo")));
    ASSERT_GE(script.seen.size(), 1);
    EXPECT_EQ(script.seen[0], QStringLiteral("ask 选择【") + parentField.FieldCaption +
                                  QStringLiteral(" - 销售订单】？|选择"));
    EXPECT_FALSE(script.seen.join(u'\n').contains(QStringLiteral("choose"))) << script.seen.join(u'\n').toStdString();
    EXPECT_FALSE(script.seen.join(u'\n').contains(QStringLiteral("请选择"))) << script.seen.join(u'\n').toStdString();
    // The empty detail goes straight to the item selection.
    EXPECT_TRUE(script.seen.contains(QStringLiteral("hint 点击按钮【...】")));
}

// Yes to the parent-order question presses the button of the parent-order field, which opens
// the selection of the parent order.
TEST_F(OrderGuideTest, ParentOrderQuestionYesOpensTheParentSelection)
{
    TfrmBaseOrder *s = Show(SaleOrder);
    ASSERT_NE(s, nullptr);
    s->btnAddClick();
    ASSERT_TRUE(s->OrderIsInEditing());
    script.answers = {true};

    // The report screens are not part of this test: the selection is seen as the report
    // module it is asked of.
    const TReportSelectSeams saved = ReportSelectSeams();
    QStringList prepared;
    ReportSelectSeams().PrepareReportSelectForm = [&](TModuleForm &report, const QString &) {
        prepared << report.objectName();
    };
    ReportSelectSeams().SelectedOrder = [](TModuleForm &, QString &) { return false; };
    ReportSelectSeams().ReportRows = [](TModuleForm &) -> TClientDataSet * { return nullptr; };
    FillRequiredFieldsGuide(*s, 1);

    ReportSelectSeams() = saved;
    ASSERT_GE(script.seen.size(), 1);
    EXPECT_TRUE(script.seen[0].startsWith(QStringLiteral("ask 选择【"))) << script.seen[0].toStdString();
    const TModuleClass *report =
        ctx().Metadata.Modules.GetModuleByNo(s->MP->UnfinishedParentReportModuleNo);
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(prepared.size(), 1) << script.seen.join(u'\n').toStdString();
    EXPECT_TRUE(prepared[0].contains(report->ModuleCode)) << prepared[0].toStdString();
}

// A module whose screen offers neither "新增" nor "修改": nothing opens and the guide ends.
TEST_F(OrderGuideTest, NeitherNewNorEditOfferedEndsTheGuideAtOnce)
{
    TModuleClass &m = module(SaleOrder);
    TKeepModuleFlags keep(m);
    m.CanAdd = false;
    m.CanEdit = false;
    TfrmBaseOrder *s = Show(SaleOrder);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->btnAdd->isHidden());
    ASSERT_TRUE(s->btnEdit->isHidden());

    EXPECT_FALSE(StartEditingGuide(*s));
    EXPECT_FALSE(RunOrderGuide(*s));

    EXPECT_TRUE(script.seen.isEmpty()) << script.seen.join(u'\n').toStdString();
    EXPECT_FALSE(s->OrderIsInEditing());
}

// A shown order that may be edited offers both ways in; the choice "修改【当前单据】" edits it.
// Its required fields are filled, so nothing is requested; its detail has rows, so the guide
// asks before adding one (declined).
TEST_F(OrderGuideTest, ShownOrderOffersNewAndEditOfTheCurrentOrder)
{
    TfrmBaseOrder *s = Show(SaleOrder);
    ASSERT_NE(s, nullptr);
    const QString orderNo = s->strBasePrivateKeyFieldValue;
    ASSERT_FALSE(orderNo.isEmpty());
    ASSERT_FALSE(s->btnEdit->isHidden());
    ASSERT_GT(s->dtsDetail->RecordCount(), 0);
    script.choices = {1};
    script.answers = {false};

    EXPECT_TRUE(RunOrderGuide(*s));

    EXPECT_EQ(script.seen, (QStringList{QStringLiteral("choose 选择: 0=新增 | 4=修改【当前单据】"),
                                        QStringLiteral("ask 是否要新增明细？|新增")}));
    EXPECT_TRUE(s->OrderIsInEditing());
    EXPECT_EQ(Master(*s, QStringLiteral("OrderNo")), orderNo);
}

// Cancelling the chooser starts nothing.
TEST_F(OrderGuideTest, CancelledChoiceStartsNothing)
{
    TfrmBaseOrder *s = Show(SaleOrder);
    ASSERT_NE(s, nullptr);
    script.choices = {-1};

    EXPECT_FALSE(RunOrderGuide(*s));

    EXPECT_EQ(script.seen.size(), 1);
    EXPECT_FALSE(s->OrderIsInEditing());
}

// Required master fields: a read-only one is never requested even when empty, plain ones are
// asked in the input dialog in field order; a cancelled one stays empty and the walk goes
// on, a confirmed one is written through its control and the row posted.
TEST_F(OrderGuideTest, RequiredPlainFieldsAreAskedReadOnlyOnesNever)
{
    TKeepField contact(Field(SalePlanOrder, 1, QStringLiteral("ContactPerson")));
    TKeepField telephone(Field(SalePlanOrder, 1, QStringLiteral("TelephoneNo")));
    TKeepField address(Field(SalePlanOrder, 1, QStringLiteral("DeliveryAddress")));
    contact.field.RequiredFlag = true;
    contact.field.ReadOnlyFlag = true;
    telephone.field.RequiredFlag = true;
    address.field.RequiredFlag = true;
    ASSERT_TRUE(telephone.field.EditFlag && address.field.EditFlag && contact.field.EditFlag);
    TfrmBaseOrder *s = Show(SalePlanOrder);
    ASSERT_NE(s, nullptr);
    s->btnAddClick();
    ASSERT_TRUE(MasterIsNull(*s, QStringLiteral("ContactPerson")));
    // The references are filled, so only the plain fields remain.
    SetMaster(*s, QStringLiteral("WarehouseNo"), QStringLiteral("1"));
    SetMaster(*s, QStringLiteral("WarehouseName"), QStringLiteral("1"));
    SetMaster(*s, QStringLiteral("CustomerNo"), QStringLiteral("1"));
    SetMaster(*s, QStringLiteral("CustomerName"), QStringLiteral("1"));
    script.inputs = {std::nullopt, QStringLiteral("宁波海曙路8号")};

    EXPECT_TRUE(FillRequiredFieldsGuide(*s, 1));

    EXPECT_EQ(script.seen, (QStringList{QStringLiteral("input ") + telephone.field.FieldCaption,
                                        QStringLiteral("input ") + address.field.FieldCaption}));
    EXPECT_TRUE(MasterIsNull(*s, QStringLiteral("ContactPerson")));
    EXPECT_TRUE(MasterIsNull(*s, QStringLiteral("TelephoneNo")));
    EXPECT_EQ(Master(*s, QStringLiteral("DeliveryAddress")), QStringLiteral("宁波海曙路8号"));
    EXPECT_EQ(s->dtsMain->State(), TDataSetState::Browse);
    // Filled now: a second walk asks only for the one still empty.
    script.seen.clear();
    FillRequiredFieldsGuide(*s, 1);
    EXPECT_EQ(script.seen, QStringList{QStringLiteral("input ") + telephone.field.FieldCaption});
}

// The detail's fields live in its grid, where no input control exists: a required value of
// the current row typed into the input dialog is written into that row.
TEST_F(OrderGuideTest, RequiredDetailValueTypedLandsInTheCurrentRow)
{
    TfrmBaseOrder *s = Show(SaleOrder);
    ASSERT_NE(s, nullptr);
    s->btnEditClick();
    ASSERT_TRUE(s->OrderIsInEditing());
    ASSERT_GT(s->dtsDetail->RecordCount(), 0);
    const QString quantity = s->MP->QuantityField;
    ASSERT_FALSE(quantity.isEmpty());
    s->dtsDetail->First();
    s->dtsDetail->Edit();
    s->dtsDetail->FieldByName(quantity).Clear();
    PostIfEditing(*s->dtsDetail);
    const int row = s->dtsDetail->RecNo();
    script.choices = {1};
    script.answers = {false};
    script.inputs = {QStringLiteral("7")};

    EXPECT_TRUE(RunOrderGuide(*s));

    EXPECT_EQ(script.seen, (QStringList{SaveOrContinue(), QStringLiteral("ask 是否要新增明细？|新增"),
                                        QStringLiteral("input 数量")}));
    EXPECT_EQ(s->dtsDetail->RecNo(), row);
    EXPECT_EQ(Detail(*s, quantity), QStringLiteral("7"));
    EXPECT_EQ(s->dtsDetail->State(), TDataSetState::Browse);
}

// The guide is the order toolbar's last button, shown while browsing and while editing, and
// Ctrl+G presses it.
TEST_F(OrderGuideTest, LastToolbarButtonAndCtrlG)
{
    TfrmBaseOrder *s = Show(SaleOrder);
    ASSERT_NE(s, nullptr);
    if (s->IsShowingOrderList)
        s->SwitchContainer_OneOrderBetweenOrderList();
    ASSERT_NE(s->btnGuide, nullptr);
    EXPECT_EQ(s->btnGuide->text(), QStringLiteral("向导 (Ctrl+G)"));
    int rightmost = -1;
    for (QWidget *w : s->pnlOneOrderOperating->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden())
            rightmost = std::max(rightmost, w->x());
    EXPECT_EQ(s->btnGuide->x(), rightmost);
    EXPECT_TRUE(IsControlVisibleEnabled(s->btnGuide));

    script.choices = {-1};
    EXPECT_TRUE(HandleFormHotKey(s, Qt::Key_G, Qt::ControlModifier));
    EXPECT_EQ(script.seen, QStringList{QStringLiteral("choose 选择: 0=新增 | 4=修改【当前单据】")});

    s->btnEditClick();
    ASSERT_TRUE(s->OrderIsInEditing());
    EXPECT_TRUE(IsControlVisibleEnabled(s->btnGuide));
    // Cancelling the offer to save goes on as "继续" does.
    script.seen.clear();
    script.choices = {-1};
    script.answers = {false};
    s->btnGuide->click();
    EXPECT_EQ(script.seen, (QStringList{SaveOrContinue(), QStringLiteral("ask 是否要新增明细？|新增")}));
    EXPECT_TRUE(s->OrderIsInEditing());
}

// A picture of the chooser over the order screen it guides: a shown order, with the guide
// as the toolbar's last button.
TEST_F(OrderGuideTest, ChooserPicture)
{
    TfrmBaseOrder *s = Show(SaleOrder);
    ASSERT_NE(s, nullptr);
    if (s->IsShowingOrderList)
        s->SwitchContainer_OneOrderBetweenOrderList();
    ASSERT_FALSE(s->IsShowingOrderList);
    bool saved = false;
    script.choices = {-1};
    script.onChooser = [&](TfrmSelectItem &chooser) {
        QImage picture = s->window()->grab().toImage();
        const QImage dialog = chooser.grab().toImage();
        {
            QPainter p(&picture);
            const QPoint at((picture.width() - dialog.width()) / 2, (picture.height() - dialog.height()) / 2);
            p.fillRect(QRect(at - QPoint(2, 2), dialog.size() + QSize(4, 4)), QColor(96, 96, 96));
            p.drawImage(at, dialog);
        }
        saved = picture.save(ScreenshotFolder() + QStringLiteral("/order_guide.png"));
    };

    s->btnGuide->click();

    EXPECT_TRUE(saved);
    EXPECT_EQ(script.seen, QStringList{QStringLiteral("choose 选择: 0=新增 | 4=修改【当前单据】")});
    EXPECT_FALSE(s->OrderIsInEditing());
}

// A check box takes the dialog's answer as a Boolean: the dialog offers the field as the
// pick list "否"/"是", and the box is ticked or cleared by what was picked.
TEST_F(OrderGuideTest, RequiredCheckBoxTakesTheAnswerAsBoolean)
{
    const TModuleClass &m = module(SaleOrder);
    TModuleFieldClass *flag = nullptr;
    for (TModuleFieldClass *f : ctx().Metadata.Fields.TableFields(m.ModuleNo, 1))
        if (f->ControlTypeCode == QLatin1String("CheckBox") && f->EditFlag && !f->ReadOnlyFlag) {
            flag = f;
            break;
        }
    ASSERT_NE(flag, nullptr);
    TKeepField keep(*flag);
    flag->RequiredFlag = true;
    TfrmBaseOrder *s = Show(SaleOrder);
    ASSERT_NE(s, nullptr);
    s->btnEditClick();
    ASSERT_TRUE(s->OrderIsInEditing());
    for (const auto &[answer, stored] : {std::pair{"是", "True"}, std::pair{"否", "False"}}) {
        SCOPED_TRACE(answer);
        s->dtsMain->Edit();
        s->dtsMain->FieldByName(flag->FieldName).Clear();
        PostIfEditing(*s->dtsMain);
        script.seen.clear();
        script.inputs = {QString::fromUtf8(answer)};

        FillRequiredFieldsGuide(*s, 1);

        EXPECT_EQ(script.seen, QStringList{QStringLiteral("input ") + flag->FieldCaption + QStringLiteral(" [否,是]")});
        EXPECT_EQ(Master(*s, flag->FieldName), QLatin1String(stored));
        EXPECT_EQ(s->dtsMain->State(), TDataSetState::Browse);
    }
}

// Without the code box the detail is entered row by row: the guide announces the new-row
// button and presses it, then requests the new row's required values; a reference of the
// row is chosen through the ellipsis button of its grid column.
TEST_F(OrderGuideTest, WithoutTheCodeBoxANewRowIsAddedAndItsReferenceChosenInTheGrid)
{
    const QString code = QStringLiteral("frmTransferAccountOrder");
    TfrmBaseOrder *s = Show(code);
    ASSERT_NE(s, nullptr);
    s->btnAddClick();
    ASSERT_TRUE(s->OrderIsInEditing());
    ASSERT_FALSE(IsControlVisibleEnabled(s->edtDetailItem));
    ASSERT_TRUE(IsControlVisibleEnabled(s->btnAddNewRow));
    ASSERT_EQ(s->dtsDetail->RecordCount(), 0);

    EXPECT_TRUE(AddDetailGuide(*s));
    EXPECT_EQ(script.seen, QStringList{QStringLiteral("hint 点击按钮【新增行 (Ctrl+N)】")});
    // The new row is current, not posted yet.
    EXPECT_EQ(s->dtsDetail->State(), TDataSetState::Insert);

    // The first value the row needs is its account, a reference.
    TModuleFieldClass *item = nullptr;
    for (TModuleFieldClass *f : ctx().Metadata.Fields.TableFields(s->MP->ModuleNo, 2))
        if (f->RequiredFlag && f->EditFlag && !f->ReadOnlyFlag) {
            item = f;
            break;
        }
    ASSERT_NE(item, nullptr);
    ASSERT_GT(item->RefModuleNo, 0) << item->FieldName.toStdString();
    script.seen.clear();
    FillRequiredFieldsGuide(*s, 2);
    ASSERT_GE(script.seen.size(), 2) << script.seen.join(u'\n').toStdString();
    EXPECT_EQ(script.seen[0], QStringLiteral("hint 请选择【") + item->FieldCaption + QStringLiteral("】"));
    EXPECT_TRUE(script.seen[1].startsWith(QStringLiteral("window "))) << script.seen.join(u'\n').toStdString();
    EXPECT_FALSE(script.seen[1].startsWith(QStringLiteral("window frmInputModuleFieldValue")));
}

// Where "新增" is not offered, "修改【当前单据】" is the single choice and is taken without asking.
TEST_F(OrderGuideTest, EditAloneIsTakenWithoutAsking)
{
    TModuleClass &m = module(SaleOrder);
    TKeepModuleFlags keep(m);
    m.CanAdd = false;
    TfrmBaseOrder *s = Show(SaleOrder);
    ASSERT_NE(s, nullptr);
    const QString orderNo = s->strBasePrivateKeyFieldValue;
    ASSERT_FALSE(orderNo.isEmpty());
    ASSERT_TRUE(s->btnAdd->isHidden());

    EXPECT_TRUE(StartEditingGuide(*s));

    EXPECT_TRUE(script.seen.isEmpty()) << script.seen.join(u'\n').toStdString();
    EXPECT_TRUE(s->OrderIsInEditing());
    EXPECT_EQ(Master(*s, QStringLiteral("OrderNo")), orderNo);
}
