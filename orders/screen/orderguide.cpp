#include "orders/screen/orderguide.h"

// Every step presses the screen's own buttons or writes through its own input controls,
// never the datasets behind them, so that the rights, checks, defaults and field change
// rules run exactly as for a user's click. A step that finds its button hidden or disabled
// offers nothing.

#include "basedata/basedatapicker.h"
#include "foundation/fieldfunctions.h"
#include "foundation/inifunctions.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/formhotkeys.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "orders/screen/baseorderform.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/button.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/dbcheckbox.h"
#include "platform/widgets/dbcomboboxeh.h"
#include "platform/widgets/dbdatetimeediteh.h"
#include "platform/widgets/dbedit.h"
#include "platform/widgets/dbgrideh.h"
#include "shell/appcontext.h"
#include "shell/search/fieldcontrolroutines.h"
#include "shell/smalldialogs/inputmodulefieldvalueform.h"
#include "shell/shelltext.h"

#include <QPointer>

namespace {

QString Bracketed(const QString &text)
{
    return QStringLiteral("【") + text + QStringLiteral("】");
}

// A caption without its key: "修改 (F1)" → "修改".
QString CaptionWithoutKey(const QAbstractButton *button)
{
    const QString text = button ? button->text() : QString();
    const qsizetype cut = text.indexOf(QStringLiteral(" ("));
    return cut < 0 ? text : text.left(cut);
}

// As a user sees it: the control's own visibility and enabled state.
bool Offered(const QWidget *control)
{
    return control && IsControlVisibleEnabled(control) && control->isEnabled();
}

// A row is current: a stored one, or one being inserted (a new detail row before its post).
bool HasRow(const TClientDataSet *ds)
{
    return ds && ds->Active() && (!ds->IsEmpty() || ds->State() == TDataSetState::Insert);
}

// A date edit has an edit button too, but it takes its value by typing: only a reference
// edit is a "selection" control for the guide.
TButtonEdit *SelectionEdit(QWidget *control)
{
    if (!control || qobject_cast<TDateTimeEditEh *>(control))
        return nullptr;
    return qobject_cast<TButtonEdit *>(control);
}

// The value is missing in the same sense the save check takes it: the field Null, or a key
// of a reference field Null or 0.
bool FieldValueMissing(const TClientDataSet &ds, const TModuleFieldClass &field)
{
    const TField *own = ds.FindField(field.FieldName);
    if (!own)
        return false;
    if (own->IsNull())
        return true;
    for (const QString &part : field.KeyFieldName.split(u',', Qt::SkipEmptyParts)) {
        const TField *key = ds.FindField(part.trimmed());
        if (!key)
            continue;
        if (key->IsNull())
            return true;
        const TStorageClass storage = StorageClassOf(key->DataType());
        if ((storage == TStorageClass::Int32 || storage == TStorageClass::Int64) && key->AsLargeInt() == 0)
            return true;
    }
    return false;
}

// The grid column of a detail field; -1 when the grid does not show it.
int DetailGridColumn(const TDBGridEh *grid, const QString &fieldName)
{
    if (!grid)
        return -1;
    const auto &columns = grid->columns();
    for (int i = 0; i < int(columns.size()); ++i)
        if (columns[i].visible && columns[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The column's ellipsis button, pressed as the user presses it on the current row.
bool PressGridEditButton(TDBGridEh *grid, int column)
{
    if (!grid || grid->isReadOnly() || column < 0 || !grid->columns()[column].editButton ||
        grid->columns()[column].readOnly)
        return false;
    FocusGridColumn(grid, column);
    QPointer<TDBGridEh> alive(grid);
    // Copied: the handler may set the columns up anew.
    const TGridEditButtonHandler handler = grid->columns()[column].onEditButton;
    if (handler)
        handler(grid, column);
    if (alive)
        emit alive->editButtonClicked(column);
    return true;
}

// The confirmed dialog value goes into the field's control by the control's kind, as if
// typed or picked there; a field without a control on the screen (a detail field lives in
// the grid) takes it in its row, so that what the user typed is never dropped.
void PutValueIntoControl(QWidget *control, TClientDataSet &ds, const TModuleFieldClass &field, const QString &value)
{
    if (auto *box = qobject_cast<TDBCheckBox *>(control)) {
        box->dataLink()->writeValue(TextToBool(value));
        return;
    }
    if (auto *combo = qobject_cast<TDBComboBoxEh *>(control)) {
        int index = combo->findText(value);
        if (index < 0)
            index = combo->findKey(value);
        if (index >= 0) {
            const QString key = combo->keyAt(index);
            combo->dataLink()->writeText(key.isEmpty() && !combo->itemData(index).isValid() ? combo->itemText(index) : key,
                                         true);
        } else {
            combo->dataLink()->writeText(value, true);
        }
        return;
    }
    if (auto *date = qobject_cast<TDBDateTimeEditEh *>(control)) {
        date->setText(value);
        date->dataLink()->writeText(value, true);
        return;
    }
    if (auto *edit = qobject_cast<TDBEdit *>(control)) {
        edit->setText(value);
        // A text that does not convert stays in the edit, reported when the edit is left,
        // as for typing.
        edit->dataLink()->writeText(value, false);
        return;
    }
    if (control)
        return; // a control of another kind: the value has no place to go
    TField *target = ds.FindField(field.FieldName);
    if (!target || target->ReadOnly())
        return;
    EditIfBrowsing(ds);
    if (target->DataType() == TFieldType::Boolean)
        target->SetAsBoolean(TextToBool(value));
    else
        target->SetAsString(value);
}

QString SelectMessage(const TModuleFieldClass &field)
{
    return Tx(u"请选择") + Bracketed(TranslateText(field.FieldCaption));
}

} // namespace

bool SelectGuideChoice(const QList<TGuideChoice> &choices, int &selectedIndex)
{
    selectedIndex = -1;
    QStringList lines;
    for (const TGuideChoice &choice : choices) {
        const auto *button = qobject_cast<const TButton *>(choice.Button);
        lines << QString::number(button ? button->imageIndex() : -1) + QStringLiteral("=") + choice.Text;
    }
    int index = -1;
    if (!SelectItemWithTitle(Tx(u"选择"), lines, index) || index < 0 || index >= int(choices.size()))
        return false;
    selectedIndex = index;
    return true;
}

bool OfferSaveGuide(TfrmBaseOrder &screen)
{
    if (!screen.btnSave || !screen.btnSave->isEnabled() || !HasRow(screen.dtsMain))
        return false;
    const QList<TGuideChoice> choices{
        {CaptionWithoutKey(screen.btnSave), screen.btnSave},
        {Tx(u"继续") + Bracketed(Tx(u"修改")), screen.btnEdit},
    };
    int chosen = -1;
    if (!SelectGuideChoice(choices, chosen) || chosen != 0)
        return false;
    screen.btnSave->click();
    return true;
}

bool StartEditingGuide(TfrmBaseOrder &screen)
{
    if (screen.btnSave && screen.btnSave->isEnabled())
        return true;
    QList<TGuideChoice> choices;
    if (Offered(screen.btnAdd))
        choices << TGuideChoice{CaptionWithoutKey(screen.btnAdd), screen.btnAdd};
    if (Offered(screen.btnEdit) && !screen.strBasePrivateKeyFieldValue.isEmpty())
        choices << TGuideChoice{CaptionWithoutKey(screen.btnEdit) + Bracketed(Tx(u"当前单据")), screen.btnEdit};
    if (choices.isEmpty())
        return false;
    int chosen = 0;
    if (choices.size() > 1 && !SelectGuideChoice(choices, chosen))
        return false;
    choices[chosen].Button->click();
    return true;
}

bool ParentOrderGuide(TfrmBaseOrder &screen, int tableNo)
{
    if (tableNo != 1 || !screen.MP || screen.MP->ParentOrderNoField.isEmpty() || !HasRow(screen.dtsMain))
        return true;
    const TModuleClass &module = *screen.MP;
    TAppContext &context = screen.Context();
    const TField *orderNo = screen.dtsMain->FindField(QStringLiteral("OrderNo"));
    const TField *parentNo = screen.dtsMain->FindField(module.ParentOrderNoField);
    if (!orderNo || !orderNo->IsNull() || !parentNo || !(parentNo->IsNull() || parentNo->AsString().isEmpty()))
        return true;
    TModuleFieldClass *field = context.Metadata.Fields.GetModuleField(module.ModuleNo, 1, module.ParentOrderNoField);
    const TModuleClass *parent =
        module.ParentModuleNo ? context.Metadata.Modules.GetModuleByNo(module.ParentModuleNo) : nullptr;
    const QString caption = field ? TranslateText(field->FieldCaption) : module.ParentOrderNoField;
    const QString parentName = parent ? TranslateText(parent->ModuleName) : QString();
    const QString question =
        Tx(u"选择") + Bracketed(caption + QStringLiteral(" - ") + parentName) + QStringLiteral("？");
    if (!AskYesNo(question, Tx(u"选择"), 44) || !field)
        return true;
    if (TButtonEdit *edit = SelectionEdit(FindModuleFieldControl(&screen, *field)))
        edit->clickButton();
    return true;
}

bool FillRequiredFieldsGuide(TfrmBaseOrder &screen, int tableNo)
{
    if (tableNo == 1)
        ParentOrderGuide(screen, tableNo);
    if (!screen.MP)
        return true;
    QPointer<TfrmBaseOrder> alive(&screen);
    const int moduleNo = screen.MP->ModuleNo;
    const TModuleFieldRegistry &fields = screen.Context().Metadata.Fields;
    int cursor = 0;
    TModuleFieldClass *field = nullptr;
    while (alive && fields.NextModuleField(moduleNo, tableNo, cursor, field)) {
        // Read anew for each field: a selection may have loaded other rows.
        TClientDataSet *ds = tableNo == 1 ? screen.dtsMain : screen.dtsDetail;
        if (!HasRow(ds))
            break;
        if (!field->EditFlag || field->ReadOnlyFlag || !field->RequiredFlag || !FieldValueMissing(*ds, *field))
            continue;
        QWidget *control = FindModuleFieldControl(&screen, *field);
        if (TButtonEdit *edit = SelectionEdit(control)) {
            QPointer<TButtonEdit> target(edit);
            ShowAutoCloseMessage1s(SelectMessage(*field));
            if (target && target->isEnabled())
                target->clickButton();
            continue;
        }
        if (!control && tableNo == 2) {
            // The detail's fields are edited in its grid: a reference column is chosen
            // through its ellipsis button there, as a master reference through its edit.
            const int column = DetailGridColumn(screen.dbgOrderDetail, field->FieldName);
            if (column >= 0 && screen.dbgOrderDetail->columns()[column].editButton &&
                !screen.dbgOrderDetail->isReadOnly()) {
                QPointer<TDBGridEh> grid(screen.dbgOrderDetail);
                ShowAutoCloseMessage1s(SelectMessage(*field));
                if (grid)
                    PressGridEditButton(grid, column);
                continue;
            }
        }
        // A control the user cannot use now is not asked for.
        if (control && !control->isEnabled())
            continue;
        QString value;
        if (!InputModuleFieldValue(field, value) || !alive)
            continue;
        ds = tableNo == 1 ? screen.dtsMain : screen.dtsDetail;
        if (!HasRow(ds))
            break;
        PutValueIntoControl(FindModuleFieldControl(&screen, *field), *ds, *field, value);
        PostIfEditing(*ds);
    }
    return true;
}

bool AddDetailGuide(TfrmBaseOrder &screen)
{
    const TClientDataSet *detail = screen.dtsDetail;
    if (detail && detail->Active() && !detail->IsEmpty() && !AskYesNo(Tx(u"是否要新增明细？"), Tx(u"新增")))
        return false;
    if (Offered(screen.edtDetailItem)) {
        QPointer<TButtonEdit> edit(screen.edtDetailItem);
        ShowAutoCloseMessage1s(Tx(u"点击按钮") + QStringLiteral("【...】"));
        if (!edit)
            return false;
        edit->clickButton();
        return true;
    }
    if (Offered(screen.btnAddNewRow)) {
        QPointer<TButton> button(screen.btnAddNewRow);
        ShowAutoCloseMessage1s(Tx(u"点击按钮") + Bracketed(TranslateText(screen.btnAddNewRow->text())));
        if (!button)
            return false;
        button->click();
        return true;
    }
    return false;
}

bool RunOrderGuide(TfrmBaseOrder &screen)
{
    QPointer<TfrmBaseOrder> alive(&screen);
    if (OfferSaveGuide(screen) || !alive)
        return false;
    if (!StartEditingGuide(screen) || !alive)
        return false;
    // The pressed button may have refused (a right, a check): then nothing is to be filled.
    if (!screen.btnSave || !screen.btnSave->isEnabled())
        return false;
    FillRequiredFieldsGuide(screen, 1);
    if (!alive)
        return false;
    AddDetailGuide(screen);
    if (!alive)
        return false;
    FillRequiredFieldsGuide(screen, 2);
    return true;
}

void TfrmBaseOrder::btnGuideClick()
{
    // A shortcut never runs a hidden or disabled command.
    if (btnGuide && !IsControlVisibleEnabled(btnGuide))
        return;
    RunOrderGuide(*this);
}
