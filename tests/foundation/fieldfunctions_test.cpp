/*
 * Tests the field helper functions against in-memory client datasets built with defineFields and
 * appendRows. The main fixture has one empty row with a field of each common type, named by a
 * short letter, so each case writes through a helper and then reads back the field's text, its
 * null state or the dataset's state. Other groups compare fields across two datasets, copy values,
 * lists, records and structures between a source and a target whose columns only partly match, and
 * set display labels through a stubbed module lookup. Many checks rest on state: several helpers
 * enter Edit by themselves, and the ...AndPost and record-copy helpers post back to Browse.
 */
#include "foundation/fieldfunctions.h"

#include "foundation/datefunctions.h"
#include "tests/foundation/testdatasets.h"

#include <gtest/gtest.h>

namespace {

class FieldFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defineFields(ds, {{"I", TFieldType::Integer},
                          {"L", TFieldType::Largeint},
                          {"B", TFieldType::Boolean},
                          {"C", TFieldType::Currency},
                          {"F", TFieldType::Float},
                          {"D", TFieldType::Date},
                          {"DT", TFieldType::DateTime},
                          {"T", TFieldType::Time},
                          {"S", TFieldType::String},
                          {"W", TFieldType::WideString},
                          {"N", TFieldType::FMTBcd, 4}});
        // A single empty row gives every field a null start and a current record to edit.
        appendRows(ds, {{}});
    }
    // Shorthand for looking up a field of the fixture's dataset by a Latin-1 name.
    TField &f(const char *name) { return ds.FieldByName(QString::fromLatin1(name)); }
    TClientDataSet ds;
};

TEST_F(FieldFunctionsTest, SetFieldFromTextTable)
{
    // Each case gives the text, the zero flag passed as the third argument, the expected return
    // value and the expected stored text.
    const struct {
        const char *field;
        QString text;
        bool zero;
        bool result;
        const char *stored; // nullptr: null
    } cases[] = {
        {"I", QStringLiteral("12"), false, true, "12"},
        {"I", QStringLiteral("12a"), false, true, "0"},
        {"I", QStringLiteral("$10"), false, true, "16"},
        {"L", QStringLiteral("9223372036854775807"), false, true, "9223372036854775807"},
        {"L", QStringLiteral("x"), false, true, "0"},
        {"B", QStringLiteral("否"), false, true, "False"},
        {"B", QStringLiteral("yes"), false, true, "True"},
        {"C", QStringLiteral("12.3456"), false, true, "12.3456"},
        {"C", QStringLiteral("abc"), true, true, "0"},
        {"F", QStringLiteral("1.5e3"), false, true, "1500"},
        {"N", QStringLiteral("123456789012345678.1234"), false, true, "123456789012345678.1234"},
        {"D", QStringLiteral("20220823"), false, true, "2022-08-23"},
        {"D", QStringLiteral("2022-8-3"), false, true, "2022-08-03"},
        {"DT", QStringLiteral("202208231530"), false, true, "2022-08-23 15:30:00"},
        {"T", QStringLiteral("15:30"), false, true, "15:30:00"},
        {"S", QStringLiteral("O'Brien"), false, true, "O'Brien"},
        {"S", QString(), false, true, nullptr},
        {"W", QString(), false, true, nullptr},
        {"I", QString(), false, true, nullptr},
    };
    // The table shows that non-numeric integer text stores 0 yet still succeeds, "$10" reads as
    // hexadecimal 16, compact digits such as 20220823 and 202208231530 read as dates, a null
    // QString stores null in text and integer fields alike, and "abc" succeeds for Currency only
    // because the zero flag is set.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.text.toStdString());
        // Cancel drops the previous case's edit before Edit reopens the row, so each case starts
        // from a null field.
        ds.Cancel();
        ds.Edit();
        EXPECT_EQ(SetFieldFromText(&f(c.field), c.text, c.zero), c.result);
        if (c.stored) {
            EXPECT_EQ(f(c.field).AsString(), QString::fromUtf8(c.stored));
        } else {
            EXPECT_TRUE(f(c.field).IsNull());
        }
    }
}

