/*
 * Builds the store once from the layout packet and the saved file, and writes it back on save. A
 * lookup positions the record set on the (ModuleNo, TableNo, FieldName) row, so GetColumnWidth and
 * SetColumnWidth read and write the row that Locate left current. The program-wide functions go
 * through the single pointer ColumnWidthStore() and answer false or do nothing while it is empty.
 * LoadColumnWidths must therefore run before any of them, and SaveColumnWidths ends their use.
 */
#include "foundation/columnwidthstore.h"

#include "foundation/datasetfunctions.h"

#include <QDir>
#include <QFileInfo>
#include <QVariantList>

namespace {

// Semicolon-separated, in the order of the values passed to Locate.
const QString KeyFields = QStringLiteral("ModuleNo;TableNo;FieldName");

void defineMinimalStructure(TRecordSet &store)
{
    // Only the four fields the store itself reads and writes, with FieldName 128 characters wide.
    std::vector<TFieldDef> defs(4);
    defs[0].Name = QStringLiteral("ModuleNo");
    defs[0].DataType = TFieldType::Integer;
    defs[1].Name = QStringLiteral("TableNo");
    defs[1].DataType = TFieldType::Integer;
    defs[2].Name = QStringLiteral("FieldName");
    defs[2].DataType = TFieldType::WideString;
    defs[2].Size = 128;
    defs[3].Name = QStringLiteral("ColumnWidth");
    defs[3].DataType = TFieldType::Integer;
    CreateDataSetFromDefs(store, defs);
}

bool hasKeyFields(const TClientDataSet &ds)
{
    // A packet layout is taken only when it carries all four fields the store uses, ColumnWidth
    // included.
    return ds.FindField(u"ModuleNo") && ds.FindField(u"TableNo") && ds.FindField(u"FieldName") &&
           ds.FindField(u"ColumnWidth");
}

} // namespace

TColumnWidthStore::TColumnWidthStore(const QString &fileName, const QByteArray &moduleFieldPacket)
    : m_fileName(fileName)
{
    try {
        TClientDataSet layout;
        // An empty packet leaves the layout inactive, so the minimal structure is chosen.
        if (!moduleFieldPacket.isEmpty())
            layout.SetData(moduleFieldPacket);
        if (layout.Active() && hasKeyFields(layout))
            CopyDataSetStructure(m_store, layout);
        else
            defineMinimalStructure(m_store);
    } catch (const std::exception &) {
        // A packet that fails to load falls back to the same minimal structure.
        defineMinimalStructure(m_store);
    }
    if (!QFileInfo::exists(m_fileName))
        return; // the first start
    try {
        // Through a second record set, so a file written under an older layout still loads:
        // the fields the current layout has are taken over, the others dropped.
        TRecordSet saved;
        saved.LoadFromFile(m_fileName);
        AppendAllRecords(saved, m_store);
    } catch (const std::exception &) {
        // A damaged store only costs the remembered widths: start empty rather than stop.
        m_store.EmptyDataSet();
    }
}

bool TColumnWidthStore::Locate(int moduleNo, int tableNo, const QString &fieldName)
{
    // An empty store answers false without searching.
    if (m_store.IsEmpty())
        return false;
    return m_store.Locate(KeyFields, QVariantList{moduleNo, tableNo, fieldName},
                          TLocateOption::CaseInsensitive);
}

bool TColumnWidthStore::GetColumnWidth(int moduleNo, int tableNo, const QString &fieldName, int &width)
{
    if (!Locate(moduleNo, tableNo, fieldName))
        return false;
    // Reads the row that Locate just made current.
    width = m_store.FieldByName(u"ColumnWidth").AsInteger();
    return true;
}

bool TColumnWidthStore::SetColumnWidth(int moduleNo, int tableNo, const QString &fieldName, int width)
{
    // The first call for (3, 1, "Price", 80) appends a row and answers false; a later call with
    // width 0 edits that row, stores 1 and answers true.
    const bool existed = Locate(moduleNo, tableNo, fieldName);
    if (existed) {
        m_store.Edit();
    } else {
        m_store.Append();
        m_store.FieldByName(u"ModuleNo").SetAsInteger(moduleNo);
        m_store.FieldByName(u"TableNo").SetAsInteger(tableNo);
        m_store.FieldByName(u"FieldName").SetAsString(fieldName);
    }
    m_store.FieldByName(u"ColumnWidth").SetAsInteger(width <= 0 ? 1 : width);
    m_store.Post();
    return existed;
}

void TColumnWidthStore::SaveGridColumnWidths(int moduleNo, int tableNo,
                                             const std::vector<TGridColumnInfo> &columns,
                                             const TModuleLookup &lookup)
{
    for (const TGridColumnInfo &column : columns)
        if (column.Visible && lookup.IsModuleField(moduleNo, tableNo, column.FieldName))
            SetColumnWidth(moduleNo, tableNo, column.FieldName, column.Width);
}

bool TColumnWidthStore::Save() const
{
    try {
        // Any exception from writing turns into false.
        m_store.SaveToFile(m_fileName);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

std::unique_ptr<TColumnWidthStore> &ColumnWidthStore()
{
    // Empty until LoadColumnWidths fills it.
    static std::unique_ptr<TColumnWidthStore> store;
    return store;
}

bool LoadColumnWidths(const TColumnWidthServices &services)
{
    QByteArray packet;
    // Without getSystemData the packet stays empty and the store gets the minimal structure.
    if (services.getSystemData)
        packet = services.getSystemData(QStringLiteral("frmModuleField"));
    // Replacing the pointer frees an earlier store without saving it; the answer is true in every
    // case.
    ColumnWidthStore() = std::make_unique<TColumnWidthStore>(
        QDir(services.softwareDataFolder).filePath(ColumnWidthStoreFileName), packet);
    return true;
}

bool LocateColumnWidth(int moduleNo, int tableNo, const QString &fieldName)
{
    // With no store loaded, the lookup answers false without calling the store.
    return ColumnWidthStore() && ColumnWidthStore()->Locate(moduleNo, tableNo, fieldName);
}

bool GetColumnWidth(const TModuleFieldRef &field, int &width)
{
    return ColumnWidthStore() &&
           ColumnWidthStore()->GetColumnWidth(field.ModuleNo, field.TableNo, field.FieldName, width);
}

bool SetColumnWidth(const TModuleFieldRef &field, int width)
{
    return ColumnWidthStore() &&
           ColumnWidthStore()->SetColumnWidth(field.ModuleNo, field.TableNo, field.FieldName, width);
}

void SaveGridColumnWidths(int moduleNo, int tableNo, const std::vector<TGridColumnInfo> *grid,
                          const TModuleLookup &lookup)
{
    if (grid && ColumnWidthStore())
        ColumnWidthStore()->SaveGridColumnWidths(moduleNo, tableNo, *grid, lookup);
}

void SaveColumnWidths()
{
    std::unique_ptr<TColumnWidthStore> &store = ColumnWidthStore();
    if (!store)
        return;
    store->Save(); // a failed save is not reported; the next start has the last saved widths
    // After the reset, lookups answer false and setters store nothing until LoadColumnWidths runs
    // again.
    store.reset();
}
