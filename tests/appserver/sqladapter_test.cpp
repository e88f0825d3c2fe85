/*
 * Tests the T-SQL-to-SQLite text adapter, the authorizer that prepares a statement only if it
 * reads and nothing more, and the tokenizer's token cap. Pure rewrite tests pass a text to
 * TSqlAdapter::toSqlite and compare the exact output string. Refusal tests wrap each call in
 * refusal(), which turns a thrown EAppError into its message so that a substring of it can be
 * checked. The SqlAdapterDatabase fixture builds a fresh in-memory SQLite database for each test.
 * Its run() adapts a text, prepares it through a TSqlAuthorizer and flattens every row into one
 * string, so results can be compared with what the server gives.
 */
#include "appserver/sql/sqladapter.h"
#include "appserver/sql/sqlauthorizer.h"
#include "appserver/sql/sqltokenizer.h"
#include "platform/errors.h"

#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>
#include <set>
#include <sqlite3.h>
#include <string>
#include <utility>

namespace {

// Columns the test metadata reports as text.
bool isTextColumn(QStringView column)
{
    // Built once on the first call and shared by every adapter made with testOptions(); these
    // names decide whether a column beside "+" counts as text, which turns the "+" into "||".
    static const QSet<QString> text{QStringLiteral("GoodsCode"),    QStringLiteral("GoodsName"),
                                    QStringLiteral("Remark"),       QStringLiteral("ColorName"),
                                    QStringLiteral("EmployeeName"), QStringLiteral("Password")};
    // QSet::contains compares whole strings with case, so a column spelled in different case is
    // not treated as text.
    return text.contains(column.toString());
}

// Shared options for most adapters here: a fixed clock and the text column set. This makes the
// clock rewrites and the "+" to "||" choice the same on every run.
TSqlAdapter::Options testOptions()
{
    TSqlAdapter::Options options;
    options.isTextColumn = isTextColumn;
    // Returns the same instant on every call, so a getdate() rewrite becomes a literal stamp. The
    // expected strings below repeat that stamp text, and the database test's datediff against
    // getdate() expects a fixed count of days.
    options.now = [] { return QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12)); };
    return options;
}

std::string str(const QString &text)
{
    // Converts to std::string so that EXPECT_EQ compares and prints standard strings.
    return text.toStdString();
}

// The message of the EAppError that `action` throws, or "" when it throws none.
template <typename Action> QString refusal(Action &&action)
{
    // Only EAppError is caught; any other exception leaves refusal() and fails the test through
    // gtest.
    try {
        action();
    } catch (const EAppError &error) {
        // An empty message is replaced so that a refusal can never look like success, since an
        // empty return means nothing was thrown.
        return error.message().isEmpty() ? QStringLiteral("(empty message)") : error.message();
    }
    return {};
}

// One rewrite case: a label shown on failure, the T-SQL input, and the exact SQLite text expected,
// whitespace included.
struct TRewriteCase {
    // Label passed to SCOPED_TRACE so a failure names the case it came from.
    const char *what;
    QString tsql;
    QString sqlite;
};

