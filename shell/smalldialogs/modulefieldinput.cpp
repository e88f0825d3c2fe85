/*
 * Makes the caption label and input control of one module field. MakeModuleFieldControl calls the
 * maker stored in a function-local static when one is set, otherwise the plain builder here. The
 * plain builder steps the position, places a right-aligned caption label, then the input control
 * chosen by the field's control type code. Label and input share the field's help context.
 */
#include "shell/smalldialogs/modulefieldinput.h"

#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/translation.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/image.h"
#include "platform/widgets/label.h"
#include "platform/widgets/radiogroup.h"
#include "shell/fieldcontrols/fieldcontrolnames.h"

#include <QLineEdit>

namespace {

constexpr int LabelWidth = 128;
constexpr int ControlHeight = 24;
constexpr int RowStep = ControlHeight + 4;

// A function-local static is created on first call, so setting a maker does not depend on the
// order in which file statics are initialised.
TModuleFieldControlMaker &makerSlot()
{
    static TModuleFieldControlMaker maker;
    return maker;
}

// The position step of a flowing panel: a field that would pass the right edge starts a
// new row; every field keeps 8 px from its left neighbour.
void nextPosition(const QWidget *panel, bool flow, int width, int &x, int &y)
{
    if (flow) {
        // For example, with a panel 480 wide, x 300 and width 256: 300 + 8 + 128 + 256 = 692 >
        // 480, so x becomes 0, y grows by 28, and x ends at 8.
        if (panel && x + 8 + LabelWidth + width > panel->width()) {
            x = 0;
            y += RowStep;
        }
    } else {
        y += 4;
    }
    x += 8;
}

bool isTextKind(const QString &type)
{
    return type == QLatin1String("Text") || type == QLatin1String("IntText") || type == QLatin1String("PasswordText");
}

} // namespace

void SetModuleFieldControlMaker(TModuleFieldControlMaker maker)
{
    makerSlot() = std::move(maker);
}

QWidget *MakeModuleFieldControl(const TModuleFieldControlRequest &request)
{
    // An empty std::function tests false, so setting an empty maker falls back to the plain
    // builder.
    if (const TModuleFieldControlMaker &maker = makerSlot())
        return maker(request);
    return CreatePlainModuleFieldControl(request);
}

QString ModuleFieldInputControlName(const TModuleFieldClass &field)
{
    return GetModuleFieldControlName(field, QString());
}

QWidget *CreatePlainModuleFieldControl(const TModuleFieldControlRequest &request)
{
    TModuleFieldClass *field = request.field;
    // With no control type, neither label nor input is made.
    if (!field || field->ControlTypeCode.isEmpty())
        return nullptr;
    const QString type = field->ControlTypeCode;
    const QString name = ModuleFieldInputControlName(*field);
    const QVariant context = HelpObject(field);
    const QString hint = TranslateText(field->Hint.isEmpty() ? field->FieldCaption : field->Hint);
    // Only text kinds and pop-up boxes pass the field's OperatorTypeCode as key text, and only
    // when the request asks for key captions.
    const bool keyed = request.keyCaptions && (isTextKind(type) || type == QLatin1String("PopUpBox"));
    const QString keyText = keyed ? field->OperatorTypeCode : QString();
    const int w = request.width;
    int x = request.x, y = request.y;
    // The step runs before anything is placed, so request.x and request.y are the position before
    // the step.
    nextPosition(request.panel, request.flow, w, x, y);

    const QString caption = TranslateText(field->FieldCaption);
    TLabel *label = CreateLabel(request.form, request.panel, x, y, LabelWidth, ControlHeight, caption, field->FieldName,
                                Qt::AlignRight, TNotifyEvent(), field->BoldFlag);
    label->setObjectName(MakeLabelName(name));
    SetHelpContextValue(label, context);
    // The input starts 132 px (LabelWidth + 4) right of the label's left edge.
    x += LabelWidth + 4;

    QWidget *input = nullptr;
    if (isTextKind(type)) {
        input = CreateEditFull(request.form, request.panel, x, y, w, ControlHeight, context, name, field->FieldName,
                               keyText, keyText, GetPasswordChar(type == QLatin1String("PasswordText")),
                               type == QLatin1String("IntText"), false, field->BoldFlag, TKeyEvent(),
                               field->DefaultValue);
    } else if (type == QLatin1String("DateBox")) {
        input = CreateDBDateEdit(request.form, request.panel, x, y, w, ControlHeight, context, name, field->FieldName,
                                 hint, QString(), TKeyEvent(),
                                 field->FieldDataTypeCode.compare(QLatin1String("datetime"), Qt::CaseInsensitive) == 0);
    } else if (type == QLatin1String("ComboBox") || type == QLatin1String("CheckBox")) {
        TComboBoxEh *combo =
            CreateDBComboBoxEh(request.form, request.panel, x, y, w, ControlHeight, context, name, field->FieldName,
                               hint, QString(), TKeyEvent(), field->DefaultValue, TNotifyEvent(), TNotifyEvent());
        // A yes/no field without a pick list still offers its two answers.
        if (type == QLatin1String("CheckBox") && combo->count() == 0) {
            combo->addKeyedItem(TranslateText(QStringLiteral("否")), QStringLiteral("0"));
            combo->addKeyedItem(TranslateText(QStringLiteral("是")), QStringLiteral("1"));
            combo->setCurrentIndex(-1);
            if (!field->DefaultValue.isEmpty())
                combo->selectKey(field->DefaultValue);
        }
        input = combo;
    } else if (type == QLatin1String("PopUpBox") || type == QLatin1String("ColorBox")) {
        input = CreateButtonEdit(request.form, request.panel, x, y, w, ControlHeight, context, name, field->FieldName,
                                 keyText, keyText, TKeyEvent(), TNotifyEvent());
    } else if (type == QLatin1String("RadioButton")) {
        input = CreateRadioGroup(request.form, request.panel, x, y, w, ControlHeight, context, name, field->FieldName,
                                 hint);
    } else if (type == QLatin1String("Image")) {
        // The image is a fixed 32×32 regardless of width, and it gets its name and help context
        // here.
        input = CreateImage(request.form, request.panel, x, y, 32, 32, field->FieldName, hint);
        input->setObjectName(name);
        SetHelpContextValue(input, context);
    }
    // For an unknown type the label is already placed and null is returned.
    return input;
}
