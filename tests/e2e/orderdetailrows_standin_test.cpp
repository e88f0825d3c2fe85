// Rebuilding the detail of year/month orders against the real stand-in: a salary order of a
// month that already has one offers to jump to it; a new month gets a row for every employee
// with the server's amounts; a fixed-expense order copies the accounts of the
// module's latest order.
#include "foundation/widgets/messagedialog.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "orders/editing/detailcodeinput.h"
#include "orders/editing/employeesalary.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "server/ordercalls.h"
#include "server/planningcalls.h"
#include "tests/orders/orderdetailrowstesting.h"
#include "tests/orders/ordertesting.h"
#include "tests/support/sqlitefile.h"

#include <QDir>
#include <QMap>
#include <sqlite3.h>

namespace {

// The demo salary order of May 2024 and the demo fixed-expense order of June 2024.
const QString MaySalaryOrderNo = QStringLiteral("2406100001");
constexpr qint64 LatestFixedExpenseOrderNo = 2406050001;

// Each row the statement answers, its columns joined with "|"; empty on any failure.
QStringList QueryRows(const QString &path, const QString &sql)
{
    QStringList rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return rows;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList columns;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                columns << (sqlite3_column_type(st, i) == SQLITE_NULL
                                ? QString()
                                : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i))));
            rows << columns.join(u'|');
        }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

class OrderDetailRowsE2E : public TOrderScreenFixture {
protected:
    QString databaseFile() const
    {
        return QDir(server->DataFolder())
            .filePath(QStringLiteral("accountset-%1.sqlite").arg(env->context.Call.UserDatabaseCode));
    }
    TfrmBaseOrder *Editing(const QString &code)
    {
        TfrmBaseOrder *s = Show(code);
        if (s) {
            EnterOrderEditing(*s, QString());
            EXPECT_TRUE(s->OrderIsInEditing());
        }
        return s;
    }
    static void SetBusinessMonth(TfrmBaseOrder &s, int year, int month)
    {
        s.dtsMain->Edit();
        s.dtsMain->FieldByName(u"BusinessYear").SetAsString(QString::number(year));
        s.dtsMain->FieldByName(u"BusinessMonth").SetAsString(QString::number(month).rightJustified(2, u'0'));
        s.dtsMain->Post();
    }
    // The other order of that month as the server finds it; 0 while the server lacks the call.
    qint64 anotherOrderOfMonth(const TModuleClass &m, int year, int month)
    {
        qint64 another = 0;
        CallServerGetAnotherOrderOfThisYearMonth(ctx().Call, m.ModuleNo, year, month, 0, another);
        return another;
    }
    // Whether rows of a whole module can be appended in this build.
    bool wholeModuleRowsAvailable(TfrmBaseOrder &s)
    {
        TClientDataSet probe;
        probe.FieldDefs().Add(QStringLiteral("FixedExpenseNo"), TFieldType::Integer);
        probe.FieldDefs().Add(QStringLiteral("FixedExpenseName"), TFieldType::String, 50);
        probe.CreateDataSet();
        AppendDetailRowsFromModule(s, probe, QStringLiteral("frmFixedExpense"), QStringLiteral("FixedExpenseNo"),
                                   QStringLiteral("FixedExpenseName"));
        return probe.RecordCount() > 0;
    }

    TAllOrderCommandsBuilt allBuilt;
};

} // namespace

