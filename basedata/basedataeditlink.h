#pragma once
// How the record launcher drives a base-data edit screen. The edit screen of a module is
// the form named by its list's EditModuleCode; it implements this interface (a form that
// does not is not an edit screen and opens nothing). Before every modal show the launcher
// sets the key to open, the module, the mode (1 add, 2 edit, 3 view), the preset values
// ("FieldName=value" lines), whether reference fields are written after opening and
// whether the screen saves by itself once shown; afterwards it reads whether a save
// happened, the saved key, the text about preset values that were not applied and whether
// the "continue" box is shown and ticked.
#include <QString>
#include <QStringList>

struct TModuleClass;

struct TBaseDataEditLaunch {
    QString keyText;
    TModuleClass *module = nullptr;
    int editTypeFlag = 1;
    QStringList fieldValueList;
    bool writeForeignFieldAfterOpen = true;
    bool autoSaveAfterShow = false;
};

class TBaseDataEditLink {
public:
    virtual ~TBaseDataEditLink();
    virtual void PrepareLaunch(const TBaseDataEditLaunch &launch) = 0;
    // Shows the screen modally; returns when it closed.
    virtual void ShowModalEdit() = 0;
    virtual bool EditScreenIsShowing() const = 0;
    // A record was saved during the last show.
    virtual bool IsOk() const = 0;
    // The saved record's key (strBasePrivateKeyFieldValue after a save).
    virtual QString SavedKeyText() const = 0;
    virtual QString FieldValueListError() const = 0;
    // The "continue" box is visible and ticked.
    virtual bool ContinueEditTicked() const = 0;
};
