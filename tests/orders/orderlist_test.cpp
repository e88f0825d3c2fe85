// The order screen's list and the opening of one order, end to end over the demo account set
// on the real stand-in: the list with and without its detail rows, the local filter that asks
// the server nothing and leaves out a value its field cannot hold, the double click, the
// navigation under the audit filter and for a retail clerk, the approval and print captions,
// the zero-quantity rows before and after the audit, and a load that fails and changes
// nothing.
//
// Where the screen's own construction is not there to build the list page and the one-order
// page, the test builds the few controls these routines use as the builders make them.
#include "foundation/datasetfunctions.h"
#include "foundation/fieldfunctions.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/controlhelpers.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/servercacheserver.h"
#include "metadata/core/modulefieldregistry.h"
#include "orders/screen/clientorder.h"
#include "orders/approvals/orderauditsteps.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/recordset.h"
#include "platform/stringlist.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/dbgrideh.h"
#include "server/ordercalls.h"
#include "shell/baseform/baseformservices.h"
#include "shell/fieldcontrols/modulefieldcontrols.h"
#include "shell/grids/modulegrid.h"
#include "shell/search/fieldcontrolroutines.h"
#include "shell/search/searchcondition.h"
#include "shell/shelltext.h"
#include "tests/orders/orderscreenparts.h"
#include "tests/orders/ordertesting.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QSet>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The demo purchase plan orders (generated seed): the first audited, printed once, its three
// approval steps approved, ten detail rows; the second not audited, never printed, its
// second step waiting for the administrator, eight detail rows.
constexpr qint64 AuditedPlanOrder = 2406030001;
constexpr qint64 WaitingPlanOrder = 2406190001;
constexpr int AuditedPlanOrderRows = 10;
constexpr int WaitingPlanOrderRows = 8;
// The third, audited and received in full: the parent of supplier S005's two receipts.
constexpr qint64 ReceivedPlanOrder = 2406140001;
constexpr int PlanOrderCount = 3;
// The demo retail order, made by employee 8.
constexpr qint64 RetailOrder = 2406150001;
constexpr int RetailClerk = 8;

const QString PlanOrderCode = QStringLiteral("frmPurchasePlanOrder");

// Answers the order loads with a damaged reply: the real answer cut in half.
class TDamagingCacheServer final : public TCacheServer {
public:
    explicit TDamagingCacheServer(TCacheServer &real) : m_real(real) {}
    bool GetModuleTableData(int moduleNo, const QString &where, TClientDataSet &target) override
    {
        return m_real.GetModuleTableData(moduleNo, where, target);
    }
    bool GetModuleSqlFieldData(int moduleNo, int tableNo, const QString &where, const QString &groupBy,
                               const QString &fieldList, const QString &orderBy, TPacketVariant &packet) override
    {
        return m_real.GetModuleSqlFieldData(moduleNo, tableNo, where, groupBy, fieldList, orderBy, packet);
    }
    void GetModuleDataAndRefData(int moduleNo, bool syncSelf, const QString &stampList, const QString &where,
                                 const QString &groupBy, const QString &fieldList, const QString &orderBy,
                                 TPacketVariant &packet) override
    {
        m_real.GetModuleDataAndRefData(moduleNo, syncSelf, stampList, where, groupBy, fieldList, orderBy, packet);
    }
    void GetOrderModuleDataAndRefData(int moduleNo, bool syncSelf, qint64 orderNo, const QString &stampList,
                                      const QString &where, const QString &groupBy, const QString &fieldList,
                                      const QString &orderBy, TPacketVariant &packet) override
    {
        m_real.GetOrderModuleDataAndRefData(moduleNo, syncSelf, orderNo, stampList, where, groupBy, fieldList,
                                            orderBy, packet);
        if (packet)
            packet = packet->left(packet->size() / 2);
    }
    bool SyncModuleTable(int moduleNo, const QString &stamp, qint32 &index, TPacketVariant &packet) override
    {
        return m_real.SyncModuleTable(moduleNo, stamp, index, packet);
    }
    bool SyncModuleRefTableList(int moduleNo, int tableNo, const QString &stampList, qint32 &index,
                                TPacketVariant &packet) override
    {
        return m_real.SyncModuleRefTableList(moduleNo, tableNo, stampList, index, packet);
    }
    TPacketVariant GetSystemData(const QString &moduleCode) override { return m_real.GetSystemData(moduleCode); }

private:
    TCacheServer &m_real;
};

class OrderListTest : public TOrderScreenFixture {
protected:
    void SetUp() override
    {
        TOrderScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        Start();
    }

