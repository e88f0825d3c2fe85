// The seed-table reader: what it accepts, what it refuses (with file and line), and that
// escaping and reading are inverse.
#include "appserver/seed/seedset.h"
#include "appserver/seed/seedtable.h"

#include <gtest/gtest.h>

namespace {

// A file the reader must refuse. The message part is matched as a substring, so it carries the
// reason and the line but not the file path, which is checked on its own.
struct TBadCase {
    const char *name;
    QByteArray text;
    const char *messagePart; // the reason and the line the message must name
};

TEST(SeedTable, RefusesFaultyFilesNamingTheLine)
{
    const TBadCase cases[] = {
        {"wrong column count", "A\tB\n1\t2\n3\n", "line 3: 1 values for 2 columns"},
        {"too many values", "A\n1\t2\n", "line 2: 2 values for 1 columns"},
        {"unknown escape", "A\tB\n1\tx\\qy\n", "line 2: column 2: unknown escape \\q"},
        {"lone backslash", "A\nend\\\n", "line 2: column 1 ends with a lone backslash"},
        {"null marker inside a text", "A\nx\\Ny\n", "line 2: column 1: \\N is NULL only as the whole value"},
        {"carriage return", "A\r\n1\r\n", "line 1: a carriage return"},
        {"empty line", "A\n1\n\n2\n", "line 3: an empty line"},
        {"empty file", "", "line 1: the file is empty"},
        {"byte-order mark", "\xEF\xBB\xBF" "A\n1\n", "line 1: the file starts with a byte-order mark"},
        {"column named twice", "A\tB\ta\n", "line 1: column a named twice"},
        {"bad column name", "A\t1B\n", "line 1: \"1B\" is not a column name"},
        {"empty column name", "A\t\tB\n", "line 1: \"\" is not a column name"},
    };
    for (const TBadCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is parsed under the same path, so the refusal is judged only by its message
        // and not by which path was given.
        try {
            ParseSeedTable(c.text, QStringLiteral("dir/T.tsv"));
            // Reached only when the bytes were accepted. ADD_FAILURE marks the case failed and
            // lets the loop go on to the remaining cases.
            ADD_FAILURE() << "accepted";
        } catch (const ESeedError &e) {
            // Every refusal must begin with the path handed to ParseSeedTable, so a faulty seed
            // file is named in the message.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("dir/T.tsv"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.messagePart))) << e.message().toStdString();
        }
    }
}

TEST(SeedTable, RefusesBytesThatAreNotUtf8)
{
    // The data line holds bytes that are not valid UTF-8. The reader must throw rather than read
    // them in with a replacement character.
    EXPECT_THROW(ParseSeedTable(QByteArray("A\n\xC3\x28\n"), QStringLiteral("T.tsv")), ESeedError);
}

TEST(SeedTable, ReadsNullEscapesAndChineseText)
{
    // One row of each kind: a whole "\N" is NULL, an empty field is empty text, and the escapes
    // for tab, line feed, backslash and carriage return decode. An escaped backslash before N
    // yields the two-character text, not NULL.
    const TSeedTable t = ParseSeedTable(
        "Code\tName\tNote\n"
        "G001\t纯棉T恤\t\\N\n"
        "G002\t\ta\\tb\\nc\\\\d\\re\n"
        "G003\t\\\\N\t\n",
        QStringLiteral("Goods.tsv"));
    // The table name is the file name without its ".tsv" ending.
    EXPECT_EQ(t.Name, QStringLiteral("Goods"));
    EXPECT_EQ(t.Columns, (QStringList{"Code", "Name", "Note"}));
    ASSERT_EQ(t.Rows.size(), 3u);
    EXPECT_EQ(t.Rows[0][1], QStringLiteral("纯棉T恤"));
    EXPECT_FALSE(t.Rows[0][2].has_value()); // NULL
    EXPECT_EQ(t.Rows[1][1], QString());    // an empty text is not NULL
    EXPECT_EQ(t.Rows[1][2], QStringLiteral("a\tb\nc\\d\re"));
    EXPECT_EQ(t.Rows[2][1], QStringLiteral("\\N")); // the text "\N", escaped
    EXPECT_EQ(t.Rows[2][2], QString());
}

// The final line feed is optional. It must not count as the "empty line" that is refused
// elsewhere.
TEST(SeedTable, AFileWithoutFinalLineFeedReadsTheSame)
{
    const TSeedTable a = ParseSeedTable("A\tB\n1\t2\n", QStringLiteral("T.tsv"));
    const TSeedTable b = ParseSeedTable("A\tB\n1\t2", QStringLiteral("T.tsv"));
    EXPECT_EQ(a.Rows, b.Rows);
    // A header with no data lines is a valid table with zero rows.
    EXPECT_TRUE(ParseSeedTable("A\tB\n", QStringLiteral("T.tsv")).Rows.empty());
}

TEST(SeedTable, EscapingIsTheInverseOfReading)
{
    // NULL and empty text must stay distinct after escaping. The text "\N" must come back as text,
    // not NULL, and CR LF, tabs and doubled backslashes must survive the round trip.
    const TSeedValue values[] = {std::nullopt, QString(), QStringLiteral("\\N"), QStringLiteral("a\tb"),
                                 QStringLiteral("line\r\nnext"), QStringLiteral("\\\\t"), QStringLiteral("中文 text")};
    QByteArray text = "I\tV\n";
    // Each value goes into column V beside its index in column I. Row i must then read back
    // exactly as values[i].
    for (size_t i = 0; i < std::size(values); ++i)
        text += QByteArray::number(qulonglong(i)) + "\t" + EscapeSeedValue(values[i]).toUtf8() + "\n";
    const TSeedTable t = ParseSeedTable(text, QStringLiteral("T.tsv"));
    ASSERT_EQ(t.Rows.size(), std::size(values));
    for (size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.Rows[i][1], values[i]);
    }
}

