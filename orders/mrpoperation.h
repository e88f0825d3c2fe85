#pragma once
// The MRP screens: choosing unplanned manufacture orders and previewing or executing the
// material requirements planning, and the worked example that explains its formula.
class TModuleFormFactory;

// Registers "TfrmMrpOperation" and "TfrmMrpOperationHelp".
void RegisterMrpScreens(TModuleFormFactory &factory);
