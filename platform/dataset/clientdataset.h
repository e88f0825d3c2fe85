#pragma once
// The in-memory client dataset: typed columns, a cursor over the filtered and
// sorted view, Browse/Edit/Insert states with post-on-move, a change log that
// yields a delta, named indexes, filters, locate, events and linked views.
//
// The view is a list of physical row numbers, so moving to any record number is
// O(1); rows never move in memory. Sorting is a stable sort of row numbers with
// typed comparisons (nulls first when ascending). Every method that moves the
// cursor away from a record in Edit or Insert state posts it first.
//
// Events are plain std::function members: read one to stash it, assign {} to
// detach it, assign the stashed value to restore it.
#include "platform/dataset/datasetstorage.h"
#include "platform/dataset/datasetlistener.h"
#include "platform/dataset/field.h"
#include "platform/dataset/fielddefs.h"
#include "platform/dataset/indexdefs.h"

#include <QByteArray>
#include <QFlags>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TClientDataSet;
class TFilter;
class TDataSetFilterSource;

enum class TDataSetState { Inactive, Browse, Edit, Insert };
enum class TUpdateStatus : uint8_t { Unmodified = 0, Modified = 1, Inserted = 2, Deleted = 3 };

enum class TLocateOption { CaseInsensitive = 1, PartialKey = 2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

enum class TFilterOption { CaseInsensitive = 1 };
Q_DECLARE_FLAGS(TFilterOptions, TFilterOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFilterOptions)

// A set of update statuses (which rows a view shows).
class TUpdateStatusSet {
public:
    constexpr TUpdateStatusSet() = default;
    constexpr TUpdateStatusSet(std::initializer_list<TUpdateStatus> s)
    {
        for (TUpdateStatus u : s)
            m_bits |= uint8_t(1u << unsigned(u));
    }
    constexpr bool contains(TUpdateStatus u) const { return m_bits & (1u << unsigned(u)); }
    constexpr bool isEmpty() const { return m_bits == 0; }
    constexpr uint8_t bits() const { return m_bits; }
    friend constexpr bool operator==(TUpdateStatusSet a, TUpdateStatusSet b) { return a.m_bits == b.m_bits; }

private:
    uint8_t m_bits = 0;
};

// A record's place that survives moves, sorting and filtering (not loading new data,
// MergeChangeLog, CancelUpdates or EmptyDataSet).
struct TBookmark {
    uint32_t row = UINT32_MAX;
    uint32_t epoch = 0;
    bool isNull() const { return row == UINT32_MAX; }
};

using TDataSetNotifyEvent = std::function<void(TClientDataSet &)>;

class TClientDataSet {
public:
    TClientDataSet();
    virtual ~TClientDataSet();
    TClientDataSet(const TClientDataSet &) = delete;
    TClientDataSet &operator=(const TClientDataSet &) = delete;

    // ---- structure ------------------------------------------------------
    TFieldDefs &FieldDefs() { return m_storage.defs; }
    const TFieldDefs &FieldDefs() const { return m_storage.defs; }
    // Makes an empty open dataset from FieldDefs (closing it first when open).
    void CreateDataSet();
    // Closes, takes the structure of `source`'s fields (types, sizes, labels,
    // flags) and creates the dataset empty. Filter and indexes are dropped.
    void CopyStructure(const TClientDataSet &source);
    void Open();  // an empty open dataset from FieldDefs, as CreateDataSet
    void Close(); // cancels an edit and drops the data; FieldDefs stay
    bool Active() const { return m_active; }
    void SetActive(bool on) { on ? Open() : Close(); }
    // Drops every row and the change log; the structure stays.
    void EmptyDataSet();
    TDataSetState State() const { return m_state; }

    // ---- fields ---------------------------------------------------------
    int FieldCount() const { return int(m_fields.size()); }
    TField &Fields(int i) const { return *m_fields.at(size_t(i)); }
    TField *FindField(QStringView name) const;  // case-insensitive; nullptr when absent
    TField &FieldByName(QStringView name) const; // throws EDatabaseError "Field 'X' not found"
    // The same for QString and plain literals ("Name" as well as u"Name").
    TField *FindField(const QString &name) const { return FindField(QStringView(name)); }
    TField &FieldByName(const QString &name) const { return FieldByName(QStringView(name)); }
    QStringList FieldNames() const;
    // Value of a field of the current record by name (FieldByName(..).AsVariant()).
    QVariant FieldValue(const QString &name) const;
    void SetFieldValue(const QString &name, const QVariant &v);

