/*
 * Goods routines that need no screen of their own. The SKU check walks a goods' SKU rows once and
 * keeps the first row seen for each SKU text. The label action makes the SKU list screen, points
 * it at an order's detail rows and shows it modally; the screen is freed when the action returns.
 */
#include "basedata/clientgoods.h"

#include "basedata/basedatalistform.h"
#include "basedata/basedatapicker.h"
#include "platform/widgets/controlprops.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/mainwindow/windowplacement.h"

#include "platform/dataset/clientdataset.h"
#include "platform/dataset/datasetguard.h"
#include "platform/dataset/field.h"

#include <QHash>
#include <memory>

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
    // The walk moves the cursor, so the starting row is marked here and returned to afterwards,
    // but only while the mark is still valid.
    const TBookmark here = skuRows.GetBookmark();
    // The lower-case SKU of each row seen so far, with that row's colour and size.
    QHash<QString, std::pair<int, int>> seen;
    bool repeated = false;
    for (skuRows.First(); !skuRows.Eof(); skuRows.Next()) {
        // The key is lower-cased, so "Ab-01" and "AB-01" collide; the reported sku keeps the later
        // row's own spelling.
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
        // A text is inserted only at its first sighting and the walk stops at the second, so the
        // "1" outputs always describe the first row with that SKU.
        seen.insert(lower, {colorNo, sizeNo});
    }
    if (skuRows.BookmarkValid(here))
        skuRows.GotoBookmark(here);
    return repeated;
}

void TClientGoodsClass::CopyToGoodsSKUPrintForm(QObject *sender)
{
    // The sender's tag carries the order's detail rows; without them, a screen or its form
    // factory, nothing is shown.
    auto *rows = TagObject<TClientDataSet>(sender);
    TfrmBase *screen = TfrmBase::BaseFormOf(sender);
    if (!rows || !screen || !screen->Context().Forms)
        return;
    TModuleForm *form = nullptr;
    if (!screen->Context().Forms->CreateModuleForm(form, QStringLiteral("frmGoodsSKU")))
        return;
    // From here the form is owned locally and freed on every return, including the failed cast
    // below, so it lives only for the modal dialog.
    std::unique_ptr<TModuleForm> owned(form);
    auto *labels = qobject_cast<TfrmBaseData *>(form);
    if (!labels)
        return;
    // The list screen shows the order's rows instead of loading its own table.
    labels->UseOutterDataset = true;
    labels->OutterDataset = rows;
    // A screen made for this one dialog has no size of its own yet: it takes the place a
    // list chosen from takes, most of the work area.
    ShowFormModally(screen->Context(), *labels, SelectFormGeometry(WorkAreaAt(QPoint())), false);
}
