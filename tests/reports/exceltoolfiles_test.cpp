// The tools' commands on real workbook files made by openpyxl, the results read back by
// openpyxl: what the voucher sheet and the account book look like in the user's file, the
// picking route and location list, the input sheet and other parts left byte for byte,
// a second run giving the same sheets, and every refused input leaving the file untouched.
#include "reports/exceltoolfinance.h"
#include "reports/exceltoolpicking.h"

#include "platform/dataset/clientdataset.h"
#include "platform/errors.h"
#include "reports/exceltoolhost.h"
#include "shell/excel/excelsheetimport.h"
#include "tests/platformwidgets/widgettesting.h"
#include "tests/support/outsidereaders.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

// Makes a workbook: argv[1] the file, argv[2] JSON [{"name", "rows": [[...], ...]}], the
// sheet of index argv[3] active; a picture-free but styled extra sheet shows that other
// parts are copied, not rewritten.
const char *const MakeScript = R"PY(
import json, sys
import openpyxl
from openpyxl.styles import Font
book = openpyxl.Workbook()
book.remove(book.active)
for spec in json.loads(sys.argv[2]):
    ws = book.create_sheet(spec["name"])
    for row in spec["rows"]:
        ws.append(row)
    ws["A1"].font = Font(bold=True, color="FFFF0000")
    ws.column_dimensions["B"].width = 13
book.active = int(sys.argv[3])
book.save(sys.argv[1])
print("{}")
)PY";

// Reads a workbook back: the sheet names, and per sheet the cells with value, font,
// alignment and border styles, merges, custom widths and heights; then a hash of every zip
// entry.
const char *const DumpScript = R"PY(
import hashlib, json, sys, zipfile
import openpyxl
book = openpyxl.load_workbook(sys.argv[1])
out = {"names": book.sheetnames, "sheets": {}, "parts": {}}
for ws in book.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            b = c.border
            if c.value is None and not any(s.style for s in (b.left, b.top, b.right, b.bottom)):
                continue
            cells[c.coordinate] = {
                "value": c.value, "bold": bool(c.font.b), "size": c.font.sz,
                "h": c.alignment.horizontal or "", "v": c.alignment.vertical or "", "wrap": bool(c.alignment.wrap_text),
                "border": [b.left.style or "", b.top.style or "", b.right.style or "", b.bottom.style or ""]}
    out["sheets"][ws.title] = {
        "cells": cells,
        "merges": sorted(str(r) for r in ws.merged_cells.ranges),
        "widths": {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth},
        "heights": {str(k): d.height for k, d in ws.row_dimensions.items() if d.height is not None},
    }
with zipfile.ZipFile(sys.argv[1]) as z:
    for info in z.infolist():
        out["parts"][info.filename] = hashlib.sha256(z.read(info.filename)).hexdigest()
print(json.dumps(out, ensure_ascii=False))
)PY";

QJsonArray Rows(const std::vector<QStringList> &rows)
{
    QJsonArray out;
    for (const QStringList &r : rows)
        out.append(QJsonArray::fromStringList(r));
    return out;
}

struct ExcelToolFilesTest : TWithApp, ::testing::Test {
    QTemporaryDir dir;
    QString file;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("账目.xlsx"));
    }
    void TearDown() override { FreeExcelToolObjects(); }

    void MakeWorkbook(const std::vector<std::pair<QString, std::vector<QStringList>>> &sheets, int active = 0)
    {
        QJsonArray spec;
        for (const auto &[name, rows] : sheets)
            spec.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("rows"), Rows(rows)}});
        RunPythonJson(QString::fromUtf8(MakeScript),
                      {file, QString::fromUtf8(QJsonDocument(spec).toJson(QJsonDocument::Compact)), QString::number(active)});
        ASSERT_TRUE(QFile::exists(file));
    }
    QJsonObject Dump() { return RunPythonJson(QString::fromUtf8(DumpScript), {file}).object(); }
    std::unique_ptr<TClientDataSet> Read(const QString &sheet)
    {
        auto ds = std::make_unique<TClientDataSet>();
        EXPECT_TRUE(LoadExcelFileToDataSet(file, sheet, *ds));
        return ds;
    }
    QByteArray Bytes() const
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

QJsonObject Cell(const QJsonObject &dump, const QString &sheet, const QString &ref)
{
    return dump[QStringLiteral("sheets")][sheet][QStringLiteral("cells")][ref].toObject();
}

QStringList Strings(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &x : v.toArray())
        out << x.toString();
    return out;
}

const QStringList EntryTitles = {"编号", "日期", "结算单位", "摘要", "总科目", "明细科目", "借方金额", "贷方金额"};
const QString InputSheet = QStringLiteral("八月凭证");

