#pragma once
// What the base-data screens offer the shell: the shared recycle-bin window made at the
// start of the start-up, and the record launcher (the edit screen of a record for callers
// without a list, and the screens the base-data cache and the user names open), and the
// list screen's rows for the shell's record opening; the picker, the two-key pages and the
// schedule calendar behind the seams that wait for them.
class TAppContext;
class TModuleFormFactory;

void InstallBaseDataServices(TAppContext &context);

// Registers the base-data screens: the list, the edit screens and the screens of type
// "Other".
void RegisterBaseDataScreens(TModuleFormFactory &factory);
