// The approval-procedure editor over a real order screen of a demo purchase order, in the
// whole client against the real stand-in over a real socket: the control images of its
// steps, moves and their protection of approved steps, the required values, adding a step
// through the pickers, saving (stored in the new order, the order screen reloaded), a save
// refused because someone approved meanwhile (the editor keeps its edits), and copying the
// procedure last saved to an order without steps.
#include "basedata/basedatalistform.h"
#include "orders/approvals/orderauditprocedureedit.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/color.h"
#include "platform/widgets/dbgrideh.h"
#include "tests/orders/ordereditingtesting.h"
#include "tests/platformwidgets/screenshottesting.h"

#include <QDialog>

namespace {

// An unaudited demo purchase order; the tests give it four steps: Zhang Wei's department
// approval and Wang Jianguo's manager approval done, Li Mei's finance approval and the
// administrator's manager approval waiting.
constexpr qint64 PurchaseOrder = 2406190001;
const QString PurchaseModule = QStringLiteral("frmPurchasePlanOrder");
constexpr int Admin = 1, Wang = 2, LiMei = 3, ZhangWei = 4, LiuYang = 5;
constexpr TColor FinanceApprovalColor = 16773340; // AuditProcedureType 2

class AuditProcedureEditor : public TOrderEditingFixture {
protected:
    void SetUp() override
    {
        TOrderEditingFixture::SetUp();
        if (HasFatalFailure())
            return;
        RecordFloatMessages();
        ForgetSavedAuditProcedures(); // nothing saved in this run yet
        SetSteps(PurchaseOrder, QStringLiteral("(1, 4, 1, '请核对', 1, '2024-06-19 10:00:00', '同意'),"
                                               "(2, 2, 3, null, 1, '2024-06-19 11:30:00', '同意'),"
                                               "(3, 3, 2, '付款前确认', 0, null, null),"
                                               "(4, 1, 3, null, 0, null, null)"));
        // Pickers: each selection dialog takes the next planned choice.
        driver.On([this](QWidget *w) {
            auto *dialog = qobject_cast<QDialog *>(w);
            auto *list = dialog ? dialog->findChild<TfrmBaseData *>() : nullptr;
            if (!list || !list->btnSelect || !list->btnSelect->isVisible() || dialog->property("served").toBool())
                return false;
            dialog->setProperty("served", true);
            ++pickerShown;
            if (picks.isEmpty()) {
                dialog->reject();
                return true;
            }
            const QVariant key = picks.takeFirst();
            if (!key.isValid() || !list->dtsBaseData->Locate(list->MP->PrimaryKeyField, key)) {
                dialog->reject();
                return true;
            }
            list->btnSelect->click();
            return true;
        });
    }
    void TearDown() override
    {
        if (TfrmOrderAuditProcedureEdit *e = ExistingOrderAuditProcedureEditor())
            delete e;
        TOrderEditingFixture::TearDown();
    }

    // Replaces the order's steps: rows of (SerialNo, AuditorNo, AuditProcedureTypeNo,
    // Remark, AuditFlag, AuditDate, AuditRemark).
    void SetSteps(qint64 orderNo, const QString &rows)
    {
        const int moduleNo = module(PurchaseModule).ModuleNo;
        Exec(QStringLiteral("delete from OrderAuditProcedure where ModuleNo = %1 and OrderNo = %2").arg(moduleNo).arg(orderNo));
        if (!rows.isEmpty())
            Exec(QStringLiteral("insert into OrderAuditProcedure (SerialNo, AuditorNo, AuditProcedureTypeNo, Remark, "
                                "AuditFlag, AuditDate, AuditRemark) values %1;"
                                "update OrderAuditProcedure set ModuleNo = %2, OrderNo = %3, "
                                "EditDate = '2024-06-20 09:00:00' where ModuleNo is null")
                     .arg(rows)
                     .arg(moduleNo)
                     .arg(orderNo));
    }
    // The stored steps of the order: auditor numbers in serial order, with the serial numbers.
    QString StoredSteps(qint64 orderNo)
    {
        return Query(QStringLiteral("select group_concat(SerialNo || ':' || AuditorNo || ':' || "
                                    "ifnull(AuditProcedureTypeNo, '') || ':' || AuditFlag, ' ') from "
                                    "(select * from OrderAuditProcedure where ModuleNo = %1 and OrderNo = %2 "
                                    "order by SerialNo)")
                         .arg(module(PurchaseModule).ModuleNo)
                         .arg(orderNo));
    }