TEST_F(FieldFunctionsTest, SetFieldFromTextRefusalsLeaveTheField)
{
    // Each refused text makes SetFieldFromText return false and leave the earlier value: a comma
    // decimal, a word for a date, a thirteenth month, a date given to a time field and an hour of
    // 25.
    const struct {
        const char *field;
        QString before, text;
    } refused[] = {
        {"C", QStringLiteral("7"), QStringLiteral("abc")},
        {"F", QStringLiteral("7"), QStringLiteral("1,5")},
        {"D", QStringLiteral("2022-01-01"), QStringLiteral("today")},
        {"DT", QStringLiteral("2022-01-01 10:00:00"), QStringLiteral("2022-13-01")},
        {"T", QStringLiteral("01:02:03"), QStringLiteral("2022-08-23")},
        {"T", QStringLiteral("01:02:03"), QStringLiteral("25:00")},
    };
    // The before text is read back after SetAsString, so the comparison uses the field's own
    // formatting of the value.
    for (const auto &c : refused) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.text.toStdString());
        ds.Edit();
        f(c.field).SetAsString(c.before);
        const QString before = f(c.field).AsString();
        EXPECT_FALSE(SetFieldFromText(&f(c.field), c.text, false));
        EXPECT_EQ(f(c.field).AsString(), before);
    }
    // A null field pointer is refused even when the zero flag is set.
    EXPECT_FALSE(SetFieldFromText(nullptr, QStringLiteral("1"), true));
}

TEST_F(FieldFunctionsTest, SetFieldFromTextEntersEditAndKeepsReadOnly)
{
    // Starting in Browse shows that SetFieldFromText enters Edit by itself.
    ds.CheckBrowseMode();
    f("S").SetReadOnly(true);
    EXPECT_TRUE(SetFieldFromText(&f("S"), QStringLiteral("set"), false));
    EXPECT_EQ(ds.State(), TDataSetState::Edit);
    EXPECT_EQ(f("S").AsString(), QStringLiteral("set"));
    // A programmatic write goes through, but the column stays read-only for the user.
    EXPECT_TRUE(f("S").ReadOnly());
    EXPECT_THROW(f("S").SetAsString(QStringLiteral("user")), EDatabaseError);

    // The AndPost variant also posts, so the dataset ends in Browse with the new value kept.
    EXPECT_TRUE(SetFieldFromTextAndPost(&f("I"), QStringLiteral("5")));
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    EXPECT_EQ(f("I").AsInteger(), 5);
}

