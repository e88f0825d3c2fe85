/*
 * Exercises the field registry of module metadata: an ordered list of field entries keyed by
 * module, table and name, each carrying a serial number counted within its own table. The fixture
 * registers three tables through addFields (1/1 with A, B, C; 1/2 with D, E; 2/1 with F), and the
 * registry tests insert after chosen entries, walk tables and look keys up again, comparing the
 * whole registry as one string built by layout. The remaining tests cover the free field
 * functions: original names, caption fallback, cloning and copying, text fields, reference
 * following, field definitions from SQL data types, required-field checks and flag-name tests.
 * Each test builds its own metadata, so no test depends on another's changes.
 */
#include "metadata/core/modulefieldfunctions.h"
#include "tests/metadata/metadatafixture.h"

#include <gtest/gtest.h>

using namespace MetadataFixture;

namespace {

// "module,table,name#serial" for every registry entry, in registry order.
QString layout(const TModuleMetadata &md)
{
    QStringList out;
    for (int i = 0; i < md.Fields.Count(); ++i) {
        const TModuleFieldClass *f = md.Fields.At(i);
        // Each entry renders as module, table, name and serial, e.g. field B, second in module 1
        // table 1, gives "1,1,B#2".
        out << QStringLiteral("%1,%2,%3#%4").arg(f->ModuleNo).arg(f->TableNo).arg(f->FieldName).arg(f->SerialNo);
    }
    // Entries are joined by a single space, so the expected strings in the tests must use exactly
    // one space between entries.
    return out.join(u' ');
}

// SetUp runs before every TEST_F, so each test starts from the same six entries with serials 1 to
// 3, 1 to 2 and 1 per table.
class FieldRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        addFields(md, 1, 1, {"A", "B", "C"});
        addFields(md, 1, 2, {"D", "E"});
        addFields(md, 2, 1, {"F"});
    }
    // Every registered key still finds its own entry.
    void expectKeysResolve()
    {
        for (int i = 0; i < md.Fields.Count(); ++i) {
            const TModuleFieldClass *f = md.Fields.At(i);
            // Checks both the keyed lookup and the positional IndexOf for every entry, so a key
            // index left stale by an insertion or renumbering fails here.
            EXPECT_EQ(md.Fields.GetModuleField(f->ModuleNo, f->TableNo, f->FieldName), f) << f->FieldName.toStdString();
            EXPECT_EQ(md.Fields.IndexOf(f), i);
        }
    }
    TModuleMetadata md;
};

TEST_F(FieldRegistryTest, InsertionRenumbersOnlyTheSameTable)
{
    // Each case names the anchor's table, the anchor entry and the new name; the expected layout
    // shows that only the anchor's table is renumbered, e.g. X after A in 1/1 gives A#1 X#2 B#3
    // C#4 while D#1 E#2 and F#1 stay as they were.
    struct TCase {
        int module, table;
        const char *after, *name, *expected;
    } cases[] = {
        {1, 1, "A", "X", "1,1,A#1 1,1,X#2 1,1,B#3 1,1,C#4 1,2,D#1 1,2,E#2 2,1,F#1"},
        {1, 1, "C", "X", "1,1,A#1 1,1,B#2 1,1,C#3 1,1,X#4 1,2,D#1 1,2,E#2 2,1,F#1"},
        {1, 2, "D", "X", "1,1,A#1 1,1,B#2 1,1,C#3 1,2,D#1 1,2,X#2 1,2,E#3 2,1,F#1"},
        // After the last entry of the registry: nothing moves, the field is appended.
        {2, 1, "F", "X", "1,1,A#1 1,1,B#2 1,1,C#3 1,2,D#1 1,2,E#2 2,1,F#1 2,1,X#2"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.after) + " → " + c.name);
        // A fresh local registry per case keeps every insertion starting from the untouched
        // layout; the fixture's md is not used by this test.
        TModuleMetadata local;
        addFields(local, 1, 1, {"A", "B", "C"});
        addFields(local, 1, 2, {"D", "E"});
        addFields(local, 2, 1, {"F"});
        TModuleFieldClass *after = local.Fields.GetModuleField(c.module, c.table, QString::fromLatin1(c.after));
        TModuleFieldClass *x = local.Fields.InsertModuleFieldAfter(c.module, c.table, QString::fromLatin1(c.name), after);
        EXPECT_EQ(layout(local), QString::fromLatin1(c.expected));
        // The pointer returned by the insertion must be the same one the key lookup now finds.
        EXPECT_EQ(local.Fields.GetModuleField(c.module, c.table, QStringLiteral("X")), x);
        for (int i = 0; i < local.Fields.Count(); ++i) {
            const TModuleFieldClass *f = local.Fields.At(i);
            EXPECT_EQ(local.Fields.GetModuleField(f->ModuleNo, f->TableNo, f->FieldName), f);
        }
        // The table walk sees the inserted field in its place.
        QStringList walked;
        for (const TModuleFieldClass *f : local.Fields.TableFields(c.module, c.table))
            walked << f->FieldName;
        // Only presence in the table walk is checked here; position is covered by the layout
        // comparison above.
        EXPECT_TRUE(walked.contains(u"X"));
    }
}

