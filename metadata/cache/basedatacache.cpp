// Slots, record-set access, key lookups and the resolution of reference chains. The
// refresh by edit stamp lives in basedatacacherefresh.cpp.
#include "metadata/cache/basedatacache.h"

#include "foundation/programclock.h"
#include "metadata/cache/datasetcopy.h"
#include "metadata/cache/editstamp.h"
#include "metadata/cache/referencefiller.h"
#include "metadata/core/moduletypes.h"
#include "platform/errors.h"
#include "platform/passwordhash.h"

#include <algorithm>

namespace {

// A reference chain longer than this is a loop in the metadata (A refers to B refers to A):
// the resolution gives up instead of recursing without end.
constexpr int MaxReferenceDepth = 16;

// Keeps one slot per base-data module, holding its record set, a key index and per-column text
// lookups, and answers look-ups by key, code, name or any column's text from them.
// InitBaseDataCache must run before any look-up: until then no module has a slot and every method
// here reports not found. Record sets are opened or refreshed on demand through
// RefreshCachedModuleTable. Each slot's Generation counter tells the text lookups when they are
// stale, so any change to a slot's rows bumps it. Reference chains are followed recursively,
// module to module, up to a fixed depth. Secret columns are hidden in the cached sets and left out
// of every copy handed out.
QString messageOf(const std::exception &e)
{
    if (const auto *app = dynamic_cast<const EAppError *>(&e))
        return app->message();
    return QString::fromUtf8(e.what());
}

QString joinedColumnsText(const TBaseDataRecordSet &rs, uint32_t row, const QString &names)
{
    return TBaseDataCache::JoinedColumnsText(rs, row, names);
}

// Only Int32 and Int64 count here; findByText compares every other storage as case-folded text.
bool isIntegerStorage(TStorageClass s)
{
    return s == TStorageClass::Int32 || s == TStorageClass::Int64;
}

} // namespace

// Each comma-separated name loses everything up to its first dot: "Customer.Code" becomes "Code",
// "a.b.c" becomes "b.c", and a name without a dot stays whole. The plain names are then mapped to
// column indices and the row's cells in those columns are joined into one text.
QString TBaseDataCache::JoinedColumnsText(const TBaseDataRecordSet &rs, uint32_t row, const QString &names)
{
    QStringList plain;
    for (const QString &part : names.split(u','))
        plain << part.section(u'.', part.contains(u'.') ? 1 : 0);
    QString text;
    TCachedKeyIndex::JoinedKeyText(rs.Storage(), row,
                                   TCachedKeyIndex::KeyColumnsOf(rs.Storage().defs, plain.join(u',')), text);
    return text;
}

// A null ui falls back to m_silentUi, so m_ui is never null; SetUi keeps the same rule.
TBaseDataCache::TBaseDataCache(TModuleMetadata &md, TCacheServer &server, TCacheUi *ui)
    : m_md(md), m_server(server), m_ui(ui ? ui : &m_silentUi)
{
}

TBaseDataCache::~TBaseDataCache() = default;

void TBaseDataCache::SetUi(TCacheUi *ui)
{
    m_ui = ui ? ui : &m_silentUi;
}

// An installed Clock takes precedence over the server time.
TDateTime TBaseDataCache::Now() const
{
    return Clock ? Clock() : ServerDateTime();
}

// ---- slots -----------------------------------------------------------------------------

bool TBaseDataCache::isExemptCode(const QString &code) const
{
    // Modules with these codes get no key index; RebuildCachedModuleIndex clears theirs.
    return code == u"frmSystemLanguage" || code == EmployeeModuleOperationRightModuleCode;
}

// Frees first, so a second call rebuilds every slot from the current metadata. A module number
// already seen is skipped, keeping the first. Slots are held by unique_ptr, so pointers to them
// stay valid while m_slots grows. Always returns true.
bool TBaseDataCache::InitBaseDataCache()
{
    FreeBaseDataCache();
    for (const auto &m : m_md.Modules.Items()) {
        if (!IsBaseDataModule(*m) || m_slotOfModule.contains(m->ModuleNo))
            continue;
        auto slot = std::make_unique<TBaseDataCacheSlot>();
        slot->Module = m.get();
        slot->MaxEditDate = InitialMaxEditDate();
        slot->IndexExempt = isExemptCode(m->ModuleCode);
        m_slotOfModule.insert(m->ModuleNo, int(m_slots.size()));
        m_slots.push_back(std::move(slot));
    }
    m_secrets.BuildFromMetadata(m_md);
    return true;
}

