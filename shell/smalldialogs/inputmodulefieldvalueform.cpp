/*
 * Asks for one module field's value in a dialog made per call. On its first show with a field set,
 * FormShow asks MakeModuleFieldControl for the field's label and input control on the main panel.
 * It then doubles the label's size and font and moves the control below the label at double
 * height. OK reads the control as text through ReadInputControlValue into InputFieldValue and sets
 * IsOK. InputModuleFieldValue copies that value to the caller only when IsOK is set.
 */
#include "shell/smalldialogs/inputmodulefieldvalueform.h"

#include "foundation/widgets/controlfactory.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/widgets/button.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/smalldialogs/modulefieldinput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <memory>

namespace {
constexpr int InputWidth = 256;
constexpr int StartX = 32;
constexpr int StartY = 16;
} // namespace

TfrmInputModuleFieldValue::TfrmInputModuleFieldValue(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInputModuleFieldValue"));
    setWindowTitle(QStringLiteral("请输入"));
    resize(480, 224);

    pnlBottom = CreatePanel(this, this, 0, 168, 480, 56, TAlign::Bottom);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlMain = CreatePanel(this, this, 0, 0, 480, 168, TAlign::Client);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));

    btnOK = CreateButton(this, pnlBottom, 112, 8, 128, 40, QStringLiteral("OK (Enter)"), QString(),
                         [this](QObject *) { btnOKClick(); }, -1, true);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = CreateButton(this, pnlBottom, 272, 8, 96, 40, QStringLiteral("Cancel (Esc)"), QString(),
                             [this](QObject *) { btnCancelClick(); }, -1, false);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    InitGeneralForm(this);
}

void TfrmInputModuleFieldValue::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmInputModuleFieldValue::FormShow()
{
    IsOK = false;
    btnOK->setImageIndex(16);
    btnOK->setHotImageIndex(17);
    btnCancel->setImageIndex(48);
    btnCancel->setHotImageIndex(49);
    btnCancel->setDisabledImageIndex(50);
    // m_built stops a second show from adding another control. Without a field, only the button
    // images are set.
    if (m_built || !ModuleFieldObject)
        return;
    m_built = true;

    TModuleFieldControlRequest request;
    request.form = this;
    request.panel = pnlMain;
    request.field = ModuleFieldObject;
    request.x = StartX;
    request.y = StartY;
    request.width = InputWidth;
    request.keyCaptions = true;
    request.flow = true;
    InputControl = MakeModuleFieldControl(request);
    if (!InputControl)
        return;

    // The one field of the dialog is shown large.
    if (auto *label = pnlMain->findChild<QLabel *>(MakeLabelName(InputControl->objectName()))) {
        label->setGeometry(label->x(), label->y(), label->width() * 2, label->height() * 2);
        QFont f = label->font();
        // A font set in pixels reports a point size of -1, so its pixel size is doubled instead.
        if (f.pointSize() > 0)
            f.setPointSize(f.pointSize() * 2);
        else
            f.setPixelSize(f.pixelSize() * 2);
        label->setFont(f);
        label->setAlignment(Qt::AlignCenter);
    }
    // The control is moved down by its new height plus 16 to clear the enlarged label. For
    // example, a control 24 high at y 20 becomes 48 high at y 84.
    const int height = InputControl->height() * 2;
    InputControl->setGeometry(InputControl->x(), InputControl->y() + height + 16, InputControl->width(), height);
    // Only plain line edits get the doubled font; button edits, date edits among them, keep
    // theirs.
    if (qobject_cast<QLineEdit *>(InputControl) && !qobject_cast<TButtonEdit *>(InputControl)) {
        QFont f = InputControl->font();
        if (f.pointSize() > 0)
            f.setPointSize(f.pointSize() * 2);
        else
            f.setPixelSize(f.pixelSize() * 2);
        InputControl->setFont(f);
    }
    InputControl->setFocus();
}

QString ReadInputControlValue(const QWidget *control)
{
    if (!control)
        return {};
    // Date edits are button edits too: they are read before the other button edits.
    if (auto *date = qobject_cast<const TDateTimeEditEh *>(control))
        return date->text();
    // Any other button edit yields an empty value even though it is a line edit too. This test
    // must therefore stay ahead of the QLineEdit one.
    if (qobject_cast<const TButtonEdit *>(control))
        return {};
    if (auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    if (auto *check = qobject_cast<const QCheckBox *>(control))
        return check->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
    if (auto *combo = qobject_cast<const QComboBox *>(control))
        return combo->currentText();
    return {};
}

void TfrmInputModuleFieldValue::btnOKClick()
{
    InputFieldValue = ReadInputControlValue(InputControl);
    IsOK = true;
    accept();
}

void TfrmInputModuleFieldValue::btnCancelClick()
{
    reject();
}

bool InputModuleFieldValue(TModuleFieldClass *field, QString &value)
{
    // The dialog belongs to the unique_ptr and is destroyed on return, so each call starts with
    // m_built false and IsOK read before destruction.
    auto form = std::make_unique<TfrmInputModuleFieldValue>();
    form->ModuleFieldObject = field;
    form->exec();
    if (form->IsOK)
        value = form->InputFieldValue;
    return form->IsOK;
}
