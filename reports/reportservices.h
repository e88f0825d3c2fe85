#pragma once
// What the report and spreadsheet-tool layer offers the shell: the spreadsheet wrappers
// the main window makes at every start and frees as its last act, the set-up of every chart
// the control factory makes, and the seams through which the pickers and the stock list
// reach the report screen.
class TAppContext;

void InstallReportServices(TAppContext &context);
