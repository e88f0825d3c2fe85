// Replies built from typed SQLite reads carry exactly what the earlier text-reading builder
// put in them, for every column type and the awkward values each can hold.
#include "appserver/sql/sqlitedatabase.h"
#include "appserver/sql/sqlitepacket.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "textreplybuilder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <random>

namespace {

// Fixture giving each test a fresh temporary folder and a database file inside it, which the
// folder removes along with itself when the test ends.
class SqlitePacketReplies : public ::testing::Test {
protected:
    // Must stay declared before db: members are built in declaration order, and db's initializer
    // asks dir for a path.
    QTemporaryDir dir;
    TSqliteDatabase db{dir.filePath(QStringLiteral("replies.db"))};

    // The same statement through both builders; the packets must be the same bytes.
    void ExpectSameReply(const QString &sql, const SqlitePacket::TColumnTypeOf &typeOf = {})
    {
        SCOPED_TRACE(sql.toStdString());
        // Each builder gets its own prepared statement of the same text, so neither reads from a
        // statement the other has already stepped through.
        TSqliteStatement textRead = db.Prepare(sql);
        TSqliteStatement typedRead = db.Prepare(sql);
        const QByteArray expected = TextReplyBuilder::ToPacket(textRead, typeOf);
        const QByteArray actual = SqlitePacket::ToPacket(typedRead, typeOf);
        // Sizes are compared first so a mismatch reports two numbers, and the bytes are compared
        // through EXPECT_TRUE so a failure does not print both packets in full.
        EXPECT_EQ(actual.size(), expected.size());
        EXPECT_TRUE(actual == expected);
    }
    // One column of one type holding each value in turn (bound as given; the column's
    // affinity converts as it does for the server's own writes).
    void ExpectSameColumn(const QString &dataType, const QVariantList &values)
    {
        SCOPED_TRACE(dataType.toStdString());
        // Exec runs the two statements of the script in turn, so each call starts from an empty t
        // whose one column has the type under test.
        db.Exec(QStringLiteral("drop table if exists t; create table t (v %1)").arg(dataType));
        for (const QVariant &v : values)
            db.Run(QStringLiteral("insert into t (v) values (?)"), {v});
        // The column read as stored, with its declared type; the expression query after it gives
        // columns with no declared type, so the callback must supply it.
        ExpectSameReply(QStringLiteral("select v from t order by rowid"));
        // The same values as an expression, typed by the caller's data type.
        ExpectSameReply(QStringLiteral("select v + 0 as e, v || '' as s, v as plain from t order by rowid"),
                        [&](const QString &) { return dataType; });
    }
    // The value the typed builder gives one stored cell of a column of that type: a date as
    // its day number, anything else as its text.
    QVariant ReadBack(const QString &dataType, const QVariant &stored)
    {
        // Same reset as in ExpectSameColumn, so the table holds exactly the one cell being read
        // back.
        db.Exec(QStringLiteral("drop table if exists t; create table t (v %1)").arg(dataType));
        db.Run(QStringLiteral("insert into t (v) values (?)"), {stored});
        TSqliteStatement st = db.Prepare(QStringLiteral("select v from t"));
        TClientDataSet rows;
        // Fill reads the statement's rows into the dataset; Fields(0) is then the first field of
        // the one row inserted above.
        SqlitePacket::Fill(st, rows);
        const TField &f = rows.Fields(0);
        if (f.IsNull())
            return {};
        // A field kept as a double is returned through AsDateTime; every other storage is returned
        // as its text.
        return f.Storage() == TStorageClass::Double ? QVariant(f.AsDateTime()) : QVariant(f.AsString());
    }
};

// A default-constructed QVariant, whose isNull() is true; the cases list it wherever a missing
// value is stored or expected.
const QVariant Null;

TEST_F(SqlitePacketReplies, EveryColumnTypeReadsAsTheTextReadingDid)
{
    // The two ends of the 64-bit range, stored in several column types to test overflow and sign
    // handling.
    const qint64 big = std::numeric_limits<qint64>::max();
    const qint64 small = std::numeric_limits<qint64>::min();
    const struct {
        const char *type;
        QVariantList values;
    } cases[] = {
        {"int", {Null, 0, -1, 2147483647, -2147483647 - 1, qint64(2147483648LL), big, small, "  42 ", "12abc", "",
                 "+7", " -8", 3.99, "x", QByteArray("\x01\x02", 2)}},
        {"bigint", {Null, 0, big, small, "9223372036854775808", " 17 ", "", "abc", 1.5e300}},
        {"smallint", {Null, 32767, -32768, 65536, "", "1e3"}},
        {"bit", {Null, 0, 1, 2, "true", "TRUE", " True ", "false", "yes", "", 0.0, 0.5}},
        {"date",
         {Null, "2024-03-05", "2024-03-05 00:00:00", "2024-03-05 10:11:12", "1899-12-30", "1899-12-29 06:00:00",
          "0001-01-01", "9999-12-31 23:59:59", "0000-01-01", "2024-02-29", "2023-02-29", "2024-13-01",
          "2024-3-5", " 2024-03-05 ", "2024-03-05T10:11:12", "2024-03-05  10:11:12", "2024-03-05 10:11",
          "2024-03-05 10:11:12.345", "2024-03-05 24:00:00", "2024-03-05 10:60:00", "10:11:12", "", "tomorrow",
          "２０２４-03-05", 45000, 45000.75, -1.25, "1900-02-28", "1900-02-29", "1900-03-01", "2000-02-29",
          "2100-02-29", "1600-02-29", "0004-02-29", "0001-12-31", "1899-12-31 23:59:59", "1899-12-30 00:00:01",
          "1582-10-10", "2024-04-31", "2024-12-31", "2024-00-10", "2024-01-00", "1970-01-01 12:00:00"}},
        {"datetime",
         {Null, "2024-03-05 10:11:12", "2024-03-05 23:59:59", "2024-03-05", "2024-03-05 1:02:03", "2024/03/05",
          "2024-03-05 10:11:12 ", "2024-03-05x10:11:12", "2024-03-05 10:11:62", "", 45000.5}},
        {"numeric(18,2)",
         {Null, 0, "0", "0.00", "-0.0", 12, "12.5", "12.345", "12.355", "2.675", "1.005", "-2.675", "0.125",
          "-0.125", "1234567890123456.78", "99999999999.995", "0.00001", "0.0001", "0.00005", "1e3", "abc", "",
          " 3.5 ", big, small, 2.675, 1.0 / 3.0, -1.0 / 3.0, 1e15, 1e16, 1e-5, 123456789.125, 0.1 + 0.2}},
        {"numeric(18,3)", {Null, "1.0005", "-1.0005", "123456.7895", 0.0015, 2.0 / 3.0, "7"}},
        {"numeric(4,2)", {Null, "99.99", "12.3"}},
        {"numeric(22,16)",
         {Null, "0.1234567890123456", "1.5", 1.0 / 7.0, "12345.6789012345678901", 0.00001, 1, -1, 999999, big, small}},
        {"numeric(18,0)", {Null, 0, 7, -7, big, small, "12.5", 12.5}},
        {"money",
         {Null, 0, "12.3456", "12.34565", "-12.34565", "0.00005", "0.0001", "922337203685477.5807",
          "922337203685477.5808", "-922337203685477.5808", 1.00005, 2.0 / 3.0, 123456789.12345, 1e-9, "cash", "",
          qint64(100)}},
        {"varchar(255)",
         {Null, "", " ", "abc", "  padded  ", "混合 text", 12, 1.5, QByteArray("\x00\x01", 2), QByteArray(), -7}},
        {"nvarchar(3072)", {Null, "", QString(3000, u'ж'), "line\nbreak"}},
        {"ntext", {Null, "", "long text"}},
        {"image", {Null, QByteArray(), QByteArray("\x00\xff\x10", 3), "text in a blob column", 5}},
        {"float", {Null, 0.1, -1e308, "2.5", "x", 7}},
        {"unknowntype", {Null, "a", 1, 1.5}},
    };
    // Every type rebuilds table t, so the cases share nothing.
    for (const auto &c : cases)
        ExpectSameColumn(QString::fromLatin1(c.type), c.values);
}

TEST_F(SqlitePacketReplies, ManyFloatsInMoneyAndDecimalColumnsRoundAsTheirTextReads)
{
    // Values near every kind of boundary: halves at the kept digit, fifteen-digit blur,
    // magnitudes where the text turns to an exponent.
    db.Exec(QStringLiteral("create table f (m money, d2 numeric(18,2), d3 numeric(18,3), d16 numeric(22,16), "
                           "r float)"));
    // A fixed seed, so every run draws the same 20000 values and any failure repeats exactly.
    std::mt19937_64 rng(25);
    // Magnitudes from 1e-8 to 1e16 reach both tiny fractions and numbers whose text turns to an
    // exponent.
    std::uniform_int_distribution<int> exponent(-8, 16);
    std::uniform_int_distribution<int64_t> digits(0, 999999);
    std::uniform_int_distribution<int> nudge(-3, 3);
    TSqliteStatement insert = db.Prepare(QStringLiteral("insert into f values (?, ?, ?, ?, ?)"));
    TSqliteTransaction transaction(db);
    for (int i = 0; i < 20000; ++i) {
        const double magnitude = std::pow(10.0, exponent(rng));
        // Six random digits scaled: digits 123456 with exponent 2 give 0.123456 * 100 = 12.3456.
        double v = double(digits(rng)) / 1e6 * magnitude;
        // For 12.3456: floor(12345.6) = 12345, plus 0.5, divided by 1000, gives 12.3455, a half at
        // the third decimal.
        if (i % 3 == 0) // a half at some decimal place, as exactly as a double allows
            v = (std::floor(v * 1000) + 0.5) / 1000;
        // Moves v one representable step down when nudge is -3..-1 and up when it is 0..3, so
        // halves land just beside the exact midpoint.
        v = std::nextafter(v, nudge(rng) < 0 ? -INFINITY : INFINITY);
        // Odd rows are negated, so rounding of negative values is covered as well.
        if (i % 2)
            v = -v;
        // The same double goes into all five columns, so each column type rounds the very same
        // number.
        for (int k = 1; k <= 5; ++k)
            insert.Bind(k, v);
        insert.Step();
        // Reset lets the one prepared insert be stepped again with the next row's bindings.
        insert.Reset();
    }
    // Leaving the transaction's scope without Commit would roll back all 20000 rows before the
    // select.
    transaction.Commit();
    ExpectSameReply(QStringLiteral("select * from f"));
}

TEST_F(SqlitePacketReplies, RowsBeyondOneGrowthBlockKeepOrderAndNulls)
{
    // Counts on both sides of 4096, plus none and one.
    for (const int rows : {0, 1, 4095, 4096, 4097, 10000}) {
        SCOPED_TRACE(rows);
        // The recursive query always yields i = 1, so "where %1 > 0" makes the zero-row case
        // empty. For i = 15 the label and the stamp are both null; for i = 7 the stamp is
        // '2024-01-01 00:00:07', since substr('07', -2) keeps the last two characters; for 12,
        // '012' becomes '12'.
        ExpectSameReply(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                       "select i, case when i % 3 = 0 then null else 'row ' || i end as label, "
                                       "case when i % 5 = 0 then null else '2024-01-01 00:00:' || "
                                       "substr('0' || (i % 60), -2) end as stamp from n where %1 > 0")
                            .arg(rows),
                        [](const QString &column) {
                            // Only stamp is given a type; every other column gets an empty string.
                            return column == u"stamp" ? QStringLiteral("datetime") : QString();
                        });
    }
}