    QString databaseFile() const
    {
        return QDir(server->DataFolder())
            .filePath(QStringLiteral("accountset-%1.sqlite").arg(env->context.Call.UserDatabaseCode));
    }
    void exec(const QString &sql)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(databaseFile().toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        char *error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "") << " in " << sql.toStdString();
        sqlite3_free(error);
        sqlite3_close(db);
    }
    // The first column of the first row, as text; empty when there is none.
    QString query(const QString &sql)
    {
        sqlite3 *db = nullptr;
        QString text;
        if (sqlite3_open(databaseFile().toUtf8().constData(), &db) == SQLITE_OK) {
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK &&
                sqlite3_step(stmt) == SQLITE_ROW)
                text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return text;
    }
    // A copy of a demo order (master and detail) under another number, with changed master
    // columns ("CreatorNo=2").
    void copyOrder(const QString &table, qint64 from, qint64 to, const QString &changes = QString())
    {
        QString sql = QStringLiteral("create temp table m as select * from %1 where OrderNo=%2;"
                                     "update m set OrderNo=%3%4;"
                                     "insert into %1 select * from m; drop table m;")
                          .arg(table)
                          .arg(from)
                          .arg(to)
                          .arg(changes.isEmpty() ? QString() : u',' + changes);
        sql += QStringLiteral("create temp table d as select * from %1Detail where OrderNo=%2;"
                              "update d set OrderNo=%3; insert into %1Detail select * from d; drop table d;")
                   .arg(table)
                   .arg(from)
                   .arg(to);
        exec(sql);
    }

    // The screen of the module with its list page and one-order page (kept for the tear-down).
    TfrmBaseOrder *screen(const QString &code)
    {
        TfrmBaseOrder *s = MakeOrderScreenWithPages(ctx(), code);
        screens << QPointer<TfrmBaseOrder>(s);
        return s;
    }

    // The list's rows of each order number (the view, as filtered).
    static QMap<qint64, int> rowsPerOrder(const TfrmBaseOrder &s)
    {
        QMap<qint64, int> rows;
        const int column = s.dtsOrderList->FieldDefs().IndexOf(QStringLiteral("OrderNo"));
        for (int pos = 0; column >= 0 && pos < s.dtsOrderList->ViewCount(); ++pos)
            ++rows[s.dtsOrderList->TextAt(pos, column).toLongLong()];
        return rows;
    }
    static qint64 openOrder(const TfrmBaseOrder &s)
    {
        if (!s.dtsMain || !s.dtsMain->Active() || s.dtsMain->IsEmpty())
            return 0;
        return s.dtsMain->FieldByName(QStringLiteral("OrderNo")).AsString().toLongLong();
    }
    // The plain text search input of the field (not a range, not a button edit).
    static QLineEdit *searchEdit(const TfrmBaseOrder &s, const QString &fieldName)
    {
        for (QLineEdit *edit :
             s.pnlOrderListSearchControl->findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly)) {
            TModuleFieldClass *field = nullptr;
            if (qobject_cast<TButtonEdit *>(edit) || !GetControlModuleField(edit, field) || !field)
                continue;
            if (field->FieldName == fieldName || field->FieldName.endsWith(u'.' + fieldName))
                return edit;
        }
        return nullptr;
    }
    // Whether the stand-in answers the navigation call; asked once, no box left open.
    bool navigationServed()
    {
        const size_t before = driver.Messages.size();
        const qint64 first =
            CallServerGetNavigateOrderNo(ctx().Call, module(PlanOrderCode).ModuleNo, 0, 1, 0, 0, QString());
        return first > 0 && driver.Messages.size() == before;
    }
};

// ---- the list ----------------------------------------------------------------------------------

TEST_F(OrderListTest, TheListShowsOneRowPerDetailRowWhenTickedAndOneRowPerOrderOtherwise)
{
    TfrmBaseOrder *s = screen(PlanOrderCode);
    ASSERT_NE(s->MP, nullptr);
    ASSERT_NE(s->dtsOrderList, nullptr);
    // The demo month is searched: both demo plan orders fall in June 2024.
    s->ckbOrderListShowDetail->setChecked(true);
    s->btnSearchOrderListClick();
    ASSERT_TRUE(s->dtsOrderList->Active());
    const QMap<qint64, int> detailRows = rowsPerOrder(*s);
    EXPECT_EQ(detailRows.value(AuditedPlanOrder), AuditedPlanOrderRows);
    EXPECT_EQ(detailRows.value(WaitingPlanOrder), WaitingPlanOrderRows);

    s->ckbOrderListShowDetail->setChecked(false);
    s->btnSearchOrderListClick();
    const QMap<qint64, int> orderRows = rowsPerOrder(*s);
    EXPECT_EQ(orderRows.value(AuditedPlanOrder), 1);
    EXPECT_EQ(orderRows.value(WaitingPlanOrder), 1);
    EXPECT_EQ(orderRows.keys(), detailRows.keys()) << "the same orders either way";
}

TEST_F(OrderListTest, AnEmptyListIsANormalStateWithoutMessage)
{
    TfrmBaseOrder *s = screen(PlanOrderCode);
    ASSERT_NE(s->dtsOrderList, nullptr);
    // No order in 2023.
    QList<TDateTimeEditEh *> dates;
    for (TDateTimeEditEh *date :
         s->pnlOrderListSearchControl->findChildren<TDateTimeEditEh *>(QString(), Qt::FindDirectChildrenOnly)) {
        TModuleFieldClass *field = nullptr;
        if (GetControlModuleField(date, field) && field && field->FieldName.endsWith(QStringLiteral("OrderDate")))
            dates << date;
    }
    ASSERT_EQ(dates.size(), 2);
    SetControlValue(dates[0], QStringLiteral("2023-01-01"), false);
    SetControlValue(dates[1], QStringLiteral("2023-01-31"), false);
    s->btnSearchOrderListClick();
    ASSERT_TRUE(s->dtsOrderList->Active());
    EXPECT_TRUE(s->dtsOrderList->IsEmpty());
    EXPECT_TRUE(driver.Messages.empty());
    // Typing into the empty list filters nothing and says nothing.
    if (QLineEdit *edit = searchEdit(*s, QStringLiteral("OrderNo")))
        edit->setText(QStringLiteral("24"));
    EXPECT_TRUE(driver.Messages.empty());
}

TEST_F(OrderListTest, TypingFiltersTheLoadedListWithoutAServerCall)
{
    TfrmBaseOrder *s = screen(PlanOrderCode);
    ASSERT_NE(s->dtsOrderList, nullptr);
    s->ckbOrderListShowDetail->setChecked(false);
    s->btnSearchOrderListClick();
    ASSERT_EQ(rowsPerOrder(*s).size(), PlanOrderCount);
    QLineEdit *edit = searchEdit(*s, QStringLiteral("OrderNo"));
    if (!edit)
        GTEST_SKIP() << "the list module offers no plain order-number search";
    const qint64 calls = server->ExecutedCalls();
    // The control's change handler filters as the user types.
    edit->setText(QString::number(WaitingPlanOrder));
    EXPECT_EQ(rowsPerOrder(*s).keys(), QList<qint64>{WaitingPlanOrder});
    edit->clear();
    EXPECT_EQ(rowsPerOrder(*s).size(), PlanOrderCount) << "an empty control takes its term away";
    EXPECT_EQ(server->ExecutedCalls(), calls) << "the local filter asks the server nothing";
}