void TBaseDataCache::FreeBaseDataCache()
{
    m_fillPlans.reset(); // they point into the slots
    m_slots.clear();
    m_slotOfModule.clear();
}

// Made on first use; after FreeBaseDataCache the next call starts with empty plans.
TReferenceFillPlans &TBaseDataCache::FillPlans()
{
    if (!m_fillPlans)
        m_fillPlans = std::make_unique<TReferenceFillPlans>();
    return *m_fillPlans;
}

// Gives -1 for a module that has no slot.
int TBaseDataCache::IndexOfCachedModule(int32_t moduleNo) const
{
    return m_slotOfModule.value(moduleNo, -1);
}

TBaseDataCacheSlot *TBaseDataCache::Slot(int32_t moduleNo) const
{
    const int i = IndexOfCachedModule(moduleNo);
    return i < 0 ? nullptr : m_slots[size_t(i)].get();
}

TDateTime TBaseDataCache::GetCachedMaxEditDate(int32_t moduleNo) const
{
    const TBaseDataCacheSlot *slot = Slot(moduleNo);
    return slot ? slot->MaxEditDate : InitialMaxEditDate();
}

// On false, hash is left untouched; on true it points into the slot and stays valid until the
// slots are freed.
bool TBaseDataCache::GetCachedKeyHash(int32_t moduleNo, const TCachedKeyIndex *&hash) const
{
    const TBaseDataCacheSlot *slot = Slot(moduleNo);
    if (!slot)
        return false;
    hash = &slot->DataSetHash;
    return true;
}

// Bumping Generation discards the text lookups at their next use. KeyOrdered stays false unless
// the sort below succeeds with at least one key column; LargestCachedWholeKey depends on that
// flag.
void TBaseDataCache::RebuildCachedModuleIndex(const TModuleClass &module)
{
    TBaseDataCacheSlot *slot = Slot(module.ModuleNo);
    if (!slot)
        return;
    TBaseDataRecordSet &rs = slot->DataSet;
    ++slot->Generation;
    slot->KeyOrdered = false;
    if (slot->IndexExempt || isExemptCode(module.ModuleCode)) {
        slot->DataSetHash.SetKeyColumns({});
        slot->DataSetHash.Clear();
        return;
    }
    if (!rs.Active())
        return;
    try {
        std::vector<int> sortColumns;
        // "Id, Code" gives two sort columns; a name the record set lacks throws, the error is
        // shown through the ui, and the key columns are set anyway below.
        for (const QString &name : module.PrimaryKeyField.split(u',', Qt::SkipEmptyParts)) {
            const int c = rs.FieldIndex(name.trimmed());
            if (c < 0)
                throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name.trimmed()));
            sortColumns.push_back(c);
        }
        rs.SortNaturalOrder(sortColumns);
        slot->KeyOrdered = !sortColumns.empty();
    } catch (const std::exception &e) {
        m_ui->ShowErrorMessage(QStringLiteral("\r\n") + messageOf(e));
    }
    slot->DataSetHash.SetKeyColumns(TCachedKeyIndex::KeyColumnsOf(rs.Storage().defs, module.PrimaryKeyField));
    // A million SKUs loaded for their list are shown, not looked up by key: indexed when first
    // looked up.
    slot->DataSetHash.RebuildOnFirstUse();
}

// The slot's primary key columns, joined into the text the key index is searched with.
QString TBaseDataCache::KeyTextOfRow(const TBaseDataCacheSlot &slot, uint32_t row) const
{
    return joinedColumnsText(slot.DataSet, row, slot.Module->PrimaryKeyField);
}

// Names listed as secret that the record set lacks are skipped; DeleteCachedRowsIf applies this
// again after compaction.
void TBaseDataCache::markSecrets(const TModuleClass &module, TBaseDataCacheSlot &slot)
{
    for (const QString &name : m_secrets.ColumnsOf(module.ModuleNo))
        if (TField *f = slot.DataSet.FindField(name))
            f->SetVisible(false);
}

// ---- record sets ----------------------------------------------------------------------------

bool TBaseDataCache::ensureOpen(const TModuleClass &module, TBaseDataCacheSlot &slot)
{
    if (!slot.DataSet.Active())
        RefreshCachedModuleTable(module);
    return slot.DataSet.Active();
}

