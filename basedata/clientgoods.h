#pragma once
// Goods routines that belong to no screen: a class without state whose class methods serve
// the goods edit screen and the label printing.
#include <QString>

class QObject;
class TClientDataSet;

class TClientGoodsClass {
public:
    // Whether two SKU rows of one goods carry the same SKU text, compared ignoring letter
    // case. Walks the rows in order; at the first row whose SKU was seen before it answers
    // true with the earlier row's colour and size numbers (1), this row's (2) and this
    // row's SKU text. Without a repeat the outputs are left as they were. The walk neither
    // repaints bound controls nor fires the after-scroll handler; the current row is kept.
    static bool IsSKUExistInThisGoods(TClientDataSet &skuRows, int &colorNo1, int &sizeNo1, int &colorNo2,
                                      int &sizeNo2, QString &sku);
    // The label item of an order's print menu (its tag holds the order's detail rows): the
    // SKU list screen shows those rows, one label count per row taken from its quantity,
    // in a modal dialog, and is freed afterwards.
    static void CopyToGoodsSKUPrintForm(QObject *sender);
};
