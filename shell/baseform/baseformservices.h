#pragma once
// What the base form needs of the layers above and beside it: the base-data selection and
// the two-key row editor of the base-data screens, the base-data cache, and the desktop's
// file opening. The program installs the screens' services at start-up; an empty entry does
// the harmless thing named beside it, so tests set only what they exercise.
#include <QString>
#include <cstdint>
#include <functional>

class TAppContext;
class TBaseDataCache;
class TClientDataSet;
struct TModuleClass;

struct TBaseFormServices {
    // Runs the selection screen of the module and copies the picked record into the target;
    // non-zero when a record was picked. Empty: nothing picked (0).
    std::function<int(TAppContext &context, int moduleNo, TClientDataSet &target)> SelectBaseDataToDataSet;
    // Lets the user pick and save the second-key rows of a two-key module for the first-key
    // value; true when saved. Empty: nothing saved (false).
    std::function<bool(TAppContext &context, const TModuleClass &module, int64_t firstKeyValue)>
        SaveTwoKeyFieldRecords;
    // The base-data cache the screens read. Empty: the program's cache (null under other
    // data services).
    std::function<TBaseDataCache *(TAppContext &context)> CacheOf;
    // Opens a file with the desktop's program for it. Empty: ShellOpenFile.
    std::function<bool(const QString &fileName)> OpenFile;
    // Shows the file in its folder. Empty: the folder opened with the desktop's file manager.
    std::function<bool(const QString &fileName)> ShowFileInFolder;
};

TBaseFormServices &BaseFormServices();

// The services applied, with their defaults.
TBaseDataCache *BaseFormCacheOf(TAppContext &context);
bool BaseFormOpenFile(const QString &fileName);
bool BaseFormShowFileInFolder(const QString &fileName);

// Puts the base form behind the seams of the field controls and of the search routines:
// which forms are base forms or order screens, a screen's kind and module, the record key a
// screen keeps, and the button and refresh handlers of the controls.
void InstallBaseFormSeams();