    // The order on its screen, and the editor shown over it as the approval button opens it.
    TfrmOrderAuditProcedureEdit &OpenEditor(qint64 orderNo)
    {
        if (!screen)
            screen = Show(PurchaseModule);
        screen->SwitchPageAndOpenOrderNo(QString::number(orderNo));
        TfrmOrderAuditProcedureEdit &editor = OrderAuditProcedureEditor(ctx());
        editor.close();
        editor.OrderForm = screen;
        editor.MP = screen->MP;
        editor.OrderNo = orderNo;
        editor.DatasetProcedure = screen->DatasetProcedure;
        editor.show();
        QCoreApplication::processEvents();
        floatMessages.clear(); // the order screen's own balloons
        return editor;
    }

    // A column of the working copy, row by row ("-" for Null).
    static QStringList Column(TfrmOrderAuditProcedureEdit &editor, const QString &field)
    {
        TClientDataSet &ds = *editor.DatasetProcedureEdit;
        const int f = ds.FieldByName(field).Index();
        QStringList out;
        for (int r = 0; r < ds.ViewCount(); ++r)
            out << (ds.IsNullAt(r, f) ? QStringLiteral("-") : ds.TextAt(r, f));
        return out;
    }
    // The model index of a row's cell of a field.
    static QModelIndex Cell(TfrmOrderAuditProcedureEdit &editor, int row, const QString &field)
    {
        return editor.gridData->model()->index(row, editor.DatasetProcedureEdit->FieldByName(field).Index());
    }
    static QString Approved(int row) { return QStringLiteral("行号【%1】：已审核").arg(row); }

    TfrmBaseOrder *screen = nullptr;
    QVariantList picks; // the keys the next pickers choose; an invalid one cancels
    int pickerShown = 0;
};

TEST_F(AuditProcedureEditor, ShowsTheStepsWithTheirControlImagesOverTheOrderScreen)
{
    TfrmOrderAuditProcedureEdit &editor = OpenEditor(PurchaseOrder);
    ASSERT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("【") + screen->MP->ModuleName +
                                        QStringLiteral("】 2406190001 - 【审核流程】 设置"));
    // The steps in their stored order with the names looked up.
    EXPECT_EQ(Column(editor, QStringLiteral("AuditorNo")), (QStringList{"4", "2", "3", "1"}));
    EXPECT_EQ(Column(editor, QStringLiteral("AuditorName")), (QStringList{"张伟", "王建国", "李梅", "系统管理员"}));
    EXPECT_EQ(Column(editor, QStringLiteral("AuditProcedureTypeName")),
              (QStringList{"部门审批", "总经理审批", "财务审批", "总经理审批"}));
    // Approved steps show OK and can be neither moved nor deleted; step 3 cannot pass the
    // approved step above it, step 4 is last.
    EXPECT_EQ(Column(editor, TfrmOrderAuditProcedureEdit::OkColumn), (QStringList{"16", "16", "-1", "-1"}));
    EXPECT_EQ(Column(editor, TfrmOrderAuditProcedureEdit::MoveUpColumn), (QStringList{"-1", "-1", "-1", "104"}));
    EXPECT_EQ(Column(editor, TfrmOrderAuditProcedureEdit::MoveDownColumn), (QStringList{"-1", "-1", "108", "-1"}));
    EXPECT_EQ(Column(editor, TfrmOrderAuditProcedureEdit::DeleteColumn), (QStringList{"-1", "-1", "8", "8"}));
    // The order has steps: nothing to copy.
    EXPECT_TRUE(editor.btnCopyLastOne->isHidden());

