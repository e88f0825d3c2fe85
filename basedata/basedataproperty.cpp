#include "basedata/basedataproperty.h"

int64_t GetNewPrimaryKeyFloor(const QString &) { return 100000; }
int CheckParentNotDescendant(TAppContext &, TRecordSet &, const QString &, int64_t, int64_t) { return 0; }
void CopyManufactureProcessTime(TAppContext &, const TModuleClass &, int, TClientDataSet &, int, int) {}
