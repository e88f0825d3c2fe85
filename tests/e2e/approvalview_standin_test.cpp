// The approval view of an order, reached as a user reaches it: the approval button of a real
// purchase-plan order screen over the demo account set on the real stand-in. The steps of each
// case are written into the account set's step table behind the server, then the screen loads
// them with the order. Covered: the chain of nine cards (places, arrows, scroll range, colours,
// the marker over the pending card), who is offered what (own turn, latest approver, audited
// order), the step history lines in date order, approving, rejecting and withdrawing an
// approval as the stand-in stores them and as the next auditor's pending list shows them,
// refusals and a stopped server (an error, the view stays), a screen being edited (its edits
// kept), the approval records, an order without steps (the editor), and the path from the
// pending-approvals window through the real order screen into the view.
#include "foundation/widgets/colorpalette.h"
#include "foundation/widgets/messagedialog.h"
#include "orders/approvals/mypendingauditprocedureorder.h"
#include "orders/approvals/orderauditprocedureaudit.h"
#include "orders/approvals/orderauditprocedureedit.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/image.h"
#include "server/approvalcalls.h"
#include "server/interfacehints.h"
#include "shell/shelltext.h"
#include "shell/smalldialogs/showdatagridform.h"
#include "tests/orders/ordereditingtesting.h"
#include "tests/platformwidgets/screenshottesting.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Runs end-to-end cases on a fixture built over the order-editing fixture. Each case rewrites the
// order's rows in OrderAuditProcedure with SetSteps, then opens the purchase plan screen with
// OpenOrder or PressApproval. It then checks the approval view's widgets against the stored rows,
// read back through StoredSteps, PendingFor and direct queries. The fixture keeps one order screen
// in a guarded pointer, so repeated presses reuse it and each press reloads the order. Floating
// messages are recorded from SetUp on, and the approval and editor forms are freed in TearDown
// before the base fixture's own teardown.
const QString PlanOrder = QStringLiteral("frmPurchasePlanOrder");
// The demo's second purchase plan order: not audited, its steps wait.
constexpr qint64 WaitingPlanNo = 2406190001;
constexpr int Admin = 1;                   // the logged-in employee
constexpr int Wang = 2;                    // 王建国
constexpr int Employee3 = 3;               // a third auditor
constexpr TColor FinanceColour = 16773340; // step type 2, RGB(220, 240, 255)

// One row of OrderAuditProcedure as SetSteps writes it; its place in the vector becomes its
// SerialNo, counting from 1. A null date or remark and a zero rejecter or type are written as SQL
// null.
struct TStep {
    int auditor;
    int type; // 0: none
    bool approved;
    const char *auditDate = nullptr;
    const char *rejectDate = nullptr;
    int rejecter = 0;
    const char *rejectRemark = nullptr;
};

class ApprovalViewE2E : public TOrderEditingFixture {
protected:
    // Returning on a fatal failure of the base SetUp skips recording floating messages, since
    // nothing after a failed start can be relied on.
    void SetUp() override
    {
        TOrderEditingFixture::SetUp();
        if (HasFatalFailure())
            return;
        RecordFloatMessages();
    }
    void TearDown() override
    {
        // The approval view and editor are freed before the base teardown runs.
        FreeOrderAuditProcedureForms();
        TOrderEditingFixture::TearDown();
    }

    // Looked up on each call, so every query and insert filters on the purchase plan module's
    // number.
    int ModuleNo() { return module(PlanOrder).ModuleNo; }
    // Replaces the order's steps in the account set.
    void SetSteps(const std::vector<TStep> &steps, qint64 orderNo = WaitingPlanNo)
    {
        // The delete runs first in the same script, so the order ends with exactly the given
        // steps; an empty vector leaves it with none, which the no-steps case relies on.
        QString sql = QStringLiteral("delete from OrderAuditProcedure where ModuleNo=%1 and OrderNo=%2;")
                          .arg(ModuleNo())
                          .arg(orderNo);
        // Quotes a UTF-8 text for SQL or yields null; texts are pasted as they are, so a value
        // must hold no single quote.
        const auto text = [](const char *v) {
            return v ? QStringLiteral("'%1'").arg(QString::fromUtf8(v)) : QStringLiteral("null");
        };
        // SerialNo follows vector order from 1: the third TStep becomes SerialNo 3, which later
        // queries and updates address directly.
        int serial = 0;
        for (const TStep &s : steps) {
            ++serial;
            // Remark is 注意 plus the serial (注意4 for the fourth step), and AuditRemark is 同意 plus
            // the serial only when the step has an audit date; the expected texts in the tests are
            // built from these.
            sql += QStringLiteral(
                       "insert into OrderAuditProcedure(ModuleNo, OrderNo, SerialNo, AuditorNo, "
                       "AuditProcedureTypeNo, Remark, AuditFlag, AuditDate, AuditRemark, RejectEmployeeNo, "
                       "RejectDate, RejectRemark, EditDate) values(%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, "
                       "%11, %12, '2024-06-20 09:00:00');")
                       .arg(ModuleNo())
                       .arg(orderNo)
                       .arg(serial)
                       .arg(s.auditor)
                       .arg(s.type ? QString::number(s.type) : QStringLiteral("null"))
                       .arg(QStringLiteral("'注意%1'").arg(serial))
                       .arg(s.approved ? 1 : 0)
                       .arg(text(s.auditDate))
                       .arg(s.auditDate ? QStringLiteral("'同意%1'").arg(serial) : QStringLiteral("null"))
                       .arg(s.rejecter ? QString::number(s.rejecter) : QStringLiteral("null"))
                       .arg(text(s.rejectDate))
                       .arg(text(s.rejectRemark));
        }
        // Every statement runs as one script in a single Exec call.
        Exec(sql);
    }
    // The stored steps as "auditor:flag" in their order.
    QString StoredSteps(qint64 orderNo = WaitingPlanNo)
    {
        // group_concat reads the subquery ordered by SerialNo, and the tests rely on that order:
        // steps of employees 2, 3, 1 and 2 where only the last waits read "2:1 3:1 1:1 2:0".
        return Query(
            QStringLiteral("select group_concat(AuditorNo || ':' || AuditFlag, ' ') from (select * from "
                           "OrderAuditProcedure where ModuleNo=%1 and OrderNo=%2 order by SerialNo)")
                .arg(ModuleNo())
                .arg(orderNo));
    }
    QString EmployeeName(int no)
    {
        return Query(QStringLiteral("select EmployeeName from Employee where EmployeeNo=%1").arg(no));
    }
    // The orders waiting for the employee, as the pending-approvals window loads them.
    QList<qint64> PendingFor(int employee)
    {
        // Calls the same interface the pending-approvals window loads from; if the dataset is not
        // active, as after a failed call, the list comes back empty.
        TClientDataSet ds;
        CallInterfaceGetPendingOrderAuditProcedureData(ctx().Call, ds, employee);
        QList<qint64> out;
        if (ds.Active())
            for (ds.First(); !ds.Eof(); ds.Next())
                out << ds.FieldByName(QStringLiteral("OrderNo")).AsLargeInt();
        return out;
    }

