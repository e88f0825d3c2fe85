#include "basedata/basedatapicker.h"

#include "basedata/basedatalistform.h"
#include "foundation/datasetscopes.h"
#include "foundation/fieldfunctions.h"
#include "foundation/objectpool.h"
#include "foundation/programclock.h"
#include "foundation/recentlog.h"
#include "foundation/recorditeration.h"
#include "foundation/timerpool.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/referenceediting.h"
#include "metadata/core/featureswitches.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/core/moduletypes.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/stringlist.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/dbbuttonedit.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/ownerlist.h"
#include "server/servercallcontext.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/fieldcontrols/fieldcontrolseams.h"
#include "shell/grids/modulegrid.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/mainwindow/windowplacement.h"
#include "shell/map/basemap.h"
#include "shell/popups/popupbuttonlist.h"
#include "shell/search/dependentfields.h"
#include "shell/search/fieldcontrolroutines.h"
#include "shell/search/moduleformseams.h"
#include "shell/shelltext.h"
#include "shell/smalldialogs/selectitemform.h"

#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

// The base-data picker. A selection form is the module's list screen in select mode, kept
// hidden between selections so that the next one neither builds the screen again nor
// reloads its rows; it is shown inside a modal dialog for the time of one selection. The
// floating list reads only the rows such a form already holds.

namespace {

constexpr int SelectFormSuffix = 63;
// The floating list: at most this many lines, the last one the "more" line when the rows
// do not fit.
constexpr int FloatListMaxLines = 25;
constexpr int HideFloatListDelayMs = 10;

const QString CheckedFlagField = QStringLiteral("CheckedFlag");
const QString SelectDatetimeField = QStringLiteral("SelectDatetime");

// The lines the floating list shows; the popup reads them while it places its cells, so
// they outlive the call that filled them.
TStringList &FloatListLines()
{
    static TStringList lines;
    return lines;
}

// Number text as the rows hold it, 0 when it is not a whole number.
qint64 KeyNumber(const QString &text)
{
    bool ok = false;
    const qint64 key = text.trimmed().toLongLong(&ok);
    return ok ? key : 0;
}

TfrmBaseData *AsList(TModuleForm *form)
{
    return qobject_cast<TfrmBaseData *>(form);
}

bool HasRows(const TClientDataSet *rows)
{
    return rows && rows->Active() && !rows->IsEmpty();
}

// The dialog around a screen closes when the screen inside closes itself (its exit button,
// Esc): a screen in a dialog only hides when it closes, which would leave an empty dialog.
class TCloseDialogWithForm final : public QObject {
public:
    TCloseDialogWithForm(QDialog &dialog, QWidget &form) : QObject(&dialog), m_dialog(dialog)
    {
        form.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && m_dialog.isVisible())
            m_dialog.reject();
        return false;
    }

private:
    QDialog &m_dialog;
};

} // namespace

void ShowFormModally(TAppContext &context, TModuleForm &form, const QRect &geometry, bool maximised,
                     const std::function<void()> &shown)
{
    QDialog dialog(context.MainWindow);
    dialog.setObjectName(form.objectName() + QStringLiteral("_Dialog"));
    dialog.setWindowTitle(form.windowTitle());
    QObject::connect(&form, &QWidget::windowTitleChanged, &dialog, &QWidget::setWindowTitle);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget *oldParent = form.parentWidget();
    form.setParent(&dialog);
    layout->addWidget(&form);
    if (geometry.isValid()) {
        // The rectangle is the whole window's: its frame, known once it shows, comes off it.
        const auto place = [&dialog, geometry] {
            const QRect frame = dialog.frameGeometry();
            const QRect client = dialog.geometry();
            dialog.setGeometry(geometry.marginsRemoved(QMargins(client.left() - frame.left(), client.top() - frame.top(),
                                                               frame.right() - client.right(),
                                                               frame.bottom() - client.bottom())));
        };
        place();
        QTimer::singleShot(0, &dialog, place);
    }
    if (maximised)
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized); });
    form.show();
    if (shown)
        shown();
    auto *closer = new TCloseDialogWithForm(dialog, form);
    struct TGiveBack {
        TModuleForm &form;
        QWidget *oldParent;
        TCloseDialogWithForm *closer;
        ~TGiveBack()
        {
            form.removeEventFilter(closer);
            form.hide();
            form.setParent(oldParent);
        }
    } giveBack{form, oldParent, closer};
    dialog.exec();
}