TEST_F(OrderListTest, AValueItsFieldCannotHoldIsLeftOutWhileTypedAndRefusedOnceBySearch)
{
    TfrmBaseOrder *s = screen(PlanOrderCode);
    ASSERT_NE(s->dtsOrderList, nullptr);
    s->ckbOrderListShowDetail->setChecked(false);
    s->btnSearchOrderListClick();
    ASSERT_EQ(rowsPerOrder(*s).size(), PlanOrderCount);
    QLineEdit *edit = searchEdit(*s, QStringLiteral("OrderNo"));
    if (!edit)
        GTEST_SKIP() << "the list module offers no plain order-number search";
    const TField *orderNo = s->dtsOrderList->FindField(QStringLiteral("OrderNo"));
    ASSERT_NE(orderNo, nullptr);
    ASSERT_NE(orderNo->DataType(), TFieldType::WideString) << "the order number is a number column";
    const qint64 calls = server->ExecutedCalls();

    // Each keystroke of a text that is no number: no box, the control marked and left out.
    for (const QString &typed : {QStringLiteral("2"), QStringLiteral("24x"), QStringLiteral("24xy")}) {
        SCOPED_TRACE(typed.toStdString());
        edit->setText(typed);
    }
    EXPECT_TRUE(driver.Messages.empty());
    EXPECT_TRUE(IsUnfitSearchControlMarked(edit));
    EXPECT_EQ(rowsPerOrder(*s).size(), PlanOrderCount) << "the unfit control is left out of the filter";

    // The search refuses it with one message and keeps the list.
    s->btnSearchOrderListClick();
    ASSERT_TRUE(RunUntil([&] { return !driver.Messages.empty(); }));
    EXPECT_EQ(driver.Messages.size(), 1u);
    EXPECT_NE(driver.Messages.front().title.indexOf(QStringLiteral("24xy")), -1) << driver.Messages.front().title.toStdString();
    EXPECT_EQ(rowsPerOrder(*s).size(), PlanOrderCount);
    EXPECT_EQ(server->ExecutedCalls(), calls);

    // A number again fits: the mark goes and the control filters.
    edit->setText(QString::number(AuditedPlanOrder));
    EXPECT_FALSE(IsUnfitSearchControlMarked(edit));
    EXPECT_EQ(rowsPerOrder(*s).keys(), QList<qint64>{AuditedPlanOrder});
}

// ---- double click ------------------------------------------------------------------------------

TEST_F(OrderListTest, ADoubleClickOpensTheRecordItsCellRefersToOrElseTheRowsOrder)
{
    TfrmBaseOrder *s = screen(PlanOrderCode);
    ASSERT_NE(s->dtsOrderList, nullptr);
    s->ckbOrderListShowDetail->setChecked(false);
    s->btnSearchOrderListClick();
    TDBGridEh *grid = s->dbgOrderList;
    const TModuleFieldRegistry &fields = ctx().Metadata.Fields;
    const auto doubleClick = [&](qint64 row, const QString &fieldName) {
        ASSERT_TRUE(s->dtsOrderList->Locate(QStringLiteral("OrderNo"), QVariant(row)));
        const int column = grid->findColumn(fieldName);
        ASSERT_GE(column, 0) << fieldName.toStdString();
        grid->setCurrentIndex(grid->model()->index(s->dtsOrderList->CurrentViewPos(), grid->fieldIndexOfColumn(column)));
        s->dbgOrderListDblClick();
    };

    // The demo list's fields name their own module as source but no key into it: the row's
    // order opens here.
    doubleClick(WaitingPlanOrder, QStringLiteral("SupplierName"));
    EXPECT_EQ(openOrder(*s), WaitingPlanOrder);
    EXPECT_EQ(s->strBasePrivateKeyFieldValue, QString::number(WaitingPlanOrder));

    // A column whose field refers, by a key column of the list, to a record of another module
    // (as report rows of several modules do): that module's screen opens at the key, and this
    // screen keeps its order.
    TModuleFieldClass *orderNo = fields.GetModuleField(s->OrderListModule->ModuleNo, 1, QStringLiteral("OrderNo"));
    ASSERT_NE(orderNo, nullptr);
    const TModuleClass &purchase = module(QStringLiteral("frmPurchaseOrder"));
    const int source = orderNo->SourceModuleNo;
    const QString key = orderNo->KeyFieldToSourceModule;
    orderNo->SourceModuleNo = purchase.ModuleNo;
    orderNo->KeyFieldToSourceModule = QStringLiteral("OrderNo");
    doubleClick(AuditedPlanOrder, QStringLiteral("OrderNo"));
    orderNo->SourceModuleNo = source;
    orderNo->KeyFieldToSourceModule = key;
    TModuleForm *opened = ctx().Forms->FindFormByName(purchase.ModuleCode);
    ASSERT_NE(opened, nullptr);
    if (auto *placeholder = qobject_cast<TfrmPlaceholderScreen *>(opened)) {
        EXPECT_EQ(placeholder->LastKeyValue, QString::number(AuditedPlanOrder));
    } else if (auto *order = qobject_cast<TfrmBaseOrder *>(opened)) {
        EXPECT_EQ(order->MP, &purchase);
    }
    EXPECT_EQ(openOrder(*s), WaitingPlanOrder);
}

// ---- opening: captions, zero quantities, failures ----------------------------------------------

TEST_F(OrderListTest, ThePrintButtonTellsThePrintedCountAndKeepsItsShortcutPart)
{
    exec(QStringLiteral("update PurchasePlanOrder set PrintedCount=2 where OrderNo=%1").arg(AuditedPlanOrder));
    TfrmBaseOrder *s = screen(PlanOrderCode);
    ASSERT_NE(s->btnPrint, nullptr);
    s->btnPrint->setText(Tx(u"打印") + QStringLiteral(" (F5)"));
    const QString printedTwice = Tx(u"已打印") + QStringLiteral("(2) (F5)");
    const QString neverPrinted = Tx(u"打印") + QStringLiteral(" (F5)");
    struct TCase {
        qint64 order;
        QString caption;
    };
    // Any number of loads keep the suffix.
    for (const TCase &c : {TCase{AuditedPlanOrder, printedTwice}, TCase{WaitingPlanOrder, neverPrinted},
                           TCase{AuditedPlanOrder, printedTwice}, TCase{AuditedPlanOrder, printedTwice},
                           TCase{WaitingPlanOrder, neverPrinted}}) {
        SCOPED_TRACE(c.order);
        s->OpenOrderNo(QString::number(c.order));
        ASSERT_EQ(openOrder(*s), c.order);
        EXPECT_EQ(s->btnPrint->text(), c.caption);
    }
}

