#pragma once
// What the tests of the list's commands and of the record launcher share: a list screen
// whose search is counted (and may be told what a reload brings), registered as the
// program's list screen, and the parts of a built list the commands read (the rows, the
// grid over them and the operating buttons) set up directly on the screen, so that the
// commands are tested without running the rest of the construction.
#include "basedata/basedatalistform.h"
#include "metadata/core/moduleclass.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/button.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "shell/mainwindow/moduleformfactory.h"

#include <functional>

class TCountedSearchList : public TfrmBaseData {
public:
    using TfrmBaseData::TfrmBaseData;

    // Counts the searches; `reload` stands for what the reload brings (the list's rows as
    // the server now holds them).
    void procSearch() override
    {
        ++Searches;
        if (reload)
            reload(*this);
    }

    int Searches = 0;
    std::function<void(TfrmBaseData &list)> reload;
};

// The program's list screen class, made as a TCountedSearchList.
inline void RegisterCountedSearchList(TModuleFormFactory &factory)
{
    factory.RegisterClass(
        QStringLiteral("TfrmBaseData"),
        [](TAppContext &context, const QString &name) -> TModuleForm * { return new TCountedSearchList(context, name); },
        {QStringLiteral("TfrmBase")});
}

// The rows, the grid over them and every operating button, as a built list holds them
// (buttons shown and enabled). The data set is new, open with the given fields and no rows
// (closed without fields, for the caller to load). The screen owns what it is given (the data set is left to the screen's own
// clean-up, as the list's construction would make it).
struct TListFieldDecl {
    const char *name;
    TFieldType type;
    int size = 0;
};

inline void SetUpListParts(TfrmBaseData &list, TModuleClass &module, std::initializer_list<TListFieldDecl> fields)
{
    list.MP = &module;
    list.EditModuleCode = module.ModuleCode + QStringLiteral("Edit");
    auto *rows = new TRecordSet();
    for (const TListFieldDecl &f : fields)
        rows->FieldDefs().Add(QString::fromLatin1(f.name), f.type, f.size);
    if (fields.size() > 0)
        rows->CreateDataSet();
    list.dtsBaseData = rows;
    list.dsDetail = new TDataSource(rows, &list);
    if (!list.dbgDetail)
        list.dbgDetail = new TDBGridEh(&list);
    list.dbgDetail->setDataSource(list.dsDetail);
    for (TButton **button : {&list.btnAdd, &list.btnEdit, &list.btnDelete, &list.btnImport, &list.btnExport,
                             &list.btnPrint, &list.btnSelect, &list.btnStructure, &list.btnColorSizeGroup,
                             &list.btnfrmInitializeAccountAmountOrder, &list.btnAddSalePlanOrder}) {
        if (!*button)
            *button = new TButton(&list);
        (*button)->setEnabled(true);
        (*button)->setVisible(true);
    }
}