TEST_F(FieldRegistryTest, RepeatedInsertionsKeepTablesContiguousAndNumbered)
{
    TModuleFieldClass *b = md.Fields.GetModuleField(1, 1, QStringLiteral("B"));
    // The second insertion anchors on a field that was itself just inserted, so the chain B, X, Y,
    // C ends with serials 2, 3, 4, 5.
    TModuleFieldClass *x = md.Fields.InsertModuleFieldAfter(1, 1, QStringLiteral("X"), b);
    md.Fields.InsertModuleFieldAfter(1, 1, QStringLiteral("Y"), x);
    md.Fields.InsertModuleFieldAfter(1, 2, QStringLiteral("Z"), md.Fields.GetModuleField(1, 2, QStringLiteral("E")));
    EXPECT_EQ(layout(md), u"1,1,A#1 1,1,B#2 1,1,X#3 1,1,Y#4 1,1,C#5 1,2,D#1 1,2,E#2 1,2,Z#3 2,1,F#1");
    expectKeysResolve();
    // TableFields must yield the table's entries in serial order, 1 through 5 with no gaps.
    int serial = 0;
    for (const TModuleFieldClass *f : md.Fields.TableFields(1, 1))
        EXPECT_EQ(f->SerialNo, ++serial);
}

TEST_F(FieldRegistryTest, NextModuleFieldWalksOneTableOrAll)
{
    QStringList walked;
    // The cursor starts at 0 and is advanced by each call; the loop ends when NextModuleField
    // returns false.
    int cursor = 0;
    TModuleFieldClass *f = nullptr;
    while (md.Fields.NextModuleField(1, 2, cursor, f))
        walked << f->FieldName;
    EXPECT_EQ(walked.join(u','), u"D,E");

    walked.clear();
    cursor = 0;
    // Module 0 and table 0 walk every entry of the registry, across all tables, in registry order.
    while (md.Fields.NextModuleField(0, 0, cursor, f))
        walked << f->FieldName;
    EXPECT_EQ(walked.join(u','), u"A,B,C,D,E,F");

    cursor = 0;
    EXPECT_FALSE(md.Fields.NextModuleField(3, 1, cursor, f)); // unregistered table: at once

    TModuleFieldClass *last = nullptr;
    // HasModuleFields reports whether the table has entries and hands back its last one, here C.
    ASSERT_TRUE(md.Fields.HasModuleFields(1, 1, last));
    EXPECT_EQ(last->FieldName, u"C");
    TModuleFieldClass *prev = nullptr;
    ASSERT_TRUE(md.Fields.GetPreviousModuleField(md.Fields.GetModuleField(1, 2, QStringLiteral("D")), prev));
    EXPECT_EQ(prev->FieldName, u"C"); // the entry before may belong to another table
    // The first entry of the whole registry has no predecessor, so the call returns false.
    EXPECT_FALSE(md.Fields.GetPreviousModuleField(md.Fields.GetModuleField(1, 1, QStringLiteral("A")), prev));
}

