/*
 * A single approval view for the whole program, plus the routines that open it. The opening
 * routines report false without showing anything. The refresh routine forwards to the order
 * screen's refresh command.
 */
#include "orders/orderauditprocedureaudit.h"

#include "orders/baseorderform.h"
#include "platform/widgets/button.h"
#include "shell/appcontext.h"

#include <QPointer>

TfrmOrderAuditProcedureAudit::TfrmOrderAuditProcedureAudit(TAppContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window), m_context(context)
{
}

TfrmOrderAuditProcedureAudit::~TfrmOrderAuditProcedureAudit() = default;

namespace {
// The QPointer resets to null when the widget is destroyed, so the next call to
// OrderAuditProcedureView makes a new one.
QPointer<TfrmOrderAuditProcedureAudit> &view()
{
    static QPointer<TfrmOrderAuditProcedureAudit> form;
    return form;
}
} // namespace

// The context is used only when the view is first made; later calls return the existing view.
TfrmOrderAuditProcedureAudit &OrderAuditProcedureView(TAppContext &context)
{
    if (!view())
        view() = new TfrmOrderAuditProcedureAudit(context);
    return *view();
}

TfrmOrderAuditProcedureAudit *ExistingOrderAuditProcedureView()
{
    return view();
}

bool OpenProcedureEditor(TfrmBaseOrder &, TModuleClass &, TClientDataSet &, qint64 orderNo)
{
    // The condition ends in false, so the result is false for every order number.
    return orderNo > 0 && false;
}

bool OpenApprovalView(TfrmBaseOrder &, TModuleClass &, qint64 orderNo)
{
    return orderNo >= 1 && false;
}

bool OpenOrderAuditProcedure(TfrmBaseOrder &, TModuleClass &, qint64 orderNo)
{
    return orderNo > 0 && false;
}

void RefreshOrderForm(TfrmBaseOrder &orderForm)
{
    // The screen's own refresh button is passed as the sender.
    orderForm.btnRefreshClick(orderForm.btnRefresh);
}

void InstallOrderAuditProcedureHooks() {}