namespace {

// The context a control works in; the one the picker was installed with for controls
// outside module screens.
TAppContext *ContextOf(const QObject *control, TAppContext *fallback = nullptr)
{
    if (TAppContext *context = control ? AppContextOfControl(control) : nullptr)
        return context;
    return fallback;
}

// ---- the plain button edit ------------------------------------------------------------------

void ButtonEditSelectDataIn(TAppContext &context, QObject *sender)
{
    TModuleFieldClass *field = nullptr;
    if (!GetControlModuleField(sender, field) || !field)
        return;
    const TModuleClass *module = context.Metadata.Modules.GetModuleByNo(field->RefModuleNo);
    if (!module)
        return;
    const QString displayField = GetLanguageFieldName(context.Metadata, *module, GetModuleFieldOriName(*field));
    TPooled<TClientDataSet> picked = GetPooledClientDataSetHandle();
    qint64 key = 0;
    QString text;
    if (SelectBaseDataToDataSet(context, module->ModuleNo, *picked)) {
        const TField *keyField = picked->FindField(module->PrimaryKeyField);
        key = keyField ? KeyNumber(keyField->AsString()) : 0;
        const TField *shown = picked->FindField(displayField);
        text = shown ? shown->AsString() : QString();
    }
    // A cancelled selection empties the edit: its search no longer restricts anything.
    SetButtonEditValue(sender, key, text, true);
}

// ---- the floating list ----------------------------------------------------------------------

// The referenced base-data module of a control's field when the floating list may offer
// it: a base-data module with a one-field key.
const TModuleClass *FloatListModule(const TAppContext &context, const QObject *control)
{
    TModuleFieldClass *field = nullptr;
    if (!GetControlModuleField(control, field) || !field)
        return nullptr;
    const TModuleClass *module = context.Metadata.Modules.GetModuleByNo(field->RefModuleNo);
    if (!module || !IsBaseDataModule(*module) || module->PrimaryKeyFieldIsMulti)
        return nullptr;
    return module;
}

void FillFloatList(TClientDataSet &rows, const TModuleClass &module, TStringList &lines)
{
    lines.Clear();
    // The rows are read where they stand in the list's view: the cursor does not move, so
    // neither the grid nor the after-scroll handler sees the walk and the list keeps its row.
    rows.CheckBrowseMode();
    const int count = rows.ViewCount();
    const QString nameField = GetModuleNameField(module);
    const int key = rows.FieldDefs().IndexOf(module.PrimaryKeyField);
    const int name = nameField.isEmpty() ? -1 : rows.FieldDefs().IndexOf(nameField);
    for (int pos = 0; pos < count; ++pos) {
        if (lines.Count() == FloatListMaxLines - 1 && count > FloatListMaxLines) {
            lines.Add(QStringLiteral("0=") + Tx(u"更多") + u'(' + QString::number(count - (FloatListMaxLines - 1)) +
                      u')');
            break;
        }
        lines.Add((key >= 0 ? rows.TextAt(pos, key) : QString()) + u'=' + (name >= 0 ? rows.TextAt(pos, name) : QString()));
    }
}

void PopupBaseDataToSelectIn(TAppContext &context, QObject *sender)
{
    const TModuleClass *module = FloatListModule(context, sender);
    if (!module)
        return;
    TfrmBaseData *list = AsList(GetModuleSelectForm(context, module->ModuleCode));
    if (!list || !HasRows(list->dtsBaseData))
        return;
    TStringList &lines = FloatListLines();
    FillFloatList(*list->dtsBaseData, *module, lines);
    ShowPopupButtonListAt(qobject_cast<QWidget *>(sender), &lines,
                          [](QObject *label) { TBaseSelectClass::ProcPopupBaseDataAfterSelect(label); });
}

// The first plain or data-aware button edit from the control up its owners.
QObject *ButtonEditOf(QObject *control)
{
    for (QObject *o = control; o; o = ComponentOwner(o) ? ComponentOwner(o) : o->parent()) {
        const bool dataAware = qobject_cast<TDBButtonEdit *>(o) != nullptr;
        const bool plain = !dataAware && qobject_cast<TButtonEdit *>(o) && !qobject_cast<TDateTimeEditEh *>(o);
        if (plain || dataAware)
            return o;
    }
    return nullptr;
}

void FillDataAwareEdit(TAppContext &context, TDBButtonEdit &edit, qint64 key)
{
    TModuleFieldClass *field = nullptr;
    if (!GetControlModuleField(&edit, field) || !field)
        return;
    const TModuleClass *module = context.Metadata.Modules.GetModuleByNo(field->RefModuleNo);
    TfrmBaseData *list = module ? AsList(GetModuleSelectForm(context, module->ModuleCode)) : nullptr;
    if (!list || !HasRows(list->dtsBaseData) ||
        !LocateByFieldList(*list->dtsBaseData, module->PrimaryKeyField, QString::number(key)))
        return;
    TModuleMetadata &md = context.Metadata;
    if (TBaseDataCache *cache = BaseFormCacheOf(context)) {
        FillDependentFieldValues(md.Modules, md.Fields, *cache, &edit, *field, true, list->dtsBaseData);
    } else {
        FillDependentFieldValues(md.Modules, md.Fields,
                                 [](const TModuleFieldClass &, const QString &, QString &) { return false; }, &edit,
                                 *field, true, list->dtsBaseData);
    }
}

// ---- the grid column -----------------------------------------------------------------------

// From the control up its owners, the first grid that is exactly the data grid.
TDBGridEh *GridOf(QObject *control)
{
    for (QObject *o = control; o; o = ComponentOwner(o) ? ComponentOwner(o) : o->parent())
        if (o->metaObject() == &TDBGridEh::staticMetaObject)
            return static_cast<TDBGridEh *>(o);
    return nullptr;
}

// ---- the recent-selection writer ------------------------------------------------------------

void WriteRecentSelectionFile(TfrmBaseData &list)
{
    const QString fileName = GetRecentSelectedTimeFileName(RecentLog().Folder(), list.Context().Call.UserDatabaseCode,
                                                           list.MP->ModuleCode);
    if (fileName.isEmpty())
        return; // a module whose code names no plain file (or no account set) keeps its selections for this run
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    // Written to a temporary file in the same folder and renamed over the old one, so that a
    // reader (or a crash halfway) never meets half a file.
    list.dtsRecentSelect->SaveToFile(fileName);
}

// ---- the rows of a kept selection form ------------------------------------------------------

// The cache's row generation of the module when the form's rows were last loaded from it.
const char *const RowsGenerationProperty = "pickerRowsGeneration";

TBaseDataCacheSlot *CacheSlotOf(TAppContext &context, const TfrmBaseData &list)
{
    TBaseDataCache *cache = BaseFormCacheOf(context);
    // Lists that read the server directly, and the shipped system tables, do not follow the cache.
    if (!cache || !list.MP || !list.UseCache || IsSystemModuleNo(list.MP->ModuleNo))
        return nullptr;
    TBaseDataCacheSlot *slot = cache->Slot(list.MP->ModuleNo);
    return slot && slot->DataSet.Active() ? slot : nullptr;
}

void NoteRowsLoaded(TAppContext &context, TfrmBaseData &list)
{
    if (const TBaseDataCacheSlot *slot = CacheSlotOf(context, list))
        list.setProperty(RowsGenerationProperty, QVariant::fromValue<qulonglong>(slot->Generation));
}

// A kept form asks the server once whether the module's rows changed (a sync that brings no
// rows when nothing did) and loads its rows again only when the cache's rows moved on since
// it loaded them: a record added or changed elsewhere is there to choose, and an unchanged
// module costs one small call.
void RefreshKeptRows(TAppContext &context, TfrmBaseData &list)
{
    if (!CacheSlotOf(context, list))
        return;
    TBaseDataRecordSet *rows = nullptr;
    BaseFormCacheOf(context)->RefreshCachedBaseDataSet(list.MP->ModuleNo, rows);
    const TBaseDataCacheSlot *slot = CacheSlotOf(context, list);
    const QVariant loaded = list.property(RowsGenerationProperty);
    if (slot && (!loaded.isValid() || loaded.toULongLong() != slot->Generation)) {
        list.procSearch();
        NoteRowsLoaded(context, list);
    }
}

// The module's selection form; made tells whether this call made it.
TModuleForm *SelectFormOf(TAppContext &context, const QString &moduleCode, bool &made)
{
    made = context.Forms && !context.Forms->FindFormByName(SelectFormName(moduleCode));
    TModuleForm *form = GetModuleSelectForm(context, moduleCode);
    made = made && form;
    return form;
}

} // namespace

