// Templates as users make them in their spreadsheet program (saved by LibreOffice), filled and
// then opened by other programs: openpyxl sees typed values, the detail row's formulas
// repeated, the totals below moved and grown, and every piece of formatting, page setup,
// naming and drawing the template held; LibreOffice recalculates the formulas; a
// macro-enabled template stays one.
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/spreadsheet/xlsxpackage.h"
#include "platform/spreadsheet/xlsxreader.h"
#include "shell/excel/exceltemplatefill.h"
#include "tests/foundation/testdatasets.h"
#include "tests/platformwidgets/widgettesting.h"
#include "tests/shell/exceltesting.h"
#include "tests/support/outsidereaders.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

QString fixture(const QString &name)
{
    return QString::fromLocal8Bit(qgetenv("TESMORA_SOURCE_DIR")) + QStringLiteral("/tests/fixtures/spreadsheets/") + name;
}

QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

double serial(const QDateTime &t)
{
    return double(QDate(1899, 12, 30).daysTo(t.date())) + t.time().msecsSinceStartOfDay() / 86400000.0;
}

// ---------------------------------------------------------------- typed values

TEST(TemplateTypedValues, FieldsGiveNumbersDatesOrText)
{
    TClientDataSet ds;
    defineFields(ds, {{"Qty", TFieldType::Integer}, {"Price", TFieldType::Float}, {"Code", TFieldType::WideString},
                      {"Day", TFieldType::DateTime}, {"Empty", TFieldType::Integer}, {"Secret", TFieldType::Float},
                      {"Big", TFieldType::Largeint}, {"Largest", TFieldType::Largeint},
                      {"Past", TFieldType::Largeint}, {"Below", TFieldType::Largeint}});
    const QDateTime day(QDate(2024, 3, 5), QTime(14, 7, 9));
    // 2^53 = 9007199254740992 is the last integer a spreadsheet's number holds exactly.
    appendRows(ds, {{15, 12.5, QStringLiteral("00123"), day, QVariant(), 99.0, qlonglong(1234567890123),
                     qlonglong(9007199254740992), qlonglong(9007199254740993), qlonglong(-1234567890123456789)}});
    const char *const captions[] = {"数量", "单价", "编码", "日期", "空", "成本", "大数", "最大", "超过", "负数"};
    for (int i = 0; i < ds.FieldCount(); ++i)
        ds.Fields(i).SetDisplayLabel(QString::fromUtf8(captions[i]));
    ds.FieldByName(u"Secret").SetDisplayFormat(QStringLiteral("******"));
    const struct {
        const char *label;
        TCellValue expected;
    } cases[] = {
        {"数量", TCellValue::FromNumber(15)},
        {"单价", TCellValue::FromNumber(12.5)},
        {"编码", TCellValue::FromText(QStringLiteral("00123"))}, // a code keeps its zeros
        {"日期", TCellValue::FromDate(serial(day))},
        {"空", TCellValue{}},   // null: no value at all
        {"成本", TCellValue{}}, // the finance mask stays empty
        {"大数", TCellValue::FromNumber(1234567890123.0)},
        {"最大", TCellValue::FromNumber(9007199254740992.0)},
        {"超过", TCellValue::FromText(QStringLiteral("9007199254740993"))}, // as a number: ...992
        {"负数", TCellValue::FromText(QStringLiteral("-1234567890123456789"))},
        {"没有", TCellValue{}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const TCellValue v = GetFieldValueByLabel(ds, QString::fromUtf8(c.label));
        EXPECT_EQ(v.Kind, c.expected.Kind);
        if (v.Kind == TCellKind::Date)
            EXPECT_NEAR(v.Number, c.expected.Number, 1e-9);
        else
            EXPECT_EQ(v, c.expected);
    }
    // The text sibling is unchanged.
    EXPECT_EQ(GetFieldTextByLabel(ds, QStringLiteral("日期")), u"2024-03-05 14:07:09");
    EXPECT_EQ(GetFieldTextByLabel(ds, QStringLiteral("数量")), u"15");
    // Captions are text; a master field without a master is empty.
    EXPECT_EQ(GetTemplateCellTypedValue(nullptr, &ds, 0, QStringLiteral("12")), TCellValue::FromText(QStringLiteral("12")));
    EXPECT_TRUE(GetTemplateCellTypedValue(nullptr, &ds, 1, QStringLiteral("数量")).IsEmpty());
    EXPECT_EQ(GetTemplateCellTypedValue(nullptr, &ds, 2, QStringLiteral("数量")), TCellValue::FromNumber(15));
}

TEST(TemplateTypedValues, TotalsBelowTheDetailRowCoverTheBlock)
{
    // The detail row is row 4 and became rows 4..6.
    const struct {
        const char *formula, *expected;
    } cases[] = {
        {"SUM(D4:D4)", "SUM(D4:D6)"},
        {"SUM($D$2:$D$4)*2", "SUM($D$2:$D$6)*2"},
        {"sum(d4:d4)", "sum(d4:d6)"},
        {"SUM(D4:D4,E4:E4)/D4", "SUM(D4:D6,E4:E6)/D4"}, // a single cell stays
        {"SUM(D4:D8)", "SUM(D4:D8)"},                   // a range past the row grew already
        {"SUM(D3:D3)+D5", "SUM(D3:D3)+D5"},             // ranges above stay
        {"Other!D4:D4+SUM(D4:D4)", "Other!D4:D4+SUM(D4:D6)"},
        {"'My sheet'!D4:D4", "'My sheet'!D4:D4"},
        {"\"D4:D4\"&SUM(D4:D4)", "\"D4:D4\"&SUM(D4:D6)"}, // text stays
        {"SUM(Order!D4:D4)+SUM('Order'!$D$4:$D$4)", "SUM(Order!D4:D6)+SUM('Order'!$D$4:$D$6)"}, // its own name
        {"SUM(D4:D4)/LOG10(4)+SUMIF(A4:A4,\"x\",D4:D4)", "SUM(D4:D6)/LOG10(4)+SUMIF(A4:A6,\"x\",D4:D6)"},
        {"SUM(4:4)", "SUM(4:6)"}, // whole rows
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExtendRangesOverDetailBlock(QString::fromLatin1(c.formula), 4, 3, QStringLiteral("Order")),
                  QLatin1String(c.expected))
            << c.formula;
    EXPECT_EQ(ExtendRangesOverDetailBlock(QStringLiteral("SUM(D4:D4)"), 4, 1), u"SUM(D4:D4)");
}

// ---------------------------------------------------------------- a LibreOffice template

// What openpyxl reads from a filled order: cells of columns A..G with their types and formats,
// the formatting, page setup, names and pictures.
const char *const ReadOrder = R"(
import datetime, json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1], keep_vba=sys.argv[1].endswith(".xlsm"))
ws = wb.active
def cell(c):
    v = c.value
    if isinstance(v, datetime.datetime):
        return {"t": "date", "v": v.isoformat(sep=" "), "f": c.number_format}
    if isinstance(v, bool):
        return {"t": "bool", "v": v}
    if isinstance(v, (int, float)):
        return {"t": "number", "v": v, "f": c.number_format}
    if isinstance(v, str):
        return {"t": "formula" if c.data_type == "f" else "text", "v": v, "f": c.number_format}
    return {"t": "none", "f": c.number_format}
out = {"cells": {}, "borders": {}}
for row in ws.iter_rows(min_row=1, max_row=max(ws.max_row, 12), max_col=7):
    for c in row:
        out["cells"][c.coordinate] = cell(c)
        out["borders"][c.coordinate] = [c.border.top.style, c.border.bottom.style, c.border.left.style]
