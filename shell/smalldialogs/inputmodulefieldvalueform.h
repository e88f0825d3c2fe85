#pragma once
// The dialog that asks for the value of one module field: the field's caption, large, over
// its input control. Made per use by InputModuleFieldValue.
#include <QDialog>

class TButton;
class TPanel;
struct TModuleFieldClass;

class TfrmInputModuleFieldValue final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInputModuleFieldValue(QWidget *parent = nullptr);

    TPanel *pnlMain = nullptr;
    TPanel *pnlBottom = nullptr;
    TButton *btnOK = nullptr;
    TButton *btnCancel = nullptr;

    TModuleFieldClass *ModuleFieldObject = nullptr;
    QWidget *InputControl = nullptr;
    bool IsOK = false;
    QString InputFieldValue;

    // Builds the field's control (once) and enlarges it and its caption.
    void FormShow();
    void btnOKClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_built = false;
};

// The value the input control holds as text: a plain edit's text, "True" or "False" for a
// check box, the shown text of a combo or date edit; empty for any other control.
QString ReadInputControlValue(const QWidget *control);

// Asks for the field's value in a dialog of its own; true with the value when confirmed.
bool InputModuleFieldValue(TModuleFieldClass *field, QString &value);