// ---- the selection form ----------------------------------------------------------------------

QString SelectFormName(const QString &moduleCode)
{
    return moduleCode + u'_' + QString::number(SelectFormSuffix);
}

QRect SelectFormGeometry(const QRect &workArea)
{
    const int width = workArea.width() * 9 / 10;
    const int height = workArea.height() * 9 / 10;
    return QRect(workArea.x() + (workArea.width() - width) / 2, workArea.y() + (workArea.height() - height) / 2, width,
                 height);
}

TModuleForm *GetModuleSelectForm(TAppContext &context, const QString &moduleCode)
{
    if (!context.Forms || moduleCode.isEmpty())
        return nullptr;
    TModuleForms &forms = *context.Forms;
    const QString name = SelectFormName(moduleCode);
    if (TModuleForm *cached = forms.FindFormByName(name))
        return cached;
    // The selection form is always a second instance: the module's own screen keeps the
    // plain name for the tab it may open in.
    if (!forms.FindFormByName(moduleCode)) {
        TModuleForm *own = nullptr;
        if (!forms.CreateModuleForm(own, moduleCode))
            return nullptr;
    }
    TModuleForm *made = nullptr;
    if (!forms.CreateModuleForm(made, moduleCode) || !made)
        return nullptr;
    made->setObjectName(name);
    made->resize(SelectFormGeometry(WorkAreaAt(QPoint())).size());
    TfrmBaseData *list = AsList(made);
    if (list)
        list->CanSelect = true;
    // The first showing builds the screen and loads its rows. It runs here with the window
    // never mapped, so nothing flashes on the screen.
    made->setAttribute(Qt::WA_DontShowOnScreen, true);
    made->show();
    made->hide();
    made->setAttribute(Qt::WA_DontShowOnScreen, false);
    if (list)
        NoteRowsLoaded(context, *list);
    return made;
}