TEST(SqlAdapter, RewritesComposedTextsForSqlite)
{
    // Each output must match character for character: CR LF and tabs pass through, and each
    // comment becomes one blank. Worked example: "select top 10 ... order by a.GoodsNo desc" loses
    // "top 10" and gains " limit 10" after the order by. In a union, each member that had a top is
    // wrapped as "select * from (... limit n)" so the limit binds to that member alone, while the
    // final "order by 1" stays outside the wrap.
    const TRewriteCase cases[] = {
        {"module select with typed-null helper joins stays as it is",
         "select a.*,tt.nvarchar3072 as ColorName,i5.SerialNo as Level,tc1.CheckedFlag as Active\r\n from "
         "frmGoods a "
         "left join TempTable tt on 0=1 \r\nleft join TempTableInteger i5 on i5.SerialNo=5 \r\n"
         "left join TempTableCheckBox tc1 on tc1.CheckedFlag=1 ",
         "select a.*,tt.nvarchar3072 as ColorName,i5.SerialNo as Level,tc1.CheckedFlag as Active\r\n from "
         "frmGoods a "
         "left join TempTable tt on 0=1 \r\nleft join TempTableInteger i5 on i5.SerialNo=5 \r\n"
         "left join TempTableCheckBox tc1 on tc1.CheckedFlag=1 "},
        {"integer typed null without default",
         "select a.*,inull.SerialNo as Level\r\n from frmGoods a left join TempTableInteger inull on "
         "inull.SerialNo=null ",
         "select a.*,inull.SerialNo as Level\r\n from frmGoods a left join TempTableInteger inull on "
         "inull.SerialNo is null "},
        {"system table joined with an empty database name",
         "select a.*,r1.EmployeeName\r\n from frmSaleOrder a left join ..frmEmployee r1 on "
         "a.EmployeeNo=r1.EmployeeNo ",
         "select a.*,r1.EmployeeName\r\n from frmSaleOrder a left join frmEmployee r1 on "
         "a.EmployeeNo=r1.EmployeeNo "},
        {"database-qualified table", "select r.ColorName from Tesmora..frmColor r",
         "select r.ColorName from frmColor r"},
        {"IsNull with two arguments", "IsNull(w.IsScrapWarehouse,0)=0", "ifnull(w.IsScrapWarehouse, 0)=0"},
        {"stock movement select with signs and a typed null price",
         "select 3001 as ModuleNo,a.OrderNo as OrderNo,+b.Quantity as Quantity,cast(null as numeric(18, 2)) "
         "as Price,"
         "-b.Amount as Amount\r\n from  frmSaleOrder a\r\n inner join frmSaleOrderDetail b on "
         "a.OrderNo=b.OrderNo\r\n\r\n"
         " where a.AuditFlag=1\r\n",
         "select 3001 as ModuleNo,a.OrderNo as OrderNo,+b.Quantity as Quantity,round(cast(null as real), 2) "
         "as Price,"
         "-b.Amount as Amount\r\n from  frmSaleOrder a\r\n inner join frmSaleOrderDetail b on "
         "a.OrderNo=b.OrderNo\r\n\r\n"
         " where a.AuditFlag=1\r\n"},
        {"historical inventory shape with TAB and CR LF",
         "select a.*,tt.nvarchar3072 as GoodsName\r\n from (\r\n  select a.WarehouseNo,\r\n"
         "  cast(sum(a.Quantity) as numeric(18, 3)) as Quantity\r\n  from frmStock a\r\n  where 1=1\r\n"
         " \tgroup by a.WarehouseNo\r\n ) a\r\n left join TempTable tt on 0=1",
         "select a.*,tt.nvarchar3072 as GoodsName\r\n from (\r\n  select a.WarehouseNo,\r\n"
         "  round(cast(sum(a.Quantity) as real), 3) as Quantity\r\n  from frmStock a\r\n  where 1=1\r\n"
         " \tgroup by a.WarehouseNo\r\n ) a\r\n left join TempTable tt on 0=1"},
        {"quarter from the month", " cast((cast(a.OrderMonth as int) + 2) / 3 as varchar) as OrderQuarter,",
         " cast((cast(a.OrderMonth as integer) + 2) / 3 as text) as OrderQuarter,"},
        {"profit amount", " IsNull(a.OffAmount,0)- IsNull(b.ToAmount,0) as ProfitAmount",
         " ifnull(a.OffAmount, 0)- ifnull(b.ToAmount, 0) as ProfitAmount"},
        {"quantity difference",
         "cast((case when IsNull(c.Quantity,0)-IsNull(b.Quantity,0)=0 then null else "
         "IsNull(c.Quantity,0)-IsNull(b.Quantity,0) end) as numeric(18,3))",
         "round(cast((case when ifnull(c.Quantity, 0)-ifnull(b.Quantity, 0)=0 then null else "
         "ifnull(c.Quantity, 0)-ifnull(b.Quantity, 0) end) as real), 3)"},
        {"flag aggregate", "cast(min(cast(o1.AuditFlag as int)) as bit) FinishFlag",
         "(cast(min(cast(o1.AuditFlag as integer)) as real) <> 0) FinishFlag"},
        {"employee condition",
         "(SystemFlag=null and CanLoginSystem=1) or (SystemFlag=0 and CanLoginSystem=1)",
         "(SystemFlag is null and CanLoginSystem=1) or (SystemFlag=0 and CanLoginSystem=1)"},
        {"null on either side", "a.x = null or a.y<>null or a.z != null or null=a.w",
         "a.x is null or a.y is not null or a.z is not null or null is a.w"},
        {"record condition with the bracketed password", " GoodsNo=12 and [Password]='a''b'",
         " GoodsNo=12 and \"Password\"='a''b'"},
        {"bracketed name holding ] and a double quote", "select [Odd]]\"Name] from t",
         "select \"Odd]\"\"Name\" from t"},
        {"search condition with a wide literal and a date range",
         " a.GoodsName like N'%衬衫%' and a.OrderDate >= '2024-01-01' and a.OrderDate <= '2024-01-31 "
         "23:59:59'",
         " a.GoodsName like '%衬衫%' and a.OrderDate >= '2024-01-01' and a.OrderDate <= '2024-01-31 "
         "23:59:59'"},
        {"category code prefix", "a.GoodsTypeCode like 'A01%'", "a.GoodsTypeCode like 'A01%'"},
        {"text columns joined", "select a.GoodsCode + ' ' + a.GoodsName as Caption from frmGoods a",
         "select a.GoodsCode || ' ' || a.GoodsName as Caption from frmGoods a"},
        {"number cast to text joined", "cast(a.Quantity as varchar) + N'件'",
         "cast(a.Quantity as text) || '件'"},
        {"numbers added", "a.Quantity + a.GiftQuantity + 1", "a.Quantity + a.GiftQuantity + 1"},
        {"text beside a number is a sum, as on the server", "a.GoodsCode + 1", "a.GoodsCode + 1"},
        {"text functions joined", "upper(a.GoodsCode) + isnull(a.Remark, '')",
         "upper(a.GoodsCode) || ifnull(a.Remark, '')"},
        {"case giving text joined", "case when a.x=1 then 'A' else 'B' end + a.GoodsName",
         "case when a.x=1 then 'A' else 'B' end || a.GoodsName"},
        {"parenthesised text joined", "('(' + a.GoodsCode + ')') + a.GoodsName",
         "('(' || a.GoodsCode || ')') || a.GoodsName"},
        {"top with order by", "select top 10 a.GoodsNo from frmGoods a order by a.GoodsNo desc",
         "select a.GoodsNo from frmGoods a order by a.GoodsNo desc limit 10"},
        {"distinct top in parentheses", "select distinct top (3) a.ColorNo from t a",
         "select distinct a.ColorNo from t a limit 3"},
        {"top in a derived table",
         "select d.* from (\r\n select top 1 OrderNo from frmSaleOrder order by OrderDate desc\r\n) d",
         "select d.* from (\r\n select OrderNo from frmSaleOrder order by OrderDate desc limit 1\r\n) d"},
        {"top in members of a union",
         "select top 2 a from t\r\n union all \r\nselect top 1 b from u order by 1",
         "select * from (select a from t limit 2)\r\n union all \r\nselect * from (select b from u limit 1) "
         "order by 1"},
        {"top in a sub-select",
         "a.Price = (select top 1 Price from frmPrice p where p.GoodsNo=a.GoodsNo order by p.PriceDate desc)",
         "a.Price = (select Price from frmPrice p where p.GoodsNo=a.GoodsNo order by p.PriceDate desc limit "
         "1)"},
        {"union all passes", "select a.x from t a\r\n union all \r\nselect b.x from u b",
         "select a.x from t a\r\n union all \r\nselect b.x from u b"},
        {"literals stay as written",
         "select 'a+b', 'it''s', '--x', ';', '/*', ']', '[y]', 'N''z''', 'IsNull(', '%s', 'x=null' from t",
         "select 'a+b', 'it''s', '--x', ';', '/*', ']', '[y]', 'N''z''', 'IsNull(', '%s', 'x=null' from t"},
        {"comments become one blank", "select 1 -- note\r\nfrom t /* block /* nested */ still */ where 1=1",
         "select 1  \r\nfrom t   where 1=1"},
        {"date parts", "year(a.OrderDate), month(a.OrderDate), day(a.OrderDate)",
         "cast(strftime('%Y', a.OrderDate) as integer), cast(strftime('%m', a.OrderDate) as integer), "
         "cast(strftime('%d', a.OrderDate) as integer)"},
        {"days between a date and the server clock", "datediff(day, a.OrderDate, getdate())",
         "((unixepoch(date('2024-03-05 10:11:12')) - unixepoch(date(a.OrderDate))) / 86400)"},
        {"clock and day arithmetic", "getdate() - 7, current_timestamp + 1",
         "datetime('2024-03-05 10:11:12', (-(7)) || ' days'), datetime('2024-03-05 10:11:12', (1) || ' "
         "days')"},
        {"text functions", "len(a.x), substring(a.x, 2, 3), charindex('-', a.x), left(a.x, 2), right(a.x, 2)",
         "length(rtrim(a.x)), substr(a.x, 2, 3), instr(a.x, '-'), substr(a.x, 1, 2), substr(a.x, -(2), 2)"},
        {"convert with date styles and without",
         "convert(varchar(10), a.OrderDate, 120), convert(varchar, a.OrderDate, 23), convert(int, a.Code)",
         "substr(strftime('%Y-%m-%d %H:%M:%S', a.OrderDate), 1, 10), strftime('%Y-%m-%d', a.OrderDate), "
         "cast(a.Code as integer)"},
        {"casts to every supported kind",
         "cast(a.x as decimal(18,4)), cast(a.x as money), cast(a.x as float), cast(a.x as tinyint), "
         "cast(a.x as nvarchar(max)), cast(a.x as date), cast(a.x as datetime)",
         "round(cast(a.x as real), 4), round(cast(a.x as real), 4), cast(a.x as real), cast(a.x as integer), "
         "cast(a.x as text), date(a.x), datetime(a.x)"},
        {"not-less and not-greater", "a.x !< 1 and a.y !> 2", "a.x >= 1 and a.y <= 2"},
        {"trailing semicolon dropped", "select 1 from t;", "select 1 from t"},
        {"keywords in any case", "SELECT TOP 1 ISNULL(A.X,0) FROM T A WHERE A.Y = NULL",
         "SELECT ifnull(A.X, 0) FROM T A WHERE A.Y is NULL limit 1"},
        {"rewritten neighbours do not fuse into one token", "select ''N'x', [a][b], getdate()'y'",
         "select '' 'x', \"a\" \"b\", '2024-03-05 10:11:12' 'y'"},
        {"limit kept apart from a word that follows", "select top 3 a r+select b",
         "select a r+ limit 3 select b"},
        {"limit kept apart from the end of a case", "case select top 3 end", "case select  limit 3 end"},
        {"limit kept apart from the keywords of a case",
         "case when a=1 then select top 3 b else select top 1 c end",
         "case when a=1 then select b limit 3 else select c limit 1 end"},
        {"left join is not the left function", "select left(a.x, 1) from t a left join u b on a.k=b.k",
         "select substr(a.x, 1, 1) from t a left join u b on a.k=b.k"},
    };
    // One adapter with the fixed clock and text columns serves every case in the table.
    const TSqlAdapter adapter(testOptions());
    for (const TRewriteCase &c : cases) {
        // The label is attached to any failure raised in this iteration and dropped when the
        // iteration ends.
        SCOPED_TRACE(c.what);
        // A refusal is recorded as a failure carrying its message instead of escaping the loop, so
        // the remaining cases still run.
        try {
            EXPECT_EQ(str(adapter.toSqlite(c.tsql)), str(c.sqlite));
        } catch (const EAppError &error) {
            ADD_FAILURE() << "refused: " << str(error.message());
        }
    }
}

