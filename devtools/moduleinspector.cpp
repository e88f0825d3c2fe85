#include "devtools/moduleinspector.h"

TfrmTestModule::TfrmTestModule(TAppContext &context, QWidget *parent) : QWidget(parent), m_context(context) {}

void TfrmTestModule::ShowModule(int) {}

TfrmTestModule *ShowModuleInspector(TAppContext &)
{
    return nullptr;
}
