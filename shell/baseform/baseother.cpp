#include "shell/baseform/baseother.h"

#include "shell/mainwindow/moduleformfactory.h"

TfrmBaseOther::TfrmBaseOther(TAppContext &context, const QString &className, QWidget *parent)
    : TfrmBase(context, className, parent)
{
}

void TfrmBaseOther::AfterFormShow(QObject *) {}

void RegisterBaseOtherScreens(TModuleFormFactory &)
{
}
