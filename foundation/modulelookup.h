#pragma once
// What the foundation asks of the module metadata, which is built on top of it: whether a
// module exists, its icon and name, and the registered fields of a module table. The
// metadata layer fills these in when it loads; until then every module is unknown.
// Routines take the lookup as their last argument, by default the program-wide one.
#include <QString>
#include <functional>
#include <vector>

struct TModuleFieldRef {
    int ModuleNo = 0;
    int TableNo = 0;
    QString FieldName;
    QString FieldCaption;
};

struct TModuleLookup {
    std::function<bool(int moduleNo)> moduleExists;    // a registered module
    std::function<int(int moduleNo)> moduleImageIndex; // its icon number
    std::function<QString(int moduleNo)> moduleName;   // its display name, untranslated
    // The registered fields of one module table in registry order.
    std::function<std::vector<TModuleFieldRef>(int moduleNo, int tableNo)> moduleFields;

    bool ModuleExists(int moduleNo) const { return moduleExists && moduleExists(moduleNo); }
    std::vector<TModuleFieldRef> ModuleFields(int moduleNo, int tableNo) const
    {
        return moduleFields ? moduleFields(moduleNo, tableNo) : std::vector<TModuleFieldRef>{};
    }
    // FindModuleField: the field is registered for that module table (exact name).
    bool IsModuleField(int moduleNo, int tableNo, const QString &fieldName) const
    {
        for (const TModuleFieldRef &f : ModuleFields(moduleNo, tableNo))
            if (f.FieldName == fieldName)
                return true;
        return false;
    }
};

// The program-wide lookup, wired by the metadata layer.
TModuleLookup &ModuleLookup();
