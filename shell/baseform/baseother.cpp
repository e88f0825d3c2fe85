#include "shell/baseform/baseother.h"

#include "shell/mainwindow/moduleformfactory.h"

TfrmBaseOther::TfrmBaseOther(TAppContext &context, const QString &className, QWidget *parent)
    : TfrmBase(context, className, parent)
{
    // Replaced by the module's caption when the screen is set up.
    setWindowTitle(QStringLiteral("frmBaseOther"));
}

void TfrmBaseOther::AfterFormShow(QObject *) {}

void RegisterBaseOtherScreens(TModuleFormFactory &factory)
{
    factory.RegisterClass(
        QStringLiteral("TfrmBaseOther"),
        [](TAppContext &context, const QString &className) -> TModuleForm * {
            return new TfrmBaseOther(context, className);
        },
        {QStringLiteral("TfrmBase")});
    // The goods' picture screen has nothing beyond the base form.
    factory.RegisterClass(
        QStringLiteral("TfrmGoodsSKUImage"),
        [](TAppContext &context, const QString &className) -> TModuleForm * {
            return new TfrmBase(context, className);
        },
        {QStringLiteral("TfrmBase")});
}