    // Layout: the grid on top, the buttons 8 pixels below it.
    EXPECT_EQ(editor.gridData->height(), 320);
    EXPECT_EQ(editor.gridData->rowHeight(), 32);
    EXPECT_EQ(editor.btnAdd->geometry(), QRect(8, 328, 88, 36));
    EXPECT_EQ(editor.btnCopyLastOne->geometry(), QRect(112, 328, 176, 36));
    EXPECT_EQ(editor.btnSave->geometry(), QRect(288, 328, 176, 36));
    EXPECT_EQ(editor.btnAdd->text(), QStringLiteral("新增"));
    EXPECT_EQ(editor.btnCopyLastOne->text(), QStringLiteral("复制【上一个】设置"));
    EXPECT_EQ(editor.btnSave->text(), QStringLiteral("保存【设置】"));
    EXPECT_TRUE(editor.btnSave->font().bold());
    EXPECT_EQ(editor.height(), 328 + 36 + 8);

    // The finance approval's cell on its type's colour, with dark text on the light colour;
    // a control cell with an image is drawn, one without stays plain.
    const QImage shot = editor.gridData->viewport()->grab().toImage();
    const QRect finance = editor.gridData->visualRect(Cell(editor, 2, QStringLiteral("AuditProcedureTypeName")));
    EXPECT_EQ(FromQColor(shot.pixelColor(finance.topLeft() + QPoint(3, 3))), FinanceApprovalColor);
    const auto inked = [&](const QRect &r) {
        const QColor base = shot.pixelColor(r.topLeft() + QPoint(2, 2));
        for (int y = r.top() + 2; y < r.bottom() - 1; ++y)
            for (int x = r.left() + 2; x < r.right() - 1; ++x)
                if (shot.pixelColor(x, y) != base)
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(editor.gridData->visualRect(Cell(editor, 3, TfrmOrderAuditProcedureEdit::DeleteColumn))));
    EXPECT_FALSE(inked(editor.gridData->visualRect(Cell(editor, 0, TfrmOrderAuditProcedureEdit::DeleteColumn))));

    SaveScreenshot(&editor, QStringLiteral("approval_editor"));

    // Closing hides the one editor; the next order's showing reuses it.
    editor.close();
    EXPECT_EQ(ExistingOrderAuditProcedureEditor(), &editor);
    EXPECT_EQ(&OpenEditor(PurchaseOrder), &editor);
    EXPECT_EQ(Column(editor, QStringLiteral("AuditorNo")), (QStringList{"4", "2", "3", "1"}));
}

TEST_F(AuditProcedureEditor, MovingStep4UpAndSavingStoresTheStepsNumberedInTheirNewOrder)
{
    TfrmOrderAuditProcedureEdit &editor = OpenEditor(PurchaseOrder);
    // Only cells with an image act: the approved step's empty delete cell does nothing.
    editor.gridDataCellClick(Cell(editor, 1, TfrmOrderAuditProcedureEdit::DeleteColumn));
    editor.gridDataCellClick(Cell(editor, 2, TfrmOrderAuditProcedureEdit::MoveUpColumn));
    editor.gridDataCellClick(Cell(editor, 0, QStringLiteral("AuditorName")));
    EXPECT_EQ(Column(editor, QStringLiteral("AuditorNo")), (QStringList{"4", "2", "3", "1"}));

    editor.gridDataCellClick(Cell(editor, 3, TfrmOrderAuditProcedureEdit::MoveUpColumn));
    EXPECT_EQ(Column(editor, QStringLiteral("AuditorNo")), (QStringList{"4", "2", "1", "3"}));
    // The step takes its serial number along; the images stay with the row positions.
    EXPECT_EQ(Column(editor, QStringLiteral("SerialNo")), (QStringList{"1", "2", "4", "3"}));
    EXPECT_EQ(Column(editor, TfrmOrderAuditProcedureEdit::MoveUpColumn), (QStringList{"-1", "-1", "-1", "104"}));
    EXPECT_TRUE(floatMessages.isEmpty());

    editor.btnSave->click();
    EXPECT_TRUE(driver.Messages.empty()) << SeenMessages();
    EXPECT_EQ(StoredSteps(PurchaseOrder), QStringLiteral("1:4:1:1 2:2:3:1 3:1:3:0 4:3:2:0"));
    EXPECT_EQ(floatMessages, QStringList{QStringLiteral("【保存】：\r\n成功。")});
    EXPECT_FALSE(editor.isVisible());
    // The order screen was reloaded: its steps and its approval button name the
    // administrator, whose step now waits first.
    TClientDataSet &steps = *screen->DatasetProcedure;
    QStringList auditors;
    for (steps.First(); !steps.Eof(); steps.Next())
        auditors << steps.FieldByName(QStringLiteral("AuditorNo")).AsString();
    EXPECT_EQ(auditors, (QStringList{"4", "2", "1", "3"}));
    EXPECT_TRUE(screen->btnAuditProcedure->text().contains(QStringLiteral("系统管理员【待审批】")))
        << screen->btnAuditProcedure->text().toStdString();
}