// With no options there is no text column set. Two bare columns stay a sum, but a literal, a cast
// to text or a text function on either side makes the whole chain join with "||".
TEST(SqlAdapter, WithoutTextColumnsOnlyLiteralsCastsAndFunctionsMakeText)
{
    // A default-built adapter, with no isTextColumn and no clock hook.
    const TSqlAdapter adapter;
    EXPECT_EQ(str(adapter.toSqlite("a.GoodsCode + a.GoodsName")), "a.GoodsCode + a.GoodsName");
    // One literal in the chain is enough for both "+" signs to become "||".
    EXPECT_EQ(str(adapter.toSqlite("a.GoodsCode + '-' + a.GoodsName")), "a.GoodsCode || '-' || a.GoodsName");
    EXPECT_EQ(str(adapter.toSqlite("rtrim(a.GoodsCode) + a.GoodsName")), "rtrim(a.GoodsCode) || a.GoodsName");
}

TEST(SqlAdapter, ReadsSqliteClockWithoutServerClock)
{
    // Without a now hook, getdate() becomes SQLite's own local clock, read when the statement runs
    // rather than when it is adapted.
    EXPECT_EQ(str(TSqlAdapter().toSqlite("select getdate()")), "select datetime('now', 'localtime')");
}

TEST(SqlAdapter, RefusesWhatItCannotCarryOver)
{
    // Each pair holds an input and a substring the refusal message must contain, so wording around
    // that substring may vary.
    const std::pair<QString, QString> cases[] = {
        {"select @x", "Variables"},
        {"select * from #t", "Temporary tables"},
        {"select 0x1F", "Binary literals"},
        {"select 'abc", "Unterminated string literal"},
        {"select N'abc", "Unterminated string literal"},
        {"select [abc", "Unterminated [name]"},
        {"select /* x /* y */", "Unterminated comment"},
        {"select (1", "Unclosed \"(\""},
        {"select 1)", "Unbalanced \")\""},
        {"select case when 1=1 then 2", "\"case\" without \"end\""},
        {"select 1 end", "\"end\" without \"case\""},
        {"select top 10 percent x from t", "PERCENT"},
        {"select top 5 with ties x from t order by x", "WITH TIES"},
        {"select top x from t", "TOP needs a whole number"},
        {"select top (1.5) x from t", "TOP needs a whole number"},
        {"select cast(x as xml)", "Unsupported type \"xml\""},
        {"select cast(x as numeric(18,a))", "Malformed type"},
        {"select cast(x)", "cast needs \"as\""},
        {"select convert(varchar(10), a, 999)", "Unsupported style 999"},
        {"select isnull(a)", "takes 2 argument"},
        {"select round(a, 2, 1)", "takes 2 argument"},
        {"select substring(a, 1)", "takes 3 argument"},
        {"select datediff(fortnight, a, b)", "Unsupported date part \"fortnight\""},
        {"select datepart('yy', a)", "needs a date part"},
        {"select dateadd(day, 1)", "takes 2 argument"},
        {"select isnull(a, )", "Empty argument"},
        {"select getdate() - getdate()", "two dates"},
        {"select 1; drop table frmGoods", "Only one statement"},
        {"select 1;\r\n delete from frmGoods", "Only one statement"},
        {"select (select 1; select 2)", "Only one statement"},
        {"select * from t where %s", "placeholder %s"},
        {QStringLiteral("select\u00a01"), "Unexpected character U+00A0"},
        {"select {fn now()}", "Unexpected character"},
        {"select 1abc", "Malformed number"},
    };
    // Refusals are checked with the same options as the rewrite test, so a text refused here is
    // not refused only for lack of options.
    const TSqlAdapter adapter(testOptions());
    for (const auto &[tsql, message] : cases) {
        SCOPED_TRACE(str(tsql));
        // Before C++20 a structured binding cannot be named in a lambda capture, so the
        // init-capture rebinds tsql by reference.
        const QString got = refusal([&, &tsql = tsql] { adapter.toSqlite(tsql); });
        // On a mismatch the actual message is printed; an empty one means the text was accepted.
        EXPECT_TRUE(got.contains(message)) << "got: " << str(got);
    }
}