bool SelectBaseData(TAppContext &context, const QString &moduleCode, QString &keyText, const QString &fixedCondition,
                    const QStringList *searchByFieldValueList, bool multiSelect, bool copyToDataSet,
                    TClientDataSet *target, const QString &searchText)
{
    keyText.clear();
    // The mouse goes back where it was whatever happens (the dialog may have moved it).
    struct TCursorBack {
        QPoint at = QCursor::pos();
        ~TCursorBack() { QCursor::setPos(at); }
    } cursorBack;

    bool made = false;
    TfrmBaseData *list = AsList(SelectFormOf(context, moduleCode, made));
    if (!list)
        return false;
    std::unique_ptr<TModuleForm> fresh;
    if (list->InSelecting) {
        // A selection of the same module is open already: this one gets a form of its own,
        // and the open one keeps its state.
        TModuleForm *made = nullptr;
        if (!context.Forms->CreateModuleForm(made, moduleCode) || !made)
            return false;
        fresh.reset(made);
        list = AsList(made);
        if (!list)
            return false;
    }
    struct TSelecting {
        TfrmBaseData &list;
        explicit TSelecting(TfrmBaseData &l) : list(l) { list.InSelecting = true; }
        ~TSelecting() { list.InSelecting = false; }
    } selecting(*list);

    SetTag(list, 1);
    list->hide();
    list->CanSelect = true;
    list->AllowAddOrEditBaseData = !fresh;
    list->CanMultiSelect = multiSelect;
    list->strPrivateFixedSQLCondition = fixedCondition;
    list->SearchByFieldValueList = searchByFieldValueList ? *searchByFieldValueList : QStringList();
    list->SearchAfterShow = false;
    list->CloseDatasetAfterCloseForm = false;
    list->SearchTextOnShow = searchText;
    if (!made && !fresh)
        RefreshKeptRows(context, *list);
    const QRect geometry = SelectFormGeometry(WorkAreaAt(QPoint()));
    if (list->width() != geometry.width() || list->height() != geometry.height())
        list->resize(geometry.size());
    ShowFormModally(context, *list, geometry, false, [list] {
        // A kept form's showing keeps its rows as they are: this selection's condition and
        // presets filter them now, and the last choice is found again among what is left.
        list->EditControlChange();
        if (!list->LastSelected_KeyFieldValue.isEmpty())
            list->LocateLastSelected();
    });

    list->CanMultiSelect = false;
    list->SearchByFieldValueList.clear();
    list->SearchTextOnShow.clear();
    bool result = false;
    if (list->IsSelected) {
        result = true;
        if (list->MP && !list->MP->PrimaryKeyField.isEmpty() && HasRows(list->dtsBaseData))
            keyText = GetFieldListValues(*list->dtsBaseData, list->MP->PrimaryKeyField);
    }
    SetTag(list, 0);
    if (result) {
        if (copyToDataSet) {
            if (target)
                CopySelectionToDataSet(*list, *target);
        } else {
            SaveRecentSelection(*list);
        }
    }
    return result;
}

