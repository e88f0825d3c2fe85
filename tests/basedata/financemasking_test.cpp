// The finance fields of the demo's module rows for an employee without the right to see them
// (张伟, logged in over the real stand-in): the list, the import template view, the recycle
// bin and the workbooks exported from the list and from the template view (read back with
// openpyxl) show none of the purchase prices of the goods or the salary figures of the
// employees; with the right, the same views show them.
#include "tests/basedata/basedatalisttesting.h"

#include "basedata/datarecyclebin.h"
#include "basedata/datarecyclebinform.h"
#include "foundation/recentlog.h"
#include "metadata/datafolders.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/dbgrideh.h"
#include "server/servercallcontext.h"
#include "shell/smalldialogs/showdatagridform.h"
#include "tests/shell/exceltesting.h"
#include "tests/support/openpyxlworkbook.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The records looked at and their finance figures, worked out from the demo's seed: the
// purchase prices (进价) of G001 to G003, the basic salary, social insurance (10.5 %),
// housing fund (12 %) and allowance of 王建国 (0002).
struct TFigures {
    const char *module;
    const char *codeField;
    const char *code;
    std::vector<double> figures;
};
const TFigures Records[] = {
    {"frmGoods", "GoodsCode", "G001", {18}},
    {"frmGoods", "GoodsCode", "G002", {19}},
    {"frmGoods", "GoodsCode", "G003", {42}},
    {"frmEmployee", "EmployeeCode", "0002", {15000, 1575, 1800, 300}},
};

bool IsFigure(QString text, double figure)
{
    bool ok = false;
    const double value = text.remove(u',').trimmed().toDouble(&ok);
    return ok && value == figure;
}

// The texts a grid shows in the row that holds the code somewhere (shown or not): the
// display texts of its visible columns. Empty when no row holds it.
QStringList ShownRow(TDBGridEh *grid, const QString &code)
{
    QAbstractItemModel *model = grid ? grid->model() : nullptr;
    if (!model)
        return {};
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList shown;
        bool found = false;
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString text = model->data(model->index(r, c), Qt::DisplayRole).toString();
            found = found || text == code;
            if (!grid->isColumnHidden(c))
                shown << text;
        }
        if (found)
            return shown;
    }
    return {};
}

// The values of the sheet row that holds the code.
QStringList SheetRow(const QString &fileName, const QString &code)
{
    const QJsonArray sheets = OpenpyxlSheets(fileName);
    if (sheets.isEmpty())
        return {};
    QMap<QString, QStringList> rows; // row number → values
    QString wanted;
    for (const QJsonValue &cell : sheets[0].toObject().value(QStringLiteral("cells")).toArray()) {
        const QJsonObject o = cell.toObject();
        const QString ref = o.value(QStringLiteral("ref")).toString();
        const QString row = ref.section(QRegularExpression(QStringLiteral("[A-Z]+")), 1);
        const QJsonValue value = o.value(QStringLiteral("value"));
        const QString text = value.isDouble() ? QString::number(value.toDouble()) : value.toString();
        rows[row] << text;
        if (text == code)
            wanted = row;
    }
    return wanted.isEmpty() ? QStringList() : rows.value(wanted);
}

class FinanceMasking : public TBaseDataListFixture<1366> {
protected:
    // 张伟: may import and export goods and employees, may not see finance fields.
    virtual int EmployeeNo() const { return 4; }
    void SetUp() override
    {
        TBaseDataListFixture<1366>::SetUp();
        WriteAutoLoginConfig(server->Host(), server->Port(), EmployeeNo(),
                             EmployeeNo() == 1 ? QStringLiteral("admin") : QStringLiteral("1234"));
        WithLaterScreens(); // the import button needs an edit screen to go to
        Start();
        ASSERT_EQ(ctx().Call.CurrentEmployeeNo, EmployeeNo());
        ASSERT_EQ(ctx().State.CanViewFinanceFields, EmployeeNo() == 1);
        ASSERT_TRUE(files.isValid());
    }
    void TearDown() override
    {
        if (QWidget *viewer = ShowDataGridForm())
            viewer->hide();
        if (QWidget *bin = DataRecycleBinForm())
            bin->hide();
        TBaseDataListFixture<1366>::TearDown();
    }

