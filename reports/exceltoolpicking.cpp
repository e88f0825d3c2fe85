#include "reports/exceltoolpicking.h"

// Placeholder until the tool is built.
void InitWarehousePickingTool(QWidget *, QWidget *) {}