out["merges"] = sorted(str(r) for r in ws.merged_cells.ranges)
out["conditional"] = [str(cf.sqref) for cf in ws.conditional_formatting]
out["titles"] = str(ws.print_title_rows).replace("$", "")
out["names"] = {d.name: d.attr_text for d in wb.defined_names.definedName}
a1 = ws["A1"]
out["title"] = {"fill": a1.fill.fgColor.rgb, "font": a1.font.name, "italic": bool(a1.font.i), "underline": a1.font.u}
out["orientation"] = ws.page_setup.orientation
out["header"] = ws.oddHeader.center.text
out["footer"] = ws.oddFooter.right.text
out["pictures"] = [{"row": i.anchor._from.row, "col": i.anchor._from.col, "toRow": i.anchor.to.row,
                    "toCol": i.anchor.to.col, "toRowOff": i.anchor.to.rowOff, "toColOff": i.anchor.to.colOff}
                   for i in ws._images]
print(json.dumps(out))
)";

class FilledTemplate : public TWithApp, public TExcelFileRecorder, public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetPlainMessageHandler([this](const QString &text) { messages << text; });
        defineFields(master, {{"Code", TFieldType::WideString}, {"Day", TFieldType::DateTime},
                              {"Total", TFieldType::Integer}});
        appendRows(master, {{QStringLiteral("SO-001"), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), 7}});
        label(master, {"单号", "日期", "总数量"});
        defineFields(detail, {{"Goods", TFieldType::WideString}, {"Price", TFieldType::Float},
                              {"Qty", TFieldType::Integer}, {"Code", TFieldType::WideString},
                              {"Day", TFieldType::DateTime}, {"Lot", TFieldType::Integer}});
        label(detail, {"商品", "单价", "数量", "编码", "日期", "批号"});
    }
    void TearDown() override { SetPlainMessageHandler({}); }
    static void label(TClientDataSet &ds, std::initializer_list<const char *> captions)
    {
        int i = 0;
        for (const char *c : captions)
            ds.Fields(i++).SetDisplayLabel(QString::fromUtf8(c));
    }
    // The first n of three order lines.
    void lines(int n)
    {
        const QVariant all[3][6] = {
            {QStringLiteral("衬衫"), 12.5, 2, QStringLiteral("00123"), QDateTime(QDate(2024, 3, 5), QTime(8, 30)), 7},
            {QStringLiteral("裤子"), 30.0, 1, QStringLiteral("00456"), QVariant(), 8},
            {QStringLiteral("帽子"), 4.25, 4, QVariant(), QDateTime(QDate(2024, 3, 7), QTime(0, 0)), 9},
        };
        for (int i = 0; i < n; ++i)
            appendRows(detail, {std::vector<QVariant>(std::begin(all[i]), std::end(all[i]))});
    }
    // The template copied into the test's folder (its working copy goes beside it).
    QString templateCopy(const QString &name)
    {
        const QString file = dir.filePath(QStringLiteral("t/") + QFileInfo(name).fileName());
        QDir().mkpath(dir.filePath(QStringLiteral("t")));
        EXPECT_TRUE(QFile::copy(fixture(name), file));
        return file;
    }

    QTemporaryDir dir;
    QStringList messages;
    TClientDataSet master, detail;
};

