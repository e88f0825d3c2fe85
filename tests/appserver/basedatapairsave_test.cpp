// The pair sets of the stand-in's base-data save: the pairs of one first-key value as loaded
// and as edited are written as a difference keyed on both fields (a pair gone is deleted, a
// new one inserted, a kept one updated; other first-key values untouched), and a pair of a
// record with itself (both keys name rows of one table: a goods item and its substitute, an
// own-made material and its component) is refused with "SaveHint_InOwnComponent", leaving
// the table as it was; keys of two tables (a customer and a goods item, a goods item and a
// material, a size type and a size) may hold equal numbers.
#include "appserver/appservermethods.h"
#include "appserver/basedata/basedatapairsave.h"
#include "foundation/packing.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulemetadata.h"
#include "platform/dataset/clientdataset.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>

namespace {

class PairSetSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        config.dataFolder = dir.path();
        methods = std::make_unique<TAppServerMethods>(config);
        const auto demo = methods->Registry().FindByName(methods->DemoAccountSetName());
        ASSERT_TRUE(demo.has_value());
        code = demo->code;
    }

    int ModuleNo(const QString &moduleCode) const
    {
        const TModuleClass *m = methods->Model().Metadata().Modules.GetModuleByCode(moduleCode);
        return m ? m->ModuleNo : 0;
    }
    // The rows of the module's table under the condition, as the server sends them.
    QByteArray Load(const QString &moduleCode, const QString &where)
    {
        const std::optional<QByteArray> rows =
            DecompressVariantData(methods->InterfaceGetModuleTableData(version, code, ModuleNo(moduleCode), where));
        return rows.value_or(QByteArray());
    }
    // "first,second,serial" of every stored pair of the first-key value, in key order.
    QStringList Pairs(const QString &moduleCode, const QString &first, const QString &second, int firstKey)
    {
        TClientDataSet rows;
        rows.SetData(Load(moduleCode, first + u'=' + QString::number(firstKey)));
        QStringList out;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            QString line = rows.FieldByName(first).AsString() + u',' + rows.FieldByName(second).AsString();
            if (const TField *serial = rows.FindField(QStringLiteral("SerialNo")))
                line += u',' + serial->AsString();
            out << line;
        }
        out.sort();
        return out;
    }
    qint32 Save(const QString &moduleCode, const QByteArray &loaded, const TClientDataSet &edited)
    {
        QString key, another;
        return methods->SaveBaseData(version, code, ModuleNo(moduleCode), CompressVariantData(loaded),
                                     CompressVariantData(edited.Data()), key, another, 1);
    }
    static void AppendPair(TClientDataSet &rows, const QString &first, const QString &second, int a, int b, int serial)
    {
        rows.Append();
        rows.FieldByName(first).SetAsInteger(a);
        rows.FieldByName(second).SetAsInteger(b);
        if (TField *s = rows.FindField(QStringLiteral("SerialNo")))
            s->SetAsInteger(serial);
        rows.Post();
    }

    QTemporaryDir dir;
    TAppServerConfig config;
    std::unique_ptr<TAppServerMethods> methods;
    qint32 version = 653;
    qint64 code = 0;
};

TEST_F(PairSetSave, TheEditedPairsOfOneFirstKeyAreSavedAsTheirDifference)
{
    const QString module = QStringLiteral("frmGoodsSubstitute");
    const QString first = QStringLiteral("GoodsNo");
    const QString second = QStringLiteral("SubstituteGoodsNo");
    ASSERT_EQ(Pairs(module, first, second, 1), (QStringList{"1,2,1", "1,5,2"}));
    const QByteArray loaded = Load(module, QStringLiteral("GoodsNo=1"));
    TClientDataSet edited;
    edited.SetData(loaded);
    edited.MergeChangeLog();
    // 2 leaves, 5 moves up, 3 joins.
    ASSERT_TRUE(edited.Locate(second, 2));
    edited.Delete();
    ASSERT_TRUE(edited.Locate(second, 5));
    edited.Edit();
    edited.FieldByName(QStringLiteral("SerialNo")).SetAsInteger(1);
    edited.Post();
    AppendPair(edited, first, second, 1, 3, 2);
    edited.MergeChangeLog();
    EXPECT_EQ(Save(module, loaded, edited), 0);
    EXPECT_EQ(Pairs(module, first, second, 1), (QStringList{"1,3,2", "1,5,1"}));
    EXPECT_EQ(Pairs(module, first, second, 7), (QStringList{"7,8,1", "7,9,2"})) << "another first key is untouched";

    // Saved again from the new state: an empty set deletes every pair of the key.
    const QByteArray now = Load(module, QStringLiteral("GoodsNo=1"));
    TClientDataSet none;
    none.SetData(now);
    none.EmptyDataSet();
    AppendPair(none, first, second, 1, 9, 1);
    EXPECT_EQ(Save(module, now, none), 0);
    EXPECT_EQ(Pairs(module, first, second, 1), QStringList{"1,9,1"});
}

