#pragma once
// The approval steps of an order as its screen loads them beside the master and the detail.
class TClientDataSet;

// True when some step has not been approved yet ("AuditFlag" false or empty); the cursor then
// stands on the first such step, in the steps' order. False for a closed or empty set and for
// steps without the flag.
bool HasPendingAuditStep(TClientDataSet &steps);
