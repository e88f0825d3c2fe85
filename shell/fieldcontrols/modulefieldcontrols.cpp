/*
 * Builds the caption labels and input controls of module fields at run time and lays them out on a
 * panel. CreateModuleFieldControlsEx filters a table's registered fields and hands each one to
 * CreateModuleFieldControl. That function steps the shared position with NextFieldControlPosition,
 * makes the caption through a TFieldBuild bundle, then dispatches on the control type to a helper
 * that makes the input. The caller owns x, y and the key counter and passes them by reference, so
 * each call continues where the previous one stopped. A data source means edit mode and no source
 * means search mode; handlers into upper screens are seams looked up only when they fire.
 */
#include "shell/fieldcontrols/modulefieldcontrols.h"

#include "foundation/stringfunctions.h"
#include "foundation/widgets/baseimage.h"
#include "foundation/widgets/colorpalette.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/datetimecontrol.h"
#include "foundation/widgets/formhotkeys.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/quickselectdate.h"
#include "foundation/widgets/translation.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/dbbuttonedit.h"
#include "platform/widgets/dbcheckbox.h"
#include "platform/widgets/dbcomboboxeh.h"
#include "platform/widgets/dbdatetimeediteh.h"
#include "platform/widgets/dbedit.h"
#include "platform/widgets/dbimage.h"
#include "platform/widgets/dbradiogroup.h"
#include "platform/widgets/label.h"
#include "platform/widgets/ownerlist.h"
#include "platform/widgets/radiogroup.h"
#include "shell/appcontext.h"
#include "shell/fieldcontrols/fieldcontrolevents.h"
#include "shell/fieldcontrols/fieldcontrolnames.h"
#include "shell/fieldcontrols/fieldcontrolseams.h"
#include "shell/layout/layouthelpers.h"
#include "shell/layout/valuelists.h"
#include "shell/shelltext.h"
#include "shell/smalldialogs/editcontrolclass.h"
#include "shell/smalldialogs/modulefieldinput.h"

#include <QLineEdit>

namespace {

// Column width of a column-mode panel beyond the input width: label, gaps and margin.
constexpr int ColumnExtra = 140;
// Icon of the quick date-range button of a "to" date edit.
constexpr int QuickDateRangeIcon = 157;

// The three control types that are built as line edits by textControls; PopUpBox also takes key
// captions but has its own builder.
bool isTextKind(const QString &type)
{
    return type == QLatin1String("Text") || type == QLatin1String("IntText") || type == QLatin1String("PasswordText");
}

// An unset predicate counts as false, so a screen that installed no test is treated as neither a
// base form nor an order form.
bool formIs(const std::function<bool(const QWidget *)> &test, const QWidget *form)
{
    return test && test(form);
}

// A label's name; a clash is reported as the factory reports one and leaves it unnamed.
void nameComponent(QObject *component, const QString &name)
{
    try {
        SetComponentName(component, name);
    } catch (...) {
        // The exception is swallowed after the message, so building goes on and the component
        // simply keeps no name.
        ShowErrorMessage(name + QStringLiteral(" ") + LineSeparator, QString());
    }
}

TColor captionColour(const TModuleFieldClass &field, bool editMode)
{
    // Caption colours only carry meaning in edit mode, and read-only is tested first: a field that
    // is both read-only and required shows grey, not red.
    if (editMode && field.ReadOnlyFlag)
        return RGBColor(128, 128, 128);
    if (editMode && field.RequiredFlag)
        return TColors::Red;
    return TColors::WindowText;
}

// A caption that opens something: underlined, its lightened colour shown while the
// pointer is over it.
void makeLinkLabel(TLabel *label, const TNotifyEvent &onClick)
{
    SetOnClick(label, onClick);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    label->setCursor(Qt::PointingHandCursor);
    // The shade is LightenColorTimes applied 4 times to the palette's window-text colour as it
    // stands when this runs.
    const TColor fontColour = FromQColor(label->palette().color(QPalette::WindowText));
    label->setBackgroundColor(ToQColor(LightenColorTimes(fontColour, 4)));
    SetOnMouseEnterLeave(label, TModuleFormControlEvent::CaptionControlOnMouseEnter,
                         TModuleFormControlEvent::CaptionControlOnMouseLeave);
}

// Per-field arguments shared by the builders below. It holds references (context, prefix,
// onKeyDown), so it must not outlive the CreateModuleFieldControl call that makes it.
struct TFieldBuild {
    TAppContext &context;
    QWidget *form;
    QWidget *panel;
    TDataSource *source;
    const QString &prefix;
    TModuleFieldClass *field;
    int width;
    const TKeyEvent &onKeyDown;

