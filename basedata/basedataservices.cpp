#include "basedata/basedataservices.h"

#include "basedata/basedatalauncher.h"
#include "basedata/basedatalistform.h"
#include "basedata/datarecyclebinform.h"
#include "platform/dataset/recordset.h"
#include "shell/appcontext.h"
#include "shell/search/moduleformseams.h"

void InstallBaseDataServices(TAppContext &context)
{
    context.CreateDataRecycleBinForm = [](TAppContext &c) { CreateDataRecycleBinForm(c); };
    InstallBaseDataLauncher(context);
    // Opening a record from a field label or the map locates it in the list's rows.
    ModuleFormSeams().BaseDataListOf = [](QWidget *form) -> TClientDataSet * {
        auto *list = qobject_cast<TfrmBaseData *>(form);
        return list ? list->dtsBaseData : nullptr;
    };
}
