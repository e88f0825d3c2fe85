// A sheet imported into the customer list on the real stand-in, through the real list screen
// and the real edit screen, which takes every row's values, checks them and saves by itself:
// a known code (C002, 苏州美衣服饰商行, 0512-65213344, 15 credit days in the demo's seed)
// updates its record with the sheet's columns only, and two unknown codes add customers.
// The server's clock runs, as it does for a user: each save waits for it to pass the newest
// stamp the list's cache holds.
#include "basedata/basedatalistform.h"
#include "metadata/core/modulefieldregistry.h"
#include "platform/spreadsheet/workbook.h"
#include "platform/spreadsheet/xlsxwriter.h"
#include "shell/mainwindow/moduleforms.h"
#include "tests/orders/importsheets.h"
#include "tests/orders/ordertesting.h"
#include "tests/shell/exceltesting.h"
#include "tests/support/sqlitefile.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class BaseDataImportE2E : public TOrderScreenFixture {
protected:
    QString Query(const QString &sql)
    {
        return QueryOnDatabaseFile(QDir(server->DataFolder())
                                       .filePath(QStringLiteral("accountset-%1.sqlite")
                                                     .arg(env->context.Call.UserDatabaseCode)),
                                   sql);
    }
    // Opens the module's list and runs its import of the file the dialog answers: one closing
    // report, "【导入】已完成。", in driver.Messages.
    void ImportThroughTheList(const TModuleClass &module)
    {
        TModuleForm *form = nullptr;
        ASSERT_TRUE(ctx().Forms->OpenModule(module, QString(), &form));
        auto *list = qobject_cast<TfrmBaseData *>(form);
        ASSERT_NE(list, nullptr);
        driver.Messages.clear();
        list->btnImportClick();
        ASSERT_EQ(driver.Messages.size(), 1u);
        EXPECT_EQ(driver.Messages.front().title, QStringLiteral("【导入】已完成。"));
    }
};

} // namespace

TEST_F(BaseDataImportE2E, KnownCodesUpdateAndUnknownOnesAddThroughTheEditScreen)
{
    server->Command(QStringLiteral("clock run"));
    ASSERT_NO_FATAL_FAILURE(Start());
    const TModuleClass &customers = module(QStringLiteral("frmCustomer"));
    const QString before = Query(QStringLiteral("select count(*) from Customer"));

    QTemporaryDir dir;
    TWorkbook book;
    TWorksheet &sheet = book.AddSheet(QStringLiteral("Sheet1"));
    const QStringList fields{QStringLiteral("CustomerCode"), QStringLiteral("CustomerName"),
                             QStringLiteral("TelephoneNo"), QStringLiteral("CreditDays")};
    for (int c = 0; c < fields.size(); ++c) {
        const TModuleFieldClass *field = ctx().Metadata.Fields.GetModuleField(customers.ModuleNo, 1, fields[c]);
        ASSERT_NE(field, nullptr) << fields[c].toStdString();
        sheet.SetText(1, c + 1, field->FieldCaption);
    }
    const QList<QStringList> rows{
        {QStringLiteral("C002"), QStringLiteral("苏州美衣服饰"), QStringLiteral("0512-11112222"), QStringLiteral("20")},
        {QStringLiteral("IMP-A"), QStringLiteral("宁波甲衣坊"), QStringLiteral("0574-1001"), QStringLiteral("30")},
        {QStringLiteral("IMP-B"), QStringLiteral("温州乙服饰"), QStringLiteral("0577-2002"), QString()},
    };
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].isEmpty())
                sheet.SetText(r + 2, c + 1, rows[r][c]);
    TExcelFileRecorder dialogs;
    dialogs.answer = dir.filePath(QStringLiteral("customers.xlsx"));
    WriteXlsxFile(book, dialogs.answer);

    ASSERT_NO_FATAL_FAILURE(ImportThroughTheList(customers));
    EXPECT_EQ(driver.Messages.front().detail.split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("(2): "), QStringLiteral("(3): "), QStringLiteral("(4): ")}));
    EXPECT_EQ(Query(QStringLiteral("select count(*) from Customer")), QString::number(before.toInt() + 2));
    const QString row = QStringLiteral("select CustomerName || ' ' || TelephoneNo || ' ' || IfNull(CreditDays, '-') "
                                       "from Customer where CustomerCode='%1'");
    // The columns the sheet lacks keep their values.
    EXPECT_EQ(Query(QStringLiteral("select CustomerName || ' ' || TelephoneNo || ' ' || CreditDays || "
                                   "' ' || ContactPerson from Customer where CustomerCode='C002'")),
              QStringLiteral("苏州美衣服饰 0512-11112222 20 吴芳"));
    EXPECT_EQ(Query(row.arg(QStringLiteral("IMP-A"))), QStringLiteral("宁波甲衣坊 0574-1001 30"));
    EXPECT_EQ(Query(row.arg(QStringLiteral("IMP-B"))), QStringLiteral("温州乙服饰 0577-2002 -"));
}