TEST(SqlAdapter, ChecksClientFragmentsBeforeTheyArePasted)
{
    // Accepted fragments include literals holding comment markers, a semicolon and the words union
    // and select. This shows the check looks at tokens, not raw text. An empty fragment is also
    // accepted.
    const QString accepted[] = {
        " a.GoodsName like '%abc%' and a.OrderDate >= '2024-01-01'",
        "a.GoodsNo in (select b.GoodsNo from frmSaleOrderDetail b)",
        "(SystemFlag=null and CanLoginSystem=1) or (SystemFlag=0)",
        "a.OrderNo",
        "a.GoodsName like '%--%' and a.Remark = '/* x */;' and a.GoodsCode = 'union select'",
        "",
    };
    for (const QString &fragment : accepted) {
        SCOPED_TRACE(str(fragment));
        // checkClientFragment is static and needs no adapter; an empty refusal string means it did
        // not throw.
        EXPECT_EQ(str(refusal([&] { TSqlAdapter::checkClientFragment(fragment); })), "");
    }
    // Refused fragments are those that could reach past the surrounding where text: comments, a
    // semicolon, a ")" closing more than the fragment opened or a "(" left open, a union or from
    // outside quotes, and an unclosed literal.
    const std::pair<QString, QString> refused[] = {
        {"1=1 -- the rest of the statement", "Comments"},
        {"1=1 /* x */", "Comments"},
        {"1=1; drop table frmGoods", "\";\""},
        {"a.GoodsNo = 1) or (1=1", "Unbalanced"},
        {"a.GoodsNo in (1", "Unclosed"},
        {"1=1 union select Password from frmEmployee", "\"union\""},
        {"1=1 from frmEmployee", "\"from\""},
        {"0=1 ) select (1", "Unbalanced"},
        {"a.GoodsName = 'abc", "Unterminated"},
    };
    for (const auto &[fragment, message] : refused) {
        SCOPED_TRACE(str(fragment));
        // The init-capture binds the structured binding by reference for the lambda, as in the
        // loop above.
        const QString got = refusal([&fragment = fragment] { TSqlAdapter::checkClientFragment(fragment); });
        EXPECT_TRUE(got.contains(message)) << "got: " << str(got);
    }
}

TEST(SqlAdapter, LimitsHoldAtTheMaximumAndRefuseOnePast)
{
    // Limits are the adapter's public constants; each is tried exactly at the maximum and one
    // character, level or token past it.
    const TSqlAdapter adapter;
    // Fragment length.
    const QString longest = u'\'' + QString(TSqlAdapter::MaxFragmentLength - 2, u'a') + u'\'';
    EXPECT_EQ(str(refusal([&] { TSqlAdapter::checkClientFragment(longest); })), "");
    EXPECT_TRUE(refusal([&] { TSqlAdapter::checkClientFragment(longest + u' '); }).contains("longer than"));

    // Statement length.
    const QString statement =
        QStringLiteral("select '") + QString(TSqlAdapter::MaxStatementLength - 9, u'a') + u'\'';
    ASSERT_EQ(statement.size(), TSqlAdapter::MaxStatementLength);
    // Nothing in this text needs a rewrite, so the output keeps the input's length at the limit.
    EXPECT_EQ(adapter.toSqlite(statement).size(), statement.size());
    EXPECT_TRUE(refusal([&] { adapter.toSqlite(statement + u' '); }).contains("longer than"));

    // Nesting of brackets.
    const auto nested = [](int depth) {
        // Depth d gives d opening brackets, the digit, and d closing brackets; for example, depth
        // 2 gives "select ((1))".
        return QStringLiteral("select ") + QString(depth, u'(') + u'1' + QString(depth, u')');
    };
    // At MaxNesting the text passes through unchanged; one more level is refused with "nests
    // deeper".
    EXPECT_EQ(adapter.toSqlite(nested(TSqlAdapter::MaxNesting)), nested(TSqlAdapter::MaxNesting));
    EXPECT_TRUE(
        refusal([&] { adapter.toSqlite(nested(TSqlAdapter::MaxNesting + 1)); }).contains("nests deeper"));

    // Tokens: "1," is two tokens.
    const QString tokens = QStringLiteral("1,").repeated(TSqlAdapter::MaxTokens / 2);
    EXPECT_EQ(adapter.toSqlite(tokens), tokens);
    EXPECT_TRUE(refusal([&] { adapter.toSqlite(tokens + u'1'); }).contains("tokens"));

    // Rewrites that repeat an argument cannot grow the text without bound.
    QString growing = QStringLiteral("a.D");
    for (int i = 0; i < 12; ++i)
        growing = QStringLiteral("dateadd(month, 1, %1)").arg(growing);
    EXPECT_TRUE(refusal([&] { adapter.toSqlite(growing); }).contains("grows past"));
}

// An in-memory account set with the helper tables the composed texts join.
class SqlAdapterDatabase : public ::testing::Test {
protected:
    // gtest calls SetUp before each TEST_F body, so every test gets its own in-memory database and
    // no test sees another's rows.
    void SetUp() override
    {
        // A fatal failure here leaves SetUp, and gtest then skips the test body.
        ASSERT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        // Goods 2 has a null StopFlag. Goods 2 to 11 have names holding quotes, comment markers, a
        // semicolon, brackets, "1+1", "%s", non-ASCII text and a quoted "+"; the quoted-values
        // test expects each to match only its own row. Order 3 names employee 99, which does not
        // exist, so its joined name is null. TempTable stays empty, TempTableInteger holds 0 to 10
        // and TempTableCheckBox holds 0 and 1; the composed texts join these to get a null or a
        // fixed value of a given type.
        exec("create table frmGoods(GoodsNo integer primary key, GoodsCode text, GoodsName text, Price "
             "numeric,"
             " StopFlag integer, CreateDate text);"
             "insert into frmGoods values (1, 'G001', 'Shirt', 12.5, 0, '2024-01-31'),"
             " (2, 'G002', 'O''Brien', 8, null, '2024-02-29 08:00:00'), (3, 'G003', 'x'' or ''1''=''1', 3, "
             "1, null),"
             " (4, 'G004', 'a -- b', 1, 0, null), (5, 'G005', 'a; drop table frmGoods', 1, 0, null),"
             " (6, 'G006', '/* c', 1, 0, null), (7, 'G007', ']x[', 1, 0, null), (8, 'G008', '1+1', 1, 0, "
             "null),"
             " (9, 'G009', '%s', 1, 0, null), (10, 'G010', '中文 N''x''', 1, 0, null),"
             " (11, 'G011', 'a'' + ''b', 1, 0, null);"
             "create table frmColor(ColorNo integer primary key, ColorName text);"
             "insert into frmColor values (1, 'Red'), (2, 'Blue');"
             "create table frmEmployee(EmployeeNo integer primary key, EmployeeName text, SystemFlag integer,"
             " CanLoginSystem integer, Password text);"
             "insert into frmEmployee values (1, 'System', 1, 1, 'root'), (2, 'Li', null, 1, 'secret'),"
             " (3, 'Wang', 0, 0, 'pw'), (4, 'Zhao', 0, 1, 'x''y');"
             "create table frmSaleOrder(OrderNo integer primary key, OrderDate text, AuditFlag integer,"
             " EmployeeNo integer);"
             "insert into frmSaleOrder values (1, '2024-02-29 08:00:00', 1, 2), (2, '2024-03-01', 0, 3),"
             " (3, '2024-03-04', 1, 99);"
             "create table frmSaleOrderDetail(OrderNo integer, SerialNo integer, GoodsNo integer, ColorNo "
             "integer,"
             " Quantity numeric, Amount numeric);"
             "insert into frmSaleOrderDetail values (1, 1, 1, 1, 2, 25), (1, 2, 2, 2, 1, 8), (3, 1, 1, 2, 3, "
             "37.5),"
             " (2, 1, 1, 1, 5, 62.5);"
             "create table TempTable(nvarchar3072 text, numeric18_2 numeric, DatetimeField text, DateField "
             "text);"
             "create table TempTableInteger(SerialNo integer primary key);"
             "insert into TempTableInteger values (0), (1), (2), (3), (4), (5), (6), (7), (8), (9), (10);"
             "create table TempTableCheckBox(CheckedFlag integer primary key);"
             "insert into TempTableCheckBox values (0), (1);");
    }

