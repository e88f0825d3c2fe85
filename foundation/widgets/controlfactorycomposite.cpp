// The factory's composite creators: the OK/Cancel pair, captioned inputs, picture links
// and count badges.
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/translation.h"
#include "platform/widgets/button.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/dbedit.h"
#include "platform/widgets/image.h"
#include "platform/widgets/label.h"
#include "platform/widgets/ownerlist.h"

#include <QComboBox>
#include <QLineEdit>

TButton *CreateOKCancelButtons(QObject *owner, QWidget *parent, int left, int top, const TNotifyEvent &onOK,
                               const TNotifyEvent &onCancel)
{
    // Uses the default OK image 16 and does not hand back the Cancel button.
    return CreateOKCancelButtonsAt(owner, parent, left, top, 16, onOK, onCancel, nullptr);
}

TButton *CreateOKCancelButtonsAt(QObject *owner, QWidget *parent, int left, int top, int okImage,
                                 const TNotifyEvent &onOK, const TNotifyEvent &onCancel, TButton **cancel)
{
    // CancelWidth is 128 * 2 / 3 = 85 in integer arithmetic, and Cancel starts 32 px to the right
    // of OK.
    constexpr int OkWidth = 128, OkHeight = 40, CancelWidth = OkWidth * 2 / 3;
    int cancelLeft = left + OkWidth + 32;
    // The form widens in 8-px steps until Cancel and 64 px to spare fit; the gap between
    // the buttons gives way first, down to 16 px.
    if (auto *form = qobject_cast<QWidget *>(owner)) {
        // Example: left 10 on a 250-px form needs 10 + 160 + 85 + 64 = 319 px. As the form grows
        // to 258, 266 and 274, the gap drops to 24 and then 16. After that only the form grows,
        // until it reaches 306, where 154 + 85 + 64 = 303 fits. An owner that is not a widget is
        // never resized.
        while (form->width() < cancelLeft + CancelWidth + 64) {
            if (cancelLeft - left - OkWidth > 16)
                cancelLeft -= 8;
            form->resize(form->width() + 8, form->height());
        }
    }
    TButton *ok = CreateButton(owner, parent, left, top, OkWidth, OkHeight,
                               TranslateText(QStringLiteral("确定")) + QStringLiteral(" (Enter)"), QString(), onOK,
                               okImage, true);
    // The OK font is raised to 9 points after creation; bold was already passed to CreateButton.
    SetFontSize(ok, 9);
    // Cancel takes OK's height so the two buttons match. It uses image 48 and is not bold.
    TButton *c = CreateButton(owner, parent, cancelLeft, top, CancelWidth, ok->height(),
                              TranslateText(QStringLiteral("取消")) + QStringLiteral(" (Esc)"), QString(), onCancel,
                              48, false);
    // Cancel reaches the caller only through this pointer; the return value is always the OK
    // button.
    if (cancel)
        *cancel = c;
    return ok;
}

TLabel *CreateEditCaptionLabel(QObject *owner, QWidget *parent, int left, int top, int labelWidth, int height,
                               int gap, const QVariant &helpContext, const QString &labelName,
                               const QString &caption, const QString &labelHelpKeyword, TColor fontColor, bool bold,
                               QWidget *input)
{
    // The label is right-aligned so its caption ends next to the input.
    TLabel *label = CreateLabel(owner, parent, left, top, labelWidth, height, caption, labelHelpKeyword,
                                Qt::AlignRight, TNotifyEvent(), bold);
    try {
        // A failed naming is swallowed, and the label keeps working unnamed.
        SetComponentName(label, labelName);
    } catch (...) {
        // as PlaceControl: a clash leaves the label unnamed
    }
    label->setFontColor(ToQColor(fontColor));
    SetHelpContextValue(label, helpContext);
    // Fonts follow the row height. For height 24, the label gets 8 points and a line edit or combo
    // box gets 12. Other inputs keep their font.
    SetFontSize(label, height / 3);
    if (input) {
        // Only x changes: the input moves to left + labelWidth + gap and keeps its y and size. An
        // input can therefore be created at any x and be lined up here.
        input->move(left + labelWidth + gap, input->y());
        if (qobject_cast<QLineEdit *>(input) || qobject_cast<TComboBoxEh *>(input))
            SetFontSize(input, height / 2);
    }
    return label;
}

QLineEdit *CreateLabeledEdit(QObject *owner, QWidget *parent, int left, int top, int labelWidth, int editWidth,
                             int height, int gap, const QVariant &helpContext, const QString &labelName,
                             const QString &editName, const QString &caption, const QString &helpKeyword,
                             const QString &textHint, QChar passwordChar, TColor labelColor, bool numbersOnly,
                             bool readOnly, bool bold, const TKeyEvent &onKeyDown, const QString &text)
{
    // The edit's x here is provisional; CreateEditCaptionLabel moves it next to the label. Because
    // the edit is made first, it precedes the label in the owner's list. The caption also serves
    // as the edit's hint.
    QLineEdit *edit = CreateEditFull(owner, parent, left + 123, top, editWidth, height, helpContext, editName,
                                     helpKeyword, caption, textHint, passwordChar, numbersOnly, readOnly, bold,
                                     onKeyDown, text);
    CreateEditCaptionLabel(owner, parent, left, top, labelWidth, height, gap, helpContext, labelName, caption,
                           QString(), labelColor, bold, edit);
    return edit;
}