// Returns false only when the module has no slot, leaving dataSet untouched; otherwise dataSet
// points at the slot's set even if the refresh failed, so callers must check Active.
bool TBaseDataCache::GetCachedBaseDataSetCore(int32_t moduleNo, TBaseDataRecordSet *&dataSet, bool force,
                                              bool &refreshed)
{
    refreshed = false;
    TBaseDataCacheSlot *slot = Slot(moduleNo);
    if (!slot)
        return false;
    if (force || !slot->DataSet.Active())
        refreshed = RefreshCachedModuleTable(*slot->Module);
    dataSet = &slot->DataSet;
    return true;
}

bool TBaseDataCache::GetCachedBaseDataSetEx(int32_t moduleNo, TBaseDataRecordSet *&dataSet, bool force)
{
    bool refreshed = false;
    return GetCachedBaseDataSetCore(moduleNo, dataSet, force, refreshed);
}

bool TBaseDataCache::GetCachedBaseDataSet(int32_t moduleNo, TBaseDataRecordSet *&dataSet)
{
    return GetCachedBaseDataSetEx(moduleNo, dataSet, false);
}

// The found flag is dropped: for an unknown code dataSet keeps whatever it held, and only the
// returned number tells the caller.
int32_t TBaseDataCache::GetCachedBaseDataSetByCode(const QString &moduleCode, TBaseDataRecordSet *&dataSet)
{
    const int32_t no = m_md.Modules.GetModuleNoByCode(moduleCode);
    GetCachedBaseDataSet(no, dataSet);
    return no;
}

// Returns whether a refresh took place, not whether the module is cached.
bool TBaseDataCache::RefreshCachedBaseDataSet(int32_t moduleNo, TBaseDataRecordSet *&dataSet)
{
    bool refreshed = false;
    GetCachedBaseDataSetCore(moduleNo, dataSet, true, refreshed);
    return refreshed;
}

bool TBaseDataCache::RefreshCachedBaseDataSetByCode(const QString &moduleCode, TBaseDataRecordSet *&dataSet)
{
    return RefreshCachedBaseDataSet(m_md.Modules.GetModuleNoByCode(moduleCode), dataSet);
}

// Always refreshes first; the target is closed when the module has no open set.
void TBaseDataCache::CopyCachedBaseDataSet(TClientDataSet &target, int32_t moduleNo)
{
    TBaseDataRecordSet *ds = nullptr;
    RefreshCachedBaseDataSet(moduleNo, ds);
    CopyRowsWithoutSecrets(moduleNo, target);
}

void TBaseDataCache::CopyRowsWithoutSecrets(int32_t moduleNo, TClientDataSet &target)
{
    TBaseDataCacheSlot *slot = Slot(moduleNo);
    if (!slot || !slot->DataSet.Active()) {
        target.Close();
        return;
    }
    CopyRowsInto(slot->DataSet, target, {}, m_secrets.ColumnsOf(moduleNo));
}

// Empty when the module has no open set to copy.
QByteArray TBaseDataCache::SecretFreePacket(int32_t moduleNo)
{
    TClientDataSet copy;
    CopyRowsWithoutSecrets(moduleNo, copy);
    return copy.Active() ? copy.Data() : QByteArray();
}

// Finds the row by its key without forcing a refresh; a missing row or column gives false.
bool TBaseDataCache::VerifyCachedSecret(int32_t moduleNo, const QString &keyText, const QString &columnName,
                                        const QString &typed)
{
    TBaseDataRecordSet *ds = nullptr;
    const std::optional<uint32_t> row = FindCachedRow(moduleNo, keyText, false, &ds);
    if (!row)
        return false;
    const int c = ds->FieldIndex(columnName);
    if (c < 0)
        return false;
    const QString stored = ds->CellText(*row, c);
    // A server that keeps its passwords hashed answers the hash: the typed text is hashed
    // with its salt and count and compared. A value kept as typed (an older server) is
    // compared as it stands.
    if (TPasswordHash::IsHash(stored))
        return TPasswordHash::Verify(typed, stored);
    // Every character compared whatever the first difference, so the time taken does not
    // tell how much of a guess was right.
    const qsizetype n = std::max(stored.size(), typed.size());
    // The length check is needed besides the loop: stored "a" plus a U+0000 against typed "a" pads
    // with 0 and would otherwise compare equal.
    unsigned diff = stored.size() == typed.size() ? 0u : 1u;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t a = i < stored.size() ? stored.at(i).unicode() : 0;
        const char16_t b = i < typed.size() ? typed.at(i).unicode() : 0;
        diff |= unsigned(a ^ b);
    }
    return diff == 0;
}