    // The plan order screen on the order.
    TfrmBaseOrder *OpenOrder(qint64 orderNo = WaitingPlanNo)
    {
        // Reuses the screen from an earlier call while the QPointer still holds it, and calls Show
        // only when there is none. Each call opens the order again, so the screen reloads its
        // steps.
        TfrmBaseOrder *s = screen ? screen.data() : Show(PlanOrder);
        screen = s;
        if (!s)
            return nullptr;
        s->OpenOrderNo(QString::number(orderNo));
        return s;
    }
    // The order opened and its approval button pressed; the view when it showed.
    TfrmOrderAuditProcedureAudit *PressApproval(qint64 orderNo = WaitingPlanNo)
    {
        TfrmBaseOrder *s = OpenOrder(orderNo);
        EXPECT_NE(s, nullptr);
        // A missing screen or button returns null after EXPECT_NE has recorded the failure, so
        // callers only have to check the view.
        if (!s || !s->btnAuditProcedure)
            return nullptr;
        EXPECT_TRUE(ShownAndEnabled(s->btnAuditProcedure));
        s->btnAuditProcedure->click();
        // When the order has no steps the button shows the editor instead, so a view that is
        // absent or hidden yields null.
        TfrmOrderAuditProcedureAudit *v = ExistingOrderAuditProcedureView();
        return v && v->isVisible() ? v : nullptr;
    }

    // isHidden reads the widget's own hide flag, so a control counts as shown whether or not its
    // window is on screen; the tests compare what the view chose to show, not what is painted.
    static bool Shown(const QWidget *w) { return w && !w->isHidden(); }

    // QPointer clears itself when the screen is destroyed, which makes OpenOrder show a new one.
    QPointer<TfrmBaseOrder> screen;
};

