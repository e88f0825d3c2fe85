#pragma once
// What the base-data list screen calls in screens that come later (the bill-of-materials
// trees, the colour-by-size matrix, the two-key pages, the schedule calendar, the warehouse
// report, the payment and sale-plan orders). The program installs each when its screen
// exists; an empty entry means the screen is not there: the list hides the control that
// would call it (or, for a grid action, falls through to the next action).
#include <QString>
#include <QStringList>
#include <functional>

class TAppContext;
class TClientDataSet;
class TfrmBaseData;
struct TModuleClass;

struct TBaseDataListSeams {
    // The bill-of-materials tree of a goods item ("frmGoods", "frmGoodsComponent") and the
    // material tree of every other material or component module.
    std::function<void(TAppContext &context, int goodsNo)> ShowGoodsComponentTree;
    std::function<void(TAppContext &context, const TModuleClass &module, int materialNo)> ShowMaterialComponentTree;
    // The current row's colour-by-size quantities, read-only, for the selected field.
    std::function<void(TfrmBaseData &list, const QString &selectedFieldName)> ShowColorSizeQuantityOfRecord;
    // The first-key list of a two-key module in the left panel; true when made.
    std::function<bool(TfrmBaseData &list)> CreateFirstKeyListBox;
    // Refills the first-key list from the listed rows (after every search).
    std::function<void(TfrmBaseData &list)> FillFirstKeyListBox;
    // The two-key page: adds (1), edits (2) or views (3) the pairs of one first-key value;
    // true when pairs were saved.
    std::function<bool(TfrmBaseData &list, int mode, const QStringList &presetValues)> ProcTwoKeyFieldDataAction;
    // The schedule calendar that replaces the list of "frmEmployeeSchedule".
    std::function<void(TfrmBaseData &list)> ShowEmployeeSchedule;
    // The warehouse report of one goods item in one warehouse.
    std::function<void(TAppContext &context, int warehouseNo, const QString &warehouseName, int goodsNo,
                       const QString &goodsName)>
        OpenWarehouseReportForGoods;
    // Starts a payment order of the payment module for the partner's key.
    std::function<void(TAppContext &context, const TModuleClass &paymentModule, int partnerKey)>
        AddPaymentOrderForPartner;
    // Opens the order module, starts a new order and fills its customer from the customer
    // list's current row.
    std::function<void(TAppContext &context, const TModuleClass &orderModule, TClientDataSet &customerRow)>
        StartOrderForCustomer;
};

// The program's seams, made on first use.
TBaseDataListSeams &BaseDataListSeams();