// Returns how many live rows pick chose. Each one leaves the key index before it is discarded; the
// rest are committed once at the end.
int TBaseDataCache::DeleteCachedRowsIf(int32_t moduleNo,
                                       const std::function<bool(const TBaseDataRecordSet &, uint32_t)> &pick)
{
    TBaseDataCacheSlot *slot = Slot(moduleNo);
    if (!slot || !slot->DataSet.Active())
        return 0;
    TBaseDataRecordSet &rs = slot->DataSet;
    // A copy of the row order, so discarding rows during the walk does not disturb it.
    const std::vector<uint32_t> rows = rs.NaturalRows();
    int removed = 0;
    for (uint32_t row : rows) {
        if (!rs.RowIsLive(row) || !pick(rs, row))
            continue;
        // The index entry goes while the row's cells are still in storage.
        slot->DataSetHash.Remove(rs.Storage(), row);
        rs.DiscardRow(row);
        ++removed;
    }
    if (removed > 0) {
        rs.CommitRows({}, slot->DataSetHash.KeyColumns(), true);
        if (rs.CompactIfSparse()) {
            // After compaction, the row numbers the index held may no longer match, so it is
            // rebuilt.
            slot->DataSetHash.Rebuild(rs.Storage());
            markSecrets(*slot->Module, *slot);
        }
        // Row content changed, so the text lookups must be built again.
        ++slot->Generation;
    }
    return removed;
}

// ---- key lookups ----------------------------------------------------------------------------

std::optional<uint32_t> TBaseDataCache::FindCachedRow(int32_t moduleNo, const QString &keyText, bool force,
                                                      TBaseDataRecordSet **dataSet)
{
    // An empty key never matches. dataSet is set whenever the module is cached, even when no row
    // is found.
    if (keyText.isEmpty())
        return std::nullopt;
    TBaseDataRecordSet *ds = nullptr;
    if (!GetCachedBaseDataSetEx(moduleNo, ds, force))
        return std::nullopt;
    if (dataSet)
        *dataSet = ds;
    if (!ds->Active() || ds->IsEmpty())
        return std::nullopt;
    // The slot exists here, since GetCachedBaseDataSetEx succeeded.
    return Slot(moduleNo)->DataSetHash.Find(ds->Storage(), keyText);
}

bool TBaseDataCache::LocateCachedRecordEx(int32_t moduleNo, TBaseDataRecordSet *&dataSet, const QString &keyText,
                                          bool force)
{
    const std::optional<uint32_t> row = FindCachedRow(moduleNo, keyText, force, &dataSet);
    // True only when a row is found and the cursor moves onto it.
    return row && dataSet->GotoRow(*row);
}

bool TBaseDataCache::LocateCachedRecord(int32_t moduleNo, TBaseDataRecordSet *&dataSet, const QString &keyText)
{
    return LocateCachedRecordEx(moduleNo, dataSet, keyText, false);
}

bool TBaseDataCache::LocateCachedRecordRefreshed(int32_t moduleNo, TBaseDataRecordSet *&dataSet,
                                                 const QString &keyText)
{
    return LocateCachedRecordEx(moduleNo, dataSet, keyText, true);
}

