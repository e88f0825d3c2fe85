#pragma once
// The account set's own names of modules ("frmUserModule": ModuleNo, UserModuleName) and
// captions of fields ("frmUserModuleField": ModuleNo, TableNo, FieldName, UserFieldCaption),
// applied once per start over the shipped ones, and the editing of one such name, which
// takes effect at the next login.
#include "metadata/cache/basedatascreens.h"
#include "metadata/cache/moduledataloader.h"

class TMetaTable;

class TUserModuleNames {
public:
    // systemDataFolder holds "frmModule.dataset"; screens may be null (nothing opens).
    TUserModuleNames(TBaseDataCache &cache, const QString &systemDataFolder, TBaseDataScreens *screens = nullptr);

    // ModuleNo of a code (letter case ignored) in the local "frmModule" file, read before the
    // module registry exists; 0 when absent; a missing or unreadable file shows
    // "安装包不正确。" and the error and answers 0.
    int32_t GetModuleNoFromSystemFile(const QString &moduleCode) const;
    // Replaces ModuleName in the "frmModule" rows being loaded by every non-empty
    // UserModuleName of the account set (the hook of the metadata build).
    void ApplyUserModuleNames(TMetaTable &moduleRows) const;
    // Sets FieldCaption of the registered fields from "frmUserModuleField" (an empty caption
    // empties it).
    void ApplyUserModuleFieldCaptions();
    // Opens the edit screen of the module's "frmUserModule" row (add mode with the module's
    // number and current name preset when it has none); after a save the hint that the name
    // applies after the next login. True when saved.
    bool EditUserModuleName(int32_t moduleNo);
    // The same for a field's caption in "frmUserModuleField".
    bool EditUserModuleFieldCaption(const TModuleFieldClass &field);

private:
    bool editRow(const QString &moduleCode, const QString &keyText, const QStringList &keyValues,
                 const QString &currentText);

    TBaseDataCache &m_cache;
    QString m_systemDataFolder;
    TBaseDataScreens *m_screens;
};