TEST_F(OrderListTest, TheAuditFlagControlIsRedOnPinkWhileTheOrderIsAudited)
{
    TfrmBaseOrder *s = screen(PlanOrderCode);
    ASSERT_NE(s->dtsMain, nullptr);
    TModuleFieldClass *flag = ctx().Metadata.Fields.GetModuleField(s->MP->ModuleNo, 1, s->MP->AuditFlagField);
    ASSERT_NE(flag, nullptr);
    QWidget *control = FindModuleFieldControl(s, *flag);
    ASSERT_NE(control, nullptr);
    struct TCase {
        qint64 order;
        QColor font;
        QColor background;
    };
    // $0000FF on $C8C8FF when audited; the window colour on the button face otherwise.
    for (const TCase &c : {TCase{AuditedPlanOrder, QColor(255, 0, 0), QColor(255, 200, 200)},
                           TCase{WaitingPlanOrder, ToQColor(TColors::Window), ToQColor(TColors::BtnFace)},
                           TCase{AuditedPlanOrder, QColor(255, 0, 0), QColor(255, 200, 200)}}) {
        SCOPED_TRACE(c.order);
        s->OpenOrderNo(QString::number(c.order));
        ASSERT_EQ(openOrder(*s), c.order);
        EXPECT_EQ(control->palette().color(QPalette::WindowText), c.font);
        EXPECT_EQ(control->palette().color(QPalette::Window), c.background);
    }
}

TEST_F(OrderListTest, TheApprovalButtonNamesTheApproverAnOrderWaitsFor)
{
    TfrmBaseOrder *s = screen(PlanOrderCode);
    ASSERT_NE(s->btnAuditProcedure, nullptr) << "the demo plan orders have an approval procedure";
    s->OpenOrderNo(QString::number(WaitingPlanOrder));
    ASSERT_EQ(openOrder(*s), WaitingPlanOrder);
    if (!s->DatasetProcedure->Active() || s->DatasetProcedure->FieldCount() == 0)
        GTEST_SKIP() << "the stand-in sends no approval steps with the order";
    const QString administrator = query(QStringLiteral("select EmployeeName from Employee where EmployeeNo=1"));
    ASSERT_FALSE(administrator.isEmpty());
    EXPECT_EQ(s->btnAuditProcedure->text(), Tx(u"审核流程") + QStringLiteral("\r\n") + administrator +
                                                 QStringLiteral("【") + Tx(u"待审批") + QStringLiteral("】"));
    s->OpenOrderNo(QString::number(AuditedPlanOrder));
    EXPECT_EQ(s->btnAuditProcedure->text(), Tx(u"审核流程")) << "every step approved";
}

TEST(OrderAuditSteps, APendingStepIsOneWhoseFlagIsNotSetAndTheWalkStopsOnIt)
{
    struct TCase {
        const char *name;
        std::vector<QVariant> flags;
        bool pending;
        int stopsAt; // record number
    };
    const TCase cases[] = {
        {"no steps", {}, false, 0},
        {"all approved", {true, true}, false, 0},
        {"the second waits", {true, false, false}, true, 2},
        {"an empty flag waits", {true, QVariant()}, true, 2},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet steps;
        steps.FieldDefs().Add(QStringLiteral("SerialNo"), TFieldType::Integer);
        steps.FieldDefs().Add(QStringLiteral("AuditFlag"), TFieldType::Boolean);
        steps.CreateDataSet();
        int serial = 0;
        for (const QVariant &flag : c.flags) {
            steps.Append();
            steps.FieldByName(QStringLiteral("SerialNo")).SetAsVariant(++serial);
            steps.FieldByName(QStringLiteral("AuditFlag")).SetAsVariant(flag);
            steps.Post();
        }
        EXPECT_EQ(HasPendingAuditStep(steps), c.pending);
        if (c.pending) {
            EXPECT_EQ(steps.RecNo(), c.stopsAt);
        }
    }
    TClientDataSet closed;
    EXPECT_FALSE(HasPendingAuditStep(closed));
}

