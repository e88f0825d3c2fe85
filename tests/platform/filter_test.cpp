// Filter language: parsing, binding to typed columns, evaluation row by row and in batches,
// the LIKE matcher, and the errors with their positions.
#include "platform/dataset/filter.h"
#include "platform/dataset/filterparser.h"
#include "platform/dataset/likematch.h"
#include "platform/errors.h"
#include "platform/limits.h"

#include <QDate>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// ---- a small typed table that implements the row source ----

struct TCell {
    // A cell is null until one of the makers below clears the flag. Only the slot that fits the
    // column type is read: i for integer, boolean and currency columns, d for floats, dates and
    // times, dec for decimals, text for strings.
    bool null = true;
    int64_t i = 0;
    double d = 0;
    TDecimal dec;
    std::string text;
};

// A default cell is the null cell, with every value slot left at zero or empty.
TCell nul()
{
    return {};
}
TCell integer(int64_t v)
{
    TCell c;
    c.null = false;
    c.i = v;
    return c;
}
TCell boolean(bool v)
{
    // Booleans live in the integer slot as 1 or 0, so they reach the filter through filterInt.
    return integer(v ? 1 : 0);
}
TCell currency(int64_t raw)
{
    // The raw value counts ten-thousandths, as the cases show: currency(15000) is matched by
    // Price=1.5 and currency(1) by Price=0.0001.
    return integer(raw);
}
TCell real(double v)
{
    TCell c;
    c.null = false;
    c.d = v;
    return c;
}
// The value is unscaled divided by ten to the scale. For example, decimal(1, 1) is 0.1 and
// decimal(1000, 2) is 10, which is why Amount=10 matches row 7.
TCell decimal(__int128 unscaled, int scale)
{
    TCell c;
    c.null = false;
    c.dec = TDecimal{unscaled, uint8_t(scale)};
    return c;
}
TCell text(const char *v)
{
    TCell c;
    c.null = false;
    c.text = v;
    return c;
}

