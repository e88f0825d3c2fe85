#pragma once
// The order commands that the approval and partner-exchange parts of the program take
// over. The order screen calls them through this one table; until a part installs its
// routine the precondition passes and the rest do nothing, so an order saves and audits
// exactly as without approvals or partners.
#include <QString>
#include <functional>

class TfrmBaseOrder;

struct TOrderWorkflowHooks {
    // The approval procedure of the open order (the screen's approval button).
    std::function<void(TfrmBaseOrder &screen)> OpenOrderAuditProcedure;
    // Before an audit or unaudit: false stops it (the routine explains itself).
    std::function<bool(TfrmBaseOrder &screen)> CheckSendOrderInfoOption;
    // After an audit or unaudit: the order goes to the partner's server; no result.
    std::function<void(TfrmBaseOrder &screen)> SendOrderToPartnerSystem;
    // Opening or saving an order received from a partner: its colours, sizes and materials
    // are translated to this company's; a text (rows left unmapped) stops a save, `changed`
    // tells that rows were written.
    std::function<void(TfrmBaseOrder &screen, QString &text, bool &changed)> MapForeignOrderDetail;
    // After saving a received order: the partner exists as a customer or supplier; a text is
    // a hint.
    std::function<void(TfrmBaseOrder &screen, QString &text)> EnsurePartnerRecordExists;
};

// The one table of the program (tests replace entries and put them back).
TOrderWorkflowHooks &OrderWorkflowHooks();

// Calls through the table with the defaults above.
void RunOpenOrderAuditProcedure(TfrmBaseOrder &screen);
bool RunCheckSendOrderInfoOption(TfrmBaseOrder &screen);
void RunSendOrderToPartnerSystem(TfrmBaseOrder &screen);
void RunMapForeignOrderDetail(TfrmBaseOrder &screen, QString &text, bool &changed);
void RunEnsurePartnerRecordExists(TfrmBaseOrder &screen, QString &text);
