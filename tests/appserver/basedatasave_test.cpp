// The stand-in's base-data save and the record reads of the screens, over the demo account
// set: an employee's password is written only when the edited row carries one, and no row
// read for a screen (a loaded record, a list, a field list naming it) carries it, while the
// cache's loads keep it for the log-in; a category whose parents lead back to itself is
// refused, also through the change-log save; a condition that continues the server's own
// (" and a.X='v'", as an edit screen loads its record) reads that record.
#include "appserver/appservermethods.h"
#include "appserver/sqlitedatabase.h"
#include "foundation/packing.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

constexpr qint32 EmployeeModuleNo = 11004;
constexpr qint32 CustomerTypeModuleNo = 11006;

class BaseDataSaveStandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        config.dataFolder = dir.path();
        methods = std::make_unique<TAppServerMethods>(config);
        const auto demo = methods->Registry().FindByName(methods->DemoAccountSetName());
        ASSERT_TRUE(demo.has_value());
        code = demo->code;
    }

    TSqliteDatabase &db() { return methods->Store().Database(code); }
    QString One(const QString &sql)
    {
        TSqliteStatement st = db().Prepare(sql);
        return st.Step() ? st.Text(0) : QStringLiteral("<none>");
    }
    static QByteArray Unpacked(const TRpcPacket &packet)
    {
        return DecompressVariantData(packet).value_or(QByteArray());
    }
    static TRpcPacket Packed(const QByteArray &packet) { return CompressVariantData(TPacketVariant(packet)); }

    // One record as an edit screen reads it.
    QByteArray Record(qint32 moduleNo, const QString &where)
    {
        return Unpacked(
            methods->InterfaceGetModuleSqlFieldData(version, code, moduleNo, 1, where, {}, {}, {}));
    }
    static QStringList Columns(const QByteArray &packet)
    {
        TClientDataSet ds;
        ds.SetData(packet);
        return ds.FieldNames();
    }
    // Saves the loaded packet against the edited rows; the hint number.
    qint32 Save(qint32 moduleNo, const QByteArray &loaded, const TClientDataSet &edited, QString key)
    {
        QString another;
        return methods->SaveBaseData(version, code, moduleNo, Packed(loaded), Packed(edited.Data()), key,
                                     another, 1);
    }
    qint32 Hint(const char *hintCode) const { return methods->Model().HintNo(QLatin1StringView(hintCode)); }

    QTemporaryDir dir;
    TAppServerConfig config;
    std::unique_ptr<TAppServerMethods> methods;
    qint32 version = 653;
    qint64 code = 0;
};

// The loaded record with a "Password" column added, as a screen that lets the user type a
// new password holds it.
void WithPasswordColumn(const QByteArray &loaded, TClientDataSet &edited, const QVariant &password)
{
    TClientDataSet source;
    source.SetData(loaded);
    for (int i = 0; i < source.FieldCount(); ++i)
        edited.FieldDefs().Add(source.Fields(i).FieldName(), source.Fields(i).DataType(),
                               source.Fields(i).Size());
    edited.FieldDefs().Add(QStringLiteral("Password"), TFieldType::WideString, 64);
    edited.CreateDataSet();
    edited.Append();
    for (int i = 0; i < source.FieldCount(); ++i)
        edited.Fields(i).SetAsVariant(source.Fields(i).AsVariant());
    edited.FieldByName(QStringLiteral("Password")).SetAsVariant(password);
    edited.Post();
}

} // namespace

TEST_F(BaseDataSaveStandIn, ScreensNeverReadAnEmployeesPasswordWhileTheCacheLoadsKeepItForTheLogIn)
{
    const QString where = QStringLiteral(" and a.EmployeeNo='4'");
    struct Case {
        const char *read;
        QByteArray packet;
    } screens[] = {
        {"the record an edit screen loads", Record(EmployeeModuleNo, where)},
        {"a list with references", Unpacked(methods->InterfaceGetModuleSqlData(
                                       version, code, EmployeeModuleNo, 1, QString(), QString()))},
        {"a field list naming the password", Unpacked(methods->InterfaceGetModuleSqlFieldData(
                                                 version, code, EmployeeModuleNo, 1, QString(), QString(),
                                                 QStringLiteral("a.EmployeeNo,a.Password"), QString()))},
    };
    for (const Case &c : screens) {
        SCOPED_TRACE(c.read);
        const QStringList columns = Columns(c.packet);
        EXPECT_TRUE(columns.contains(QStringLiteral("EmployeeNo"), Qt::CaseInsensitive))
            << columns.join(u',').toStdString();
        EXPECT_FALSE(columns.contains(QStringLiteral("Password"), Qt::CaseInsensitive));
    }
    EXPECT_EQ(Columns(Record(EmployeeModuleNo, where)).size() > 0, true);
    TClientDataSet record;
    record.SetData(Record(EmployeeModuleNo, where));
    EXPECT_EQ(record.RecordCount(), 1);
    EXPECT_EQ(record.FieldByName(QStringLiteral("EmployeeCode")).AsString(), QStringLiteral("0004"));

    // The cache's full load still carries it: the log-in compares it on the client.
    TClientDataSet cacheLoad;
    cacheLoad.SetData(Unpacked(methods->InterfaceGetModuleTableData(version, code, EmployeeModuleNo,
                                                                    QStringLiteral("a.EmployeeNo=4"))));
    ASSERT_TRUE(cacheLoad.FindField(QStringLiteral("Password")));
    EXPECT_EQ(cacheLoad.FieldByName(QStringLiteral("Password")).AsString(), QStringLiteral("1234"));
}