struct TValueCase {
    const char *type;
    const char *text;
    bool ok;
};

// StorageValue throws ESeedError when text does not fit its declared type. numeric(18,2) refuses a
// third decimal and an exponent, date refuses 30 February, datetime needs its time part, and image
// takes only base64.
TEST(SeedTable, ValuesMustFitTheirDeclaredType)
{
    const TValueCase cases[] = {
        {"int", "-12", true},       {"int", "12.0", false},      {"int", "", false},
        {"bigint", "2406030001", true}, {"int", "99999999999999999999", false},
        {"bit", "1", true},         {"bit", "true", false},      {"bit", "2", false},
        {"numeric(18,2)", "18.50", true}, {"numeric(18,2)", "18.505", false}, {"numeric(18,2)", "1e3", false},
        {"numeric(18,3)", "-0.125", true}, {"date", "2024-06-30", true},    {"date", "2024-02-30", false},
        {"datetime", "2024-06-30 23:59:59", true}, {"datetime", "2024-06-30", false},
        {"nvarchar(3072)", "任何文本", true},       {"image", "iVBORw0KGgo=", true}, {"image", "not base64!", false},
    };
    for (const TValueCase &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.text);
        const TSeedDataType type = TSeedSchema::DataType(QString::fromLatin1(c.type));
        if (c.ok)
            EXPECT_NO_THROW(TSeedSet::StorageValue(type, QString::fromUtf8(c.text)));
        else
            EXPECT_THROW(TSeedSet::StorageValue(type, QString::fromUtf8(c.text)), ESeedError);
    }
    // A NULL turns into an invalid QVariant instead of throwing, even for int, where empty text is
    // refused.
    EXPECT_FALSE(TSeedSet::StorageValue(TSeedSchema::DataType(QStringLiteral("int")), std::nullopt).isValid());
    // An unknown type name is refused by DataType itself, before any value is read.
    EXPECT_THROW(TSeedSchema::DataType(QStringLiteral("money")), ESeedError);
}

