#include "basedata/basedatalistform.h"

#include "basedata/basedatalistseams.h"
#include "basedata/basedatamodulekinds.h"
#include "basedata/basedatatypetree.h"
#include "foundation/datasetfunctions.h"
#include "foundation/datasetscopes.h"
#include "foundation/datefunctions.h"
#include "foundation/objectpool.h"
#include "foundation/recorditeration.h"
#include "foundation/sqlfunctions.h"
#include "foundation/widgets/controlhelpers.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/cachedkeyindex.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/cache/referencefiller.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/core/moduletypes.h"
#include "platform/dataset/recordset.h"
#include "platform/longwork.h"
#include "platform/widgets/button.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/ownerlist.h"
#include "platform/widgets/panel.h"
#include "server/servercallcontext.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/grids/generaldbgridobject.h"
#include "shell/grids/gridcolumnvisibility.h"
#include "shell/search/fieldcontrolroutines.h"
#include "shell/search/moduledataretry.h"
#include "shell/shelltext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QWidget>

// Search, cache, filters, sorting and group numbers of the base-data list.

namespace {

const QString RecentSelectField = QStringLiteral("SelectDatetime");

QDateTime ToQDateTime(TDateTime value)
{
    const TDateTimeParts p = DecodeDateTime(value);
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.msec));
}

TDateTime FromQDateTime(const QDateTime &value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

// The columns of a key list as GetFieldListValues reads them: up to the first empty name or
// the first name that is no field.
std::vector<int> KeyColumns(const TClientDataSet &ds, const QString &keyList)
{
    std::vector<int> columns;
    for (const QString &name : keyList.split(u',')) {
        const int column = name.isEmpty() ? -1 : ds.FieldDefs().IndexOf(name);
        if (column < 0)
            break;
        columns.push_back(column);
    }
    return columns;
}

// The key text of the row at a view position, joined as GetFieldListValues joins the current
// row's, without moving the cursor.
QString KeyTextAt(const TClientDataSet &ds, const std::vector<int> &columns, int pos)
{
    QString joined;
    for (int column : columns) {
        if (!joined.isEmpty())
            joined += u',';
        joined += ds.TextAt(pos, column);
    }
    return joined;
}

bool HasFields(const TClientDataSet &ds, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (!ds.FindField(QLatin1String(name)))
            return false;
    return true;
}

// A search of a large list loads, copies, sorts and fills its rows for seconds before the
// first of them paints, on a busy machine many more, and the call's waiting box covers only
// the wait for the server. Such a search shows the progress window at once and keeps it
// until its rows are painted; any other search shows it once it has run about a second
// (the long-work rule: the steps of the load tell it as they pass). A list the cache does
// not hold yet counts as large: its first load brings the whole table.
constexpr int LargeListRows = 10000;

bool ExpectsLongSearch(TBaseDataCache *cache, const TModuleClass &module)
{
    if (!cache || IsSystemModuleNo(module.ModuleNo))
        return false;
    const TBaseDataCacheSlot *slot = cache->Slot(module.ModuleNo);
    return slot && (!slot->DataSet.Active() || slot->DataSet.RecordCount() >= LargeListRows);
}

} // namespace

QString SearchTimeCaption(const QString &firstCaption, qint64 elapsedMs)
{
    // Milliseconds × 0.001 as a currency amount: four decimals at most, trailing zeros dropped.
    return firstCaption + LineSeparator + TCurrency::fromRaw(elapsedMs * 10).toString() + QStringLiteral("s");
}