TEST_F(FieldRegistryTest, SecondRegistrationOfAKeyLeavesLookupsOnTheFirst)
{
    int serial = 3;
    TModuleFieldClass *first = md.Fields.GetModuleField(1, 1, QStringLiteral("A"));
    // Registers a second entry under the key of A; the serial counter is passed by reference.
    md.Fields.AppendModuleField(1, 1, QStringLiteral("A"), serial);
    EXPECT_EQ(md.Fields.GetModuleField(1, 1, QStringLiteral("A")), first);
    md.Fields.InsertModuleFieldAfter(1, 1, QStringLiteral("Q"), first);
    // Even after an insertion that rebuilds the table's numbering, the key still resolves to the
    // first registration, not the duplicate.
    EXPECT_EQ(md.Fields.GetModuleField(1, 1, QStringLiteral("A")), first);
}

TEST(FieldRegistry, LookupsAnswerNothingBeforeTheHashExists)
{
    TModuleMetadata md;
    TModuleFieldClass *f = nullptr;
    // A metadata object with no registered fields answers false to a key lookup.
    EXPECT_FALSE(md.Fields.FindModuleField(1, 1, QStringLiteral("A"), f));
    // The out pointer is left null when nothing is found.
    EXPECT_EQ(f, nullptr);
}

TEST(FieldFunctions, OriNameCloneCopyAndTextField)
{
    TModuleMetadata md;
    // The callback runs on each new field, giving module 20001's fields the captions the
    // referencing field will fall back to.
    addFields(md, 20001, 1, {"GoodsNo", "GoodsName"}, [](TModuleFieldClass &f) {
        f.FieldCaption = f.FieldName == u"GoodsName" ? QStringLiteral("商品名称") : QStringLiteral("商品序号");
    });
    // The referencing field points at module 20001 through RefModuleNo and joins on GoodsNo; the
    // other settings are there to be checked after cloning.
    TModuleFieldClass *ref = addFields(md, 20010, 2, {"GoodsName"}, [](TModuleFieldClass &f) {
        f.RefModuleNo = 20001;
        f.KeyFieldName = QStringLiteral("GoodsNo");
        f.OriFieldName = QStringLiteral("b.GoodsName");
        f.ImageIndex = 5;
        f.RefTableAlias = QStringLiteral("r1");
        f.SumFromModuleNo = 3;
        f.ReadOnlyFlag = true;
    });
    // Both the field's own name and the part of OriFieldName after the alias are GoodsName here; a
    // field with no OriFieldName, as plain below, yields its FieldName.
    EXPECT_EQ(GetModuleFieldOriName(*ref), u"GoodsName");
    TModuleFieldClass plain;
    plain.FieldName = QStringLiteral("Remark");
    EXPECT_EQ(GetModuleFieldOriName(plain), u"Remark");

    // An empty caption falls back to the referenced field's caption.
    EXPECT_EQ(ref->FieldCaption, u"");
    // An empty caption makes the field take the caption of the field of the same name in the
    // referenced module 20001.
    SetModuleFieldCaption(md, *ref, QString());
    EXPECT_EQ(ref->FieldCaption, u"商品名称");

    // The clone resets ImageIndex to -1 and clears RefTableAlias and SumFromModuleNo, while the
    // serial, name, read-only flag and key field are carried over.
    auto clone = CloneModuleField(md, *ref);
    EXPECT_EQ(clone->ImageIndex, -1);
    EXPECT_EQ(clone->RefTableAlias, u"");
    EXPECT_EQ(clone->SumFromModuleNo, 0);
    EXPECT_EQ(clone->SerialNo, ref->SerialNo);
    EXPECT_EQ(clone->FieldName, u"GoodsName");
    EXPECT_TRUE(clone->ReadOnlyFlag);
    EXPECT_EQ(clone->KeyFieldName, u"GoodsNo");

    TModuleFieldClass target;
    target.FieldName = QStringLiteral("Other");
    target.ModuleNo = 7;
    // The caption is cleared again so the copy below shows the same fallback to the referenced
    // caption.
    ref->FieldCaption.clear();
    // Copying properties keeps the target's own name and module number but takes the reference and
    // caption from the source.
    CopyModuleFieldProperties(md, *ref, target);
    EXPECT_EQ(target.FieldName, u"Other");
    EXPECT_EQ(target.ModuleNo, 7);
    EXPECT_EQ(target.FieldCaption, u"商品名称");
    EXPECT_EQ(target.RefModuleNo, 20001);

    // Turning the target into a text field sets the nvarchar(3072) type and the operator code and
    // drops the reference, while the read-only flag copied earlier stays.
    MakeTextModuleField(target);
    EXPECT_EQ(target.FieldDataTypeCode, u"nvarchar(3072)");
    EXPECT_EQ(target.RefModuleNo, 0);
    EXPECT_EQ(target.KeyFieldName, u"");
    EXPECT_EQ(target.OperatorTypeCode, u"**ABC**");
    EXPECT_TRUE(target.ReadOnlyFlag);
}