TEST_F(ApprovalViewE2E, NineStepsMakeThreeRowsOfCardsWithTheMarkerOnThePendingCard)
{
    std::vector<TStep> steps{{Wang, 1, true, "2024-06-18 09:00:00"},
                             {Employee3, 0, true, "2024-06-18 10:00:00"},
                             {Wang, 3, true, "2024-06-19 11:30:00"},
                             {Admin, 2, false}};
    // Five more waiting steps: i=0 gives employee 3 with type 1, i=1 employee 2 with type 2, i=2
    // employee 3 with type 3, and so on. That makes nine in all, so the ninth card starts a third
    // row.
    for (int i = 0; i < 5; ++i)
        steps.push_back({i % 2 ? Wang : Employee3, 1 + i % 3, false});
    SetSteps(steps);
    TfrmOrderAuditProcedureAudit *v = PressApproval();
    ASSERT_NE(v, nullptr);
    TfrmOrderAuditProcedureEdit *editor = ExistingOrderAuditProcedureEditor();
    ASSERT_NE(editor, nullptr) << "the editor is made first";
    EXPECT_FALSE(editor->isVisible()) << "and closed again: the order has steps";
    EXPECT_EQ(v->OrderNo, WaitingPlanNo);
    EXPECT_EQ(v->MP, &module(PlanOrder));
    EXPECT_EQ(v->OrderForm, screen.data());
    EXPECT_EQ(v->windowTitle(), QStringLiteral("【") + TranslateText(module(PlanOrder).ModuleName) +
                                    QStringLiteral("】 2406190001 - ") + Tx(u"审核流程"))
        << v->windowTitle().toStdString();
    EXPECT_EQ(v->width(), 1120);
    EXPECT_EQ(v->height(), 464);
    EXPECT_EQ(v->OperatingPanel->height(), 160);

    // Cards at 16 + 272·k, rows 144 apart; the fifth starts the second row.
    ASSERT_GE(v->RecordPanelList.size(), 9u);
    // For i=5: column 1 and row 1, so x = 16 + 272 = 288 and y = 16 + 144 = 160. Cards are 224 by
    // 128, which leaves 48 pixels between columns for the 32-pixel arrow.
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const QRect r = v->RecordPanelList[size_t(i)]->geometry();
        EXPECT_EQ(r, QRect(16 + (i % 4) * 272, 16 + (i / 4) * 144, 224, 128));
        EXPECT_TRUE(Shown(v->RecordPanelList[size_t(i)]));
        const QRect mark = v->AuditFlagControlList[size_t(i)]->geometry();
        // The approved mark straddles the card's top right corner: for card 0 at (16, 16) it spans
        // x 224 to 256 and y 0 to 32.
        EXPECT_EQ(mark, QRect(r.x() + 224 - 16, r.y() - 16, 32, 32));
        EXPECT_EQ(Shown(v->AuditFlagControlList[size_t(i)]), i < 3) << "the approved mark";
        const QRect arrow = v->ArrowControlList[size_t(i)]->geometry();
        // The arrow starts 8 pixels right of the card and ends 8 pixels before the next column,
        // and it is vertically centred on the 128-pixel card.
        EXPECT_EQ(arrow, QRect(r.x() + 224 + 8, r.y() + 64 - 16, 32, 32));
        EXPECT_EQ(Shown(v->ArrowControlList[size_t(i)]), i < 8) << "no arrow after the last card";
        const QColor colour = v->RecordPanelList[size_t(i)]->color();
        // Only the three approved cards take the first colour; the pending fourth card is coloured
        // like the rest, and its type colour shows on the marker instead.
        EXPECT_EQ(FromQColor(colour), i < 3 ? TColor(0xC0FFC0) : TColor(0xC8C8C8));
    }
    EXPECT_EQ(v->RecordPanelList[4]->geometry().topLeft(), QPoint(16, 160));
    // 3 · 144 + 16 = 448 for nine cards in three rows.
    EXPECT_EQ(v->VerticalScrollRange(), 3 * 144 + 16);

    // The marker over the fourth card in the step type's colour; the type edit too.
    const QRect fourth = v->RecordPanelList[3]->geometry();
    EXPECT_TRUE(Shown(v->ApprovalPendingControl));
    // The marker is 64 wide and centred on the card's right edge. The fourth card sits at x 832,
    // so right() is 1055 and the marker spans x 1024 to 1088 and y 0 to 32.
    EXPECT_EQ(v->ApprovalPendingControl->geometry(), QRect(fourth.right() + 1 - 32, fourth.y() - 16, 64, 32));
    EXPECT_EQ(v->ApprovalPendingControl->caption(), Tx(u"待审批"));
    EXPECT_EQ(FromQColor(v->ApprovalPendingControl->color()), FinanceColour);
    EXPECT_EQ(v->AuditProcedureTypeControl->text(), Tx(u"财务审批"));
    // The type edit takes the step type's colour as its background, and its text takes the colour
    // GetContrastTextColor picks for that background.
    EXPECT_EQ(FromQColor(v->AuditProcedureTypeControl->palette().color(QPalette::Base)), FinanceColour);
    EXPECT_EQ(FromQColor(v->AuditProcedureTypeControl->palette().color(QPalette::Text)),
              GetContrastTextColor(FinanceColour));
    // The approve button is captioned with the pending step's type name.
    EXPECT_EQ(v->btnApprove->text(), Tx(u"财务审批"));
    // NotesControl shows the pending step's Remark, written by SetSteps for SerialNo 4.
    EXPECT_EQ(v->NotesControl->text(), QStringLiteral("注意4"));
    EXPECT_EQ(v->AuditorControlList[0]->text(), EmployeeName(Wang));
    EXPECT_FALSE(v->DepartmentControlList[0]->text().isEmpty()) << "the auditor's department";
    // A history starts with a newline, then one line per event; the first step's approval line
    // ends with its AuditRemark, 同意1.
    EXPECT_EQ(v->RemarkControlList[0]->toPlainText(),
              QStringLiteral("\n【") + Tx(u"批准") + QStringLiteral("】2024-06-18 09:00:00 同意1"));

    // The painted card is rounded: its corner shows the page behind it, its middle the colour.
    QCoreApplication::processEvents();
    // processEvents lets pending events run before grab paints the card. Point (60, 34) lies in
    // the body, and (1, 1) lies in the rounded-off corner.
    const QImage card = v->RecordPanelList[0]->grab().toImage();
    EXPECT_EQ(FromQColor(card.pixelColor(60, 34)), TColor(0xC0FFC0));
    EXPECT_NE(FromQColor(card.pixelColor(1, 1)), TColor(0xC0FFC0));

    // The administrator's turn: type, notes, opinion, approve and reject; Wang approved last.
    EXPECT_TRUE(v->IsCurrentEmployeesTurn());
    // The casts give the initializer list a single element type.
    for (QWidget *w :
         {static_cast<QWidget *>(v->AuditProcedureTypeControl), static_cast<QWidget *>(v->NotesControl),
          static_cast<QWidget *>(v->MemoRemark), static_cast<QWidget *>(v->btnApprove),
          static_cast<QWidget *>(v->btnReject), static_cast<QWidget *>(v->btnEditOrderAuditProcedure),
          static_cast<QWidget *>(v->lblAuditRecord)})
        EXPECT_TRUE(Shown(w)) << w->objectName().toStdString();
    // Withdrawal is offered only to the latest approver, here employee 2, whose approval carries
    // the latest date.
    EXPECT_FALSE(Shown(v->btnCancelApprove));
    SaveScreenshot(v, QStringLiteral("approval_view"));
}