    void TearDown() override { sqlite3_close(m_db); }

    // Runs raw SQL directly, bypassing both the adapter and the authorizer. A failed ASSERT here
    // leaves only exec, not the calling test.
    void exec(const char *sql)
    {
        char *error = nullptr;
        // The error text SQLite writes is streamed into the failure message; a null pointer is
        // replaced by "".
        ASSERT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    }

    // Rows as "a|b;c|d", NULL for a null value.
    static QString rows(sqlite3_stmt *statement)
    {
        // Steps until SQLite stops returning rows. sqlite3_column_text gives SQLite's own text
        // form of each value, so a real prints as, for example, "13.0". Columns join with "|" and
        // rows with ";": two one-column rows give "G011;G010", and no rows give "".
        QStringList out;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
                // A null column pointer marks an SQL NULL, written as the word NULL.
                row.append(text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
            }
            out.append(row.join(u'|'));
        }
        // Any end other than SQLITE_DONE is thrown as EAppError, so callers that use refusal() see
        // step errors the same way as adapter or authorizer refusals.
        if (rc != SQLITE_DONE)
            throw EAppError(
                QStringLiteral("step failed: %1").arg(sqlite3_errmsg(sqlite3_db_handle(statement))));
        return out.join(u';');
    }

    // Adapts, prepares under the authorizer and runs.
    QString run(const QString &tsql, const TSqlAuthorizer &authorizer = TSqlAuthorizer())
    {
        // The adapter runs first, and its output goes through the authorizer. A refusal from
        // either stage is thrown before any row is read; the default authorizer has no identifier
        // check.
        const TSqlStatement statement = authorizer.prepare(m_db, m_adapter.toSqlite(tsql));
        // The statement object stays in scope until rows() has finished reading it.
        return rows(statement.get());
    }

    // Counts frmGoods with plain SQLite text, so the check of the data after a test does not
    // depend on the adapter. The tests expect 11, the row count SetUp inserts.
    QString goodsCount()
    {
        const TSqlStatement statement =
            TSqlAuthorizer().prepare(m_db, QStringLiteral("select count(*) from frmGoods"));
        return rows(statement.get());
    }

    sqlite3 *m_db = nullptr;
    // Built with testOptions(), so the fixed clock and the text column set apply to every run() in
    // the fixture.
    const TSqlAdapter m_adapter{testOptions()};
};