TEST_F(AuditProcedureEditor, ApprovedStepsAreNeitherMovedNorDeletedNorRepicked)
{
    TfrmOrderAuditProcedureEdit &editor = OpenEditor(PurchaseOrder);
    TClientDataSet &ds = *editor.DatasetProcedureEdit;
    const struct {
        const char *name;
        int recNo;
        std::function<void()> act;
        QString message;
    } cases[] = {
        {"approved step moved down", 1, [&] { editor.MoveStep(true); }, Approved(1)},
        {"approved step moved up", 2, [&] { editor.MoveStep(false); }, Approved(2)},
        {"waiting step moved above an approved one", 3, [&] { editor.MoveStep(false); }, Approved(2)},
        {"approved step deleted", 2, [&] { editor.btnDeleteOnClick(); }, Approved(2)},
        {"approved step's auditor picked", 1,
         [&] { editor.gridDataColumnEditButtonClick(editor.gridData->findColumn(QStringLiteral("AuditorName"))); },
         QStringLiteral("行号(1)【审核流程】：已审核")},
        {"approved step's type picked", 2,
         [&] {
             editor.gridDataColumnEditButtonClick(editor.gridData->findColumn(QStringLiteral("AuditProcedureTypeName")));
         },
         QStringLiteral("行号(2)【审核流程】：已审核")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        floatMessages.clear();
        ds.SetRecNo(c.recNo);
        c.act();
        EXPECT_EQ(floatMessages, QStringList{c.message});
        EXPECT_EQ(ds.RecNo(), c.recNo);
        EXPECT_EQ(Column(editor, QStringLiteral("AuditorNo")), (QStringList{"4", "2", "3", "1"}));
    }
    EXPECT_EQ(pickerShown, 0);
    // Up from the first row and down from the last do nothing, silently.
    floatMessages.clear();
    ds.SetRecNo(1);
    editor.MoveStep(false);
    ds.SetRecNo(4);
    editor.MoveStep(true);
    EXPECT_TRUE(floatMessages.isEmpty());
    EXPECT_EQ(Column(editor, QStringLiteral("AuditorNo")), (QStringList{"4", "2", "3", "1"}));

    // A waiting step is deleted through its image, and the images are set anew.
    editor.gridDataCellClick(Cell(editor, 2, TfrmOrderAuditProcedureEdit::DeleteColumn));
    EXPECT_EQ(Column(editor, QStringLiteral("AuditorNo")), (QStringList{"4", "2", "1"}));
    EXPECT_EQ(Column(editor, TfrmOrderAuditProcedureEdit::MoveUpColumn), (QStringList{"-1", "-1", "-1"}));
    EXPECT_EQ(Column(editor, TfrmOrderAuditProcedureEdit::DeleteColumn), (QStringList{"-1", "-1", "8"}));
}

TEST_F(AuditProcedureEditor, AddingPicksTheAuditorAndMissingValuesAreListedTogether)
{
    TfrmOrderAuditProcedureEdit &editor = OpenEditor(PurchaseOrder);
    // The auditor's picker opens at once; cancelled, the row stays without one.
    editor.btnAdd->click();
    EXPECT_EQ(pickerShown, 1);
    TClientDataSet &ds = *editor.DatasetProcedureEdit;
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(ds.RecNo(), 5);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("OrderNo")).AsLargeInt(), PurchaseOrder);
    // The new row shows no control images (and so cannot be moved or deleted yet).
    for (const QString &c : {TfrmOrderAuditProcedureEdit::OkColumn, TfrmOrderAuditProcedureEdit::MoveUpColumn,
                             TfrmOrderAuditProcedureEdit::MoveDownColumn, TfrmOrderAuditProcedureEdit::DeleteColumn}) {
        SCOPED_TRACE(c.toStdString());
        EXPECT_EQ(Column(editor, c).last(), QStringLiteral("-"));
    }
    EXPECT_EQ(Column(editor, TfrmOrderAuditProcedureEdit::MoveDownColumn)[3], QStringLiteral("-1"));

    editor.btnSave->click();
    ASSERT_EQ(driver.Messages.size(), size_t(1)) << SeenMessages();
    // (The box shows the lines; the text it was given joined them with CR LF.)
    EXPECT_EQ(driver.Messages[0].title, QStringLiteral("行号(5)：【审核人】：此项是必填项。\n"
                                                        "行号(5)：【审批类型】：此项是必填项。"));
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(StoredSteps(PurchaseOrder), QStringLiteral("1:4:1:1 2:2:3:1 3:3:2:0 4:1:3:0"));

    // The auditor picked: only the type is missing now.
    picks = {LiuYang};
    ds.SetRecNo(5);
    editor.gridDataColumnEditButtonClick(editor.gridData->findColumn(QStringLiteral("AuditorName")));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("AuditorName")).AsString(), QStringLiteral("刘洋"));
    EXPECT_FALSE(ds.FieldByName(QStringLiteral("AuditorDepartmentName")).AsString().isEmpty());
    driver.Messages.clear();
    editor.btnSave->click();
    ASSERT_EQ(driver.Messages.size(), size_t(1)) << SeenMessages();
    EXPECT_EQ(driver.Messages[0].title, QStringLiteral("行号(5)：【审批类型】：此项是必填项。"));

    // The type picked (its colour comes along): saved.
    picks = {2};
    ASSERT_EQ(ds.RecNo(), 5) << "the step stays current";
    editor.gridDataColumnEditButtonClick(editor.gridData->findColumn(QStringLiteral("AuditProcedureTypeName")));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("AuditProcedureTypeName")).AsString(), QStringLiteral("财务审批"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("BackgroundColor")).AsLargeInt(), FinanceApprovalColor);
    driver.Messages.clear();
    editor.btnSave->click();
    EXPECT_TRUE(driver.Messages.empty()) << SeenMessages();
    EXPECT_EQ(StoredSteps(PurchaseOrder), QStringLiteral("1:4:1:1 2:2:3:1 3:3:2:0 4:1:3:0 5:5:2:0"));
    EXPECT_FALSE(editor.isVisible());
}