std::vector<QStringList> Entries()
{
    return {EntryTitles,
            {"1", "20220823", "甲公司", "收货款", "银行存款", "工行", "100.5", "0"},
            {"1", "20220823", "甲公司", "收货款", "银行存款", "建行", "100.5", "0"},
            {"2", "2022-08-24", "乙公司", "付费用", "管理费用", "", "0", "30"}};
}

TEST_F(ExcelToolFilesTest, FinanceResultsAsTheUserSeesThem)
{
    MakeWorkbook({{QStringLiteral("说明"), {{"本簿记录八月账目"}}}, {InputSheet, Entries()}}, 1);
    const QJsonObject before = Dump();
    TExcelToolColumnList columns;
    InitFinanceToolFieldList(columns);
    auto ds = Read(InputSheet);
    CreateVoucherAndAccountBook(file, *ds, columns);
    const QJsonObject d = Dump();

    // Both result sheets added; the others and their parts as they were.
    const QStringList names = Strings(d[QStringLiteral("names")]);
    EXPECT_EQ(names.size(), 4);
    EXPECT_TRUE(names.contains(VoucherSheetName));
    EXPECT_TRUE(names.contains(AccountBookSheetName));
    EXPECT_EQ(d[QStringLiteral("sheets")][InputSheet], before[QStringLiteral("sheets")][InputSheet]);
    for (const QString &part : {QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/worksheets/sheet2.xml"),
                                QStringLiteral("docProps/core.xml")})
        EXPECT_EQ(d[QStringLiteral("parts")][part], before[QStringLiteral("parts")][part]) << part.toStdString();

    const QString V = VoucherSheetName;
    const QJsonObject vs = d[QStringLiteral("sheets")][V].toObject();
    const QStringList merges = Strings(vs[QStringLiteral("merges")]);
    for (const char *m : {"B3:L3", "F4:H4", "B5:C5", "D5:E5", "B6:D6", "E6:F6", "G6:H6", "I6:J6", "K6:L6", "B7:D7",
                          "K8:L8", "B9:H9", "I9:J9", "K9:L9", "B14:L14", "B19:H19"})
        EXPECT_TRUE(merges.contains(QString::fromLatin1(m))) << m;

    const QJsonObject title = Cell(d, V, "B3");
    EXPECT_EQ(title["value"].toString(), QStringLiteral("记账凭证"));
    EXPECT_TRUE(title["bold"].toBool());
    EXPECT_EQ(title["size"].toDouble(), 28);
    EXPECT_EQ(title["h"].toString(), QStringLiteral("center"));
    EXPECT_EQ(vs["heights"]["3"].toDouble(), 32);

    // The date (an eight-digit stamp in the input) under the title, a double line on top.
    const QJsonObject date = Cell(d, V, "F4");
    EXPECT_EQ(date["value"].toString(), QStringLiteral("2022-08-23"));
    for (const char *ref : {"F4", "G4", "H4"})
        EXPECT_EQ(Cell(d, V, ref)["border"].toArray()[1].toString(), QStringLiteral("double")) << ref;

    // A framed line cell, its title bold and centred.
    EXPECT_EQ(Strings(Cell(d, V, "B7")["border"]), QStringList({"thin", "thin", "", "thin"}));
    EXPECT_TRUE(Cell(d, V, "I6")["bold"].toBool());
    EXPECT_TRUE(Cell(d, V, "I6")["wrap"].toBool());
    EXPECT_EQ(Cell(d, V, "I6")["h"].toString(), QStringLiteral("center"));
    EXPECT_EQ(Cell(d, V, "I7")["value"].toDouble(), 100.5);

    EXPECT_EQ(Cell(d, V, "B9")["value"].toString(), QStringLiteral("合计：贰佰零壹元整"));
    EXPECT_EQ(Cell(d, V, "I9")["value"].toDouble(), 201);
    EXPECT_EQ(Cell(d, V, "B10")["value"].toString(), QStringLiteral("记账："));
    EXPECT_EQ(Cell(d, V, "E10")["value"].toString(), QStringLiteral("审核："));
    EXPECT_EQ(Cell(d, V, "H10")["value"].toString(), QStringLiteral("出纳："));
    EXPECT_EQ(Cell(d, V, "K10")["value"].toString(), QStringLiteral("制单："));
    EXPECT_EQ(vs["widths"]["A"].toDouble(), 1);
    for (const char *c : {"B", "L", "AF"})
        EXPECT_EQ(vs["widths"][c].toDouble(), 7) << c;
    EXPECT_EQ(Cell(d, V, "K16")["value"].toString(), QStringLiteral("2"));

    // The book: subjects in order, dates rewritten, balances per subject.
    const QString B = AccountBookSheetName;
    EXPECT_EQ(Cell(d, B, "I1")["value"].toString(), QStringLiteral("余额"));
    EXPECT_EQ(Cell(d, B, "E2")["value"].toString(), QStringLiteral("管理费用"));
    EXPECT_EQ(Cell(d, B, "I2")["value"].toDouble(), -30);
    EXPECT_EQ(Cell(d, B, "B3")["value"].toString(), QStringLiteral("2022-08-23"));
    EXPECT_EQ(Cell(d, B, "I3")["value"].toDouble(), 100.5);
    EXPECT_EQ(Cell(d, B, "I4")["value"].toDouble(), 201);
    EXPECT_EQ(d["sheets"][B]["widths"]["I"].toDouble(), 10);

    // Again from the same rows: the same sheets, not doubled.
    CreateVoucherAndAccountBook(file, *ds, columns);
    const QJsonObject again = Dump();
    EXPECT_EQ(Strings(again["names"]), names);
    EXPECT_EQ(again["sheets"][V], d["sheets"][V]);
    EXPECT_EQ(again["sheets"][B], d["sheets"][B]);
}

