#include "shell/baseform/baseform.h"

#include <QTimer>

#include "foundation/datasetfunctions.h"
#include "foundation/widgets/baseimage.h"
#include "foundation/widgets/captionfit.h"
#include "foundation/widgets/formhotkeys.h"
#include "foundation/widgets/languagetable.h"
#include "foundation/widgets/translation.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/datasetcopy.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/moduletypes.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/ownerlist.h"
#include "server/servercallbatch.h"
#include "server/servercallcontext.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/mainwindow/moduleforms.h"

#include <QShowEvent>
#include <QTimer>

namespace {
const QString OperationCodeField = QStringLiteral("OperationCode");
const QString OperationNoField = QStringLiteral("OperationNo");
const QString OperationRightModuleCode = QStringLiteral("frmEmployeeModuleOperationRight");
const QString OperationModuleCode = QStringLiteral("frmOperation");
} // namespace

TfrmBase::TfrmBase(TAppContext &context, const QString &className, QWidget *parent)
    : TModuleForm(context, className, parent), FormCreatedTime(QDateTime::currentDateTime())
{
    setWindowTitle(QStringLiteral("基窗口"));
    // Key preview: the shared key handler sees the keys of every control first.
    InstallFormKeyPreview(this);
}

TfrmBase::~TfrmBase() = default;

void TfrmBase::InitComponent()
{
    ComponentIsInitialized = true;
}

bool TfrmBase::CanSelectData(const TModuleFieldClass &)
{
    return true;
}

void TfrmBase::ResizeForm()
{
}

void TfrmBase::AfterFormShow(QObject *)
{
}

void TfrmBase::InitForm()
{
    if (Context().Forms) {
        Context().Forms->SetFormCaptionFromModule(this, &MP);
    } else {
        // A screen made outside the module screens' list still knows its module.
        MP = Context().Metadata.Modules.GetModuleByCode(GetModuleCodeOfFormName(objectName()));
    }
    AssignBaseImages(this);
    InitOperationRight();
    TranslateForm(this);
    FormIsInitialized = true;
}

void TfrmBase::showEvent(QShowEvent *event)
{
    TModuleForm::showEvent(event);
    // A window shown again by the window system (restored from the task bar) was never hidden
    // as far as the screen is concerned.
    if (event->spontaneous())
        return;
    if (!FormIsInitialized) {
        InitForm();
        FormIsInitialized = true;
    }
    if (!ComponentIsInitialized)
        InitComponent();
    // Showings close together (a screen shown, then the window holding it) make one
    // after-show step, after the last of them: a second, late step would undo what the user
    // did in between (the ticks of a selection list, for one).
    if (!m_afterShowTimer) {
        m_afterShowTimer = new QTimer(this);
        m_afterShowTimer->setSingleShot(true);
        connect(m_afterShowTimer, &QTimer::timeout, this, [this] {
            AfterFormShow(nullptr);
            // Captions placed for Chinese text get the room their translation needs.
            if (TranslationEnabled())
                FitCaptionsToText(this);
        });
    }
    m_afterShowTimer->start(AfterFormShowDelayMs);
}

void TfrmBase::resizeEvent(QResizeEvent *event)
{
    TModuleForm::resizeEvent(event);
    ResizeForm();
}

// ---- operation rights --------------------------------------------------------------------