TEST_F(BaseDataSaveStandIn, AnEmployeesPasswordIsWrittenOnlyWhenTheEditedRowCarriesOne)
{
    const QString where = QStringLiteral(" and a.EmployeeNo='4'");
    const QString stored = QStringLiteral("select Password from Employee where EmployeeNo=4");
    ASSERT_EQ(One(stored), QStringLiteral("1234"));

    struct Case {
        const char *edit;
        bool withColumn;
        QVariant typed;
        QString expected;
    } cases[] = {
        {"a row without the column (a name changed)", false, QVariant(), QStringLiteral("1234")},
        {"an empty password keeps the stored one", true, QString(), QStringLiteral("1234")},
        {"a null password keeps the stored one", true, QVariant(), QStringLiteral("1234")},
        {"a typed password replaces it", true, QStringLiteral("n3w-secret"), QStringLiteral("n3w-secret")},
        {"an empty one after it keeps the new one", true, QString(), QStringLiteral("n3w-secret")},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit);
        const QByteArray loaded = Record(EmployeeModuleNo, where);
        TClientDataSet edited;
        if (c.withColumn) {
            WithPasswordColumn(loaded, edited, c.typed);
        } else {
            edited.SetData(loaded);
            edited.First();
        }
        edited.Edit();
        edited.FieldByName(QStringLiteral("EmployeeName")).SetAsString(QStringLiteral("张伟%1").arg(++n));
        edited.Post();
        EXPECT_EQ(Save(EmployeeModuleNo, loaded, edited, QStringLiteral("4")), 0);
        EXPECT_EQ(One(stored), c.expected);
        EXPECT_EQ(One(QStringLiteral("select EmployeeName from Employee where EmployeeNo=4")),
                  QStringLiteral("张伟%1").arg(n));
    }
}

TEST_F(BaseDataSaveStandIn, ACategoryWhoseParentsLeadBackToItselfIsRefused)
{
    // The demo's customer categories: 1 and 2 at the top, 3 and 4 under 1.
    struct Case {
        const char *move;
        int category;
        int parent;
        bool refused;
    } cases[] = {
        {"under itself", 3, 3, true},
        {"a top category under its own child", 1, 3, true},
        {"a top category under its grandchild's parent chain", 1, 4, true},
        {"a child under the other top category", 4, 2, false},
        {"a top category under another top category", 2, 1, false},
        {"now 1 under 4, which lies under 2, which lies under 1", 1, 4, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.move);
        const QString where = QStringLiteral(" and a.CustomerTypeNo='%1'").arg(c.category);
        const QByteArray loaded = Record(CustomerTypeModuleNo, where);
        TClientDataSet edited;
        edited.SetData(loaded);
        edited.First();
        edited.Edit();
        edited.FieldByName(QStringLiteral("ParentNo")).SetAsInteger(c.parent);
        edited.Post();
        const QString before =
            One(QStringLiteral("select ifnull(ParentNo, 0) from CustomerType where CustomerTypeNo=%1")
                    .arg(c.category));
        EXPECT_EQ(Save(CustomerTypeModuleNo, loaded, edited, QString::number(c.category)),
                  c.refused ? Hint("SaveHint_ParentTypeCanNotBeSubTypeOfItself") : 0);
        EXPECT_EQ(One(QStringLiteral("select ifnull(ParentNo, 0) from CustomerType where CustomerTypeNo=%1")
                          .arg(c.category)),
                  c.refused ? before : QString::number(c.parent));
    }
}

TEST_F(BaseDataSaveStandIn, AChangeLogSaveOfACategoryLoopIsRefusedToo)
{
    TClientDataSet rows;
    rows.SetData(Record(CustomerTypeModuleNo, QStringLiteral("a.CustomerTypeNo=1")));
    rows.First();
    rows.Edit();
    rows.FieldByName(QStringLiteral("ParentNo")).SetAsInteger(3);
    rows.Post();
    EXPECT_EQ(methods->InterfaceApplyUpdates(version, code, CustomerTypeModuleNo, 1, Packed(rows.Delta())),
              Hint("SaveHint_ParentTypeCanNotBeSubTypeOfItself"));
    EXPECT_EQ(One(QStringLiteral("select ifnull(ParentNo, 0) from CustomerType where CustomerTypeNo=1")),
              u"0");
}
