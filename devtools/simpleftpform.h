#pragma once
// The FTP upload form: connects to a server, browses its folders and uploads one file.
#include "shell/mainwindow/moduleform.h"

class TfrmSimpleFTP : public TModuleForm {
    Q_OBJECT
public:
    TfrmSimpleFTP(TAppContext &context, const QString &className, QWidget *parent = nullptr);
};
