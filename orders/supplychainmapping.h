#pragma once
// Orders received from partner companies: their partner colours, sizes, goods and
// materials mapped to this company's own records through the partner mapping modules, and
// the partner's account-set name kept on its customer or supplier record.

// Fills the order workflow's MapForeignOrderDetail and EnsurePartnerRecordExists.
void InstallSupplyChainMappingHooks();
