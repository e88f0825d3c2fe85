// The handlers of the base form that menus and run-time controls bind: the template menu
// items, printing, the search condition, the reference and sum-from-module button edits,
// the refresh of pick lists and the switch that hides empty search inputs.
#include "shell/baseform/baseform.h"

#include "foundation/inifunctions.h"
#include "foundation/objectpool.h"
#include "foundation/recentlog.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/basedatahelpers.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/controlprops.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/excel/exceltemplatewriter.h"
#include "shell/layout/layouthelpers.h"
#include "shell/layout/templatenames.h"
#include "shell/search/dependentfields.h"
#include "shell/search/fieldcontrolroutines.h"
#include "shell/search/searchcondition.h"
#include "shell/shelltext.h"

#include <QCheckBox>
#include <QMenu>
#include <QPointer>
#include <QCursor>
#include <QGuiApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>

// ---- templates ---------------------------------------------------------------------------

bool TfrmBase::ResetTemplate(const QString &templateFile)
{
    if (!MP)
        return false;
    // The template folders are made by the first template written into them.
    QDir().mkpath(QFileInfo(templateFile).absolutePath());
    return CreateExcelTemplate(Context().Metadata, *MP, templateFile, IsPrintSmallPaper);
}

QString TfrmBase::printingTemplateFile() const
{
    return MP ? GetPrintingTemplateFileName(Context(), MP->ModuleCode) : QString();
}

QString TfrmBase::exportingTemplateFile() const
{
    return MP ? GetExportingTemplateFileName(Context(), MP->ModuleCode) : QString();
}

void TfrmBase::designTemplate(const QString &file)
{
    if (file.isEmpty())
        return;
    if (!QFileInfo::exists(file))
        ResetTemplate(file);
    BaseFormOpenFile(file);
}

void TfrmBase::resetTemplate(const QString &file)
{
    if (file.isEmpty())
        return;
    bool written = false;
    try {
        written = ResetTemplate(file);
    } catch (const std::exception &) {
        written = false;
    }
    // The writer replaces the file only once the new one is complete, so a failure leaves
    // the old template as it was.
    if (!written)
        ShowErrorMessage(Tx(u"操作失败。") + LineSeparator + Tx(u"可能该文件正在使用中。") + LineSeparator +
                         Tx(u"文件") + QStringLiteral(": ") + file);
}

void TfrmBase::openTemplatePath(const QString &file)
{
    if (file.isEmpty())
        return;
    if (!QFileInfo::exists(file))
        ResetTemplate(file);
    BaseFormShowFileInFolder(file);
}

void TfrmBase::NDesignPrintingTemplateClick(QObject *)
{
    designTemplate(printingTemplateFile());
}

void TfrmBase::NDesignExportingTemplateClick(QObject *)
{
    designTemplate(exportingTemplateFile());
}

void TfrmBase::NResetPrintingTemplateClick(QObject *)
{
    resetTemplate(printingTemplateFile());
}

void TfrmBase::NResetExportingTemplateClick(QObject *)
{
    resetTemplate(exportingTemplateFile());
}

void TfrmBase::NOpenPrintingTemplatePathClick(QObject *)
{
    openTemplatePath(printingTemplateFile());
}

void TfrmBase::NOpenExportingTemplatePathClick(QObject *)
{
    openTemplatePath(exportingTemplateFile());
}

// ---- printing and searching --------------------------------------------------------------

void TfrmBase::PrintDataset(TClientDataSet *dataSet)
{
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty()) {
        ShowHintMessage(Tx(u"没有数据。"));
        return;
    }
    if (!MP)
        return;
    const QString file = printingTemplateFile();
    if (!QFileInfo::exists(file))
        ResetTemplate(file);
    QString message;
    PrintDataSetWithTemplate(Context(), dataSet, *MP, message);
}

void TfrmBase::GetSearchCondition(const TClientDataSet *dataSet, const QWidget *searchPanel, QString &condition) const
{
    if (!MP)
        return;
    QString description;
    BuildSearchCondition(Context().Metadata.Fields, *MP, searchPanel, condition, dataSet, description);
}

// ---- button edits and pick lists ---------------------------------------------------------

void TfrmBase::DBButtonEditSelectData(QObject *sender)
{
    TfrmBase *form = BaseFormOf(sender);
    if (!form || !form->ShowHint_IfNotInEditing())
        return;
    TModuleFieldClass *field = nullptr;
    if (!GetControlModuleField(sender, field) || !field)
        return;
    if (!form->CanSelectData(*field) || field->ReadOnlyFlag)
        return;
    TAppContext &context = form->Context();
    if (field->RefModuleNo <= 0 || !context.Metadata.Modules.GetModuleByNo(field->RefModuleNo))
        return;
    TPooled<TClientDataSet> picked = GetPooledClientDataSetHandle();
    const auto &select = BaseFormServices().SelectBaseDataToDataSet;
    const int chosen = select ? select(context, field->RefModuleNo, *picked) : 0;
    if (TBaseDataCache *cache = BaseFormCacheOf(context)) {
        FillDependentFieldValues(context.Metadata.Modules, context.Metadata.Fields, *cache, sender, *field, chosen != 0,
                                 picked.get());
    } else {
        // Without a cache the picked columns themselves are all there is to show.
        FillDependentFieldValues(context.Metadata.Modules, context.Metadata.Fields,
                                 [](const TModuleFieldClass &, const QString &, QString &) { return false; }, sender,
                                 *field, chosen != 0, picked.get());
    }
}

