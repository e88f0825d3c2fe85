/*
 * Implements the base order screen on top of TfrmBase. The constructor runs FormCreate once the
 * TfrmBase part has been built. The overridable steps either pass straight to TfrmBase or give a
 * neutral result: a cleared message text, false, or no action. CommandsNotYetBuilt holds one set
 * of command names for the whole program. OrderFormOf finds the order screen that holds a given
 * control by walking up its parents.
 */
#include "orders/baseorderform.h"

#include "shell/mainwindow/moduleformfactory.h"

#include <QResizeEvent>
#include <QShowEvent>

TfrmBaseOrder::TfrmBaseOrder(TAppContext &context, const QString &className, QWidget *parent)
    : TfrmBase(context, className, parent)
{
    // Runs only after the TfrmBase constructor has finished, so the base screen is already set up
    // when this runs.
    FormCreate();
}

TfrmBaseOrder::~TfrmBaseOrder() = default;

QSet<QString> &TfrmBaseOrder::CommandsNotYetBuilt()
{
    // The function-local static creates this set once per program. Because it is returned by
    // non-const reference, a name that any caller adds or removes is seen by every later caller.
    static QSet<QString> names{
        QStringLiteral("btnAdd"),        QStringLiteral("btnEdit"),          QStringLiteral("btnDelete"),
        QStringLiteral("btnSave"),       QStringLiteral("btnAudit"),         QStringLiteral("btnUnaudit"),
        QStringLiteral("btnAuditProcedure"), QStringLiteral("btnPrint"),     QStringLiteral("btnExport"),
        QStringLiteral("btnExportReport"), QStringLiteral("btnColorSizeGroup"), QStringLiteral("btnInvoiceOrder"),
    };
    return names;
}

// These four pass their call unchanged to TfrmBase.
bool TfrmBaseOrder::CanSelectData(const TModuleFieldClass &field) { return TfrmBase::CanSelectData(field); }
void TfrmBaseOrder::InitForm() { TfrmBase::InitForm(); }
void TfrmBaseOrder::AfterFormShow(QObject *sender) { TfrmBase::AfterFormShow(sender); }
// Always reports true. The two functions below always report that there is no unsaved order, and
// that none was saved.
bool TfrmBaseOrder::ShowHint_IfNotInEditing() { return true; }
void TfrmBaseOrder::OpenRecord(const QString &keyValue) { TfrmBase::OpenRecord(keyValue); }
bool TfrmBaseOrder::HasUnsavedOrder() const { return false; }
bool TfrmBaseOrder::SaveUnsavedOrder() { return false; }

// Each of these steps empties its out-text and does nothing else, so its caller gets no message
// back from it.
void TfrmBaseOrder::DeleteOrder(QString &text) { text.clear(); }
void TfrmBaseOrder::CheckOrderBeforeSave(QString &text) { text.clear(); }
void TfrmBaseOrder::ValidateOrder(QString &text) { text.clear(); }
void TfrmBaseOrder::CheckOrderBusinessRules(QString &text) { text.clear(); }
void TfrmBaseOrder::SaveOrder(QString &text) { text.clear(); }
void TfrmBaseOrder::AfterSaveOrder(QString &text) { text.clear(); }
// Adding, deleting and reloading detail rows have no effect here. DeleteDetailRow reports false.
void TfrmBaseOrder::AppendDetailRow() {}
bool TfrmBaseOrder::DeleteDetailRow() { return false; }
void TfrmBaseOrder::ReloadDetail() {}
void TfrmBaseOrder::CheckOrderBeforeAudit(QString &text) { text.clear(); }

// The order is never reported as being edited here.
bool TfrmBaseOrder::OrderIsInEditing() const { return false; }
bool TfrmBaseOrder::ShowHint_IfInEditing() { return false; }