void TfrmBaseData::procSearch()
{
    if (!MP || !dtsBaseData)
        return;
    QElapsedTimer clock;
    clock.start();
    // From the click to the painted rows (the scope ends after the paint below).
    const TLongWorkScope longWork(Tx(u"加载") + QStringLiteral("【") + TranslateText(MP->ModuleName) +
                                  QStringLiteral("】..."));
    if (ExpectsLongSearch(BaseFormCacheOf(Context()), *MP))
        LongWorkShowNow();
    if (QObject *printingCount = FindOwnedComponent(this, u"dynamicPrintingCount"))
        SetControlValue(printingCount, QString(), false);
    ClearDataSetSort(*dtsBaseData);
    if (UseCache) {
        LoadDataFromCache();
    } else if (TBaseDataCache *cache = BaseFormCacheOf(Context())) {
        TModuleDataLoader loader(*cache);
        bool loaded = false;
        // The screen's fixed condition is all the server is asked to narrow by.
        LoadModuleDataWithRetry(loader, Context().Metadata, Context().Call, *dtsBaseData, MP->ModuleNo, 1,
                                loaded, AddCondition(QString(), strPrivateFixedSQLCondition), QString(),
                                true);
    }
    LongWorkCheckpoint();
    StampRecentSelections();
    LongWorkCheckpoint();
    EditControlChange(nullptr);
    LongWorkCheckpoint();
    BaseDataSortDataSet();
    LongWorkCheckpoint();
    LastSearchTime = ToQDateTime(DateServices().ComputerNow());
    // The age starts again now, not at the next tick of the clock.
    BaseDataProcedureOnTime();
    if (btnSearch)
        btnSearch->setText(SearchTimeCaption(Hint(btnSearch), clock.elapsed()));
    FoldSearchPanelAfterSearch(pnlSearch);
    // The notice goes when the rows are painted (a screen still being built paints them
    // as it shows).
    if (dbgDetail && dbgDetail->isVisible())
        dbgDetail->viewport()->repaint();
}

void TfrmBaseData::btnSearchClick()
{
    procSearch();
}

void TfrmBaseData::LoadDataFromCache()
{
    if (!MP || !dtsBaseData)
        return;
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    if (!cache)
        return;
    if (!IsSystemModuleNo(MP->ModuleNo)) {
        // One call brings this module's cache and those of its synchronised references up to
        // date; the rows then come from the module's cache.
        TModuleDataLoader(*cache).FetchModuleDataAndRefData(*dtsBaseData, MP->ModuleNo, QString(), QString(),
                                                            QString(), QString());
        return;
    }
    // The shipped table of a system module does not change while the program runs.
    if (dtsBaseData->Active())
        return;
    const TPacketVariant packet = cache->Server().GetSystemData(MP->ModuleCode);
    if (!packet)
        return;
    TPooled<TClientDataSet> rows = GetPooledClientDataSetHandle();
    rows->SetData(*packet);
    CopyDataSetWith(*rows, *dtsBaseData);
}

void TfrmBaseData::StampRecentSelections()
{
    if (!MP || !dtsBaseData || !dtsBaseData->Active() || !dtsRecentSelect || !dtsRecentSelect->Active() ||
        dtsRecentSelect->IsEmpty() || !dtsBaseData->FindField(RecentSelectField))
        return;
    const QString keyList = MP->PrimaryKeyField;
    const std::vector<int> keyColumns = KeyColumns(*dtsBaseData, keyList);
    if (keyColumns.empty() || keyColumns.size() != KeyColumns(*dtsRecentSelect, keyList).size())
        return;
    TQuietScope quietList(*dtsBaseData, TQuietScope::ReturnToRecNo);
    TQuietScope quietRecent(*dtsRecentSelect, TQuietScope::ReturnToRecNo);
    // Every listed row once (natural order: the sort was cleared and the filter is off), so
    // that a long recent-selection file does not walk the list once per row.
    dtsBaseData->SetFiltered(false);
    QHash<QString, int> rowOfKey;
    rowOfKey.reserve(dtsBaseData->ViewCount());
    for (int pos = 0; pos < dtsBaseData->ViewCount(); ++pos)
        rowOfKey.insert(KeyTextAt(*dtsBaseData, keyColumns, pos), pos);
    for (dtsRecentSelect->First(); !dtsRecentSelect->Eof(); dtsRecentSelect->Next()) {
        const auto found = rowOfKey.constFind(GetFieldListValues(*dtsRecentSelect, keyList));
        if (found == rowOfKey.constEnd())
            continue;
        dtsBaseData->SetRecNo(found.value() + 1);
        CopyFieldValue(*dtsRecentSelect, *dtsBaseData, RecentSelectField);
        PostIfEditing(*dtsBaseData);
    }
}

void TfrmBaseData::EditControlChange(QObject *)
{
    if (!dtsBaseData || !dtsBaseData->Active())
        return;
    // Typed text matches whatever its letter case ("kl" finds "KL01"). Changing the option
    // filters the rows again, so it is set only once.
    if (!dtsBaseData->FilterOptions().testFlag(TFilterOption::CaseInsensitive))
        dtsBaseData->SetFilterOptions(dtsBaseData->FilterOptions() | TFilterOption::CaseInsensitive);
    SetDataSetFilter(*dtsBaseData, BuildFilterCondition());
}