// value is cleared first, so every false leaves it empty. Depth counts from 0, so at most 17
// modules are searched before the chain is given up.
bool TBaseDataCache::resolve(int32_t moduleNo, const QString &keyText, const QString &fieldName, QString &value,
                             bool inLanguage, bool force, int depth)
{
    value.clear();
    if (depth > MaxReferenceDepth)
        return false;
    TBaseDataRecordSet *ds = nullptr;
    const std::optional<uint32_t> row = FindCachedRow(moduleNo, keyText, force, &ds);
    if (!row)
        return false;
    // A registered field that refers to another module is followed, never read from its own cell:
    // the row's KeyFieldName columns give the key in the referred module, whose field named by
    // GetModuleFieldOriName is resolved in turn.
    if (const TModuleFieldClass *f = m_md.Fields.GetModuleField(moduleNo, 1, fieldName)) {
        if (f->RefModuleNo > 0 && m_md.Modules.GetModuleByNo(f->RefModuleNo)) {
            const QString key = joinedColumnsText(*ds, *row, f->KeyFieldName);
            return resolve(f->RefModuleNo, key, GetModuleFieldOriName(*f), value, inLanguage, force, depth + 1);
        }
        if (inLanguage) {
            value = GetFieldTextInLanguage(*f, *ds, *row);
        } else {
            const int c = ds->FieldIndex(fieldName);
            value = c < 0 ? QString() : ds->CellText(*row, c);
        }
        return true;
    }
    // The key column of a reference, not a registered field itself.
    TModuleFieldClass *keyed = nullptr;
    // The name is not a registered field but the key column of one, so its raw cell text is the
    // answer.
    if (m_md.Fields.FindModuleFieldByKeyFieldName(moduleNo, 1, fieldName, keyed)) {
        const int c = ds->FieldIndex(fieldName);
        value = c < 0 ? QString() : ds->CellText(*row, c);
        return true;
    }
    return false;
}

bool TBaseDataCache::ResolveCachedFieldValue(int32_t moduleNo, const QString &keyText, const QString &fieldName,
                                             QString &value, bool inLanguage, bool force)
{
    return resolve(moduleNo, keyText, fieldName, value, inLanguage, force, 0);
}

bool TBaseDataCache::GetCachedFieldValue(int32_t moduleNo, const QString &keyText, const QString &fieldName,
                                         QString &value)
{
    return ResolveCachedFieldValue(moduleNo, keyText, fieldName, value, false, false);
}

QString TBaseDataCache::CachedFieldValue(int32_t moduleNo, const QString &keyText, const QString &fieldName)
{
    QString value;
    GetCachedFieldValue(moduleNo, keyText, fieldName, value);
    return value;
}

bool TBaseDataCache::GetReferenceDisplayValue(const TModuleFieldClass &field, const QString &keyText, QString &value)
{
    return GetCachedFieldValue(field.RefModuleNo, keyText, GetModuleFieldOriName(field), value);
}

bool TBaseDataCache::GetReferenceDisplayValueInLanguage(const TModuleFieldClass &field, const QString &keyText,
                                                        QString &value)
{
    return ResolveCachedFieldValue(field.RefModuleNo, keyText, GetModuleFieldOriName(field), value, true, false);
}

// Only PrimaryName fields look for a column named with the current language suffix; when it is
// missing or empty, the field's own column answers, and empty text when that is missing too.
QString TBaseDataCache::GetFieldTextInLanguage(const TModuleFieldClass &field, const TClientDataSet &dataSet) const
{
    if (field.FieldUseTypeCode == u"PrimaryName") {
        if (const TField *lang = dataSet.FindField(m_md.Languages.AppendCurrentLanguageSuffix(field.FieldName))) {
            const QString text = lang->AsString();
            if (!text.isEmpty())
                return text;
        }
    }
    const TField *own = dataSet.FindField(field.FieldName);
    return own ? own->AsString() : QString();
}

// Same rule as above, read from a given row instead of the current record.
QString TBaseDataCache::GetFieldTextInLanguage(const TModuleFieldClass &field, const TBaseDataRecordSet &dataSet,
                                               uint32_t row) const
{
    if (field.FieldUseTypeCode == u"PrimaryName") {
        const int lang = dataSet.FieldIndex(m_md.Languages.AppendCurrentLanguageSuffix(field.FieldName));
        if (lang >= 0) {
            const QString text = dataSet.CellText(row, lang);
            if (!text.isEmpty())
                return text;
        }
    }
    const int own = dataSet.FieldIndex(field.FieldName);
    return own < 0 ? QString() : dataSet.CellText(row, own);
}

// The module's PrimaryNameField, followed through references like any field.
bool TBaseDataCache::GetCachedNameByKeyText(int32_t moduleNo, const QString &keyText, bool force, QString &name)
{
    name.clear();
    const TModuleClass *m = m_md.Modules.GetModuleByNo(moduleNo);
    if (!m)
        return false;
    return ResolveCachedFieldValue(moduleNo, keyText, m->PrimaryNameField, name, false, force);
}

// The key is written in decimal, so 42 looks for the key text "42".
bool TBaseDataCache::GetCachedNameByKey(int32_t moduleNo, int64_t key, QString &name)
{
    return GetCachedNameByKeyText(moduleNo, QString::number(key), false, name);
}

