#pragma once
// The state the start-up fills once and everything reads afterwards: the application
// type of this edition and who is logged in where. The server address and port, the
// account set's code and key and the employee number live in the server-call context,
// which the call layer sends with every call; the display language lives with the
// translation routine.
#include <QString>

struct TModuleClass;

// One row of the system table "frmApplicationType".
struct TApplicationTypeInfo {
    QString ApplicationTypeCode;
    QString ApplicationTypeName;
    bool GoodsColorEnabled = false;
    bool GoodsSizeEnabled = false;
    bool GoodsColorOrSizeEnabled = false;
    bool ShelfLifeEnabled = false;
    QString ApplicationExeFileName; // the edition's program name, without extension
    QString DemoUserDatabaseName;   // the demo account set
};

struct TLoggedInState {
    bool IsServerOnTesmoraCloud = false;
    // Account-set name, trimmed and lower case.
    QString CurrentUserDatabaseName;
    bool UniqueCodeEnabled = false;
    bool ManufacturingEnabled = false;

    QString CurrentEmployeeCode;
    QString CurrentEmployeeName;
    // The employee's and the company's names as the title shows them: the display
    // language's copy when the record has one. The names above are the records' own, which
    // orders and invoices keep.
    QString CurrentEmployeeDisplayName;
    bool CurrentEmployeeIsSystem = false;
    bool CanViewFinanceFields = false;
    bool LoggedIn = false;

    TModuleClass *EmployeeModuleOperationRightModule = nullptr;
    QString CompanyName;
    QString CompanyDisplayName;
    QString CompanyTaxpayerID;
    QString OcrAccessToken;
    // The application server's HTTP port, asked on first use and kept for the rest of the
    // run; 0: not asked yet (or no answer).
    int HttpPortNo = 0;
};
