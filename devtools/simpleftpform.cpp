#include "devtools/simpleftpform.h"

TfrmSimpleFTP::TfrmSimpleFTP(TAppContext &context, const QString &className, QWidget *parent)
    : TModuleForm(context, className, parent)
{
}