// Counts days from 1899-12-30, so that date is 0, 1899-12-31 is 1 and 2024-02-29 is 45351. The
// parser test expects the same day count.
double days(int y, int m, int d)
{
    return double(QDate(y, m, d).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
}
TCell date(int y, int m, int d)
{
    return real(days(y, m, d));
}
TCell stamp(int y, int m, int d, int h, int n, int s, int ms = 0)
{
    // The time is turned into milliseconds before it is divided by the milliseconds in a day. For
    // example, 12:00:00 gives 43200000 / 86400000 = 0.5, so noon on a date is that date's day
    // count plus one half.
    return real(days(y, m, d) + (((h * 60 + n) * 60 + s) * 1000 + ms) / 86400000.0);
}
TCell timeOfDay(int h, int n, int s)
{
    // A time alone has no day part. For example, 12:00:00 is 43200 / 86400 = 0.5 and midnight is
    // 0.
    return real(((h * 60 + n) * 60 + s) / 86400.0);
}

// A column-major table for the filter to read. A field index is a column's position in columns,
// and each filter* override reads one cell.
class TTable : public TFilterRowSource {
public:
    struct TColumn {
        QString name;
        TFieldType type;
        std::vector<TCell> cells;
    };
    std::vector<TColumn> columns;
    // Mutable because filterText is const. It counts text reads so a test can see on which rows a
    // text term was evaluated.
    mutable int textReads = 0;

    // Takes the count from the first column, so the table needs at least one column. The other
    // columns must be at least as long, or cell() throws std::out_of_range.
    uint32_t rowCount() const { return uint32_t(columns.front().cells.size()); }
    // Gives the identity order 0..n-1, the usual input for select().
    std::vector<uint32_t> allRows() const
    {
        std::vector<uint32_t> rows(rowCount());
        for (uint32_t r = 0; r < rows.size(); ++r)
            rows[r] = r;
        return rows;
    }

    // Matches names ignoring case, so "id" finds "Id". The first match wins, and -1 means no such
    // field.
    int filterFieldIndex(QStringView name) const override
    {
        for (size_t i = 0; i < columns.size(); ++i)
            if (QStringView(columns[i].name).compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    // field must be an index returned by filterFieldIndex; it is not checked here.
    TFieldType filterFieldType(int field) const override { return columns[size_t(field)].type; }
    bool filterIsNull(uint32_t row, int field) const override { return cell(row, field).null; }
    int64_t filterInt(uint32_t row, int field) const override { return cell(row, field).i; }
    double filterDouble(uint32_t row, int field) const override { return cell(row, field).d; }
    TDecimal filterDecimal(uint32_t row, int field) const override { return cell(row, field).dec; }
    // Returns a view into the cell's std::string, so the view is valid only while the table and
    // its columns are not changed.
    std::string_view filterText(uint32_t row, int field) const override
    {
        ++textReads;
        return cell(row, field).text;
    }

private:
    // at() throws on a row past the end of the column instead of reading outside it.
    const TCell &cell(uint32_t row, int field) const { return columns[size_t(field)].cells.at(row); }
};

// Eight rows with a null in most columns, the extremes of Currency and Largeint, decimals that
// differ only in the 16th decimal, and floats that are not exact in binary.
TTable sampleTable()
{
    // With the four implied decimals of Currency, these extremes are 922337203685477.5807 and
    // -922337203685477.5808, the bounds the currency cases test.
    constexpr int64_t CurMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t CurMin = std::numeric_limits<int64_t>::min();
    TTable t;
    // The column order fixes the field indices used by readsField: Id 0, Name 1, Flag 2, Price 3,
    // Rate 4, Amount 5, Day 6. Every column has eight cells. Row 7 has a null Id, and rows 0 and 4
    // of Amount differ only in the last of 16 decimals.
    t.columns = {
        {"Id",
         TFieldType::Integer,
         {integer(1), integer(2), integer(3), integer(4), integer(5), integer(6), integer(7), nul()}},
        {"Name",
         TFieldType::WideString,
         {text("Apple"), text("banana"), text("O'Brien"), text(""), nul(), text("苹果汁"), text("Äpfel"),
          text("apple")}},
        {"Flag",
         TFieldType::Boolean,
         {boolean(true), boolean(false), nul(), boolean(true), boolean(false), boolean(true), boolean(false),
          nul()}},
        {"Price",
         TFieldType::Currency,
         {currency(15000), currency(1), nul(), currency(1000000), currency(-25000), currency(CurMax),
          currency(CurMin), currency(0)}},
        {"Rate",
         TFieldType::Float,
         {real(0.1), real(2.5), nul(), real(-3.75), real(1e10), real(0), real(0.1 + 0.2), real(2)}},
        {"Amount",
         TFieldType::FMTBcd,
         {decimal(123456789012345678, 16), decimal(-1, 0), nul(), decimal(1, 1),
          decimal(123456789012345679, 16), decimal(0, 2), decimal(100, 0), decimal(1000, 2)}},
        {"Day",
         TFieldType::Date,
         {date(2024, 1, 31), date(2024, 2, 1), nul(), date(2023, 12, 31), date(1899, 12, 30),
          date(2024, 1, 30), date(2024, 2, 29), date(2024, 1, 31)}},
        {"Stamp",
         TFieldType::DateTime,
         {stamp(2024, 1, 31, 12, 0, 0), stamp(2024, 1, 31, 23, 59, 59), nul(), stamp(2024, 2, 1, 0, 0, 0),
          stamp(2024, 1, 31, 0, 0, 0), stamp(2024, 1, 31, 12, 0, 0, 1), stamp(2024, 3, 1, 8, 30, 0), nul()}},
        {"Code",
         TFieldType::String,
         {text("01A"), text("012"), text("1"), nul(), text("02%"), text("中文"), text("_x"), text("01")}},
        {"Qty",
         TFieldType::Largeint,
         {integer(std::numeric_limits<int64_t>::max()), integer(std::numeric_limits<int64_t>::min()),
          integer(0), nul(), nul(), nul(), nul(), nul()}},
        {"Weight",
         TFieldType::Single,
         {real(double(0.1f)), real(2.5), nul(), real(0), real(-1), real(1), real(3), nul()}},
        {"AtTime",
         TFieldType::Time,
         {timeOfDay(12, 0, 0), timeOfDay(0, 0, 0), nul(), timeOfDay(23, 59, 59), nul(), nul(), nul(), nul()}},
        {"Goods Name", TFieldType::String, {text("x"), nul(), nul(), nul(), nul(), nul(), nul(), nul()}},
        {"Pic", TFieldType::Blob, {nul(), nul(), nul(), nul(), nul(), nul(), nul(), nul()}},
    };
    return t;
}

// One filter text and the rows it must accept, in ascending order, which is the order matchingRows
// produces.
struct TCase {
    const char *filter;
    std::vector<uint32_t> rows;
};

// Calls matches() once per row in ascending row order, so the result can be compared with
// TCase::rows directly.
std::vector<uint32_t> matchingRows(const TFilter &filter, const TTable &table)
{
    std::vector<uint32_t> rows;
    for (uint32_t r = 0; r < table.rowCount(); ++r)
        if (filter.matches(table, r))
            rows.push_back(r);
    return rows;
}

// Checks matches() against the expected rows and select() against matches(), on the natural
// order and on a reversed order with a duplicate, which select() must keep as given.
void checkCases(const TTable &table, const std::vector<TCase> &cases, bool caseInsensitive)
{
    for (const TCase &c : cases) {
        // Labels every failure inside this iteration with the filter text.
        SCOPED_TRACE(c.filter);
        try {
            // A text that fails to compile throws EAppError. The catch below records it as a
            // failure and goes on with the next case.
            const TFilter filter = TFilter::compile(QString::fromUtf8(c.filter), table, caseInsensitive);
            EXPECT_EQ(matchingRows(filter, table), c.rows);

            // select() filters the vector in place, and here it must give the same rows as
            // matches().
            std::vector<uint32_t> rows = table.allRows();
            filter.select(table, rows);
            EXPECT_EQ(rows, c.rows);

            // The reversed order plus a repeat of its first element gives 7, 6, ..., 0, 7. For
            // expected rows {0, 7} the result must be 7, 0, 7, so select() keeps both the order
            // and the duplicate.
            std::vector<uint32_t> reversed = table.allRows();
            std::reverse(reversed.begin(), reversed.end());
            reversed.push_back(reversed.front());
            std::vector<uint32_t> expected;
            // Builds the expected result by keeping each entry of the reversed list that is an
            // expected row, with its position and repeats unchanged.
            for (uint32_t r : reversed)
                if (std::find(c.rows.begin(), c.rows.end(), r) != c.rows.end())
                    expected.push_back(r);
            filter.select(table, reversed);
            EXPECT_EQ(reversed, expected);
        } catch (const EAppError &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

// Every row of the sample table, and no row.
const std::vector<uint32_t> All{0, 1, 2, 3, 4, 5, 6, 7};
const std::vector<uint32_t> None{};

} // namespace

TEST(Filter, ComparesIntegersAndBooleansExactly)
{
    // Literals are compared at their exact value, not rounded to the column type. Id<1.5 accepts
    // only row 0, Id=1.5 accepts nothing, and Qty<9223372036854775808 holds past the int64 range.
    // Booleans accept True/False, 1/0 and quoted forms, and Id=True equals Id=1. The false
    // argument asks for case-sensitive text.
    checkCases(sampleTable(),
               {
                   {"Id=1", {0}},
                   {"Id<>1", {1, 2, 3, 4, 5, 6}}, // the null row fails '<>' too
                   {"Id<3", {0, 1}},
                   {"Id<=3", {0, 1, 2}},
                   {"Id>5", {5, 6}},
                   {"Id>=5", {4, 5, 6}},
                   {"id = 1", {0}},
                   {"Id=-1", None},
                   {"Id > -1", {0, 1, 2, 3, 4, 5, 6}},
                   {"Id=+2", {1}},
                   {"Id='2'", {1}},
                   {"Id=' 2 '", {1}},
                   {"1=Id", {0}},
                   {"3>Id", {0, 1}},
                   {"Id=1.5", None},
                   {"Id<>1.5", {0, 1, 2, 3, 4, 5, 6}},
                   {"Id<1.5", {0}},
                   {"Id>1.5", {1, 2, 3, 4, 5, 6}},
                   {"Id<=1.0", {0}},
                   {"Id>=-0.5", {0, 1, 2, 3, 4, 5, 6}},
                   {"Id<-0.5", None},
                   {"Id>=1.00000000000000000000001", {1, 2, 3, 4, 5, 6}},
                   {"Qty=9223372036854775807", {0}},
                   {"Qty>9223372036854775806", {0}},
                   {"Qty<9223372036854775808", {0, 1, 2}},
                   {"Qty>=9223372036854775808", None},
                   {"Qty>-9223372036854775809", {0, 1, 2}},
                   {"Qty=-9223372036854775808", {1}},
                   {"Qty<>99999999999999999999999999", {0, 1, 2}},
                   {"Qty<-99999999999999999999999999.5", None},
                   {"Flag=True", {0, 3, 5}},
                   {"Flag=false", {1, 4, 6}},
                   {"Flag=1", {0, 3, 5}},
                   {"Flag=0", {1, 4, 6}},
                   {"Flag='True'", {0, 3, 5}},
                   {"Flag='0'", {1, 4, 6}},
                   {"Flag<>True", {1, 4, 6}},
                   {"Id=True", {0}},
               },
               false);
}

TEST(Filter, ComparesCurrencyAndDecimalsWithoutRounding)
{
    // Currency holds whole ten-thousandths. So Price=0.00005 matches nothing, while Price>0.00005
    // takes row 1 (raw 1). Decimals keep every digit: 12.34567890123456785 falls between rows 0
    // and 4, so < takes row 0 but not row 4. Amount=0.10 equals 0.1 whatever the scale.
    checkCases(sampleTable(),
               {
                   {"Price=1.5", {0}},
                   {"Price='1.50'", {0}},
                   {"Price=0.0001", {1}},
                   {"Price=0.00005", None},
                   {"Price<0.0001", {4, 6, 7}},
                   {"Price>0.00005", {0, 1, 3, 5}},
                   {"Price<=0.00009", {4, 6, 7}},
                   {"Price>=100", {3, 5}},
                   {"Price=-2.5", {4}},
                   {"Price>-0.00005", {0, 1, 3, 5, 7}},
                   {"Price<=-2.50001", {6}},
                   {"Price>=-2.50001", {0, 1, 3, 4, 5, 7}},
                   {"Price=922337203685477.5807", {5}},
                   {"Price>922337203685477.5807", None},
                   {"Price<=-922337203685477.5808", {6}},
                   {"Price<-922337203685477.5808", None},
                   {"Amount=12.3456789012345678", {0}},
                   {"Amount>12.3456789012345678", {4, 6}},
                   {"Amount<12.34567890123456785", {0, 1, 3, 5, 7}},
                   {"Amount=12.34567890123456785", None},
                   {"Amount=0.1", {3}},
                   {"Amount=0.10", {3}},
                   {"Amount=10", {7}},
                   {"Amount=0", {5}},
                   {"Amount<0", {1}},
                   {"Amount='100'", {6}},
                   {"Amount>=99.99999999999999999999999999999999999", {6}},
               },
               false);
}

TEST(Filter, ComparesFloatsAsStored)
{
    // Rate=0.1 finds row 0 because the literal becomes the same double. For the Single column, the
    // case expects 0.1 to equal the stored double(0.1f), which differs from the double 0.1.
    checkCases(sampleTable(),
               {
                   {"Rate=0.1", {0}},
                   {"Rate=0.3", None}, // 0.1+0.2 is not 0.3 in binary
                   {"Rate>0.3", {1, 4, 6, 7}},
                   {"Rate<0", {3}},
                   {"Rate>=2.5", {1, 4}},
                   {"Rate=2", {7}},
                   {"Rate='2.5'", {1}},
                   {"Rate>=10000000000", {4}},
                   {"Weight=0.1", {0}}, // a single-precision column holds 0.1f
                   {"Weight>=1", {1, 5, 6}},
                   {"Weight<0", {4}},
               },
               false);
}

TEST(Filter, ComparesDatesAndTimesGivenAsText)
{
    // Quoted dates accept - or / and one-digit parts, and a date alone means midnight. That is why
    // Stamp<'2024-01-31' finds nothing: row 4 is exactly midnight and the other early rows are
    // null. Day=0 is 1899-12-30, row 4.
    checkCases(sampleTable(),
               {
                   {"Day='2024-01-31'", {0, 7}},
                   {"Day>'2024-01-31'", {1, 6}},
                   {"Day<'2024-01-01'", {3, 4}},
                   {"Day>='2024/1/31'", {0, 1, 6, 7}},
                   {"Day='2024-02-29'", {6}},
                   {"Day='1899-12-30'", {4}},
                   {"Day=0", {4}},
                   {"Stamp='2024-01-31 12:00:00'", {0}},
                   {"Stamp='2024-01-31T12:00:00.001'", {5}},
                   {"Stamp>'2024-01-31 12:00'", {1, 3, 5, 6}},
                   {"Stamp>='2024-01-31' and Stamp<='2024-01-31 23:59:59'", {0, 1, 4, 5}},
                   {"Stamp<'2024-01-31'", None},
                   {"AtTime='12:00:00'", {0}},
                   {"AtTime<'12:00'", {1}},
                   {"AtTime>='23:59:59'", {3}},
               },
               false);
}

TEST(Filter, ComparesTextByteForByteOrIgnoringCase)
{
    const TTable table = sampleTable();
    // The case-sensitive run compares bytes. 'Apple' < 'B' but 'apple' is not, and the non-ASCII
    // names sort above 'a'. A number against a text column is compared as the text it was written
    // as: Code=01 finds "01", not "1".
    checkCases(table,
               {
                   {"Name='Apple'", {0}},
                   {"Name='apple'", {7}},
                   {"Name='O''Brien'", {2}},
                   {"Name='苹果汁'", {5}},
                   {"Name=''", {3}},
                   {"Name>'a'", {1, 5, 6, 7}},
                   {"Name<'B'", {0, 3}},
                   {"Code=1", {2}},  // a number against text compares as text
                   {"Code=01", {7}}, // ... as written, leading zero kept
                   {"Code<'1'", {0, 1, 4, 7}},
                   {"Code=True", None},
                   {"[Goods Name]='x'", {0}},
               },
               false);
    // With caseInsensitive true, letters fold beyond ASCII too, so 'ÄPFEL' finds "Äpfel" and
    // 'apple' now sorts below 'B'.
    checkCases(table,
               {
                   {"Name='apple'", {0, 7}},
                   {"Name='ÄPFEL'", {6}},
                   {"Name<>'APPLE'", {1, 2, 3, 5, 6}},
                   {"Name<'B'", {0, 3, 7}},
                   {"Name='苹果汁'", {5}},
                   {"Name like 'APP%'", {0, 7}},
                   {"Name like 'äpf%'", {6}},
                   {"Name like '%PF_L'", {6}},
                   {"Name like '%果%'", {5}},
                   {"Code like '01a'", {0}},
                   {"Code='01a'", {0}},
               },
               true);
}

TEST(Filter, MatchesLikePatterns)
{
    // '%' also matches empty text, so 'Code like '%'' takes every non-null code, while an empty
    // pattern matches only empty text. '_' stands for one character, not one byte. Non-text
    // columns are matched against their text form. 'not Code like' takes the null row 3, which
    // 'Code not like' leaves out.
    checkCases(sampleTable(),
               {
                   {"Code like '01%'", {0, 1, 7}},
                   {"Code like '01_'", {0, 1}},
                   {"Code like '01'", {7}},
                   {"Code like '%'", {0, 1, 2, 4, 5, 6, 7}},
                   {"Code like '%%%'", {0, 1, 2, 4, 5, 6, 7}},
                   {"Code like ''", None},
                   {"Name like ''", {3}},
                   {"Code like '%2'", {1}},
                   {"Code like '%1%'", {0, 1, 2, 7}},
                   {"Code like '_'", {2}},
                   {"Code like '__'", {5, 6, 7}}, // '中文' is two characters
                   {"Code like '中%'", {5}},
                   {"Code like '%文'", {5}},
                   {"Code like '02%'", {4}},
                   {"Code like '_x'", {6}},
                   {"Name like 'a%'", {7}},
                   {"Name like 'A%'", {0}},
                   {"Name like '%an%an%'", {1}},
                   {"Name like 'b_n_n_'", {1}},
                   {"Name like 'O''%'", {2}},
                   {"Code not like '01%'", {2, 4, 5, 6}},
                   {"not Code like '01%'", {2, 3, 4, 5, 6}},
                   {"Id like '1%'", {0}},
                   {"Price like '1.5'", {0}},
                   {"Price like '0.0001'", {1}},
                   {"Amount like '12.34%'", {0, 4}},
                   {"Amount like '10'", {7}},
                   {"Flag like 'T%'", {0, 3, 5}},
                   {"Day like '2024-01%'", {0, 5, 7}},
                   {"Stamp like '%12:00:00'", {0, 5}},
                   {"Stamp like '2024-01-31'", {4}}, // midnight shows the date alone
                   {"AtTime like '23:%'", {3}},
                   {"Rate like '0.1'", {0}},
                   {"'abc' like 'a%'", All},
               },
               false);
}

TEST(Filter, TestsNulls)
{
    // A comparison with the null literal becomes a null test on either side. 'not' turns a
    // comparison that failed on a null into true: row 4 in not Name='Apple', and row 7 in not
    // Id<>1.
    checkCases(sampleTable(),
               {
                   {"Name=null", {4}},
                   {"Name<>null", {0, 1, 2, 3, 5, 6, 7}},
                   {"Name is null", {4}},
                   {"Name is not null", {0, 1, 2, 3, 5, 6, 7}},
                   {"null=Name", {4}},
                   {"Id = NULL", {7}},
                   {"Pic is null", All},
                   {"Flag=0 or Flag=null", {1, 2, 4, 6, 7}},
                   {"not Name='Apple'", {1, 2, 3, 4, 5, 6, 7}}, // a failed comparison on null negates to true
                   {"not Id<>1", {0, 7}},
               },
               false);
}

TEST(Filter, CombinesTermsWithPrecedence)
{
    // 'or' binds loosest, then 'and', then 'not', as the first cases show. A prefix such as a. or
    // t. is accepted and the field is found by the name after the dot. Constant terms such as 1=1
    // or 'a'='a' accept or reject every row, and blank text accepts all rows.
    checkCases(sampleTable(),
               {
                   {"Id=1 or Id=2 and Flag=True", {0}}, // 'and' binds tighter than 'or'
                   {"(Id=1 or Id=2) and Flag=False", {1}},
                   {"not Id=1 and Id<3", {1}}, // 'not' binds tighter than 'and'
                   {"not (Id=1 or Id=2)", {2, 3, 4, 5, 6, 7}},
                   {"not not Id=1", {0}},
                   {"Id=1 or Id=2 or Id=3", {0, 1, 2}},
                   {"Id<4 and Id>1 and Flag=null", {2}},
                   {"((Id=1))", {0}},
                   {"Id=1 AND Name LIKE 'A%' Or Id=2", {0, 1}},
                   {"Name IS NOT NULL and id=4", {3}},
                   {"(Id<3 or Id>6) and (Flag=True or Flag=null)", {0}},
                   {"Id>=2 and (Code like '0%' or Code like '_x') and not Flag=True", {1, 4, 6}},
                   {"a.Id=1", {0}},
                   {"t.[Goods Name] like 'x'", {0}},
                   {"[Id] = 2", {1}},
                   {"1=1", All},
                   {"1=2", None},
                   {"1=1 or Id=1", All},
                   {"'a'='a' and Id=1", {0}},
                   {"1<>1 or Id=1", {0}},
                   {"", All},
                   {"   ", All},
               },
               false);
}

TEST(Filter, HandlesTheTextsTheClientWrites)
{
    TTable t;
    // A table shaped like the data real filters are written for, with a Smallint column and nulls
    // in the boolean and date columns.
    t.columns = {
        {"ModuleNo", TFieldType::Integer, {integer(5), integer(5), integer(6), integer(5), integer(5)}},
        {"TableNo", TFieldType::Smallint, {integer(1), integer(2), integer(1), nul(), integer(1)}},
        {"StopFlag",
         TFieldType::Boolean,
         {boolean(false), nul(), boolean(true), boolean(false), boolean(true)}},
        {"GoodsTypeCode",
         TFieldType::WideString,
         {text("0101"), text("01"), text("1001"), nul(), text("001")}},
        {"SystemFlag", TFieldType::Boolean, {nul(), boolean(false), nul(), boolean(true), boolean(false)}},
        {"CanLoginSystem",
         TFieldType::Boolean,
         {boolean(true), boolean(true), boolean(false), boolean(true), nul()}},
        {"OrderDate",
         TFieldType::DateTime,
         {stamp(2024, 1, 1, 0, 0, 0), stamp(2024, 1, 31, 18, 0, 0), stamp(2024, 2, 1, 0, 0, 0), nul(),
          stamp(2023, 12, 31, 23, 59, 59)}},
    };
    // TableNo<>null drops only row 3, and '5' in quotes compares with an integer column as 5. The
    // OrderDate range keeps the 18:00 stamp on 2024-01-31 but not midnight of 2024-02-01 or the
    // last second of 2023.
    checkCases(t,
               {
                   {"ModuleNo=5 and TableNo=1", {0, 4}},
                   {"StopFlag=0 or StopFlag=null", {0, 1, 3}},
                   {"GoodsTypeCode like '01%'", {0, 1}},
                   {"(SystemFlag=null and CanLoginSystem=1) or (SystemFlag=0 and CanLoginSystem=1)", {0, 1}},
                   {"TableNo<>0 and TableNo<>null", {0, 1, 2, 4}},
                   {"OrderDate >='2024-01-01' and OrderDate <='2024-01-31 23:59:59'", {0, 1}},
                   {"ModuleNo = '5' and GoodsTypeCode like '%01%'", {0, 1, 4}},
               },
               false);
}

TEST(Filter, AndTestsLaterTermsOnlyOnRowsThatPassedAndOrOnlyOnRowsThatFailed)
{
    const TTable table = sampleTable();
    struct TCount {
        const char *filter;
        int textReads;
    };
    // A null name is never read.
    const TCount cases[] = {
        {"Id<3 and Name like 'a%'", 2},  {"Name like 'a%' and Id<3", 2},
        {"Id=1 or Name like 'b%'", 6},                                 // rows 1..7 minus row 4 (null name)
        {"Id>100 and Name like '%'", 0}, {"not Id<7 and Name='x'", 2}, // rows 6 and 7
    };
    for (const TCount &c : cases) {
        SCOPED_TRACE(c.filter);
        const TFilter filter = TFilter::compile(QString::fromUtf8(c.filter), table);
        std::vector<uint32_t> rows = table.allRows();
        // The table is shared by all cases, so the counter must be reset before each select.
        table.textReads = 0;
        filter.select(table, rows);
        EXPECT_EQ(table.textReads, c.textReads);
    }
}

TEST(Filter, EmptyTextAcceptsEveryRow)
{
    const TTable table = sampleTable();
    // Blank text of any whitespace compiles to an empty filter that accepts any row, just like a
    // default-constructed TFilter.
    for (const char *text : {"", " ", "\t\n "}) {
        const TFilter filter = TFilter::compile(QString::fromUtf8(text), table);
        EXPECT_TRUE(filter.isEmpty());
        EXPECT_TRUE(filter.matches(table, 3));
    }
    EXPECT_FALSE(TFilter::compile(QStringLiteral("Id=1"), table).isEmpty());
    EXPECT_TRUE(TFilter().isEmpty());
}

// A filter names the fields it reads, so that a caller writing other fields knows no row
// enters or leaves the view; fields of terms that fold to a constant count too.
TEST(Filter, NamesTheFieldsItReads)
{
    const TTable table = sampleTable(); // Id 0, Name 1, Flag 2, Price 3, Rate 4, Amount 5, Day 6
    struct TCase {
        const char *text;
        std::vector<int> reads;
    };
    // readsField must be true exactly for the listed fields and false for the others among 0 to 6,
    // including fields whose term folds away beside 1=1.
    const std::vector<TCase> cases = {
        {"Id=1", {0}},
        {"name like 'a%' and (Flag=True or Price>3)", {1, 2, 3}},
        {"Rate=null or not Amount<0", {4, 5}},
        {"Id=1 or 1=1", {0}},
        {"Day >= '2024-01-01' and Day <= '2024-12-31' and Id > 0", {0, 6}},
        {"", {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.text);
        const TFilter filter = TFilter::compile(QString::fromUtf8(c.text), table);
        for (int field = 0; field < 7; ++field)
            EXPECT_EQ(filter.readsField(field), std::count(c.reads.begin(), c.reads.end(), field) == 1)
                << "field " << field;
    }
}

TEST(Filter, RejectsBadTextsNamingThePosition)
{
    const TTable table = sampleTable();
    struct TBad {
        const char *filter;
        int position;
    };
    // Positions are 1-based characters at the start of the fault. "Id=" and "Id=1 and" report one
    // past the end (4, 9), "Id='abc" reports the opening quote, and an unknown field reports its
    // first character. A value that does not fit the column, as in Price='1,5', reports its quote
    // at 7.
    const TBad cases[] = {
        {"Id=", 4},
        {"Id=1 and", 9},
        {"(Id=1", 6},
        {"Id=1)", 5},
        {"Id 1", 4},
        {"Id='abc", 4},
        {"Name like 5", 11},
        {"Name like Code", 11},
        {"Nope=1", 1},
        {"Id=1 and Nope=2", 10},
        {"x.Nope=1", 1},
        {"Id='x'", 4},
        {"Id=''", 4},
        {"Flag='maybe'", 6},
        {"Rate='fast'", 6},
        {"Price='1,5'", 7},
        {"Amount='one'", 8},
        {"Day='2024-13-01'", 5},
        {"Day='2024-02-30'", 5},
        {"Stamp='yesterday'", 7},
        {"Stamp='2024-01-01 25:00'", 7},
        {"Id<null", 3},
        {"null=null", 6},
        {"Id=1 Id=2", 6},
        {"Id=?", 4},
        {"Id = 1.2.3", 6},
        {"Id=1x", 4},
        {"[Id=1", 1},
        {"[]=1", 1},
        {"Id==1", 4},
        {"Id=-x", 5},
        {"Id!1", 3},
        {"Pic=1", 1},
        {"Pic like 'a'", 1},
        {"Id=Name", 4},
        {"Id=1 and not", 13},
        {"is null", 1},
        {"Name is 5", 9},
        {"Name not 5", 10},
        {"null like 'a'", 1},
        {"Id=1234567890123456789012345678901234567890", 4},
        {"Id=1 and ()", 11},
        {"Name=\"x\"", 6},
    };
    for (const TBad &c : cases) {
        SCOPED_TRACE(c.filter);
        try {
            TFilter::compile(QString::fromUtf8(c.filter), table);
            ADD_FAILURE() << "no error";
        } catch (const EFilterError &e) {
            EXPECT_EQ(e.position(), c.position) << e.message().toStdString();
            // Besides position(), the message itself must carry the position in the form "at
            // position N:".
            EXPECT_TRUE(e.message().contains(QStringLiteral("at position %1:").arg(c.position)))
                << e.message().toStdString();
        }
    }
}

TEST(Filter, ErrorMessagesSayWhatIsWrong)
{
    const TTable table = sampleTable();
    // Syntax errors and binding errors have different prefixes. startsWith lets the message go on
    // after the expected text.
    const std::pair<const char *, const char *> cases[] = {
        {"(Id=1 and Name='x'", "Filter syntax error at position 19: expected ')'"},
        {"Nope=1", "Filter error at position 1: unknown field 'Nope'"},
        {"Id='x'", "Filter error at position 4: 'x' is not a valid value for field 'Id'"},
        {"Name='x", "Filter syntax error at position 6: unterminated quoted text"},
    };
    for (const auto &[filter, message] : cases) {
        SCOPED_TRACE(filter);
        try {
            TFilter::compile(QString::fromUtf8(filter), table);
            ADD_FAILURE() << "no error";
        } catch (const EFilterError &e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(message))) << e.message().toStdString();
        }
    }
}

TEST(Filter, EnforcesDepthAndLengthLimits)
{
    const TTable table = sampleTable();
    // MaxFilterDepth levels of parentheses or of 'not' are accepted, and one more is rejected.
    const int depth = TesmoraLimits::MaxFilterDepth;
    const auto nested = [](int levels) {
        return QString(levels, u'(') + QStringLiteral("Id=1") + QString(levels, u')');
    };
    const auto negated = [](int levels) {
        return QStringLiteral("not ").repeated(levels) + QStringLiteral("Id=1");
    };

    EXPECT_EQ(matchingRows(TFilter::compile(nested(depth), table), table), std::vector<uint32_t>{0});
    EXPECT_EQ(matchingRows(TFilter::compile(negated(depth), table), table), std::vector<uint32_t>{0});
    try {
        TFilter::compile(nested(depth + 1), table);
        ADD_FAILURE() << "parentheses past the limit accepted";
    } catch (const EFilterError &e) {
        // The rejected text opens depth + 1 parentheses, so the last '(' sits at position depth +
        // 1.
        EXPECT_EQ(e.position(), depth + 1);
    }
    try {
        TFilter::compile(negated(depth + 1), table);
        ADD_FAILURE() << "'not' past the limit accepted";
    } catch (const EFilterError &e) {
        // Each "not " is four characters, so the extra 'not' starts at depth * 4 + 1.
        EXPECT_EQ(e.position(), depth * 4 + 1);
    }

    const int length = TesmoraLimits::MaxFilterLength;
    QString longest = QStringLiteral("Id=1");
    // Pads with trailing blanks to exactly MaxFilterLength characters. Blanks count toward the
    // limit, so one more blank is rejected at length + 1.
    longest += QString(length - longest.size(), u' ');
    EXPECT_FALSE(TFilter::compile(longest, table).isEmpty());
    try {
        TFilter::compile(longest + u' ', table);
        ADD_FAILURE() << "text past the limit accepted";
    } catch (const EFilterError &e) {
        EXPECT_EQ(e.position(), length + 1);
    }
}

TEST(FilterParser, BuildsTheSyntaxTree)
{
    // Expected shape: Or(And(Compare, Not(Like)), Compare). Aliases are split off field names, and
    // brackets allow a space inside a name.
    const auto tree = TFilterParser::parse(u"a.X >= -5 and not [Y Z] like 'q''%' or 3 < b");
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->kind, TFilterExpr::Kind::Or);
    ASSERT_EQ(tree->children.size(), 2u);

    const TFilterExpr &conjunction = *tree->children[0];
    ASSERT_EQ(conjunction.kind, TFilterExpr::Kind::And);
    ASSERT_EQ(conjunction.children.size(), 2u);
    const TFilterExpr &compare = *conjunction.children[0];
    EXPECT_EQ(compare.kind, TFilterExpr::Kind::Compare);
    EXPECT_EQ(compare.op, TFilterCompareOp::GreaterOrEqual);
    EXPECT_EQ(compare.left.kind, TFilterOperand::Kind::Field);
    EXPECT_EQ(compare.left.text, QStringLiteral("X"));
    EXPECT_EQ(compare.left.alias, QStringLiteral("a"));
    EXPECT_EQ(compare.right.kind, TFilterOperand::Kind::Number);
    EXPECT_EQ(compare.right.text, QStringLiteral("-5"));
    // Positions are 1-based: in "a.X >= -5" the minus sign is the eighth character, so a signed
    // number starts at its sign.
    EXPECT_EQ(compare.right.position, 8);

    const TFilterExpr &negation = *conjunction.children[1];
    ASSERT_EQ(negation.kind, TFilterExpr::Kind::Not);
    EXPECT_EQ(negation.position, 15);
    const TFilterExpr &like = *negation.children[0];
    EXPECT_EQ(like.kind, TFilterExpr::Kind::Like);
    EXPECT_EQ(like.left.text, QStringLiteral("Y Z"));
    // A bracketed name's position is that of its '[', and the doubled quote in 'q''%' comes back
    // as one quote.
    EXPECT_EQ(like.left.position, 19);
    EXPECT_EQ(like.right.text, QStringLiteral("q'%"));

    const TFilterExpr &mirrored = *tree->children[1];
    // "3 < b" keeps the number on the left and the operator as written.
    EXPECT_EQ(mirrored.left.kind, TFilterOperand::Kind::Number);
    EXPECT_EQ(mirrored.op, TFilterCompareOp::Less);
    EXPECT_EQ(mirrored.right.text, QStringLiteral("b"));

    // Blank text gives no tree. A null literal after <> gives a negated IsNull node rather than a
    // comparison.
    EXPECT_EQ(TFilterParser::parse(u"  "), nullptr);
    const auto isNull = TFilterParser::parse(u"F<>null");
    EXPECT_EQ(isNull->kind, TFilterExpr::Kind::IsNull);
    EXPECT_TRUE(isNull->negated);
}

TEST(FilterParser, ConvertsNumberAndDateLiterals)
{
    struct TNum {
        const char *text;
        bool valid;
        int64_t unscaled;
        int scale;
    };
    // Trailing zeros are dropped from the scale: "-12.50" becomes -125 at scale 1 and "5." becomes
    // 5 at scale 0. Exponents, commas, inner spaces and full-width digits are rejected, and 38
    // digits is the most accepted.
    const TNum numbers[] = {
        {"12", true, 12, 0},
        {"-12.50", true, -125, 1},
        {" +0.001 ", true, 1, 3},
        {".5", true, 5, 1},
        {"5.", true, 5, 0},
        {"000", true, 0, 0},
        {"", false, 0, 0},
        {"-", false, 0, 0},
        {"1e3", false, 0, 0},
        {"1,5", false, 0, 0},
        {"1 2", false, 0, 0},
        {"１", false, 0, 0},
        {"12345678901234567890123456789012345678", true, 0, 0}, // 38 digits fit
        {"123456789012345678901234567890123456789", false, 0, 0},
    };
    for (const TNum &n : numbers) {
        SCOPED_TRACE(n.text);
        const auto parsed = TFilterParser::parseNumber(QString::fromUtf8(n.text));
        ASSERT_EQ(parsed.has_value(), n.valid);
        // Only nonzero expectations are checked, so for "000" and the 38-digit case only validity
        // is tested.
        if (parsed && n.unscaled != 0) {
            EXPECT_EQ(int64_t(parsed->unscaled), n.unscaled);
            EXPECT_EQ(parsed->scale, n.scale);
        }
    }

    // parseDateTime returns milliseconds from midnight of 1899-12-30, and a time alone counts from
    // that day. Before that day, the time moves the value further below zero: 1899-12-29 06:00 is
    // -Day - 6 hours, not -Day + 6 hours.
    constexpr int64_t Day = 86400000;
    struct TDate {
        const char *text;
        std::optional<int64_t> msec;
    };
    const TDate dates[] = {
        {"1899-12-30", 0},
        {"1899-12-31 06:00", Day + 6 * 3600000},
        {"1899-12-29 06:00", -Day - 6 * 3600000}, // the time counts away from zero
        {"1900-01-01T00:00:01.5", 2 * Day + 1500},
        {"12:30", 12 * 3600000 + 30 * 60000},
        {"2024-02-29", 45351 * Day},
        {"2023-02-29", std::nullopt},
        {"2024-1-2", 45293 * Day},
        {"2024-01-02x", std::nullopt},
        {"24:00", std::nullopt},
        {"2024-01-02 12", std::nullopt},
        {"2024-01/02", std::nullopt},
    };
    for (const TDate &d : dates) {
        SCOPED_TRACE(d.text);
        EXPECT_EQ(TFilterParser::parseDateTime(QString::fromUtf8(d.text)), d.msec);
    }
}

TEST(LikeMatch, MatchesWildcardsOnUtf8)
{
    struct TLike {
        const char *text;
        const char *pattern;
        bool caseInsensitive;
        bool expected;
    };
    // Cases run on UTF-8 bytes. '_' takes one code point, so "中文字" needs three. An invalid or
    // truncated byte counts as one character. Case folding reaches beyond ASCII, so the KELVIN
    // SIGN matches k. The long run of 'a' with many '%' must end false.
    const TLike cases[] = {
        {"abc", "abc", false, true},
        {"abc", "ab", false, false},
        {"abc", "abcd", false, false},
        {"abc", "a%", false, true},
        {"abc", "%c", false, true},
        {"abc", "%b%", false, true},
        {"abc", "%d%", false, false},
        {"abc", "a_c", false, true},
        {"abc", "a__", false, true},
        {"abc", "a___", false, false},
        {"", "", false, true},
        {"a", "", false, false},
        {"", "%", false, true},
        {"", "_", false, false},
        {"abc", "%%", false, true},
        {"ab", "a%b%", false, true},
        {"aXbXc", "a%b%c", false, true},
        {"abcbc", "%bc", false, true},
        {"aaa", "%aa", false, true},
        {"aa", "a%a%a", false, false},
        {"mississippi", "m%iss%pi", false, true},
        {"mississippi", "m%iss%iss%pi", false, true},
        {"mississippi", "m%iss%iss%iss%", false, false},
        {"mississippi", "%ss_ss%", false, true},
        {"ab", "%_%_%", false, true},
        {"a", "%_%_%", false, false},
        {"50%", "50%", false, true},
        {"a_b", "a_b", false, true},
        {"axb", "a_b", false, true},
        {"中文字", "中_字", false, true},
        {"中文字", "___", false, true},
        {"中文字", "__", false, false},
        {"中文字", "%字", false, true},
        {"中文字", "%文%", false, true},
        {"中文字", "_文%", false, true},
        {"ABC", "abc", true, true},
        {"ABCD", "abc", true, false},
        {"ABC", "a%", true, true},
        {"xABC", "%bc", true, true},
        {"ÄBC", "äb%", true, true},
        {"ÄBC", "äb%", false, false},
        {"ÀÉÎÕÜ", "àéîõü", true, true},
        {"ΑΒΓ", "αβγ", true, true},
        {"\xE2\x84\xAA"
         "elvin",
         "k%", true, true}, // KELVIN SIGN folds to k
        {"\xE2\x84\xAA"
         "elvin",
         "kelvin", true, true},
        {"Kelvin", "\xE2\x84\xAA%", true, true},
        {"中文", "中文", true, true},
        {"abc", "A%", false, false},
        {"\xff\xfe", "__", false, true}, // invalid bytes count one each
        {"\xff"
         "a",
         "_a", false, true},
        {"a\xC3", "a_", false, true}, // a truncated sequence
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "%a%a%a%a%a%a%a%a%a%a%c", false, false},
        // Letter case ignored on either side of a surrounding or leading '%'.
        {"G003-07-XL", "%07-x%", true, true},
        {"G003-07-XL", "%07-y%", true, false},
        {"g003-07-xl", "%G003-07-XL%", true, true},
        {"G003-07-XL", "%-xl", true, true},
        {"G003-07-XL", "%-x", true, false},
        {"ab", "%abc%", true, false},
        {"ÄBCx", "%bc%", true, true},     // non-ASCII text: the general path
        {"\xE2\x84\xAA"
         "elvin",
         "%k%", true, true},              // KELVIN SIGN inside a contained literal
        {"\xE2\x84\xAA", "%k", true, true},
        // Without letters the option changes nothing, also against characters beyond ASCII.
        {"G003-07-XL", "%07%", true, true},
        {"中文1", "%1", true, true},
        {"１", "%1%", true, false},       // a full-width digit is another character
        {"G003-07-XL", "%08%", true, false},
    };
    for (const TLike &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " like " + c.pattern + (c.caseInsensitive ? " (ci)" : ""));
        // The trace shows text, pattern and whether case is ignored, so each failure names its
        // case.
        EXPECT_EQ(TLikeMatch::match(c.text, c.pattern, c.caseInsensitive), c.expected);
    }
}