bool TBaseDataCache::GetCachedNameByKeyString(int32_t moduleNo, const QString &keyText, QString &name)
{
    return GetCachedNameByKeyText(moduleNo, keyText, false, name);
}

// Example: with 100000 rows the limit is 12500; below 8192 rows it stays 1024. Generation always
// moves on. When kept, the lookups move with it and the rows are queued for takeTouchedRows;
// otherwise the stale generation makes findByText build them again.
void TBaseDataCacheSlot::RowsChangedInPlace(const std::vector<uint32_t> &rows)
{
    // Past an eighth of the table, building the lookups again costs no more than taking the
    // rows in one by one.
    const size_t limit = std::max<size_t>(1024, DataSet.NaturalRows().size() / 8);
    const bool keep = TextLookupsGeneration == Generation && !TextLookups.isEmpty() &&
                      TextLookupsTouched.size() + rows.size() <= limit;
    ++Generation;
    if (!keep)
        return; // built again at the next look-up
    TextLookupsGeneration = Generation;
    TextLookupsTouched.insert(TextLookupsTouched.end(), rows.begin(), rows.end());
}

// Takes the rows changed since the lookups were built into them. A row's text new to a
// lookup is the first of its text; a text some other live row holds as well needs the two
// rows' order in the table, which only a walk of the table tells: that column's lookup is
// then built again. A text a row no longer holds still points at it: the look-up checks
// its answer and builds the lookups again when it is stale.
void TBaseDataCache::takeTouchedRows(TBaseDataCacheSlot &slot)
{
    if (slot.TextLookupsTouched.empty())
        return;
    // A moved-from vector has no guaranteed content, hence the clear.
    std::vector<uint32_t> rows = std::move(slot.TextLookupsTouched);
    slot.TextLookupsTouched.clear();
    // Sorted and deduplicated, so a row touched twice is checked once.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const TBaseDataRecordSet &rs = slot.DataSet;
    for (auto lookup = slot.TextLookups.begin(); lookup != slot.TextLookups.end();) {
        const int c = lookup.key();
        bool rebuild = false;
        for (uint32_t row : rows) {
            // Skipped just as when a lookup is built, so dead rows and nulls never enter one.
            if (!rs.RowIsLive(row) || rs.CellIsNull(row, c))
                continue;
            const QString text = rs.CellText(row, c).toCaseFolded();
            const auto held = lookup->constFind(text);
            if (held == lookup->cend()) {
                lookup->insert(text, row);
            } else if (*held != row) {
                rebuild = true;
                break;
            }
        }
        if (rebuild)
            lookup = slot.TextLookups.erase(lookup);
        else
            ++lookup;
    }
}

std::optional<uint32_t> TBaseDataCache::findByText(TBaseDataCacheSlot &slot, const QString &columnName,
                                                   const QString &text)
{
    TBaseDataRecordSet &rs = slot.DataSet;
    if (!rs.Active() || columnName.isEmpty())
        return std::nullopt;
    const int c = rs.FieldIndex(columnName);
    if (c < 0)
        return std::nullopt;
    // Values are compared as a locate compares them: integers by value ("007" finds 7, a
    // text that is no integer finds nothing), other types by text without regard to case.
    QString wanted;
    if (isIntegerStorage(rs.Storage().columns[size_t(c)].storage())) {
        bool ok = false;
        const qlonglong v = text.trimmed().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        wanted = QString::number(v);
    } else {
        wanted = text.toCaseFolded();
    }
    // The second pass runs only after a stale answer, with Generation bumped, so every lookup is
    // built fresh; a stale answer after that gives nothing.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Lookups built for an older generation are all thrown away, with their queued rows.
        if (slot.TextLookupsGeneration != slot.Generation) {
            slot.TextLookups.clear();
            slot.TextLookupsTouched.clear();
            slot.TextLookupsGeneration = slot.Generation;
        }
        takeTouchedRows(slot);
        auto lookup = slot.TextLookups.find(c);
        if (lookup == slot.TextLookups.end()) {
            QHash<QString, uint32_t> built;
            built.reserve(qsizetype(rs.NaturalRows().size()));
            for (uint32_t row : rs.NaturalRows()) {
                if (!rs.RowIsLive(row) || rs.CellIsNull(row, c))
                    continue;
                const QString key = rs.CellText(row, c).toCaseFolded();
                if (!built.contains(key)) // the first row in table order answers
                    built.insert(key, row);
            }
            lookup = slot.TextLookups.insert(c, std::move(built));
        }
        const auto hit = lookup->constFind(wanted);
        if (hit == lookup->cend())
            return std::nullopt;
        // Rows edited through the dataset itself bypass the generation: check the answer.
        if (rs.RowIsLive(*hit) && rs.CellText(*hit, c).toCaseFolded() == wanted)
            return *hit;
        // The cached answer no longer holds: the next pass clears every lookup.
        ++slot.Generation;
    }
    return std::nullopt;
}