QString TfrmBaseData::BuildFilterCondition() const
{
    QString condition;
    if (MP && dtsBaseData && pnlSearch)
        GetSearchCondition(dtsBaseData, pnlSearch, condition);
    if (!strPrivateFixedSQLCondition.trimmed().isEmpty())
        condition = AddCondition(condition, strPrivateFixedSQLCondition);
    QString code;
    if (TypeMP && !TypeMP->PrimaryCodeField.isEmpty() && GetSelectedTypeCode(TreeViewType, code) &&
        (!dtsBaseData || !dtsBaseData->Active() || dtsBaseData->FindField(TypeMP->PrimaryCodeField))) {
        // A category takes its own rows and those of every category under it (codes that
        // begin with its code).
        if (!condition.isEmpty())
            condition += QStringLiteral(" and ");
        condition += TypeMP->PrimaryCodeField + QStringLiteral(" like ") + SqlQuotedText(code + u'%');
    }
    return condition;
}

bool TfrmBaseData::BaseDataSortDataSet()
{
    if (!MP || !dtsBaseData || !dtsBaseData->Active())
        return false;
    if (HasFields(*dtsBaseData, {"GoodsNo", "ColorNo", "SizeNo"})) {
        SortDataSet(*dtsBaseData, QStringLiteral("GoodsNo,ColorNo,SizeNo"));
        return true;
    }
    if (IsTwoKeyFieldModule(*MP) && dtsBaseData->FindField(QStringLiteral("SerialNo"))) {
        SortDataSet(*dtsBaseData, MP->FirstPrimaryKeyField + QStringLiteral(",SerialNo"));
        return true;
    }
    return SortDataSetByGridMarkers(dbgDetail);
}

void TfrmBaseData::SearchControlSetDefaultValue(bool fireChangeEvents)
{
    if (SearchByFieldValueList.isEmpty() || !MP)
        return;
    const TModuleFieldRegistry &fields = Context().Metadata.Fields;
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    for (const QString &line : SearchByFieldValueList) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString name = line.left(eq);
        const QString key = line.mid(eq + 1);
        QString shown = key;
        TModuleFieldClass *field = ReferenceFieldWithControl(fields, name);
        if (field || (fields.FindModuleFieldByKeyFieldName(MP->ModuleNo, 1, name, field) && field)) {
            // A reference key: the control shows the referenced record's name.
            shown.clear();
            if (cache)
                cache->GetCachedNameByKeyString(field->RefModuleNo, key, shown);
        } else if (!fields.FindModuleField(MP->ModuleNo, 1, name, field) || !field) {
            continue;
        }
        QWidget *control = FindModuleFieldControl(this, *field);
        if (!control)
            continue;
        bool isKey = false;
        const qint64 tag = key.toLongLong(&isKey);
        if (!SetButtonEditValue(control, isKey ? tag : 0, shown, fireChangeEvents))
            SetControlValue(control, shown, fireChangeEvents);
    }
}

TModuleFieldClass *TfrmBaseData::ReferenceFieldWithControl(const TModuleFieldRegistry &fields,
                                                           const QString &keyFieldName) const
{
    // Several fields may show the record a key refers to (its code, its name); the preset
    // goes to the one the search panel offers.
    for (TModuleFieldClass *field : fields.TableFields(MP->ModuleNo, 1))
        if (field->KeyFieldName == keyFieldName && FindModuleFieldControl(this, *field))
            return field;
    return nullptr;
}

void TfrmBaseData::FilterPublicCustomer()
{
    if (!MP)
        return;
    TModuleFieldClass *field = nullptr;
    if (!Context().Metadata.Fields.FindModuleField(MP->ModuleNo, 1, QStringLiteral("IsPublicCustomer"),
                                                   field) ||
        !field)
        return;
    // Selecting the entry fires the combo's change handler, which filters.
    if (auto *combo = qobject_cast<TComboBoxEh *>(FindModuleFieldControl(this, *field)))
        combo->selectKey(QStringLiteral("1"));
}

