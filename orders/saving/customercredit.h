#pragma once
// The customer's credit that a sale order must keep to before it is saved and again before it
// is audited (the stand-in holds the amount at the audit too), and the count
// of due customer contacts the navigation map shows.
#include "foundation/datefunctions.h"

#include <QString>

class TAppContext;
class TClientDataSet;

// Days and due contacts are reckoned on the computer's clock (DateServices().computerNow,
// which tests set).
// True when the order may be saved or audited; false with the amount or days error. What the
// customer owes plus the order may not pass the credit amount, whatever the customer owes
// (zero or below too); the credit days count only while the customer owes something.
bool CheckCustomerCredit(TAppContext &context, int orderModuleNo, const TClientDataSet &master, QString &error);
// Due contacts in the module's cache, brought up to date first.
int CountDueCustomerContacts(TAppContext &context, int moduleNo);