    // A non-null data source is the only thing that selects edit mode; every builder branches on
    // this.
    bool editMode() const { return source != nullptr; }
    QVariant helpContext() const { return HelpObject(field); }
    // The data field in edit mode (no table alias); the field name as stored in search mode.
    QString helpKeyword() const { return editMode() ? TextAfterDot(field->FieldName) : field->FieldName; }

    // Every label of a field goes through here, so all of them get the caller's name, the field as
    // help context, a transparent background and the edit/search caption colour.
    TLabel *label(int x, int y, int w, const QString &caption, const QString &name, Qt::Alignment alignment) const
    {
        TLabel *l = CreateLabel(form, panel, x, y, w, FieldControlHeight, caption, field->FieldName, alignment,
                                TNotifyEvent(), field->BoldFlag);
        nameComponent(l, name);
        SetHelpContextObject(l, field);
        l->setOpaque(false);
        l->setFontColor(ToQColor(captionColour(*field, editMode())));
        return l;
    }

    TLabel *caption(int x, int y) const
    {
        // The translated caption doubles as the tooltip, so a caption cut off by the fixed 128-px
        // width can still be read.
        const QString text = TranslateText(field->FieldCaption);
        TLabel *l = label(x, y, FieldCaptionWidth, text, GetModuleFieldCaptionName(*field, prefix), Qt::AlignRight);
        l->setToolTip(text);
        // Reference fields (RefModuleNo > 0) get a link caption whose click goes to the
        // ClickToOpenRefModule seam.
        if (field->RefModuleNo > 0)
            makeLinkLabel(l, SeamHandler(&TModuleFieldControlSeams::ClickToOpenRefModule));
        if (editMode()) {
            // Only edit-mode captions carry the field as tag and forward their context pop-up to
            // the seam, with the label as sender.
            SetTagObject(l, field);
            SetOnContextPopup(l, [](QObject *sender, const QPoint &position) {
                bool handled = false;
                if (const auto &popup = ModuleFieldControlSeams().PopupToEditUserModuleField)
                    popup(sender, position, handled);
            });
        }
        return l;
    }

