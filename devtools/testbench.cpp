#include "devtools/testbench.h"

TfrmTest::TfrmTest(TAppContext &context, const QString &className, QWidget *parent)
    : TModuleForm(context, className, parent)
{
}
