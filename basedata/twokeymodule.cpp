#include "basedata/twokeymodule.h"

// The pairs of one first-key value are edited as a whole: the rows as loaded are kept as the
// before-image, the chooser moves records of the second module in and out and orders them,
// and one save sends the before-image with the rows as edited, so that the server inserts,
// updates and deletes the difference. A pair of a record with itself (both keys refer to
// records of one table and hold one number) is never offered and is refused before anything
// is sent; keys of two tables may hold equal numbers, as every table numbers its records from 1.

#include "basedata/basedatalistform.h"
#include "basedata/basedatalistseams.h"
#include "basedata/basedatapicker.h"
#include "basedata/selectmultiitem.h"
#include "foundation/datasetfunctions.h"
#include "foundation/datasetscopes.h"
#include "foundation/datefunctions.h"
#include "foundation/programclock.h"
#include "foundation/recorditeration.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/cache/referencefiller.h"
#include "metadata/core/featureswitches.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/datasetguard.h"
#include "platform/widgets/application.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/panel.h"
#include "server/basedatacalls.h"
#include "server/interfacehints.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/layout/layouthelpers.h"
#include "shell/search/fieldcontrolroutines.h"
#include "shell/shelltext.h"

#include <QApplication>
#include <QHash>
#include <QListWidget>
#include <QMenu>
#include <QSet>
#include <algorithm>

namespace {

const QString SerialNoField = QStringLiteral("SerialNo");
const QString StopFlagField = QStringLiteral("StopFlag");

const TModuleClass *RefModuleOfKey(const TAppContext &context, const TModuleClass &module, const QString &keyField)
{
    if (keyField.isEmpty())
        return nullptr;
    TModuleFieldClass *field = nullptr;
    if (!context.Metadata.Fields.FindModuleFieldByKeyFieldName(module.ModuleNo, 1, keyField, field) || !field)
        return nullptr;
    return context.Metadata.Modules.GetModuleByNo(field->RefModuleNo);
}

// The fields of table 1 keyed by the key field.
QList<TModuleFieldClass *> FieldsKeyedBy(const TAppContext &context, const TModuleClass &module,
                                         const QString &keyField)
{
    QList<TModuleFieldClass *> out;
    for (TModuleFieldClass *field : context.Metadata.Fields.TableFields(module.ModuleNo, 1))
        if (field->KeyFieldName.compare(keyField, Qt::CaseInsensitive) == 0)
            out << field;
    return out;
}

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void SetValue(TClientDataSet &ds, const QString &fieldName, const QVariant &value)
{
    if (TField *field = ds.FindField(fieldName)) {
        field->SetReadOnly(false);
        field->SetAsVariant(value);
    }
}

// The value of a cached record's field; null when the cache has no such column.
QVariant CachedValue(const TClientDataSet &cached, int viewPos, const QString &fieldName)
{
    const int column = cached.FieldDefs().IndexOf(fieldName);
    return column >= 0 ? cached.ValueAt(viewPos, column) : QVariant();
}

// Everything the chooser of one first-key value works on; its handlers capture it.
struct TTwoKeyPage {
    TTwoKeyPage(TAppContext &c, TBaseDataCache &k, const TModuleClass &m) : context(c), cache(k), module(m) {}
    TAppContext &context;
    TBaseDataCache &cache;
    const TModuleClass &module;
    const TModuleClass *firstModule = nullptr;
    const TModuleClass *secondModule = nullptr;
    int64_t firstKey = 0;
    TClientDataSet pairs;
    TClientDataSet candidates;

