/*
 * Works out the application type the program runs as, loads its settings and starts a spreadsheet
 * tool when the type calls for one. CurrentEditionCode returns a code fixed by
 * SetFixedApplicationTypeCode, or else the sixth trade edition. LoadApplicationType reads that
 * code's row from the system-data file through ReadApplicationType and copies its flags into the
 * context and the metadata switches. InitExcelToolApplication then makes the spreadsheet wrappers
 * and, for the three tool codes, runs the tool start instead of the log-in.
 */
#include "shell/startup/applicationtype.h"

#include "foundation/widgets/translation.h"
#include "metadata/datafolders.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/errors.h"
#include "shell/appcontext.h"

#include <QFileInfo>
#include <QWidget>

QStringList TradeEditionCodes()
{
    // The order matters: CurrentEditionCode takes entry 5 of this list.
    return {QStringLiteral("EditionAlpha"), QStringLiteral("EditionBeta"),    QStringLiteral("EditionGamma"),
            QStringLiteral("EditionDelta"), QStringLiteral("EditionEpsilon"), QStringLiteral("EditionZeta")};
}

namespace {
QString &FixedTypeCode()
{
    // Held in a function-local static, so the code is set up empty on first use.
    static QString code;
    return code;
}
} // namespace

QString CurrentEditionCode()
{
    // An empty fixed code means nothing was fixed, and the last of the six editions is used.
    return FixedTypeCode().isEmpty() ? TradeEditionCodes().at(5) : FixedTypeCode();
}

void SetFixedApplicationTypeCode(const QString &code)
{
    FixedTypeCode() = code;
}

bool IsExcelToolApplicationType(const QString &code)
{
    // Exactly three codes count as tools; the third of them gets only a caption, in
    // InitExcelToolApplication.
    return code == QLatin1String("FinanceTool") || code == QLatin1String("WarehousePickingTool") ||
           code == QLatin1String("CarMaintenanceManagementTool");
}

namespace {
QString textOf(const TClientDataSet &ds, const char *name)
{
    // A field missing from the table reads as an empty string here, and in boolOf a missing or
    // null field reads as false.
    const TField *f = ds.FindField(QLatin1String(name));
    return f ? f->AsString() : QString();
}
bool boolOf(const TClientDataSet &ds, const char *name)
{
    const TField *f = ds.FindField(QLatin1String(name));
    return f && !f->IsNull() && f->AsBoolean();
}
} // namespace

bool ReadApplicationType(const QString &fileName, const QString &code, TApplicationTypeInfo &info,
                         QString *errorText)
{
    // For a missing file, errorText gets only the file name.
    if (!QFileInfo::exists(fileName)) {
        if (errorText)
            *errorText = fileName;
        return false;
    }
    TClientDataSet ds;
    try {
        ds.LoadFromFile(fileName);
        // The code is matched without regard to case. When no row matches, the answer is false and
        // errorText is left untouched.
        if (!ds.Locate(QStringLiteral("ApplicationTypeCode"), code, {TLocateOption::CaseInsensitive}))
            return false;
    } catch (const EAppError &e) {
        if (errorText)
            *errorText = fileName + QStringLiteral("\r\n") + e.message();
        return false;
    }
    // Locate left the cursor on the matched row, so every value below comes from that row. The
    // stored code may differ in case from the one asked for.
    info.ApplicationTypeCode = textOf(ds, "ApplicationTypeCode");
    info.ApplicationTypeName = textOf(ds, "ApplicationTypeName");
    info.GoodsColorEnabled = boolOf(ds, "GoodsColorEnabled");
    info.GoodsSizeEnabled = boolOf(ds, "GoodsSizeEnabled");
    info.GoodsColorOrSizeEnabled = info.GoodsColorEnabled || info.GoodsSizeEnabled;
    info.ShelfLifeEnabled = boolOf(ds, "ShelfLifeEnabled");
    info.ApplicationExeFileName = textOf(ds, "ExeFileName");
    info.DemoUserDatabaseName = textOf(ds, "TestDatabase");
    return true;
}

bool LoadApplicationType(TAppContext &context, QString *errorText)
{
    const QString file = context.MakeSystemData().GetSystemDataFileName(QStringLiteral("frmApplicationType"));
    TApplicationTypeInfo info;
    if (!ReadApplicationType(file, CurrentEditionCode(), info, errorText))
        return false;
    // The context changes only on success; a failure keeps whatever it held before.
    context.ApplicationType = info;
    TFeatureSwitches &s = context.Metadata.Switches;
    s.GoodsColorEnabled = info.GoodsColorEnabled;
    s.GoodsSizeEnabled = info.GoodsSizeEnabled;
    s.GoodsColorOrSizeEnabled = info.GoodsColorOrSizeEnabled;
    s.ShelfLifeEnabled = info.ShelfLifeEnabled;
    return true;
}

bool InitExcelToolApplication(TAppContext &context, QWidget *mainWindow, QWidget *backgroundPanel)
{
    CopyProgramFileForEdition(context);
    // The wrappers are made at every start, whatever the type: export and print use them.
    if (context.CreateExcelObjects)
        context.CreateExcelObjects(context, mainWindow);
    const QString code = context.ApplicationType.ApplicationTypeCode;
    if (!IsExcelToolApplicationType(code))
        return false;
    // The car-maintenance tool skips the InitExcelTool hook and only sets the window caption.
    if (code == QLatin1String("CarMaintenanceManagementTool")) {
        InitCarMaintenanceManagementTool(mainWindow);
        return true;
    }
    // The answer is true for a tool type even when no InitExcelTool hook is set.
    if (context.InitExcelTool)
        context.InitExcelTool(context, mainWindow, backgroundPanel);
    return true;
}

void InitCarMaintenanceManagementTool(QWidget *mainWindow)
{
    // The caption is the translated title, eight spaces and a fixed name; with no main window
    // nothing happens.
    if (mainWindow)
        mainWindow->setWindowTitle(TranslateText(QStringLiteral("汽车保养管理")) + QString(8, u' ') +
                                   QStringLiteral("Tesmora"));
}

QString CopyProgramFileForEdition(const TAppContext &context)
{
    // Only a path is built; nothing is copied.
    if (context.ApplicationType.ApplicationExeFileName.isEmpty())
        return {};
    return DataFolders().ExeFolder + context.ApplicationType.ApplicationExeFileName;
}
