/*
 * Wires the base-data screens into the shell. InstallBaseDataServices fills the context's and the
 * seams' hooks: recycle bin, launcher, picker, two-key pages, schedule, colour-size, component
 * trees and warehouse report. RegisterBaseDataScreens adds the list, edit, goods edit and "Other"
 * screens to the form factory.
 */
#include "basedata/basedataservices.h"

#include "basedata/basedataeditform.h"
#include "basedata/basedatalauncher.h"
#include "basedata/basedatalistform.h"
#include "basedata/basedatapicker.h"
#include "basedata/basedataproperty.h"
#include "basedata/colorsizetable.h"
#include "basedata/datarecyclebinform.h"
#include "basedata/employeeschedule.h"
#include "basedata/goodsedit.h"
#include "basedata/shelflife.h"
#include "basedata/twokeymodule.h"
#include "platform/dataset/recordset.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseother.h"
#include "shell/search/moduleformseams.h"

void InstallBaseDataServices(TAppContext &context)
{
    context.CreateDataRecycleBinForm = [](TAppContext &c) { CreateDataRecycleBinForm(c); };
    InstallBaseDataLauncher(context);
    // Opening a record from a field label or the map locates it in the list's rows.
    ModuleFormSeams().BaseDataListOf = [](QWidget *form) -> TClientDataSet * {
        // Any widget that is not a base-data list gives null, so the shell finds no rows for other
        // screens.
        auto *list = qobject_cast<TfrmBaseData *>(form);
        return list ? list->dtsBaseData : nullptr;
    };
    InstallBaseDataPicker(context);
    InstallTwoKeyPages();
    InstallEmployeeSchedule();
    InstallColorSizeServices(context);
    InstallComponentTreeSeams();
    InstallWarehouseReportSeam();
}

void RegisterBaseDataScreens(TModuleFormFactory &factory)
{
    RegisterBaseDataListScreens(factory);
    RegisterBaseDataEditScreens(factory);
    RegisterGoodsEditScreen(factory);
    RegisterBaseOtherScreens(factory);
}
