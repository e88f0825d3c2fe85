/*
 * Builds template file names from a module code and the edition's goods colour and size switches,
 * and runs the spreadsheet fill for export and print. A name is built in three steps: stem, stem
 * plus extension, then folder prefix. Each fill call first lets PrepareExcelPrintData shape the
 * data sets, then hands them to FillExcelTemplate in save or print mode. Only the export path
 * writes a missing template.
 */
#include "shell/layout/templatenames.h"

#include "metadata/core/moduleclass.h"
#include "shell/appcontext.h"
#include "shell/excel/excelfiles.h"
#include "shell/excel/exceltemplatecache.h"
#include "shell/excel/exceltemplatefill.h"
#include "shell/excel/exceltemplatewriter.h"

#include <QFileInfo>

QString GetTemplateFileStem(const QString &moduleCode, bool goodsColorEnabled, bool goodsSizeEnabled)
{
    // Only a lowercase "frm" prefix is dropped. "frmSaleOrder" with both switches on gives
    // "SaleOrder(Color-Size)"; with neither it gives "SaleOrder".
    QString stem = moduleCode.startsWith(QLatin1String("frm")) ? moduleCode.mid(3) : moduleCode;
    QStringList words;
    if (goodsColorEnabled)
        words << QStringLiteral("Color");
    if (goodsSizeEnabled)
        words << QStringLiteral("Size");
    if (!words.isEmpty())
        stem += u'(' + words.join(u'-') + u')';
    return stem;
}

QString GetTemplateFileStem(const TAppContext &context, const QString &moduleCode)
{
    return GetTemplateFileStem(moduleCode, context.ApplicationType.GoodsColorEnabled,
                               context.ApplicationType.GoodsSizeEnabled);
}

QString GetTemplateFileName(const QString &stem)
{
    // Templates are written as the spreadsheet format the output layer produces, so the
    // name carries the extension that format is served under.
    return stem + u'.' + SpreadsheetExtension(QStringLiteral("xls"));
}

QString GetPrintingTemplateFileName(const TAppContext &context, const QString &moduleCode)
{
    // Folder and file name are joined as they are, with no separator added here.
    return PrintingTemplateFolder() + GetTemplateFileName(GetTemplateFileStem(context, moduleCode));
}

QString GetExportingTemplateFileName(const TAppContext &context, const QString &moduleCode)
{
    return ExportingTemplateFolder() + GetTemplateFileName(GetTemplateFileStem(context, moduleCode));
}

bool ExportWithTemplate(TAppContext &context, TClientDataSet *master, TClientDataSet *detail,
                        const TModuleClass &module, QString &message, const QString &targetFile)
{
    const QString file = GetExportingTemplateFileName(context, module.ModuleCode);
    // message is set before any step can fail, so a caller can name the template even when false
    // comes back.
    message = file;
    // An existing template is used as found. If a missing one cannot be written, the export stops
    // before the data sets are prepared.
    if (!QFileInfo::exists(file) && !CreateExcelTemplate(context.Metadata, module, file, false))
        return false;
    PrepareExcelPrintData(master, detail, module.ModuleNo);
    return FillExcelTemplate(master, detail, file, targetFile, FillModeSave);
}

bool PrintOrderWithTemplate(TAppContext &context, TClientDataSet *master, TClientDataSet *detail,
                            const TModuleClass &module, QString &message)
{
    const QString file = GetPrintingTemplateFileName(context, module.ModuleCode);
    message = file;
    PrepareExcelPrintData(master, detail, module.ModuleNo);
    // Unlike the export, this does not check whether the template exists.
    return FillExcelTemplate(master, detail, file, QString(), FillModePrint);
}

bool PrintDataSetWithTemplate(TAppContext &context, TClientDataSet *dataSet, const TModuleClass &module,
                              QString &message)
{
    // A single data set fills the template as its detail rows, the captions of table 1.
    const QString file = GetPrintingTemplateFileName(context, module.ModuleCode);
    message = file;
    // A null master makes the single data set the detail both for preparation and for the fill.
    PrepareExcelPrintData(nullptr, dataSet, module.ModuleNo);
    return FillExcelTemplate(nullptr, dataSet, file, QString(), FillModePrint);
}
