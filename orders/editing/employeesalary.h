#pragma once
// Salary orders: the employees' salary amounts the server computes for a business year and
// month copied into the detail rows, and a row's pre-tax amount, tax and net pay kept in
// step with its amounts and tax rate.
#include <QStringList>

class TAppContext;
class TClientDataSet;
class TField;
struct TModuleClass;

// The ten salary amount fields of a salary detail row, in their fixed order.
const QStringList &SalaryAmountFieldList();

// Copies the server's amounts of year/month into the detail rows of the same employee; an
// employee the server does not list gets Null in every field the server sends.
void LoadEmployeeSalaryAmounts(TAppContext &context, const TModuleClass &module, int tableNo, int businessYear,
                               TClientDataSet &detail, int businessMonth);
// The copying step of the above on amounts already fetched (one row per employee,
// "EmployeeNo" and the amount fields): found employees get the amounts (and the display
// text of copied keys), the others Null in those fields; posted row by row. The detail's
// record number, AfterScroll and linked views are restored on every way out.
void ApplyEmployeeSalaryAmounts(TAppContext &context, const TModuleClass &module, int tableNo,
                                TClientDataSet &amounts, TClientDataSet &detail);

class TEmployeeSalaryClass {
public:
    // Recomputes pre-tax amount, tax and net pay of the changed field's row.
    static void SumEmployeeSalaryAmount(const TModuleClass &module, TField &field);
};
