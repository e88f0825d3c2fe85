#pragma once
// What the report and spreadsheet-tool layer offers the shell: the spreadsheet wrappers
// the main window makes at every start and frees as its last act, and the set-up of every
// chart the control factory makes.
class TAppContext;

void InstallReportServices(TAppContext &context);
