#include "basedata/clientgoods.h"

#include "platform/dataset/clientdataset.h"
#include "platform/dataset/datasetguard.h"
#include "platform/dataset/field.h"

#include <QHash>

bool TClientGoodsClass::IsSKUExistInThisGoods(TClientDataSet &skuRows, int &colorNo1, int &sizeNo1, int &colorNo2,
                                              int &sizeNo2, QString &sku)
{
    if (!skuRows.Active() || skuRows.IsEmpty())
        return false;
    const TField *skuField = skuRows.FindField(QStringLiteral("SKU"));
    const TField *colorField = skuRows.FindField(QStringLiteral("ColorNo"));
    const TField *sizeField = skuRows.FindField(QStringLiteral("SizeNo"));
    if (!skuField || !colorField || !sizeField)
        return false;
    skuRows.CheckBrowseMode();
    TControlsDisabledScope quiet(skuRows);
    TEventDetachScope noScroll(skuRows.AfterScroll);
    const TBookmark here = skuRows.GetBookmark();
    // The lower-case SKU of each row seen so far, with that row's colour and size.
    QHash<QString, std::pair<int, int>> seen;
    bool repeated = false;
    for (skuRows.First(); !skuRows.Eof(); skuRows.Next()) {
        const QString lower = skuField->AsString().toLower();
        const int colorNo = colorField->AsInteger();
        const int sizeNo = sizeField->AsInteger();
        const auto earlier = seen.constFind(lower);
        if (earlier != seen.constEnd()) {
            colorNo1 = earlier->first;
            sizeNo1 = earlier->second;
            colorNo2 = colorNo;
            sizeNo2 = sizeNo;
            sku = skuField->AsString();
            repeated = true;
            break;
        }
        seen.insert(lower, {colorNo, sizeNo});
    }
    if (skuRows.BookmarkValid(here))
        skuRows.GotoBookmark(here);
    return repeated;
}