void TfrmBaseOrder::FormCreate() {}
void TfrmBaseOrder::OrderCreateInitGrid(QWidget *) {}
void TfrmBaseOrder::CheckModule_CanEditDetailUseKeyField() {}
void TfrmBaseOrder::SwitchContainer_OneOrderBetweenOrderList() {}
void TfrmBaseOrder::SwitchToOneOrderPage() {}
// The master dataset that is shown is dtsMain, the main dataset.
TClientDataSet *TfrmBaseOrder::GetShowingMasterDataset() const { return dtsMain; }
void TfrmBaseOrder::FormShow() {}
void TfrmBaseOrder::FormResize() {}
void TfrmBaseOrder::FormDestroy() {}

// Handlers of the commands built later: bound by the builders, empty until then (their
// buttons stay disabled meanwhile).
void TfrmBaseOrder::btnAddClick() {}
void TfrmBaseOrder::btnEditClick() {}
void TfrmBaseOrder::btnDeleteClick() {}
void TfrmBaseOrder::btnSaveClick() {}
void TfrmBaseOrder::btnAuditClick() {}
void TfrmBaseOrder::btnUnauditClick() {}
void TfrmBaseOrder::btnAuditProcedureClick() {}
void TfrmBaseOrder::btnPrintClick() {}
void TfrmBaseOrder::btnExportClick() {}
void TfrmBaseOrder::btnExportReportClick() {}
void TfrmBaseOrder::btnColorSizeGroupClick() {}
void TfrmBaseOrder::btnGotoInvoiceOrderClick() {}
void TfrmBaseOrder::btnOpen_CheckAllInventoryOrderEmployee_Click() {}
void TfrmBaseOrder::btn_CustomerQueryProgress_Click() {}
void TfrmBaseOrder::GotoParentModuleOrder(QObject *) {}
void TfrmBaseOrder::GotoSubModuleOrder(QObject *) {}
void TfrmBaseOrder::GotoPaymentModuleOrder(QObject *) {}
void TfrmBaseOrder::GotoProductComponentForm(QObject *) {}
void TfrmBaseOrder::btnReloadDetailClick() {}
void TfrmBaseOrder::btnAddNewRowClick() {}
void TfrmBaseOrder::btnDeleteRowClick() {}
void TfrmBaseOrder::btnDeleteAllRowClick() {}
void TfrmBaseOrder::btnImportClick() {}
void TfrmBaseOrder::CalcDetailPlanFinishDate_Click() {}
void TfrmBaseOrder::btnSelectDetailItemClick() {}
void TfrmBaseOrder::btnInputDetailItemClick() {}
void TfrmBaseOrder::edtDetailItemOnChange() {}
void TfrmBaseOrder::edtDetailItemKeyPress(QObject *, int &, Qt::KeyboardModifiers) {}
void TfrmBaseOrder::rdoCodeTypeClick() {}
void TfrmBaseOrder::QuantityAbandonFinishFlag_Click(QObject *) {}
void TfrmBaseOrder::dbgDetailDblClick() {}
void TfrmBaseOrder::dbgDetailDrawColumnCell(TDBGridEh *, const TGridCellPaintArgs &, TGridCellPaint &) {}

// Both events go only to TfrmBase; FormShow and FormResize are not called from them.
void TfrmBaseOrder::showEvent(QShowEvent *event) { TfrmBase::showEvent(event); }
void TfrmBaseOrder::resizeEvent(QResizeEvent *event) { TfrmBase::resizeEvent(event); }

// The search starts with the control itself, so passing an order screen returns that screen. The
// nearest TfrmBaseOrder ancestor is returned, or null when there is none. const_cast is needed
// because qobject_cast must produce a non-const pointer.
TfrmBaseOrder *OrderFormOf(const QObject *control)
{
    for (const QObject *o = control; o; o = o->parent())
        if (auto *form = qobject_cast<TfrmBaseOrder *>(const_cast<QObject *>(o)))
            return form;
    return nullptr;
}

// Neither of these registers or installs anything.
void RegisterOrderScreens(TModuleFormFactory &) {}
void InstallOrderScreenSeams() {}