// Who is offered what: the pending step's auditor decides, the latest approver withdraws
// while the order is not audited, the procedure is edited only while it is not audited.
TEST_F(ApprovalViewE2E, CommandsFollowTheTurnTheLatestApproverAndTheAuditState)
{
    // Each case writes the steps and the order's audit flag, opens the view, and compares which
    // commands show; ownTurn covers the six decision controls together. In the audited case the
    // administrator approved last, yet no withdrawal or editing is offered.
    const struct {
        const char *name;
        std::vector<TStep> steps;
        bool audited;
        bool ownTurn, cancel, edit;
    } cases[] = {
        {"own turn, approved last",
         {{Admin, 1, true, "2024-06-18 09:00:00"}, {Admin, 2, false}},
         false,
         true,
         true,
         true},
        {"own turn, another approved last",
         {{Wang, 1, true, "2024-06-18 09:00:00"}, {Admin, 2, false}},
         false,
         true,
         false,
         true},
        {"another's turn, approved last",
         {{Admin, 1, true, "2024-06-18 09:00:00"}, {Wang, 2, false}},
         false,
         false,
         true,
         true},
        {"another's turn only",
         {{Wang, 1, true, "2024-06-18 09:00:00"}, {Employee3, 2, false}},
         false,
         false,
         false,
         true},
        {"audited order",
         {{Admin, 1, true, "2024-06-18 09:00:00"}, {Admin, 2, false}},
         true,
         true,
         false,
         false},
        {"every step approved by him",
         {{Wang, 1, true, "2024-06-18 09:00:00"}, {Admin, 3, true, "2024-06-19 09:00:00"}},
         false,
         false,
         true,
         true},
    };
    const TModuleClass &m = module(PlanOrder);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetSteps(c.steps);
        // The audit flag lives in the module's own order table, named by the module record;
        // OpenOrder reloads it with the order.
        Exec(QStringLiteral("update %1 set %2=%3 where OrderNo=%4")
                 .arg(m.TableName, m.AuditFlagField)
                 .arg(c.audited ? 1 : 0)
                 .arg(WaitingPlanNo));
        // An audited order's approval button follows its (disabled) edit button: the view is
        // opened as the button would open it.
        TfrmBaseOrder *s = OpenOrder();
        ASSERT_NE(s, nullptr);
        // Only a not-audited order's button is checked; for an audited order the button follows
        // the disabled edit button.
        if (!c.audited) {
            EXPECT_TRUE(ShownAndEnabled(s->btnAuditProcedure));
        }
        ASSERT_TRUE(OpenOrderAuditProcedure(*s, module(PlanOrder), WaitingPlanNo));
        TfrmOrderAuditProcedureAudit *v = ExistingOrderAuditProcedureView();
        ASSERT_TRUE(v && v->isVisible());
        EXPECT_EQ(v->OrderAuditFlag, c.audited);
        EXPECT_EQ(v->IsCurrentEmployeesTurn(), c.ownTurn);
        for (QWidget *w :
             {static_cast<QWidget *>(v->AuditProcedureTypeControl), static_cast<QWidget *>(v->NotesControl),
              static_cast<QWidget *>(v->MemoRemark), static_cast<QWidget *>(v->MemoRemarkLabel),
              static_cast<QWidget *>(v->btnApprove), static_cast<QWidget *>(v->btnReject)})
            EXPECT_EQ(Shown(w), c.ownTurn) << w->objectName().toStdString();
        EXPECT_EQ(Shown(v->btnCancelApprove), c.cancel);
        EXPECT_EQ(Shown(v->btnEditOrderAuditProcedure), c.edit);
        EXPECT_TRUE(Shown(v->lblAuditRecord));
        // The marker shows only while a step waits; in the last case every step is approved, so it
        // is hidden.
        EXPECT_EQ(Shown(v->ApprovalPendingControl), !c.steps.back().approved);
        v->close();
    }
    // Sets the order back to not audited, as the audited case left the flag at 1.
    Exec(QStringLiteral("update %1 set %2=0 where OrderNo=%3")
             .arg(m.TableName, m.AuditFlagField)
             .arg(WaitingPlanNo));
}

