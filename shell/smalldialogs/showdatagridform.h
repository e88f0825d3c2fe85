#pragma once
// The read-only data-grid viewer: a data set under the captions of its module fields, with
// an export to a workbook. One shared instance made at start-up. Shown without a modal
// loop it holds its own copy of the rows; shown modally it shows the caller's data set and
// a double click on a row chooses that row.
#include <QDialog>
#include <functional>
#include <vector>

class TButton;
class TClientDataSet;
class TDataSource;
class TDBGridEh;
class TPanel;
struct TModuleFieldClass;

class TfrmShowDataGrid final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmShowDataGrid(QWidget *parent = nullptr);

    TPanel *OperatingPanel = nullptr;
    TButton *btnExport = nullptr;
    TClientDataSet *DatasetBase = nullptr; // the viewer's own copy, freed with it
    TDataSource *DataSource = nullptr;
    TDBGridEh *DataGrid = nullptr;
    bool IsOk = false;

    // Caption, columns from the fields and a size that fits the columns and the rows of the
    // data set the grid shows; a list too long for the main window starts at the top of
    // the screen, as high as the main window less 40.
    void Prepare(const std::vector<TModuleFieldClass *> &fields, const QString &caption);
    void btnExportClick();

protected:
    void showEvent(QShowEvent *event) override;
};

// The shared viewer ("frmShowDataGrid"), made on first use.
TfrmShowDataGrid *ShowDataGridForm();
void FreeShowDataGridForm();

// A read-only copy of the data set, shown without a modal loop. The grid's columns keep the
// fields: they must outlive the shown list (registry fields do). beforeShow, when given, gets
// the copy and the grid once the columns are made and before anything is shown (the caller
// masks the finance fields of a module's rows there).
void ShowDataGrid(const std::vector<TModuleFieldClass *> &fields, const TClientDataSet &dataSet,
                  const QString &caption,
                  const std::function<void(TClientDataSet &rows, TDBGridEh &grid)> &beforeShow = {});
// The data set itself, modally; true when a row was chosen by a double click (the data
// set's cursor then stands on it).
bool ShowDataGridModal(const std::vector<TModuleFieldClass *> &fields, TClientDataSet &dataSet,
                       const QString &caption);

// The main window's height as sized to the work area; the work area's height before the
// main window exists.
int MainFormHeightForDialogs();