    // Whether a second key can name the first-key record itself: both keys refer to records
    // of one table (one module, or a module and a view of its table such as the own-made
    // materials among all materials), and the key is the first-key value.
    bool IsFirstKeyRecord(const QString &secondKey) const
    {
        if (!firstModule || !secondModule || secondKey != QString::number(firstKey))
            return false;
        if (firstModule->ModuleNo == secondModule->ModuleNo)
            return true;
        return !firstModule->TableName.isEmpty() &&
               firstModule->TableName.compare(secondModule->TableName, Qt::CaseInsensitive) == 0;
    }
};

// The rows of one first-key value, sorted by "SerialNo" when they have it, into the pair set
// with their reference fields filled. With keepStructure the pair set keeps its fields (a
// chooser is bound to it) and only its rows are replaced. False when the server sent nothing.
bool LoadRowsOfFirstKey(TTwoKeyPage &page, int64_t value, bool keepStructure, TPacketVariant &packet)
{
    TClientDataSet loaded;
    TModuleDataLoader(page.cache)
        .QueryModuleDataByPacket(loaded, page.module.ModuleNo, 1,
                                 QStringLiteral("a.") + page.module.FirstPrimaryKeyField + u'=' + QString::number(value),
                                 QString(), packet);
    if (!loaded.Active())
        return false;
    if (loaded.FindField(SerialNoField))
        SortDataSet(loaded, SerialNoField);
    if (keepStructure && page.pairs.Active()) {
        TControlsDisabledScope quiet(page.pairs);
        page.pairs.EmptyDataSet();
        AppendAllRecords(loaded, page.pairs);
    } else {
        page.pairs.Close();
        CopyDataSetWith(loaded, page.pairs);
    }
    TReferenceFiller(page.cache).FillDataSetReferenceFields(page.module, 1, page.pairs);
    page.pairs.First();
    return true;
}

// Appends a candidate for the cached row of the second module at viewPos.
void AppendCandidate(TTwoKeyPage &page, const TClientDataSet &cached, int viewPos)
{
    const TModuleClass &second = *page.secondModule;
    page.candidates.Append();
    SetValue(page.candidates, page.module.SecondPrimaryKeyField, CachedValue(cached, viewPos, second.PrimaryKeyField));
    for (const TModuleFieldClass *field : FieldsKeyedBy(page.context, page.module, page.module.SecondPrimaryKeyField))
        SetValue(page.candidates, field->FieldName, CachedValue(cached, viewPos, GetModuleFieldOriName(*field)));
    page.candidates.Post();
}

// The second keys the pair set holds.
QSet<QString> PairedKeys(TClientDataSet &pairs, const QString &keyField)
{
    QSet<QString> keys;
    const int column = pairs.FieldDefs().IndexOf(keyField);
    if (column < 0 || !pairs.Active())
        return keys;
    for (int pos = 0; pos < pairs.ViewCount(); ++pos)
        keys.insert(pairs.TextAt(pos, column));
    return keys;
}

// The first-key fields of every candidate: the first module's key and the source fields of
// the fields keyed by the first key, from the cached record of the first-key value.
void FillFirstKeyFields(TTwoKeyPage &page)
{
    if (!page.firstModule)
        return;
    TBaseDataRecordSet *cached = nullptr;
    if (!page.cache.LocateCachedRecord(page.firstModule->ModuleNo, cached, QString::number(page.firstKey)) || !cached)
        return;
    const QList<TModuleFieldClass *> keyed = FieldsKeyedBy(page.context, page.module, page.module.FirstPrimaryKeyField);
    const TField *key = cached->FindField(page.firstModule->PrimaryKeyField);
    TQuietScope quiet(page.candidates, TQuietScope::ReturnToRecNo);
    for (page.candidates.First(); !page.candidates.Eof(); page.candidates.Next()) {
        page.candidates.Edit();
        SetValue(page.candidates, page.module.FirstPrimaryKeyField, key ? key->AsVariant() : QVariant());
        for (const TModuleFieldClass *field : keyed)
            if (const TField *source = cached->FindField(GetModuleFieldOriName(*field)))
                SetValue(page.candidates, field->FieldName, source->AsVariant());
        page.candidates.Post();
    }
}

// The records of the second module that may still be paired with the first-key value: not
// stopped, not paired already and not the first-key record itself.
void LoadSecondRefCandidates(TTwoKeyPage &page)
{
    if (page.candidates.Active()) {
        page.candidates.EmptyDataSet();
    } else {
        page.candidates.CopyStructure(page.pairs);
    }
    if (!page.secondModule)
        return;
    TBaseDataRecordSet *cached = nullptr;
    if (!page.cache.GetCachedBaseDataSet(page.secondModule->ModuleNo, cached) || !cached || !cached->Active())
        return;
    const int keyColumn = cached->FieldDefs().IndexOf(page.secondModule->PrimaryKeyField);
    const int stopColumn = cached->FieldDefs().IndexOf(StopFlagField);
    if (keyColumn < 0)
        return;
    const QSet<QString> paired = PairedKeys(page.pairs, page.module.SecondPrimaryKeyField);
    TControlsDisabledScope quiet(page.candidates);
    for (int pos = 0; pos < cached->ViewCount(); ++pos) {
        if (stopColumn >= 0 && cached->ValueAt(pos, stopColumn).toBool())
            continue;
        const QString key = cached->TextAt(pos, keyColumn);
        if (paired.contains(key) || page.IsFirstKeyRecord(key))
            continue;
        AppendCandidate(page, *cached, pos);
    }
    page.candidates.First();
}

// The columns of both lists: the fields of table 1 in registry order without the first key
// and its fields; of the rest the editable ones and the second record's code and name.
QList<TModuleFieldClass *> ChooserColumns(const TTwoKeyPage &page)
{
    QList<TModuleFieldClass *> columns;
    const TModuleClass &module = page.module;
    const QString secondCode = page.secondModule ? page.secondModule->PrimaryCodeField : QString();
    const QString secondName = page.secondModule ? GetModuleNameField(*page.secondModule) : QString();
    for (TModuleFieldClass *field : page.context.Metadata.Fields.TableFields(module.ModuleNo, 1)) {
        if (SameName(field->FieldName, module.FirstPrimaryKeyField) ||
            SameName(field->KeyFieldName, module.FirstPrimaryKeyField))
            continue;
        const QString source = GetModuleFieldOriName(*field);
        const bool secondRecordText = SameName(field->KeyFieldName, module.SecondPrimaryKeyField) &&
                                      ((!secondCode.isEmpty() && SameName(source, secondCode)) ||
                                       (!secondName.isEmpty() && SameName(source, secondName)));
        if (field->EditFlag || secondRecordText)
            columns << field;
    }
    return columns;
}

// A record of the first referenced module picked by the user; false when none was.
bool PickFirstRecord(TAppContext &context, const TModuleClass *firstModule, QString &keyText)
{
    keyText.clear();
    if (!firstModule)
        return false;
    if (const TTwoKeyRecordPicker &pick = TwoKeyRecordPicker())
        return pick(context, firstModule->ModuleNo, keyText);
    return SelectBaseDataKeyOnly(context, firstModule->ModuleNo, keyText);
}

// "粘贴": the pairs of another record of the first module replace the pair list; they take
// the current first-key value when saved. The before-image stays the current value's, so
// the other record's pairs are never touched.
void ClickToPaste(TTwoKeyPage &page)
{
    QString keyText;
    if (!PickFirstRecord(page.context, page.firstModule, keyText))
        return;
    bool ok = false;
    const int64_t other = keyText.toLongLong(&ok);
    if (!ok)
        return;
    TPacketVariant ignored;
    if (!LoadRowsOfFirstKey(page, other, true, ignored))
        return;
    LoadSecondRefCandidates(page);
    FillFirstKeyFields(page);
}

// "新增" of the candidate list: a new record of the second module, offered at once.
void AddSecondRefModule_Record(TTwoKeyPage &page)
{
    if (!page.secondModule || !page.context.EditBaseDataRecordByModule)
        return;
    QString keyText;
    QString errorText;
    if (!page.context.EditBaseDataRecordByModule(page.context, page.secondModule->ModuleNo, keyText, QStringList(),
                                                 false, errorText) ||
        keyText.isEmpty())
        return;
    const QString keyField = page.module.SecondPrimaryKeyField;
    if (PairedKeys(page.candidates, keyField).contains(keyText) || PairedKeys(page.pairs, keyField).contains(keyText) ||
        page.IsFirstKeyRecord(keyText))
        return;
    TBaseDataRecordSet *cached = nullptr;
    if (!page.cache.LocateCachedRecordRefreshed(page.secondModule->ModuleNo, cached, keyText) || !cached)
        return;
    AppendCandidate(page, *cached, cached->RecNo() - 1);
}

// The chooser of one first-key value over the pair set; true when confirmed.
bool EditSecondKeyRows(TTwoKeyPage &page)
{
    LoadSecondRefCandidates(page);
    FillFirstKeyFields(page);
    const QList<TModuleFieldClass *> columns = ChooserColumns(page);

    QString firstName;
    if (page.firstModule)
        page.cache.GetCachedNameByKey(page.firstModule->ModuleNo, page.firstKey, firstName);
    const QString caption = Tx(u"修改") + QStringLiteral("【") + TranslateText(page.module.ModuleName) +
                            QStringLiteral("】 - ") + firstName;

    TSelectMultiItemButton paste;
    paste.caption = Tx(u"粘贴");
    paste.imageIndex = 68;
    paste.width = 80;
    paste.onClick = [&page] { ClickToPaste(page); };

    QMenu menu;
    AddPopupMenuItem(&menu, Tx(u"新增"), 0, [&page](QObject *) { AddSecondRefModule_Record(page); });

    return ShowSelectMultiItemForm(page.context.Metadata, caption, page.candidates, page.pairs, columns, true,
                                   {paste}, &menu);
}

} // namespace