TEST_F(ApprovalViewE2E, AStepsHistoryListsApprovalAndRejectionInDateOrder)
{
    // The second step's rejection is dated before its approval, so its two lines swap. The third
    // step has a rejection but no audit date, so it gets one line. The fourth has neither. An
    // approval line appears whenever AuditDate is set, even with AuditFlag 0.
    SetSteps({{Wang, 1, true, "2024-06-18 09:00:00", "2024-06-19 08:00:00", Employee3, "数量不对"},
              {Employee3, 0, false, "2024-06-18 12:00:00", "2024-06-17 16:30:00", Admin, "再议"},
              {Admin, 0, false, nullptr, "2024-06-19 10:00:00", Wang, "退回"},
              {Wang, 2, false}});
    TfrmOrderAuditProcedureAudit *v = PressApproval();
    ASSERT_NE(v, nullptr);
    const QString approve = Tx(u"批准"), reject = Tx(u"驳回");
    // Rejection lines name the rejecting employee; approval lines name no one.
    EXPECT_EQ(v->RemarkControlList[0]->toPlainText(),
              QStringLiteral("\n【%1】2024-06-18 09:00:00 同意1\n【%2】%3 2024-06-19 08:00:00 数量不对")
                  .arg(approve, reject, EmployeeName(Employee3)));
    EXPECT_EQ(v->RemarkControlList[1]->toPlainText(),
              QStringLiteral("\n【%2】%3 2024-06-17 16:30:00 再议\n【%1】2024-06-18 12:00:00 同意2")
                  .arg(approve, reject, EmployeeName(Admin)));
    EXPECT_EQ(v->RemarkControlList[2]->toPlainText(),
              QStringLiteral("\n【%1】%2 2024-06-19 10:00:00 退回").arg(reject, EmployeeName(Wang)));
    EXPECT_TRUE(v->RemarkControlList[3]->toPlainText().isEmpty());
    // A step of no type: the approve button reads "批准" and the marker is red.
    EXPECT_EQ(v->btnApprove->text(), Tx(u"批准"));
    // A null step type gives the plain approve caption and a red marker instead of a type colour.
    EXPECT_EQ(FromQColor(v->ApprovalPendingControl->color()), TColors::Red);
    // Steps 2 and 3 both wait, and the marker sits over step 2: card 1 at x 288 gives 288 + 223 +
    // 1 − 32 = 480.
    EXPECT_EQ(v->ApprovalPendingControl->x(), v->RecordPanelList[1]->geometry().right() + 1 - 32)
        << "the first step not approved is the pending one";
    // Three lines fit the 84-pixel memo; the scroll bar is for more (8-point lines count 16
    // pixels each: six lines need 96).
    EXPECT_EQ(v->RemarkControlList[0]->font().pointSize(), 8);
    // Card 0 holds three lines, the empty first one included: 48 pixels.
    EXPECT_EQ(v->RemarkControlList[0]->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    v->close();
    // Step 4 gets a four-line remark and is marked approved so that its history shows the remark;
    // step 2's approval remark becomes two lines.
    Exec(QStringLiteral(
             "update OrderAuditProcedure set AuditRemark='一' || char(10) || '二' || char(10) || '三' || "
             "char(10) || '四' where OrderNo=%1 and SerialNo=4;"
             "update OrderAuditProcedure set AuditRemark='一' || char(10) || '二' where OrderNo=%1 and "
             "SerialNo=2;"
             "update OrderAuditProcedure set AuditFlag=1, AuditDate='2024-06-19 12:00:00' where OrderNo=%1 "
             "and SerialNo=4")
             .arg(WaitingPlanNo));
    v = PressApproval();
    ASSERT_NE(v, nullptr);
    // Four newlines, the leading one plus three inside the remark, give five lines: 5 · 16 = 80,
    // still within 84.
    EXPECT_EQ(v->RemarkControlList[3]->toPlainText().count(u'\n'), 4);
    EXPECT_EQ(v->RemarkControlList[3]->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff)
        << "five lines: 80 pixels";
    // Card 1 has the leading newline, its earlier rejection line, then its approval remark split
    // in two: four lines, 64 pixels.
    EXPECT_EQ(v->RemarkControlList[1]->toPlainText().count(u'\n'), 3);
    EXPECT_EQ(v->RemarkControlList[1]->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // A fifth remark line makes six lines, 96 pixels, more than the memo's 84.
    Exec(QStringLiteral(
             "update OrderAuditProcedure set AuditRemark=AuditRemark || char(10) || '五' where OrderNo=%1 "
             "and SerialNo=4")
             .arg(WaitingPlanNo));
    v = PressApproval();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->RemarkControlList[3]->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn)
        << "six lines: 96 pixels";
}

TEST_F(ApprovalViewE2E, AnOrderWithoutStepsOpensTheEditorAsDoesTheViewsEditButton)
{
    // Deletes every step of the order, so the approval button opens the editor.
    SetSteps({});
    TfrmBaseOrder *s = OpenOrder();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(ShownAndEnabled(s->btnAuditProcedure));
    s->btnAuditProcedure->click();
    TfrmOrderAuditProcedureEdit *editor = ExistingOrderAuditProcedureEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->OrderForm, s);
    EXPECT_EQ(editor->OrderNo, WaitingPlanNo);
    EXPECT_EQ(editor->MP, &module(PlanOrder));
    // The editor works on the screen's own procedure dataset, not a copy of its rows.
    EXPECT_EQ(editor->DatasetProcedure, s->DatasetProcedure);
    // It stays above the order screen's window (a picker it opens hands the focus back there).
    ASSERT_NE(editor->windowHandle(), nullptr);
    EXPECT_EQ(editor->windowHandle()->transientParent(), s->window()->windowHandle());
    TfrmOrderAuditProcedureAudit *v = ExistingOrderAuditProcedureView();
    // The view was either never made or is hidden.
    EXPECT_TRUE(!v || !v->isVisible());

    // With steps the view comes instead; its edit button brings the editor back over it.
    editor->close();
    SetSteps({{Wang, 1, false}});
    v = PressApproval();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->windowHandle(), nullptr);
    EXPECT_EQ(v->windowHandle()->transientParent(), s->window()->windowHandle());
    EXPECT_FALSE(editor->isVisible());
    // Zeroing OrderNo first shows that the edit button sets it again, rather than keeping it from
    // the earlier opening.
    editor->OrderNo = 0;
    ASSERT_TRUE(Shown(v->btnEditOrderAuditProcedure));
    v->btnEditOrderAuditProcedure->click();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->OrderNo, WaitingPlanNo);
    EXPECT_EQ(editor->DatasetProcedure, s->DatasetProcedure);
    // The shared dataset holds the single step written just before.
    EXPECT_EQ(s->DatasetProcedure->RecordCount(), 1);

    // A step added in the editor and saved shows in the view at once, as its second card.
    const auto shownCards = [v] {
        return std::count_if(v->RecordPanelList.begin(), v->RecordPanelList.end(),
                             [](const QWidget *card) { return Shown(card); });
    };
    EXPECT_EQ(shownCards(), 1);
    // The step is appended to the editor's own dataset and posted. After Save, the screen's
    // dataset and the view both show two steps.
    TClientDataSet &edit = *editor->DatasetProcedureEdit;
    edit.Append();
    edit.FieldByName(u"AuditorNo").SetAsInteger(Employee3);
    edit.FieldByName(u"AuditorName").SetAsString(QStringLiteral("李梅"));
    edit.FieldByName(u"AuditProcedureTypeNo").SetAsInteger(1);
    edit.FieldByName(u"AuditProcedureTypeName").SetAsString(QStringLiteral("部门审批"));
    edit.Post();
    editor->btnSave->click();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(s->DatasetProcedure->RecordCount(), 2);
    EXPECT_EQ(shownCards(), 2);
    ASSERT_GE(v->AuditorControlList.size(), 2u);
    EXPECT_EQ(v->AuditorControlList[1]->text(), QStringLiteral("李梅"));

    // No order, no procedure.
    EXPECT_FALSE(OpenOrderAuditProcedure(*s, module(PlanOrder), 0));
    EXPECT_FALSE(OpenApprovalView(*s, module(PlanOrder), 0));
    EXPECT_FALSE(OpenProcedureEditor(*s, module(PlanOrder), *s->DatasetProcedure, 0));
}

