#include "basedata/twokeymodule.h"

bool ProcTwoKeyFieldDataAction(TfrmBaseData &, int, const QStringList &) { return false; }
bool SaveTwoKeyFieldRecords(TAppContext &, const TModuleClass &, int64_t) { return false; }
bool CreateFirstKeyListBox(TfrmBaseData &) { return false; }
void FillFirstKeyListBox(TfrmBaseData &) {}
void InstallTwoKeyPages() {}