TEST_F(FilledTemplate, KeepsWhatTheTemplateHoldsAndTypesTheValues)
{
    const QString file = templateCopy(QStringLiteral("order_template.xlsx"));
    const QJsonObject before = RunPythonJson(QString::fromLatin1(ReadOrder), {file}).object();
    const QJsonObject logo = before[u"pictures"].toArray().at(0).toObject();
    const QJsonObject templateCells = before[u"cells"].toObject();
    // The number formats as LibreOffice wrote them; the filled cells keep them.
    const QString priceFormat = templateCells[u"B4"].toObject()[u"f"].toString();
    const QString dayFormat = templateCells[u"F4"].toObject()[u"f"].toString();
    EXPECT_TRUE(priceFormat.contains(u"¥") && priceFormat.endsWith(u"#,##0.00")) << priceFormat.toStdString();
    EXPECT_EQ(QString(dayFormat).remove(u'\\'), u"yyyy-mm-dd");
    ASSERT_EQ(logo[u"row"].toInt(), 7); // the template's logo sits at B8

    for (const int n : {3, 1, 0}) {
        SCOPED_TRACE(n);
        detail.EmptyDataSet();
        lines(n);
        answer = dir.filePath(QStringLiteral("order%1").arg(n));
        opened.clear();
        ASSERT_TRUE(FillExcelTemplate(&master, &detail, file, QStringLiteral("SO-001"), FillModeSave));
        ASSERT_EQ(opened, QStringList{answer + QStringLiteral(".xlsx")});
        const QJsonObject out = RunPythonJson(QString::fromLatin1(ReadOrder), {opened[0]}).object();
        const QJsonObject cells = out[u"cells"].toObject();
        const auto at = [&](const QString &ref) { return cells[ref].toObject(); };
        const auto expectCell = [&](const QString &ref, const char *type, const QJsonValue &value) {
            SCOPED_TRACE(ref.toStdString());
            EXPECT_EQ(at(ref)[u"t"].toString(), QLatin1String(type));
            if (!value.isUndefined()) {
                EXPECT_EQ(at(ref)[u"v"], value);
            }
        };
        const int shift = std::max(n - 1, 0);
        const int totals = 5 + shift;

        // Captions and master fields.
        expectCell(QStringLiteral("A1"), "text", QStringLiteral("销售订单"));
        expectCell(QStringLiteral("B2"), "text", QStringLiteral("SO-001"));
        expectCell(QStringLiteral("D2"), "date", QStringLiteral("2024-03-05 14:07:09"));
        EXPECT_EQ(at(QStringLiteral("D2"))[u"f"].toString(), u"yyyy-mm-dd hh:mm:ss"); // General got the format
        expectCell(QStringLiteral("A%1").arg(totals), "text", QStringLiteral("合计"));
        expectCell(QStringLiteral("C%1").arg(totals), "number", 7);

        // The detail rows: typed values, formats, borders and the line total's formula.
        const double prices[] = {12.5, 30, 4.25};
        const int quantities[] = {2, 1, 4};
        const char *const codes[] = {"00123", "00456", nullptr};
        const char *const days[] = {"2024-03-05 08:30:00", nullptr, "2024-03-07 00:00:00"};
        for (int k = 0; k < n; ++k) {
            const int r = 4 + k;
            SCOPED_TRACE(r);
            expectCell(QStringLiteral("B%1").arg(r), "number", prices[k]);
            EXPECT_EQ(at(QStringLiteral("B%1").arg(r))[u"f"].toString(), priceFormat);
            expectCell(QStringLiteral("C%1").arg(r), "number", quantities[k]);
            expectCell(QStringLiteral("D%1").arg(r), "formula", QStringLiteral("=B%1*C%1").arg(r));
            if (codes[k])
                expectCell(QStringLiteral("E%1").arg(r), "text", QLatin1String(codes[k]));
            else
                expectCell(QStringLiteral("E%1").arg(r), "none", QJsonValue::Undefined);
            if (days[k]) {
                expectCell(QStringLiteral("F%1").arg(r), "date", QLatin1String(days[k]));
                EXPECT_EQ(at(QStringLiteral("F%1").arg(r))[u"f"].toString(), dayFormat); // the cell's own date format
            } else {
                expectCell(QStringLiteral("F%1").arg(r), "none", QJsonValue::Undefined);
            }
            expectCell(QStringLiteral("G%1").arg(r), "text", QString::number(7 + k)); // a text cell stays text
            for (const char *column : {"A", "D", "E", "G"}) // E6 is null: no value, its borders kept
                EXPECT_EQ(out[u"borders"].toObject()[QLatin1String(column) + QString::number(r)].toArray().at(1).toString(),
                          u"dashed") << column;
        }
        if (n == 0) {
            // The placeholders are gone, the formula and the borders stay, nothing moved.
            for (const char *column : {"A", "B", "C", "E", "F", "G"})
                expectCell(QLatin1String(column) + QStringLiteral("4"), "none", QJsonValue::Undefined);
            expectCell(QStringLiteral("D4"), "formula", QStringLiteral("=B4*C4"));
            EXPECT_EQ(out[u"borders"].toObject()[QStringLiteral("B4")].toArray().at(1).toString(), u"dashed");
        }
        // The total moved below the block and covers all of it.
        expectCell(QStringLiteral("D%1").arg(totals), "formula", QStringLiteral("=SUM(D4:D%1)").arg(3 + std::max(n, 1)));
        expectCell(QStringLiteral("A%1").arg(totals + 1), "text", QStringLiteral("签字"));

        // Merges, the conditional format, print titles and names as a row insertion leaves them.
        EXPECT_EQ(out[u"merges"].toArray(), (QJsonArray{QStringLiteral("A1:D1"), QStringLiteral("A%1:D%1").arg(totals + 1)}));
        const QJsonArray conditional = out[u"conditional"].toArray();
        ASSERT_FALSE(conditional.isEmpty());
        EXPECT_TRUE(conditional.at(0).toString().startsWith(u"D4"));
        for (const QJsonValue &range : conditional)
            for (const QString &part : range.toString().split(u' '))
                for (const QString &ref : part.split(u':'))
                    EXPECT_LE(ref.mid(1).toInt(), 3 + std::max(n, 1)) << range.toString().toStdString();
        EXPECT_EQ(out[u"titles"].toString(), u"1:3");
        EXPECT_EQ(out[u"names"].toObject()[u"OrderTotal"].toString(), QStringLiteral("Order!$D$%1").arg(totals));

        // Formatting and page setup.
        const QJsonObject title = out[u"title"].toObject();
        EXPECT_TRUE(title[u"fill"].toString().endsWith(u"FFFF00"));
        EXPECT_EQ(title[u"font"].toString(), u"DejaVu Serif");
        EXPECT_TRUE(title[u"italic"].toBool());
        EXPECT_EQ(title[u"underline"].toString(), u"single");
        EXPECT_EQ(out[u"borders"].toObject()[u"C3"].toArray().at(0).toString(), u"double");
        EXPECT_EQ(out[u"orientation"].toString(), u"landscape");
        EXPECT_EQ(out[u"header"].toString(), u"Order header");
        EXPECT_EQ(out[u"footer"].toString(), u"Page &P");

        // The logo moved down with its rows and kept its size.
        const QJsonArray pictures = out[u"pictures"].toArray();
        ASSERT_EQ(pictures.size(), 1);
        const QJsonObject moved = pictures.at(0).toObject();
        EXPECT_EQ(moved[u"row"].toInt(), 7 + shift);
        EXPECT_EQ(moved[u"col"].toInt(), logo[u"col"].toInt());
        EXPECT_EQ(moved[u"toRow"].toInt() - moved[u"row"].toInt(), logo[u"toRow"].toInt() - logo[u"row"].toInt());
        for (const char *key : {"toCol", "toRowOff", "toColOff"})
            EXPECT_EQ(moved[QLatin1String(key)], logo[QLatin1String(key)]) << key;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(FilledTemplate, MacroEnabledTemplateStaysMacroEnabled)
{
    const QString file = templateCopy(QStringLiteral("order_template.xlsm"));
    const QByteArray project = TXlsxPackageReader(readAll(file), {}).Read(QStringLiteral("xl/vbaProject.bin"));
    ASSERT_FALSE(project.isEmpty());
    lines(2);
    answer = dir.filePath(QStringLiteral("result"));
    ASSERT_TRUE(FillExcelTemplate(&master, &detail, file, QStringLiteral("SO-001"), FillModeSave))
        << messages.join(u'|').toStdString();
    ASSERT_EQ(opened, QStringList{answer + QStringLiteral(".xlsm")});
    ASSERT_TRUE(FillExcelTemplate(&master, &detail, file, QStringLiteral("SO-001"), FillModePrint));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], dir.filePath(QStringLiteral("t/Temp/SO-001_print.xlsm")));
    for (const QString &result : opened) {
        SCOPED_TRACE(result.toStdString());
        TXlsxPackageReader package(readAll(result), {});
        EXPECT_EQ(package.Read(QStringLiteral("xl/vbaProject.bin")), project);
        EXPECT_TRUE(package.Read(QStringLiteral("[Content_Types].xml"))
                        .contains("application/vnd.ms-excel.sheet.macroEnabled.main+xml"));
        const QJsonObject out = RunPythonJson(QString::fromLatin1(ReadOrder), {result}).object();
        const QJsonObject cells = out[u"cells"].toObject();
        EXPECT_EQ(cells[u"D5"].toObject()[u"v"].toString(), u"=B5*C5");
        EXPECT_EQ(cells[u"D6"].toObject()[u"v"].toString(), u"=SUM(D4:D5)");
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// ---------------------------------------------------------------- formulas the fill leaves alone

// A template as a user's program stores it: every formula with the result it last computed
// (0, since the placeholders are texts). The detail row is row 4; a line total beside it, a
// total below it, a header formula over a master field and a formula on another sheet.
const char *const StaleTotalsTemplate = R"py(
import re, sys, zipfile, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Order"
ws["A1"] = "{0:单号}"
ws["B1"] = "{1:单号}"
ws["E1"] = "=LEN(B1)"
ws["A3"] = "{0:商品}"
ws["C3"] = "{0:数量}"
ws["A4"] = "{2:商品}"
ws["C4"] = "{2:数量}"
ws["D4"] = "=C4*2"
ws["A5"] = "{0:合计}"
ws["C5"] = "=SUM(C4:C4)"
other = wb.create_sheet("Other")
other["A1"] = "=Order!C5"
wb.save(sys.argv[1] + ".tmp")
with zipfile.ZipFile(sys.argv[1] + ".tmp") as src, zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as out:
    for item in src.infolist():
        data = src.read(item.filename)
        if item.filename.startswith("xl/worksheets/sheet"):
            data = data.replace(b"</f><v></v>", b"</f><v>0</v>").replace(b"</f><v />", b"</f><v>0</v>")
        out.writestr(item, data)
print("{}")
)py";

// Per sheet, its formula cells: [formula, stored result (null when none)].
const char *const ReadFormulas = R"py(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
results = openpyxl.load_workbook(sys.argv[1], data_only=True)
out = {}
for ws in wb.worksheets:
    out[ws.title] = {c.coordinate: [c.value, results[ws.title][c.coordinate].value]
                     for row in ws.iter_rows() for c in row if c.data_type == "f"}
print(json.dumps(out))
)py";