TEST_F(ApprovalViewE2E, ApprovingStoresTheStepClosesTheViewAndHandsTheOrderToTheNextAuditor)
{
    SetSteps({{Wang, 1, true, "2024-06-18 09:00:00"},
              {Employee3, 1, true, "2024-06-18 10:00:00"},
              {Admin, 2, false},
              {Wang, 3, false}});
    // Before approving, the pending step is the administrator's third, so employee 2, who owns the
    // fourth, has nothing waiting.
    ASSERT_FALSE(PendingFor(Wang).contains(WaitingPlanNo));
    TfrmOrderAuditProcedureAudit *v = PressApproval();
    ASSERT_NE(v, nullptr);
    // The surrounding spaces are dropped before storing, as the AuditRemark query below shows.
    v->MemoRemark->setPlainText(QStringLiteral("  价格已核  "));
    v->btnApprove->click();
    EXPECT_FALSE(v->isVisible());
    // No message box: success shows only as a floating message led by the step type's name.
    EXPECT_TRUE(driver.Messages.empty()) << SeenMessages();
    EXPECT_TRUE(floatMessages.contains(Tx(u"财务审批") + QStringLiteral("：") + Tx(u"成功。")))
        << floatMessages.join(u'|').toStdString();
    // Only the third step's flag changes.
    EXPECT_EQ(StoredSteps(), QStringLiteral("2:1 3:1 1:1 2:0"));
    EXPECT_EQ(
        Query(QStringLiteral("select AuditRemark from OrderAuditProcedure where OrderNo=%1 and SerialNo=3")
                  .arg(WaitingPlanNo)),
        QStringLiteral("价格已核"));
    // Compared to the minute, the first 16 characters, since the stored time comes from the
    // server's clock.
    EXPECT_EQ(
        Query(QStringLiteral("select AuditDate from OrderAuditProcedure where OrderNo=%1 and SerialNo=3")
                  .arg(WaitingPlanNo))
            .left(16),
        OrderTestServerClock.left(16));
    // Each approval also adds a row to the record table with its auditor and flag.
    EXPECT_EQ(
        Query(QStringLiteral("select count(*) from OrderAuditProcedureRecord where OrderNo=%1 and SerialNo=3 "
                             "and AuditorNo=1 and AuditFlag=1")
                  .arg(WaitingPlanNo)),
        QStringLiteral("1"));
    // The screen reloaded its steps; the next auditor finds the order in his list.
    ASSERT_TRUE(screen);
    // MoveBy(2) from the first row lands on SerialNo 3, the step just approved.
    screen->DatasetProcedure->First();
    screen->DatasetProcedure->MoveBy(2);
    EXPECT_TRUE(screen->DatasetProcedure->FieldByName(QStringLiteral("AuditFlag")).AsBoolean());
    EXPECT_TRUE(PendingFor(Wang).contains(WaitingPlanNo));
    EXPECT_FALSE(PendingFor(Admin).contains(WaitingPlanNo));
}

TEST_F(ApprovalViewE2E, RejectingSendsTheProcedureBackOneStepToItsAuditor)
{
    SetSteps({{Wang, 1, true, "2024-06-18 09:00:00"},
              {Employee3, 1, true, "2024-06-18 10:00:00"},
              {Admin, 2, false},
              {Wang, 3, false}});
    TfrmOrderAuditProcedureAudit *v = PressApproval();
    ASSERT_NE(v, nullptr);
    v->MemoRemark->setPlainText(QStringLiteral("数量有误"));
    v->btnReject->click();
    EXPECT_FALSE(v->isVisible());
    EXPECT_TRUE(floatMessages.contains(Tx(u"驳回") + QStringLiteral("：") + Tx(u"成功。")));
    // Rejecting resets both the rejecting step and the one before it, so the second step waits for
    // employee 3 again.
    EXPECT_EQ(StoredSteps(), QStringLiteral("2:1 3:0 1:0 2:0"));
    // The rejecter and remark are stored on the step sent back, SerialNo 2, not on the rejecting
    // one.
    EXPECT_EQ(
        Query(QStringLiteral("select RejectEmployeeNo || ' ' || RejectRemark from OrderAuditProcedure where "
                             "OrderNo=%1 and SerialNo=2")
                  .arg(WaitingPlanNo)),
        QStringLiteral("1 数量有误"));
    EXPECT_TRUE(PendingFor(Employee3).contains(WaitingPlanNo));
    EXPECT_FALSE(PendingFor(Admin).contains(WaitingPlanNo));

    // The view of the reloaded screen shows the second step's approval, then its rejection.
    v = PressApproval();
    ASSERT_NE(v, nullptr);
    const QString history = v->RemarkControlList[1]->toPlainText();
    EXPECT_TRUE(
        history.startsWith(QStringLiteral("\n【") + Tx(u"批准") + QStringLiteral("】2024-06-18 10:00:00")))
        << history.toStdString();
    EXPECT_TRUE(
        history.contains(QStringLiteral("\n【") + Tx(u"驳回") + QStringLiteral("】") + EmployeeName(Admin)))
        << history.toStdString();
    // The turn now belongs to employee 3.
    EXPECT_FALSE(v->IsCurrentEmployeesTurn());
}

