/*
 * Reports whether an order's approval steps still include one that is not approved, and leaves the
 * dataset's cursor on the first such step.
 */
#include "orders/approvals/orderauditsteps.h"

#include "metadata/core/recordview.h"
#include "platform/dataset/clientdataset.h"

bool HasPendingAuditStep(TClientDataSet &steps)
{
    if (!steps.Active() || steps.IsEmpty())
        return false;
    const TField *flag = steps.FindField(QStringLiteral("AuditFlag"));
    if (!flag)
        return false;
    steps.CheckBrowseMode();
    // The early return keeps the cursor on the step that was found.
    for (steps.First(); !steps.Eof(); steps.Next())
        if (!RecordValue::toBool(flag->DataType(), flag->AsVariant()))
            return true;
    return false;
}
