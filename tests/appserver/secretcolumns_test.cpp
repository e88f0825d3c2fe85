// The employees' passwords on the stand-in: kept as log-in keys and never answered (every
// method's every answer is scanned for the demo's passwords as typed), a client's SQL text that
// names a secret column refused (the row-count oracle, also through a subquery from another
// module), a password changed stored as keys and never set by a save, and an account set made
// before that gets its plain passwords and hashes turned into keys when it is opened.
#include "appserver/appservermethods.h"
#include "appserver/sql/sqlitedatabase.h"
#include "foundation/packing.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/errors.h"
#include "platform/passwordhash.h"
#include "platform/scram.h"
#include "platform/rpc/methodtable.h"
#include "tests/support/extracolumn.h"
#include "tests/appserver/demomethodstest.h"
#include "tests/appserver/everymethodcall.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <functional>

namespace {

// Whether a stored text is the log-in keys of that password.
bool StoredAs(const QString &password, const QString &stored)
{
    const std::optional<TScramKeys> keys = TScramKeys::Parse(stored);
    return keys && keys->Matches(password);
}

constexpr qint32 EmployeeModuleNo = 11004;
constexpr qint32 GoodsModuleNo = 12008;
constexpr qint32 SaleOrderModuleNo = 14002;

// The demo's employee passwords as its generator gives them (employee number → password).
const std::map<int, QString> &DemoPasswords()
{
    static const std::map<int, QString> passwords = {
        {1, QStringLiteral("admin")}, {2, QStringLiteral("8888")}, {3, QStringLiteral("1234")},
        {4, QStringLiteral("1234")},  {9, QStringLiteral("1234")},
    };
    return passwords;
}

const QSet<QString> &PasswordTexts()
{
    static const QSet<QString> texts = {QStringLiteral("admin"), QStringLiteral("8888"), QStringLiteral("1234")};
    return texts;
}

class SecretColumnsStandIn : public TDemoMethodsTest {
protected:
    QString StoredPassword(int employeeNo)
    {
        return One(QStringLiteral("select Password from Employee where EmployeeNo=%1").arg(employeeNo));
    }
    int Rows(const TRpcPacket &packet)
    {
        TClientDataSet ds;
        ds.SetData(Unpacked(packet));
        return ds.RecordCount();
    }
};

// ---- scanning answers

// The texts among the cells of a value's packets (and the value itself, a text): each found
// as "<field>=<value>".
void ScanValue(const TRpcValue &value, const QSet<QString> &texts, QStringList &found)
{
    if (const auto *text = std::get_if<QString>(&value)) {
        if (texts.contains(text->trimmed()))
            found << *text;
    } else if (const std::optional<QByteArray> packet = EveryMethodCall::PacketOf(value)) {
        EveryMethodCall::ForEachCell(*packet, [&](const TField &f) {
            if (texts.contains(f.AsString().trimmed()))
                found << f.FieldName() + u'=' + f.AsString();
        });
    }
}

} // namespace

// Every method of the table, called on the demo account set with every module where it takes
// one, synchronising from the beginning of time, reading whole tables: no answer holds a demo
// password as typed. The employee table does travel (the cache loads it for the log-in), with
// each password as its salted hash.
TEST_F(SecretColumnsStandIn, NoAnswerOfAnyMethodCarriesADemoPasswordAsTyped)
{
    QStringList found;
    int employeeRowsSeen = 0;
    const int calls = EveryMethodCall::CallAll(
        *methods, code, version,
        [&](const TRpcMethod &method, const std::vector<TRpcValue> &values, const std::optional<TRpcValue> &result) {
            QStringList here;
            for (size_t i = 0; i < method.params.size(); ++i)
                if (method.params[i].direction == TRpcDirection::Var)
                    ScanValue(values[i], PasswordTexts(), here);
            if (result)
                ScanValue(*result, PasswordTexts(), here);
            for (const QString &f : here)
                found << QStringLiteral("%1: %2").arg(QLatin1StringView(method.name), f);
            if (result && method.number == 8 /* InterfaceGetModuleTableData */ &&
                std::get<qint32>(values[2]) == EmployeeModuleNo) {
                TClientDataSet employees;
                employees.SetData(Unpacked(std::get<TRpcPacket>(*result)));
                // The cache's load of the employees carries no password column at all.
                EXPECT_FALSE(employees.FindField(QStringLiteral("Password")));
                for (employees.First(); !employees.Eof(); employees.Next(), ++employeeRowsSeen)
                    EXPECT_GT(employees.FieldByName(QStringLiteral("EmployeeNo")).AsInteger(), 0);
            }
        });
    EXPECT_GT(calls, int(ServerMethodTable().size()));
    EXPECT_EQ(employeeRowsSeen, 9) << "the employee table travels to the cache";
    EXPECT_TRUE(found.isEmpty()) << found.mid(0, 20).join(u'\n').toStdString();
}

