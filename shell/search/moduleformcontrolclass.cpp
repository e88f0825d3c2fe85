/*
 * Handles run-time field controls through the sender alone: the application context comes from
 * AppContextOfControl, the field or module from the control's help context, and module windows are
 * opened through the context's form registry. Screen-specific work goes through the hooks of
 * ModuleFormSeams, so each handler returns without effect when the context, module, registry or
 * hook it needs is absent. OpenRecordInForm picks its action by screen kind and uses
 * BuildMultiKeyListFilter when the module's key spans several fields.
 */
#include "shell/search/moduleformcontrolclass.h"

#include "foundation/datasetfunctions.h"
#include "foundation/recorditeration.h"
#include "foundation/sqlfunctions.h"
#include "foundation/stringfunctions.h"
#include "foundation/widgets/controlhelpers.h"
#include "metadata/core/modulemetadata.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/dbbuttonedit.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/ownerlist.h"
#include "shell/appcontext.h"
#include "shell/map/basemap.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/mainwindow/windowplacement.h"
#include "shell/search/dependentfields.h"
#include "shell/search/fieldcontrolroutines.h"
#include "shell/search/moduleformseams.h"

#include <QWidget>
#include <algorithm>

namespace {

// The key a reference field's control holds: a pop-up edit its tag, a data-aware pop-up
// edit the key column of its record; empty for other controls.
QString controlKeyText(const QWidget *control, const TModuleFieldClass &field)
{
    if (auto *dbEdit = qobject_cast<const TDBButtonEdit *>(control)) {
        const TClientDataSet *ds = ControlDataSet(dbEdit);
        // An inactive or missing data set gives an empty key rather than a value read from no
        // current record.
        return ds && ds->Active() ? GetFieldListValues(*ds, field.KeyFieldName) : QString();
    }
    // Date edits are button edits too, so they are excluded here and give an empty key.
    if (qobject_cast<const TButtonEdit *>(control) && !qobject_cast<const TDateTimeEditEh *>(control))
        return QString::number(Tag(control));
    return QString();
}

// Decides between a bare and a quoted filter value: "42" passes, while "4a" and the empty string
// fail, as do numbers beyond the 64-bit range.
bool isWholeNumber(const QString &text)
{
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

} // namespace

void TModuleFormControlClass::ClickToOpenRefModule(QObject *sender)
{
    TModuleFieldClass *field = nullptr;
    TAppContext *context = AppContextOfControl(sender);
    // GetControlModuleField fills field; the sender is the caption label, not the control holding
    // the key.
    if (!context || !GetControlModuleField(sender, field))
        return;
    TModuleClass *module = context->Metadata.Modules.GetModuleByNo(field->RefModuleNo);
    if (!module || !context->Forms)
        return;
    // The key control is looked up among the components of the sender's owner; when none is found,
    // qobject_cast of null gives null and the key is empty.
    const QString key = controlKeyText(FindModuleFieldControl(ComponentOwner(sender), *field), *field);
    TModuleForm *form = nullptr;
    if (!context->Forms->OpenModule(*module, key, &form) || !form)
        return;
    // Other screen kinds only receive the key through OpenModule; just a base-data list is moved
    // to the record here.
    if (ModuleScreenKindOf(form) != TModuleScreenKind::BaseDataList)
        return;
    // A missing hook or an inactive list leaves the list wherever it opened.
    if (const auto &listOf = ModuleFormSeams().BaseDataListOf)
        if (TClientDataSet *list = listOf(form); list && list->Active())
            LocateByFieldList(*list, module->PrimaryKeyField, key);
}

void TModuleFormControlClass::ShowModulePath(QObject *sender)
{
    TAppContext *context = AppContextOfControl(sender);
    auto *form = qobject_cast<QWidget *>(ComponentOwner(sender));
    const TModuleFormSeams &seams = ModuleFormSeams();
    // Without the module-of and path-bar hooks nothing can be shown, so the handler does nothing.
    if (!context || !form || !seams.ModuleOf || !seams.ShowModulePathBar)
        return;
    if (TModuleClass *module = seams.ModuleOf(form))
        seams.ShowModulePathBar(*context, *module, qobject_cast<QWidget *>(sender));
}

void TModuleFormControlClass::ShowFloatModuleForm(QObject *sender)
{
    ShowFloatModuleFormNear(qobject_cast<QWidget *>(sender), false);
}

void ShowFloatModuleFormNear(QWidget *control, bool fade)
{
    TModuleClass *module = HelpContextObject<TModuleClass>(control);
    TAppContext *context = AppContextOfControl(control);
    if (!module || !context || !context->Forms)
        return;
    int x = 0, y = 0;
    // The control's screen position and height are taken before the module opens; the lambda keeps
    // copies, so the placement does not read the control again.
    GetControlScreenPos(control, x, y);
    const int controlHeight = control->height();
    // Under the control, centred on its left edge, inside the work area (a map taller than
    // the room below scrolls).
    const TPlaceWindow place = [x, y, controlHeight](TModuleForm &form) {
        const QPoint at(x, y);
        PlaceWindow(&form, FloatingWindowRect(at, controlHeight, form.WindowContentSize(), WorkAreaAt(at),
                                              form.ScrollBarExtent()));
    };
    TModuleForm *form = nullptr;
    if (!context->Forms->OpenModule(*module, QString(), &form, place) || !form)
        return;
    if (auto *map = qobject_cast<TfrmBaseMap *>(form)) {
        // Set on every open, whether or not fading starts now.
        map->FadeOnMouseLeave = true; // a floating map fades once the mouse has left it
        if (fade)
            map->StartAutoTransparent();
        else
            map->StopAutoTransparent();
    }
}

QString BuildMultiKeyListFilter(const TModuleMetadata &md, const TModuleClass &module, const QString &keyValues)
{
    const QString comma = QStringLiteral(",");
    QString filter;
    QString keys = module.PrimaryKeyField;
    QString values = keyValues;
    QString keyField;
    while (GetNextToken(keys, comma, keyField)) {
        TModuleFieldClass *field = nullptr;
        // A key field with no matching field ends the walk, so the filter holds only the terms
        // built before it.
        if (!md.Fields.FindModuleFieldByKeyFieldName(module.ModuleNo, 1, keyField, field))
            break;
        const TModuleClass *referenced = md.Modules.GetModuleByNo(field->RefModuleNo);
        if (!referenced)
            break;
        if (referenced->PrimaryKeyFieldIsMulti)
            continue;
        QString value;
        // Consumes the first value from the comma list so the next key field takes the next one.
        SplitFirstToken(values, comma, value);
        if (!filter.isEmpty())
            filter += QStringLiteral(" and ");
        // For example, key fields referring to modules keyed "AId" and "Code", with values "7,B2",
        // give "AId=7 and Code=" followed by the quoted B2.
        filter += referenced->PrimaryKeyField + u'=' + (isWholeNumber(value) ? value : SqlQuotedText(value));
    }
    return filter;
}

bool OpenRecordInForm(const TModuleMetadata &md, QWidget *form, const TModuleClass &module,
                      const QString &keyValues)
{
    const TModuleFormSeams &seams = ModuleFormSeams();
    switch (ModuleScreenKindOf(form)) {
    case TModuleScreenKind::BaseDataList: {
        // A base-data list screen counts as handled even when its list is missing or inactive.
        TClientDataSet *list = seams.BaseDataListOf ? seams.BaseDataListOf(form) : nullptr;
        if (list && list->Active()) {
            if (module.PrimaryKeyFieldIsMulti)
                SetDataSetFilter(*list, BuildMultiKeyListFilter(md, module, keyValues));
            else
                LocateByFieldList(*list, module.PrimaryKeyField, keyValues);
        }
        return true;
    }
    case TModuleScreenKind::Order:
        // With no editing hook, the order is treated as not being edited and is loaded.
        if (!(seams.ShowHintIfOrderInEditing && seams.ShowHintIfOrderInEditing(form)) &&
            seams.SwitchPageAndOpenOrderNo)
            seams.SwitchPageAndOpenOrderNo(form, keyValues);
        return true;
    case TModuleScreenKind::Base:
        if (seams.SetBasePrivateKeyFieldValue)
            seams.SetBasePrivateKeyFieldValue(form, keyValues);
        return true;
    case TModuleScreenKind::None:
        return false;
    }
    // Reached only for a value outside the enumerators.
    return false;
}