    TLabel *rangeLabel(int x, int y, int w) const
    {
        // Centred "~" between the "from" and "to" controls of a range, named by the second-caption
        // rule.
        return label(x, y, w, QStringLiteral("~"), GetModuleFieldSecondCaptionName(*field, prefix), Qt::AlignHCenter);
    }
};

QWidget *textControls(const TFieldBuild &b, int x, int y, const QString &keyText, bool range)
{
    TModuleFieldClass &f = *b.field;
    // Only PasswordText masks its input; GetPasswordChar turns the flag into the mask character.
    const bool password = f.ControlTypeCode == QLatin1String("PasswordText");
    const QChar passwordChar = GetPasswordChar(password);
    const QString name = GetModuleFieldControlName(f, b.prefix);
    QList<QLineEdit *> edits;
    // Edit mode always makes one bound edit, even for a "Between" field, and puts the field's
    // default text into it when there is one.
    if (b.editMode()) {
        TDBEdit *e = CreateDBEdit(b.form, b.panel, x, y, b.width, FieldControlHeight, b.helpContext(), name,
                                  b.helpKeyword(), keyText, keyText, passwordChar, b.onKeyDown, b.source,
                                  f.ReadOnlyFlag, f.BoldFlag);
        if (!f.DefaultValue.isEmpty())
            e->setText(f.DefaultValue);
        edits << e;
    } else if (!range) {
        edits << CreateEditFull(b.form, b.panel, x, y, b.width, FieldControlHeight, b.helpContext(), name,
                                b.helpKeyword(), keyText, keyText, passwordChar,
                                f.ControlTypeCode == QLatin1String("IntText"), false, f.BoldFlag, b.onKeyDown,
                                f.DefaultValue);
    } else {
        // "from" edit, "~" label, "to" edit, in that order: the range routines rely on it.
        const int half = (b.width - 24) / 2;
        edits << CreateEditFull(b.form, b.panel, x, y, half, FieldControlHeight, b.helpContext(), name,
                                b.helpKeyword(), keyText, QStringLiteral(">="), passwordChar,
                                f.ControlTypeCode == QLatin1String("IntText"), false, f.BoldFlag, b.onKeyDown,
                                f.DefaultValue);
        b.rangeLabel(x + half, y, 24);
        edits << CreateEditFull(b.form, b.panel, x + half + 24, y, half, FieldControlHeight, b.helpContext(),
                                GetModuleFieldSecondControlName(f, b.prefix), b.helpKeyword(), keyText,
                                QStringLiteral("<="), passwordChar, f.ControlTypeCode == QLatin1String("IntText"),
                                false, f.BoldFlag, b.onKeyDown, f.DefaultValue);
    }
    // Long texts open in the text dialog on a double click.
    if (f.FieldDataTypeCode.compare(QLatin1String("nvarchar(3072)"), Qt::CaseInsensitive) == 0)
        for (QLineEdit *e : edits)
            SetOnDblClick(e, TEditControlClass::EditControlDblClick);
    // The operator menu is only for searchable fields of a search panel whose operator code is
    // "**ABC**".
    if (!b.editMode() && f.SearchFlag && f.OperatorTypeCode == QLatin1String("**ABC**"))
        AttachSearchOperatorMenu(b.context, b.form, b.field, b.prefix);
    // The last edit is returned: the single edit, or the "to" edit of a range.
    return edits.back();
}

// x is taken by reference because a range moves it on. For example, starting at x0, "~" sits at
// x0+136 (120 wide), "to" at x0+260 (width+8 wide), and x ends at x0+268. The caller's later x +=
// width then lands exactly on the end of "to".
QWidget *dateControls(const TFieldBuild &b, int &x, int y, const QString &hint, bool range)
{
    TModuleFieldClass &f = *b.field;
    // Only the "datetime" data type (any case) shows a time part; other date types are edited as
    // dates.
    const bool withTime = f.FieldDataTypeCode.compare(QLatin1String("datetime"), Qt::CaseInsensitive) == 0;
    const QString name = GetModuleFieldControlName(f, b.prefix);
    if (b.editMode()) {
        // Edit mode: datetime fields get a bound date-time editor; other date fields get a bound
        // button edit whose button runs DBButtonEditSelectDate.
        if (withTime)
            return CreateDBDateTimeEdit(b.form, b.panel, x, y, b.width, FieldControlHeight, b.helpContext(), name,
                                        b.helpKeyword(), hint, QString(), b.onKeyDown, b.source, f.ReadOnlyFlag, true);
        return CreateDBButtonEdit(b.form, b.panel, x, y, b.width, FieldControlHeight, b.helpContext(), name,
                                  b.helpKeyword(), hint, QString(), b.onKeyDown, b.source,
                                  TDateTimeControlClass::DBButtonEditSelectDate, f.ReadOnlyFlag);
    }
    TDateTimeEditEh *from = CreateDBDateEdit(b.form, b.panel, x, y, b.width, FieldControlHeight, b.helpContext(),
                                             name, b.helpKeyword(), hint, QString(), b.onKeyDown, withTime);
    // Unlike the text range, the "from" date edit gets an empty operator hint; only "to" is marked
    // "<=".
    if (!range)
        return from;
    x += 136;
    TLabel *tilde = b.rangeLabel(x, y, 120);
    x += 132;
    TDateTimeEditEh *to =
        CreateDBDateEdit(b.form, b.panel, tilde->x() + tilde->width() + 4, y, b.width + 8, FieldControlHeight,
                         b.helpContext(), GetModuleFieldSecondControlName(f, b.prefix), b.helpKeyword(), hint,
                         QStringLiteral("<="), b.onKeyDown, withTime);
    // Only the "to" edit gets the quick range button (icon QuickDateRangeIcon).
    QAction *quick = to->addButton(GetBaseImage(QuickDateRangeIcon), QString());
    // The edit is the connection's context object, so the connection is dropped when the edit is
    // destroyed.
    QObject::connect(quick, &QAction::triggered, to,
                     [to] { runGuarded([&] { TfrmQuickSelectDate::ClickToQuickSelectDatetime(to); }); });
    return to;
}

// checkBoxField is set when a search-mode CheckBox field is shown as a combo instead of a check
// box.
QWidget *comboControl(const TFieldBuild &b, int x, int y, const QString &hint, bool checkBoxField)
{
    TModuleFieldClass &f = *b.field;
    const QString name = GetModuleFieldControlName(f, b.prefix);
    // Edit mode makes a bound combo and ignores checkBoxField; read-only comes from the field.
    if (b.editMode())
        return CreateDBComboBoxEhBound(b.form, b.panel, x, y, b.width, FieldControlHeight, b.helpContext(), name,
                                       b.helpKeyword(), hint, QString(), b.onKeyDown, b.source, QString(),
                                       f.ReadOnlyFlag);
    // Only base-form screens know how to reload a list from the server.
    const TNotifyEvent refresh = !checkBoxField && formIs(ModuleFieldControlSeams().IsBaseForm, b.form)
                                     ? SeamHandler(&TModuleFieldControlSeams::ComboBoxRefresh)
                                     : TNotifyEvent();
    // Check-box combos get no key handler; all others pass the caller's onKeyDown on.
    return CreateDBComboBoxEh(b.form, b.panel, x, y, b.width, FieldControlHeight, b.helpContext(), name,
                              b.helpKeyword(), hint, QString(), checkBoxField ? TKeyEvent() : b.onKeyDown,
                              f.DefaultValue, TNotifyEvent(), refresh);
}

QWidget *popUpControl(const TFieldBuild &b, int x, int y, const QString &keyText, TLabel *caption)
{
    TModuleFieldClass &f = *b.field;
    const QString name = GetModuleFieldControlName(f, b.prefix);
    TButtonEdit *edit = nullptr;
    // In edit mode the button handler is chosen in this order: parent-order number on an order
    // form, then sum-from-module on a base form, then reference picking on a base form. On any
    // other screen the button has no handler.
    if (b.editMode()) {
        const TModuleFieldControlSeams &seams = ModuleFieldControlSeams();
        // The module may not be found; the parent-order branch then cannot match and a later
        // branch decides.
        const TModuleClass *module = b.context.Metadata.Modules.GetModuleByNo(f.ModuleNo);
        TNotifyEvent handler;
        bool parentOrder = false;
        // The field name is compared without its table alias. RefModuleNo must be 0 here, so the
        // caption has not already been made a reference link by caption().
        if (f.RefModuleNo == 0 && module && !module->ParentOrderNoField.isEmpty() &&
            TextAfterDot(f.FieldName) == module->ParentOrderNoField && formIs(seams.IsOrderForm, b.form)) {
            handler = SeamHandler(&TModuleFieldControlSeams::ProcFieldRefToParentOrderNo);
            parentOrder = true;
        } else if (f.SumFromModuleNo > 0 && formIs(seams.IsBaseForm, b.form)) {
            handler = SeamHandler(&TModuleFieldControlSeams::EditSumFromModule);
        } else if (formIs(seams.IsBaseForm, b.form)) {
            handler = SeamHandler(&TModuleFieldControlSeams::SelectDataForEdit);
        }
        edit = CreateDBButtonEdit(b.form, b.panel, x, y, b.width, FieldControlHeight, b.helpContext(), name,
                                  b.helpKeyword(), keyText, keyText, b.onKeyDown, b.source, handler, f.ReadOnlyFlag);
        // Only the parent-order case turns the caption into a link that opens the parent order.
        if (parentOrder)
            makeLinkLabel(caption, SeamHandler(&TModuleFieldControlSeams::ClickToOpenOrderForm));
    } else {
        // A search-mode pop-up edit always picks through the ButtonEditSelectData seam, whatever
        // the screen.
        edit = CreateButtonEdit(b.form, b.panel, x, y, b.width, FieldControlHeight, b.helpContext(), name,
                                b.helpKeyword(), keyText, keyText, b.onKeyDown,
                                SeamHandler(&TModuleFieldControlSeams::ButtonEditSelectData));
    }
    // The button can be absent; when present it gets the field as help context too, so help works
    // from the button as well.
    if (edit->button())
        SetHelpContextObject(edit->button(), b.field);
    return edit;
}

} // namespace

