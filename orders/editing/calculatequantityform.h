#pragma once
// The quantity calculator of an order's detail quantity cell: a small modal dialog that
// multiplies two or three numbers — boxes times units per box, length times width, or
// length times width times height. The caller sets the starting option, shows it and on OK
// takes ResultQuantity. Built in code when first shown; made for one use and freed after.
#include "platform/dataset/fieldtype.h"

#include <QDialog>
#include <QList>

class QLineEdit;
class QRadioButton;
class TButton;
class TLabel;
class TPanel;

class TfrmCalculateQuantityAssistant final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCalculateQuantityAssistant(QWidget *parent = nullptr);

    TLabel *ResultLabel = nullptr;
    TPanel *MainPanel = nullptr;
    // The option checked when shown (1, 2 or 3); set by the caller before showing.
    int DefaultOptionIndex = 1;
    // The option the user has chosen.
    int OptionIndex = 0;
    // The product, valid after OK.
    TCurrency ResultQuantity;
    bool IsOK = false;
    TButton *btnOK = nullptr;
    TButton *btnCancel = nullptr;

    void FormCreate();
    void FormShow();
    void BuildCalculatorOptions();
    // One radio button (its tag the option) and a labelled number box per factor (their help
    // context the option), at the row's top.
    void AddCalculatorOption(int option, const QStringList &factors, int top);
    void SelectDefaultOption();
    void ProcOptionChange(QObject *sender);
    void ProcEditChange();
    void btnOKClick();

    // The number boxes of an option in their order.
    QList<QLineEdit *> OptionEdits(int option) const;
    QRadioButton *OptionRadioButton(int option) const;

protected:
    void showEvent(QShowEvent *event) override;
};