// A sheet as openpyxl writes it, whose credit-days column holds formulas without their
// results: C002 (15 credit days in the seed) gets a formula on another sheet, which the
// program cannot compute: its name is updated and its credit days stay 15, not Null, and the
// closing report names the cell first. IMP-C's formula reads the row below (IMP-D's 25) and
// imports its value, 25 + 5 = 30.
TEST_F(BaseDataImportE2E, AFormulaWithoutItsResultNeverEmptiesTheRecordsValue)
{
    SKIP_WITHOUT_OPENPYXL();
    server->Command(QStringLiteral("clock run"));
    ASSERT_NO_FATAL_FAILURE(Start());
    const TModuleClass &customers = module(QStringLiteral("frmCustomer"));
    ASSERT_EQ(Query(QStringLiteral("select CreditDays from Customer where CustomerCode='C002'")), QStringLiteral("15"));

    QJsonArray titles;
    for (const char *name : {"CustomerCode", "CustomerName", "CreditDays"}) {
        const TModuleFieldClass *field =
            ctx().Metadata.Fields.GetModuleField(customers.ModuleNo, 1, QString::fromLatin1(name));
        ASSERT_NE(field, nullptr) << name;
        titles.append(field->FieldCaption);
    }
    QTemporaryDir dir;
    TExcelFileRecorder dialogs;
    dialogs.answer = dir.filePath(QStringLiteral("credit.xlsx"));
    ASSERT_TRUE(WriteImportSheet(dialogs.answer, QJsonArray{titles,
                                                            QJsonArray{"C002", "苏州美衣服饰", "=账期!B2"},
                                                            QJsonArray{"IMP-C", "嘉兴丙服饰", "=C4+5"},
                                                            QJsonArray{"IMP-D", "湖州丁服饰", 25}}));

    ASSERT_NO_FATAL_FAILURE(ImportThroughTheList(customers));
    EXPECT_EQ(driver.Messages.front().detail.split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("单元格 C2 的公式没有计算结果，未导入，记录中原有的值保持不变。"),
                           QStringLiteral("(2): "), QStringLiteral("(3): "), QStringLiteral("(4): ")}));
    const QString row = QStringLiteral("select CustomerName || ' ' || IfNull(CreditDays, 'Null') from Customer "
                                       "where CustomerCode='%1'");
    EXPECT_EQ(Query(row.arg(QStringLiteral("C002"))), QStringLiteral("苏州美衣服饰 15"));
    EXPECT_EQ(Query(row.arg(QStringLiteral("IMP-C"))), QStringLiteral("嘉兴丙服饰 30"));
    EXPECT_EQ(Query(row.arg(QStringLiteral("IMP-D"))), QStringLiteral("湖州丁服饰 25"));
}
