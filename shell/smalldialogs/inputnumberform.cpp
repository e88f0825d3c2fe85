/*
 * Builds the shared number keypad: three labelled edits (reference value, typed value, difference)
 * over a 4×4 key grid and OK/Cancel. Keys rewrite the value edit through ApplyNumberKey, and every
 * text change recomputes the difference as reference minus value. ShowInputNumberDialog fills
 * ReferenceValue, ShowReferenceValue and FieldCaption before exec, and FormShow applies them on
 * each show. OK accepts only text that TextToCurrency parses, storing it in ReturnValue and
 * setting IsOK.
 */
#include "shell/smalldialogs/inputnumberform.h"

#include "foundation/numberfunctions.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/messageroutines.h"
#include "platform/widgets/button.h"
#include "platform/widgets/fixeddialog.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "platform/widgets/sharedform.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/shelltext.h"

#include <QLineEdit>
#include <QPointer>

namespace {

constexpr int KeySize = 64;
constexpr int KeyGap = 8;
constexpr int KeyLeft = 32;
constexpr int EditTop = 16;
constexpr int EditHeight = 32;
constexpr int LabelWidth = 72;
// Indexed by row, then column; the names ButtonKey<row>_<column> and ButtonKeys follow the same
// indexes.
const char16_t *const KeyCaptions[4][4] = {
    {u"1", u"2", u"3", u"X"},
    {u"4", u"5", u"6", u"00"},
    {u"7", u"8", u"9", u"50"},
    {u"-", u"0", u".", u"100"},
};

// The read-only edits show the panel colour, as the panel around them.
void paintAsPanel(QLineEdit *edit)
{
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    edit->setPalette(p);
}

} // namespace

QString ApplyNumberKey(const QString &text, const QString &key)
{
    // The minus sign goes to the front once. For example, "12" becomes "-12", and a second tap
    // leaves "-12".
    if (key == QLatin1String("-"))
        return text.contains(u'-') ? text : QLatin1Char('-') + text;
    // The point is appended only when the text has none: "3" becomes "3.", while "1.5" stays as it
    // is.
    if (key == QLatin1String("."))
        return text.contains(u'.') ? text : text + QLatin1Char('.');
    if (key == QLatin1String("X"))
        return QString();
    // Digits and the "00", "50" and "100" keys append their caption rather than add an amount: "3"
    // with "50" gives "350".
    return text + key;
}

TfrmInputNumber::TfrmInputNumber(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInputNumber"));
    resize(400, 480);
    pnlMain = CreatePanel(this, this, 0, 0, 400, 480, TAlign::Client);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));

    // keysRight = 32 + 4×64 + 3×8 = 312, editLeft = 32 + 72 + 8 = 112, so each edit is 200 wide
    // and ends at the keypad's right edge.
    const int keysRight = KeyLeft + 4 * KeySize + 3 * KeyGap;
    const int editLeft = KeyLeft + LabelWidth + KeyGap;
    const int editWidth = keysRight - editLeft;
    // Return or Enter in any of the three edits runs the same check as the OK button.
    const TKeyEvent enterRunsOK = [this](QObject *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            key = 0;
            btnOKClick();
        }
    };
    auto labelledEdit = [&](int top, const QString &labelName, const QString &caption, const QString &editName,
                            bool readOnly, TLabel *&label) {
        label = CreateLabel(this, pnlMain, KeyLeft, top, LabelWidth, EditHeight, caption, QString(), Qt::AlignRight,
                            TNotifyEvent(), false);
        label->setObjectName(labelName);
        QLineEdit *edit = CreateEdit(this, pnlMain, editLeft, top, editWidth, EditHeight, 0, editName, QString(),
                                     QString(), QString(), false, readOnly, true, enterRunsOK, QString());
        SetFontSize(edit, 14);
        if (readOnly)
            paintAsPanel(edit);
        return edit;
    };
    // Rows are stacked 40 apart (EditHeight + KeyGap): the edits at 16, 56 and 96, and the keypad
    // from 136.
    int top = EditTop;
    edtReferenceValue = labelledEdit(top, QStringLiteral("lblReferenceValueCaption"), QStringLiteral("参考值"),
                                     QStringLiteral("edtReferenceValue"), true, lblReferenceValueCaption);
    top += EditHeight + KeyGap;
    edtValue = labelledEdit(top, QStringLiteral("lblValue"), QStringLiteral("输入"), QStringLiteral("edtValue"), false,
                            lblValue);
    top += EditHeight + KeyGap;
    edtDiffValue = labelledEdit(top, QStringLiteral("lblDiffValueCaption"), QStringLiteral("差额"),
                                QStringLiteral("edtDiffValue"), true, lblDiffValueCaption);
    top += EditHeight + KeyGap;
    // Connected after all three edits exist, because valueChanged writes the difference edit.
    connect(edtValue, &QLineEdit::textChanged, this, [this] { valueChanged(); });

    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QString caption = QString::fromUtf16(KeyCaptions[row][column]);
            TButton *key = CreateButton(this, pnlMain, KeyLeft + column * (KeySize + KeyGap),
                                        top + row * (KeySize + KeyGap), KeySize, KeySize, caption, QString(),
                                        [this](QObject *sender) { NumberButtonClick(sender); }, -1, true);
            key->setObjectName(QStringLiteral("ButtonKey%1_%2").arg(row).arg(column));
            key->setFocusPolicy(Qt::NoFocus); // the value edit keeps the focus while keys are tapped
            // Font size shrinks with caption length: 64 / 2 = 32 for one character, 21 for "00"
            // and 16 for "100".
            SetFontSize(key, KeySize / (int(caption.size()) + 1));
            ButtonKeys[row][column] = key;
        }
    }
    // buttonsTop = 136 + 4×64 + 3×8 + 8 = 424, one gap below the last key row.
    const int buttonsTop = top + 4 * KeySize + 3 * KeyGap + KeyGap;

    // OK and Cancel end at the keypad's right edge.
    TButton *cancel = nullptr;
    btnOK = CreateOKCancelButtonsAt(this, pnlMain, 0, buttonsTop, 16, [this](QObject *) { btnOKClick(); },
                                    [this](QObject *) { reject(); }, &cancel);
    btnCancel = cancel;
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // The buttons are made at x 0, so shift is the distance that brings Cancel's right edge to
    // 312.
    const int shift = keysRight - (btnCancel->x() + btnCancel->width());
    btnOK->move(btnOK->x() + shift, btnOK->y());
    btnCancel->move(btnCancel->x() + shift, btnCancel->y());

    // The dialog is fixed to 8 px past Cancel's right and bottom edges.
    SetFixedDialogSize(this, btnCancel->x() + btnCancel->width() + 8,
                       btnCancel->y() + btnCancel->height() + 8);
    InitGeneralForm(this);
}