TEST_F(OrderListTest, ZeroQuantityRowsHideAlwaysOrOnlyOnceTheOrderIsAudited)
{
    // The last row of each demo plan order carries no quantity.
    exec(QStringLiteral("update PurchasePlanOrderDetail set Quantity=0 where OrderNo in (%1,%2) and SerialNo="
                        "(select max(SerialNo) from PurchasePlanOrderDetail d "
                        "where d.OrderNo=PurchasePlanOrderDetail.OrderNo)")
             .arg(AuditedPlanOrder)
             .arg(WaitingPlanOrder));
    TfrmBaseOrder *s = screen(PlanOrderCode);
    ASSERT_NE(s->dtsDetail, nullptr);
    TModuleClass &m = *s->MP;
    ASSERT_FALSE(m.QuantityField.isEmpty());
    const bool always = m.FilterZeroQuantity;
    const bool afterAudit = m.FilterZeroQuantityAfterAudit;
    struct TCase {
        const char *name;
        bool always;
        bool afterAudit;
        qint64 order;
        int rows;
    };
    const TCase cases[] = {
        {"no rule: every row", false, false, AuditedPlanOrder, AuditedPlanOrderRows},
        {"always: audited", true, false, AuditedPlanOrder, AuditedPlanOrderRows - 1},
        {"always: not audited", true, false, WaitingPlanOrder, WaitingPlanOrderRows - 1},
        {"after the audit: audited", false, true, AuditedPlanOrder, AuditedPlanOrderRows - 1},
        {"after the audit: not audited", false, true, WaitingPlanOrder, WaitingPlanOrderRows},
        {"after the audit: audited again", false, true, AuditedPlanOrder, AuditedPlanOrderRows - 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        m.FilterZeroQuantity = c.always;
        m.FilterZeroQuantityAfterAudit = c.afterAudit;
        if (!c.always && !c.afterAudit)
            SetDataSetFilter(*s->dtsDetail, QString()); // without a rule the filter is left as it was
        s->OpenOrderNo(QString::number(c.order));
        ASSERT_EQ(openOrder(*s), c.order);
        EXPECT_EQ(s->dtsDetail->RecordCount(), c.rows);
        // A hidden row still counts: its serial number and its place in the mirror.
        const int all = c.order == AuditedPlanOrder ? AuditedPlanOrderRows : WaitingPlanOrderRows;
        EXPECT_EQ(s->OrderSerialNo, all);
        EXPECT_EQ(s->dtsDetailCopy->RecordCount(), all);
    }
    m.FilterZeroQuantity = always;
    m.FilterZeroQuantityAfterAudit = afterAudit;
}

TEST_F(OrderListTest, EachLoadSetsTheKeyTheSerialCounterTheReloadConditionAndTheMirror)
{
    TfrmBaseOrder *s = screen(PlanOrderCode);
    ASSERT_NE(s->dtsMain, nullptr);
    s->OpenOrderNo(QString::number(AuditedPlanOrder));
    ASSERT_EQ(openOrder(*s), AuditedPlanOrder);
    EXPECT_EQ(s->strBasePrivateKeyFieldValue, QString::number(AuditedPlanOrder));
    EXPECT_EQ(s->OrderSerialNo, AuditedPlanOrderRows);
    EXPECT_EQ(s->DetailReloadCondition, QStringLiteral(" b.OrderNo=%1").arg(AuditedPlanOrder));
    EXPECT_EQ(s->dtsDetailCopy->RecordCount(), AuditedPlanOrderRows);
    EXPECT_TRUE(s->MainOriginalData.has_value());
    EXPECT_TRUE(s->DetailOriginalData.has_value());
    EXPECT_FALSE(s->dtsMain->LogChanges());
    EXPECT_TRUE(s->dtsDetail->LogChanges());
    EXPECT_FALSE(s->dtsDetailCopy->LogChanges());
    EXPECT_EQ(s->dtsDetail->ChangeCount(), 0) << "filling the display columns is no edit";

    // The refresh button tells the load time in seconds in development mode only.
    const QString refresh = s->btnRefresh->text();
    EXPECT_FALSE(refresh.isEmpty());
    SetInDevelopmentMode(true);
    s->OpenOrderNo(QString::number(AuditedPlanOrder));
    SetInDevelopmentMode(false);
    bool seconds = false;
    EXPECT_GE(s->btnRefresh->text().toDouble(&seconds), 0.0);
    EXPECT_TRUE(seconds) << s->btnRefresh->text().toStdString();
    s->btnRefresh->setText(refresh);
    s->OpenOrderNo(QString::number(AuditedPlanOrder));
    EXPECT_EQ(s->btnRefresh->text(), refresh);

    // No number (or no number text) loads no order: empty sets of the module's structure.
    for (const QString &text : {QString(), QStringLiteral("abc")}) {
        SCOPED_TRACE(text.toStdString());
        s->OpenOrderNo(QString::number(AuditedPlanOrder));
        s->OpenOrderNo(text);
        EXPECT_TRUE(s->dtsMain->Active());
        EXPECT_TRUE(s->dtsMain->IsEmpty());
        EXPECT_TRUE(s->dtsDetail->IsEmpty());
        EXPECT_TRUE(s->strBasePrivateKeyFieldValue.isEmpty());
        EXPECT_EQ(s->OrderSerialNo, 0);
        EXPECT_EQ(s->DetailReloadCondition, QStringLiteral(" 1=2"));
    }
}

// The master and detail as loaded go with a save as the "original" of the order: whatever
// was edited, deleted or shown since the opening, they are the order's stored rows, and the
// next opening takes the next order's.
TEST_F(OrderListTest, TheRowsAsLoadedAreTheShownOrdersStoredRowsWhateverWasEdited)
{
    TfrmBaseOrder *s = screen(PlanOrderCode);
    ASSERT_NE(s->dtsMain, nullptr);
    ASSERT_FALSE(s->MP->QuantityField.isEmpty());
    ASSERT_FALSE(s->MP->PrintedCountField.isEmpty());
    const QString quantity = s->MP->QuantityField;
    const QString printed = s->MP->PrintedCountField;
    struct TStored {
        int rows;
        QString firstQuantity, printed;
    };
    const auto stored = [&](qint64 order) {
        return TStored{
            query(QStringLiteral("select count(*) from PurchasePlanOrderDetail where OrderNo=%1").arg(order))
                .toInt(),
            query(QStringLiteral(
                      "select %1 from PurchasePlanOrderDetail where OrderNo=%2 order by SerialNo limit 1")
                      .arg(quantity)
                      .arg(order)),
            query(
                QStringLiteral("select %1 from PurchasePlanOrder where OrderNo=%2").arg(printed).arg(order))};
    };
    const auto expectAsLoaded = [&](qint64 order) {
        const TStored want = stored(order);
        ASSERT_TRUE(s->MainOriginalData.has_value());
        ASSERT_TRUE(s->DetailOriginalData.has_value());
        TClientDataSet master, detail;
        master.SetData(*s->MainOriginalData);
        detail.SetData(*s->DetailOriginalData);
        ASSERT_EQ(master.RecordCount(), 1);
        EXPECT_EQ(master.FieldByName(QStringLiteral("OrderNo")).AsString(), QString::number(order));
        EXPECT_EQ(master.FieldByName(printed).AsFloat(), want.printed.toDouble());
        EXPECT_EQ(detail.RecordCount(), want.rows);
        detail.SetSortText(QStringLiteral("SerialNo"));
        detail.First();
        EXPECT_EQ(detail.FieldByName(quantity).AsFloat(), want.firstQuantity.toDouble());
        for (; !detail.Eof(); detail.Next())
            EXPECT_EQ(detail.FieldByName(QStringLiteral("OrderNo")).AsString(), QString::number(order));
    };

    s->OpenOrderNo(QString::number(WaitingPlanOrder));
    ASSERT_EQ(openOrder(*s), WaitingPlanOrder);
    ASSERT_EQ(stored(WaitingPlanOrder).rows, WaitingPlanOrderRows);
    // Edits of both sets after the opening: a changed count and quantity, a row gone.
    s->dtsMain->Edit();
    s->dtsMain->FieldByName(printed).SetAsInteger(7);
    PostIfEditing(*s->dtsMain); // the master's change rules may have posted it
    s->dtsDetail->SetSortText(QStringLiteral("SerialNo"));
    s->dtsDetail->First();
    s->dtsDetail->Edit();
    s->dtsDetail->FieldByName(quantity).SetAsFloat(stored(WaitingPlanOrder).firstQuantity.toDouble() + 5);
    PostIfEditing(*s->dtsDetail);
    s->dtsDetail->Last();
    s->dtsDetail->Delete();
    ASSERT_EQ(s->dtsDetail->RecordCount(), WaitingPlanOrderRows - 1);
    expectAsLoaded(WaitingPlanOrder);
    // Asked again it is the same packet.
    const QByteArray first = *s->DetailOriginalData;
    EXPECT_EQ(*s->DetailOriginalData, first);

    s->OpenOrderNo(QString::number(AuditedPlanOrder));
    ASSERT_EQ(openOrder(*s), AuditedPlanOrder);
    s->dtsDetail->First();
    s->dtsDetail->Delete();
    expectAsLoaded(AuditedPlanOrder);
}

// The detail, its mirror of previous values and the rows as loaded start as one set of rows
// that none of them copies; an edit of the detail must reach none of the other two. The
// master's sum of a summed field moves by the detail's new value less the mirror's previous
// one: were the mirror to see the edit, the sum would not move at all.
TEST_F(OrderListTest, AnEditedDetailRowReachesNeitherItsMirrorNorTheRowsAsLoaded)
{
    TfrmBaseOrder *s = screen(PlanOrderCode);
    ASSERT_NE(s->dtsMain, nullptr);
    const QString quantity = s->MP->QuantityField;
    ASSERT_EQ(quantity, QStringLiteral("Quantity"));
    s->OpenOrderNo(QString::number(WaitingPlanOrder));
    ASSERT_EQ(openOrder(*s), WaitingPlanOrder);
    const int column = s->dtsDetail->FieldDefs().IndexOf(quantity);
    ASSERT_GE(column, 0);
    EXPECT_TRUE(s->dtsDetailCopy->Storage().columns[size_t(column)].sharesBuffersWith(
        s->dtsDetail->Storage().columns[size_t(column)]))
        << "the mirror is no copy of the rows";

    // The seed: eight rows of 15, so the order's sum is 120 and its first row's quantity 15.
    const double storedSum =
        query(QStringLiteral("select SumQuantity from PurchasePlanOrder where OrderNo=%1").arg(WaitingPlanOrder))
            .toDouble();
    ASSERT_EQ(storedSum, 120.0);
    TField &sum = s->dtsMain->FieldByName(QStringLiteral("SumQuantity"));
    ASSERT_EQ(sum.AsFloat(), 120.0);
    const auto setFirstRow = [&](double value) {
        ASSERT_TRUE(s->dtsDetail->Locate(QStringLiteral("SerialNo"), QVariant(1)));
        s->dtsDetail->Edit();
        s->dtsDetail->FieldByName(quantity).SetAsFloat(value);
        PostIfEditing(*s->dtsDetail);
    };
    const auto mirrorOfFirstRow = [&] {
        EXPECT_TRUE(s->dtsDetailCopy->Locate(QStringLiteral("SerialNo"), QVariant(1)));
        return s->dtsDetailCopy->FieldByName(quantity).AsFloat();
    };
    // 15 → 20: the sum gains 5, and the mirror takes the new value as the row's previous one.
    setFirstRow(20);
    EXPECT_EQ(sum.AsFloat(), 125.0);
    EXPECT_EQ(mirrorOfFirstRow(), 20.0);
    // 20 → 18: the sum loses 2 against the mirror's 20.
    setFirstRow(18);
    EXPECT_EQ(sum.AsFloat(), 123.0);
    EXPECT_EQ(mirrorOfFirstRow(), 18.0);

    // What a save sends as the original still holds the stored 15 and the stored sum.
    TClientDataSet master, detail;
    master.SetData(*s->MainOriginalData);
    detail.SetData(*s->DetailOriginalData);
    EXPECT_EQ(master.FieldByName(QStringLiteral("SumQuantity")).AsFloat(), 120.0);
    ASSERT_TRUE(detail.Locate(QStringLiteral("SerialNo"), QVariant(1)));
    EXPECT_EQ(detail.FieldByName(quantity).AsFloat(), 15.0);
    // The rows themselves hold the edit, logged against the 15 they were loaded with.
    ASSERT_TRUE(s->dtsDetail->Locate(QStringLiteral("SerialNo"), QVariant(1)));
    EXPECT_EQ(s->dtsDetail->FieldByName(quantity).AsFloat(), 18.0);
    EXPECT_EQ(s->dtsDetail->FieldByName(quantity).OldValue().toDouble(), 15.0);
}

TEST_F(OrderListTest, AFailedLoadChangesNothingAboutTheOpenOrderOrItsEdit)
{
    TfrmBaseOrder *s = screen(PlanOrderCode);
    ASSERT_NE(s->dtsMain, nullptr);
    s->OpenOrderNo(QString::number(AuditedPlanOrder));
    ASSERT_EQ(openOrder(*s), AuditedPlanOrder);
    // The order is being edited: a changed master value, a removed detail row, Save shown.
    const QString remarkField = s->dtsMain->FindField(QStringLiteral("Remark")) ? QStringLiteral("Remark")
                                                                                : QStringLiteral("ContactPerson");
    ASSERT_NE(s->dtsMain->FindField(remarkField), nullptr);
    s->dtsMain->Edit();
    s->dtsMain->FieldByName(remarkField).SetAsString(QStringLiteral("改过的"));
    s->dtsMain->Post();
    s->dtsDetail->First();
    s->dtsDetail->Delete();
    s->btnSave->show();
    s->btnSave->setEnabled(true);
    const int changes = s->dtsDetail->ChangeCount();
    ASSERT_GT(changes, 0);

    const auto expectUnchanged = [&] {
        EXPECT_EQ(openOrder(*s), AuditedPlanOrder);
        EXPECT_EQ(s->strBasePrivateKeyFieldValue, QString::number(AuditedPlanOrder));
        EXPECT_EQ(s->dtsMain->FieldByName(remarkField).AsString(), QStringLiteral("改过的"));
        EXPECT_EQ(s->dtsDetail->RecordCount(), AuditedPlanOrderRows - 1);
        EXPECT_EQ(s->dtsDetail->ChangeCount(), changes);
        EXPECT_TRUE(IsControlVisibleEnabled(s->btnSave)) << "still editing";
    };

    // No answer: the connection drops on the call and on its retry.
    {
        SCOPED_TRACE("no answer");
        server->Command(QStringLiteral("drop"));
        server->Command(QStringLiteral("drop"));
        s->OpenOrderNo(QString::number(WaitingPlanOrder));
        expectUnchanged();
    }
    // A damaged reply.
    {
        SCOPED_TRACE("damaged reply");
        auto *services = dynamic_cast<TCacheDataServices *>(ctx().DataServices.get());
        ASSERT_NE(services, nullptr);
        TDamagingCacheServer damaging(services->Cache().Server());
        TBaseDataCache cache(ctx().Metadata, damaging);
        BaseFormServices().CacheOf = [&cache](TAppContext &) { return &cache; };
        s->OpenOrderNo(QString::number(WaitingPlanOrder));
        BaseFormServices().CacheOf = nullptr;
        expectUnchanged();
    }
    // A good answer replaces it all.
    s->OpenOrderNo(QString::number(WaitingPlanOrder));
    EXPECT_EQ(openOrder(*s), WaitingPlanOrder);
    EXPECT_EQ(s->dtsDetail->RecordCount(), WaitingPlanOrderRows);
    EXPECT_EQ(s->dtsDetail->ChangeCount(), 0);
}

// ---- navigation --------------------------------------------------------------------------------

TEST_F(OrderListTest, NavigationFollowsTheAuditFilterAndTheButtonsDirections)
{
    // Another plan order, audited, between the first demo ones and the waiting one.
    constexpr qint64 MiddleAuditedOrder = 2406150001;
    copyOrder(QStringLiteral("PurchasePlanOrder"), AuditedPlanOrder, MiddleAuditedOrder);
    TfrmBaseOrder *s = screen(PlanOrderCode);
    ASSERT_NE(s->ComboBoxAuditFlag, nullptr);
    if (!navigationServed())
        GTEST_SKIP() << "the stand-in does not answer the navigation call";
    driver.Messages.clear();
    struct TCase {
        const char *name;
        int filter;
        TButton *TfrmBaseOrder::*button;
        qint64 from;
        qint64 expected;
    };
    const TCase cases[] = {
        {"all: first", 0, &TfrmBaseOrder::btnFirstOrder, WaitingPlanOrder, AuditedPlanOrder},
        {"all: last", 0, &TfrmBaseOrder::btnLastOrder, AuditedPlanOrder, WaitingPlanOrder},
        {"all: next", 0, &TfrmBaseOrder::btnNextOrder, ReceivedPlanOrder, MiddleAuditedOrder},
        {"all: previous", 0, &TfrmBaseOrder::btnPreviousOrder, WaitingPlanOrder, MiddleAuditedOrder},
        {"not audited: first", 1, &TfrmBaseOrder::btnFirstOrder, AuditedPlanOrder, WaitingPlanOrder},
        {"not audited: previous of the only one", 1, &TfrmBaseOrder::btnPreviousOrder, WaitingPlanOrder, 0},
        {"audited: last", 2, &TfrmBaseOrder::btnLastOrder, AuditedPlanOrder, MiddleAuditedOrder},
        {"audited: next of the newest", 2, &TfrmBaseOrder::btnNextOrder, MiddleAuditedOrder, 0},
        {"audited: previous", 2, &TfrmBaseOrder::btnPreviousOrder, WaitingPlanOrder, MiddleAuditedOrder},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        s->OpenOrderNo(QString::number(c.from));
        {
            const THeldEvent quiet(s->ComboBoxAuditFlag, THeldEvent::Change);
            s->ComboBoxAuditFlag->setCurrentIndex(c.filter);
        }
        CallOnClick(s->*c.button);
        EXPECT_EQ(openOrder(*s), c.expected);
    }
    // A hidden or disabled button does nothing.
    s->OpenOrderNo(QString::number(AuditedPlanOrder));
    s->btnLastOrder->setEnabled(false);
    CallOnClick(s->btnLastOrder);
    EXPECT_EQ(openOrder(*s), AuditedPlanOrder);
    s->btnLastOrder->setEnabled(true);
    s->btnLastOrder->hide();
    CallOnClick(s->btnLastOrder);
    EXPECT_EQ(openOrder(*s), AuditedPlanOrder);
    s->btnLastOrder->show();

    // Choosing a filter jumps: not audited to the oldest such order, all and audited to the newest.
    struct TChoice {
        int filter;
        qint64 expected;
    };
    for (const TChoice &c : {TChoice{1, WaitingPlanOrder}, TChoice{2, MiddleAuditedOrder}, TChoice{0, WaitingPlanOrder}}) {
        SCOPED_TRACE(c.filter);
        s->OpenOrderNo(QString::number(AuditedPlanOrder));
        s->ComboBoxAuditFlag->setCurrentIndex(c.filter);
        EXPECT_EQ(openOrder(*s), c.expected);
    }
    EXPECT_TRUE(driver.Messages.empty());
}

TEST_F(OrderListTest, ARetailClerkWhoIsNoSystemEmployeeMovesThroughHisOwnOrdersOnly)
{
    constexpr qint64 ClerksSecondOrder = 2406160001;
    constexpr qint64 ColleaguesOrder = 2406170001;
    copyOrder(QStringLiteral("RetailOrder"), RetailOrder, ClerksSecondOrder);
    copyOrder(QStringLiteral("RetailOrder"), RetailOrder, ColleaguesOrder, QStringLiteral("CreatorNo=2"));
    TfrmBaseOrder *s = screen(QStringLiteral("frmRetailOrder"));
    ASSERT_NE(s->ComboBoxAuditFlag, nullptr);
    if (!navigationServed())
        GTEST_SKIP() << "the stand-in does not answer the navigation call";
    s->ComboBoxAuditFlag->setCurrentIndex(0);
    const bool system = ctx().State.CurrentEmployeeIsSystem;
    const int employee = ctx().Call.CurrentEmployeeNo;
    struct TCase {
        const char *name;
        bool system;
        int employee;
        int direction;
        qint64 expected;
    };
    const TCase cases[] = {
        {"system employee: last", true, 1, 4, ColleaguesOrder},
        {"clerk: last of his own", false, RetailClerk, 4, ClerksSecondOrder},
        {"clerk: first of his own", false, RetailClerk, 1, RetailOrder},
        {"colleague: last of his own", false, 2, 4, ColleaguesOrder},
        {"colleague: first of his own", false, 2, 1, ColleaguesOrder},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        ctx().State.CurrentEmployeeIsSystem = c.system;
        ctx().Call.CurrentEmployeeNo = c.employee;
        s->NavigateOrder(c.direction);
        ctx().State.CurrentEmployeeIsSystem = system;
        ctx().Call.CurrentEmployeeNo = employee;
        EXPECT_EQ(openOrder(*s), c.expected);
    }
}

TEST_F(OrderListTest, TheDefaultOrderIsTheOpenersOrElseTheFirstNotAudited)
{
    TfrmBaseOrder *s = screen(PlanOrderCode);
    ASSERT_NE(s->dtsMain, nullptr);
    // An opener's order.
    s->strBasePrivateKeyFieldValue = QString::number(AuditedPlanOrder);
    s->OpenDefaultOrderNo();
    EXPECT_EQ(openOrder(*s), AuditedPlanOrder);
    EXPECT_EQ(s->strBasePrivateKeyFieldValue, QString::number(AuditedPlanOrder));
    // An opener's number that names no order leaves no key behind.
    s->strBasePrivateKeyFieldValue = QStringLiteral("2406999999");
    s->OpenDefaultOrderNo();
    EXPECT_EQ(openOrder(*s), 0);
    EXPECT_TRUE(s->strBasePrivateKeyFieldValue.isEmpty());
    if (!navigationServed())
        GTEST_SKIP() << "the stand-in does not answer the navigation call";
    // None asked: the first order the filter's start (not audited) finds.
    {
        const THeldEvent quiet(s->ComboBoxAuditFlag, THeldEvent::Change);
        s->ComboBoxAuditFlag->setCurrentIndex(1);
    }
    s->OpenDefaultOrderNo();
    EXPECT_EQ(openOrder(*s), WaitingPlanOrder);
}

// ---- opening orders from elsewhere -------------------------------------------------------------

TEST_F(OrderListTest, AnOrderOpensByModuleAndNumberInItsModulesScreen)
{
    const TModuleClass &plan = module(PlanOrderCode);
    EXPECT_FALSE(OpenOrderFormByOrderNo(ctx(), 999999, QString::number(AuditedPlanOrder))) << "no such module";
    ASSERT_TRUE(OpenOrderFormByOrderNo(ctx(), plan.ModuleNo, QString::number(WaitingPlanOrder)));
    TModuleForm *opened = ctx().Forms->FindFormByName(PlanOrderCode);
    ASSERT_NE(opened, nullptr);
    if (auto *order = qobject_cast<TfrmBaseOrder *>(opened)) {
        EXPECT_EQ(openOrder(*order), WaitingPlanOrder);
        EXPECT_FALSE(order->IsShowingOrderList);
    } else if (auto *placeholder = qobject_cast<TfrmPlaceholderScreen *>(opened)) {
        EXPECT_EQ(placeholder->LastKeyValue, QString::number(WaitingPlanOrder));
    }
}

TEST_F(OrderListTest, TheParentOrderCaptionOpensTheParentOrderOfTheShownOrder)
{
    // A demo purchase order whose parent is the audited plan order.
    const QString code = QStringLiteral("frmPurchaseOrder");
    TfrmBaseOrder *s = screen(code);
    ASSERT_NE(s->MP, nullptr);
    ASSERT_FALSE(s->MP->ParentOrderNoField.isEmpty());
    const QString orderNo = query(QStringLiteral("select OrderNo from PurchaseOrder order by OrderNo limit 1"));
    const QString parentNo =
        query(QStringLiteral("select %1 from PurchaseOrder where OrderNo=%2").arg(s->MP->ParentOrderNoField, orderNo));
    ASSERT_FALSE(parentNo.isEmpty());
    s->OpenOrderNo(orderNo);
    ASSERT_EQ(QString::number(openOrder(*s)), orderNo);
    TModuleFieldClass *field = ctx().Metadata.Fields.GetModuleField(s->MP->ModuleNo, 1, s->MP->ParentOrderNoField);
    ASSERT_NE(field, nullptr);
    // The caption of the parent-order field carries its field, as the field controls make it.
    TLabel *caption = CreateLabel(s, s, 0, 0, 100, 20, QStringLiteral("caption"), QString(), Qt::AlignLeft,
                                  TNotifyEvent(), false);
    SetHelpContextObject(caption, field);
    TClientOrderClass::ClickToOpenOrderForm(caption);
    const TModuleClass *parent = ctx().Metadata.Modules.GetModuleByNo(s->MP->ParentModuleNo);
    ASSERT_NE(parent, nullptr);
    TModuleForm *opened = ctx().Forms->FindFormByName(parent->ModuleCode);
    ASSERT_NE(opened, nullptr);
    if (auto *order = qobject_cast<TfrmBaseOrder *>(opened)) {
        EXPECT_EQ(QString::number(openOrder(*order)), parentNo);
    } else if (auto *placeholder = qobject_cast<TfrmPlaceholderScreen *>(opened)) {
        EXPECT_EQ(placeholder->LastKeyValue, parentNo);
    }

    // Another field's caption opens nothing.
    TModuleFieldClass *other = ctx().Metadata.Fields.GetModuleField(s->MP->ModuleNo, 1, QStringLiteral("OrderNo"));
    ASSERT_NE(other, nullptr);
    delete opened;
    SetHelpContextObject(caption, other);
    TClientOrderClass::ClickToOpenOrderForm(caption);
    EXPECT_EQ(ctx().Forms->FindFormByName(parent->ModuleCode), nullptr);
}

} // namespace
