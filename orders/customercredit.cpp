#include "orders/customercredit.h"

// Placeholders until the rules are built.
bool CheckCustomerCredit(TAppContext &, int, const TClientDataSet &, QString &error)
{
    error.clear();
    return true;
}
int CountDueCustomerContacts(TAppContext &, int) { return 0; }
