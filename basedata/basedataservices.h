#pragma once
// What the base-data screens offer the shell: the shared recycle-bin window made at the
// start of the start-up.
class TAppContext;

void InstallBaseDataServices(TAppContext &context);
