#pragma once
// The recent-module list of Ctrl+Tab, and the services the recent-use log is started with.
#include "foundation/recentlog.h"

class TAppContext;

// Services of the recent-use log for this context: the module lookups, the translation,
// a list to pick from and the opening of a module screen.
TRecentLogServices MakeRecentLogServices(TAppContext &context);
// Lets the user pick one of the recent modules and opens it.
void ShowRecentModules(TAppContext &context);
// The picking list: items "<icon number>=<caption>"; the picked position or -1.
int SelectRecentItem(const TStringList &items);