// A condition, field list, group-by or order-by naming a secret column is refused whatever
// its spelling, in its own module and from any other; texts that only mention the word
// inside a quoted value, or that name other columns, still run.
TEST_F(SecretColumnsStandIn, TextsThatNameASecretColumnAreRefused)
{
    // The oracle as it worked: the right guess one row, a wrong one none.
    const auto tableData = [&](qint32 module, const QString &where) {
        return methods->InterfaceGetModuleTableData(version, code, module, where);
    };
    const auto fieldData = [&](qint32 module, const QString &where, const QString &group, const QString &list,
                               const QString &order) {
        return methods->InterfaceGetModuleSqlFieldData(version, code, module, 1, where, group, list, order);
    };
    struct Refused {
        const char *what;
        std::function<void()> call;
    } refused[] = {
        {"the right guess", [&] { tableData(EmployeeModuleNo, QStringLiteral("Password = 'admin'")); }},
        {"a wrong guess", [&] { tableData(EmployeeModuleNo, QStringLiteral("Password = 'x'")); }},
        {"bracketed and qualified", [&] { tableData(EmployeeModuleNo, QStringLiteral("a.[Password] like 'a%'")); }},
        {"quoted, other letter case", [&] { tableData(EmployeeModuleNo, QStringLiteral("\"PASSWORD\" <> ''")); }},
        {"from another module", [&] {
             tableData(GoodsModuleNo,
                       QStringLiteral("GoodsNo in (select EmployeeNo from Employee where Password = 'admin')"));
         }},
        {"through the screens' query", [&] {
             methods->InterfaceGetModuleSqlData(version, code, GoodsModuleNo, 1,
                                                QStringLiteral("exists (select 1 from Employee e where "
                                                               "e.Password = 'admin')"),
                                                QString());
         }},
        {"a field list", [&] { fieldData(EmployeeModuleNo, {}, {}, QStringLiteral("EmployeeNo,Password"), {}); }},
        {"an order-by", [&] { fieldData(EmployeeModuleNo, {}, {}, {}, QStringLiteral("Password")); }},
        {"a group-by", [&] { fieldData(EmployeeModuleNo, {}, QStringLiteral("Password"), {}, {}); }},
        {"a list screen's combined call", [&] {
             methods->InterfaceGetModuleDataAndRefData(version, code, GoodsModuleNo, false, QString(),
                                                       QStringLiteral("GoodsNo in (select EmployeeNo from Employee "
                                                                      "where Password = 'admin')"),
                                                       {}, {}, {});
         }},
        {"the navigation's other condition", [&] {
             methods->ServerGetNavigateOrderNo(version, code, SaleOrderModuleNo, 0, 1, 0, 0,
                                               QStringLiteral(" and exists (select 1 from Employee e where "
                                                              "e.Password='admin')"));
         }},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.what);
        try {
            r.call();
            ADD_FAILURE() << "answered";
        } catch (const EAppError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("Password"), Qt::CaseInsensitive))
                << e.message().toStdString();
        }
    }

    EXPECT_EQ(Rows(tableData(EmployeeModuleNo, QStringLiteral("EmployeeNo = 1"))), 1);
    EXPECT_EQ(Rows(tableData(EmployeeModuleNo, QStringLiteral("EmployeeName <> 'Password'"))), 9);
    EXPECT_EQ(Rows(fieldData(EmployeeModuleNo, QStringLiteral("a.EmployeeNo in (2,3)"), {},
                             QStringLiteral("a.EmployeeNo,a.EmployeeName"), QStringLiteral("a.EmployeeNo"))),
              2);
}