TEST(FieldFunctions, FollowFieldReferenceStopsAtAModuleSeenBefore)
{
    TModuleMetadata md;
    // Module 100's A refers to module 200, whose A refers back to 100, forming a two-module cycle.
    addFields(md, 100, 1, {"A"}, [](TModuleFieldClass &f) { f.RefModuleNo = 200; });
    addFields(md, 200, 1, {"A"}, [](TModuleFieldClass &f) { f.RefModuleNo = 100; });
    int32_t m = 100;
    QString name = QStringLiteral("A");
    TModuleFieldClass *f = nullptr;
    // Following stops when the next module would be one already seen: m stays 100 and f ends on
    // the field in module 200.
    ASSERT_TRUE(md.Fields.FollowFieldReference(m, name, f));
    EXPECT_EQ(m, 100);
    EXPECT_EQ(f->ModuleNo, 200);
    m = 0;
    // With module 0 no start field exists, so the call returns false.
    EXPECT_FALSE(md.Fields.FollowFieldReference(m, name, f));
}

// Only the exact spellings listed are recognised: tinyint maps to Smallint, a numeric's size is
// its scale (numeric(4,2) gives 2), character types get size 4000, and nvarchar(50) and uppercase
// INT come out Unknown.
TEST(FieldFunctions, FieldDefinitionsFromDataTypes)
{
    struct TCase {
        const char *dataType;
        TFieldType type;
        int size;
    } cases[] = {
        {"tinyint", TFieldType::Smallint, 0},          {"smallint", TFieldType::Smallint, 0},
        {"int", TFieldType::Integer, 0},               {"bigint", TFieldType::Largeint, 0},
        {"date", TFieldType::Date, 0},                 {"datetime", TFieldType::DateTime, 0},
        {"bit", TFieldType::Boolean, 0},               {"numeric(18,1)", TFieldType::BCD, 1},
        {"numeric(18,2)", TFieldType::BCD, 2},         {"numeric(4,2)", TFieldType::BCD, 2},
        {"numeric(18,3)", TFieldType::BCD, 3},         {"numeric(22,16)", TFieldType::BCD, 16},
        {"varchar(255)", TFieldType::String, 4000},    {"char(8)", TFieldType::String, 4000},
        {"nvarchar(3072)", TFieldType::WideString, 4000}, {"nchar(8)", TFieldType::WideString, 4000},
        {"nvarchar(50)", TFieldType::Unknown, 0},      {"INT", TFieldType::Unknown, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.dataType);
        TModuleFieldClass f;
        f.FieldName = QStringLiteral("F");
        f.FieldDataTypeCode = QString::fromLatin1(c.dataType);
        // The definition is built with an empty first argument and takes its name from the field.
        const TFieldDefSpec d = MakeFieldDefFromDataType(QString(), f);
        EXPECT_EQ(d.Name, u"F");
        EXPECT_EQ(d.Type, c.type);
        EXPECT_EQ(d.Size, c.size);
    }
}

