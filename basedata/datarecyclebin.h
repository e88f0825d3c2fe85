#pragma once
// The recycle bin of deleted base-data records: a client-side copy of each record the
// server has already deleted, one bin per module and account set, kept in the data folder's
// "DataBackup/<account-set code>/" as data-packet files "<module code>_<n>.dataset" (n = 1
// master rows, 2 detail rows), so that a record deleted in one account set is never listed,
// nor restored, in another that shares the computer. Bin files of the older layout, straight
// in "DataBackup/", tell no account set: they are left where they are and never shown. Each
// file is rewritten whole at every change, through a temporary file renamed over the old
// one, so a failed write leaves the previous bin in place. Nothing here is ever sent to the
// server.
//
// The shared bin window (datarecyclebinform.h) shows the bin of one module at a time;
// its buttons and the list screens' "回收站" menu item call the TDataRecycleBinClass
// handlers below.
#include <QString>

class QObject;
class TAppContext;
class TClientDataSet;
class TModuleMetadata;
struct TModuleClass;

// Bin files: 1 holds the deleted master rows; 2 detail rows (shown when present; nothing in
// this program writes one).
inline constexpr int DataRecycleBinMasterFile = 1;
inline constexpr int DataRecycleBinDetailFile = 2;

// The column of a bin row that keeps, as a JSON object of texts (null for Null), the stored
// values of the row's stored computed columns (displaycolumns.h), which the list showed as
// figures: the restore writes these, never the figures. Present only in the bins of modules
// with such columns; rows kept before it was, or whose stored values were not at hand, lack
// them, and their restore leaves those columns to the new record's defaults.
inline constexpr const char *DataRecycleBinStoredValuesField = "BinStoredValues";

// Whether a module code can name a file of a data folder and nothing else (not empty, no
// path separator, not "." or ".."); a module whose code fails keeps no such file.
bool IsPlainFileStem(const QString &code);

// DataBackupFolder + account-set code + "/" + module code + "_" + number + ".dataset". A
// module code that could leave the folder (a path separator, "." or "..", empty), or no
// account set (a code not above 0), raises EAppError.
QString GetDataRecycleBinFileName(qint64 accountSetCode, const TModuleClass &module, int number);

// Loads file n of the account set's bin into the data set when it exists; true when it then
// holds rows. A missing or unreadable file counts as an empty bin: false, the data set
// closed, nothing shown.
bool LoadDataRecycleBin(qint64 accountSetCode, const TModuleClass &module, int number, TClientDataSet &dataSet);
// Writes the data set as file n: its current rows only (no change log, so a row deleted
// for good leaves no trace in the file), and never the module's secret columns (the
// employees' login password, password-box fields): whatever rows a caller hands over,
// those columns are left out of the file. A write error raises EAppError to the caller;
// the previous file then stays as it was.
void SaveDataRecycleBin(const TModuleMetadata &metadata, qint64 accountSetCode, const TModuleClass &module,
                        int number, TClientDataSet &dataSet);

// Appends the list's current row to the module's file 1 and stamps the module's
// EditDateField with the deletion time ("YYYY-MM-DD HH:NN:SS", the computer's clock). The
// stored values of the columns the list computes for display come from storedRow (the
// cached row the list was filled from, at its current record; null when there is none) into
// DataRecycleBinStoredValuesField, beside the figures the row showed. The
// file keeps the structure of the list as it is now; older rows are carried over by field
// name (fields the list no longer has are dropped, new ones stay empty, a value the new
// type cannot hold stays empty). An existing file that cannot be read is kept beside the
// new one as "<file>.unreadable" rather than overwritten. Nothing happens for a list
// without a current row. The file is written by SaveDataRecycleBin, so secret columns of
// the list (or of rows an older file still carried) never reach it.
void AddToDataRecycleBin(const TModuleMetadata &metadata, qint64 accountSetCode, const TModuleClass &module,
                         const TClientDataSet &list, const TClientDataSet *storedRow = nullptr);

// The handlers of the shared bin window, with the application context as their object.
class TDataRecycleBinClass {
public:
    // The module number is the sender's help context (the list screen's "回收站" menu item
    // carries it). Loads and shows that module's bin of the open account set, or says
    // "没有数据。" when it is empty. Finance fields are masked as in the list.
    // "还原" is enabled only when the program has the module's edit screen, the module takes
    // new records and the employee may add them.
    static void Show(TAppContext &context, QObject *sender);
    // The sender is a button of the bin window. Opens the module's edit screen in add mode
    // with the current row's stored values (its key excepted): the plain columns, the keys
    // behind the names the list showed (not the names), and for the columns the list
    // computed the values kept in DataRecycleBinStoredValuesField (never the figures). Once
    // the user saves, the row leaves the bin, the window closes and the module's list screen
    // searches again. Nothing while "还原" is disabled.
    static void Restore(TAppContext &context, QObject *sender);
    // Deletes the current row for good after the user confirms; the window stays open.
    static void Delete(TAppContext &context, QObject *sender);
    // Shows the detail rows of the current master row: filter "OrderNo=<value>".
    static void MasterDataSetAfterScroll(TClientDataSet &dataSet);
};