TEST_F(AuditProcedureEditor, ASaveAfterSomeoneApprovedMeanwhileIsRefusedAndTheEditsStay)
{
    TfrmOrderAuditProcedureEdit &editor = OpenEditor(PurchaseOrder);
    editor.gridDataCellClick(Cell(editor, 3, TfrmOrderAuditProcedureEdit::MoveUpColumn));
    ASSERT_EQ(Column(editor, QStringLiteral("AuditorNo")), (QStringList{"4", "2", "1", "3"}));
    // Li Mei approves her step from another client.
    Exec(QStringLiteral("update OrderAuditProcedure set AuditFlag = 1, AuditDate = '2024-06-20 09:30:00' "
                        "where OrderNo = 2406190001 and SerialNo = 3"));

    editor.btnSave->click();
    ASSERT_EQ(driver.Messages.size(), size_t(1)) << SeenMessages();
    EXPECT_TRUE(driver.Messages[0].title.contains(QStringLiteral("该数据已经被其他人修改"))) << SeenMessages();
    EXPECT_TRUE(floatMessages.isEmpty());
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(Column(editor, QStringLiteral("AuditorNo")), (QStringList{"4", "2", "1", "3"}));
    EXPECT_EQ(StoredSteps(PurchaseOrder), QStringLiteral("1:4:1:1 2:2:3:1 3:3:2:1 4:1:3:0"));

    // The order audited meanwhile: refused as well.
    driver.Messages.clear();
    Exec(QStringLiteral("update OrderAuditProcedure set AuditFlag = 0, AuditDate = null where OrderNo = 2406190001;"
                        "update PurchasePlanOrder set AuditFlag = 1 where OrderNo = 2406190001"));
    editor.btnSave->click();
    ASSERT_EQ(driver.Messages.size(), size_t(1)) << SeenMessages();
    EXPECT_TRUE(driver.Messages[0].title.contains(QStringLiteral("单据已经审核，不能修改。"))) << SeenMessages();
    EXPECT_TRUE(editor.isVisible());
}

