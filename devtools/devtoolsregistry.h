#pragma once
// Registers the developer screens that open as modules: the test bench ("frmTest") and the
// FTP upload form ("frmSimpleFTP").
class TModuleFormFactory;

void RegisterDeveloperScreens(TModuleFormFactory &factory);
