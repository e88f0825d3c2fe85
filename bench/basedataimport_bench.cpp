// A sheet import into the customer list, as a user runs it: the real list screen on the
// stand-in's demo company reads a workbook of new customers (code, name, telephone) and saves
// every row through the edit screen, which checks it and sends it on its own. Each size is
// imported once into the same list; the figure is rows per second, and the ratio is the
// rows per second at 1,000, 10,000 and 100,000 rows against those at 100 rows in the same run
// (1.0: a row costs the same however many came before it, as the edit screen's new code,
// taken for every row, reads the largest key and looks its code up instead of walking the
// cached table).
// Prints "RATE basedata_import_<rows> <rows per second>" and
// "RATIO basedata_import_rows_per_second_<rows>_vs_100 <ratio>"; nothing asserts.
// "--rows N" imports 100 rows and then N (ctest runs a small one).
#include "basedata/basedatalistform.h"
#include "bench/demorig.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "platform/spreadsheet/workbook.h"
#include "platform/spreadsheet/xlsxwriter.h"
#include "shell/excel/excelfiles.h"
#include "shell/mainwindow/moduleforms.h"
#include "tests/shell/shelltesting.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A workbook of `rows` new customers under the list's own column titles.
bool writeCustomerSheet(const TModuleFieldRegistry &fields, const TModuleClass &customers, const QString &file,
                        int rows, const QString &prefix)
{
    TWorkbook book;
    TWorksheet &sheet = book.AddSheet(QStringLiteral("Sheet1"));
    int column = 0;
    for (const char *name : {"CustomerCode", "CustomerName", "TelephoneNo"}) {
        const TModuleFieldClass *field = fields.GetModuleField(customers.ModuleNo, 1, QLatin1String(name));
        if (!field)
            return false;
        sheet.SetText(1, ++column, field->FieldCaption);
    }
    for (int r = 0; r < rows; ++r) {
        sheet.SetText(r + 2, 1, prefix + QStringLiteral("%1").arg(r, 6, 10, QLatin1Char('0')));
        sheet.SetText(r + 2, 2, QStringLiteral("导入客户") + prefix + QString::number(r));
        sheet.SetText(r + 2, 3, QStringLiteral("0571-8%1").arg(r, 6, 10, QLatin1Char('0')));
    }
    WriteXlsxFile(book, file);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<int> sizes = {1000, 10000, 100000};
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc)
            sizes = {std::atoi(argv[++i])};
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (const int started = StartScreenBench(argc, argv, {}, "basedataimport_bench"); started != 0)
        return started;
    TModalDriver driver; // the import's closing report never waits for a user
    TDemoRig rig("basedataimport_bench");
    if (!rig.StartDemo(QString()))
        return 1;
    TAppContext &context = rig.Context();
    const TModuleClass *customers = context.Metadata.Modules.GetModuleByCode(QStringLiteral("frmCustomer"));
    TModuleForm *form = nullptr;
    if (!customers || !context.Forms->OpenModule(*customers, QString(), &form)) {
        std::fprintf(stderr, "basedataimport_bench: the customer list did not open\n");
        return 1;
    }
    auto *list = qobject_cast<TfrmBaseData *>(form);
    if (!list)
        return 1;
    QTemporaryDir dir;
    QString answer;
    SetExcelFileDialog([&answer](bool, const QString &, const QString &) { return answer; });

    // Rows per second of one import of `rows` new customers.
    int batch = 0;
    auto rate = [&](int rows) -> double {
        answer = dir.filePath(QStringLiteral("customers%1.xlsx").arg(++batch));
        if (!writeCustomerSheet(context.Metadata.Fields, *customers, answer, rows,
                                QStringLiteral("B%1-").arg(batch)))
            return 0;
        QElapsedTimer clock;
        clock.start();
        list->btnImportClick();
        const qint64 ms = std::max<qint64>(clock.elapsed(), 1);
        const double perSecond = rows * 1000.0 / double(ms);
        std::printf("RATE basedata_import_%d %.1f rows/s (%lld ms)\n", rows, perSecond, static_cast<long long>(ms));
        std::fflush(stdout);
        return perSecond;
    };
    const double base = rate(100);
    for (const int rows : sizes) {
        const double perSecond = rate(rows);
        if (base > 0 && perSecond > 0)
            std::printf("RATIO basedata_import_rows_per_second_%d_vs_100 %.2f\n", rows, perSecond / base);
    }
    SetExcelFileDialog({});
    for (const TSeenMessage &m : driver.Messages)
        if (!m.title.startsWith(QStringLiteral("【导入】")))
            std::printf("MESSAGE %s\n", m.title.toUtf8().constData());
    return 0;
}