bool SelectBaseDataKeyOnly(TAppContext &context, int moduleNo, QString &keyText)
{
    return SelectBaseDataKey(context, moduleNo, keyText, QString(), nullptr);
}

bool SelectBaseDataKey(TAppContext &context, int moduleNo, QString &keyText, const QString &fixedCondition,
                       const QStringList *searchByFieldValueList)
{
    keyText.clear();
    const TModuleClass *module = context.Metadata.Modules.GetModuleByNo(moduleNo);
    return module &&
           SelectBaseData(context, module->ModuleCode, keyText, fixedCondition, searchByFieldValueList, false, false,
                          nullptr);
}

namespace {

bool SelectIntoDataSet(TAppContext &context, int moduleNo, TClientDataSet &target, const QString &fixedCondition,
                       const QStringList *searchByFieldValueList, bool multiSelect,
                       const QString &searchText = QString())
{
    const TModuleClass *module = context.Metadata.Modules.GetModuleByNo(moduleNo);
    QString keyText;
    return module && SelectBaseData(context, module->ModuleCode, keyText, fixedCondition, searchByFieldValueList,
                                    multiSelect, true, &target, searchText);
}

} // namespace

bool SelectBaseDataToDataSet(TAppContext &context, int moduleNo, TClientDataSet &target,
                             const QString &fixedCondition, const QStringList *searchByFieldValueList)
{
    return SelectIntoDataSet(context, moduleNo, target, fixedCondition, searchByFieldValueList, false);
}

bool SelectBaseDataRecordsToDataSet(TAppContext &context, int moduleNo, TClientDataSet &target,
                                    const QString &fixedCondition, const QStringList *searchByFieldValueList,
                                    const QString &searchText)
{
    return SelectIntoDataSet(context, moduleNo, target, fixedCondition, searchByFieldValueList, true, searchText);
}

// ---- copying and recording the chosen rows ----------------------------------------------------

bool CopySelectionToDataSet(TfrmBaseData &list, TClientDataSet &target)
{
    if (!HasRows(list.dtsBaseData))
        return false;
    TClientDataSet &rows = *list.dtsBaseData;
    const int recNo = rows.RecNo();
    CopyDataSetStructure(target, rows);
    int copied = 0;
    if (const TField *checked = rows.FindField(CheckedFlagField)) {
        TQuietScope quiet(rows, TQuietScope::ReturnToRecNo);
        for (rows.First(); !rows.Eof(); rows.Next()) {
            if (checked->IsNull() || !checked->AsBoolean())
                continue;
            target.Append();
            CopyRecordFields(rows, target);
            SaveRecentSelection(list);
            ++copied;
        }
    }
    if (copied == 0 && recNo > 0) {
        rows.SetRecNo(recNo);
        target.Append();
        CopyRecordFields(rows, target);
        SaveRecentSelection(list);
        ++copied;
    }
    return copied > 0;
}

void SaveRecentSelection(TfrmBaseData &list)
{
    if (!list.MP || !HasRows(list.dtsBaseData) || !list.dtsRecentSelect || !list.dtsRecentSelect->Active())
        return;
    const TDateTime now = ServerDateTime();
    TClientDataSet &rows = *list.dtsBaseData;
    const QString keys = list.MP->PrimaryKeyField;
    if (TField *stamp = rows.FindField(SelectDatetimeField)) {
        rows.Edit();
        stamp->SetAsDateTime(now);
    }
    TRecordSet &recent = *list.dtsRecentSelect;
    if (recent.IsEmpty() || !LocateByFieldList(recent, keys, GetFieldListValues(rows, keys))) {
        recent.Append();
        CopyFieldList(rows, recent, keys);
    }
    EditIfBrowsing(recent);
    recent.FieldByName(SelectDatetimeField).SetAsDateTime(now);
    PostIfEditing(recent);
    WriteRecentSelectionFile(list);
}