    // ---- cursor ---------------------------------------------------------
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance); // returns the distance moved
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const { return RecordCount() == 0; }
    // Records in the view (an unposted new record not counted).
    int RecordCount() const;
    // 1-based number of the current record in the view; 0 when there is none.
    int RecNo() const;
    // Moves to record n of the view; out of range changes nothing.
    void SetRecNo(int n);

    TBookmark GetBookmark() const;
    bool BookmarkValid(const TBookmark &b) const; // the record still exists and is in the view
    void GotoBookmark(const TBookmark &b);        // throws EDatabaseError when not valid
    // The bookmark of the record at a view position, without moving the cursor; null outside
    // the view and for an unposted new record.
    TBookmark BookmarkAt(int viewPos) const;
    // View position of a valid bookmark, -1 for one that is not (or not in the view).
    int ViewPosOfBookmark(const TBookmark &b) const;

    // ---- editing --------------------------------------------------------
    void Edit();   // on an empty dataset this inserts, as the platform does
    void Insert(); // a new record before the current one
    void Append(); // a new record at the end
    void Post();   // throws EDatabaseError naming a Required field left null
    void Cancel();
    void Delete(); // deletes the current record (cancels an insert)
    bool Modified() const { return m_modified; }
    // Post when in Edit or Insert; true when it posted.
    bool CheckBrowseMode();

    // ---- change log -----------------------------------------------------
    bool LogChanges() const { return m_logChanges; }
    void SetLogChanges(bool on);
    int ChangeCount() const;
    TUpdateStatus UpdateStatus() const; // of the current record
    // Packet of the change log (see TPacketContent::Delta); load it into another
    // dataset with SetData to read it: its rows carry UpdateStatus and OldValue,
    // and StatusFilter {Deleted} shows the deleted ones.
    QByteArray Delta() const;
    void MergeChangeLog();
    void CancelUpdates();
    void RevertRecord(); // undoes the changes of the current record
    // Which rows the view shows; empty (the default) means all but deleted ones.
    TUpdateStatusSet StatusFilter() const { return m_statusFilter; }
    void SetStatusFilter(TUpdateStatusSet s);

    // ---- packets and files ----------------------------------------------
    QByteArray Data() const;         // the data as now (an open edit included as it stands)
    QByteArray OriginalData() const; // the data as loaded
    QByteArray Packet(TPacketContent content) const;
    // Replaces structure and data by a packet and opens (AfterOpen fires); an
    // empty packet closes the dataset. Throws EDecodeError for bad bytes.
    void SetData(QByteArrayView packet);
    // Written to a temporary file then renamed; keeps an unapplied change log.
    // Throws EAppError when the file cannot be written or read.
    void SaveToFile(const QString &path) const;
    void LoadFromFile(const QString &path);
    // Nesting depth of the packet this dataset was loaded from (blob-held packets).
    int NestingLevel() const { return m_storage.nestingLevel; }

