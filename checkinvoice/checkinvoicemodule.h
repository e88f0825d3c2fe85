#pragma once
// The "查验发票" module as the menu map opens it. A check needs an invoice, which only an
// order's invoice row has, so the screen opened from the map says where the check is
// started instead of opening a browser on nothing.
#include "shell/mainwindow/moduleform.h"

class TfrmCheckInvoiceModule final : public TModuleForm {
    Q_OBJECT
public:
    TfrmCheckInvoiceModule(TAppContext &context, const QString &className, QWidget *parent = nullptr);

    TLabel *lblHint = nullptr;
    static QString HintText();
};