TEST_F(FieldFunctionsTest, AddAppendTouchAndNulls)
{
    ds.Edit();
    // AddToField parses the text as a number of the field's kind and adds it to the current value;
    // starting from null, 3 then -1 gives 2, so null counts as zero.
    EXPECT_TRUE(AddToField(f("I"), QStringLiteral("3")));
    EXPECT_TRUE(AddToField(f("I"), QStringLiteral("-1")));
    EXPECT_EQ(f("I").AsInteger(), 2);
    EXPECT_TRUE(AddToField(f("L"), QStringLiteral("5000000000")));
    EXPECT_EQ(f("L").AsLargeInt(), 5000000000LL);
    EXPECT_TRUE(AddToField(f("C"), QStringLiteral("0.1")));
    EXPECT_TRUE(AddToField(f("C"), QStringLiteral("0.2")));
    // The raw value counts ten-thousandths, so 3000 is exactly 0.3: the two decimal texts add
    // without binary rounding.
    EXPECT_EQ(f("C").AsCurrency().raw, 3000); // exact
    EXPECT_FALSE(AddToField(f("I"), QStringLiteral("1.5")));
    EXPECT_FALSE(AddToField(f("S"), QStringLiteral("1")));
    EXPECT_EQ(f("I").AsInteger(), 2);

    // Appending to an empty field skips the separator; the second call joins with it, giving "x
    // y".
    EXPECT_EQ(AppendFieldText(f("S"), QStringLiteral(" "), QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(AppendFieldText(f("S"), QStringLiteral(" "), QStringLiteral("y")), QStringLiteral("x y"));

    // After Post, TouchNullField must re-enter Edit to give null Boolean and Float fields their
    // zero value, while a WideString field stays null.
    ds.Post();
    TouchNullField(f("B"));
    EXPECT_EQ(ds.State(), TDataSetState::Edit);
    EXPECT_FALSE(f("B").IsNull());
    EXPECT_FALSE(f("B").AsBoolean());
    TouchNullField(f("F"));
    EXPECT_EQ(f("F").AsFloat(), 0.0);
    TouchNullField(f("W")); // text stays null
    EXPECT_TRUE(f("W").IsNull());

    // The OrNull setters write zero as null and any other value as itself; TCurrency{} counts as
    // the zero amount.
    SetIntFieldOrNull(f("I"), 0);
    EXPECT_TRUE(f("I").IsNull());
    SetIntFieldOrNull(f("I"), 4);
    EXPECT_EQ(f("I").AsInteger(), 4);
    SetCurrencyFieldOrNull(f("C"), TCurrency{});
    EXPECT_TRUE(f("C").IsNull());

    f("W").SetAsString(QString()); // a WideString keeps the empty text
    ASSERT_FALSE(f("W").IsNull());
    // Despite its name, NullEmptyDateField is shown on text fields here: empty text becomes null,
    // non-empty text is left alone.
    NullEmptyDateField(f("W"));
    EXPECT_TRUE(f("W").IsNull());
    f("S").SetAsString(QStringLiteral("x"));
    NullEmptyDateField(f("S"));
    EXPECT_FALSE(f("S").IsNull());
}

TEST_F(FieldFunctionsTest, SilentSettersDetachOnChangeOnEveryPath)
{
    // The counter catches every OnChange call; the silent setters must fire none and then put the
    // handler back, which the later direct SetAsString calls prove.
    int changes = 0;
    f("S").OnChange = [&changes](TField &) { ++changes; };
    f("C").OnChange = [&changes](TField &) { ++changes; };
    f("DT").OnChange = [&changes](TField &) { ++changes; };

    ds.CheckBrowseMode();
    SetFieldCurrencySilently(f("C"), TCurrency::fromInt(3)); // enters Edit itself
    EXPECT_EQ(ds.State(), TDataSetState::Edit);
    SetFieldTextSilently(f("S"), QStringLiteral("a"));
    SetFieldDateTimeSilently(f("DT"), EncodeDateTime(2022, 1, 1));
    SetFieldNullSilently(f("S"));
    EXPECT_EQ(changes, 0);
    f("S").SetAsString(QStringLiteral("b"));
    EXPECT_EQ(changes, 1); // restored

    ds.Post(); // Browse: the text setter raises, and the handler is still restored
    EXPECT_THROW(SetFieldTextSilently(f("S"), QStringLiteral("c")), EDatabaseError);
    // Edit reopens the record so a direct write can show that the handler came back even though
    // the silent setter threw.
    ds.Edit();
    f("S").SetAsString(QStringLiteral("d"));
    EXPECT_EQ(changes, 2);
}

TEST_F(FieldFunctionsTest, TypeTestsAndSmallConversions)
{
    EXPECT_TRUE(IsInt32Field(f("I")));
    EXPECT_FALSE(IsInt32Field(f("L")));
    EXPECT_TRUE(IsIntegerField(f("L")));
    EXPECT_TRUE(IsNumericField(f("N")));
    EXPECT_FALSE(IsNumericField(f("I")));
    EXPECT_FALSE(IsIntegerFieldType(TFieldType::Word)); // handled as text
    EXPECT_FALSE(IsIntegerFieldType(TFieldType::AutoInc));

    // FieldHasValue is false for null and for a false Boolean but true for integer 0, so only
    // Booleans treat their zero value as empty.
    EXPECT_FALSE(FieldHasValue(f("S")));
    EXPECT_FALSE(FieldHasValue(f("B")));
    ds.Edit();
    f("B").SetAsBoolean(false);
    EXPECT_FALSE(FieldHasValue(f("B")));
    f("B").SetAsBoolean(true);
    EXPECT_TRUE(FieldHasValue(f("B")));
    f("I").SetAsInteger(0);
    EXPECT_TRUE(FieldHasValue(f("I")));

    // Int, bool and qint64 map to their own field types, while double falls back to String.
    EXPECT_EQ(RttiKindToFieldType(QMetaType::fromType<int>()), TFieldType::Integer);
    EXPECT_EQ(RttiKindToFieldType(QMetaType::fromType<bool>()), TFieldType::Boolean);
    EXPECT_EQ(RttiKindToFieldType(QMetaType::fromType<qint64>()), TFieldType::Largeint);
    EXPECT_EQ(RttiKindToFieldType(QMetaType::fromType<double>()), TFieldType::String);
    // Parentheses are dropped and the comma becomes an underscore.
    EXPECT_EQ(MakeIdentifier(QStringLiteral("Sum(a,b)")), QStringLiteral("Suma_b"));
    // Space and ampersand are percent-escaped, and the non-Latin character is written as its three
    // UTF-8 bytes.
    EXPECT_EQ(URLEncode(QStringLiteral("a b&中")), QStringLiteral("a%20b%26%E4%B8%AD"));
}

TEST(FieldCompare, SameFieldValueTable)
{
    // Both datasets get the same columns; their single rows differ so that each column exercises
    // one rule of SameFieldValue.
    TClientDataSet a, b;
    for (TClientDataSet *ds : {&a, &b})
        defineFields(*ds, {{"DT", TFieldType::DateTime},
                           {"I", TFieldType::Integer},
                           {"L", TFieldType::Largeint},
                           {"C", TFieldType::Currency},
                           {"F", TFieldType::Float},
                           {"S", TFieldType::String},
                           {"B", TFieldType::Boolean}});
    const TDateTime t = EncodeDateTime(2022, 8, 23, 10, 0, 0, 100);
    appendRows(
        a, {{t, 5, 5, QVariant::fromValue(TCurrency::fromRaw(12345)), 1.00001, QStringLiteral("Ab"), true}});
    appendRows(b, {{EncodeDateTime(2022, 8, 23, 10, 0, 0, 500), QVariant(), 6,
                    QVariant::fromValue(TCurrency::fromRaw(12345)), 1.00002, QStringLiteral("ab"), true}});
    const struct {
        const char *field;
        bool same;
    } cases[] = {{"DT", true}, {"I", false}, {"L", false}, {"C", true}, {"F", true} /* four decimals */,
                 {"S", false}, {"B", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(SameFieldValue(a.FieldByName(QString::fromLatin1(c.field)),
                                 b.FieldByName(QString::fromLatin1(c.field))),
                  c.same);
    }
    // Null and Null are equal; Null and 0 are not.
    a.Edit();
    a.FieldByName(u"I").Clear();
    EXPECT_TRUE(SameFieldValue(a.FieldByName(u"I"), b.FieldByName(u"I")));
    a.FieldByName(u"I").SetAsInteger(0);
    EXPECT_FALSE(SameFieldValue(a.FieldByName(u"I"), b.FieldByName(u"I")));
    // Compared by a's type: a text that is no integer is different, not an error.
    EXPECT_FALSE(SameFieldValue(a.FieldByName(u"I"), b.FieldByName(u"S")));
}

class FieldCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Four columns are shared, while Extra exists only in source and Alias only in target, so
        // copies by name and into a renamed target can be told apart.
        defineFields(source, {{"GoodsNo", TFieldType::Integer},
                              {"Name", TFieldType::String},
                              {"NameCode", TFieldType::String},
                              {"Price", TFieldType::Currency},
                              {"Extra", TFieldType::String}});
        defineFields(target, {{"GoodsNo", TFieldType::Integer},
                              {"Name", TFieldType::String},
                              {"NameCode", TFieldType::String},
                              {"Price", TFieldType::Currency},
                              {"Alias", TFieldType::String}});
        appendRows(source, {{1, QStringLiteral("Pen"), QStringLiteral("P"),
                             QVariant::fromValue(TCurrency::fromInt(2)), QStringLiteral("x")}});
        appendRows(target, {{}});
    }
    TClientDataSet source, target;
};

TEST_F(FieldCopyTest, CopyFieldValueWritesOnlyDifferences)
{
    // CopyFieldValue returns true only when it writes a different value, and it opens Edit on the
    // target by itself.
    EXPECT_TRUE(CopyFieldValue(source, target, QStringLiteral("Name")));
    EXPECT_EQ(target.State(), TDataSetState::Edit);
    target.Post();
    EXPECT_FALSE(CopyFieldValue(source, target, QStringLiteral("Name"))); // equal: no edit state
    EXPECT_EQ(target.State(), TDataSetState::Browse);
    // A field missing from the source, or one missing from the target, makes the copy return
    // false.
    EXPECT_FALSE(CopyFieldValue(source, target, QStringLiteral("Missing")));
    EXPECT_FALSE(CopyFieldValue(source, target, QStringLiteral("Extra"))); // target lacks it
    // The extra argument names the target field, so Extra's value is written into Alias.
    EXPECT_TRUE(CopyFieldValue(source, target, QStringLiteral("Extra"), QStringLiteral("Alias")));
    EXPECT_EQ(target.FieldByName(u"Alias").AsString(), QStringLiteral("x"));
    target.Post();
    // A read-only target field is not written, and the target is not put into Edit for it.
    target.FieldByName(u"Price").SetReadOnly(true);
    EXPECT_FALSE(CopyFieldValue(source, target, QStringLiteral("Price")));
    EXPECT_EQ(target.State(), TDataSetState::Browse);

    // Null stays Null.
    source.Edit();
    source.FieldByName(u"Name").Clear();
    // Copying a null source value writes null into the target.
    EXPECT_TRUE(CopyFieldValue(source, target, QStringLiteral("Name")));
    EXPECT_TRUE(target.FieldByName(u"Name").IsNull());
}

TEST_F(FieldCopyTest, CopyListsAndRecords)
{
    // Target names pair with source names by position, so the second source item, Extra, is
    // written into Alias.
    CopyFieldList(source, target, QStringLiteral("GoodsNo,Extra,,Name"), QStringLiteral("GoodsNo,Alias"));
    EXPECT_EQ(target.FieldByName(u"GoodsNo").AsInteger(), 1);
    EXPECT_EQ(target.FieldByName(u"Alias").AsString(), QStringLiteral("x"));
    EXPECT_TRUE(target.FieldByName(u"Name").IsNull()); // the walk stopped at the empty item
    target.Cancel();

    // Every same-named field except those listed is copied, and the target is left in Edit for the
    // caller to post.
    CopyRecordFieldsExcept(source, target, QStringLiteral("Name"));
    EXPECT_TRUE(target.FieldByName(u"Name").IsNull());
    EXPECT_EQ(target.FieldByName(u"NameCode").AsString(), QStringLiteral("P"));
    EXPECT_EQ(target.State(), TDataSetState::Edit); // no post
    target.Cancel();

    // CopyRecordFields posts, and Price raw 20000 is the amount 2 in ten-thousandths.
    CopyRecordFields(source, target);
    EXPECT_EQ(target.State(), TDataSetState::Browse);
    EXPECT_EQ(target.FieldByName(u"Name").AsString(), QStringLiteral("Pen"));
    EXPECT_EQ(target.FieldByName(u"Price").AsCurrency().raw, 20000);
}

TEST_F(FieldCopyTest, Structures)
{
    TClientDataSet copy;
    // "Name=GoodsName" copies Name's definition under a new name; the new dataset is opened and
    // left empty, and the copied field keeps type String with size 40.
    CopyDataSetStructureList(source, copy, {QStringLiteral("GoodsNo"), QStringLiteral("Name=GoodsName")});
    ASSERT_EQ(copy.FieldCount(), 2);
    EXPECT_EQ(copy.Fields(0).FieldName(), QStringLiteral("GoodsNo"));
    EXPECT_EQ(copy.Fields(1).FieldName(), QStringLiteral("GoodsName"));
    EXPECT_EQ(copy.Fields(1).DataType(), TFieldType::String);
    EXPECT_EQ(copy.Fields(1).Size(), 40);
    EXPECT_TRUE(copy.Active());
    EXPECT_EQ(copy.RecordCount(), 0);

    // A field name the source lacks raises EDatabaseError.
    EXPECT_THROW(CopyDataSetStructureList(source, copy, {QStringLiteral("Nope")}), EDatabaseError);

    copy.SetFilter(QStringLiteral("GoodsNo=1"));
    // Rebuilding the structure also drops the filter set just before on the target.
    CopyDataSetStructure(copy, source); // target first
    EXPECT_EQ(copy.FieldNames(), source.FieldNames());
    EXPECT_FALSE(copy.Filtered());

    std::vector<TFieldDef> defs(1);
    TField &price = source.FieldByName(u"Price");
    // The definition keeps Price's Currency type under the name Amount, and CreateDataSetFromDefs
    // replaces copy's earlier columns with that single one.
    AddFieldDefFromField(defs[0], price, QStringLiteral("Amount"));
    CreateDataSetFromDefs(copy, defs);
    ASSERT_EQ(copy.FieldCount(), 1);
    EXPECT_EQ(copy.Fields(0).FieldName(), QStringLiteral("Amount"));
    EXPECT_EQ(copy.Fields(0).DataType(), TFieldType::Currency);

    TModuleLookup lookup;
    // The stub has fields only for module 7, table 1; the Gone entry has no matching source field
    // and must be skipped without error, while GoodsNo, which has no entry, keeps its own name as
    // its label.
    lookup.moduleFields = [](int moduleNo, int tableNo) {
        std::vector<TModuleFieldRef> fields;
        if (moduleNo == 7 && tableNo == 1)
            fields = {{7, 1, QStringLiteral("Name"), QStringLiteral("名称")},
                      {7, 1, QStringLiteral("Gone"), QStringLiteral("x")}};
        return fields;
    };
    SetDisplayLabelsFromModule(source, 7, 1, lookup);
    EXPECT_EQ(source.FieldByName(u"Name").DisplayLabel(), QStringLiteral("名称"));
    EXPECT_EQ(source.FieldByName(u"GoodsNo").DisplayLabel(), QStringLiteral("GoodsNo"));
}

} // namespace