    // ---- filter ---------------------------------------------------------
    const QString &Filter() const { return m_filterText; }
    void SetFilter(const QString &text);     // throws EFilterError when filtering is on and the text is bad
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool on);               // throws EFilterError for a bad text
    TFilterOptions FilterOptions() const { return m_filterOptions; }
    void SetFilterOptions(TFilterOptions o);

    // ---- indexes --------------------------------------------------------
    // Fields "A;B"; descFields and caseInsFields are subsets of them. Throws
    // EDatabaseError for an unknown field, a duplicate or empty name.
    void AddIndex(const QString &name, const QString &fields, TIndexOptions options = {},
                  const QString &descFields = {}, const QString &caseInsFields = {});
    void DeleteIndex(const QString &name); // deselects it when it is current
    const QString &IndexName() const { return m_indexName; }
    void SetIndexName(const QString &name); // empty: natural order; unknown: EDatabaseError
    // Ascending sort on "A;B" without a named index (clears IndexName).
    const QString &IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString &fields);
    const std::vector<TIndexDef> &IndexDefs() const { return m_indexDefs; }
    // Sorts by "A DESC,B ASC" (the record-set sort text); empty removes it.
    void SetSortText(const QString &sortText);

    // ---- locating -------------------------------------------------------
    // Searches the view from its first record for the record whose fields
    // ("A;B") equal the values (one QVariant, or a QVariantList for several
    // fields); moves there and returns true, or leaves the cursor and returns false.
    bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = {});
    bool Locate(const QString &keyFields, const QVariantList &keyValues, TLocateOptions options = {});
    // The same search without moving the cursor: the value of resultFields (a
    // QVariantList for several "X;Y"), Null when nothing matches.
    QVariant Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields) const;
    // View position of the first matching record, -1 when none.
    int FindRecord(const QString &keyFields, const QVariantList &keyValues, TLocateOptions options = {}) const;

    // ---- copying --------------------------------------------------------
    // Appends every record of source's view, matching fields by name
    // (case-insensitive, unmatched fields skipped, values converted); posts
    // pending edits of both. The rows count as inserted in the change log.
    void AppendRowsFrom(const TClientDataSet &source);

    // ---- cursor-free access for views -----------------------------------
    // Rows currently in the view (an unposted new record included).
    int ViewCount() const { return int(view().size()); }
    // View position of the current record, -1 when none.
    int CurrentViewPos() const { return m_pos; }
    uint32_t PhysicalRowAt(int viewPos) const { return view()[size_t(viewPos)]; }
    bool IsNullAt(int viewPos, int field) const;
    QVariant ValueAt(int viewPos, int field) const;
    QString TextAt(int viewPos, int field) const;        // AsString of that cell
    QString DisplayTextAt(int viewPos, int field) const; // DisplayText of that cell
    TUpdateStatus UpdateStatusAt(int viewPos) const;

    // ---- writing cells in place ----------------------------------------
    // For fills that compute columns of every record at once after a load, where an Edit,
    // a field write and a Post per record cost more than the values. Only where nothing
    // would have seen those steps: the caller checks that the dataset is in Browse state,
    // unfiltered, without edit, post or scroll handlers, that no field is required and no
    // written field has OnChange, is read-only or a sort key. KeepOriginalsForDirectWrite
    // does to the change log what Edit does to each of the rows; MarkDirectlyWritten what
    // Post does to a row whose fields were written. Linked views learn of the change when
    // their DisableControls scope ends.
    TColumn &ColumnForDirectWrite(int field) { return m_storage.columns.at(size_t(field)); }
    void KeepOriginalsForDirectWrite(const std::vector<uint32_t> &rows);
    void MarkDirectlyWritten(uint32_t row);
    void MarkDirectlyWritten(const std::vector<uint32_t> &rows);
    bool IsSortField(int field) const;

    // ---- events ---------------------------------------------------------
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, OnNewRecord;
    TDataSetNotifyEvent BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost;
    TDataSetNotifyEvent BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete;

    // ---- linked views ---------------------------------------------------
    void DisableControls() { ++m_disableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }
    void AddListener(TDataSetListener *l);
    void RemoveListener(TDataSetListener *l);

    // ---- internals for the codec and helpers ----------------------------
    const TDataSetStorage &Storage() const { return m_storage; }
    // Replaces structure and data (from a decoded packet) and opens; the listeners are told
    // once (dataSetReopened). A storage whose columns do not match its definitions is refused
    // and the dataset left as it was.
    void LoadStorage(TDataSetStorage &&storage);
    // Bytes held by the data and views (for the memory benchmark).
    size_t MemoryBytes() const;
    // The physical row of the current record (the pending row in Insert state).
    uint32_t CurrentRow() const;

protected:
    TDataSetStorage m_storage;

