// The listings of a small hand-made module: what is written, in which order, and what is
// left out, against texts written out from the listing rules.
#include "devtools/modulelistings.h"

#include "metadata/core/modulemetadata.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"

#include <gtest/gtest.h>

namespace {

// CrLf separates module blocks and field lines in the expected texts, and counting it in a listing
// gives one less than its number of lines.
const QString CrLf = QStringLiteral("\r\n");

// Module 10100 with a master and a detail table and their SQL; module 10200 without SQL
// or fields. Codes of the type lists: data type 9 "Currency", control 1 "Edit", operator 10
// "like".
struct TFixture {
    // md owns every registry the listing functions read: Modules, SQLs, CodeLists and Fields.
    TModuleMetadata md;
    // These point at entries that md owns after the moves and appends below, so they stay valid
    // for as long as the fixture lives.
    TModuleClass *fixture = nullptr;
    TModuleFieldClass *amount = nullptr;
    TModuleFieldClass *remark = nullptr;

    // Module 10100 mixes values that differ from empty with values that do not (ImageIndex 0,
    // CanAdd false), so the module text test can check what is left out.
    TFixture()
    {
        auto m = std::make_unique<TModuleClass>();
        m->ModuleNo = 10100;
        m->ModuleCode = QStringLiteral("frmFixture");
        m->ModuleName = QStringLiteral("测试模块");
        m->VisibleFlag = true;
        m->CanAdd = false;
        m->ImageIndex = 0;
        m->TableName = QStringLiteral("Fixture");
        m->PaymentModuleNo = 10200;
        m->IsTrade = true;
        // The module text writes this list joined with commas, as "10200,10300".
        m->SubDataModuleNoList = {10200, 10300};
        // Append takes ownership of the module and returns a reference to it; its address is kept
        // for GetModuleObjectText.
        fixture = &md.Modules.Append(std::move(m));
        // Module 10200 sets only its number and code, so its text has two lines, and it has no SQL
        // descriptors, which makes GetModuleSQLText return an empty string for it.
        auto other = std::make_unique<TModuleClass>();
        other->ModuleNo = 10200;
        other->ModuleCode = QStringLiteral("frmOther");
        md.Modules.Append(std::move(other));

        // RegisterModuleSQL is called with a module number and a table number; the SQL text writes
        // table 1 before table 2.
        TModuleSQLClass *master = md.SQLs.RegisterModuleSQL(10100, 1);
        master->TableName = QStringLiteral("Fixture");
        master->SQLStatement = QStringLiteral("select * from Fixture");
        TModuleSQLClass *detail = md.SQLs.RegisterModuleSQL(10100, 2);
        detail->TableName = QStringLiteral("FixtureDetail");
        detail->SQLCondition = QStringLiteral("a.Qty<>0");

        // The field list turns a code into its number through these lists: "Currency" gives 9 and
        // "Edit" gives 1, while a code that is not listed, such as "Memo" or "=", gives 0.
        md.CodeLists.FieldDataTypeList.Add(QStringLiteral("9"), QStringLiteral("Currency"));
        md.CodeLists.ControlTypeList.Add(QStringLiteral("1"), QStringLiteral("Edit"));
        md.CodeLists.OperatorTypeList.Add(QStringLiteral("10"), QStringLiteral("like"));

        // The detail table is registered first: the listing still starts with the master.
        md.Fields.CreateHash();
        // AppendModuleField takes the serial counter by reference; the field line expects
        // SerialNo:1 for Amount, the first master field appended with masterSerial starting at 0.
        int detailSerial = 0, masterSerial = 0;
        remark = md.Fields.AppendModuleField(10100, 2, QStringLiteral("Remark"), detailSerial);
        remark->FieldCaption = QStringLiteral("备注");
        remark->FieldDataTypeCode = QStringLiteral("Memo"); // not in the list
        remark->ReadOnlyFlag = true;
        remark->IsTempField = true;
        amount = md.Fields.AppendModuleField(10100, 1, QStringLiteral("Amount"), masterSerial);
        amount->FieldCaption = QStringLiteral("金额");
        amount->FieldDataTypeCode = QStringLiteral("Currency");
        amount->ControlTypeCode = QStringLiteral("Edit");
        // "=" is not in OperatorTypeList, which holds only "like", so Amount's OperatorTypeNo row
        // value is 0.
        amount->OperatorTypeCode = QStringLiteral("=");
        // SumFlag and SearchFlag give Amount the letters 汇 and 搜, and ReadOnlyFlag and IsTempField
        // give Remark 读 and 临; every other letter column stays empty.
        amount->SumFlag = true;
        amount->SearchFlag = true;
        amount->ColumnWidth = 80;
    }
};

// Field rows as the inspector keeps them: a few same-named columns, the type numbers, flags
// and their letter columns.
void DefineFieldRows(TClientDataSet &ds)
{
    // These columns carry the same names as the field members the list copies; the three TypeNo
    // columns are filled from the code lists.
    ds.FieldDefs().Add(QStringLiteral("ModuleNo"), TFieldType::Integer);
    ds.FieldDefs().Add(QStringLiteral("TableNo"), TFieldType::Integer);
    ds.FieldDefs().Add(QStringLiteral("FieldName"), TFieldType::WideString, 50);
    ds.FieldDefs().Add(QStringLiteral("FieldCaption"), TFieldType::WideString, 50);
    ds.FieldDefs().Add(QStringLiteral("FieldDataTypeNo"), TFieldType::Integer);
    ds.FieldDefs().Add(QStringLiteral("ControlTypeNo"), TFieldType::Integer);
    ds.FieldDefs().Add(QStringLiteral("OperatorTypeNo"), TFieldType::Integer);
    // Each flag in FlagLetters gets a Boolean column named after it and a text column with "Text"
    // appended, which FillFlagLetters writes.
    for (const TFlagLetter &l : FlagLetters()) {
        ds.FieldDefs().Add(QLatin1String(l.flagField), TFieldType::Boolean);
        ds.FieldDefs().Add(QLatin1String(l.flagField) + QStringLiteral("Text"), TFieldType::WideString, 50);
    }
    // CreateDataSet opens the set. The `closed` set below never calls it and so only receives the
    // text.
    ds.CreateDataSet();
}

TEST(ModuleListings, ModuleTextListsOnlyFieldsThatDifferFromEmptyInDeclarationOrder)
{
    TFixture f;
    // ImageIndex 0 and CanAdd false are left out; the number list is joined with ",".
    const QString expected = QStringLiteral("ModuleNo: 10100\r\n"
                                            "ModuleCode: frmFixture\r\n"
                                            "ModuleName: 测试模块\r\n"
                                            "VisibleFlag: True\r\n"
                                            "TableName: Fixture\r\n"
                                            "PaymentModuleNo: 10200\r\n"
                                            "IsTrade: True\r\n"
                                            "SubDataModuleNoList: 10200,10300\r\n");
    // Listing one module object and listing the module by its number must give the same text.
    EXPECT_EQ(GetModuleObjectText(*f.fixture), expected);
    EXPECT_EQ(GetModuleText(f.md, 10100), expected);
    // Every module for a number of 0 or below, joined with CR LF.
    const QString other = QStringLiteral("ModuleNo: 10200\r\nModuleCode: frmOther\r\n");
    // For 0 and -1 each module's block ends with its own CR LF, and one more CrLf separates the
    // blocks, in registry order. 10999 names no module and gives an empty string.
    EXPECT_EQ(GetModuleText(f.md, 0), expected + CrLf + other);
    EXPECT_EQ(GetModuleText(f.md, -1), expected + CrLf + other);
    EXPECT_EQ(GetModuleText(f.md, 10999), QString());
}

TEST(ModuleListings, SqlTextHasOneBlockPerFieldOfTablesOneAndTwo)
{
    TFixture f;
    // One block reads CR LF, " -------- ", the name, a blank, the table number, ":  -------- ", CR
    // LF, then the value; for example ("TableNo", 1, "1") gives "\r\n -------- TableNo 1:
    // -------- \r\n1".
    const auto block = [](const char *name, int table, const QString &value) {
        return QStringLiteral("\r\n -------- ") + QLatin1String(name) + u' ' + QString::number(table) +
               QStringLiteral(":  -------- \r\n") + value;
    };
    // All eight fields appear for each table, empty ones too, in this fixed order.
    const QString master = block("ModuleNo", 1, QStringLiteral("10100")) +
                           block("TableNo", 1, QStringLiteral("1")) +
                           block("TableName", 1, QStringLiteral("Fixture")) +
                           block("SQLStatement", 1, QStringLiteral("select * from Fixture")) +
                           block("RefFieldSQLStatement", 1, {}) + block("NullRefFieldSQLStatement", 1, {}) +
                           block("SQLCondition", 1, {}) + block("Hint", 1, {});
    const QString detail =
        block("ModuleNo", 2, QStringLiteral("10100")) + block("TableNo", 2, QStringLiteral("2")) +
        block("TableName", 2, QStringLiteral("FixtureDetail")) + block("SQLStatement", 2, {}) +
        block("RefFieldSQLStatement", 2, {}) + block("NullRefFieldSQLStatement", 2, {}) +
        block("SQLCondition", 2, QStringLiteral("a.Qty<>0")) + block("Hint", 2, {});
    // The master block comes first and the detail block follows after CrLf.
    EXPECT_EQ(GetModuleSQLText(f.md, 10100), master + CrLf + detail);
    // A module without SQL descriptors, and numbers that name none.
    EXPECT_EQ(GetModuleSQLText(f.md, 10200), QString());
    // Unlike GetModuleText, number 0 lists no SQL at all.
    EXPECT_EQ(GetModuleSQLText(f.md, 0), QString());
}

TEST(ModuleListings, FieldLineNamesEveryFieldWithItsValue)
{
    TFixture f;
    // The field line names every field, defaults included: False flags, empty strings, 0, and
    // ImageIndex -1.
    EXPECT_EQ(
        GetModuleFieldObjectText(*f.amount),
        QStringLiteral("{ModuleNo:10100,TableNo:1,FieldName:Amount,SerialNo:1,FieldCaption:金额,"
                       "FieldDataTypeCode:Currency,IsUnique:False,FieldUseTypeNo:0,FieldUseTypeCode:,Hint:,"
                       "ColumnWidth:80,ReadOnlyFlag:False,VisibleFlag:False,ReportVisibleFlag:False,"
                       "PrintFlag:False,ColumnFixFlag:False,EditFlag:False,RequiredFlag:False,BoldFlag:False,"
                       "IsMainTableField:False,GroupByFlag:False,SumFlag:True,SearchFlag:True,"
                       "ControlTypeCode:Edit,OperatorTypeCode:=,FinanceFieldFlag:False,IsTempField:False,"
                       "OriFieldName:,KeyFieldNameTableAlias:,KeyFieldName:,RefModuleNo:0,RefTableAlias:,"
                       "SourceModuleNo:0,KeyFieldToSourceModule:,DefaultValue:,MinValue:,MaxValue:,"
                       "ImageIndex:-1,SumFromModuleNo:0,ShowPriority:0,IsPercentageField:False,"
                       "CopyLastValue:False,CopyLastValueByEmployee:False,FileType:}"));
}

TEST(ModuleListings, FieldListFillsRowsWithTypeNumbersAndFlagLetters)
{
    TFixture f;
    TClientDataSet rows;
    DefineFieldRows(rows);
    // A row left from before goes.
    rows.Append();
    rows.FieldByName(QStringLiteral("FieldName")).SetAsString(QStringLiteral("Old"));
    rows.Post();

    // The call returns the field lines joined by CrLf with the master table first, even though the
    // detail field was registered first, and refills the rows.
    const QString text = GetModuleFieldListText(f.md, 10100, rows);
    EXPECT_EQ(text, GetModuleFieldObjectText(*f.amount) + CrLf + GetModuleFieldObjectText(*f.remark));
    // ASSERT stops the test here so the row loop never reads past a missing row.
    ASSERT_EQ(rows.RecordCount(), 2);
    const struct {
        const char *column;
        QString master, detail;
    } cases[] = {
        {"FieldName", QStringLiteral("Amount"), QStringLiteral("Remark")},
        {"TableNo", QStringLiteral("1"), QStringLiteral("2")},
        {"FieldCaption", QStringLiteral("金额"), QStringLiteral("备注")},
        // Codes become numbers; a code not listed gives 0.
        {"FieldDataTypeNo", QStringLiteral("9"), QStringLiteral("0")},
        {"ControlTypeNo", QStringLiteral("1"), QStringLiteral("0")},
        {"OperatorTypeNo", QStringLiteral("0"), QStringLiteral("0")},
        {"SumFlag", QStringLiteral("True"), QStringLiteral("False")},
        {"SumFlagText", QStringLiteral("汇"), QString()},
        {"SearchFlagText", QStringLiteral("搜"), QString()},
        {"ReadOnlyFlagText", QString(), QStringLiteral("读")},
        {"IsTempFieldText", QString(), QStringLiteral("临")},
        {"VisibleFlagText", QString(), QString()},
    };
    // For each column, First reads the master row and Next reads the detail row.
    for (const auto &c : cases) {
        rows.First();
        EXPECT_EQ(rows.FieldByName(QLatin1String(c.column)).AsString(), c.master) << c.column;
        rows.Next();
        EXPECT_EQ(rows.FieldByName(QLatin1String(c.column)).AsString(), c.detail) << c.column;
    }

    // Every registered field for number 0, in registry order; a closed data set only gets
    // the text.
    TClientDataSet closed;
    // Number 0 lists every registered field in registry order, which puts Remark before Amount.
    EXPECT_EQ(GetModuleFieldListText(f.md, 0, closed),
              GetModuleFieldObjectText(*f.remark) + CrLf + GetModuleFieldObjectText(*f.amount));
    // The open set is refilled too; its two fields give one CrLf between them.
    EXPECT_EQ(GetModuleFieldListText(f.md, 0, rows).count(CrLf), 1);
    rows.First();
    // After the refill for number 0 the first row is Remark, following registry order.
    EXPECT_EQ(rows.FieldByName(QStringLiteral("FieldName")).AsString(), QStringLiteral("Remark"));
}

TEST(ModuleListings, FlagLettersLeaveFalseFlagsAloneAndKeepTheCurrentRow)
{
    TClientDataSet rows;
    DefineFieldRows(rows);
    // Each row sets one flag; every letter column starts with "-".
    for (const TFlagLetter &l : FlagLetters()) {
        rows.Append();
        rows.FieldByName(QStringLiteral("FieldName")).SetAsString(QLatin1String(l.flagField));
        for (const TFlagLetter &other : FlagLetters())
            rows.FieldByName(QLatin1String(other.flagField) + QStringLiteral("Text"))
                .SetAsString(QStringLiteral("-"));
        rows.FieldByName(QLatin1String(l.flagField)).SetAsBoolean(true);
        rows.Post();
    }
    ASSERT_EQ(FlagLetters().size(), 16u);
    // Starting from row 5 checks that FillFlagLetters moves back to the row that was current and
    // leaves the set in Browse state.
    rows.SetRecNo(5);
    FillFlagLetters(rows);
    EXPECT_EQ(rows.RecNo(), 5);
    EXPECT_EQ(rows.State(), TDataSetState::Browse);

    const struct {
        const char *flag;
        const char16_t *letter;
    } table[] = {
        {"ReadOnlyFlag", u"读"},      {"VisibleFlag", u"见"},
        {"ReportVisibleFlag", u"报"}, {"PrintFlag", u"印"},
        {"EditFlag", u"写"},          {"RequiredFlag", u"填"},
        {"BoldFlag", u"粗"},          {"IsMainTableField", u"主"},
        {"GroupByFlag", u"组"},       {"SumFlag", u"汇"},
        {"SearchFlag", u"搜"},        {"FinanceFieldFlag", u"财"},
        {"IsTempField", u"临"},       {"IsPercentageField", u"%"},
        {"CopyLastValue", u"复"},     {"CopyLastValueByEmployee", u"员"},
    };
    int rowNo = 0;
    // rowNo counts the rows visited; 16 shows that filling the letters added and removed no rows.
    for (rows.First(); !rows.Eof(); rows.Next(), ++rowNo) {
        const QString set = rows.FieldByName(QStringLiteral("FieldName")).AsString();
        for (const auto &t : table) {
            const QString column = QLatin1String(t.flag) + QStringLiteral("Text");
            // A row gets a letter only in the column of the flag it sets, so a false flag keeps
            // its "-".
            const QString expected =
                set == QLatin1String(t.flag) ? QString::fromUtf16(t.letter) : QStringLiteral("-");
            EXPECT_EQ(rows.FieldByName(column).AsString(), expected) << set.toStdString() << " " << t.flag;
        }
    }
    EXPECT_EQ(rowNo, 16);
}

} // namespace
