/*
 * Provides a read-only grid viewer kept as one shared instance. ShowDataGrid copies the caller's
 * rows into the viewer's own DatasetBase and shows it without a modal loop. ShowDataGridModal
 * instead points the data source at the caller's data set, runs exec, and then points it back at
 * DatasetBase. Both call Prepare, which builds columns from the module fields and sizes and places
 * the window from the column widths and the row count. IsOk is cleared on each show and set only
 * by a double click.
 */
#include "shell/smalldialogs/showdatagridform.h"

#include "foundation/datasetfunctions.h"
#include "foundation/widgets/controlfactory.h"
#include "platform/dataset/clientdataset.h"
#include "platform/widgets/button.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/panel.h"
#include "platform/widgets/sharedform.h"
#include "shell/excel/excelgridexport.h"
#include "shell/grids/modulegrid.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/mainwindow/mainwindow.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace {
// With the 32-pixel export button, (40-32)/2 puts it 4 pixels down the panel.
constexpr int PanelHeight = 40;
} // namespace

int MainFormHeightForDialogs()
{
    // The main window's recorded height comes first, then the screen's available height, and 0
    // when neither exists.
    if (auto *main = qobject_cast<TfrmMain *>(FindMainForm()); main && main->MainFormHeight > 0)
        return main->MainFormHeight;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry().height();
    return 0;
}

TfrmShowDataGrid::TfrmShowDataGrid(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmShowDataGrid"));
    resize(640, 480);
    OperatingPanel = CreatePanel(this, this, 0, 0, 640, PanelHeight, TAlign::Top);
    OperatingPanel->setObjectName(QStringLiteral("OperatingPanel"));
    btnExport = CreateButton(this, OperatingPanel, 40, (PanelHeight - 32) / 2, 80, 32, QStringLiteral("导出"),
                             QString(), [this](QObject *) { btnExportClick(); }, 36, false);
    btnExport->setObjectName(QStringLiteral("btnExport"));

    CreateClientDataSetWithSource(this, DataSource, DatasetBase);
    // The grid starts under the panel, and client alignment then fills whatever room the
    // top-aligned panel leaves.
    DataGrid = CreateDBGridEh(this, this, 0, PanelHeight, 640, 480 - PanelHeight, DataSource);
    DataGrid->setObjectName(QStringLiteral("DataGrid"));
    SetControlAlign(DataGrid, TAlign::Client);
    DataGrid->setReadOnly(true);
    // The double click sets IsOk before accept() hides the dialog, so ShowDataGridModal sees true
    // after exec returns.
    connect(DataGrid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &) {
        IsOk = true;
        accept();
    });
    InitGeneralForm(this);
}

void TfrmShowDataGrid::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Cleared on every show so an earlier double click is not reported again.
    IsOk = false;
}

void TfrmShowDataGrid::Prepare(const std::vector<TModuleFieldClass *> &fields, const QString &caption)
{
    setWindowTitle(caption);
    AddGridColumnsFromModuleFields(DataGrid, fields);
    DataGrid->setReadOnly(true);
    const TClientDataSet *shown = DataSource->dataSet();
    // A missing or inactive data set counts as no rows, which gives the panel plus 80 pixels of
    // height.
    const int records = shown && shown->Active() ? shown->RecordCount() : 0;
    const int width = GetGridColumnsRight(DataGrid) + 32;
    // Example: 10 rows of 24 pixels give 240+40+80 = 360. If the main window is 700 high, the
    // limit is 660 and the window is centred. 30 rows give 840, so it is cut to 660 and placed at
    // the top.
    const int wanted = records * DataGrid->rowHeight() + OperatingPanel->height() + 80;
    const int limit = MainFormHeightForDialogs() - 40;
    // Without a screen the fallback area starts at 0,0 and is exactly the window's size, so both
    // offsets come to zero.
    const QRect area = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                        : QRect(0, 0, width, wanted);
    if (wanted > limit) {
        resize(width, limit);
        move(area.left() + (area.width() - width) / 2, area.top());
    } else {
        resize(width, wanted);
        move(area.left() + (area.width() - width) / 2, area.top() + (area.height() - wanted) / 2);
    }
}

void TfrmShowDataGrid::btnExportClick()
{
    // The file is named from the caption that Prepare set as the window title.
    ExportGridToExcel(*DataGrid, windowTitle());
}

static TSharedForm<TfrmShowDataGrid> showDataGridForm;

TfrmShowDataGrid *ShowDataGridForm()
{
    return showDataGridForm.Get();
}

void FreeShowDataGridForm()
{
    showDataGridForm.Free();
}

void ShowDataGrid(const std::vector<TModuleFieldClass *> &fields, const TClientDataSet &dataSet,
                  const QString &caption, const std::function<void(TClientDataSet &, TDBGridEh &)> &beforeShow)
{
    TfrmShowDataGrid *form = ShowDataGridForm();
    // The source is switched to the viewer's own copy first, so the copy and the grid both work on
    // DatasetBase.
    form->DataSource->setDataSet(form->DatasetBase);
    CopyDataSetWith(dataSet, *form->DatasetBase);
    form->Prepare(fields, caption);
    // beforeShow runs after Prepare so the columns already exist, and before show() so changes are
    // in place when the window appears.
    if (beforeShow)
        beforeShow(*form->DatasetBase, *form->DataGrid);
    // There is no modal loop, so this returns at once while the viewer stays up.
    form->show();
    form->raise();
    form->activateWindow();
}

bool ShowDataGridModal(const std::vector<TModuleFieldClass *> &fields, TClientDataSet &dataSet,
                       const QString &caption)
{
    TfrmShowDataGrid *form = ShowDataGridForm();
    // The caller's own data set is shown, so a row chosen by double click leaves that set's cursor
    // on it.
    form->DataSource->setDataSet(&dataSet);
    form->Prepare(fields, caption);
    form->exec();
    // The viewer outlives the caller's data set: it goes back to its own copy.
    if (form->DataSource)
        form->DataSource->setDataSet(form->DatasetBase);
    return form->IsOk;
}