TEST_F(FilledTemplate, NoFormulaKeepsTheResultStoredInTheTemplate)
{
    QDir().mkpath(dir.filePath(QStringLiteral("t")));
    const QString file = dir.filePath(QStringLiteral("t/stale.xlsx"));
    RunPythonJson(QString::fromUtf8(StaleTotalsTemplate), {file});
    const QJsonObject before = RunPythonJson(QString::fromLatin1(ReadFormulas), {file}).object();
    ASSERT_EQ(before[u"Order"].toObject()[u"C5"].toArray().at(1).toInt(-1), 0); // the stored result

    lines(1); // one shirt, quantity 2: the fill rewrites no formula
    answer = dir.filePath(QStringLiteral("one"));
    ASSERT_TRUE(FillExcelTemplate(&master, &detail, file, QStringLiteral("x"), FillModeSave))
        << messages.join(u'|').toStdString();
    const QJsonObject after = RunPythonJson(QString::fromLatin1(ReadFormulas), {opened.value(0)}).object();
    // The template's stale 0 is gone everywhere: what the fill computes itself stores its new
    // result (2 × 2; the total of the one row; the other sheet's copy of it), a text function
    // stores none.
    const struct {
        const char *sheet, *cell, *formula;
        double result; // -1: no stored result
    } formulas[] = {{"Order", "E1", "=LEN(B1)", -1}, {"Order", "D4", "=C4*2", 4}, {"Order", "C5", "=SUM(C4:C4)", 2},
                    {"Other", "A1", "=Order!C5", 2}};
    for (const auto &f : formulas) {
        SCOPED_TRACE(f.cell);
        const QJsonArray cell = after[QLatin1String(f.sheet)].toObject()[QLatin1String(f.cell)].toArray();
        EXPECT_EQ(cell.at(0).toString(), QLatin1String(f.formula));
        if (f.result < 0)
            EXPECT_TRUE(cell.at(1).isNull()) << "a stored result is left: " << cell.at(1).toDouble();
        else
            EXPECT_EQ(cell.at(1).toDouble(-1), f.result);
    }
    EXPECT_EQ(after[u"Order"].toObject().size(), 3);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(FilledTemplate, LibreOfficeShowsTheTotalsOfAOneRowFill)
{
    const QString office = LibreOfficeProgram();
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QDir().mkpath(dir.filePath(QStringLiteral("t")));
    const QString file = dir.filePath(QStringLiteral("t/stale.xlsx"));
    RunPythonJson(QString::fromUtf8(StaleTotalsTemplate), {file});
    lines(1);
    answer = dir.filePath(QStringLiteral("one"));
    ASSERT_TRUE(FillExcelTemplate(&master, &detail, file, QStringLiteral("x"), FillModeSave));
    const QString out = dir.filePath(QStringLiteral("csv"));
    const TOutsideRun run = RunOutsideProgram(
        office, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                 QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("csv"),
                 QStringLiteral("--outdir"), out, opened.value(0)});
    ASSERT_TRUE(run.Ok()) << run.Err.toStdString();
    const QStringList rows = QString::fromUtf8(readAll(out + QStringLiteral("/one.csv"))).split(u'\n');
    ASSERT_GE(rows.size(), 5);
    const auto at = [&](int row, int column) { return rows[row - 1].split(u',').value(column - 1).remove(u'"'); };
    EXPECT_EQ(at(1, 5), u"6"); // LEN("SO-001")
    EXPECT_EQ(at(4, 4), u"4"); // 2 × 2
    EXPECT_EQ(at(5, 3), u"2"); // the total of the one row
}

// A template openpyxl saved: its formulas carry no result, so a column whose only content is
// a formula shows no text at all. The detail row is row 5; G5 is a line amount, H6 a count
// below the block, and nothing else is in columns G and H.
const char *const FormulaColumnsTemplate = R"py(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws["A1"] = "{0:销售订单}"
for col, text in zip("ABC", ["{0:商品}", "{0:单价}", "{0:数量}"]):
    ws[col + "4"] = text
for col, text in zip("ABC", ["{2:商品}", "{2:单价}", "{2:数量}"]):
    ws[col + "5"] = text
ws["G5"] = "=B5*C5"
ws["A6"] = "{0:合计}"
ws["H6"] = "=COUNT(C5:C5)"
wb.save(sys.argv[1])
print("{}")
)py";

TEST_F(FilledTemplate, FormulasInColumnsWithoutTextAreFilledLikeTheOthers)
{
    QDir().mkpath(dir.filePath(QStringLiteral("t")));
    const QString file = dir.filePath(QStringLiteral("t/count.xlsx"));
    RunPythonJson(QString::fromUtf8(FormulaColumnsTemplate), {file});
    lines(3);
    answer = dir.filePath(QStringLiteral("three"));
    ASSERT_TRUE(FillExcelTemplate(&master, &detail, file, QStringLiteral("x"), FillModeSave))
        << messages.join(u'|').toStdString();
    const QJsonObject sheet =
        RunPythonJson(QString::fromLatin1(ReadFormulas), {opened.value(0)}).object()[u"Sheet"].toObject();
    const auto formula = [&](const char *ref) { return sheet[QLatin1String(ref)].toArray().at(0).toString(); };
    // Every record's row carries the line amount; the count below covers the three rows.
    EXPECT_EQ(formula("G5"), u"=B5*C5");
    EXPECT_EQ(formula("G6"), u"=B6*C6");
    EXPECT_EQ(formula("G7"), u"=B7*C7");
    EXPECT_EQ(formula("H8"), u"=COUNT(C5:C7)");
    EXPECT_EQ(sheet.size(), 4);
    const int index = FindExcelFileProperty(file);
    ASSERT_GE(index, 0);
    EXPECT_EQ(ExcelTemplateCache()[size_t(index)].UsedColumnsCount, 8);
    EXPECT_EQ(ExcelTemplateCache()[size_t(index)].UsedRowsCount, 6);
}

TEST_F(FilledTemplate, LibreOfficeRecalculatesTheFormulas)
{
    const QString office = LibreOfficeProgram();
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString file = templateCopy(QStringLiteral("order_template.xlsx"));
    lines(3);
    answer = dir.filePath(QStringLiteral("filled"));
    ASSERT_TRUE(FillExcelTemplate(&master, &detail, file, QStringLiteral("x"), FillModeSave));
    const QString out = dir.filePath(QStringLiteral("csv"));
    const TOutsideRun run = RunOutsideProgram(
        office, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                 QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("csv"),
                 QStringLiteral("--outdir"), out, opened.value(0)});
    ASSERT_TRUE(run.Ok()) << run.Err.toStdString();
    const QStringList rows = QString::fromUtf8(readAll(out + QStringLiteral("/filled.csv"))).split(u'\n');
    ASSERT_GE(rows.size(), 7);
    const auto columnD = [&](int row) { return rows[row - 1].split(u',').value(3).remove(u'"').toDouble(); };
    // 12.5 × 2, 30 × 1, 4.25 × 4 and their sum.
    EXPECT_DOUBLE_EQ(columnD(4), 25);
    EXPECT_DOUBLE_EQ(columnD(5), 30);
    EXPECT_DOUBLE_EQ(columnD(6), 17);
    EXPECT_DOUBLE_EQ(columnD(7), 72);
}

// ---------------------------------------------------------------- totals wherever they stand

// A filled order read apart from the program: the amounts of the filled rows summed straight
// from their cells, and each total evaluated from its formula text (SUM over ranges, other
// sheets' ranges and defined names; products of two cells; COUNT of numbers).
const char *const EvaluateTotals = R"py(
import json, re, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
lines, totals = int(sys.argv[2]), int(sys.argv[3])
names = {d.name: d.attr_text for d in wb.defined_names.definedName}
def cells(sheet, text):
    text = names.get(text, text)
    if "!" in text:
        sheet, text = text.rsplit("!", 1)
        sheet = sheet.strip("'")
    area = wb[sheet][text.replace("$", "")]
    if not isinstance(area, tuple):
        area = ((area,),)
    return [(sheet, c) for row in area for c in row]
