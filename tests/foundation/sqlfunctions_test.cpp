/*
 * Checks helpers that assemble SQL text: select lists with a table prefix and optional aliases,
 * join conditions, where-clause fragments and literals made from dataset fields. Each case
 * compares a built string with the exact expected text, so spacing and case in the results are
 * part of what is tested. Datasets come from the shared test helpers, which define the fields and
 * append one row whose fields are then turned into literals.
 */
#include "foundation/sqlfunctions.h"

#include "foundation/datefunctions.h"
#include "tests/foundation/testdatasets.h"

#include <gtest/gtest.h>

namespace {

TEST(SqlFunctions, SelectListsAndJoins)
{
    // With fewer aliases than fields, aliases pair with fields from the left and the rest get no
    // "as"; an empty item ends the field list, so "A,,B" yields only a.A. AddCondition trims both
    // parts, wraps the new condition in parentheses and puts " and " in front only when the
    // existing text is non-empty after trimming.
    const struct {
        QString got, expected;
    } cases[] = {
        {BuildSelectListAs(QStringLiteral("a"), QStringLiteral("GoodsNo,GoodsName"),
                           QStringLiteral("No,Name")),
         QStringLiteral("a.GoodsNo as No,a.GoodsName as Name")},
        {BuildSelectList(QStringLiteral("a"), QStringLiteral("GoodsNo,GoodsName")),
         QStringLiteral("a.GoodsNo,a.GoodsName")},
        {BuildSelectList(QString(), QStringLiteral("GoodsNo,GoodsName")),
         QStringLiteral("GoodsNo,GoodsName")},
        {BuildSelectListAs(QStringLiteral("r1"), QStringLiteral("A,B,C"), QStringLiteral("X")),
         QStringLiteral("r1.A as X,r1.B,r1.C")}, // aliases used up
        {BuildSelectList(QStringLiteral("a"), QStringLiteral("A,,B")), QStringLiteral("a.A")},
        {BuildSelectList(QStringLiteral("a"), QString()), QString()},
        {BuildJoinCondition(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("GoodsNo,ColorNo")),
         QStringLiteral("a.GoodsNo=b.GoodsNo and a.ColorNo=b.ColorNo")},
        {AddCondition(QString(), QStringLiteral("x=1")), QStringLiteral("(x=1)")},
        {AddCondition(QStringLiteral(" a=2 "), QStringLiteral(" x=1 ")), QStringLiteral("a=2 and (x=1)")},
        {AddCondition(QStringLiteral(" a=2 "), QStringLiteral("  ")), QStringLiteral("a=2")},
        {AppendIntText(QStringLiteral("top "), 50), QStringLiteral("top 50")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(c.got, c.expected);
    }
}

TEST(SqlFunctions, FieldLiterals)
{
    TClientDataSet ds;
    defineFields(ds, {{"S", TFieldType::WideString},
                      {"I", TFieldType::Integer},
                      {"L", TFieldType::Largeint},
                      {"C", TFieldType::Currency},
                      {"F", TFieldType::Float},
                      {"B", TFieldType::Boolean},
                      {"D", TFieldType::Date},
                      {"DT", TFieldType::DateTime},
                      {"T", TFieldType::Time},
                      {"X", TFieldType::Blob},
                      {"M", TFieldType::Memo},
                      {"N", TFieldType::Date}});
    // The string field holds quotes and a statement separator; the expected literal doubles each
    // quote so the whole text stays one quoted literal.
    appendRows(ds,
               {{QStringLiteral("O'Brien'; drop table x--"), -12, 5000000000LL,
                 QVariant::fromValue(TCurrency::fromRaw(-123450)), 2.5, false, EncodeDateTime(2022, 8, 23),
                 EncodeDateTime(2022, 8, 23, 15, 4, 5, 600), EncodeDateTime(1899, 12, 30, 7, 8, 9),
                 QByteArray("bytes'"), QStringLiteral("it's"), QVariant()}});
    // Currency is stored raw in ten-thousandths: -123450 / 10000 = -12.345. False becomes 0 and
    // dates are quoted as year-month-day. The date-time drops its 600 milliseconds without
    // rounding 05 up to 06, and the time field shows only the time of day. The blob, although it
    // holds bytes, and the unset date field both become the word null.
    const struct {
        const char *field;
        QString literal;
    } cases[] = {
        {"S", QStringLiteral("'O''Brien''; drop table x--'")},
        {"I", QStringLiteral("-12")},
        {"L", QStringLiteral("5000000000")},
        {"C", QStringLiteral("-12.345")},
        {"F", QStringLiteral("2.5")},
        {"B", QStringLiteral("0")},
        {"D", QStringLiteral("'2022-08-23'")},
        {"DT", QStringLiteral("'2022-08-23 15:04:05'")},
        {"T", QStringLiteral("'07:08:09'")},
        {"X", QStringLiteral("null")},
        {"M", QStringLiteral("'it''s'")},
        {"N", QStringLiteral("null")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(FieldToLiteral(ds.FieldByName(QString::fromLatin1(c.field))), c.literal);
    }
    // Each of the two quotes is doubled, giving four, and one more pair wraps the result, giving
    // six.
    EXPECT_EQ(SqlQuotedText(QStringLiteral("''")), QStringLiteral("''''''"));
}

TEST(SqlFunctions, RecordWhere)
{
    TClientDataSet ds;
    defineFields(ds, {{"GoodsNo", TFieldType::Integer},
                      {"ColorNo", TFieldType::Integer},
                      {"Password", TFieldType::String}});
    appendRows(ds, {{12, 3, QStringLiteral("p'w")}});
    // The result starts with a space and joins field=value pairs with " and "; the name Password
    // is written in square brackets while the integer fields are not.
    EXPECT_EQ(BuildRecordWhere(ds, QStringLiteral("GoodsNo,ColorNo")),
              QStringLiteral(" GoodsNo=12 and ColorNo=3"));
    EXPECT_EQ(BuildRecordWhere(ds, QStringLiteral("GoodsNo,Password")),
              QStringLiteral(" GoodsNo=12 and [Password]='p''w'"));
    // An empty field list gives the empty text, but an unknown field name raises EDatabaseError
    // instead of being skipped.
    EXPECT_EQ(BuildRecordWhere(ds, QString()), QString());
    EXPECT_THROW(BuildRecordWhere(ds, QStringLiteral("Nope")), EDatabaseError);
}

} // namespace
