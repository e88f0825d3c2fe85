// Field reads and writes across types: text rules, ranges, variants, display
// formats, OldValue and silent conversions that must not lose exactness.
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/displayformat.h"
#include "platform/errors.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// A one-row dataset with one field of the given type, in Edit state.
class OneField {
public:
    // Append leaves the single row in Insert state, so tests can write F at once without calling
    // Edit.
    explicit OneField(TFieldType type, int size = 0)
    {
        ds.FieldDefs().Add("F", type, size);
        ds.CreateDataSet();
        ds.Append();
    }
    TField &f() { return ds.FieldByName("F"); }
    TClientDataSet ds;
};

TEST(DataSetField, TextWritesByType)
{
    const struct {
        TFieldType type;
        int size;
        const char *in;
        const char *out; // nullptr: the write raises EDatabaseError
    } cases[] = {
        {TFieldType::Integer, 0, " 42 ", "42"},
        {TFieldType::Integer, 0, "12a", nullptr},
        {TFieldType::Integer, 0, "2147483648", nullptr},
        {TFieldType::Smallint, 0, "-32769", nullptr},
        {TFieldType::Byte, 0, "256", nullptr},
        {TFieldType::Word, 0, "-1", nullptr},
        {TFieldType::LongWord, 0, "4294967296", nullptr},
        {TFieldType::Largeint, 0, "-9223372036854775808", "-9223372036854775808"},
        {TFieldType::Boolean, 0, "true", "True"},
        {TFieldType::Boolean, 0, "F", "False"},
        {TFieldType::Boolean, 0, "yes", nullptr},
        {TFieldType::Float, 0, "0.1", "0.1"},
        {TFieldType::Float, 0, "1e20", "1E20"},
        {TFieldType::Float, 0, "1.5e-7", "1.5E-7"},
        {TFieldType::Float, 0, "x", nullptr},
        {TFieldType::Currency, 0, "1234.56785", "1234.5679"},
        {TFieldType::Currency, 0, "abc", nullptr},
        {TFieldType::FMTBcd, 2, "1.005", "1.01"},
        {TFieldType::Date, 0, "2024-03-01 10:00:00", "2024-03-01"},
        {TFieldType::Date, 0, "20240301", nullptr},
        {TFieldType::Time, 0, "07:08:09", "07:08:09"},
        {TFieldType::DateTime, 0, "2024-03-01", "2024-03-01"},
        {TFieldType::DateTime, 0, "2024-03-01 00:00:01", "2024-03-01 00:00:01"},
        {TFieldType::WideString, 5, "longer than five", "longer than five"}, // no silent truncation
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.in) + " into " + FieldTypeName(c.type).toStdString());
        OneField one(c.type, c.size);
        // A prior value of the type, to see that a refused write keeps it.
        switch (c.type) {
        case TFieldType::Boolean:
            one.f().SetAsString("True");
            break;
        case TFieldType::Date:
        case TFieldType::DateTime:
            one.f().SetAsString("2000-01-01");
            break;
        case TFieldType::Time:
            one.f().SetAsString("01:00:00");
            break;
        default:
            one.f().SetAsString("1");
            break;
        }
        const QString before = one.f().AsString();
        if (c.out) {
            one.f().SetAsString(QString::fromUtf8(c.in));
            EXPECT_EQ(one.f().AsString(), c.out);
        } else {
            EXPECT_THROW(one.f().SetAsString(QString::fromUtf8(c.in)), EDatabaseError);
            EXPECT_EQ(one.f().AsString(), before); // a refused write leaves the value
        }
    }
}

TEST(DataSetField, EmptyTextIsNullExceptForWideTexts)
{
    // For these types, including the narrow String, empty text stores null, and null reads as "",
    // 0 and false.
    for (TFieldType t : {TFieldType::Integer, TFieldType::Float, TFieldType::Currency, TFieldType::Date,
                         TFieldType::Boolean, TFieldType::String}) {
        SCOPED_TRACE(FieldTypeName(t).toStdString());
        OneField one(t, 10);
        one.f().SetAsString("");
        EXPECT_TRUE(one.f().IsNull());
        EXPECT_EQ(one.f().AsString(), "");
        EXPECT_EQ(one.f().AsLargeInt(), 0);
        EXPECT_FALSE(one.f().AsBoolean());
    }
    // The wide text and memo types store empty text as an empty, non-null value.
    for (TFieldType t : {TFieldType::WideString, TFieldType::Memo, TFieldType::WideMemo}) {
        OneField one(t, 10);
        one.f().SetAsString("");
        EXPECT_FALSE(one.f().IsNull());
    }
}