void NextFieldControlPosition(const QWidget *panel, int &x, int &y, bool flow, int height, int width)
{
    // A null panel counts as 0×0, so every call starts a new row (flow) or a new column (column
    // mode).
    const int panelWidth = panel ? panel->width() : 0;
    const int panelHeight = panel ? panel->height() : 0;
    if (flow) {
        // Flow example: a panel 800 wide, width 256 and x 520 give 520+8+128+256 = 912 > 800, so
        // the control moves to x 0 of the next row, 28 px lower (24 + 4).
        if (x + 8 + FieldCaptionWidth + width > panelWidth) {
            x = 0;
            y += height + 4;
        }
    } else {
        // Column example with width 256: column is 396 and a finished field leaves x at 396.
        // (396/396 − 1)·396 brings x back to 0; once a column is full, y resets and x stays at
        // 396, so the next control starts the second column.
        const int column = width + ColumnExtra;
        if (y + height + 4 > panelHeight)
            y = 0;
        else if (x > 0)
            x = (x / column - 1) * column;
        // The 4-px step plus the 24-px height that CreateModuleFieldControl adds gives the 28-px
        // row pitch.
        y += 4;
    }
    x += 8;
}

QWidget *CreateModuleFieldControl(TAppContext &context, QWidget *form, QWidget *panel, TDataSource *source,
                                  const QString &prefix, int &keyCounter, bool keyCaptions, bool flow, int width,
                                  int &y, int &x, const TKeyEvent &onKeyDown, TModuleFieldClass *field)
{
    // Nothing is made and x, y stay unchanged for a missing field or one without a control type.
    if (!field || field->ControlTypeCode.isEmpty())
        return nullptr;
    const TFieldBuild b{context, form, panel, source, prefix, field, width, onKeyDown};
    const QString type = field->ControlTypeCode;
    // "Between" only yields a range in search mode; edit mode always makes a single control.
    const bool range = field->OperatorTypeCode == QLatin1String("Between");
    // The hint falls back to the caption when the field has none, and is translated either way.
    const QString hint = TranslateText(field->Hint.isEmpty() ? field->FieldCaption : field->Hint);
    QString keyText;
    // Key captions are only for text and pop-up types. In edit mode MakeModifierKeyCaption fills
    // them using the shared counter; in search mode the operator code itself is the key text.
    if (keyCaptions && (isTextKind(type) || type == QLatin1String("PopUpBox"))) {
        if (b.editMode())
            MakeModifierKeyCaption(*field, keyCounter, keyText);
        else
            keyText = field->OperatorTypeCode;
    }

    // The position advances before the type is known, so buttons and unknown types also take their
    // place.
    NextFieldControlPosition(panel, x, y, flow, FieldControlHeight, width);
    if (type == QLatin1String("Button") && b.editMode()) {
        // A command, not a value: the button stands where the caption and the input would,
        // under the caption's text, and runs the screen's command that the field names.
        const auto &commandOf = ModuleFieldControlSeams().FieldCommand;
        // A missing FieldCommand seam or a screen without the command yields an empty handler.
        const TNotifyEvent command = commandOf ? commandOf(form, *field) : TNotifyEvent();
        TButton *button = CreateButton(form, panel, x, y, FieldCaptionWidth + 4 + width, FieldControlHeight,
                                       TranslateText(field->FieldCaption), b.helpKeyword(), command,
                                       field->ImageIndex, field->BoldFlag);
        nameComponent(button, GetModuleFieldControlName(*field, prefix));
        SetHelpContextObject(button, field);
        button->setToolTip(hint);
        // A button with no command or a read-only field is disabled.
        button->setEnabled(command && !field->ReadOnlyFlag);
        // The button advances x by 128 + 4 + width, the same as a caption plus input, so the
        // column arithmetic of NextFieldControlPosition still holds.
        if (!flow)
            y += FieldControlHeight;
        x += FieldCaptionWidth + 4 + width;
        return button;
    }
    TLabel *caption = b.caption(x, y);
    // x moves past the caption's actual width plus a 4-px gap before the input is placed.
    x += caption->width() + 4;

    QWidget *input = nullptr;
    const QString name = GetModuleFieldControlName(*field, prefix);
    if (isTextKind(type)) {
        // Only search mode passes the range flag on; textControls never makes a pair in edit mode.
        input = textControls(b, x, y, keyText, range && !b.editMode());
    } else if (type == QLatin1String("DateBox")) {
        input = dateControls(b, x, y, hint, range && !b.editMode());
    } else if (type == QLatin1String("ComboBox")) {
        input = comboControl(b, x, y, hint, false);
    } else if (type == QLatin1String("PopUpBox")) {
        input = popUpControl(b, x, y, keyText, caption);
    } else if (type == QLatin1String("ColorBox")) {
        TDBButtonEdit *colourBox = nullptr;
        // In edit mode the colour box is a bound button edit that shows the colour and picks one
        // through DBButtonEditSelectColor. In search mode it is a plain button edit with no button
        // handler.
        if (b.editMode()) {
            colourBox = CreateDBButtonEdit(form, panel, x, y, width, FieldControlHeight, b.helpContext(), name,
                                           b.helpKeyword(), keyText, keyText, onKeyDown, source,
                                           TColorControlClass::DBButtonEditSelectColor, field->ReadOnlyFlag);
            colourBox->setShowsColour(true);
        }
        input = colourBox ? static_cast<QWidget *>(colourBox)
                             : CreateButtonEdit(form, panel, x, y, width, FieldControlHeight, b.helpContext(), name,
                                                b.helpKeyword(), keyText, keyText, onKeyDown, TNotifyEvent());
    } else if (type == QLatin1String("CheckBox")) {
        // An edit-mode check box sits 4 px lower than other controls; in search mode the check box
        // becomes a yes/no combo via comboControl.
        input = b.editMode() ? static_cast<QWidget *>(CreateDBCheckBox(form, panel, x, y + 4, width,
                                                                       FieldControlHeight, b.helpContext(), name,
                                                                       b.helpKeyword(), hint, source,
                                                                       field->ReadOnlyFlag))
                             : comboControl(b, x, y, hint, true);
    } else if (type == QLatin1String("RadioButton")) {
        // The bound radio group is given the field's KeyFieldName; the search-mode group is given
        // no field binding.
        input = b.editMode() ? static_cast<QWidget *>(CreateDBRadioGroup(form, panel, x, y, width,
                                                                         FieldControlHeight, b.helpContext(), name,
                                                                         b.helpKeyword(), hint, source,
                                                                         field->KeyFieldName))
                             : CreateRadioGroup(form, panel, x, y, width, FieldControlHeight, b.helpContext(), name,
                                                b.helpKeyword(), hint);
    } else if (type == QLatin1String("Image")) {
        // The image is always 32×32, whatever the width, yet the position still advances by the
        // full width.
        TDBImage *image = CreateDBImage(form, panel, x, y, 32, 32, b.helpContext(), b.helpKeyword(), hint, source,
                                        TModuleFormControlEvent::DBImageOnClick);
        nameComponent(image, name);
        input = image;
    }

    // An unknown type reaches here with only its caption made: input stays null, but the position
    // still advances.
    if (!flow)
        y += FieldControlHeight;
    x += width;
    return input;
}