// ---- the choice of a parent order through a report screen ---------------------------------

TReportSelectSeams &ReportSelectSeams()
{
    static TReportSelectSeams seams;
    return seams;
}

namespace {

// The partner roles' fields of the chosen report row go into the order's master row, and
// with them the fields that hang on the partner key.
void CopyPartnerFieldsFromSelection(const TModuleMetadata &md, const TModuleClass &parent, const TModuleClass &self,
                                    int tableNo, const TClientDataSet &report, TClientDataSet &target)
{
    const std::pair<QString, QString> roles[] = {{parent.SupplierNoField, self.SupplierNoField},
                                                 {parent.WarehouseNoField, self.WarehouseNoField},
                                                 {parent.CustomerNoField, self.CustomerNoField}};
    for (const auto &[from, to] : roles) {
        if (from.isEmpty() || to.isEmpty())
            continue;
        CopyFieldValue(report, target, from, to);
        TModuleFieldClass *parentField = nullptr;
        TModuleFieldClass *ownField = nullptr;
        if (md.Fields.FindModuleFieldByKeyFieldName(parent.ModuleNo, tableNo, from, parentField) && parentField &&
            md.Fields.FindModuleFieldByKeyFieldName(self.ModuleNo, tableNo, to, ownField) && ownField)
            CopyFieldValue(report, target, parentField->FieldName, ownField->FieldName);
    }
}

} // namespace

bool SelectModuleFieldValue(TAppContext &context, const TModuleClass &parentModule, const QString &reportModuleCode,
                            int thisModuleNo, int tableNo, QString &selectedOrderNo, const QString &fixedCondition,
                            TClientDataSet *target, QString &keyText)
{
    keyText.clear();
    const TReportSelectSeams &seams = ReportSelectSeams();
    if (!seams.PrepareReportSelectForm || !seams.SelectedOrder || !context.Forms)
        return false;
    const QString name = SelectFormName(reportModuleCode);
    TModuleForm *report = context.Forms->FindFormByName(name);
    if (!report) {
        if (!context.Forms->CreateModuleForm(report, reportModuleCode) || !report)
            return false;
        report->setObjectName(name);
        report->setWindowTitle(report->windowTitle() + QStringLiteral(" - ") + Tx(u"选择"));
    }
    report->hide();
    seams.PrepareReportSelectForm(*report, fixedCondition);
    // Maximised once it shows; until then it covers the work area.
    ShowFormModally(context, *report, WorkAreaAt(QPoint()), true);

    QString orderNo;
    if (!seams.SelectedOrder(*report, orderNo))
        return false;
    selectedOrderNo = orderNo;
    TClientDataSet *rows = seams.ReportRows ? seams.ReportRows(*report) : nullptr;
    const TModuleClass *self = context.Metadata.Modules.GetModuleByNo(thisModuleNo);
    if (thisModuleNo > 0 && target && self && rows && rows->Active()) {
        CopyPartnerFieldsFromSelection(context.Metadata, parentModule, *self, tableNo, *rows, *target);
        if (!self->DetailUseKeyField.isEmpty())
            keyText = GetFieldListValues(*rows, self->DetailUseKeyField);
    }
    if (rows)
        rows->Close();
    return true;
}

// ---- the handlers of controls ---------------------------------------------------------------

void TBaseSelectClass::ButtonEditSelectData(QObject *sender)
{
    if (TAppContext *context = ContextOf(sender))
        ButtonEditSelectDataIn(*context, sender);
}

void TBaseSelectClass::PopupBaseDataToSelect(QObject *sender)
{
    if (TAppContext *context = ContextOf(sender))
        PopupBaseDataToSelectIn(*context, sender);
}