// A salary order set to a month that already has one: the question names the blocking order
// and offers the jump; yes shows that order, no leaves the new order as it was.
TEST_F(OrderDetailRowsE2E, ASalaryOrderOfAMonthThatHasOneOffersTheJump)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const TModuleClass &m = module(QStringLiteral("frmEmployeeSalaryOrder"));
    if (anotherOrderOfMonth(m, 2024, 5) == 0)
        GTEST_SKIP() << "the stand-in does not answer the other order of a month yet";
    ASSERT_EQ(anotherOrderOfMonth(m, 2024, 5), MaySalaryOrderNo.toLongLong());

    QStringList asked;
    QStringList okCaptions;
    bool yes = false;
    driver.On([&](QWidget *w) {
        auto *d = qobject_cast<TfrmMessageDialog *>(w);
        if (!d)
            return false;
        asked << d->txtTitle->toPlainText();
        okCaptions << d->btnOK->text();
        if (yes)
            d->btnOKClick();
        else
            d->reject();
        return true;
    });
    const QString question = QStringLiteral("系统检测到已经存在有当前年份当前月份的单据。当前的单据将无法保存。\n"
                                            "是否要跳转到该单据？");
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        TfrmBaseOrder *s = Editing(m.ModuleCode);
        ASSERT_NE(s, nullptr);
        SetBusinessMonth(*s, 2024, 5);
        asked.clear();
        okCaptions.clear();
        yes = answer;
        s->btnReloadDetailClick();
        EXPECT_EQ(asked, QStringList{question});
        ASSERT_EQ(okCaptions.size(), 1);
        EXPECT_TRUE(okCaptions.first().startsWith(QStringLiteral("跳转"))) << okCaptions.first().toStdString();
        if (answer) {
            EXPECT_EQ(s->dtsMain->FieldByName(u"OrderNo").AsString(), MaySalaryOrderNo);
            EXPECT_FALSE(s->OrderIsInEditing());
        } else {
            EXPECT_TRUE(s->OrderIsInEditing());
            EXPECT_TRUE(s->dtsMain->FieldByName(u"OrderNo").IsNull());
            EXPECT_TRUE(s->dtsDetail->IsEmpty());
        }
    }
}

// A salary order of a month without one: a row for every employee; those at work carry the
// amounts the server takes from the employee table (empty where the table leaves them empty),
// a stopped employee (absent from the server's answer) has them empty, not zero.
TEST_F(OrderDetailRowsE2E, ASalaryOrderOfANewMonthHasARowForEveryEmployee)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const TModuleClass &m = module(QStringLiteral("frmEmployeeSalaryOrder"));
    TfrmBaseOrder *s = Editing(m.ModuleCode);
    ASSERT_NE(s, nullptr);
    TPacketVariant amounts;
    CallGetEmployeeSalaryAmount(ctx().Call, 2024, 6, amounts);
    if (!amounts || amounts->isEmpty() || SalaryAmountFieldList().isEmpty() || !wholeModuleRowsAvailable(*s))
        GTEST_SKIP() << "salary amounts or whole-module rows are not in this build yet";

    SetBusinessMonth(*s, 2024, 6);
    s->btnReloadDetailClick();
    const QStringList employees = QueryRows(
        databaseFile(), QStringLiteral("select EmployeeNo, StopFlag, BasicSalaryAmount, SocialInsuranceAmount from "
                                       "Employee order by EmployeeNo"));
    ASSERT_FALSE(employees.isEmpty());
    QMap<int, QString> expected;
    bool someStopped = false;
    for (const QString &row : employees) {
        const QStringList c = row.split(u'|');
        const bool stopped = c[1] == u"1";
        someStopped = someStopped || stopped;
        // The server's value is copied as it is: an amount the employee table leaves empty
        // stays empty in the row.
        const auto copied = [&](const QString &v) {
            return stopped || v.isEmpty() ? QStringLiteral("null") : TCurrency::fromString(v).value_or(TCurrency()).toString();
        };
        expected.insert(c[0].toInt(), copied(c[2]) + u'|' + copied(c[3]));
    }
    ASSERT_TRUE(someStopped);
    const auto amount = [s](const char16_t *name) {
        const TField &f = s->dtsDetail->FieldByName(QStringView(name));
        return f.IsNull() ? QStringLiteral("null") : f.AsCurrency().toString();
    };
    QMap<int, QString> got;
    for (s->dtsDetail->First(); !s->dtsDetail->Eof(); s->dtsDetail->Next())
        got.insert(s->dtsDetail->FieldByName(u"EmployeeNo").AsInteger(),
                   amount(u"BasicSalaryAmount") + u'|' + amount(u"SocialInsuranceAmount"));
    EXPECT_EQ(got, expected);
    EXPECT_EQ(s->dtsDetail->RecordCount(), employees.size());
}