QWidget *CreateModuleFieldControlsEx(TAppContext &context, QWidget *form, QWidget *panel, int moduleNo,
                                     const QString &prefix, const QString &fieldList, bool keyCaptions, bool flow,
                                     int columns, const TKeyEvent &onKeyDown, TDataSource *source, int tableNo)
{
    const bool editMode = source != nullptr;
    // columns counts 128-px units: 2 columns give inputs 256 wide.
    const int width = columns * 128;
    // The counter is shared by all fields of this panel, so key captions continue from field to
    // field.
    int x = 0, y = 2, counter = 0;
    QWidget *last = nullptr;
    TClientDataSet *ds = source ? source->dataSet() : nullptr;
    // Wrapping the list in commas makes the match whole-name: ",a.No,Qty," contains ",Qty," but
    // not ",Q,".
    const QString listed = u',' + fieldList + u',';
    for (TModuleFieldClass *field : context.Metadata.Fields.TableFields(moduleNo, tableNo)) {
        if (!fieldList.isEmpty() && !listed.contains(u',' + field->FieldName + u','))
            continue;
        // Display labels of an open dataset are set for every listed field, before the edit/search
        // filter, so fields without a control still get translated column captions.
        if (editMode && ds && ds->Active())
            if (TField *f = ds->FindField(TextAfterDot(field->FieldName)))
                f->SetDisplayLabel(TranslateText(field->FieldCaption));
        if (!(editMode ? field->EditFlag : field->SearchFlag))
            continue;
        if (field->FinanceFieldFlag && !context.State.CanViewFinanceFields)
            continue;
        // Fields that produce no control leave last pointing at the previous control.
        if (QWidget *made = CreateModuleFieldControl(context, form, panel, source, prefix, counter, keyCaptions, flow,
                                                     width, y, x, onKeyDown, field))
            last = made;
    }
    // Only flow panels are resized here, to the bottom of the last control plus 4 px.
    if (flow && last)
        AdjustControlHeight(form, panel, last->y() + last->height() + 4);
    return last;
}