def evaluate(sheet, f):
    m = re.fullmatch(r"(SUM|COUNT)\((.+)\)", f)
    if m:
        values = [value(s, c) for arg in m.group(2).split(",") for s, c in cells(sheet, arg)]
        numbers = [v for v in values if v is not None]
        return sum(numbers) if m.group(1) == "SUM" else len(numbers)
    m = re.fullmatch(r"(\$?[A-Z]+\$?\d+)\*(\$?[A-Z]+\$?\d+)", f)
    if m:
        return (value(*cells(sheet, m.group(1))[0]) or 0) * (value(*cells(sheet, m.group(2))[0]) or 0)
    raise ValueError(f)
def value(sheet, c):
    v = c.value
    if isinstance(v, str) and v.startswith("="):
        return evaluate(sheet, v[1:])
    return v if isinstance(v, (int, float)) and not isinstance(v, bool) else None
ws = wb["订单"]
out = {"amounts": sum(ws.cell(r, 5).value for r in range(5, 5 + lines)),
       "quantities": sum(ws.cell(r, 3).value for r in range(5, 5 + lines)),
       "totals": {}, "formulas": {},
       "merges": sorted(str(m) for m in ws.merged_cells.ranges),
       "names": {d.name: d.attr_text.replace("'", "") for d in wb.defined_names.definedName}}
for sheet, ref in [("订单", "C3"), ("订单", "E3"), ("订单", "F3"), ("订单", "C%d" % totals),
                   ("订单", "E%d" % totals), ("订单", "F%d" % totals),
                   ("汇总", "A1"), ("汇总", "A2"), ("汇总", "A3"), ("汇总", "A4")]:
    key = sheet + "!" + ref
    out["formulas"][key] = wb[sheet][ref].value
    out["totals"][key] = evaluate(sheet, wb[sheet][ref].value[1:])
print(json.dumps(out))
)py";

// LibreOffice's CSV of every sheet of a workbook ("<file>-<sheet>.csv"), numbers in full.
const char *const CsvOfEverySheet = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1";

// The files as LibreOffice computes them: each without the results the fill stored, so that
// LibreOffice computes every formula itself rather than showing what it finds, converted by
// one run of LibreOffice with the filter into `out`. A failure adds a test failure.
bool ConvertedByLibreOffice(const QString &office, const QString &work, const QStringList &files,
                            const QString &filter, const QString &out)
{
    const QString bare = work + QStringLiteral("/bare");
    if (!QDir().mkpath(bare))
        return false;
    RunPythonJson(QStringLiteral(R"py(
import os, re, sys, zipfile
for name in sys.argv[2:]:
    with zipfile.ZipFile(name) as src, zipfile.ZipFile(os.path.join(sys.argv[1], os.path.basename(name)), "w") as out:
        for item in src.infolist():
            data = src.read(item.filename)
            if item.filename.startswith("xl/worksheets/"):
                data = re.sub(rb"(</f>)<v>[^<]*</v>", rb"\1", data)
            out.writestr(item, data)
print("{}")
)py"),
                  QStringList{bare} + files);
    QStringList bareFiles;
    for (const QString &f : files)
        bareFiles << bare + u'/' + QFileInfo(f).fileName();
    const TOutsideRun run = RunOutsideProgram(
        office, QStringList{QStringLiteral("-env:UserInstallation=file://") + work + QStringLiteral("/profile"),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"), filter,
                            QStringLiteral("--outdir"), out} +
                    bareFiles);
    EXPECT_TRUE(run.Ok()) << run.Err.toStdString();
    return run.Ok();
}

// One sheet of LibreOffice's CSV as rows of cells.
struct TCsvSheet {
    QStringList Rows;
    explicit TCsvSheet(const QString &file) : Rows(QString::fromUtf8(readAll(file)).split(u'\n')) {}
    QString At(int row, int column) const { return Rows.value(row - 1).split(u',').value(column - 1).remove(u'"'); }
};

class FilledTotals : public FilledTemplate {
protected:
    void SetUp() override
    {
        FilledTemplate::SetUp();
        defineFields(order, {{"Goods", TFieldType::WideString}, {"Remark", TFieldType::WideString},
                             {"Qty", TFieldType::Integer}, {"Price", TFieldType::Float}, {"Amount", TFieldType::Float}});
        label(order, {"商品", "备注", "数量", "单价", "金额"});
    }
    // Three short lines (2 × 12.5, 1 × 30, 4 × 4.25: 7 pieces, 72.00), or n generated ones: line
    // k has k pieces at 1.25, an amount of 1.25 k.
    void orderLines(int n)
    {
        order.EmptyDataSet();
        if (n <= 3) {
            const QVariant three[3][5] = {{QStringLiteral("衬衫"), QStringLiteral("a"), 2, 12.5, 25.0},
                                          {QStringLiteral("裤子"), QStringLiteral("b"), 1, 30.0, 30.0},
                                          {QStringLiteral("帽子"), QVariant(), 4, 4.25, 17.0}};
            for (int i = 0; i < n; ++i)
                appendRows(order, {std::vector<QVariant>(std::begin(three[i]), std::end(three[i]))});
            return;
        }
        for (int k = 1; k <= n; ++k)
            appendRows(order, {{QStringLiteral("商品%1").arg(k), QVariant(), k, 1.25, 1.25 * k}});
    }
    // The totals by hand: n → pieces, amount.
    struct TExpected {
        int lines;
        double pieces, amount;
    };
    static constexpr TExpected Cases[] = {
        {0, 0, 0},
        {1, 2, 25},
        {3, 7, 72},                    // 2 + 1 + 4; 25 + 30 + 17
        {1000, 500500, 625625},        // 1000 × 1001 / 2; × 1.25
    };
    // Fills the template with n lines and answers the filled file.
    QString fill(const QString &templateFile, int n, const QString &name)
    {
        orderLines(n);
        answer = dir.filePath(name);
        opened.clear();
        EXPECT_TRUE(FillExcelTemplate(&master, &order, templateFile, QStringLiteral("SO-001"), FillModeSave))
            << messages.join(u'|').toStdString();
        return opened.value(0);
    }
    // The order template (see make_totals_templates.py: the detail row is row 5 of "订单",
    // totals above and below it, through the name Amounts and on the sheet "汇总", the remark
    // merged from the detail row into the totals row) as openpyxl and as LibreOffice wrote it.
    static constexpr const char *Templates[] = {"totals_template_openpyxl.xlsx", "totals_template_libreoffice.xlsx"};

    TClientDataSet order;
};

