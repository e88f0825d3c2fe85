#pragma once
// The widths the user gives to grid columns of module fields, kept per module field across
// runs: one local record set with the fields of the system table "frmModuleField" (so every
// module-field column exists in it), keyed by ModuleNo, TableNo and FieldName, saved in our
// record-set file format as "frmModuleField.UserDefinedParameter" in the software-data folder.
// Loaded at start-up, written back when the main window closes.
#include "foundation/modulelookup.h"
#include "platform/dataset/recordset.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

inline const QString ColumnWidthStoreFileName = QStringLiteral("frmModuleField.UserDefinedParameter");

// One column of a grid as the screens see it.
struct TGridColumnInfo {
    QString FieldName;
    bool Visible = true;
    int Width = 0;
};

class TColumnWidthStore {
public:
    // Empty store with the structure of the "frmModuleField" packet (the key and width
    // fields alone when the packet is empty), then the rows of the file that the current
    // structure can hold. A missing, damaged or unreadable file leaves the store empty.
    TColumnWidthStore(const QString &fileName, const QByteArray &moduleFieldPacket);

    const QString &FileName() const { return m_fileName; }
    TRecordSet &Store() { return m_store; }

    // Moves to the row of the field (field name without regard to letter case).
    bool Locate(int moduleNo, int tableNo, const QString &fieldName);
    bool GetColumnWidth(int moduleNo, int tableNo, const QString &fieldName, int &width);
    // Stores the width (1 for 0 or less); true when the row existed.
    bool SetColumnWidth(int moduleNo, int tableNo, const QString &fieldName, int width);
    // Every visible column whose field is a registered field of the module table.
    void SaveGridColumnWidths(int moduleNo, int tableNo, const std::vector<TGridColumnInfo> &columns,
                              const TModuleLookup &lookup = ModuleLookup());
    // Writes the file (through a temporary file renamed over it); false when it could not.
    bool Save() const;

private:
    QString m_fileName;
    TRecordSet m_store;
};

// What loading needs from the layers above: where the software data lives and the
// system-data packet of a system table.
struct TColumnWidthServices {
    QString softwareDataFolder;
    std::function<QByteArray(const QString &moduleCode)> getSystemData;
};

// ---- the program-wide store
std::unique_ptr<TColumnWidthStore> &ColumnWidthStore(); // none before loading and after saving
bool LoadColumnWidths(const TColumnWidthServices &services);
bool LocateColumnWidth(int moduleNo, int tableNo, const QString &fieldName);
bool GetColumnWidth(const TModuleFieldRef &field, int &width);
bool SetColumnWidth(const TModuleFieldRef &field, int width);
// Any module-field descriptor with ModuleNo, TableNo and FieldName.
template <class F> bool GetColumnWidth(const F &field, int &width)
{
    return GetColumnWidth(TModuleFieldRef{field.ModuleNo, field.TableNo, field.FieldName, {}}, width);
}
template <class F> bool SetColumnWidth(const F &field, int width)
{
    return SetColumnWidth(TModuleFieldRef{field.ModuleNo, field.TableNo, field.FieldName, {}}, width);
}
// A missing grid (null) does nothing.
void SaveGridColumnWidths(int moduleNo, int tableNo, const std::vector<TGridColumnInfo> *grid,
                          const TModuleLookup &lookup = ModuleLookup());
// Writes the store to its file, ignoring a failure without a message, and frees it.
void SaveColumnWidths();
