#include "orders/screen/orderservices.h"

#include "orders/screen/baseorderform.h"
#include "orders/saving/customercredit.h"
#include "orders/approvals/mypendingauditprocedureorder.h"
#include "orders/approvals/orderauditprocedureaudit.h"
#include "orders/locations/storagelocation.h"
#include "orders/exchange/supplychainmapping.h"
#include "orders/exchange/supplychainsend.h"
#include "platform/dataset/clientdataset.h"
#include "shell/appcontext.h"
#include "shell/map/recordcounters.h"

#include <memory>

void InstallOrderServices(TAppContext &context)
{
    InstallOrderScreenSeams();
    InstallStorageLocationSeams();
    InstallBaseDataOrderSeams();
    RecordCounterSeams().CountDueCustomerContacts = CountDueCustomerContacts;
    InstallOrderAuditProcedureHooks();
    InstallSupplyChainSendHooks();
    InstallSupplyChainMappingHooks();
    // The window lives as long as the service that made it: the context's. So do the
    // approval view and editor, which the pending window opens: they hold the context.
    auto window = std::make_shared<std::unique_ptr<TfrmMyPendingAuditProcedureOrder>>();
    std::shared_ptr<void> approvalForms(nullptr, [](void *) { FreeOrderAuditProcedureForms(); });
    context.ShowMyPendingAuditOrders = [window, approvalForms](TAppContext &ctx, int &rowCount) -> QWidget * {
        if (!*window)
            *window = std::make_unique<TfrmMyPendingAuditProcedureOrder>(ctx);
        TfrmMyPendingAuditProcedureOrder *form = window->get();
        form->show();
        form->raise();
        form->activateWindow();
        rowCount = form->DatasetAuditProcedurePending->RecordCount();
        return form;
    };
    context.ReadAheadMyPendingAuditOrders = [window](TAppContext &ctx, TServerCallBatch &together) {
        // Before the window is made (behind the log-in's proof) its first load is read ahead
        // without it.
        if (*window)
            (*window)->ReadAhead(together);
        else
            TfrmMyPendingAuditProcedureOrder::ReadAheadFirstLoad(ctx, together);
    };
}
