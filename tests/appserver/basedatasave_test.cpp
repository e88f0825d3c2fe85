// The stand-in's base-data save and the record reads of the screens, over the demo account
// set: an employee's password is written, hashed, only when the edited row carries one, and
// no row read for a screen (a loaded record, a list) carries it, nor may a field list name
// it, the cache's loads included (the log-in is proved to the server); a category whose parents lead back to itself is
// refused, also through the change-log save; a condition that continues the server's own
// (" and a.X='v'", as an edit screen loads its record) reads that record.
#include "appserver/appservermethods.h"
#include "appserver/sql/sqlitedatabase.h"
#include "foundation/packing.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/errors.h"
#include "platform/passwordhash.h"
#include "platform/scram.h"
#include "tests/appserver/demomethodstest.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

constexpr qint32 EmployeeModuleNo = 11004;
constexpr qint32 CustomerTypeModuleNo = 11006;

class BaseDataSaveStandIn : public TDemoMethodsTest {
protected:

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

TEST_F(BaseDataSaveStandIn, NeitherScreensNorTheCacheReadAnEmployeesPassword)
{
    const QString where = QStringLiteral(" and a.EmployeeNo='4'");
    struct Case {
        const char *read;
        QByteArray packet;
    } screens[] = {
        {"the record an edit screen loads", Record(EmployeeModuleNo, where)},
        {"a list with references", Unpacked(methods->InterfaceGetModuleSqlData(
                                       version, code, EmployeeModuleNo, 1, QString(), QString()))},
    };
    for (const Case &c : screens) {
        SCOPED_TRACE(c.read);
        const QStringList columns = Columns(c.packet);
        EXPECT_TRUE(columns.contains(QStringLiteral("EmployeeNo"), Qt::CaseInsensitive))
            << columns.join(u',').toStdString();
        EXPECT_FALSE(columns.contains(QStringLiteral("Password"), Qt::CaseInsensitive));
    }
    // A field list may not even name it.
    EXPECT_THROW(methods->InterfaceGetModuleSqlFieldData(version, code, EmployeeModuleNo, 1, QString(), QString(),
                                                         QStringLiteral("a.EmployeeNo,a.Password"), QString()),
                 EAppError);
    EXPECT_EQ(Columns(Record(EmployeeModuleNo, where)).size() > 0, true);
    TClientDataSet record;
    record.SetData(Record(EmployeeModuleNo, where));
    EXPECT_EQ(record.RecordCount(), 1);
    EXPECT_EQ(record.FieldByName(QStringLiteral("EmployeeCode")).AsString(), QStringLiteral("0004"));

    // The cache's full load leaves it out as well: the log-in is proved to the server.
    TClientDataSet cacheLoad;
    cacheLoad.SetData(Unpacked(methods->InterfaceGetModuleTableData(version, code, EmployeeModuleNo,
                                                                    QStringLiteral("a.EmployeeNo=4"))));
    EXPECT_EQ(cacheLoad.RecordCount(), 1);
    EXPECT_FALSE(cacheLoad.FindField(QStringLiteral("Password")));
}

// A save never writes an employee's password, whatever the edited row carries: it changes only
// through the change-password method.
TEST_F(BaseDataSaveStandIn, AnEmployeesPasswordIsNeverWrittenByASave)
{
    const QString where = QStringLiteral(" and a.EmployeeNo='4'");
    const QString stored = QStringLiteral("select Password from Employee where EmployeeNo=4");
    const auto storedAs = [](const QString &password, const QString &text) {
        const std::optional<TScramKeys> keys = TScramKeys::Parse(text);
        return keys && keys->Matches(password);
    };
    ASSERT_TRUE(storedAs(QStringLiteral("1234"), One(stored)));

    struct Case {
        const char *edit;
        bool withColumn;
        QVariant typed;
        QString expected;
    } cases[] = {
        {"a row without the column (a name changed)", false, QVariant(), QStringLiteral("1234")},
        {"an empty password keeps the stored one", true, QString(), QStringLiteral("1234")},
        {"a null password keeps the stored one", true, QVariant(), QStringLiteral("1234")},
        {"a typed password does not replace it", true, QStringLiteral("n3w-secret"), QStringLiteral("1234")},
        {"an empty one after it keeps it", true, QString(), QStringLiteral("1234")},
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
        // Kept as its keys, never as typed.
        EXPECT_NE(One(stored), c.expected);
        EXPECT_TRUE(storedAs(c.expected, One(stored))) << One(stored).toStdString();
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

namespace {

constexpr qint32 GoodsSkuModuleNo = 12009;
constexpr qint32 SelfMadeComponentModuleNo = 16011;
constexpr qint32 OutsourcedComponentModuleNo = 16012;

// The pairs of one first key as the two-key page sends them: every stored pair of that key
// as loaded, and the same with one pair added.
class ComponentSaveStandIn : public BaseDataSaveStandIn {
protected:
    qint32 AddPair(qint32 moduleNo, const QString &firstField, int parent, int component)
    {
        const QByteArray loaded = Unpacked(methods->InterfaceGetModuleTableData(
            version, code, moduleNo, firstField + QStringLiteral("=") + QString::number(parent)));
        TClientDataSet edited;
        edited.SetData(loaded);
        edited.Append();
        edited.FieldByName(firstField).SetAsInteger(parent);
        edited.FieldByName(QStringLiteral("MaterialNo")).SetAsInteger(component);
        edited.FieldByName(QStringLiteral("Quantity")).SetAsString(QStringLiteral("1"));
        edited.Post();
        edited.MergeChangeLog();
        return Save(moduleNo, loaded, edited, QString());
    }
    QString Stored(const QString &table, const QString &firstField, int parent, int component)
    {
        return One(QStringLiteral("select count(*) from %1 where %2=%3 and MaterialNo=%4")
                       .arg(table, firstField)
                       .arg(parent)
                       .arg(component));
    }
};

} // namespace

// The demo's bill of materials: own-made 11 holds own-made 13, which holds outsourced 14,
// which holds bought 15; outsourced 12 holds bought 4. A component row is refused when its
// component already contains its parent, through both component tables; a loop written
// straight into the stored rows elsewhere does not keep the walk going.
TEST_F(ComponentSaveStandIn, AComponentThatAlreadyContainsItsParentIsRefused)
{
    const QString self = QStringLiteral("SelfMadeMaterialComponent");
    const QString outsourced = QStringLiteral("OutsourcingMaterialComponent");
    const QString selfKey = QStringLiteral("SelfMadeMaterialNo");
    const QString outsourcedKey = QStringLiteral("OutsourcingMaterialNo");
    db().Exec(QStringLiteral("insert into SelfMadeMaterialComponent (SelfMadeMaterialNo, MaterialNo, Quantity)"
                             " values (5, 6, 1), (6, 5, 1)"));
    struct Case {
        const char *what;
        bool outsourcedRow;
        int parent;
        int component;
        bool refused;
    } cases[] = {
        {"14 in 11, which holds 13, which holds 14", true, 14, 11, true},
        {"14 in 13, which holds 14 (the other table)", true, 14, 13, true},
        {"13 in itself", false, 13, 13, true},
        {"12 in 14: 14 holds only 15", true, 14, 12, false},
        {"5 in 14: the loop of 5 and 6 ends the walk", true, 14, 5, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString &table = c.outsourcedRow ? outsourced : self;
        const QString &key = c.outsourcedRow ? outsourcedKey : selfKey;
        const QString before = Stored(table, key, c.parent, c.component);
        EXPECT_EQ(AddPair(c.outsourcedRow ? OutsourcedComponentModuleNo : SelfMadeComponentModuleNo, key, c.parent,
                          c.component),
                  c.refused ? Hint("SaveHint_InOwnComponent") : 0);
        EXPECT_EQ(Stored(table, key, c.parent, c.component), c.refused ? before : QStringLiteral("1"));
    }
    // 14 now holds 12: 12 taking 14 closes a loop.
    EXPECT_EQ(AddPair(OutsourcedComponentModuleNo, outsourcedKey, 12, 14), Hint("SaveHint_InOwnComponent"));
    EXPECT_EQ(Stored(outsourced, outsourcedKey, 12, 14), u"0");
}

// The goods' SKU rows are saved as a set after the goods: an SKU that a row of another goods
// item holds, in any letter case, is refused and names that row; the goods' own rows may
// keep theirs.
TEST_F(BaseDataSaveStandIn, AnSkuHeldByAnotherGoodsIsRefusedWhateverItsLetterCase)
{
    const QString loadedText = QStringLiteral("GoodsNo=2");
    struct Case {
        const char *sku;
        const char *other; // the refusing row's key, empty when saved
    } cases[] = {
        {"G001-01-S", "1,1,1"},
        {"g001-01-s", "1,1,1"},
        {"g002-01-m", ""}, // the goods' own SKU of another cell: not another goods'
        {"G002-01-S-X", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sku);
        const QByteArray loaded =
            Unpacked(methods->InterfaceGetModuleTableData(version, code, GoodsSkuModuleNo, loadedText));
        TClientDataSet edited;
        edited.SetData(loaded);
        ASSERT_TRUE(edited.Locate(QStringLiteral("ColorNo;SizeNo"), QVariantList{1, 1}));
        const QString before = edited.FieldByName(QStringLiteral("SKU")).AsString();
        // The cell that held the SKU gives it up in the same save.
        if (QLatin1String(c.sku).compare(QLatin1String("g002-01-m"), Qt::CaseInsensitive) == 0) {
            ASSERT_TRUE(edited.Locate(QStringLiteral("ColorNo;SizeNo"), QVariantList{1, 2}));
            edited.Edit();
            edited.FieldByName(QStringLiteral("SKU")).SetAsString(QStringLiteral("G002-01-M-OLD"));
            edited.Post();
            ASSERT_TRUE(edited.Locate(QStringLiteral("ColorNo;SizeNo"), QVariantList{1, 1}));
        }
        edited.Edit();
        edited.FieldByName(QStringLiteral("SKU")).SetAsString(QLatin1String(c.sku));
        edited.Post();
        edited.MergeChangeLog();
        QString key, another;
        const qint32 answer = methods->SaveBaseData(version, code, GoodsSkuModuleNo, Packed(loaded),
                                                    Packed(edited.Data()), key, another, 1);
        const bool refused = *c.other != 0;
        EXPECT_EQ(answer, refused ? Hint("SaveHint_SKUUsedByAnotherGoods") : 0);
        EXPECT_EQ(another, QLatin1String(c.other));
        EXPECT_EQ(One(QStringLiteral("select SKU from GoodsSKU where GoodsNo=2 and ColorNo=1 and SizeNo=1")),
                  refused ? before : QLatin1String(c.sku));
    }
}