TEST_F(ExcelToolFilesTest, PickingResultsInTheFile)
{
    MakeWorkbook({{QStringLiteral("出库"),
                   {{"公司货位", "物料编号", "物料名称", "应发数量", "货位", "出货量"},
                    {"A01", "G1", "螺丝", "2", "B", "1"},
                    {"A01", "G1", "螺丝", "3", "A", "5"},
                    {"A01", "G1", "螺丝", "5", "C", "3"}}}});
    TExcelToolColumnList columns;
    InitPickingToolFieldList(columns);
    auto ds = Read(QStringLiteral("出库"));
    CreatePickingRoute(file, *ds, columns);
    CreateLocationList(file, *ds);
    const QJsonObject d = Dump();
    const QString R = PickingRouteSheetName, L = LocationListSheetName;
    EXPECT_EQ(Cell(d, R, "A2")["value"].toString(), QStringLiteral("A01"));
    EXPECT_EQ(Cell(d, R, "C2")["value"].toString(), QStringLiteral("螺丝"));
    EXPECT_EQ(Cell(d, R, "D2")["value"].toDouble(), 10);
    EXPECT_TRUE(Cell(d, R, "A3").isEmpty());
    EXPECT_TRUE(Cell(d, R, "D1")["bold"].toBool());
    QStringList pairs;
    for (int row = 2; row <= 4; ++row) {
        const QString n = QString::number(row);
        pairs << Cell(d, L, "A" + n)["value"].toString() + u'-' + Cell(d, L, "B" + n)["value"].toString() + u'-' +
                     QString::number(Cell(d, L, "C" + n)["value"].toDouble());
    }
    EXPECT_EQ(pairs, QStringList({"A-A-5", "B-C-3", "C-B-1"}));
    EXPECT_EQ(Cell(d, L, "B1")["value"].toString(), QStringLiteral("原货位"));
}

TEST_F(ExcelToolFilesTest, ARefusedCommandLeavesTheFileByteForByte)
{
    const struct {
        const char *name;
        std::vector<QStringList> rows;
        std::function<void(const QString &, TClientDataSet &)> run;
        QString expected;
    } cases[] = {
        {"vouchers without a date column",
         {{"编号", "摘要", "总科目", "借方金额", "贷方金额"}, {"1", "x", "A", "1", "0"}},
         [](const QString &f, TClientDataSet &ds) {
             TExcelToolColumnList columns;
             InitFinanceToolFieldList(columns);
             CreateVoucherAndAccountBook(f, ds, columns);
         },
         QStringLiteral("【日期】")},
        {"a route without goods names",
         {{"公司货位", "物料编号", "应发数量"}, {"A01", "G1", "1"}},
         [](const QString &f, TClientDataSet &ds) {
             TExcelToolColumnList columns;
             InitPickingToolFieldList(columns);
             CreatePickingRoute(f, ds, columns);
         },
         QStringLiteral("【物料名称】")},
        {"a location list without locations",
         {{"库位", "出货量"}, {"A", "1"}},
         [](const QString &f, TClientDataSet &ds) { CreateLocationList(f, ds); },
         QStringLiteral("找不到【货位】")},
        {"a location list without quantities",
         {{"货位", "数量"}, {"A", "1"}},
         [](const QString &f, TClientDataSet &ds) { CreateLocationList(f, ds); },
         QStringLiteral("找不到【出货量】")},
        {"a fractional quantity",
         {{"货位", "出货量"}, {"A", "1"}, {"B", "1.5"}},
         [](const QString &f, TClientDataSet &ds) { CreateLocationList(f, ds); },
         QStringLiteral("第3行")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        MakeWorkbook({{InputSheet, c.rows}});
        const QByteArray before = Bytes();
        auto ds = Read(InputSheet);
        QString message;
        try {
            c.run(file, *ds);
        } catch (const EAppError &e) {
            message = e.message();
        }
        EXPECT_TRUE(message.contains(c.expected)) << message.toStdString();
        EXPECT_EQ(Bytes(), before);
    }
}

} // namespace
