#pragma once
// What the report and spreadsheet-tool layer offers the shell: the spreadsheet wrappers
// the main window makes at every start and frees as its last act.
class TAppContext;

void InstallReportServices(TAppContext &context);