// The log-in's password change: the old password checked against the hash (or a value still
// kept as typed, or none), the new one stored hashed with a raised edit stamp; an employee
// edit that types a password, through either save, stores its hash too.
TEST_F(SecretColumnsStandIn, PasswordsSetOrChangedAreStoredHashed)
{
    const QString stamp = QStringLiteral("select EditDate from Employee where EmployeeNo=%1");
    const QString before = One(stamp.arg(2));
    struct Case {
        const char *what;
        int employee;
        QString old;
        QString next;
        bool changed;
    } cases[] = {
        {"a wrong old password", 2, QStringLiteral("8889"), QStringLiteral("x"), false},
        {"no old password for one that has one", 2, QString(), QStringLiteral("x"), false},
        {"the right old password", 2, QStringLiteral("8888"), QStringLiteral("n3w 王"), true},
        {"the old one no longer", 2, QStringLiteral("8888"), QStringLiteral("y"), false},
        {"the new one", 2, QStringLiteral("n3w 王"), QStringLiteral("n3w-2"), true},
        {"an employee that is not there", 99, QString(), QStringLiteral("x"), false},
    };
    QString expected = QStringLiteral("8888");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(methods->InterfaceEmployeeModifyPassword(version, code, c.employee, c.old, c.next), c.changed);
        if (c.changed)
            expected = c.next;
        const QString stored = StoredPassword(2);
        EXPECT_TRUE(TScramKeys::IsKeysText(stored)) << stored.toStdString();
        EXPECT_TRUE(StoredAs(expected, stored));
    }
    EXPECT_NE(One(stamp.arg(2)), before) << "caches take the changed row";

    // A value an older stand-in kept as typed still checks; the new one is hashed; emptied,
    // it is "no password".
    db().Run(QStringLiteral("update Employee set Password='plain-old' where EmployeeNo=5"));
    EXPECT_TRUE(methods->InterfaceEmployeeModifyPassword(version, code, 5, QStringLiteral("plain-old"),
                                                         QStringLiteral("p5")));
    EXPECT_TRUE(StoredAs(QStringLiteral("p5"), StoredPassword(5)));
    EXPECT_TRUE(methods->InterfaceEmployeeModifyPassword(version, code, 5, QStringLiteral("p5"), QString()));
    EXPECT_EQ(StoredPassword(5), QString());
    EXPECT_TRUE(methods->InterfaceEmployeeModifyPassword(version, code, 5, QString(), QStringLiteral("p6")));
    EXPECT_TRUE(StoredAs(QStringLiteral("p6"), StoredPassword(5)));

    // The change-log save of the employee table (a rights or import path) never writes it: a
    // password column added to the row is left out.
    TClientDataSet loaded;
    loaded.SetData(Unpacked(methods->InterfaceGetModuleTableData(version, code, EmployeeModuleNo,
                                                                 QStringLiteral("a.EmployeeNo=6"))));
    ASSERT_EQ(loaded.RecordCount(), 1);
    const QString before6 = StoredPassword(6);
    TClientDataSet rows;
    CopyWithTextColumn(loaded, rows, QStringLiteral("Password"));
    rows.SetLogChanges(true);
    rows.Edit();
    rows.FieldByName(QStringLiteral("Password")).SetAsString(QStringLiteral("delta-pw"));
    rows.Post();
    EXPECT_EQ(methods->InterfaceApplyUpdates(version, code, EmployeeModuleNo, 1, Packed(rows.Delta())), 0);
    EXPECT_EQ(StoredPassword(6), before6);
    EXPECT_FALSE(StoredAs(QStringLiteral("delta-pw"), StoredPassword(6)));
}

// An account set made before passwords were hashed: its plain passwords are hashed when the
// stand-in opens it, with raised edit stamps so that clients' caches take the hashes; empty
// ones stay empty and hashes stay as they were.
TEST_F(SecretColumnsStandIn, PlainPasswordsOfAnOlderAccountSetAreHashedWhenItIsOpened)
{
    db().Run(QStringLiteral("update Employee set Password='plain-3', EditDate='2024-01-01 00:00:00' "
                            "where EmployeeNo=3"));
    db().Run(QStringLiteral("update Employee set Password='' where EmployeeNo=4"));
    const QString kept = StoredPassword(2);
    methods.reset();
    Start();
    EXPECT_TRUE(TScramKeys::IsKeysText(StoredPassword(3)));
    EXPECT_TRUE(StoredAs(QStringLiteral("plain-3"), StoredPassword(3)));
    EXPECT_NE(One(QStringLiteral("select EditDate from Employee where EmployeeNo=3")),
              QStringLiteral("2024-01-01 00:00:00"));
    EXPECT_EQ(StoredPassword(4), QString());
    EXPECT_EQ(StoredPassword(2), kept);
}
