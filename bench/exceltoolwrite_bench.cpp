// Writing the finance tool's results (the voucher sheet and the account book) into a
// workbook whose input sheet is large, against copying the same file: the rewrite copies
// every part it does not replace, so its cost should stay near a plain copy however large
// the input sheet is. The result sheets are built once, outside the timing, from the first
// 10 entries (the rewrite itself: the package copied, two small sheets added) and from the
// first 1,000 (the result sheets' own writing shows); each repeat starts from a fresh copy
// of the original file.
// "--rows N" sizes the input sheet (100,000 by default), "--repeats N", "--quick" (2,000
// rows, 2 repeats: what ctest runs), "--verbose". Prints "RATIO ..."; nothing asserts.
#include "bench/wallratios.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/spreadsheet/workbook.h"
#include "platform/spreadsheet/xlsxsheetreplace.h"
#include "platform/spreadsheet/xlsxwriter.h"
#include "reports/exceltoolfinance.h"
#include "reports/exceltoolhost.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <random>

namespace {

const QStringList Titles = {QStringLiteral("编号"),   QStringLiteral("日期"),     QStringLiteral("结算单位"),
                            QStringLiteral("摘要"),   QStringLiteral("总科目"),   QStringLiteral("明细科目"),
                            QStringLiteral("借方金额"), QStringLiteral("贷方金额")};
constexpr int ResultEntries = 1000;
constexpr int FewEntries = 10;

// One voucher of two balanced lines per two rows.
QStringList Entry(int index, std::mt19937 &rng)
{
    const int voucher = index / 2 + 1;
    const QString amount = QString::number(int(rng() % 100000) / 100.0, 'f', 2);
    const bool debit = index % 2 == 0;
    return {QString::number(voucher),
            QStringLiteral("2024-%1-%2").arg(1 + voucher % 12, 2, 10, QChar(u'0')).arg(1 + voucher % 28, 2, 10, QChar(u'0')),
            QStringLiteral("单位%1").arg(rng() % 300),
            QStringLiteral("摘要 %1").arg(rng() % 5000),
            debit ? QStringLiteral("银行存款") : QStringLiteral("应收账款"),
            QStringLiteral("明细%1").arg(rng() % 40),
            debit ? amount : QStringLiteral("0"),
            debit ? QStringLiteral("0") : amount};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rows = 100000;
    int repeats = 5;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quick")) {
            rows = 2000;
            repeats = 2;
        } else if (!std::strcmp(argv[i], "--rows") && i + 1 < argc) {
            rows = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--repeats") && i + 1 < argc) {
            repeats = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--verbose")) {
            BenchVerbose() = true;
        }
    }

    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("entries.xlsx"));
    TClientDataSet entries;
    for (const QString &t : Titles)
        entries.FieldDefs().Add(t, TFieldType::String, 4096);
    entries.CreateDataSet();
    {
        TWorkbook book;
        TWorksheet &sheet = book.AddSheet(QStringLiteral("八月凭证"));
        for (int c = 0; c < Titles.size(); ++c)
            sheet.SetText(1, c + 1, Titles[c]);
        std::mt19937 rng(11);
        for (int r = 0; r < rows; ++r) {
            const QStringList entry = Entry(r, rng);
            for (int c = 0; c < entry.size(); ++c)
                sheet.SetText(r + 2, c + 1, entry[c]);
            if (r < ResultEntries) {
                entries.Append();
                for (int c = 0; c < entry.size(); ++c)
                    entries.Fields(c).SetAsString(entry[c]);
                entries.Post();
            }
        }
        WriteXlsxFile(book, original);
    }

    TExcelToolColumnList columns;
    InitFinanceToolFieldList(columns);
    const QString target = dir.filePath(QStringLiteral("target.xlsx"));
    const QString copy = dir.filePath(QStringLiteral("copy.xlsx"));
    std::printf("input sheet %d rows, %lld bytes\n", rows, static_cast<long long>(QFile(original).size()));
    for (const int count : {FewEntries, ResultEntries}) {
        // The first entries only, as a sheet of that many rows would give.
        TClientDataSet part;
        part.CopyStructure(entries);
        for (entries.First(); !entries.Eof() && part.RecordCount() < count; entries.Next()) {
            part.Append();
            for (int c = 0; c < entries.FieldCount(); ++c)
                part.Fields(c).SetAsString(entries.Fields(c).AsString());
            part.Post();
        }
        TWorksheet vouchers(VoucherSheetName);
        TWorksheet accountBook(AccountBookSheetName);
        CreateVoucherSheet(vouchers, part, columns);
        CreateAccountBookSheet(accountBook, part, columns);
        const std::vector<const TWorksheet *> results = {&vouchers, &accountBook};

        std::vector<double> write, baseline;
        for (int i = 0; i < repeats; ++i) {
            QFile::remove(target);
            QFile::copy(original, target);
            write.push_back(SecondsOf([&] { WriteSheetsIntoWorkbookFile(target, results); }));
            QFile::remove(copy);
            baseline.push_back(SecondsOf([&] { QFile::copy(original, copy); }));
        }
        const std::string name = "finance_results_of_" + std::to_string(part.RecordCount()) + "_entries_write_vs_file_copy";
        PrintRatio(name.c_str(), std::to_string(rows) + " rows", write, baseline, count == FewEntries ? "<= 5" : "-");
    }
    return 0;
}
