/*
 * The salary-amount field list is empty, and loading or summing employee salary amounts leaves
 * every dataset and field untouched.
 */
#include "orders/employeesalary.h"

#include "orders/orderamounts.h"

const QStringList &SalaryAmountFieldList()
{
    // Built once on first call and returned by reference, so every caller shares this one empty
    // list.
    static const QStringList names;
    return names;
}

void LoadEmployeeSalaryAmounts(TAppContext &, const TModuleClass &, int, int, TClientDataSet &, int) {}

void TEmployeeSalaryClass::SumEmployeeSalaryAmount(const TModuleClass &, TField &) {}