private:
    friend class TField;
    friend class TDataSetFilterSource;

    const std::vector<uint32_t> &view() const { return m_filterActive ? m_view : m_order; }
    std::vector<uint32_t> &view() { return m_filterActive ? m_view : m_order; }
    void checkActive() const;
    void checkBrowse(); // posts pending edits
    void buildFields();
    // Opens on the storage in place; a reopening tells each listener once (dataSetReopened),
    // a first opening tells structure and rows.
    void openCommon(bool reopened = false);
    // Close; `tell` false leaves the listeners to the reopening that follows.
    void closeCore(bool tell);
    void rebuildOrder();  // m_order from natural, status filter and sort
    void rebuildView();   // m_view from m_order and the filter
    // orderChanged false: only the filter changed, the kept order (sorted) stands.
    void refreshViews(uint32_t keepRow, bool orderChanged = true);
    void compileSort();
    void applySortOrder(const QString &indexName, const QString &indexFieldNames, const QString &sortText);
    void compileFilter();
    bool rowPassesFilter(uint32_t row) const;
    bool rowInOrder(uint32_t row) const;
    int orderCompare(uint32_t a, uint32_t b) const;
    size_t sortedInsertPos(const std::vector<uint32_t> &v, uint32_t row) const;
    int placeRow(uint32_t row, int viewHint); // returns its view position, -1 when filtered out
    bool sortKeyChanged(uint32_t row) const;  // against the values kept when Edit began
    size_t replaceSorted(std::vector<uint32_t> &v, size_t at);
    void insertInto(std::vector<uint32_t> &v, size_t at, uint32_t row);
    void eraseFrom(std::vector<uint32_t> &v, size_t at);
    void renumber(const std::vector<uint32_t> &v, size_t from, size_t to, uint32_t goneRow = UINT32_MAX);
    int viewPosOf(uint32_t row) const;
    void moveTo(int pos, bool fireScroll);
    void fire(const TDataSetNotifyEvent &e);
    void notifyChanged();
    void notifyRecord(int field);
    void notifyScroll();
    void notifyState();
    void notifyStructure();
    void notifyReopened();
    void setState(TDataSetState s);
    void fieldWritten(int field);
    // Keeps the field's value as Edit found it, before the edit first writes it.
    void backUpBeforeWrite(int field);
    void bumpEpoch();
    void resetCursor();

    bool m_active = false;
    TDataSetState m_state = TDataSetState::Inactive;
    std::vector<std::unique_ptr<TField>> m_fields;

    // Order of the rows that pass the status filter (natural or sorted); the
    // view is m_order itself unless a filter is active.
    std::vector<uint32_t> m_order;
    std::vector<uint32_t> m_view;
    bool m_filterActive = false;
    int m_pos = -1;
    bool m_bof = true;
    bool m_eof = true;
    uint32_t m_epoch = 1;
    // Lazily built reverse map of the view. Wholesale rebuilds of the view bump
    // m_viewVersion; a one-row change renumbers only the stretch it shifted.
    mutable std::vector<uint32_t> m_posOfRow;
    mutable uint64_t m_posOfRowVersion = 0;
    uint64_t m_viewVersion = 1;

    // Editing.
    bool m_modified = false;
    uint32_t m_editRow = UINT32_MAX;
    uint32_t m_insertBeforeRow = UINT32_MAX; // the record a pending row goes before (MAX: the end)
    std::vector<TColumn> m_editBackup; // values of the edited row's fields when Edit began
    std::vector<uint8_t> m_backedUp;   // per field: m_editBackup holds it (the edit wrote it)
    // Since the cursor last moved, the record was edited and posted (m_backedUp names the
    // fields that edit wrote): what a walk that edits every row will read of the rows ahead.
    bool m_walkEdits = false;
    bool m_logChanges = true;
    TUpdateStatusSet m_statusFilter;

    // Filter.
    QString m_filterText;
    bool m_filtered = false;
    TFilterOptions m_filterOptions;
    // Shared pointers so that this header needs neither type complete.
    std::shared_ptr<TFilter> m_filter;
    std::shared_ptr<TDataSetFilterSource> m_filterSource;

    // Sorting.
    std::vector<TIndexDef> m_indexDefs;
    QString m_indexName;
    QString m_indexFieldNames;
    QString m_sortText;
    struct TSortKey {
        int field;
        bool descending;
        bool caseInsensitive;
    };
    std::vector<TSortKey> m_sortKeys;

    int m_disableCount = 0;
    std::vector<TDataSetListener *> m_listeners;
};
