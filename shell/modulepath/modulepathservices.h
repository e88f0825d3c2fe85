#pragma once
// What the module-path bar offers the shell: the bar made at the end of the log-in.
class TAppContext;

void InstallModulePathServices(TAppContext &context);