// Both keys name rows of one table: goods 7 as its own substitute; the own-made material 11
// in its own bill of materials (an own-made material and a material are both rows of the
// material table).
TEST_F(PairSetSave, APairOfARecordWithItselfIsRefused)
{
    const qint32 refusal = methods->Model().HintNo(QStringLiteral("SaveHint_InOwnComponent"));
    ASSERT_GT(refusal, 0);
    const struct {
        const char *module;
        const char *first;
        const char *second;
        int key;
    } cases[] = {
        {"frmGoodsSubstitute", "GoodsNo", "SubstituteGoodsNo", 7},
        {"frmSelfMadeMaterialComponent", "SelfMadeMaterialNo", "MaterialNo", 11},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.module);
        const QString module = QLatin1String(c.module);
        const QString first = QLatin1String(c.first);
        const QString second = QLatin1String(c.second);
        const QStringList before = Pairs(module, first, second, c.key);
        ASSERT_FALSE(before.isEmpty());
        const QByteArray loaded = Load(module, first + u'=' + QString::number(c.key));
        TClientDataSet edited;
        edited.SetData(loaded);
        edited.First();
        edited.Delete(); // a change that must not happen either
        AppendPair(edited, first, second, c.key, c.key, 9);
        edited.MergeChangeLog();
        EXPECT_EQ(Save(module, loaded, edited), refusal);
        EXPECT_EQ(Pairs(module, first, second, c.key), before);
    }
}

TEST_F(PairSetSave, OnlyKeysOfOneTableReferToOneRecord)
{
    const TModuleMetadata &md = methods->Model().Metadata();
    const struct {
        const char *module;
        bool oneTable;
    } cases[] = {
        {"frmGoodsSubstitute", true},
        {"frmSelfMadeMaterialComponent", true},
        {"frmOutsourcingMaterialComponent", true},
        {"frmCustomerGoodsMapping", false},
        {"frmSupplierMaterialMapping", false},
        {"frmGoodsComponent", false},
        {"frmSizeGroup", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.module);
        const TModuleClass *m = md.Modules.GetModuleByCode(QLatin1String(c.module));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(PairKeysReferToOneTable(md, *m), c.oneTable);
    }
}

// Keys of two modules count from 1 each: equal numbers name two records, and the pair is
// saved. The demo maps customer 1's goods 1 and supplier 1's material 1, goods 1's bill of
// materials holds material 1; size 2 joins size type 2.
TEST_F(PairSetSave, EqualNumbersOfTwoModulesAreAPair)
{
    const struct {
        const char *module;
        const char *first;
        const char *second;
        int key;
    } cases[] = {
        {"frmCustomerGoodsMapping", "CustomerNo", "GoodsNo", 1},
        {"frmSupplierMaterialMapping", "SupplierNo", "MaterialNo", 1},
        {"frmGoodsComponent", "GoodsNo", "MaterialNo", 1}, // goods 1 is made of material 1 among others
        {"frmSizeGroup", "SizeTypeNo", "SizeNo", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.module);
        const QString module = QLatin1String(c.module);
        const QString first = QLatin1String(c.first);
        const QString second = QLatin1String(c.second);
        const QByteArray loaded = Load(module, first + u'=' + QString::number(c.key));
        TClientDataSet edited;
        edited.SetData(loaded);
        edited.MergeChangeLog();
        if (!edited.Locate(second, c.key))
            AppendPair(edited, first, second, c.key, c.key, 9);
        edited.MergeChangeLog();
        QStringList expected = Pairs(module, first, second, c.key);
        const QString pair = QStringLiteral("%1,%1").arg(c.key);
        if (!std::any_of(expected.begin(), expected.end(), [&](const QString &p) { return p.startsWith(pair); }))
            expected << pair + (edited.FindField(QStringLiteral("SerialNo")) ? QStringLiteral(",9") : QString());
        expected.sort();
        EXPECT_EQ(Save(module, loaded, edited), 0);
        EXPECT_EQ(Pairs(module, first, second, c.key), expected);
    }
}

} // namespace
