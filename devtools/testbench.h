#pragma once
// The developer test bench: opens, closes and times modules and loading paths.
#include "shell/mainwindow/moduleform.h"

class TfrmTest : public TModuleForm {
    Q_OBJECT
public:
    TfrmTest(TAppContext &context, const QString &className, QWidget *parent = nullptr);
};