TEST(DataSetField, TypedReadsConvert)
{
    OneField cur(TFieldType::Currency);
    cur.f().SetAsString("2.5");
    EXPECT_EQ(cur.f().AsInteger(), 3); // half away from zero
    EXPECT_DOUBLE_EQ(cur.f().AsFloat(), 2.5);
    // AsDecimal keeps the exact decimal text rather than a rounded double.
    EXPECT_EQ(cur.f().AsDecimal().toString(), "2.5");
    cur.f().SetAsFloat(0.1 + 0.2);
    // The double sum of 0.1 and 0.2 is not exactly 0.3, but Currency stores it as raw 3000, that
    // is 0.3000 at four decimals.
    EXPECT_EQ(cur.f().AsCurrency().raw, 3000);

    OneField text(TFieldType::WideString, 20);
    text.f().SetAsString("123");
    EXPECT_EQ(text.f().AsInteger(), 123);
    text.f().SetAsString("abc");
    // Text that is not a number throws when read as an integer rather than reading as 0.
    EXPECT_THROW(text.f().AsInteger(), EDatabaseError);
    text.f().SetAsBoolean(true);
    // A boolean written to a text field is stored as "True" and reads back as true.
    EXPECT_EQ(text.f().AsString(), "True");
    EXPECT_TRUE(text.f().AsBoolean());

    OneField big(TFieldType::Largeint);
    big.f().SetAsLargeInt(int64_t(1) << 40);
    // 2 to the 40th does not fit a 32-bit integer, so AsInteger throws instead of truncating.
    EXPECT_THROW(big.f().AsInteger(), EDatabaseError);

    OneField dt(TFieldType::Date);
    dt.f().SetAsDateTime(45296.75);
    EXPECT_EQ(dt.f().AsDateTime(), 45296); // a date keeps whole days
}

TEST(DataSetField, VariantsRoundTripExactly)
{
    const struct {
        TFieldType type;
        int size;
        QVariant value;
        int expectType;
    } cases[] = {
        {TFieldType::Integer, 0, QVariant(-5), QMetaType::Int},
        {TFieldType::LongWord, 0, QVariant(qlonglong(4000000000LL)), QMetaType::LongLong},
        {TFieldType::Boolean, 0, QVariant(true), QMetaType::Bool},
        {TFieldType::Float, 0, QVariant(1.25), QMetaType::Double},
        {TFieldType::Currency, 0, QVariant::fromValue(TCurrency::fromRaw(-12345)), qMetaTypeId<TCurrency>()},
        {TFieldType::FMTBcd, 16, QVariant::fromValue(*TDecimal::fromString(u"0.0000000000000001")), qMetaTypeId<TDecimal>()},
        {TFieldType::Date, 0, QVariant(QDate(2024, 2, 29)), QMetaType::QDate},
        {TFieldType::DateTime, 0, QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58), Qt::UTC)), QMetaType::QDateTime},
        {TFieldType::WideString, 9, QVariant(QStringLiteral("中文")), QMetaType::QString},
        {TFieldType::Blob, 0, QVariant(QByteArray("\0\1\2", 3)), QMetaType::QByteArray},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(FieldTypeName(c.type).toStdString());
        OneField one(c.type, c.size);
        one.f().SetAsVariant(c.value);
        const QVariant back = one.f().AsVariant();
        EXPECT_EQ(back.typeId(), c.expectType);
        EXPECT_EQ(back, c.value);
        // An invalid QVariant clears the field, and a null field reads back as an invalid variant.
        one.f().SetAsVariant(QVariant());
        EXPECT_TRUE(one.f().IsNull());
        EXPECT_FALSE(one.f().AsVariant().isValid());
    }
    // Exact types still convert for generic code.
    OneField cur(TFieldType::Currency);
    cur.f().SetAsString("12.5");
    EXPECT_DOUBLE_EQ(cur.f().AsVariant().toDouble(), 12.5);
    EXPECT_EQ(cur.f().AsVariant().toString(), "12.5");
    // Wall-clock date-times are taken as they read, whatever their time spec.
    OneField dt(TFieldType::DateTime);
    // The time spec is ignored, and the clock reading 08:30 is stored as it is.
    dt.f().SetAsVariant(QDateTime(QDate(2024, 7, 1), QTime(8, 30), Qt::LocalTime));
    EXPECT_EQ(dt.f().AsString(), "2024-07-01 08:30:00");
}