void TBaseSelectClass::ProcPopupBaseDataAfterSelect(QObject *sender)
{
    auto *label = qobject_cast<QWidget *>(sender);
    auto *popup = label ? qobject_cast<TfrmPopupButtonList *>(label->window()) : nullptr;
    if (!popup)
        return;
    const qint64 key = KeyNumber(HelpKeyword(label));
    if (key == 0)
        return; // the "more" line
    const QString text = Hint(label);
    QObject *edit = ButtonEditOf(popup->SenderControl.data());
    TAppContext *context = ContextOf(edit);
    if (!edit || !context)
        return;
    if (auto *dataAware = qobject_cast<TDBButtonEdit *>(edit))
        FillDataAwareEdit(*context, *dataAware, key);
    else
        SetButtonEditValue(edit, key, text, true);
}

void TBaseSelectClass::HideFloatSelectForm_OnMouseLeave(QObject *)
{
    // A moment later: the mouse may be on its way into the list itself.
    RunDelayed(nullptr, HideFloatListDelayMs, [](QObject *) { HideFloatSelectForm_OnMouseLeave_Later(); });
}

void TBaseSelectClass::HideFloatSelectForm_OnMouseLeave_Later()
{
    TfrmPopupButtonList *popup = ExistingPopupButtonListForm();
    if (popup && popup->isVisible() && !popup->frameGeometry().contains(QCursor::pos()))
        popup->FormHideSelf();
}

void TBaseSelectClass::DBGridEhColumn_OnEditButtonClick(QObject *sender, bool &)
{
    TDBGridEh *grid = GridOf(sender);
    if (!grid || grid->isReadOnly())
        return;
    if (TAppContext *context = ContextOf(grid))
        SelectBaseDataForGridColumn(*context, *grid);
}

bool SelectBaseDataForGridColumn(TAppContext &context, TDBGridEh &grid)
{
    if (grid.isReadOnly())
        return false;
    const QModelIndex current = grid.currentIndex();
    const int column = current.isValid() ? grid.gridColumnOfField(current.column()) : -1;
    const TModuleFieldClass *field = GridColumnField(&grid, column);
    if (!field || field->ReadOnlyFlag)
        return false;
    const TModuleClass *module = context.Metadata.Modules.GetModuleByNo(field->RefModuleNo);
    QString keyText;
    if (!module || !SelectBaseDataKeyOnly(context, module->ModuleNo, keyText))
        return false;
    TClientDataSet *rows = grid.dataSet();
    TBaseDataCache *cache = BaseFormCacheOf(context);
    if (!rows || !rows->Active() || !cache)
        return false;
    TReferenceEditing editing(*cache, context.BaseDataScreens.get());
    return editing.ApplyReferenceSelection(*rows, *field, keyText, field->RefModuleNo);
}

// ---- the shared item chooser ------------------------------------------------------------------

bool ShowSelectItemFormWithTitle(const QString &title, const QStringList &itemList, bool dialogBorder,
                                 int &selectedIndex)
{
    return ShowSelectItemForm(title, itemList, dialogBorder, selectedIndex);
}

bool SelectItemWithTitle(const QString &title, const QStringList &itemList, int &selectedIndex)
{
    return ShowSelectItemFormWithTitle(title, itemList, true, selectedIndex);
}

bool SelectItem(const QStringList &itemList, int &selectedIndex)
{
    return ShowSelectItemFormWithTitle(QString(), itemList, false, selectedIndex);
}

// ---- wiring ----------------------------------------------------------------------------------

void InstallBaseDataPicker(TAppContext &context)
{
    TAppContext *installed = &context;
    // The map's module search and the rights editor's employee choice.
    SelectBaseDataKeyHook() = [](TAppContext &c, int moduleNo, QString &keyText, const QString &condition) {
        return SelectBaseDataKey(c, moduleNo, keyText, condition, nullptr);
    };
    // The data-aware reference edits of the base form.
    BaseFormServices().SelectBaseDataToDataSet = [](TAppContext &c, int moduleNo, TClientDataSet &target) {
        return SelectBaseDataToDataSet(c, moduleNo, target) ? 1 : 0;
    };
    // The plain reference edits of search panels, also on forms that are no module screen.
    ModuleFieldControlSeams().ButtonEditSelectData = [installed](QObject *sender) {
        if (TAppContext *c = ContextOf(sender, installed))
            ButtonEditSelectDataIn(*c, sender);
    };
}
