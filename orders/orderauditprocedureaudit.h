#pragma once
// The approval of an order's procedure: its steps as a chain of cards, the pending step
// marked; the employee whose turn it is approves or rejects with an opinion, the employee who
// approved last withdraws that approval, and anyone reads the approval records. The entry
// routines open the editor or this view from the order screen and reload the screen after a
// change. One view serves the whole program: made on first use, hidden when closed.
#include <QWidget>

class TAppContext;
class TClientDataSet;
class TfrmBaseOrder;
struct TModuleClass;

class TfrmOrderAuditProcedureAudit : public QWidget {
    Q_OBJECT
public:
    explicit TfrmOrderAuditProcedureAudit(TAppContext &context, QWidget *parent = nullptr);
    ~TfrmOrderAuditProcedureAudit() override;

    TfrmBaseOrder *OrderForm = nullptr;
    TModuleClass *MP = nullptr;
    qint64 OrderNo = 0;
    // Whether the order was audited when the view was opened.
    bool OrderAuditFlag = false;

    TAppContext &Context() const { return m_context; }

private:
    TAppContext &m_context;
};

// The program's one view, made with the context on first use; null before for the second.
TfrmOrderAuditProcedureAudit &OrderAuditProcedureView(TAppContext &context);
TfrmOrderAuditProcedureAudit *ExistingOrderAuditProcedureView();

// False when the order number is not above 0. Reloads the order screen, then shows the
// editor over it with the screen's (reloaded) steps.
bool OpenProcedureEditor(TfrmBaseOrder &orderForm, TModuleClass &module, TClientDataSet &steps, qint64 orderNo);
// False when the order number is below 1. Shows the view of the order's steps.
bool OpenApprovalView(TfrmBaseOrder &orderForm, TModuleClass &module, qint64 orderNo);
// The order screen's approval button: the editor, or the view when the order has steps.
bool OpenOrderAuditProcedure(TfrmBaseOrder &orderForm, TModuleClass &module, qint64 orderNo);
// Runs the order screen's refresh command.
void RefreshOrderForm(TfrmBaseOrder &orderForm);
// Puts the approval routines into the order screen's workflow table (once, at start-up).
void InstallOrderAuditProcedureHooks();
