#pragma once
// What the order screens offer the shell: installed into the application context by the
// program (and by tests that need them).
class TAppContext;
class TClientDataSet;
struct TModuleClass;

// Fills the seams that wait for the order screens (those of the shell, the storage
// locations, the base-data lists' order actions and the order screen's approval button) and
// sets the context's pending-approvals service: the one pending-approvals window of the
// context, made on first use and kept until the context ends (the approval view and editor
// go with it).
void InstallOrderServices(TAppContext &context);

// Fills the base-data lists' order actions: the customer list's new-order button and the
// payment order started from a partner's unfinished amount.
void InstallBaseDataOrderSeams();

// Opens the order module's screen and, unless an order is being entered there (its hint
// then shows), starts a new order whose customer is the customer row's: the key in the
// module's customer field, and every master field keyed by that field gets the customer's
// value it refers to. False when no new order of that customer is being entered.
bool StartOrderForCustomer(TAppContext &context, const TModuleClass &orderModule,
                           TClientDataSet &customerRow);