void TfrmInputNumber::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmInputNumber::FormShow()
{
    IsOK = false;
    setWindowTitle(Tx(u"输入") + QStringLiteral("【") + FieldCaption + QStringLiteral("】"));
    // The reference and difference rows show or hide together; the value row always shows.
    for (QWidget *w : std::initializer_list<QWidget *>{lblReferenceValueCaption, edtReferenceValue,
                                                       lblDiffValueCaption, edtDiffValue})
        w->setVisible(ShowReferenceValue);
    edtReferenceValue->setText(ReferenceValue.toString());
    lblValue->setText(FieldCaption);
    // With a reference, the value starts equal to it, so the difference starts from reference
    // minus itself.
    edtValue->setText(ShowReferenceValue ? ReferenceValue.toString() : QString());
    valueChanged();
    edtValue->setFocus();
}

void TfrmInputNumber::NumberButtonClick(QObject *sender)
{
    auto *key = qobject_cast<TButton *>(sender);
    if (!key)
        return;
    edtValue->setText(ApplyNumberKey(edtValue->text(), key->text()));
}

void TfrmInputNumber::valueChanged()
{
    // Text that does not parse, such as "" or "-", counts as a default TCurrency, so the
    // difference still updates while typing.
    const TCurrency value = TextToCurrency(edtValue->text()).value_or(TCurrency{});
    // The difference is computed on raw values as reference minus value: reference 100 and value
    // 30 give 70.
    edtDiffValue->setText(TCurrency::fromRaw(ReferenceValue.raw - value.raw).toString());
}

void TfrmInputNumber::btnOKClick()
{
    // Unparsable text shows a floating message and leaves the dialog open with IsOK false.
    const std::optional<TCurrency> value = TextToCurrency(edtValue->text());
    if (!value) {
        ShowFloatMessage(Tx(u"该数据是无效的。"));
        return;
    }
    ReturnValue = *value;
    IsOK = true;
    accept();
}

static TSharedForm<TfrmInputNumber> inputNumberForm;

TfrmInputNumber *InputNumberForm()
{
    return inputNumberForm.Get();
}

void FreeInputNumberForm()
{
    inputNumberForm.Free();
}

// The fields must be set before exec, because FormShow reads them when the dialog is shown.
bool ShowInputNumberDialog(bool showReference, const QString &caption, TCurrency &amount, TCurrency referenceValue)
{
    TfrmInputNumber *form = InputNumberForm();
    form->ReferenceValue = referenceValue;
    form->ShowReferenceValue = showReference;
    form->FieldCaption = caption;
    form->exec();
    if (form->IsOK)
        amount = form->ReturnValue;
    return form->IsOK;
}