// ---- the modules --------------------------------------------------------------------------

const TModuleClass *GetFirstRefModule(const TAppContext &context, const TModuleClass &module)
{
    return RefModuleOfKey(context, module, module.FirstPrimaryKeyField);
}

const TModuleClass *GetSecondRefModule(const TAppContext &context, const TModuleClass &module)
{
    return RefModuleOfKey(context, module, module.SecondPrimaryKeyField);
}

TModuleFieldClass *FindFirstKeyNameField(const TAppContext &context, const TModuleClass &module)
{
    const TModuleClass *first = GetFirstRefModule(context, module);
    if (!first)
        return nullptr;
    const QString nameField = GetModuleNameField(*first);
    for (TModuleFieldClass *field : FieldsKeyedBy(context, module, module.FirstPrimaryKeyField))
        if (SameName(GetModuleFieldOriName(*field), nameField))
            return field;
    return nullptr;
}

TTwoKeyRecordPicker &TwoKeyRecordPicker()
{
    static TTwoKeyRecordPicker picker;
    return picker;
}

// ---- saving the pairs of one first-key value -----------------------------------------------

bool SaveTwoKeyFieldRecords(TAppContext &context, const TModuleClass &module, int64_t firstKeyValue)
{
    TBaseDataCache *cache = BaseFormCacheOf(context);
    if (!cache || firstKeyValue == 0)
        return false;
    TTwoKeyPage page(context, *cache, module);
    page.firstModule = GetFirstRefModule(context, module);
    page.secondModule = GetSecondRefModule(context, module);
    page.firstKey = firstKeyValue;

    TPacketVariant beforeImage;
    if (!LoadRowsOfFirstKey(page, firstKeyValue, false, beforeImage))
        return false;
    if (!EditSecondKeyRows(page))
        return false;

    const QString stamp = DateTimeToText(RefreshServerNow());
    TClientDataSet &pairs = page.pairs;
    pairs.CheckBrowseMode();
    const bool hasSerialNo = pairs.FindField(SerialNoField);
    const bool hasEditDate = !module.EditDateField.isEmpty() && pairs.FindField(module.EditDateField);
    {
        TQuietScope quiet(pairs);
        int i = 1;
        for (pairs.First(); !pairs.Eof(); pairs.Next(), ++i) {
            const TField *second = pairs.FindField(module.SecondPrimaryKeyField);
            if (second && page.IsFirstKeyRecord(second->AsString())) {
                ShowErrorMessage(GetInterfaceHintTextByCode(context.Call, QStringLiteral("SaveHint_InOwnComponent")));
                return false;
            }
            pairs.Edit();
            SetValue(pairs, module.FirstPrimaryKeyField, QVariant::fromValue<qint64>(firstKeyValue));
            if (hasSerialNo)
                SetValue(pairs, SerialNoField, i);
            if (hasEditDate)
                SetValue(pairs, module.EditDateField, stamp);
            pairs.Post();
        }
    }
    // Only the rows as they now stand travel; the rows moved out are the difference.
    pairs.MergeChangeLog();
    QString keyText;
    QString anotherKeyText;
    return CallSaveBaseData(context.Call, module.ModuleNo, beforeImage, pairs, keyText, anotherKeyText) == 0;
}

