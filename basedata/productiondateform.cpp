#include "basedata/productiondateform.h"

bool InputProductionDate(TAppContext &, int, QDate &) { return false; }