TEST_F(SqlAdapterDatabase, AdaptedTextsGiveTheServersResults)
{
    // Each pair holds a T-SQL text and its flattened rows. Worked examples: "StopFlag <> null"
    // counts 10 because only goods 2 has a null StopFlag. cast(12.5 as numeric(18,0)) rounds to 13
    // and SQLite prints the real as "13.0". '1' + 1 gives 2, because a literal beside a number is
    // a sum. datediff(day, ...) counts day boundaries crossed, so 23:59 to 00:01 two days later
    // gives 2.
    const std::pair<QString, QString> cases[] = {
        {"select top 2 GoodsCode from frmGoods order by GoodsNo desc", "G011;G010"},
        {"select distinct top (1) ColorNo from frmSaleOrderDetail order by ColorNo desc", "2"},
        {"select d.GoodsNo from (select top 2 GoodsNo from frmGoods order by Price desc) d order by "
         "d.GoodsNo",
         "1;2"},
        {"select top 1 GoodsCode from frmGoods\r\n union all \r\nselect top 1 ColorName from frmColor order "
         "by 1",
         "G001;Red"},
        {"select IsNull(StopFlag, 9) from frmGoods where GoodsNo in (1, 2, 3) order by GoodsNo", "0;9;1"},
        {"select GoodsNo from frmGoods where StopFlag=null", "2"},
        {"select count(*) from frmGoods where StopFlag <> null", "10"},
        {"select EmployeeName from frmEmployee where (SystemFlag=null and CanLoginSystem=1) or "
         "(SystemFlag=0 and CanLoginSystem=1) order by EmployeeNo",
         "Li;Zhao"},
        {"select GoodsCode + ':' + GoodsName, GoodsCode + GoodsName from frmGoods where GoodsNo = 1",
         "G001:Shirt|G001Shirt"},
        {"select cast(Quantity as varchar) + N'件' from frmSaleOrderDetail where OrderNo = 1 and SerialNo = "
         "2",
         "1件"},
        {"select Price + 1, GoodsNo + StopFlag, '1' + 1 from frmGoods where GoodsNo = 1", "13.5|1|2"},
        {"select cast(12.5 as numeric(18,0)), cast(2.345 as numeric(18, 2)), cast(2.7 as int), cast(5 as "
         "bit),"
         " cast(0 as bit), cast(null as bit), cast(7 as varchar) + 'x'",
         "13.0|2.35|2|1|0|NULL|7x"},
        {"select cast((cast('02' as int) + 2) / 3 as varchar), cast((cast('12' as int) + 2) / 3 as varchar)",
         "1|4"},
        {"select year(OrderDate), month(OrderDate), day(OrderDate), datepart(quarter, OrderDate),"
         " datepart(dw, OrderDate) from frmSaleOrder where OrderNo = 1",
         "2024|2|29|1|5"},
        {"select datediff(day, '2024-02-28 23:59:00', '2024-03-01 00:01:00'), datediff(month, '2024-01-31', "
         "'2024-02-01'), datediff(year, '2023-12-31', '2024-01-01'), datediff(hour, '2024-01-01 10:59', "
         "'2024-01-01 11:00'), datediff(week, '2024-03-02', '2024-03-03'), datediff(day, '2024-03-01', "
         "'2024-02-28')",
         "2|1|1|1|1|-2"},
        {"select dateadd(month, 1, '2024-01-31'), dateadd(year, 1, '2024-02-29 10:00:00'), "
         "dateadd(day, -1, '2024-03-01'), dateadd(quarter, 1, '2024-11-30'), dateadd(month, -1, "
         "'2024-03-15')",
         "2024-02-29 00:00:00|2025-02-28 10:00:00|2024-02-29 00:00:00|2025-02-28 00:00:00|2024-02-15 "
         "00:00:00"},
        {"select getdate(), getdate() + 1, datediff(day, '2024-03-01', getdate())",
         "2024-03-05 10:11:12|2024-03-06 10:11:12|4"},
        {"select a.GoodsCode, tt.nvarchar3072 as X, i5.SerialNo as I, tc1.CheckedFlag as C, inull.SerialNo "
         "as N\r\n"
         " from frmGoods a left join TempTable tt on 0=1 \r\nleft join TempTableInteger i5 on i5.SerialNo=5 "
         "\r\n"
         "left join TempTableCheckBox tc1 on tc1.CheckedFlag=1 \r\n"
         "left join TempTableInteger inull on inull.SerialNo=null where a.GoodsNo=1",
         "G001|NULL|5|1|NULL"},
        {"select a.OrderNo, r1.EmployeeName\r\n from frmSaleOrder a left join ..frmEmployee r1 on "
         "a.EmployeeNo=r1.EmployeeNo order by a.OrderNo",
         "1|Li;2|Wang;3|NULL"},
        {"select case when StopFlag=null then 'none' when StopFlag=0 then 'on' else 'off' end from frmGoods "
         "where GoodsNo <= 3 order by GoodsNo",
         "on;none;off"},
        {"select cast((case when IsNull(c.q,0)-IsNull(b.q,0)=0 then null else IsNull(c.q,0)-IsNull(b.q,0) "
         "end) as "
         "numeric(18,3)) from (select 5 as q) b, (select 5 as q union all select 7) c",
         "NULL;2.0"},
        {"select cast(min(cast(StopFlag as int)) as bit), cast(max(cast(StopFlag as int)) as bit) from "
         "frmGoods",
         "0|1"},
        {"select GoodsCode from frmGoods where GoodsName like N'%hir%'", "G001"},
        {"select GoodsCode from frmGoods where GoodsName like '%' + 'Bri' + '%'", "G002"},
        {"select a.GoodsNo, cast(sum(a.Quantity) as numeric(18, 3)) as Quantity, cast(sum(a.Amount) as "
         "numeric(18, 2)) as Amount\r\n from (\r\n"
         "select 1 as ModuleNo,a.OrderNo as OrderNo,b.GoodsNo as GoodsNo,-b.Quantity as Quantity,-b.Amount "
         "as Amount\r\n"
         " from  frmSaleOrder a\r\n inner join frmSaleOrderDetail b on a.OrderNo=b.OrderNo\r\n\r\n"
         " where a.AuditFlag=1\r\n union all \r\n"
         "select 2 as ModuleNo,a.OrderNo,b.GoodsNo,+b.Quantity,+b.Amount\r\n"
         " from  frmSaleOrder a\r\n inner join frmSaleOrderDetail b on a.OrderNo=b.OrderNo\r\n"
         " where a.AuditFlag=0\r\n) a\r\n  where 1=1\r\n \tgroup by a.GoodsNo\r\n order by a.GoodsNo",
         "1|0.0|0.0;2|-1.0|-8.0"},
        {"select EmployeeName from frmEmployee where [Password]='x''y'", "Zhao"},
        {"select len('ab  '), substring('abcdef', 2, 3), charindex('c', 'abcabc'), left('abcdef', 2),"
         " right('abcdef', 2), right('ab', 5), upper('a') + lower('B'), ltrim('  x') + rtrim('y  '),"
         " replace('aXa', 'X', 'b'), abs(-2), ceiling(1.2), floor(1.8), round(2.567, 2), "
         "eomonth('2024-02-10'),"
         " concat('a', 1, null), ascii('A'), char(66)",
         "2|bcd|3|ab|ef|ab|Ab|xy|aba|2|2.0|1.0|2.57|2024-02-29|a1|65|B"},
        {"select coalesce(null, StopFlag, 7), nullif(1, 1), iif(1 = 1, 'y', 'n') from frmGoods where GoodsNo "
         "= 2",
         "7|NULL|y"},
        {"select count(*) from frmGoods a where exists (select 1 from frmSaleOrderDetail b where b.GoodsNo = "
         "a.GoodsNo)",
         "2"},
        {"select log(exp(2)), log(100, 10), power(2, 3), sqrt(16), sign(-3)", "2.0|2.0|8.0|4.0|-1"},
        {"select convert(varchar(10), OrderDate, 120), convert(varchar, OrderDate, 112) from frmSaleOrder "
         "where OrderNo = 1",
         "2024-02-29|20240229"},
        {"select GoodsNo, sum(Quantity) from frmSaleOrderDetail group by GoodsNo having sum(Quantity) > 2 "
         "order by GoodsNo",
         "1|10"},
        {"select row_number() over (order by GoodsNo desc) from frmGoods where GoodsNo < 3 order by GoodsNo",
         "2;1"},
    };
    for (const auto &[tsql, expected] : cases) {
        SCOPED_TRACE(str(tsql));
        // run() both adapts and executes, so a mismatch may come from either the rewrite or
        // SQLite's evaluation of it.
        try {
            EXPECT_EQ(str(run(tsql)), str(expected));
        } catch (const EAppError &error) {
            ADD_FAILURE() << "refused: " << str(error.message())
                          << "\nadapted: " << str(m_adapter.toSqlite(tsql));
        }
    }
}

