#pragma once
// Sending audited orders to partner companies: the check of a partner's connection data
// before an audit or unaudit, and the send after it, with its connection test, identity
// check, retries and the partner's order number kept on the own order.

// Fills the order workflow's CheckSendOrderInfoOption and SendOrderToPartnerSystem.
void InstallSupplyChainSendHooks();