void TfrmBase::DBButtonEdit_Edit_SumFromModule(QObject *sender)
{
    TfrmBase *form = BaseFormOf(sender);
    TClientDataSet *dataSet = ControlDataSet(sender);
    TModuleFieldClass *field = nullptr;
    if (!form || !dataSet || !dataSet->Active() || !GetControlModuleField(sender, field) || !field)
        return;
    const TField *keyField = dataSet->FindField(field->KeyFieldName);
    bool ok = false;
    const qint64 key = keyField ? keyField->AsString().toLongLong(&ok) : 0;
    if (!ok || key <= 0) { // a record not saved yet has no rows to list
        ShowFloatMessage(Tx(u"请保存后重试。"));
        return;
    }
    TAppContext &context = form->Context();
    const TModuleClass *module = context.Metadata.Modules.GetModuleByNo(field->SumFromModuleNo);
    const auto &save = BaseFormServices().SaveTwoKeyFieldRecords;
    if (!module || !save || !save(context, *module, key))
        return;
    TBaseDataCache *cache = BaseFormCacheOf(context);
    if (!cache)
        return;
    cache->RefreshSumFromModuleCaches(field->ModuleNo, 1);
    QString text;
    GetSecondKeyValueList(*cache, module->ModuleNo, key, GetModuleFieldOriName(*field), text);
    if (TField *target = dataSet->FindField(field->FieldName)) {
        dataSet->Edit();
        target->SetAsString(text);
    }
}

void TfrmBase::DBComboBoxEhRefreshButtonClick(QObject *sender)
{
    auto *combo = qobject_cast<TComboBoxEh *>(sender);
    if (!combo)
        return;
    combo->clearItems();
    bool fixedList = false;
    GetSearchValueList(combo, HelpKeyword(combo), true, fixedList, false);
}

// ---- hiding empty search inputs ----------------------------------------------------------

QCheckBox *TfrmBase::CreateHideEmptyInputControl(QWidget *panel, int left, int height, int width, int top)
{
    const bool checked = MP && TextToBool(ReadModuleRecentValue(MP->ModuleNo, HideEmptyInputControlKey));
    // As wide as its caption needs: the English "Hide empty inputs" is longer than the box.
    ckbHideEmptyInput = CreateCheckBox(this, panel, left, top, width, height, QVariant(), Tx(u"隐藏空的输入框"),
                                       QString(), QString(), checked, true,
                                       [this](QObject *sender) { ckbHideEmptyInputOnClick(sender); });
    return ckbHideEmptyInput;
}

void TfrmBase::ckbHideEmptyInputOnClick(QObject *sender)
{
    auto *box = qobject_cast<QCheckBox *>(sender);
    if (!box || !MP)
        return;
    WriteModuleRecentValue(MP->ModuleNo, HideEmptyInputControlKey, box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void TfrmBase::SearchPanelOnMouseEnter(QObject *sender)
{
    auto *panel = qobject_cast<QWidget *>(sender);
    if (panel && HideEmptyInputControls(panel, false))
        ResizeForm();
}

void TfrmBase::SearchPanelOnMouseLeave(QObject *sender, const QPoint &cursor)
{
    // Leaving the panel folds nothing: the leave may only be told with the press on the
    // control below (a pointer that jumped there, a slow display), and a fold then moves the
    // grid under the pressed button, so the release lands rows lower than the press. The
    // panel folds after a search instead (FoldSearchPanelAfterSearch).
    Q_UNUSED(sender);
    Q_UNUSED(cursor);
}

void TfrmBase::FoldSearchPanelAfterSearch(QWidget *panel)
{
    if (!panel || !ckbHideEmptyInput || !ckbHideEmptyInput->isChecked())
        return;
    // Never while a button is held: what lies under the pointer stays there until the release.
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    if (ShowFilledInputControls(panel))
        ResizeForm();
}

void TfrmBase::BindSearchPanelMouseHandlers(QWidget *panel)
{
    if (panel) {
        panel->setMouseTracking(true);
        panel->installEventFilter(this);
        panel->setProperty("baseFormSearchPanel", true);
    }
}

bool TfrmBase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched->property("baseFormSearchPanel").toBool()) {
        if (event->type() == QEvent::Enter)
            SearchPanelOnMouseEnter(watched);
        else if (event->type() == QEvent::Leave)
            SearchPanelOnMouseLeave(watched, QCursor::pos());
    }
    return TModuleForm::eventFilter(watched, event);
}

QMenu *CreatePrintTemplateMenu(TfrmBase &screen)
{
    QMenu *menu = CreatePopupMenu(&screen);
    const QString printingTemplate = QStringLiteral("【") + Tx(u"打印模板") + QStringLiteral("】");
    QPointer<TfrmBase> target(&screen);
    AddPopupMenuItem(menu, Tx(u"设计") + printingTemplate, 312, [target](QObject *sender) {
        if (target)
            target->NDesignPrintingTemplateClick(sender);
    });
    AddPopupMenuItem(menu, Tx(u"重置") + printingTemplate, 20, [target](QObject *sender) {
        if (target)
            target->NResetPrintingTemplateClick(sender);
    });
    AddPopupMenuItem(menu, Tx(u"打开") + printingTemplate + Tx(u"路径"), 72, [target](QObject *sender) {
        if (target)
            target->NOpenPrintingTemplatePathClick(sender);
    });
    return menu;
}
