#pragma once
// The shared cross-table dialog: one instance for the whole program, made by the start-up
// and filled on every show from the data set and the key and value fields its caller set.
#include <QDialog>
#include <QString>

class QTableView;
class TClientDataSet;
class TCrossTableModel;
class TPanel;

class TfrmShowTable final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmShowTable(QWidget *parent = nullptr);

    TPanel *Panel4 = nullptr;
    // The string grid: row 0 and column 0 are its fixed title row and column.
    QTableView *StringGrid1 = nullptr;
    TCrossTableModel *GridCells = nullptr;
    QString FormBaseCaption;
    // Set by the caller before each show.
    TClientDataSet *TableData = nullptr;
    QString TableKeyFieldName_Left;
    QString TableKeyFieldName_Top;
    QString QuantityFieldName;
    QString QuantityFieldCaption;

    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
};

// The shared dialog, made when missing (a window of the main window when there is one).
TfrmShowTable *ShowTableForm();
// The shared dialog when it exists, else null.
TfrmShowTable *ExistingShowTableForm();
void FreeShowTableForm();
