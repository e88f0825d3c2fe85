#pragma once
// The module inspector: everything loaded about one module, plus audits over all modules.
#include <QWidget>

class TAppContext;

class TfrmTestModule : public QWidget {
    Q_OBJECT
public:
    explicit TfrmTestModule(TAppContext &context, QWidget *parent = nullptr);
    void ShowModule(int moduleNo);

private:
    TAppContext &m_context;
};

// Created on first use and kept; shown non-modally.
TfrmTestModule *ShowModuleInspector(TAppContext &context);