TEST_F(FilledTotals, TotalsOverTheDetailRowCoverTheBlockWhereverTheyStand)
{
    const QString files[] = {templateCopy(QLatin1String(Templates[0])), templateCopy(QLatin1String(Templates[1]))};
    for (const QString &file : files)
        for (const TExpected &c : Cases) {
            SCOPED_TRACE((QFileInfo(file).fileName() + QStringLiteral(", %1 lines").arg(c.lines)).toStdString());
            const QString filled = fill(file, c.lines, QStringLiteral("order%1").arg(c.lines));
            ASSERT_FALSE(filled.isEmpty());
            const int last = 4 + std::max(c.lines, 1), totals = last + 1;
            const QJsonObject read = RunPythonJson(QString::fromUtf8(EvaluateTotals),
                                                   {filled, QString::number(c.lines), QString::number(totals)})
                                         .object();
            // The filled rows themselves hold the amounts computed apart.
            EXPECT_DOUBLE_EQ(read[u"amounts"].toDouble(), c.amount);
            EXPECT_DOUBLE_EQ(read[u"quantities"].toDouble(), c.pieces);
            const QJsonObject got = read[u"totals"].toObject();
            const auto expectTotal = [&](const QString &cell, double expected) {
                EXPECT_DOUBLE_EQ(got[cell].toDouble(), expected)
                    << cell.toStdString() << " " << read[u"formulas"][cell].toString().toStdString();
            };
            expectTotal(QStringLiteral("订单!C3"), c.pieces);
            expectTotal(QStringLiteral("订单!E3"), c.amount);
            expectTotal(QStringLiteral("订单!F3"), c.amount); // through the name
            expectTotal(QStringLiteral("订单!C%1").arg(totals), c.pieces);
            expectTotal(QStringLiteral("订单!E%1").arg(totals), c.amount);
            expectTotal(QStringLiteral("订单!F%1").arg(totals), c.amount); // the line amounts' total
            expectTotal(QStringLiteral("汇总!A1"), c.amount);
            expectTotal(QStringLiteral("汇总!A2"), c.amount);
            expectTotal(QStringLiteral("汇总!A3"), c.amount);
            // Quantity, price, amount and line amount of every line are numbers; an order without
            // lines keeps its empty detail row, whose line amount is 0.
            expectTotal(QStringLiteral("汇总!A4"), c.lines ? 4.0 * c.lines : 1.0);
            EXPECT_EQ(read[u"names"][u"Amounts"].toString(), QStringLiteral("订单!$E$5:$E$%1").arg(last));
            EXPECT_EQ(read[u"names"][u"Block"].toString(), QStringLiteral("订单!$A$5:$F$%1").arg(last));
            // The remark merged into the totals row stays merged, from the last line down.
            EXPECT_EQ(read[u"merges"].toArray(), QJsonArray{QStringLiteral("B%1:B%2").arg(last).arg(totals)});
        }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// The results a program reading stored values sees (openpyxl with data_only): the totals and
// the line amounts, and whether every line amount equals its quantity times its price.
const char *const ReadStoredTotals = R"py(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1], data_only=True)
formulas = openpyxl.load_workbook(sys.argv[1])
lines, totals = int(sys.argv[2]), int(sys.argv[3])
ws = wb["订单"]
out = {"stored": {}, "without": [], "lines": True}
for sheet, ref in [("订单", "C3"), ("订单", "E3"), ("订单", "F3"), ("订单", "C%d" % totals),
                   ("订单", "E%d" % totals), ("订单", "F%d" % totals),
                   ("汇总", "A1"), ("汇总", "A2"), ("汇总", "A3"), ("汇总", "A4")]:
    out["stored"][sheet + "!" + ref] = wb[sheet][ref].value
for r in range(5, 5 + lines):
    if ws.cell(r, 6).value != ws.cell(r, 3).value * ws.cell(r, 4).value:
        out["lines"] = False
for f in formulas.worksheets:
    for row in f.iter_rows():
        for c in row:
            if c.data_type == "f" and wb[f.title][c.coordinate].value is None:
                out["without"].append(f.title + "!" + c.coordinate)
print(json.dumps(out))
)py";

