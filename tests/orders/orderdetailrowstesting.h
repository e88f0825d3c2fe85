#pragma once
// What the detail-row tests share: every command counted as built for the button rules, and
// an order screen brought into editing the way the add and edit commands leave it.
#include "orders/screen/baseorderform.h"
#include "orders/screen/orderbuilders.h"
#include "platform/dataset/clientdataset.h"

#include <QSet>
#include <QString>

// The names of the commands not built yet, emptied for the test and restored after it.
struct TAllOrderCommandsBuilt {
    TAllOrderCommandsBuilt() : saved(TfrmBaseOrder::CommandsNotYetBuilt()) { TfrmBaseOrder::CommandsNotYetBuilt().clear(); }
    ~TAllOrderCommandsBuilt() { TfrmBaseOrder::CommandsNotYetBuilt() = saved; }
    TAllOrderCommandsBuilt(const TAllOrderCommandsBuilt &) = delete;
    TAllOrderCommandsBuilt &operator=(const TAllOrderCommandsBuilt &) = delete;
    QSet<QString> saved;
};

// The shown screen editing: the order given in edit mode, or a new master row in add mode.
inline void EnterOrderEditing(TfrmBaseOrder &screen, const QString &orderNo)
{
    screen.SwitchPageAndOpenOrderNo(orderNo);
    if (orderNo.isEmpty()) {
        screen.dtsMain->Append();
        screen.dtsMain->Post();
    }
    SetOrderButtonsByOperationRight(screen, orderNo.isEmpty() ? OrderEditMode_Add : OrderEditMode_Edit);
}
