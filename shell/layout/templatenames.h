#pragma once
// The printing and exporting templates of a module: one workbook per module in the two
// template folders, named by the module code without its "frm" and, in editions with
// goods colours or sizes, a suffix such as "(Color-Size)", so that each edition keeps its
// own layout of the goods columns. And the calls that fill them.
#include <QString>

class TAppContext;
class TClientDataSet;
struct TModuleClass;

// "frm" (lower case only) dropped from the front; then "(Color)", "(Size)" or
// "(Color-Size)" for the switches that are on.
QString GetTemplateFileStem(const QString &moduleCode, bool goodsColorEnabled, bool goodsSizeEnabled);
// The same with the edition's switches.
QString GetTemplateFileStem(const TAppContext &context, const QString &moduleCode);
// The stem with the spreadsheet extension, in the printing or the exporting folder.
QString GetTemplateFileName(const QString &stem);
QString GetPrintingTemplateFileName(const TAppContext &context, const QString &moduleCode);
QString GetExportingTemplateFileName(const TAppContext &context, const QString &moduleCode);

// Fills the module's exporting template (written first when missing) with the master and
// detail rows and saves it; the target file is the name proposed to the user. message
// names the template used. False when nothing was saved.
bool ExportWithTemplate(TAppContext &context, TClientDataSet *master, TClientDataSet *detail,
                        const TModuleClass &module, QString &message, const QString &targetFile);
// Fill the module's printing template for printing; a missing template is the callers'
// to create. message names the template used.
bool PrintOrderWithTemplate(TAppContext &context, TClientDataSet *master, TClientDataSet *detail,
                            const TModuleClass &module, QString &message);
bool PrintDataSetWithTemplate(TAppContext &context, TClientDataSet *dataSet, const TModuleClass &module,
                              QString &message);