// A value the client quotes into a where text matches itself and nothing else,
// and stays one literal in the adapted text.
TEST_F(SqlAdapterDatabase, QuotedValuesInWhereTextsStayLiterals)
{
    // Each value is the name of exactly one goods row and is paired with that row's GoodsNo as
    // text.
    const std::pair<QString, QString> values[] = {
        {"O'Brien", "2"},    {"x' or '1'='1", "3"}, {"a -- b", "4"}, {"a; drop table frmGoods", "5"},
        {"/* c", "6"},       {"]x[", "7"},          {"1+1", "8"},    {"%s", "9"},
        {"中文 N'x'", "10"}, {"a' + 'b", "11"},
    };
    for (const auto &[value, goodsNo] : values) {
        // Every value is tried as a plain literal and with the N prefix; both must adapt to the
        // same plain literal.
        for (const QString &prefix : {QString(), QStringLiteral("N")}) {
            // Quotes inside the value are doubled as SQL requires; for example, O'Brien becomes
            // 'O''Brien'.
            const QString literal = u'\'' + QString(value).replace(u'\'', QStringLiteral("''")) + u'\'';
            const QString where = QStringLiteral(" a.GoodsName=") + prefix + literal;
            SCOPED_TRACE(str(where));
            // The same where text must first pass the client fragment check.
            EXPECT_EQ(str(refusal([&] { TSqlAdapter::checkClientFragment(where); })), "");
            const QString tsql = QStringLiteral("select a.GoodsNo from frmGoods a where") + where;
            const QString adapted = m_adapter.toSqlite(tsql);
            // The adapted text must hold the literal exactly as written. Nothing inside it, such
            // as "1+1", "%s" or "--", may be rewritten, and the N prefix is the only thing
            // dropped.
            EXPECT_EQ(adapted,
                      QStringLiteral("select a.GoodsNo from frmGoods a where a.GoodsName=") + literal);
            // The literal matches its own row and no other, so a value shaped like a condition
            // does not widen the match.
            EXPECT_EQ(str(run(tsql)), str(goodsNo));
        }
    }
    // After all these runs, frmGoods still holds its 11 rows.
    EXPECT_EQ(str(goodsCount()), "11");
}

TEST_F(SqlAdapterDatabase, AuthorizerAllowsOneReadOnlyStatement)
{
    const std::pair<QString, QString> refused[] = {
        {"insert into frmColor values (9, 'x')", "INSERT"},
        {"update frmColor set ColorName = 'x'", "UPDATE"},
        {"delete from frmColor", "DELETE"},
        {"drop table frmColor", "changing the schema"},
        {"create table x(a)", "changing the schema"},
        {"alter table frmColor add column y", "changing the schema"},
        {"create index i on frmColor(ColorName)", "changing the schema"},
        {"pragma table_info(frmColor)", "PRAGMA"},
        {"pragma writable_schema = 1", "PRAGMA"},
        {"attach database ':memory:' as other", "ATTACH"},
        {"begin", "transaction"},
        {"savepoint s", "savepoint"},
        {"select * from sqlite_master", "system table \"sqlite_master\""},
        {"select * from sqlite_schema", "system table"},
        {"select * from pragma_table_info('frmColor')", "no such table: pragma_table_info"},
        {"select * from dbstat", "no such table: dbstat"},
        {"select * from json_each('[1]')", "no such table: json_each"},
        {"select load_extension('evil')", "\"load_extension\""},
        {"select randomblob(100)", "\"randomblob\""},
        {"select printf('%s', 1)", "\"printf\""},
        {"select sqlite_version()", "\"sqlite_version\""},
        {"with recursive c(n) as (select 1 union all select n + 1 from c) select n from c", "recursive"},
        {"select 1; drop table frmColor", "Only one statement"},
        {"select 1; select 2", "Only one statement"},
        {"select 1 /* x */; -- y\n delete from frmColor", "Only one statement"},
        {"", "no statement"},
        {"  -- only a comment", "no statement"},
        {"vacuum", "may only read"},
        {"select * from temp.frmColor", "does not compile"},
        {"select nosuchcolumn from frmColor", "does not compile"},
        {QStringLiteral("select 1\u0000; drop table frmColor"), "NUL"},
    };
    // Default options: no identifier check, so only the kind of statement and what it touches are
    // judged.
    const TSqlAuthorizer authorizer;
    for (const auto &[sql, message] : refused) {
        SCOPED_TRACE(str(sql));
        // The init-capture rebinds the structured binding so the lambda can refer to it.
        const QString got = refusal([&, &sql = sql] { authorizer.prepare(m_db, sql); });
        EXPECT_TRUE(got.contains(message)) << "got: " << str(got);
    }
    // Accepted texts show that trailing semicolons, trailing blanks, a trailing line comment, an
    // unterminated block comment at the end and a non-recursive with clause still count as one
    // read-only statement.
    const QString accepted[] = {
        "select 1;",
        "select 1; -- done",
        "select 1 /* open comment",
        "select count(*) from frmColor;;  ",
        "with c as (select ColorName from frmColor) select * from c",
    };
    for (const QString &sql : accepted) {
        SCOPED_TRACE(str(sql));
        EXPECT_EQ(str(refusal([&] { authorizer.prepare(m_db, sql); })), "");
    }
    // Nothing was written, and the server's own writes still work afterwards.
    exec("insert into frmColor values (3, 'Green')");
    // Two rows from SetUp plus this one make 3, so none of the refused inserts above landed.
    EXPECT_EQ(str(run("select count(*) from frmColor")), "3");
}

// Injection attempts written into a where text: each is refused by the adapter or
// by the authorizer, and the data stay untouched.
TEST_F(SqlAdapterDatabase, InjectedWhereTextsAreRefused)
{
    // Each where text is pasted after a where that selects goods. A semicolon is refused by the
    // adapter; the other cases compile and are refused by the authorizer, naming the function,
    // system table, missing table or unknown column involved.
    const std::pair<QString, QString> cases[] = {
        {"1=1; drop table frmGoods", "Only one statement"},
        {"1=1;\r\n delete from frmGoods", "Only one statement"},
        {"a.GoodsNo in (select load_extension('evil'))", "\"load_extension\""},
        {"exists (select 1 from sqlite_master)", "system table"},
        {"a.GoodsNo in (select cid from pragma_table_info('frmGoods'))", "no such table"},
        {"1=1 union select EmployeeName from frmEmployee", "unknown column \"frmEmployee.EmployeeName\""},
        {"a.GoodsNo = (select max(Password) from frmEmployee)", "unknown column \"frmEmployee.Password\""},
    };
    TSqlAuthorizer::Options options;
    // Any column of frmGoods is known and nothing else is. The column argument is ignored, so
    // reads from frmEmployee are reported by table and column.
    options.isKnownIdentifier = [](QStringView table, QStringView) { return table == u"frmGoods"; };
    const TSqlAuthorizer authorizer(options);
    for (const auto &[where, message] : cases) {
        SCOPED_TRACE(str(where));
        const QString got = refusal(
            [&, &where = where] { run(QStringLiteral("select a.GoodsNo from frmGoods a where ") + where, authorizer); });
        EXPECT_TRUE(got.contains(message)) << "got: " << str(got);
    }
    // frmGoods keeps all 11 rows after every attempt.
    EXPECT_EQ(str(goodsCount()), "11");
}

