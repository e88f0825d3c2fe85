/*
 * Builds the screen the menu map opens for checking invoices: a single word-wrapped label that
 * sends the user to an order's invoice row.
 */
#include "checkinvoice/checkinvoicemodule.h"

#include "foundation/widgets/controlfactory.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/label.h"
#include "shell/shelltext.h"

TfrmCheckInvoiceModule::TfrmCheckInvoiceModule(TAppContext &context, const QString &className, QWidget *parent)
    : TModuleForm(context, className, parent)
{
    setAutoFillBackground(true);
    // The label is 720 by 64 at 32,32; word wrap keeps each of the hint's two lines inside that
    // width.
    lblHint = CreateLabel(this, this, 32, 32, 720, 64, HintText(), QString(), Qt::AlignLeft | Qt::AlignTop,
                          TNotifyEvent(), true);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setWordWrap(true);
    SetFontSize(lblHint, 14);
}

QString TfrmCheckInvoiceModule::HintText()
{
    return Tx(u"发票在发票单据中查验：") + LineSeparator + Tx(u"请打开发票单据，修改时选中发票明细行，再点击【查验发票】。");
}
