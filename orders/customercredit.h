#pragma once
// The customer's credit that a sale order must keep to before it is saved, and the count
// of due customer contacts the navigation map shows.
#include "foundation/datefunctions.h"

#include <QString>

class TAppContext;
class TClientDataSet;

// Days and due contacts are reckoned on the computer's clock (DateServices().computerNow,
// which tests set).
// True when the order may be saved; false with the amount or days error.
bool CheckCustomerCredit(TAppContext &context, int orderModuleNo, const TClientDataSet &master, QString &error);
// Due contacts in the module's cache, brought up to date first.
int CountDueCustomerContacts(TAppContext &context, int moduleNo);