QWidget *CreateModuleFieldControls(TAppContext &context, QWidget *form, QWidget *panel, int moduleNo,
                                   bool keyCaptions, bool flow, int columns, const TKeyEvent &onKeyDown,
                                   TDataSource *source, int tableNo)
{
    return CreateModuleFieldControlsEx(context, form, panel, moduleNo, QString(), QString(), keyCaptions, flow,
                                       columns, onKeyDown, source, tableNo);
}

TButton *CreateSearchControlsAndButton(TAppContext &context, QWidget *form, QWidget *panel, int moduleNo,
                                       const QString &prefix, const QString &fieldList, const TNotifyEvent &onSearch,
                                       bool keyCaptions, bool flow, int columns, const TKeyEvent &onKeyDown,
                                       int tableNo)
{
    QWidget *last = CreateModuleFieldControlsEx(context, form, panel, moduleNo, prefix, fieldList, keyCaptions, flow,
                                                columns, onKeyDown, nullptr, tableNo);
    // Without any search control no button is made and the panel is left as it is.
    if (!last)
        return nullptr;
    // The button's slot starts 128 px right of the last control's left edge and may wrap like a
    // 32-high, 128-wide control. The button is then drawn 32 px further right and 3 px higher,
    // 112×40 with image 24.
    int xb = last->x() + 128, yb = last->y();
    NextFieldControlPosition(panel, xb, yb, flow, 32, 128);
    TButton *button = CreateButton(form, panel, xb + 32, yb - 3, 112, 40,
                                   Tx(u"搜索") + QStringLiteral(" (Ctrl+F)"), QString(), onSearch, 24, false);
    AdjustControlHeight(form, panel, button->y() + button->height() + 1);
    return button;
}