TEST_F(ApprovalViewE2E, WithdrawingAnApprovalRedrawsTheViewWhichStaysOpen)
{
    // The administrator approved the only approved step, so he is the latest approver and may
    // withdraw.
    SetSteps({{Admin, 1, true, "2024-06-18 09:00:00"}, {Wang, 2, false}});
    ASSERT_TRUE(PendingFor(Wang).contains(WaitingPlanNo));
    TfrmOrderAuditProcedureAudit *v = PressApproval();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(Shown(v->btnCancelApprove));
    v->btnCancelApprove->click();
    EXPECT_TRUE(driver.Messages.empty()) << SeenMessages();
    // The success message is led by the withdraw button's own caption.
    EXPECT_TRUE(floatMessages.contains(v->btnCancelApprove->text() + QStringLiteral("：") + Tx(u"成功。")));
    // Withdrawing resets the first step's flag and clears its AuditDate.
    EXPECT_EQ(StoredSteps(), QStringLiteral("1:0 2:0"));
    EXPECT_EQ(
        Query(QStringLiteral("select ifnull(AuditDate, 'null') from OrderAuditProcedure where OrderNo=%1 and "
                             "SerialNo=1")
                  .arg(WaitingPlanNo)),
        QStringLiteral("null"));
    // Redrawn from the reloaded screen: the first card waits for the administrator again.
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->ApprovalPendingControl->x(), v->RecordPanelList[0]->geometry().right() + 1 - 32);
    EXPECT_TRUE(v->IsCurrentEmployeesTurn());
    EXPECT_FALSE(Shown(v->btnCancelApprove));
    EXPECT_FALSE(Shown(v->AuditFlagControlList[0]));
    EXPECT_TRUE(PendingFor(Admin).contains(WaitingPlanNo));
    EXPECT_FALSE(PendingFor(Wang).contains(WaitingPlanNo));
}

TEST_F(ApprovalViewE2E, RefusalsAndAStoppedServerShowAnErrorAndTheViewStays)
{
    SetSteps({{Admin, 1, true, "2024-06-18 09:00:00"}, {Admin, 2, false}});
    TfrmOrderAuditProcedureAudit *v = PressApproval();
    ASSERT_NE(v, nullptr);

    // Meanwhile the step was approved elsewhere, and so was a new one of Wang's: the step
    // waiting now is employee 3's, and Wang approved last.
    Exec(QStringLiteral(
             "insert into OrderAuditProcedure(ModuleNo, OrderNo, SerialNo, AuditorNo, AuditFlag, AuditDate, "
             "EditDate) values(%1, %2, 3, 2, 1, '2024-06-20 09:40:00', '2024-06-20 09:00:00');"
             "insert into OrderAuditProcedure(ModuleNo, OrderNo, SerialNo, AuditorNo, AuditFlag, EditDate) "
             "values(%1, %2, 4, 3, 0, '2024-06-20 09:00:00');"
             "update OrderAuditProcedure set AuditFlag=1, AuditDate='2024-06-20 09:30:00' where OrderNo=%2 "
             "and SerialNo=2")
             .arg(ModuleNo())
             .arg(WaitingPlanNo));
    // The view still holds its old load, with step 2 waiting for the administrator; the stored
    // rows now say otherwise, and the approval is refused.
    v->btnApprove->click();
    // Exactly one box, the refusal, and the stored flags stay as the script left them.
    ASSERT_EQ(driver.Messages.size(), 1u) << SeenMessages();
    EXPECT_EQ(driver.Messages[0].title,
              GetInterfaceHintTextByCode(ctx().Call, QStringLiteral("RightHint_NoOperationRight")));
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(StoredSteps(), QStringLiteral("1:1 1:1 2:1 3:0"));

    // And the administrator is no longer the latest approver.
    driver.Messages.clear();
    // The withdraw button is still shown from the old load, but SerialNo 3, approved by employee
    // 2, is now the latest approval, so this call is refused too.
    v->btnCancelApprove->click();
    ASSERT_EQ(driver.Messages.size(), 1u) << SeenMessages();
    EXPECT_EQ(driver.Messages[0].title,
              GetInterfaceHintTextByCode(ctx().Call, QStringLiteral("RightHint_NoOperationRight")));
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(StoredSteps(), QStringLiteral("1:1 1:1 2:1 3:0"));

    // The server is gone: the call's box, then the view's error; nothing changes.
    driver.Messages.clear();
    server->Kill();
    v->btnReject->click();
    // Only the last box is checked, the network error; other boxes may come before it.
    ASSERT_FALSE(driver.Messages.empty());
    EXPECT_EQ(driver.Messages.back().title,
              GetInterfaceHintText(ctx().Call, ctx().Call.NetworkConnectionErrorHintNo));
    EXPECT_TRUE(v->isVisible());
    // No floating message may report success.
    for (const QString &m : floatMessages)
        EXPECT_FALSE(m.endsWith(Tx(u"成功。"))) << m.toStdString();
}

TEST_F(ApprovalViewE2E, AScreenBeingEditedKeepsItsEditsAndTheViewGoesAfterAWithdrawal)
{
    SetSteps({{Admin, 1, true, "2024-06-18 09:00:00"}, {Admin, 2, false}, {Wang, 3, false}});
    TfrmOrderAuditProcedureAudit *v = PressApproval();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(ShownAndEnabled(screen->btnEdit));
    // The screen enters editing; the approval actions below must leave its edits in place.
    screen->btnEditClick();
    ASSERT_TRUE(screen->OrderIsInEditing());
    const QString remarkField = QStringLiteral("ContactPerson");
    ASSERT_NE(screen->dtsMain->FindField(remarkField), nullptr);
    // ContactPerson serves as the edited field; the assertion above makes sure the main dataset
    // has it.
    SetMaster(*screen, remarkField, QStringLiteral("正在修改"));

    // Withdraws the administrator's approval of step 1, the latest one.
    v->btnCancelApprove->click();
    EXPECT_EQ(StoredSteps(), QStringLiteral("1:0 1:0 2:0"));
    // Instead of reloading, the screen shows its in-editing hint.
    EXPECT_TRUE(floatMessages.contains(InEditingHint(*screen))) << floatMessages.join(u'|').toStdString();
    EXPECT_TRUE(screen->OrderIsInEditing());
    EXPECT_EQ(Master(*screen, remarkField), QStringLiteral("正在修改"));
    EXPECT_FALSE(v->isVisible()) << "its steps are those of the last load";

    // Approving from the view while the screen is still being edited (opened as before the
    // editing; it shows the screen's last load): stored, the edits stay.
    ASSERT_TRUE(OpenApprovalView(*screen, module(PlanOrder), WaitingPlanNo));
    v = ExistingOrderAuditProcedureView();
    ASSERT_TRUE(v && v->isVisible());
    ASSERT_TRUE(Shown(v->btnApprove));
    SetMaster(*screen, remarkField, QStringLiteral("又改了"));
    floatMessages.clear();
    v->btnApprove->click();
    // The stored rows show the first step approved again, although the view drew the second as
    // pending.
    EXPECT_EQ(StoredSteps(), QStringLiteral("1:1 1:0 2:0"));
    EXPECT_TRUE(floatMessages.contains(InEditingHint(*screen)));
    EXPECT_EQ(Master(*screen, remarkField), QStringLiteral("又改了"));
    EXPECT_TRUE(screen->OrderIsInEditing());
}