TEST(DataSetField, OldValueShowsTheValueAsLoaded)
{
    OneField one(TFieldType::Integer);
    one.f().SetAsInteger(1);
    one.ds.Post();
    // A record inserted since the last merge has no loaded value to report.
    EXPECT_FALSE(one.f().OldValue().isValid()); // inserted: no old value
    one.ds.MergeChangeLog();
    one.ds.Edit();
    one.f().SetAsInteger(2);
    one.ds.Post();
    one.ds.Edit();
    one.f().SetAsInteger(3);
    one.ds.Post();
    // After the merge, 1 is the loaded value; the two later posts change NewValue, but OldValue
    // stays 1, not the intermediate 2.
    EXPECT_EQ(one.f().OldValue(), QVariant(1));
    EXPECT_EQ(one.f().NewValue(), QVariant(3));
}

TEST(DataSetField, DisplayFormats)
{
    const struct {
        const char *format;
        double value;
        const char *text;
    } numbers[] = {
        {"0.00", 2.675, "2.68"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.##", -1234.5, "-1,234.5"},
        {"0.####", 0.5, "0.5"},
        {"#.##", 0.004, "0"},
        {"0.00", -0.001, "0.00"},
        {"******", 99.5, "******"},
        {"0.00;(0.00);zero", -3, "(3.00)"},
        {"0.00;(0.00);zero", 0, "zero"},
        {"'¥'#,##0.00", 5, "¥5.00"},
        {"000", 7, "007"},
    };
    for (const auto &c : numbers) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatFloatText(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.text));
    }
    const double t = *TDateTimeValue::fromIsoText(u"2024-03-05 07:08:09");
    // Year tokens work in either case. "nn" is minutes, "mm" after "hh" also reads as minutes, and
    // single "m" and "d" give an unpadded month and day.
    EXPECT_EQ(FormatDateTimeText("YYYY-MM-DD", t), "2024-03-05");
    EXPECT_EQ(FormatDateTimeText("hh:nn:ss", t), "07:08:09");
    EXPECT_EQ(FormatDateTimeText("yyyy/m/d hh:mm", t), "2024/3/5 07:08");

    OneField amount(TFieldType::Currency);
    amount.f().SetAsString("1234.5");
    amount.f().SetDisplayFormat("#,##0.00");
    // The display format affects only DisplayText; AsString keeps the plain value, and a null
    // field displays as empty text.
    EXPECT_EQ(amount.f().DisplayText(), "1,234.50");
    EXPECT_EQ(amount.f().AsString(), "1234.5");
    amount.f().Clear();
    EXPECT_EQ(amount.f().DisplayText(), "");
}

TEST(DataSetField, OnChangeFiresOncePerWriteAndCanBeDetached)
{
    OneField one(TFieldType::Integer);
    int calls = 0;
    one.f().OnChange = [&](TField &) { ++calls; };
    one.f().SetAsInteger(1);
    one.f().Clear();
    EXPECT_THROW(one.f().SetAsString("x"), EDatabaseError);
    // SetAsInteger and Clear each fire once, while the refused write fires nothing, so the count
    // is 2.
    EXPECT_EQ(calls, 2);
    const TFieldNotifyEvent saved = std::move(one.f().OnChange);
    one.f().OnChange = {};
    // With the handler removed this write is not counted; after it is restored, the write of 3
    // brings the count to 3.
    one.f().SetAsInteger(2);
    one.f().OnChange = saved;
    one.f().SetAsInteger(3);
    EXPECT_EQ(calls, 3);
}

} // namespace