std::unique_ptr<TClientDataSet> LoadModuleOperationRights(TAppContext &context, const TModuleClass &module)
{
    auto rights = std::make_unique<TClientDataSet>();
    TModuleClass *rightModule = context.State.EmployeeModuleOperationRightModule;
    if (!rightModule)
        rightModule = context.Metadata.Modules.GetModuleByCode(OperationRightModuleCode);
    TBaseDataCache *cache = BaseFormCacheOf(context);
    if (rightModule && cache) {
        const QString where = QStringLiteral("a.EmployeeNo=") + QString::number(context.Call.CurrentEmployeeNo) +
                              QStringLiteral(" and a.ModuleNo=") + QString::number(module.ModuleNo);
        TClientDataSet loaded;
        TModuleDataLoader(*cache).QueryModuleDataSimple(loaded, rightModule->ModuleNo, 1, where, QString());
        if (loaded.Active()) {
            // The rows name their operation by number; the code the screens ask about comes
            // from the operation table.
            TFieldDef code;
            code.Name = OperationCodeField;
            code.DataType = TFieldType::WideString;
            code.Size = 50;
            CopyRowsInto(loaded, *rights, {code});
            TBaseDataRecordSet *operations = nullptr;
            if (cache->GetCachedBaseDataSetByCode(OperationModuleCode, operations) && operations &&
                operations->Active() && rights->FindField(OperationNoField) && operations->FindField(OperationNoField) &&
                operations->FindField(OperationCodeField))
                AssignFromLookup(*rights, *operations, OperationNoField, OperationCodeField);
        }
    }
    return rights;
}

bool ModuleOperationRightGranted(const TAppContext &context, TClientDataSet *rights, const TModuleClass &module,
                                 const QString &operationCode)
{
    if (context.State.CurrentEmployeeIsSystem)
        return true;
    if (!rights || !rights->Active())
        return false;
    const TField *code = rights->FindField(OperationCodeField);
    const TField *enabled = rights->FindField(QStringLiteral("EnabledFlag"));
    if (!code || !enabled)
        return false;
    // The server answers this employee's rows of the module; a row of anyone else, should one
    // arrive, never grants anything.
    const TField *employee = rights->FindField(QStringLiteral("EmployeeNo"));
    const TField *moduleField = rights->FindField(QStringLiteral("ModuleNo"));
    const QString employeeNo = QString::number(context.Call.CurrentEmployeeNo);
    const QString moduleNo = QString::number(module.ModuleNo);
    rights->CheckBrowseMode();
    for (rights->First(); !rights->Eof(); rights->Next()) {
        if (code->AsString().compare(operationCode, Qt::CaseInsensitive) != 0)
            continue;
        if ((employee && employee->AsString() != employeeNo) || (moduleField && moduleField->AsString() != moduleNo))
            continue;
        return enabled->AsBoolean();
    }
    return false;
}

bool GetModuleOperationRight(TAppContext &context, const TModuleClass &module, const QString &operationCode)
{
    if (context.State.CurrentEmployeeIsSystem)
        return true;
    const std::unique_ptr<TClientDataSet> rights = LoadModuleOperationRights(context, module);
    return ModuleOperationRightGranted(context, rights.get(), module, operationCode);
}

TModuleClass *TfrmBase::OpeningModule()
{
    return MP ? MP : Context().Metadata.Modules.GetModuleByCode(GetModuleCodeOfFormName(objectName()));
}

void TfrmBase::AskRightsAhead(TServerCallBatch &ahead, const TModuleClass &module)
{
    TAppContext &context = Context();
    ahead.Prefetch([&context, &module] { LoadModuleOperationRights(context, module); });
}

void TfrmBase::InitOperationRight()
{
    if (!MP)
        return;
    m_rightSet = LoadModuleOperationRights(Context(), *MP);
}

bool TfrmBase::GetOperationRight(const QString &operationCode) const
{
    if (Context().State.CurrentEmployeeIsSystem)
        return true;
    if (!MP)
        return false;
    return ModuleOperationRightGranted(Context(), m_rightSet.get(), *MP, operationCode);
}

// ---- finding the screen of a control -----------------------------------------------------

TfrmBase *TfrmBase::BaseFormOf(const QObject *control)
{
    for (const QObject *o = control; o; o = o->parent()) {
        if (auto *form = qobject_cast<TfrmBase *>(const_cast<QObject *>(o)))
            return form;
        if (auto *form = qobject_cast<TfrmBase *>(ComponentOwner(o)))
            return form;
    }
    return nullptr;
}