// Names the file after the table, so the parser derives the table name from it.
TSeedTable Table(const char *name, const QByteArray &text)
{
    return ParseSeedTable(text, QString::fromLatin1(name) + QStringLiteral(".tsv"));
}

// Declares one business table, Color, keyed by ColorNo as key part 1. A KeyOrder of 0 leaves a
// column out of the key.
const QByteArray kSchema = "TableName\tKind\tModuleCode\tColumnName\tDataType\tKeyOrder\n"
                           "Color\tBusiness\tfrmColor\tColorNo\tint\t1\n"
                           "Color\tBusiness\tfrmColor\tColorName\tnvarchar(3072)\t0\n"
                           "Color\tBusiness\tfrmColor\tEditDate\tdatetime\t0\n";

TEST(SeedTable, TheSetChecksFilesAgainstTheirDeclarations)
{
    struct TCase {
        const char *name;
        QByteArray color;
        const char *messagePart;
    } cases[] = {
        {"undeclared column", "ColorNo\tColorCode\n1\t01\n", "Color.tsv, line 1: column ColorCode is not declared"},
        {"value of the wrong type", "ColorNo\tColorName\n1\t白色\nx\t黑色\n", "Color.tsv, line 3, column ColorNo"},
        {"key given twice", "ColorNo\tColorName\n1\t白色\n1\t黑色\n", "line 3, column ColorNo: the key 1 is given twice"},
        {"NULL key", "ColorNo\tColorName\n\\N\t白色\n", "a key column holds NULL"},
        {"key column missing", "ColorName\n白色\n", "key column ColorNo is missing"},
    };
    // Each case pairs the schema with one faulty Color file. FromTables must throw with a message
    // naming the file, the line and the column.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TSeedTable> tables;
        tables.push_back(Table("schema", kSchema));
        tables.push_back(Table("Color", c.color));
        try {
            TSeedSet::FromTables(std::move(tables));
            ADD_FAILURE() << "accepted";
        } catch (const ESeedError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.messagePart))) << e.message().toStdString();
        }
    }
    // A file for a table the schema does not declare (Size) is refused.
    std::vector<TSeedTable> undeclared;
    undeclared.push_back(Table("schema", kSchema));
    undeclared.push_back(Table("Color", "ColorNo\n1\n"));
    undeclared.push_back(Table("Size", "SizeNo\n1\n"));
    EXPECT_THROW(TSeedSet::FromTables(std::move(undeclared)), ESeedError);
    // A declared table with no file at all is refused too.
    std::vector<TSeedTable> missing;
    missing.push_back(Table("schema", kSchema));
    EXPECT_THROW(TSeedSet::FromTables(std::move(missing)), ESeedError);
}

TEST(SeedTable, TheSchemaRefusesFaultyDeclarations)
{
    const char *header = "TableName\tKind\tModuleCode\tColumnName\tDataType\tKeyOrder\n";
    // Each case is appended to the header. The "column twice" case differs only in letter case, so
    // the schema compares column names without regard to case.
    const QByteArray cases[] = {
        "T\tBusiness\t\tA\tmoney\t0\n",                       // unknown data type
        "T\tNowhere\t\tA\tint\t0\n",                          // unknown kind
        "T\tBusiness\t\tA\tint\t0\nT\tBusiness\t\ta\tint\t0\n", // column twice
        "T\tBusiness\t\tA\tint\t2\n",                         // key not numbered from 1
        "T\tBusiness\t\tA\tint\t0\nT\tSystem\t\tB\tint\t0\n",  // one table, two kinds
    };
    for (const QByteArray &c : cases) {
        SCOPED_TRACE(c.toStdString());
        EXPECT_THROW(TSeedSchema::FromTable(Table("schema", header + c)), ESeedError);
    }
}

} // namespace