TComboBoxEh *CreateLabeledDBComboBoxEh(QObject *owner, QWidget *parent, int left, int top, int labelWidth,
                                       int width, int height, int gap, const QVariant &helpContext,
                                       const QString &caption, const QString &helpKeyword, const QString &textHint,
                                       TColor labelColor, bool bold, const TKeyEvent &onKeyDown)
{
    // textHint is used as both the hint and the text hint. There is no name, selected key or
    // change/refresh handler, and the combo is moved next to the label as the edit is above.
    TComboBoxEh *combo = CreateDBComboBoxEh(owner, parent, left + 123, top, width, height, helpContext, QString(),
                                            helpKeyword, textHint, textHint, onKeyDown, QString(), TNotifyEvent(),
                                            TNotifyEvent());
    CreateEditCaptionLabel(owner, parent, left, top, labelWidth, height, gap, helpContext, QString(), caption,
                           QString(), labelColor, bold, combo);
    return combo;
}

TDBEdit *CreateLabeledDBEdit(QObject *owner, QWidget *parent, int left, int top, int labelWidth, int editWidth,
                             int height, int gap, const QVariant &helpContext, const QString &caption,
                             const QString &fieldName, const QString &helpKeyword, const QString &textHint,
                             QChar passwordChar, TColor labelColor, const TKeyEvent &onKeyDown, TDataSource *source,
                             bool readOnly, bool bold)
{
    // Unlike CreateEditCaptionLabel, this makes the label first and places the edit at its final x
    // directly. The label keeps the 8-point default, and only the edit gets height / 2.
    TLabel *label = CreateLabel(owner, parent, left, top, labelWidth, height, caption, QString(), Qt::AlignRight,
                                TNotifyEvent(), bold);
    try {
        // The label is named "lbl" plus the field name, and a clash is swallowed. The field name
        // also names the edit.
        SetComponentName(label, QStringLiteral("lbl") + fieldName);
    } catch (...) {
    }
    label->setFontColor(ToQColor(labelColor));
    SetHelpContextValue(label, helpContext);
    TDBEdit *edit = CreateDBEdit(owner, parent, left + labelWidth + gap, top, editWidth, height, helpContext,
                                 fieldName, helpKeyword, caption, textHint, passwordChar, onKeyDown, source, readOnly,
                                 bold);
    SetFontSize(edit, height / 2);
    return edit;
}

TLabel *CreateImageWithLabel(QObject *owner, QWidget *parent, int left, int top, int labelWidth, int size,
                             int iconIndex, const QString &caption, const QString &helpKeyword,
                             const QString &imageHint, TColor labelColor, bool bold, const TNotifyEvent &onClick)
{
    // The image is square (size by size), and the label sits 4 px to its right. Both share
    // onClick, so either one triggers the same action. Only the label is returned.
    CreateImageButton(owner, parent, left, top, size, size, helpKeyword, imageHint, true, onClick, iconIndex);
    TLabel *label = CreateLabel(owner, parent, left + size + 4, top, labelWidth, size, caption, helpKeyword,
                                Qt::AlignLeft, onClick, bold);
    label->setFontColor(ToQColor(labelColor));
    return label;
}

TLabel *CreateMarkedLabel(QObject *owner, QWidget *parent, int left, int top, int width, int height,
                          const QString &shapeName, const QString &labelName, const QString &helpKeyword,
                          Qt::Alignment alignment, TColor color, const TNotifyEvent &onClick, bool bold, bool visible,
                          TShape **shape)
{
    // The red pen passed to CreateShape is replaced just after: the ellipse is filled red and its
    // pen is cleared.
    TShape *s = CreateShape(owner, parent, left, top, width, height, shapeName, helpKeyword, TColors::Red,
                            TShapeKind::Ellipse);
    s->setBrushColor(ToQColor(RGBColor(255, 0, 0)));
    s->setPenColor(QColor());
    s->setVisible(visible);
    if (shape)
        *shape = s;
    // The label covers the same rectangle with empty text, which the caller fills in later.
    TLabel *label = CreateLabel(owner, parent, left, top, width, height, QString(), helpKeyword, alignment, onClick,
                                bold);
    label->setFontColor(ToQColor(color));
    try {
        SetComponentName(label, labelName);
    } catch (...) {
    }
    // raise() keeps the label above the shape, which CreateShape lowered.
    label->raise();
    // The visible flag applies to both the shape and the label.
    label->setVisible(visible);
    return label;
}