TButton *CreateModuleSearchPanel(TAppContext &context, QWidget *form, QWidget *panel, int moduleNo,
                                 const TNotifyEvent &onSearch, bool keyCaptions, bool flow, int columns,
                                 const TKeyEvent &onKeyDown, int tableNo)
{
    return CreateSearchControlsAndButton(context, form, panel, moduleNo, QString(), QString(), onSearch, keyCaptions,
                                         flow, columns, onKeyDown, tableNo);
}

void AdjustInputPanelHeight(QWidget *form, QWidget *panel, int fieldCount, int width)
{
    if (!panel)
        return;
    // A panel narrower than one column still holds one.
    const int columns = std::max(1, panel->width() / (width + ColumnExtra));
    const int rows = (fieldCount + columns - 1) / columns;
    AdjustControlHeight(form, panel, rows * FieldRowStep + 4);
}

void InstallModuleFieldControls(TAppContext &context)
{
    // The pick lists are installed first, before the maker is registered.
    InstallPickLists(context);
    // The maker holds context by reference, so the context must outlive every later use of the
    // maker.
    SetModuleFieldControlMaker([&context](const TModuleFieldControlRequest &request) {
        // The request position is copied, so the request itself is not moved. Each call starts a
        // fresh key counter and builds in search mode: no source, no prefix, no key handler.
        int x = request.x, y = request.y, counter = 0;
        return CreateModuleFieldControl(context, request.form, request.panel, nullptr, QString(), counter,
                                        request.keyCaptions, request.flow, request.width, y, x, TKeyEvent(),
                                        request.field);
    });
}