// ---- the list screen's add and edit --------------------------------------------------------

bool ProcTwoKeyFieldDataAction(TfrmBaseData &list, int mode, const QStringList &presetValues)
{
    if ((mode != 1 && mode != 2) || !list.MP)
        return false;
    TAppContext &context = list.Context();
    const TModuleClass &module = *list.MP;
    const TModuleClass *first = GetFirstRefModule(context, module);

    int64_t firstKey = 0;
    for (const QString &line : presetValues) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed();
        if (SameName(name, module.FirstPrimaryKeyField) || (first && SameName(name, first->FirstPrimaryKeyField))) {
            firstKey = line.mid(eq + 1).trimmed().toLongLong();
            break;
        }
    }

    TClientDataSet *rows = list.dtsBaseData;
    const int recNo = rows && rows->Active() ? rows->RecNo() : 0;
    if (firstKey == 0) {
        // The first-key value from the user: a picked record when adding, the current row's
        // when editing.
        if (mode == 1) {
            QString keyText;
            if (!PickFirstRecord(context, first, keyText))
                return false;
            firstKey = keyText.toLongLong();
        } else if (rows && rows->Active() && !rows->IsEmpty()) {
            if (const TField *field = rows->FindField(module.FirstPrimaryKeyField))
                firstKey = field->AsString().toLongLong();
        }
        if (firstKey == 0)
            return false;
    }
    if (!SaveTwoKeyFieldRecords(context, module, firstKey))
        return false;
    list.procSearch();
    rows = list.dtsBaseData;
    if (rows && rows->Active()) {
        if (mode == 1)
            rows->Last();
        else if (recNo > 0)
            GoToRecNo(*rows, std::min(recNo, rows->RecordCount()));
    }
    return true;
}

