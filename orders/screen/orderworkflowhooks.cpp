/*
 * Keeps the one hooks table in a function-local static, built on first use, and calls its entries
 * when they are set; unset entries fall back to a passing check and empty outputs.
 */
#include "orders/screen/orderworkflowhooks.h"

TOrderWorkflowHooks &OrderWorkflowHooks()
{
    static TOrderWorkflowHooks hooks;
    return hooks;
}

void RunOpenOrderAuditProcedure(TfrmBaseOrder &screen)
{
    if (const auto &hook = OrderWorkflowHooks().OpenOrderAuditProcedure)
        hook(screen);
}

bool RunCheckSendOrderInfoOption(TfrmBaseOrder &screen)
{
    const auto &hook = OrderWorkflowHooks().CheckSendOrderInfoOption;
    // An unset check lets the audit go on.
    return !hook || hook(screen);
}

void RunSendOrderToPartnerSystem(TfrmBaseOrder &screen)
{
    if (const auto &hook = OrderWorkflowHooks().SendOrderToPartnerSystem)
        hook(screen);
}

void RunMapForeignOrderDetail(TfrmBaseOrder &screen, QString &text, bool &changed)
{
    // Outputs are cleared first, so a hook that writes nothing still leaves them empty and false.
    text.clear();
    changed = false;
    if (const auto &hook = OrderWorkflowHooks().MapForeignOrderDetail)
        hook(screen, text, changed);
}

void RunEnsurePartnerRecordExists(TfrmBaseOrder &screen, QString &text)
{
    text.clear();
    if (const auto &hook = OrderWorkflowHooks().EnsurePartnerRecordExists)
        hook(screen, text);
}