// A required field with a KeyFieldName is judged by its key column rather than its own column:
// CustomerName is always an empty string below, yet the record passes whenever CustomerNo is 5.
TEST(FieldFunctions, RequiredFieldsOfARecord)
{
    TModuleMetadata md;
    addFields(md, 30, 1, {"Name", "CustomerName", "Remark"});
    md.Fields.GetModuleField(30, 1, QStringLiteral("Name"))->RequiredFlag = true;
    md.Fields.GetModuleField(30, 1, QStringLiteral("Name"))->FieldCaption = QStringLiteral("名称");
    TModuleFieldClass *customer = md.Fields.GetModuleField(30, 1, QStringLiteral("CustomerName"));
    customer->RequiredFlag = true;
    customer->KeyFieldName = QStringLiteral("CustomerNo");
    customer->FieldCaption = QStringLiteral("客户");

    struct TCase {
        QVariant name, customerNo;
        const char *failed; // "" when the record passes
    } cases[] = {
        {QStringLiteral("x"), 5, ""},
        {QVariant(), 5, "Name"},
        {QStringLiteral("x"), 0, "CustomerName"},       // an integer key of 0 is missing
        {QStringLiteral("x"), QVariant(), "CustomerName"},
        {QString(), 5, ""},                             // an empty text is a value
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.failed);
        // The Unregistered column has no field entry in module 30 and must not affect the check.
        TMetaTable t = makeTable({{"Name", TFieldType::String},
                                  {"CustomerName", TFieldType::String},
                                  {"CustomerNo", TFieldType::Integer},
                                  {"Unregistered", TFieldType::Integer}},
                                 {{c.name, QString(), c.customerNo, 0}});
        TModuleFieldClass *failed = nullptr;
        const QString error = CheckRequiredFieldsOfRecord(md, 30, 1, t.record(0), failed);
        // An empty expected name marks a case where the record must pass.
        if (*c.failed == 0) {
            EXPECT_EQ(error, u"");
            EXPECT_EQ(failed, nullptr);
        } else {
            ASSERT_NE(failed, nullptr);
            EXPECT_EQ(failed->FieldName, QString::fromLatin1(c.failed));
            // The message wraps the failing field's caption in 【】 brackets followed by a fixed
            // suffix.
            EXPECT_EQ(error, QStringLiteral("【") + failed->FieldCaption + QStringLiteral("】: 此项是必填项。"));
        }
    }
    // A required field whose key column the record lacks is skipped, as a required field
    // that is not a column is.
    TMetaTable noKey = makeTable({{"CustomerName", TFieldType::String}}, {{QString()}});
    TModuleFieldClass *failed = nullptr;
    EXPECT_EQ(CheckRequiredFieldsOfRecord(md, 30, 1, noKey.record(0), failed), u"");

    TModuleFieldClassArray list{md.Fields.GetModuleField(30, 1, QStringLiteral("Name")), customer};
    // The list is checked against captions already found; Name's caption is present, so only the
    // customer caption is reported, after a fixed prefix and a blank line.
    EXPECT_EQ(ListMissingFields(md, list, {QStringLiteral("名称")}), u"找不到\r\n\r\n【客户】");
    EXPECT_EQ(ListMissingFields(md, list, {QStringLiteral("名称"), QStringLiteral("客户")}), u"");
}

TEST(FieldFunctions, FinishAndAuditFlagNames)
{
    TModuleMetadata md;
    // Module 1 sets the quantity-finish and audit flag fields; module 2 sets the payment-finish
    // and a different audit flag field.
    addModule(md, 1, "frmA", "Order", [](TModuleClass &m) {
        m.QuantityFinishFlagField = QStringLiteral("QuantityFinishFlag");
        m.AuditFlagField = QStringLiteral("AuditFlag");
    });
    addModule(md, 2, "frmB", "Order", [](TModuleClass &m) {
        m.PaymentFinishFlagField = QStringLiteral("PaymentFinishFlag");
        m.AuditFlagField = QStringLiteral("SaleAuditFlag");
    });
    // A finish-flag name set on any module counts, and an empty name never does.
    EXPECT_TRUE(IsFinishFlagField(md, QStringLiteral("PaymentFinishFlag")));
    EXPECT_FALSE(IsFinishFlagField(md, QString()));
    // IsAuditFlagFieldName answers false until the hash is filled and marked built, which lines
    // below do by hand.
    EXPECT_FALSE(IsAuditFlagFieldName(md, QStringLiteral("AuditFlag"))); // no hash yet
    md.AuditFlagFieldHash = {QStringLiteral("AuditFlag"), QStringLiteral("SaleAuditFlag")};
    md.AuditFlagFieldHashBuilt = true;
    EXPECT_TRUE(IsAuditFlagFieldName(md, QStringLiteral("SaleAuditFlag")));
    EXPECT_FALSE(IsAuditFlagFieldName(md, QStringLiteral("Quantity")));
}

} // namespace