TEST_F(ApprovalViewE2E, TheRecordsLinkListsTheApprovalsInTheDataGridViewer)
{
    SetSteps({{Wang, 1, true, "2024-06-18 09:00:00"}, {Admin, 2, false}});
    TfrmOrderAuditProcedureAudit *v = PressApproval();
    ASSERT_NE(v, nullptr);
    // The approval adds a record row and closes the view, so the view is opened again.
    v->btnApprove->click();
    v = PressApproval();
    ASSERT_NE(v, nullptr);
    // Calls the handler behind the records link directly.
    v->btnOpenDetailOnClick();
    TfrmShowDataGrid *grid = ShowDataGridForm();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->windowTitle(), QStringLiteral("【") + Tx(u"审核") + QStringLiteral("】") + Tx(u"记录"));
    const int stored =
        Query(QStringLiteral("select count(*) from OrderAuditProcedureRecord where OrderNo=%1 and "
                             "ModuleNo=%2")
                  .arg(WaitingPlanNo)
                  .arg(ModuleNo()))
            .toInt();
    EXPECT_GE(stored, 2);
    // The grid lists every record row stored for this order and module.
    EXPECT_EQ(grid->DatasetBase->RecordCount(), stored);
    EXPECT_NE(grid->DatasetBase->FindField(QStringLiteral("AuditorName")), nullptr) << "the display column";
    grid->close();
}

// The pending-approvals window, a click on the order's approval type, the real order screen
// of that order, its approval button, the view; after the approval the next load drops the
// order and the badge falls.
class PendingToApprovalE2E : public ApprovalViewE2E {};

TEST_F(PendingToApprovalE2E, AClickInThePendingListOpensTheOrdersViewAndAnApprovalDropsTheRow)
{
    // The pending window is looked up among the top-level widgets; if there are several, the last
    // one found is kept.
    TfrmMyPendingAuditProcedureOrder *w = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TfrmMyPendingAuditProcedureOrder *>(top))
            w = f;
    ASSERT_NE(w, nullptr);
    TClientDataSet &rows = *w->DatasetAuditProcedurePending;
    // Reads the rows the grid currently shows by view index, so a row dropped locally is missing
    // before any reload.
    const auto orderNos = [&rows] {
        QList<qint64> out;
        const int column = rows.FieldByName(QStringLiteral("OrderNo")).Index();
        for (int i = 0; i < rows.ViewCount(); ++i)
            out << rows.ValueAt(i, column).toLongLong();
        return out;
    };
    // The main window's badge holds the pending count as text.
    const auto badge = [this] { return main->Label_MyPendingAuditProcedureOrder_Count->text(); };
    w->btnRefreshClick();
    ASSERT_TRUE(orderNos().contains(WaitingPlanNo));
    const int before = int(orderNos().size());
    EXPECT_EQ(badge(), QString::number(before));
    SaveScreenshot(w, QStringLiteral("pending_approvals"));

    const int row = int(orderNos().indexOf(WaitingPlanNo));
    // A click on the type column of the order's row opens the real order screen and its approval
    // view.
    emit w->gridData->clicked(
        w->gridData->model()->index(row, rows.FieldByName(QStringLiteral("AuditProcedureTypeName")).Index()));
    auto *order = qobject_cast<TfrmBaseOrder *>(ctx().Forms->FindFormByName(PlanOrder));
    ASSERT_NE(order, nullptr) << "the real order screen";
    EXPECT_EQ(Master(*order, QStringLiteral("OrderNo")), QString::number(WaitingPlanNo));
    TfrmOrderAuditProcedureAudit *v = ExistingOrderAuditProcedureView();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->OrderForm, order);
    EXPECT_EQ(v->OrderNo, WaitingPlanNo);
    // The clicked row is dropped locally at once and the badge lowered by one, without a reload.
    EXPECT_FALSE(orderNos().contains(WaitingPlanNo)) << "off the list until the next load";
    EXPECT_EQ(badge(), QString::number(before - 1));

    // Still pending: the next load brings it back; approved: it stays away.
    w->btnRefreshClick();
    EXPECT_TRUE(orderNos().contains(WaitingPlanNo));
    ASSERT_TRUE(v->IsCurrentEmployeesTurn());
    v->btnApprove->click();
    EXPECT_FALSE(v->isVisible());
    // After the approval the reload leaves the order out, and the badge stays one below the
    // starting count.
    w->btnRefreshClick();
    EXPECT_FALSE(orderNos().contains(WaitingPlanNo));
    EXPECT_EQ(badge(), QString::number(before - 1));
}

} // namespace