// The accounts of the module's latest order go into the rows of the same fixed expense; rows
// of expenses that order lacks keep theirs.
TEST_F(OrderDetailRowsE2E, AFixedExpenseOrderCopiesTheAccountsOfTheLatestOrder)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const TModuleClass &m = module(QStringLiteral("frmFixedExpenseOrder"));
    if (CallServerGetMaxOrderNo(ctx().Call, m.ModuleNo) == 0)
        GTEST_SKIP() << "the stand-in does not answer the largest order number yet";
    ASSERT_EQ(CallServerGetMaxOrderNo(ctx().Call, m.ModuleNo), LatestFixedExpenseOrderNo);
    ASSERT_FALSE(m.AccountNoField.isEmpty());
    const TModuleFieldClass *accountName =
        ctx().Metadata.Fields.GetModuleFieldByKeyFieldName(m.ModuleNo, 2, m.AccountNoField);
    ASSERT_NE(accountName, nullptr);
    // Account 2 of the demo set, booked for expenses 1 and 2 in the latest order.
    const QString bankAccount = QueryRows(databaseFile(), QStringLiteral("select AccountName from Account where AccountNo=2")).value(0);
    ASSERT_FALSE(bankAccount.isEmpty());
    // The demo's latest order books all four expenses: leave it only the first two, so that
    // expenses 3 and 4 are ones it lacks.
    ASSERT_NO_FATAL_FAILURE(ExecOnDatabaseFile(
        databaseFile(), QStringLiteral("delete from FixedExpenseOrderDetail where OrderNo=%1 and FixedExpenseNo>2")
                            .arg(LatestFixedExpenseOrderNo)));

    TfrmBaseOrder *s = Editing(m.ModuleCode);
    ASSERT_NE(s, nullptr);
    for (const int expense : {3, 2, 1}) {
        s->dtsDetail->Append();
        s->dtsDetail->FieldByName(u"FixedExpenseNo").SetAsInteger(expense);
        s->dtsDetail->Post();
    }
    s->CopyDetailFromLastOrder(QStringLiteral("FixedExpenseNo"), m.AccountNoField + u',' + accountName->FieldName);
    EXPECT_FALSE(s->dtsDetail->ControlsDisabled());
    QMap<int, QString> accounts;
    for (s->dtsDetail->First(); !s->dtsDetail->Eof(); s->dtsDetail->Next())
        accounts.insert(s->dtsDetail->FieldByName(u"FixedExpenseNo").AsInteger(),
                        s->dtsDetail->FieldByName(m.AccountNoField).AsString() + u'|' +
                            s->dtsDetail->FieldByName(accountName->FieldName).AsString());
    EXPECT_EQ(accounts, (QMap<int, QString>{{1, QStringLiteral("2|") + bankAccount},
                                            {2, QStringLiteral("2|") + bankAccount},
                                            {3, QStringLiteral("|")}}));

    // The whole rebuild of a month without an order: every fixed expense with its amount, the
    // accounts of the latest order where it had them.
    if (!wholeModuleRowsAvailable(*s))
        GTEST_SKIP() << "whole-module rows are not in this build yet";
    TfrmBaseOrder *rebuilt = Editing(m.ModuleCode);
    ASSERT_NE(rebuilt, nullptr);
    SetBusinessMonth(*rebuilt, 2024, 7);
    rebuilt->btnReloadDetailClick();
    const QStringList expenses =
        QueryRows(databaseFile(), QStringLiteral("select FixedExpenseNo, Amount from FixedExpense order by FixedExpenseNo"));
    ASSERT_FALSE(expenses.isEmpty());
    QMap<int, QString> expected;
    for (const QString &row : expenses) {
        const QStringList c = row.split(u'|');
        const int no = c[0].toInt();
        expected.insert(no, TCurrency::fromString(c[1]).value_or(TCurrency()).toString() + u'|' +
                                (no <= 2 ? QStringLiteral("2|") + bankAccount : QStringLiteral("|")));
    }
    QMap<int, QString> got;
    for (rebuilt->dtsDetail->First(); !rebuilt->dtsDetail->Eof(); rebuilt->dtsDetail->Next())
        got.insert(rebuilt->dtsDetail->FieldByName(u"FixedExpenseNo").AsInteger(),
                   rebuilt->dtsDetail->FieldByName(m.AccountPaymentAmountField).AsCurrency().toString() + u'|' +
                       rebuilt->dtsDetail->FieldByName(m.AccountNoField).AsString() + u'|' +
                       rebuilt->dtsDetail->FieldByName(accountName->FieldName).AsString());
    EXPECT_EQ(got, expected);
}
