#pragma once
// A return made from the order it takes back: a sales return from its delivery, a purchase
// return from its receipt. The return names that order in its header field of the parent
// order; naming it - through the field's picker, by typing its number, or with the return
// button of the audited order - takes the order's partner, warehouse, department, handler
// and whole-order discount into the return's header and the order's rows, with their
// price, discount rate, price percentage and tax terms, into its detail. The refund is then
// what the customer paid (or the supplier was paid), never a list price or the customer's
// discount of today.
#include <QtGlobal>

class QObject;
class TfrmBaseOrder;
struct TAppContext;
struct TModuleClass;

// A return module whose header names the order it takes back (an order of its parent module).
bool IsReturnOfParentOrder(const TModuleClass &module);

// A return that names the order it takes back keeps the terms of that order's rows (price,
// discount rate): neither the customer's rate of today nor a change of customer changes
// them. A return that names no order is priced like any order.
bool ReturnKeepsTermsOfItsOrder(const TfrmBaseOrder &screen);

// The return's parent-order field now holds another number (typed, or written by the
// picker): the return is filled from that order. A number that names no audited order of
// the parent module is refused with a hint, and the field gets back the number it held.
// Nothing happens for the number the return was loaded or last filled with, nor while the
// screen is not editing.
void ReturnParentOrderChanged(TfrmBaseOrder &screen);

// The edit of a return's parent-order field takes a typed number too, while the order is
// edited: written into the field when the typing is done (Enter, or the edit left), so that
// the return is filled once, from the whole number. Run with every change of the edit state.
void UpdateReturnParentOrderControl(TfrmBaseOrder &screen, bool inEditing);

// The picker of a return's parent-order field: the parent module's report in select mode,
// listing that module's audited orders only; the chosen number goes into the field (and so
// fills the return). False when nothing was chosen.
bool ChooseReturnParentOrder(TfrmBaseOrder &screen, QObject *sender);

// The return button of an order that has no return yet: a new return of that order on the
// return module's screen, filled from it. False (nothing started) when the order is not
// audited or the return screen cannot be had or is in the middle of another edit.
bool StartReturnFromParentOrder(TAppContext &context, const TModuleClass &returnModule, qint64 parentOrderNo);

// A row entered by code or selection into a return that names its order takes the terms of
// that order's row of the same item (price, discount rate, price percentage, tax): the item
// is refunded at what it was sold for. A return without its order, or an item its order does
// not hold, keeps what the entry gave the row.
void ApplyParentRowTerms(TfrmBaseOrder &screen);