// The row is found by the module's PrimaryCodeField; fieldName may list several columns, which are
// joined.
bool TBaseDataCache::GetCachedValueByCode(int32_t moduleNo, const QString &code, const QString &fieldName,
                                          QString &value, bool force)
{
    value.clear();
    const TModuleClass *m = m_md.Modules.GetModuleByNo(moduleNo);
    TBaseDataRecordSet *ds = nullptr;
    if (!m || !GetCachedBaseDataSetEx(moduleNo, ds, force) || !ds->Active())
        return false;
    const std::optional<uint32_t> row = findByText(*Slot(moduleNo), m->PrimaryCodeField, code);
    if (!row)
        return false;
    value = joinedColumnsText(*ds, *row, fieldName);
    return true;
}

// Success is judged by the key text, so a found row whose key columns are empty counts as not
// found.
bool TBaseDataCache::GetCachedKeyByCode(int32_t moduleNo, const QString &code, bool force, QString &key)
{
    const TModuleClass *m = m_md.Modules.GetModuleByNo(moduleNo);
    key.clear();
    if (!m)
        return false;
    GetCachedValueByCode(moduleNo, code, m->PrimaryKeyField, key, force);
    return !key.isEmpty();
}

// Empty text never matches; dataSet is set only when the module's set is open.
std::optional<uint32_t> TBaseDataCache::FindCachedRowByText(int32_t moduleNo, const QString &columnName,
                                                            const QString &text, bool force,
                                                            TBaseDataRecordSet **dataSet)
{
    TBaseDataCacheSlot *slot = Slot(moduleNo);
    TBaseDataRecordSet *ds = nullptr;
    if (!slot || text.isEmpty() || !GetCachedBaseDataSetEx(moduleNo, ds, force) || !ds->Active())
        return std::nullopt;
    if (dataSet)
        *dataSet = ds;
    return findByText(*slot, columnName, text);
}

// Only for a single integer key column whose rows were sorted by key. No live rows also gives 0.
std::optional<int64_t> TBaseDataCache::LargestCachedWholeKey(int32_t moduleNo) const
{
    const TBaseDataCacheSlot *slot = Slot(moduleNo);
    if (!slot || !slot->KeyOrdered || !slot->DataSet.Active() || slot->DataSetHash.KeyColumns().size() != 1)
        return std::nullopt;
    const TBaseDataRecordSet &rs = slot->DataSet;
    const TColumn &key = rs.Storage().columns[size_t(slot->DataSetHash.KeyColumns().front())];
    if (key.storage() != TStorageClass::Int32 && key.storage() != TStorageClass::Int64)
        return std::nullopt;
    // Nulls sort first: the last live row holds the largest key, or every key is null.
    const std::vector<uint32_t> &rows = rs.NaturalRows();
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (!rs.RowIsLive(*row))
            continue;
        if (key.isNull(*row))
            return 0;
        // Int32 keys are widened to int64.
        return key.storage() == TStorageClass::Int32 ? int64_t(key.int32At(*row)) : key.int64At(*row);
    }
    return 0;
}

// The row whose PrimaryNameField matches name, compared as findByText compares; the answer is its
// joined primary key text.
bool TBaseDataCache::GetCachedKeyByName(int32_t moduleNo, const QString &name, bool force, QString &key)
{
    key.clear();
    TBaseDataCacheSlot *slot = Slot(moduleNo);
    if (!slot)
        return false;
    TBaseDataRecordSet *ds = nullptr;
    if (!GetCachedBaseDataSetEx(moduleNo, ds, force) || !ds->Active())
        return false;
    const std::optional<uint32_t> row = findByText(*slot, slot->Module->PrimaryNameField, name);
    if (!row)
        return false;
    key = joinedColumnsText(*ds, *row, slot->Module->PrimaryKeyField);
    return !key.isEmpty();
}
