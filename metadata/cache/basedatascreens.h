#pragma once
// The base-data screens the cache and the user names open: the list screen of a module,
// its edit screen in view mode, and the edit screen of one record with preset values. The
// screen layer implements them; without one, nothing opens.
#include <QString>
#include <QStringList>

struct TModuleClass;

class TBaseDataScreens {
public:
    virtual ~TBaseDataScreens() = default;
    // The open list screen of the module, made when there is none; false when none can be had.
    virtual bool PointToBaseData(const TModuleClass &module) = 0;
    // Shows the edit screen of the module's list screen for the key (edit type 1 add,
    // 2 edit, 3 view); true when a save happened, keyText then the saved record's key.
    virtual bool ShowBaseDataEditForm(const TModuleClass &module, int editType, QString &keyText,
                                      QString &errorText) = 0;
    // Opens the edit screen of a record (add mode for an empty key) with preset values
    // ("FieldName=value" lines); true when saved, keyText then the saved key.
    virtual bool EditBaseDataRecordByModule(int moduleNo, QString &keyText, const QStringList &presetValues,
                                            QString &resultText, int flag) = 0;
};