TEST_F(AuditProcedureEditor, AnOrderWithoutStepsCopiesTheProcedureLastSavedForItsModule)
{
    // A second purchase order, without steps.
    constexpr qint64 NewOrder = 2406200001;
    CopyOrderRow(QStringLiteral("PurchasePlanOrder"), PurchaseOrder, NewOrder);
    TfrmOrderAuditProcedureEdit &editor = OpenEditor(NewOrder);
    EXPECT_FALSE(editor.btnCopyLastOne->isHidden());
    EXPECT_EQ(editor.DatasetProcedureEdit->RecordCount(), 0);
    // Nothing saved for this module in this run yet: the copy does nothing.
    editor.btnCopyLastOne->click();
    EXPECT_EQ(editor.DatasetProcedureEdit->RecordCount(), 0);

    // The first order's procedure, moved and saved.
    TfrmOrderAuditProcedureEdit &first = OpenEditor(PurchaseOrder);
    first.gridDataCellClick(Cell(first, 3, TfrmOrderAuditProcedureEdit::MoveUpColumn));
    first.btnSave->click();
    ASSERT_EQ(StoredSteps(PurchaseOrder), QStringLiteral("1:4:1:1 2:2:3:1 3:1:3:0 4:3:2:0"));

    TfrmOrderAuditProcedureEdit &second = OpenEditor(NewOrder);
    second.btnCopyLastOne->click();
    EXPECT_EQ(Column(second, QStringLiteral("AuditorNo")), (QStringList{"4", "2", "1", "3"}));
    EXPECT_EQ(Column(second, QStringLiteral("AuditorName")), (QStringList{"张伟", "王建国", "系统管理员", "李梅"}));
    EXPECT_EQ(Column(second, QStringLiteral("AuditProcedureTypeNo")), (QStringList{"1", "3", "3", "2"}));
    EXPECT_EQ(Column(second, QStringLiteral("Remark")), (QStringList{"请核对", "-", "-", "付款前确认"}));
    // Copied steps wait for approval, all of them, and take their places in the grid.
    EXPECT_EQ(Column(second, QStringLiteral("AuditFlag")), (QStringList{"-", "-", "-", "-"}));
    EXPECT_EQ(Column(second, TfrmOrderAuditProcedureEdit::DeleteColumn), (QStringList{"8", "8", "8", "8"}));
    EXPECT_EQ(Column(second, QStringLiteral("OrderNo")),
              (QStringList{"2406200001", "2406200001", "2406200001", "2406200001"}));
    second.btnSave->click();
    EXPECT_TRUE(driver.Messages.empty()) << SeenMessages();
    EXPECT_EQ(StoredSteps(NewOrder), QStringLiteral("1:4:1:0 2:2:3:0 3:1:3:0 4:3:2:0"));
}

// The editor reads and reloads the steps of the screen that opened it: when that screen
// goes away, the editor closes and keeps no pointer to it.
TEST_F(AuditProcedureEditor, AnOrderScreenThatGoesAwayClosesItsEditor)
{
    TfrmOrderAuditProcedureEdit &editor = OpenEditor(PurchaseOrder);
    ASSERT_TRUE(editor.isVisible());
    delete screen;
    screen = nullptr;
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(editor.OrderForm, nullptr);
    EXPECT_EQ(editor.DatasetProcedure, nullptr);
    // Shown again over a new screen of the same order.
    EXPECT_EQ(Column(OpenEditor(PurchaseOrder), QStringLiteral("AuditorNo")), (QStringList{"4", "2", "3", "1"}));
}

} // namespace
