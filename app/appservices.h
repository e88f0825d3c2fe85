#pragma once
// Wires the layers above the shell into the application context: the base-data cache and
// rights, and the screens that replace the shell's placeholders.
class TAppContext;

void InstallAppServices(TAppContext &context);
