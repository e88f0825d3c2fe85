#pragma once
// The small dialog that asks for the production date of a goods item with a shelf life:
// two linked date pickers (production and expiration, always the shelf life apart) and a
// disabled track bar showing how many days of the shelf life have passed by the server
// clock. One instance is made on first use and kept.
#include <QDate>
#include <QDialog>

class QDateEdit;
class QSlider;
class TAppContext;
class TButton;
class TLabel;
class TPanel;

class TfrmInputProductionDate final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInputProductionDate(QWidget *parent = nullptr);

    TPanel *pnlBottom = nullptr;
    TButton *btnOK = nullptr;
    TButton *btnCancel = nullptr;
    TLabel *Label1 = nullptr;
    TLabel *lblShelfLifeDays = nullptr;
    TLabel *Label3 = nullptr;
    QDateEdit *dtpProductionDate = nullptr;
    QDateEdit *dtpExpirationDate = nullptr;
    TLabel *Label4 = nullptr;
    QSlider *TrackBar1 = nullptr;

    // Set by the caller before showing.
    int ShelfLifeDays = 0;
    // False at every show, true when the user confirms.
    bool IsOK = false;

    void FormShow();
    // key: the key pressed; 0 when the dialog took it.
    void FormKeyDown(int &key);
    void btnOKClick();
    void btnCancelClick();
    void dtpProductionDateChange();
    void dtpExpirationDateChange();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void UpdateTrackBar();
};

// The kept dialog when it has been made, else null.
TfrmInputProductionDate *ExistingInputProductionDateForm();
void FreeInputProductionDateForm();

// True with the production date when the user confirmed; false with an invalid date when
// the dialog was closed otherwise.
bool InputProductionDate(TAppContext &context, int shelfLifeDays, QDate &productionDate);