// Programs that show stored results instead of calculating see the totals of the filled rows:
// openpyxl reads them, and so does the program's own reader.
TEST_F(FilledTotals, StoredResultsAreTheTotalsOfTheFilledRows)
{
    const QString files[] = {templateCopy(QLatin1String(Templates[0])), templateCopy(QLatin1String(Templates[1]))};
    for (const QString &file : files)
        for (const TExpected &c : Cases) {
            SCOPED_TRACE((QFileInfo(file).fileName() + QStringLiteral(", %1 lines").arg(c.lines)).toStdString());
            const QString filled = fill(file, c.lines, QStringLiteral("stored%1").arg(c.lines));
            ASSERT_FALSE(filled.isEmpty());
            const int totals = 5 + std::max(c.lines, 1);
            const QJsonObject read = RunPythonJson(QString::fromUtf8(ReadStoredTotals),
                                                   {filled, QString::number(c.lines), QString::number(totals)})
                                         .object();
            EXPECT_EQ(read[u"without"].toArray(), QJsonArray()); // every formula of this order is computed
            EXPECT_TRUE(read[u"lines"].toBool());
            const QJsonObject stored = read[u"stored"].toObject();
            const TWorkbook book = ReadXlsxFile(filled);
            const auto expectStored = [&](int sheet, const QString &ref, double expected) {
                const QString key = (sheet ? QStringLiteral("汇总!") : QStringLiteral("订单!")) + ref;
                EXPECT_DOUBLE_EQ(stored[key].toDouble(-1), expected) << key.toStdString();
                int row = 0, column = 0;
                ASSERT_TRUE(ParseCellReference(ref.toStdString(), row, column));
                EXPECT_EQ(book.Sheet(sheet).Value(row, column), TCellValue::FromNumber(expected)) << key.toStdString();
            };
            expectStored(0, QStringLiteral("C3"), c.pieces);
            expectStored(0, QStringLiteral("E3"), c.amount);
            expectStored(0, QStringLiteral("F3"), c.amount);
            expectStored(0, QStringLiteral("C%1").arg(totals), c.pieces);
            expectStored(0, QStringLiteral("E%1").arg(totals), c.amount);
            expectStored(0, QStringLiteral("F%1").arg(totals), c.amount);
            for (int row = 1; row <= 3; ++row)
                expectStored(1, QStringLiteral("A%1").arg(row), c.amount);
            expectStored(1, QStringLiteral("A4"), c.lines ? 4.0 * c.lines : 1.0);
        }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// LibreOffice computes the totals of the filled orders, for the template as openpyxl wrote it
// and as LibreOffice itself saved it (one conversion of all eight files).
TEST_F(FilledTotals, LibreOfficeComputesTheTotalsOfFilledTemplates)
{
    const QString office = LibreOfficeProgram();
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QStringList filled;
    for (const char *name : Templates) {
        const QString file = templateCopy(QLatin1String(name));
        for (const TExpected &c : Cases)
            filled << fill(file, c.lines, QStringLiteral("%1-%2").arg(QFileInfo(file).completeBaseName()).arg(c.lines));
    }
    const QString out = dir.filePath(QStringLiteral("csv"));
    ASSERT_TRUE(ConvertedByLibreOffice(office, dir.path(), filled, QLatin1String(CsvOfEverySheet), out));
    for (const char *name : Templates) {
        SCOPED_TRACE(name);
        for (const TExpected &c : Cases) {
            SCOPED_TRACE(c.lines);
            const QString base =
                out + QStringLiteral("/%1-%2-").arg(QFileInfo(QLatin1String(name)).completeBaseName()).arg(c.lines);
            const auto rows = [&](const QString &sheet) {
                return QString::fromUtf8(readAll(base + sheet + QStringLiteral(".csv"))).split(u'\n');
            };
            const QStringList order = rows(QStringLiteral("订单")), summary = rows(QStringLiteral("汇总"));
            const auto at = [](const QStringList &rows, int row, int column) {
                return rows.value(row - 1).split(u',').value(column - 1).remove(u'"');
            };
            const int totals = 5 + std::max(c.lines, 1);
            ASSERT_GE(order.size(), totals);
            const auto expectNumber = [](const QString &text, double expected) {
                bool ok = false;
                const double v = text.toDouble(&ok);
                EXPECT_TRUE(ok) << text.toStdString();
                EXPECT_DOUBLE_EQ(v, expected) << text.toStdString();
            };
            // What LibreOffice computed is what the fill stored: every formula cell of both
            // sheets, line amounts included.
            const TWorkbook stored =
                ReadXlsxFile(dir.filePath(QStringLiteral("%1-%2.xlsx").arg(QFileInfo(QLatin1String(name)).completeBaseName()).arg(c.lines)));
            for (int sheet = 0; sheet < 2; ++sheet) {
                const QStringList &rows = sheet ? summary : order;
                for (int row = 1; row <= stored.Sheet(sheet).LastUsedRow(); ++row)
                    for (int column = 1; column <= 6; ++column) {
                        const TCellValue v = stored.Sheet(sheet).Value(row, column);
                        if (v.Kind == TCellKind::Number)
                            expectNumber(at(rows, row, column), v.Number);
                    }
            }
            expectNumber(at(order, 3, 3), c.pieces);
            expectNumber(at(order, 3, 5), c.amount);
            expectNumber(at(order, 3, 6), c.amount);
            expectNumber(at(order, totals, 3), c.pieces);
            expectNumber(at(order, totals, 5), c.amount);
            expectNumber(at(order, totals, 6), c.amount);
            for (int row = 1; row <= 3; ++row)
                expectNumber(at(summary, row, 1), c.amount);
            expectNumber(at(summary, 4, 1), c.lines ? 4.0 * c.lines : 1.0);
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// ---------------------------------------------------------------- shapes of templates users make

// The order templates of make_shape_templates.py: detail row 5 of "明细" (商品, 数量, 单价, the
// line amount D = B × C, its share E = D / SUM($D$5:$D$5), 备注 merged over F:G); totals with a
// single cell of the row inside each aggregate (row 6: SUM($B$5), AVERAGE(C5), SUM(D5),
// SUM(E5:E5); row 7: SUBTOTAL(9,B5), COUNT(D5), MAX(D5)-MIN(D5); row 8: SUMIF(B5,">2",D5),
// SUMPRODUCT(B5,C5)); the number in B2 (General); print titles 4:5 and area A1:G8; a bar chart
// of D5 by A5 as single cells; "汇总" with SUM(明细!$B$5), SUM(明细!$D$5) and
// SUMPRODUCT(明细!B5,明细!C5). As openpyxl wrote it and as LibreOffice saved it.
class FilledShapes : public FilledTotals {
protected:
    void SetUp() override
    {
        FilledTotals::SetUp();
        defineFields(numbered, {{"No", TFieldType::Largeint}});
        appendRows(numbered, {{qlonglong(9007199254740993)}}); // 2^53 + 1
        label(numbered, {"编号"});
    }
    QString fillShapes(const QString &templateFile, int n)
    {
        orderLines(n);
        answer = dir.filePath(QStringLiteral("%1-%2").arg(QFileInfo(templateFile).completeBaseName()).arg(n));
        opened.clear();
        EXPECT_TRUE(FillExcelTemplate(&numbered, &order, templateFile, QStringLiteral("x"), FillModeSave))
            << messages.join(u'|').toStdString();
        return opened.value(0);
    }
    static constexpr const char *Templates[] = {"shapes_template_openpyxl.xlsx", "shapes_template_libreoffice.xlsx"};
    static constexpr int Lines[] = {1, 3, 1000};
    // The figures by hand, n → each total. Lines: 3 × (衬衫 2 × 12.5, 裤子 1 × 30, 帽子 4 × 4.25),
    // or line k of k pieces at 1.25.
    struct TFigures {
        double pieces, averagePrice, amount, count, spread, above2;
        std::vector<double> amounts;
    };
    static TFigures figures(int n)
    {
        TFigures f{};
        if (n <= 3) {
            const double pieces[] = {2, 1, 4}, prices[] = {12.5, 30, 4.25};
            for (int k = 0; k < n; ++k) {
                f.pieces += pieces[k];
                f.averagePrice += prices[k] / n;
                f.amounts.push_back(pieces[k] * prices[k]);
                if (pieces[k] > 2)
                    f.above2 += pieces[k] * prices[k];
            }
        } else {
            f.pieces = n * (n + 1) / 2.0;
            f.averagePrice = 1.25;
            for (int k = 1; k <= n; ++k) {
                f.amounts.push_back(1.25 * k);
                if (k > 2)
                    f.above2 += 1.25 * k;
            }
        }
        for (double a : f.amounts)
            f.amount += a;
        f.count = n;
        f.spread = *std::max_element(f.amounts.begin(), f.amounts.end()) -
                   *std::min_element(f.amounts.begin(), f.amounts.end());
        return f;
    }

    TClientDataSet numbered;
};

// n = 1: 2 pieces, 25.00; n = 3: 7 pieces, 25 + 30 + 17 = 72, prices average 46.75 / 3, the
// spread 30 - 17, the lines above 2 pieces 17; n = 1000: 500,500 pieces, 625,625.00, the spread
// 1250 - 1.25, the lines above 2 pieces 625,625 - 1.25 - 2.5.
TEST_F(FilledShapes, FiguresByHand)
{
    EXPECT_DOUBLE_EQ(figures(3).amount, 72);
    EXPECT_DOUBLE_EQ(figures(3).spread, 13);
    EXPECT_DOUBLE_EQ(figures(3).above2, 17);
    EXPECT_DOUBLE_EQ(figures(1000).pieces, 500500);
    EXPECT_DOUBLE_EQ(figures(1000).amount, 625625);
    EXPECT_DOUBLE_EQ(figures(1000).spread, 1248.75);
    EXPECT_DOUBLE_EQ(figures(1000).above2, 625621.25);
}

// LibreOffice's own recalculation of the filled orders (one run over the six files): every
// one-cell total covers the block, on the sheet and across sheets; each line's share is its
// amount over the order's; what the fill stored is what LibreOffice computes; the number past
// 2^53 keeps its digits. LibreOffice's own save of each file shows the chart's series over
// every line, and the print titles still the heading and the first line.
TEST_F(FilledShapes, LibreOfficeComputesEveryShapeOverTheBlock)
{
    const QString office = LibreOfficeProgram();
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QStringList filled;
    for (const char *name : Templates) {
        const QString file = templateCopy(QLatin1String(name));
        for (int n : Lines)
            filled << fillShapes(file, n);
    }
    ASSERT_EQ(filled.size(), 6);
    ASSERT_FALSE(filled.contains(QString()));
    const QString csv = dir.filePath(QStringLiteral("csv")), saved = dir.filePath(QStringLiteral("saved"));
    ASSERT_TRUE(ConvertedByLibreOffice(office, dir.path(), filled, QLatin1String(CsvOfEverySheet), csv));
    ASSERT_TRUE(ConvertedByLibreOffice(office, dir.filePath(QStringLiteral("again")), filled,
                                       QStringLiteral("xlsx:Calc MS Excel 2007 XML"), saved));
    // What openpyxl reads from the filled file and from LibreOffice's save of it: the print
    // titles and area, and each chart series with the points LibreOffice cached for it.
    const char *const readLayout = R"py(
import json, sys, openpyxl
out = []
for name in sys.argv[1:]:
    wb = openpyxl.load_workbook(name)
    ws = wb["明细"]
    series = []
    for ch in ws._charts:
        for x in ch.series:
            cache = x.val.numRef.numCache
            series.append({"values": x.val.numRef.f.replace("'", ""), "categories": x.cat.numRef.f.replace("'", "") if x.cat.numRef else x.cat.strRef.f.replace("'", ""),
                           "points": [float(p.v) for p in cache.pt] if cache else None})
    out.append({"titles": str(ws.print_title_rows).replace("$", ""), "area": ",".join(ws.print_area).replace("$", "").replace("'", ""),
                "series": series})
print(json.dumps(out))
)py";
    QStringList savedFiles;
    for (const QString &f : filled)
        savedFiles << saved + u'/' + QFileInfo(f).fileName();
    const QJsonArray layouts = RunPythonJson(QString::fromUtf8(readLayout), filled).array(),
                     savedLayouts = RunPythonJson(QString::fromUtf8(readLayout), savedFiles).array();
    ASSERT_EQ(layouts.size(), 6);
    ASSERT_EQ(savedLayouts.size(), 6);

    for (int i = 0; i < filled.size(); ++i) {
        const int n = Lines[i % 3];
        const TFigures f = figures(n);
        SCOPED_TRACE((QFileInfo(filled[i]).fileName()).toStdString());
        const QString base = csv + u'/' + QFileInfo(filled[i]).completeBaseName();
        const TCsvSheet detail(base + QStringLiteral("-明细.csv")), summary(base + QStringLiteral("-汇总.csv"));
        const auto expectNumber = [](const QString &text, double expected, const char *what) {
            bool ok = false;
            const double v = text.toDouble(&ok);
            EXPECT_TRUE(ok) << what << ": " << text.toStdString();
            EXPECT_NEAR(v, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << what;
        };
        const int last = 4 + n; // the block is rows 5..4+n; the totals follow
        ASSERT_GE(detail.Rows.size(), last + 3);
        for (int k = 1; k <= n; k += std::max(1, n / 7)) {
            SCOPED_TRACE(k);
            expectNumber(detail.At(4 + k, 4), f.amounts[size_t(k - 1)], "line amount");
            expectNumber(detail.At(4 + k, 5), f.amounts[size_t(k - 1)] / f.amount, "share");
        }
        expectNumber(detail.At(last + 1, 2), f.pieces, "SUM($B$5)");
        expectNumber(detail.At(last + 1, 3), f.averagePrice, "AVERAGE(C5)");
        expectNumber(detail.At(last + 1, 4), f.amount, "SUM(D5)");
        expectNumber(detail.At(last + 1, 5), 1, "the shares' total");
        expectNumber(detail.At(last + 2, 2), f.pieces, "SUBTOTAL(9,B5)");
        expectNumber(detail.At(last + 2, 3), f.count, "COUNT(D5)");
        expectNumber(detail.At(last + 2, 4), f.spread, "MAX(D5)-MIN(D5)");
        expectNumber(detail.At(last + 3, 2), f.above2, "SUMIF(B5,\">2\",D5)");
        expectNumber(detail.At(last + 3, 4), f.amount, "SUMPRODUCT(B5,C5)");
        expectNumber(summary.At(1, 1), f.pieces, "SUM(明细!$B$5)");
        expectNumber(summary.At(2, 1), f.amount, "SUM(明细!$D$5)");
        expectNumber(summary.At(3, 1), f.amount, "SUMPRODUCT(明细!B5,明细!C5)");
        EXPECT_EQ(detail.At(2, 2), u"9007199254740993");

        // Every result the fill stored is LibreOffice's.
        const TWorkbook stored = ReadXlsxFile(filled[i]);
        for (int sheet = 0; sheet < 2; ++sheet)
            for (int row = 1; row <= stored.Sheet(sheet).LastUsedRow(); ++row)
                for (int column = 1; column <= 7; ++column) {
                    const TCellValue v = stored.Sheet(sheet).Value(row, column);
                    if (v.Kind == TCellKind::Number)
                        expectNumber((sheet ? summary : detail).At(row, column), v.Number,
                                     CellReference(row, column).toUtf8().constData());
                }

        // The heading and the first line stay the print titles; the area moved with the totals.
        for (const QJsonArray &read : {layouts, savedLayouts}) {
            const QJsonObject layout = read.at(i).toObject();
            EXPECT_EQ(layout[u"titles"].toString(), u"4:5");
            EXPECT_EQ(layout[u"area"].toString(), QStringLiteral("A1:G%1").arg(last + 3));
            const QJsonArray series = layout[u"series"].toArray();
            ASSERT_EQ(series.size(), 1);
            const auto block = [&](const char *column) {
                const QString first = QStringLiteral("明细!$%1$5").arg(QLatin1String(column));
                return n == 1 ? first : first + QStringLiteral(":$%1$%2").arg(QLatin1String(column)).arg(last);
            };
            EXPECT_EQ(series.at(0)[u"values"].toString(), block("D"));
            EXPECT_EQ(series.at(0)[u"categories"].toString(), block("A"));
        }
        // The filled file keeps no points of the one-row series (LibreOffice's template cached
        // one): a program showing a chart without calculating reads the lines instead.
        const QJsonValue cached = layouts.at(i)[u"series"].toArray().at(0)[u"points"];
        EXPECT_TRUE(n == 1 || cached.isNull()) << QJsonDocument(cached.toArray()).toJson().toStdString();
        // LibreOffice's chart shows a bar per line, each the line's amount.
        const QJsonArray points = savedLayouts.at(i)[u"series"].toArray().at(0)[u"points"].toArray();
        ASSERT_EQ(points.size(), n);
        for (int k = 0; k < n; k += std::max(1, n / 7))
            EXPECT_DOUBLE_EQ(points.at(k).toDouble(), f.amounts[size_t(k)]) << k;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// A second detail row on the sheet: the records would be written over it and over the rows
// between, so the fill is refused by name of the rows and nothing is written or offered.
const char *const TwoDetailRowsTemplate = R"py(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "订单"
ws["A1"] = "{0:销售订单}"
ws["A5"] = "{2:商品}"
ws["B5"] = "{2:数量}"
ws["A7"] = "{0:赠品}"
ws["A9"] = "{2:备注}"
ws["B10"] = "=SUM(B5:B5)"
wb.save(sys.argv[1])
print("{}")
)py";

TEST_F(FilledShapes, ASecondDetailRowIsRefusedByNameAndNothingWritten)
{
    QDir().mkpath(dir.filePath(QStringLiteral("t")));
    const QString file = dir.filePath(QStringLiteral("t/two.xlsx"));
    RunPythonJson(QString::fromUtf8(TwoDetailRowsTemplate), {file});
    for (int n : Lines) {
        SCOPED_TRACE(n);
        messages.clear();
        proposals.clear();
        orderLines(n);
        answer = dir.filePath(QStringLiteral("two%1").arg(n));
        opened.clear();
        EXPECT_FALSE(FillExcelTemplate(&numbered, &order, file, QStringLiteral("x"), FillModeSave));
        EXPECT_FALSE(FillExcelTemplate(&numbered, &order, file, QStringLiteral("x"), FillModePrint));
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_TRUE(proposals.isEmpty()); // no file name was asked for
        EXPECT_FALSE(QFileInfo::exists(answer + QStringLiteral(".xlsx")));
        ASSERT_EQ(messages.size(), 2);
        EXPECT_TRUE(messages[0].startsWith(file)) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QStringLiteral("订单 有多个明细行： 5, 9"))) << messages[0].toStdString();
    }
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("t/Temp"))).entryList({QStringLiteral("*_print*")}).isEmpty());
}

} // namespace
