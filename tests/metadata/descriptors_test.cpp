/*
 * Tests the descriptor field tables of TModuleClass, TModuleFieldClass and TModuleSQLClass, and
 * the Descriptor helpers built on them. expectTableTilesObject checks the table against the real
 * object layout through member pointers, so every data member must be listed exactly once and in
 * order. The other tests run fillFromRecord, copyAllBut, setText, valueText and dump through those
 * tables. Together they check the rules for converting values, how column names are matched, and
 * which members keep their values.
 */
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulesqlclass.h"
#include "tests/metadata/metadatafixture.h"

#include <gtest/gtest.h>

#include <QSet>
#include <algorithm>

namespace {

// Lays the table's members out the way the compiler must (declaration order, each at the
// next offset its alignment allows) and compares with where they really are. A member
// missing from the table leaves a hole the next entry's offset reveals; a member listed
// twice or out of order breaks the sequence.
template <class T>
void expectTableTilesObject()
{
    struct TSlot {
        size_t offset, size, align;
        const char *name;
    };
    // A value-initialised object gives real addresses for the member pointers to resolve against.
    const T object{};
    const char *base = reinterpret_cast<const char *>(&object);
    std::vector<TSlot> members;
    QSet<QString> names;
    for (const TDescriptorField<T> &f : T::Fields()) {
        // Names are compared in lowercase, because record columns are matched regardless of letter
        // case. Two entries that differ only in case would therefore collide.
        EXPECT_FALSE(names.contains(QString::fromLatin1(f.name).toLower())) << "listed twice: " << f.name;
        names.insert(QString::fromLatin1(f.name).toLower());
        switch (f.kind) {
        case TDescriptorKind::Int32:
            members.push_back({size_t(reinterpret_cast<const char *>(&(object.*f.int32Member)) - base),
                             sizeof(int32_t), alignof(int32_t), f.name});
            break;
        case TDescriptorKind::Bool:
            members.push_back({size_t(reinterpret_cast<const char *>(&(object.*f.boolMember)) - base), sizeof(bool),
                             alignof(bool), f.name});
            break;
        case TDescriptorKind::Text:
            members.push_back({size_t(reinterpret_cast<const char *>(&(object.*f.textMember)) - base),
                             sizeof(QString), alignof(QString), f.name});
            break;
        case TDescriptorKind::Int32Array:
            members.push_back({size_t(reinterpret_cast<const char *>(&(object.*f.arrayMember)) - base),
                             sizeof(QList<int32_t>), alignof(QList<int32_t>), f.name});
            break;
        }
    }
    size_t pos = 0;
    for (const TSlot &s : members) {
        // Rounds pos up to the next multiple of the alignment. For example, pos 5 with alignment 4
        // becomes 8.
        pos = (pos + s.align - 1) / s.align * s.align;
        ASSERT_EQ(s.offset, pos) << "the member before " << s.name << " is not in the table (or order differs)";
        pos += s.size;
    }
    // Adds the trailing padding that sizeof includes, so sizes match even when the last member
    // leaves a gap.
    pos = (pos + alignof(T) - 1) / alignof(T) * alignof(T);
    EXPECT_EQ(pos, sizeof(T)) << "a member after the last table entry is not in the table";
}

TEST(DescriptorFieldTable, CoversEveryDeclaredFieldExactlyOnce)
{
    expectTableTilesObject<TModuleClass>();
    expectTableTilesObject<TModuleFieldClass>();
    expectTableTilesObject<TModuleSQLClass>();
    // The system tables' column sets: one field per column the descriptors take.
    EXPECT_EQ(TModuleClass::Fields().size(), 173u);
    EXPECT_EQ(TModuleFieldClass::Fields().size(), 44u);
    EXPECT_EQ(TModuleSQLClass::Fields().size(), 8u);
}

TEST(DescriptorFieldTable, NewDescriptorsAreBlankExceptFieldImageIndex)
{
    // The field descriptor starts with ImageIndex at -1, while the module descriptor starts at 0.
    EXPECT_EQ(TModuleFieldClass().ImageIndex, -1);
    EXPECT_EQ(TModuleClass().ImageIndex, 0);
    // Every other field of a new field descriptor is zero, false or empty.
    const QString dump = Descriptor::dump(TModuleFieldClass(), /*onlyChanged*/ false);
    for (const QString &line : dump.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u"ImageIndex="))
            continue;
        EXPECT_TRUE(line.endsWith(u'=') || line.endsWith(u"=0")) << qPrintable(line);
    }
}

