#pragma once
// The common base of the screens of type "Other" (the MRP run and its explanation, the
// operation-right editor): a base-form screen that adds nothing, so that opening a module
// by its type has a class for "Other" and such screens inherit the base form's set-up
// (module lookup, caption, rights, the once-only initialisation and the after-show step).
// A module of type "Other" without a class of its own opens as a bare one.
#include "shell/baseform/baseform.h"

class TModuleFormFactory;

class TfrmBaseOther : public TfrmBase {
    Q_OBJECT
public:
    TfrmBaseOther(TAppContext &context, const QString &className, QWidget *parent = nullptr);
    void AfterFormShow(QObject *sender) override;
};

// Registers "TfrmBaseOther" and "TfrmGoodsSKUImage" (a plain base-form screen).
void RegisterBaseOtherScreens(TModuleFormFactory &factory);
