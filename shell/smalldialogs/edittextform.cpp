/*
 * Builds the shared long-text dialog: a memo over a bottom panel holding OK and Cancel. On each
 * show, FormShow loads TextContent into the memo, applies TextContentReadOnly to the memo and to
 * OK's visibility, and clears IsOK. OK copies the memo back into TextContent and sets IsOK before
 * accepting; Cancel only rejects. The one instance is kept by a TSharedForm and reached through
 * EditTextForm.
 */
#include "shell/smalldialogs/edittextform.h"

#include "foundation/widgets/controlfactory.h"
#include "platform/widgets/button.h"
#include "platform/widgets/panel.h"
#include "platform/widgets/sharedform.h"
#include "shell/mainwindow/generalformobject.h"

#include <QPlainTextEdit>
#include <QPointer>

namespace {
constexpr int FormWidth = 640;
constexpr int FormHeight = 400;
} // namespace

TfrmEditText::TfrmEditText(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEditText"));
    setWindowTitle(QStringLiteral("详细内容"));
    resize(FormWidth, FormHeight);

    pnlBottom = CreatePanel(this, this, 0, FormHeight - 48, FormWidth, 48, TAlign::Bottom);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    TButton *cancel = nullptr;
    btnOK = CreateOKCancelButtonsAt(this, pnlBottom, (FormWidth - 96) / 2, 4, 16, [this](QObject *) { btnOKClick(); },
                                    [this](QObject *) { reject(); }, &cancel);
    btnCancel = cancel;
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // The panel stands 8 px higher than the buttons.
    pnlBottom->setFixedHeight(btnOK->height() + 8);

    // The memo's height uses the panel's fixed height, so the panel must be sized from the buttons
    // first.
    TextContentMemo = CreateMemo(this, this, 0, 0, FormWidth, FormHeight - pnlBottom->height(), 0, false);
    TextContentMemo->setObjectName(QStringLiteral("TextContentMemo"));
    SetControlAlign(TextContentMemo, TAlign::Client);
    SetFontSize(TextContentMemo, 12);

    InitGeneralForm(this);
}

void TfrmEditText::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmEditText::FormShow()
{
    TextContentMemo->setPlainText(TextContent);
    TextContentMemo->setReadOnly(TextContentReadOnly);
    btnOK->setVisible(!TextContentReadOnly);
    // The instance is shared between callers, so a confirmation from an earlier use must not carry
    // over.
    IsOK = false;
}

void TfrmEditText::btnOKClick()
{
    if (btnOK->isHidden() || !btnOK->isEnabled())
        return;
    TextContent = TextContentMemo->toPlainText();
    IsOK = true;
    accept();
}

void TfrmEditText::btnCopyClick()
{
    TextContentMemo->copy();
}

static TSharedForm<TfrmEditText> editTextForm;

TfrmEditText *EditTextForm()
{
    return editTextForm.Get();
}

void FreeEditTextForm()
{
    editTextForm.Free();
}
