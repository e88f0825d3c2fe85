#include "devtools/laboratory.h"

void ShowLaboratory(TAppContext &) {}