// ---- the first-key list ----------------------------------------------------------------------

bool CreateFirstKeyListBox(TfrmBaseData &list)
{
    if (!list.MP || !list.MP->PrimaryKeyFieldIsMulti || !list.pnlLeft)
        return false;
    const TModuleClass &module = *list.MP;
    if (FieldsKeyedBy(list.Context(), module, module.FirstPrimaryKeyField).isEmpty())
        return false;
    list.pnlLeft->show();
    QListWidget *box = CreateListBox(&list, list.pnlLeft, TAlign::Client);
    SetFontSize(box, 13);
    TfrmBaseData *screen = &list;
    connectGuarded(box, &QListWidget::itemClicked, box,
                   [screen, box](QListWidgetItem *item) { FirstKeyListClick(*screen, box->row(item)); });
    // The arrow keys choose as a click does (a mouse press is left to the click).
    connectGuarded(box, &QListWidget::currentRowChanged, box, [screen, box](int row) {
        if (row >= 0 && box->hasFocus() && QApplication::mouseButtons() == Qt::NoButton)
            FirstKeyListClick(*screen, row);
    });
    list.ListBoxFirstKey = box;
    return true;
}

void FillFirstKeyListBox(TfrmBaseData &list)
{
    if (!list.MP || !list.ListBoxFirstKey)
        return;
    const TModuleClass &module = *list.MP;
    const TModuleFieldClass *nameField = FindFirstKeyNameField(list.Context(), module);
    if (!nameField)
        return;
    list.FirstKeyList = {0};
    QStringList names{Tx(u"全部")};
    QList<int> counts{0};
    TClientDataSet *rows = list.dtsBaseData;
    if (rows && rows->Active()) {
        // Read row by row without moving the cursor: the grid and its handlers see nothing.
        const int keyColumn = rows->FieldDefs().IndexOf(module.FirstPrimaryKeyField);
        const int nameColumn = rows->FieldDefs().IndexOf(nameField->FieldName);
        QHash<int, int> itemOf;
        for (int pos = 0; keyColumn >= 0 && pos < rows->ViewCount(); ++pos) {
            const int value = rows->TextAt(pos, keyColumn).toInt();
            auto it = itemOf.find(value);
            if (it == itemOf.end()) {
                it = itemOf.insert(value, int(names.size()));
                list.FirstKeyList << value;
                names << QString();
                counts << 0;
            }
            ++counts[*it];
            names[*it] = nameColumn >= 0 ? rows->TextAt(pos, nameColumn) : QString();
        }
    }
    QStringList items{names.first()};
    for (int i = 1; i < names.size(); ++i)
        items << names[i] + QStringLiteral(" (") + QString::number(counts[i]) + u')';
    list.ListBoxFirstKey->clear();
    list.ListBoxFirstKey->addItems(items);
}

void FirstKeyListClick(TfrmBaseData &list, int row)
{
    if (!list.MP || row < 0 || row >= list.FirstKeyList.size())
        return;
    TAppContext &context = list.Context();
    const TModuleFieldClass *nameField = FindFirstKeyNameField(context, *list.MP);
    QWidget *control = nameField ? FindModuleFieldControl(&list, *nameField) : nullptr;
    if (!control)
        return;
    const int value = list.FirstKeyList.at(row);
    QString name;
    const TModuleClass *first = GetFirstRefModule(context, *list.MP);
    TBaseDataCache *cache = BaseFormCacheOf(context);
    if (value != 0 && first && cache)
        cache->GetCachedNameByKey(first->ModuleNo, value, name);
    control->show();
    // The search control's change filters the grid.
    if (!SetButtonEditValue(control, value, name, true)) {
        SetTag(control, value);
        SetControlValue(control, name, true);
    }
    list.ResizeForm();
}

void InstallTwoKeyPages()
{
    TBaseDataListSeams &seams = BaseDataListSeams();
    seams.CreateFirstKeyListBox = [](TfrmBaseData &list) { return CreateFirstKeyListBox(list); };
    seams.FillFirstKeyListBox = [](TfrmBaseData &list) { FillFirstKeyListBox(list); };
    seams.ProcTwoKeyFieldDataAction = [](TfrmBaseData &list, int mode, const QStringList &presets) {
        return ProcTwoKeyFieldDataAction(list, mode, presets);
    };
    BaseFormServices().SaveTwoKeyFieldRecords = [](TAppContext &context, const TModuleClass &module,
                                                   int64_t firstKeyValue) {
        return SaveTwoKeyFieldRecords(context, module, firstKeyValue);
    };
}