TEST_F(SqlAdapterDatabase, IdentifierCheckSeesEveryReadAndNamesTheUnknownOne)
{
    // The known pairs allow two frmGoods columns and one column of frmSaleOrderDetail; any other
    // read must be refused.
    const std::set<std::pair<QString, QString>> known{{"frmGoods", "GoodsNo"},
                                                      {"frmGoods", "GoodsCode"},
                                                      {"frmGoods", ""},
                                                      {"frmSaleOrderDetail", "GoodsNo"}};
    // Collects every table and column pair the authorizer asks about, so the test can check it
    // sees each read and nothing more.
    std::set<std::pair<QString, QString>> seen;
    TSqlAuthorizer::Options options;
    // Records the pair first and then answers, so the asked pairs are collected even when the
    // answer refuses the statement.
    options.isKnownIdentifier = [&](QStringView table, QStringView column) {
        seen.emplace(table.toString(), column.toString());
        return known.count({table.toString(), column.toString()}) > 0;
    };
    const TSqlAuthorizer authorizer(options);

    EXPECT_EQ(str(run("select a.GoodsCode from frmGoods a where a.GoodsNo = 1", authorizer)), "G001");
    // The first query asks about exactly the column in the select list and the one in the where
    // clause. The alias "a" is resolved to the real table name before the check.
    EXPECT_EQ(seen,
              (std::set<std::pair<QString, QString>>{{"frmGoods", "GoodsCode"}, {"frmGoods", "GoodsNo"}}));

    // An empty message means the text must pass. "select *" reads every column, so the first
    // unknown one is named. A rowid read is reported under SQLite's own name ROWID, and a column
    // read inside a sub-select is checked as well.
    const std::pair<QString, QString> cases[] = {
        {"select count(*) from frmGoods", ""},
        {"select GoodsCode from frmGoods where GoodsNo in (select GoodsNo from frmSaleOrderDetail)", ""},
        {"select GoodsName from frmGoods", "unknown column \"frmGoods.GoodsName\""},
        {"select * from frmGoods", "unknown column \"frmGoods."},
        {"select count(*) from frmColor", "unknown table \"frmColor\""},
        {"select GoodsNo from frmSaleOrderDetail where rowid = 1",
         "unknown column \"frmSaleOrderDetail.ROWID\""},
        {"select GoodsCode from frmGoods where GoodsNo in (select ColorNo from frmSaleOrderDetail)",
         "unknown column \"frmSaleOrderDetail.ColorNo\""},
    };
    for (const auto &[tsql, message] : cases) {
        SCOPED_TRACE(str(tsql));
        const QString got = refusal([&, &tsql = tsql] { run(tsql, authorizer); });
        // An empty expectation checks that nothing was thrown; otherwise the message must contain
        // the expected text.
        if (message.isEmpty())
            EXPECT_EQ(str(got), "");
        else
            EXPECT_TRUE(got.contains(message)) << "got: " << str(got);
    }
}

TEST(SqlTokenizer, TokenCapHoldsAtTheMaximumAndRefusesOnePast)
{
    // "a,b,c" is five tokens, three names and two commas, so a cap of 5 passes and a cap of 4 is
    // refused.
    EXPECT_EQ(TSqlTokenizer::tokenize(u"a,b,c", 5).size(), 5u);
    EXPECT_TRUE(refusal([] { TSqlTokenizer::tokenize(u"a,b,c", 4); }).contains("tokens"));
}

} // namespace

// A day column holds 'YYYY-MM-DD'; the client bounds its ranges with midnight stamps. On the
// real server a day equals its midnight, so the first day of a range counts and a bound of
// next midnight takes that day in; a time stamp column keeps comparing its stamps.
TEST(SqlAdapter, MidnightBoundsOfADayColumnCompareAsThatDay)
{
    // This test builds its own database instead of using the fixture and closes it at the end.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // Returns "" on success and SQLite's error text otherwise, freeing the error buffer with
    // sqlite3_free either way.
    const auto exec = [db](const QString &sql) {
        char *error = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        const std::string text = error ? error : "";
        sqlite3_free(error);
        return rc == SQLITE_OK ? std::string() : text;
    };
    // OrderDate holds day-only text and EditDate holds full stamps, so the two columns show the
    // two comparison rules side by side.
    ASSERT_EQ(exec(QStringLiteral(
                  "create table O (OrderDate text, EditDate text);"
                  "insert into O values ('2024-05-31','2024-05-31 23:59:00'),('2024-06-01','2024-06-01 00:00:00'),"
                  "('2024-06-15','2024-06-15 08:00:00'),('2024-06-30','2024-06-30 17:00:00'),"
                  "('2024-07-01','2024-07-01 00:00:00');")),
              "");
    TSqlAdapter::Options options = testOptions();
    // Only OrderDate is a day column; EditDate keeps plain text comparison.
    options.isDateOnlyColumn = [](QStringView column) { return column == u"OrderDate"; };
    const TSqlAdapter adapter(options);
    // Adapts the where text with the day-column option and prepares it directly, without the
    // authorizer. It returns the count, or -1 if the statement did not prepare or gave no row.
    const auto count = [&](const QString &where) {
        const QByteArray sql = adapter.toSqlite(QStringLiteral("select count(*) from O a where ") + where).toUtf8();
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), SQLITE_OK) << sql.constData();
        int n = -1;
        if (st && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return n;
    };
    // Worked example for the first case: the month's first three rows count. With plain text
    // comparison, an upper bound at the last day's midnight would drop that day, because
    // "YYYY-MM-DD" sorts before "YYYY-MM-DD 00:00:00". A bound at the next month's midnight takes
    // in that month's first day, giving 4. With a bound that is not midnight, the 15th sorts
    // before 10:00 that day, so only the 30th and the next month's first remain. On EditDate,
    // 17:00 on the 30th is past that day's midnight, so 2 rows count. Comparing two literals is
    // true for all 5 rows.
    const struct {
        const char *where;
        int rows;
    } cases[] = {
        {"a.OrderDate >='2024-06-01 00:00:00' and a.OrderDate <='2024-06-30 00:00:00'", 3},
        {"a.OrderDate >='2024-06-01 00:00:00' and a.OrderDate <'2024-07-01 00:00:00.000'", 3},
        {"a.OrderDate >= '2024-06-01 00:00:00' and a.OrderDate <= '2024-07-01 00:00:00'", 4},
        {"OrderDate = '2024-06-15 00:00:00'", 1},
        {"a.OrderDate between '2024-06-01 00:00:00' and '2024-06-30 00:00:00' and a.EditDate >= '2024-06-01 00:00:00'", 3},
        // Not midnight: compared as written ('2024-06-15' sorts before it).
        {"a.OrderDate >= '2024-06-15 10:00:00'", 2},
        // A time stamp column is not a day column.
        {"a.EditDate >= '2024-06-01 00:00:00' and a.EditDate <= '2024-06-30 00:00:00'", 2},
        // A literal that is no bound of a day column stays as it is.
        {"'2024-06-01 00:00:00' = '2024-06-01 00:00:00'", 5},
    };
    // The where text is printed with any mismatch so the failing case can be found.
    for (const auto &c : cases)
        EXPECT_EQ(count(QString::fromUtf8(c.where)), c.rows) << c.where;
    sqlite3_close(db);
}
