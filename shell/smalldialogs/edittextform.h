#pragma once
// The long-text dialog: shows a text to read or to edit. Callers set TextContent and
// TextContentReadOnly, show it modally and read IsOK and TextContent. One shared instance
// made at start-up.
#include <QDialog>

class QPlainTextEdit;
class TButton;
class TPanel;

class TfrmEditText final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditText(QWidget *parent = nullptr);

    TPanel *pnlBottom = nullptr;
    QPlainTextEdit *TextContentMemo = nullptr;
    TButton *btnOK = nullptr;
    TButton *btnCancel = nullptr;
    QString TextContent;
    bool TextContentReadOnly = false;
    bool IsOK = false;

    void FormShow();
    // Only a shown and enabled OK takes the text.
    void btnOKClick();
    // Copies the memo's selection to the clipboard.
    void btnCopyClick();

protected:
    void showEvent(QShowEvent *event) override;
};

// The shared dialog ("frmEditText"), made on first use.
TfrmEditText *EditTextForm();
void FreeEditTextForm();