// A statement run again is sized from its last run: runs that find more rows, far fewer,
// none, and texts of other lengths than before all give the reply the reference gives.
TEST_F(SqlitePacketReplies, RepeatedStatementsReadTheSameWhateverTheirLastRunFound)
{
    // One column of each kind the builders treat differently: integer, short text, decimal,
    // date-time and long text.
    db.Exec(QStringLiteral("create table g (n int, code varchar(40), price numeric(18,2), made datetime, note ntext)"));
    const QString select = QStringLiteral("select * from g order by n");
    // Empties g and refills it with a given row count and text length, all in one transaction.
    auto fill = [&](int rows, int textLength) {
        db.Exec(QStringLiteral("delete from g"));
        TSqliteStatement insert = db.Prepare(QStringLiteral("insert into g values (?, ?, ?, ?, ?)"));
        TSqliteTransaction transaction(db);
        for (int i = 0; i < rows; ++i) {
            insert.Bind(1, i);
            // Every seventh code is null; the others are textLength copies of a letter cycling a
            // to z.
            insert.Bind(2, i % 7 == 0 ? QVariant() : QVariant(QString(textLength, QChar(u'a' + i % 26))));
            // Every third price is bound as an integer, the rest as text such as "4.25", so the
            // numeric column holds mixed storage.
            insert.Bind(3, i % 3 == 0 ? QVariant(i) : QVariant(QStringLiteral("%1.25").arg(i)));
            // Days 01 to 28, zero-padded: i = 30 gives day 1 + 2 = 3, written "03".
            insert.Bind(4, QStringLiteral("2024-01-%1 08:30:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
            // Notes three times the code length; a text length of 0 makes them all empty.
            insert.Bind(5, QString(textLength * 3, u'z'));
            insert.Step();
            insert.Reset();
        }
        transaction.Commit();
    };
    const struct {
        int rows;
        int textLength;
    } runs[] = {{9000, 5}, {9000, 5}, {20000, 12}, {3, 40}, {0, 1}, {4096, 1}, {12000, 30}, {5000, 0}};
    for (const auto &run : runs) {
        SCOPED_TRACE(QStringLiteral("%1 rows, texts of %2").arg(run.rows).arg(run.textLength).toStdString());
        fill(run.rows, run.textLength);
        ExpectSameReply(select);
        // A separate statement is filled into a dataset to check the typed reader's row count, not
        // only its bytes.
        TSqliteStatement st = db.Prepare(select);
        TClientDataSet filled;
        SqlitePacket::Fill(st, filled);
        EXPECT_EQ(filled.RecordCount(), run.rows);
    }
}

TEST_F(SqlitePacketReplies, StoredTextsReadAsTheirValues)
{
    const struct {
        const char *type;
        QVariant stored;
        QVariant expected;
    } cases[] = {
        {"datetime", "2024-03-05 10:11:12", TDateTimeValue::fromDateTime(2024, 3, 5, 10, 11, 12)},
        {"date", "2024-02-29", TDateTimeValue::fromDateTime(2024, 2, 29)},
        {"date", "2023-02-29", Null},
        // Day numbers counted from 1899-12-30 across the calendar's leap-year rules.
        {"date", "1899-12-30", 0.0},
        {"date", "1900-01-01", 2.0},
        {"date", "1900-03-01", 61.0},
        {"date", "2000-03-01", 36586.0},
        {"date", "0001-01-01", -693593.0},
        {"date", "9999-12-31", 2958465.0},
        {"datetime", "1899-12-29 06:00:00", -1.25},
        {"datetime", "2024-03-05 18:00:00", 45356.75},
        {"date", "1900-02-29", Null},
        {"datetime", "2024-03-05T10:11:12", TDateTimeValue::fromDateTime(2024, 3, 5, 10, 11, 12)},
        // Money and decimals round half away from zero as the number reads.
        {"numeric(18,2)", "2.675", "2.68"},
        {"numeric(18,2)", "-0.125", "-0.13"},
        {"money", "12.34565", "12.3457"},
        {"money", "0.1", "0.1"},
        {"numeric(18,2)", "abc", Null},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.stored.toString().toStdString());
        const QVariant v = ReadBack(QString::fromLatin1(c.type), c.stored);
        // A null expectation needs a null read back, whatever the type.
        if (c.expected.isNull()) {
            EXPECT_TRUE(v.isNull());
        } else if (c.expected.typeId() == QMetaType::Double) {
            EXPECT_DOUBLE_EQ(v.toDouble(), c.expected.toDouble());
        } else {
            // Everything else is compared by its text, so "0.1" must come back without padded
            // zeros.
            EXPECT_EQ(v.toString(), c.expected.toString());
        }
    }
}

} // namespace