// One frmModule-like row with extra, missing and oddly typed columns.
TEST(DescriptorFill, CopiesColumnsByNameWithTheValueRules)
{
    struct TCase {
        const char *column;
        TFieldType type;
        QVariant value;
        const char *field;    // field of TModuleClass to look at
        const char *expected; // its value text after the copy ("1"/"0" for Booleans)
    };
    // The cases show the conversion rules. An integer field parses text after trimming it, and
    // gets 0 from non-numeric text, from a float, from a Largeint outside the int32 range and from
    // NULL. A Boolean field is false for NULL, for the listed negative words, for "0", for empty
    // text and for integer 0, and true for any other text or non-zero integer. A text field takes
    // an integer's digits, and "True" for a Boolean.
    const TCase cases[] = {
        {"ModuleNo", TFieldType::Integer, 20001, "ModuleNo", "20001"},
        {"ImageIndex", TFieldType::String, QStringLiteral("12"), "ImageIndex", "12"},
        {"ImageIndex", TFieldType::String, QStringLiteral(" 7"), "ImageIndex", "7"},
        {"ImageIndex", TFieldType::String, QStringLiteral("abc"), "ImageIndex", "0"},
        {"ImageIndex", TFieldType::Float, 3.7, "ImageIndex", "0"},
        {"ImageIndex", TFieldType::Largeint, qlonglong(5000000000LL), "ImageIndex", "0"},
        {"ImageIndex", TFieldType::Largeint, qlonglong(-3), "ImageIndex", "-3"},
        {"ImageIndex", TFieldType::Integer, QVariant(), "ImageIndex", "0"},
        {"ModuleNo", TFieldType::Smallint, 42, "ModuleNo", "42"},
        {"CanAdd", TFieldType::Boolean, true, "CanAdd", "1"},
        {"CanAdd", TFieldType::Boolean, QVariant(), "CanAdd", "0"},
        {"CanAdd", TFieldType::String, QStringLiteral("否"), "CanAdd", "0"},
        {"CanAdd", TFieldType::String, QStringLiteral("FALSE"), "CanAdd", "0"},
        {"CanAdd", TFieldType::String, QStringLiteral("0"), "CanAdd", "0"},
        {"CanAdd", TFieldType::String, QString(), "CanAdd", "0"},
        {"CanAdd", TFieldType::String, QStringLiteral("x"), "CanAdd", "1"},
        {"CanAdd", TFieldType::Integer, 0, "CanAdd", "0"},
        {"CanAdd", TFieldType::Integer, 2, "CanAdd", "1"},
        {"ModuleCode", TFieldType::WideString, QStringLiteral("frmGoods"), "ModuleCode", "frmGoods"},
        {"ModuleCode", TFieldType::Integer, 17, "ModuleCode", "17"},
        {"ModuleCode", TFieldType::Boolean, true, "ModuleCode", "True"},
        // Letter case of a column name does not matter.
        {"modulecode", TFieldType::String, QStringLiteral("frmX"), "ModuleCode", "frmX"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " → " + c.field);
        TMetaTable t;
        t.addColumn(QString::fromLatin1(c.column), c.type);
        t.addColumn(QStringLiteral("ModuleUseTypeNo"), TFieldType::Integer); // no such field: ignored
        // The 5 goes into ModuleUseTypeNo, a column with no matching field in TModuleClass, so it
        // tests that unmatched columns are skipped.
        t.addRow({c.value, 5});
        TModuleClass m;
        m.ImageIndex = 99; // a NULL integer column overwrites it with 0, an absent one keeps it
        // CanAdd starts true so that a result of "0" proves the copy overwrote it.
        m.CanAdd = true;
        Descriptor::fillFromRecord(m, t.record(0));
        // The expected value is looked up through the field's index in the table, and valueText
        // formats it the same way dump does.
        const int i = Descriptor::indexOf<TModuleClass>(QString::fromLatin1(c.field));
        ASSERT_GE(i, 0);
        EXPECT_EQ(Descriptor::valueText(m, size_t(i)), QString::fromUtf8(c.expected));
    }
}

TEST(DescriptorFill, FieldsWithoutAColumnKeepTheirValues)
{
    TMetaTable t = MetadataFixture::makeTable({{"ModuleNo", TFieldType::Integer}}, {{7}});
    TModuleFieldClass f;
    f.FieldName = QStringLiteral("Keep");
    Descriptor::fillFromRecord(f, t.record(0));
    EXPECT_EQ(f.ModuleNo, 7);
    EXPECT_EQ(f.FieldName, u"Keep");
    // The record has no ImageIndex column, so the -1 default survives along with the hand-set
    // FieldName.
    EXPECT_EQ(f.ImageIndex, -1);
}

TEST(DescriptorCopy, CopyAllButLeavesTheNamedFields)
{
    TModuleSQLClass a, b;
    a.ModuleNo = 1;
    a.TableNo = 2;
    a.TableName = QStringLiteral("T");
    a.SQLCondition = QStringLiteral("x=1");
    b.ModuleNo = 9;
    b.TableNo = 8;
    // Copies every field from a to b except the named ones. This lets b keep its own key numbers
    // while taking a's text.
    Descriptor::copyAllBut(a, b, {"ModuleNo", "TableNo"});
    EXPECT_EQ(b.ModuleNo, 9);
    EXPECT_EQ(b.TableNo, 8);
    EXPECT_EQ(b.TableName, u"T");
    EXPECT_EQ(b.SQLCondition, u"x=1");
}

TEST(DescriptorSetText, RoleFieldsAreSetByNameAndOnlyTextFields)
{
    TModuleClass m;
    EXPECT_TRUE(Descriptor::setText(m, u"QuantityField", QStringLiteral("Qty")));
    EXPECT_EQ(m.QuantityField, u"Qty");
    EXPECT_FALSE(Descriptor::setText(m, u"NoSuchField", QStringLiteral("x")));
    // setText refuses a non-text field as well as an unknown name, and leaves the field's value
    // unchanged.
    EXPECT_FALSE(Descriptor::setText(m, u"ModuleNo", QStringLiteral("5"))); // not a text field
    EXPECT_EQ(m.ModuleNo, 0);
}

} // namespace
