#pragma once
// The on-screen number keypad: a value typed or tapped in, optionally beside a reference
// value with the difference kept up to date. One shared instance made at start-up.
#include "platform/dataset/fieldtype.h"

#include <QDialog>

class QLineEdit;
class TButton;
class TLabel;
class TPanel;

class TfrmInputNumber final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInputNumber(QWidget *parent = nullptr);

    TCurrency ReferenceValue;
    bool ShowReferenceValue = false;
    QString FieldCaption;
    bool IsOK = false;
    TCurrency ReturnValue;

    TPanel *pnlMain = nullptr;
    TLabel *lblReferenceValueCaption = nullptr;
    QLineEdit *edtReferenceValue = nullptr;
    TLabel *lblValue = nullptr;
    QLineEdit *edtValue = nullptr;
    TLabel *lblDiffValueCaption = nullptr;
    QLineEdit *edtDiffValue = nullptr;
    TButton *btnOK = nullptr;
    TButton *btnCancel = nullptr;
    // The keys by row and column ("ButtonKey<row>_<column>").
    TButton *ButtonKeys[4][4] = {};

    void FormShow();
    void NumberButtonClick(QObject *sender);
    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void valueChanged();
};

// The value text after one key of the keypad: "-" leads once, "." appears once, "X" empties,
// any other key appends its caption.
QString ApplyNumberKey(const QString &text, const QString &key);

// The shared keypad ("frmInputNumber"), made on first use.
TfrmInputNumber *InputNumberForm();
void FreeInputNumberForm();

// Runs the shared keypad captioned with the field's caption; true with the amount when
// confirmed (the amount is left as it was otherwise).
bool ShowInputNumberDialog(bool showReference, const QString &caption, TCurrency &amount, TCurrency referenceValue);