    // The views of one record: what each shows in the record's row.
    struct TViews {
        QStringList list, templateView, bin, listExport, templateExport;
    };
    TViews Look(const TFigures &r)
    {
        TViews v;
        const QString code = QLatin1String(r.code);
        TfrmBaseData *list = Show(QLatin1String(r.module));
        if (!list)
            return v;
        v.list = ShownRow(list->dbgDetail, code);
        TExcelFileRecorder dialogs;
        dialogs.answer = files.filePath(QStringLiteral("list-%1.xlsx").arg(code));
        list->btnExportClick();
        v.listExport = SheetRow(dialogs.answer, code);

        list->btnViewImportTemplateClick();
        TfrmShowDataGrid *viewer = ShowDataGridForm();
        v.templateView = ShownRow(viewer->DataGrid, code);
        dialogs.answer = files.filePath(QStringLiteral("template-%1.xlsx").arg(code));
        viewer->btnExportClick();
        v.templateExport = SheetRow(dialogs.answer, code);
        viewer->hide();

        // The record deleted: its copy in the bin, shown from the list's "回收站" item.
        if (list->dtsBaseData->Locate(QLatin1String(r.codeField), code)) {
            const TModuleClass &m = module(QLatin1String(r.module));
            QFile::remove(GetDataRecycleBinFileName(ctx().Call.UserDatabaseCode, m, DataRecycleBinMasterFile));
            AddToDataRecycleBin(ctx().Metadata, ctx().Call.UserDatabaseCode, m, *list->dtsBaseData);
            QAction item;
            SetHelpContext(&item, m.ModuleNo);
            TDataRecycleBinClass::Show(ctx(), &item);
            v.bin = ShownRow(DataRecycleBinMasterGrid(DataRecycleBinForm()), code);
            DataRecycleBinForm()->hide();
        }
        return v;
    }

    QTemporaryDir files;
};

bool Shows(const QStringList &texts, const std::vector<double> &figures)
{
    for (const QString &t : texts)
        for (double f : figures)
            if (IsFigure(t, f))
                return true;
    return false;
}

} // namespace

TEST_F(FinanceMasking, NoViewOrExportOfTheRowsShowsAFinanceFigureToAnEmployeeWithoutTheRight)
{
    for (const TFigures &r : Records) {
        SCOPED_TRACE(r.code);
        const TViews v = Look(r);
        const std::pair<const char *, const QStringList *> views[] = {
            {"list", &v.list},           {"import template", &v.templateView},  {"recycle bin", &v.bin},
            {"list export", &v.listExport}, {"template export", &v.templateExport},
        };
        for (const auto &[name, shown] : views) {
            SCOPED_TRACE(name);
            ASSERT_FALSE(shown->isEmpty()) << "the record's row is shown";
            EXPECT_FALSE(Shows(*shown, r.figures)) << shown->join(u'|').toStdString();
        }
    }
    EXPECT_TRUE(driver.Messages.empty());
}

// The same views for the administrator, who has the right: the figures are there to be
// masked, so the test above could see them. The server masks by the session's employee, so
// granting the right on the client alone would show nothing.
class FinanceMaskingWithTheRight : public FinanceMasking {
protected:
    int EmployeeNo() const override { return 1; }
};

TEST_F(FinanceMaskingWithTheRight, TheTemplateViewAndTheBinShowTheFigures)
{
    for (const TFigures &r : Records) {
        SCOPED_TRACE(r.code);
        const TViews v = Look(r);
        EXPECT_TRUE(Shows(v.templateView, r.figures)) << v.templateView.join(u'|').toStdString();
        EXPECT_TRUE(Shows(v.templateExport, r.figures)) << v.templateExport.join(u'|').toStdString();
        EXPECT_TRUE(Shows(v.bin, r.figures)) << v.bin.join(u'|').toStdString();
    }
}