void TfrmBaseData::FilterMyPrivateCustomer()
{
    if (!MP)
        return;
    TModuleFieldClass *field = nullptr;
    if (!Context().Metadata.Fields.FindModuleField(MP->ModuleNo, 1, QStringLiteral("SalesPersonName"),
                                                   field) ||
        !field)
        return;
    SetButtonEditValue(FindModuleFieldControl(this, *field), Context().Call.CurrentEmployeeNo,
                       Context().State.CurrentEmployeeName, true);
}

void TfrmBaseData::BaseDataProcedureOnTime()
{
    // The caption starts with the first search.
    if (!pnlSearch || !LastSearchTime.isValid())
        return;
    QString duration;
    DurationText(duration, FromQDateTime(LastSearchTime), DateServices().ComputerNow());
    // Within the first second every part is zero and none would be written: the age is then
    // said as 0 seconds, not left without a number.
    if (duration.isEmpty())
        duration = QStringLiteral("0 ") + Tx(u"秒");
    pnlSearch->setCaption(Tx(u"最后") + QStringLiteral("【") + Tx(u"刷新") + QStringLiteral("】") +
                          Tx(u"：") + duration + u' ' + Tx(u"以前"));
}

void TfrmBaseData::dtsDetailAfterOpen()
{
    if (!MP || !dtsBaseData)
        return;
    TAppContext &context = Context();
    if (TBaseDataCache *cache = BaseFormCacheOf(context)) {
        // Above a few hundred rows the fill shows the shared progress window, which it closes
        // on every way out. The list shows its columns whether they hold values or not, so it
        // does not look for the empty ones (a pass over every row).
        TReferenceFiller(*cache).FillDataSetReferenceFields(*MP, 1, *dtsBaseData);
    }
    if (dbgDetail) {
        SetGridColumnsVisibility(context, *MP, 1, dbgDetail, QString(), true);
        for (const QString &name : {QStringLiteral("CheckedFlag"), RecentSelectField}) {
            const int column = dbgDetail->findColumn(name);
            if (column >= 0)
                dbgDetail->column(column).visible = CanSelect;
        }
        dbgDetail->applyColumns();
    }
    // Module names are program texts: the module list (the picker of "搜索【模块】") lists and
    // matches them in the display language, as every screen's title shows them.
    TranslateDatasetFields(*dtsBaseData, MP->ModuleCode == u"frmModule"
                                             ? QStringLiteral("GenderName,WarehouseTypeName,ModuleName,ModuleShortName")
                                             : QStringLiteral("GenderName,WarehouseTypeName"));
    if (TypeMP) {
        RefreshTypeTree(context, TypeMP, false, TreeViewType, dtsBaseData);
    } else if (ListBoxFirstKey) {
        if (const auto &fill = BaseDataListSeams().FillFirstKeyListBox)
            fill(*this);
    }
    if (isActiveWindow() && isVisible() && dbgDetail && dbgDetail->isVisible() && dbgDetail->isEnabled()) {
        try {
            dbgDetail->setFocus();
        } catch (...) {
            // The focus is a convenience; the list stands without it.
        }
    }
    if (MP->PrimaryKeyFieldIsMulti)
        BuildGroupIndexList();
}

void TfrmBaseData::dtsDetailAfterScroll()
{
    if (!btnColorSizeGroup || btnColorSizeGroup->isHidden() || !dtsBaseData)
        return;
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    btnColorSizeGroup->setEnabled(cache && UseColorSizeTable(*cache, Context().Metadata, *dtsBaseData));
}

void TfrmBaseData::BuildGroupIndexList()
{
    GroupIndexList.clear();
    if (!MP || !dtsBaseData || !dtsBaseData->Active())
        return;
    // Read row by row without moving the cursor: neither the scroll handler nor the grid sees
    // the walk, and the current record stays where it was.
    dtsBaseData->CheckBrowseMode();
    GroupIndexList.Build(*dtsBaseData, MP->FirstPrimaryKeyField, MP->PrimaryKeyField);
}

bool TfrmBaseData::LocateLastSelected()
{
    if (LastSelected_KeyFieldValue.isEmpty() || !MP || !dtsBaseData || !dtsBaseData->Active())
        return false;
    return LocateByFieldList(*dtsBaseData, MP->PrimaryKeyField, LastSelected_KeyFieldValue);
}

QString TfrmBaseData::CurrentKeyText() const
{
    if (!MP || !dtsBaseData || !dtsBaseData->Active() || dtsBaseData->IsEmpty())
        return {};
    return GetFieldListValues(*dtsBaseData, MP->PrimaryKeyField);
}
