#include "basedata/datarecyclebin.h"

#include "basedata/basedatalistsearch.h"
#include "basedata/datarecyclebinform.h"
#include "foundation/datasetfunctions.h"
#include "foundation/datefunctions.h"
#include "foundation/fieldfunctions.h"
#include "foundation/objectpool.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/displaycolumns.h"
#include "metadata/cache/secretcolumns.h"
#include "metadata/core/commalist.h"
#include "metadata/core/modulemetadata.h"
#include "metadata/core/moduletypes.h"
#include "metadata/datafolders.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/errors.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/ownerlist.h"
#include "server/servercallcontext.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseform.h"
#include "shell/grids/gridcolumnvisibility.h"
#include "shell/grids/modulegrid.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/shelltext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QString OrderNoFieldName = QStringLiteral("OrderNo");
const QString UnreadableSuffix = QStringLiteral(".unreadable");

// Hides the grid's columns of the fields that are empty in every row.
void hideEmptyColumns(TDBGridEh *grid)
{
    TClientDataSet *ds = GridDataSet(grid);
    if (!ds || !ds->Active())
        return;
    TStringList empty;
    if (!GetEmptyFields(*ds, empty))
        return;
    QStringList names;
    for (int i = 0; i < empty.Count(); ++i)
        names << empty.Strings(i);
    HideGridColumns(grid, names);
}

enum class TBinLoad { Missing, Unreadable, Empty, Rows };


// Without a file, or with one that does not load, the data set is left closed: the bin
// counts as empty and no rows of an earlier module linger in it.
TBinLoad LoadBinFile(const QString &fileName, TClientDataSet &dataSet)
{
    // A filter of the module shown before may name fields this file does not have.
    SetDataSetFilter(dataSet, QString());
    if (!QFileInfo::exists(fileName)) {
        dataSet.Close();
        return TBinLoad::Missing;
    }
    try {
        dataSet.LoadFromFile(fileName);
    } catch (const EAppError &) {
        dataSet.Close();
        return TBinLoad::Unreadable;
    }
    return dataSet.Active() && dataSet.RecordCount() > 0 ? TBinLoad::Rows : TBinLoad::Empty;
}

void RemoveSort(TClientDataSet &dataSet)
{
    dataSet.SetIndexName(QString());
    dataSet.SetIndexFieldNames(QString());
    dataSet.SetSortText(QString());
}

// Appends every row of the source to the target by field name. A value the target's field
// cannot hold (its type changed since the row was kept) stays empty rather than costing
// the row, or the whole bin.
void AppendRowsByFieldName(TClientDataSet &source, TClientDataSet &target)
{
    std::vector<std::pair<TField *, const TField *>> pairs;
    for (int i = 0; i < target.FieldCount(); ++i)
        if (const TField *from = source.FindField(target.Fields(i).FieldName()))
            pairs.emplace_back(&target.Fields(i), from);
    for (source.First(); !source.Eof(); source.Next()) {
        target.Append();
        for (const auto &[to, from] : pairs) {
            if (from->IsNull())
                continue;
            try {
                to->SetAsVariant(from->AsVariant());
            } catch (const EAppError &) {
                to->Clear();
            }
        }
        target.Post();
    }
}

// The bin window that owns a clicked button, with the module it shows.
QWidget *OwningForm(QObject *sender)
{
    return qobject_cast<QWidget *>(ComponentOwner(sender));
}

TModuleClass *ShownModule(TAppContext &context, const QWidget *form)
{
    TModuleClass *module = nullptr;
    if (!form || !context.Metadata.Modules.FindModuleByNo(int32_t(Tag(form)), module))
        return nullptr;
    return module;
}

TClientDataSet *CurrentMasterRow(const QWidget *form)
{
    TClientDataSet *master = GridDataSet(DataRecycleBinMasterGrid(form));
    return master && master->Active() && !master->IsEmpty() ? master : nullptr;
}

// "OrderNo=<value>": numbers as they stand, anything else quoted, so that a text value can
// neither break the filter nor change what it selects.
QString OrderNoFilter(const TField &orderNo)
{
    if (orderNo.IsNull())
        return OrderNoFieldName + QStringLiteral(" IS NULL");
    const QString text = orderNo.AsString();
    if (IsIntegerField(orderNo) || IsNumericField(orderNo))
        return OrderNoFieldName + u'=' + text;
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return OrderNoFieldName + QStringLiteral("='") + quoted + u'\'';
}

// Restoring adds a record to the module through its edit screen: only where the program has
// that screen, the module takes new records and the employee may add them (a system
// employee always may).
bool MayRestoreInto(TAppContext &context, const TModuleClass &module)
{
    return context.CanEditBaseDataRecords(module.ModuleCode) && module.CanAdd &&
           (context.State.CurrentEmployeeIsSystem || GetModuleOperationRight(context, module, QStringLiteral("add")));
}

// The stored values kept beside the figures of a bin row; empty for a row without them.
QJsonObject StoredValuesOf(const TClientDataSet &row)
{
    const TField *field = row.FindField(QLatin1String(DataRecycleBinStoredValuesField));
    if (!field || field->IsNull())
        return {};
    return QJsonDocument::fromJson(field->AsString().toUtf8()).object();
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The "FieldName=value" lines that bring a bin row back as a new record: stored values only,
// in registry order. A restored record is a new record: its old key never comes back. A name
// the list showed for a reference is no stored value: the key behind it is (a key column
// the registry lists is restored in its own place, any other after the plain columns), and
// the edit screen shows the name for it. A computed column is no stored value either: where
// the table stores it, the value kept beside the figure is written, else nothing.
QStringList RestoredValues(const TModuleMetadata &md, const TModuleClass &module, const TClientDataSet &row)
{
    const TDisplayColumns display = TDisplayColumns::Of(md, module, 1, row);
    const QJsonObject stored = StoredValuesOf(row);
    const QStringList primaryKey = CommaParts(module.PrimaryKeyField);
    const auto isPrimaryKey = [&](const QString &name) {
        return std::any_of(primaryKey.begin(), primaryKey.end(),
                           [&](const QString &k) { return sameName(k.trimmed(), name); });
    };
    const auto registered = [&](const QString &name) { return md.Fields.GetModuleField(module.ModuleNo, 1, name); };
    QStringList values, keys, named;
    const auto add = [&](QStringList &to, const QString &name, const QString &value) {
        if (named.contains(name, Qt::CaseInsensitive))
            return;
        named << name;
        to << name + u'=' + value;
    };
    int cursor = 0;
    TModuleFieldClass *field = nullptr;
    while (md.Fields.NextModuleField(module.ModuleNo, 1, cursor, field)) {
        const QString &name = field->FieldName;
        if (isPrimaryKey(name))
            continue;
        if (display.IsLookup(name)) {
            for (const QString &part : CommaParts(field->KeyFieldName)) {
                const QString key = part.trimmed();
                const TField *value = row.FindField(key);
                if (value && !isPrimaryKey(key) && !registered(key))
                    add(keys, key, value->AsString());
            }
            continue;
        }
        if (display.IsStoredComputed(name)) {
            if (stored.contains(name))
                add(values, name, stored.value(name).toString());
            continue;
        }
        if (display.IsComputed(name))
            continue;
        if (const TField *value = row.FindField(name))
            add(values, name, value->AsString());
    }
    return values + keys;
}

} // namespace

bool IsPlainFileStem(const QString &code)
{
    return !code.isEmpty() && code != QLatin1String(".") && code != QLatin1String("..") &&
           !code.contains(u'/') && !code.contains(u'\\') && !code.contains(QChar(0));
}

QString GetDataRecycleBinFileName(qint64 accountSetCode, const TModuleClass &module, int number)
{
    if (!IsPlainFileStem(module.ModuleCode))
        throw EAppError(QStringLiteral("The module code \"%1\" cannot name a recycle-bin file").arg(module.ModuleCode));
    if (accountSetCode <= 0)
        throw EAppError(QStringLiteral("No account set is open: the recycle bin has no folder"));
    return QDir(DataFolders().DataBackupFolder)
        .filePath(QString::number(accountSetCode) + u'/' + module.ModuleCode + u'_' + QString::number(number) +
                  QStringLiteral(".dataset"));
}

bool LoadDataRecycleBin(qint64 accountSetCode, const TModuleClass &module, int number, TClientDataSet &dataSet)
{
    QString fileName;
    try {
        fileName = GetDataRecycleBinFileName(accountSetCode, module, number);
    } catch (const EAppError &) {
        dataSet.Close();
        return false;
    }
    return LoadBinFile(fileName, dataSet) == TBinLoad::Rows;
}

void SaveDataRecycleBin(const TModuleMetadata &metadata, qint64 accountSetCode, const TModuleClass &module,
                        int number, TClientDataSet &dataSet)
{
    const QString fileName = GetDataRecycleBinFileName(accountSetCode, module, number);
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    PostIfEditing(dataSet);
    dataSet.MergeChangeLog();

    // The same rule the base-data cache keeps its copies by: a secret column never leaves
    // memory, whoever built the rows.
    TSecretColumns secrets;
    secrets.BuildFromMetadata(metadata);
    QStringList kept;
    bool hasSecret = false;
    for (const QString &name : dataSet.FieldNames()) {
        if (secrets.IsSecret(module.ModuleNo, name))
            hasSecret = true;
        else
            kept << name;
    }
    if (!hasSecret) {
        dataSet.SaveToFile(fileName);
        return;
    }
    // Every stored row (a filter of the window must not cost rows), without those columns.
    // Local copies rather than pooled ones: the secret values go with them.
    TClientDataSet all, clean;
    all.SetData(dataSet.Data());
    CopyDataSetStructureList(all, clean, kept);
    clean.AppendRowsFrom(all);
    clean.MergeChangeLog();
    clean.SaveToFile(fileName);
}

void AddToDataRecycleBin(const TModuleMetadata &metadata, qint64 accountSetCode, const TModuleClass &module,
                         const TClientDataSet &list, const TClientDataSet *storedRow)
{
    if (!list.Active() || list.IsEmpty())
        return;
    const QString fileName = GetDataRecycleBinFileName(accountSetCode, module, DataRecycleBinMasterFile);
    TPooled<TClientDataSet> bin = GetPooledClientDataSetHandle();
    TPooled<TClientDataSet> old = GetPooledClientDataSetHandle();
    // The list shows figures in the columns it computes: where the table stores such a
    // column, its stored value rides beside the figure.
    const QStringList storedComputed = TDisplayColumns::Of(metadata, module, 1, list).StoredComputed();
    const QString storedValuesField = QLatin1String(DataRecycleBinStoredValuesField);
    std::vector<TFieldDef> extra;
    if (!storedComputed.isEmpty() && !list.FindField(storedValuesField)) {
        TFieldDef def;
        def.Name = storedValuesField;
        def.DataType = TFieldType::WideMemo;
        extra.push_back(def);
    }
    DefineDataSetFields(&list, *bin, nullptr, &extra);
    const TBinLoad kept = LoadBinFile(fileName, *old);
    if (kept == TBinLoad::Rows)
        AppendRowsByFieldName(*old, *bin);

    bin->Append();
    CopyRecordFields(list, *bin);
    if (TField *storedValues = storedComputed.isEmpty() ? nullptr : bin->FindField(storedValuesField)) {
        QJsonObject values;
        for (const QString &name : storedComputed)
            if (const TField *f = storedRow && storedRow->Active() ? storedRow->FindField(name) : nullptr)
                values.insert(name, f->IsNull() ? QJsonValue() : QJsonValue(f->AsString()));
        EditIfBrowsing(*bin);
        storedValues->SetAsString(QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact)));
        bin->Post();
    }
    if (TField *stamp = module.EditDateField.isEmpty() ? nullptr : bin->FindField(module.EditDateField)) {
        bin->Edit();
        SetFieldFromText(stamp, DateTimeToText(DateServices().ComputerNow()), false);
        bin->Post();
    }

    if (kept == TBinLoad::Unreadable && QFileInfo(fileName).size() > 0) {
        // Counted as empty, but not ours to destroy: the user may still recover it.
        QFile::remove(fileName + UnreadableSuffix);
        QFile::rename(fileName, fileName + UnreadableSuffix);
    }
    SaveDataRecycleBin(metadata, accountSetCode, module, DataRecycleBinMasterFile, *bin);
}

void TDataRecycleBinClass::Show(TAppContext &context, QObject *sender)
{
    QWidget *form = DataRecycleBinForm();
    TModuleClass *module = nullptr;
    if (!form || !sender || !context.Metadata.Modules.FindModuleByNo(HelpContext(sender), module))
        return;
    TDBGridEh *masterGrid = DataRecycleBinMasterGrid(form);
    TDBGridEh *detailGrid = DataRecycleBinDetailGrid(form);
    TClientDataSet *master = GridDataSet(masterGrid);
    TClientDataSet *detail = GridDataSet(detailGrid);
    if (!master || !detail)
        return;
    SetTag(form, module->ModuleNo);
    if (TButton *restore = DataRecycleBinButton(form, DataRecycleBinRestoreButtonName))
        restore->setEnabled(MayRestoreInto(context, *module));
    TModuleSQLClass *detailSql = nullptr;
    const bool hasDetailTable = context.Metadata.SQLs.FindModuleSQL(module->ModuleNo, 2, detailSql);

    // The handler of the module shown before must not run while this one loads.
    master->AfterScroll = {};
    SetupModuleGrid(context, masterGrid, module->ModuleNo, 1, false);
    RemoveSort(*master);
    if (!LoadDataRecycleBin(context.Call.UserDatabaseCode, *module, DataRecycleBinMasterFile, *master)) {
        ShowFloatMessage(Tx(u"没有数据。"));
        return;
    }
    hideEmptyColumns(masterGrid);
    // Deleted rows are the module's rows still: the same finance fields stay masked.
    MaskFinanceFields(context, *module, 1, master, masterGrid);

    bool detailRows = false;
    if (hasDetailTable) {
        RemoveSort(*detail);
        detailRows = LoadDataRecycleBin(context.Call.UserDatabaseCode, *module, DataRecycleBinDetailFile, *detail);
    } else {
        SetDataSetFilter(*detail, QString());
        detail->Close();
    }
    if (detailRows) {
        SetupModuleGrid(context, detailGrid, module->ModuleNo, 2, false);
        master->AfterScroll = &TDataRecycleBinClass::MasterDataSetAfterScroll;
        master->Last();
        MasterDataSetAfterScroll(*master);
        hideEmptyColumns(detailGrid);
        MaskFinanceFields(context, *module, 2, detail, detailGrid);
    }
    detailGrid->setVisible(detailRows);

    // The window is made at start-up, when the main window may not have its working size
    // yet (a window of 200 × 100 makes a bin of 192 × 54): shown anew, it takes the size
    // of the main window's tab area as it is now, centred over it.
    if (!form->isVisible())
        if (TfrmMain *main = context.MainWindow; main && main->TabFormWidth > 0 && main->TabFormHeight > 0) {
            form->resize(main->TabFormWidth, main->TabFormHeight);
            CentreGeneralForm(form);
        }
    form->show();
    form->raise();
    form->activateWindow();
}

void TDataRecycleBinClass::Restore(TAppContext &context, QObject *sender)
{
    QWidget *form = OwningForm(sender);
    TModuleClass *module = ShownModule(context, form);
    if (!module || !IsBaseDataModule(*module))
        return;
    // The button's state is the answer: a click that reaches a disabled button restores nothing.
    if (!IsControlVisibleEnabled(DataRecycleBinButton(form, DataRecycleBinRestoreButtonName)))
        return;
    TClientDataSet *master = CurrentMasterRow(form);
    if (!master)
        return;
    const QStringList presetValues = RestoredValues(context.Metadata, *module, *master);
    QString keyText, errorText;
    if (!context.EditBaseDataRecordByModule ||
        !context.EditBaseDataRecordByModule(context, module->ModuleNo, keyText, presetValues, false, errorText))
        return;
    master->Delete();
    SaveDataRecycleBin(context.Metadata, context.Call.UserDatabaseCode, *module, DataRecycleBinMasterFile, *master);
    form->close();
    if (context.Forms)
        if (auto *list = dynamic_cast<TBaseDataListSearch *>(context.Forms->FindFormByName(module->ModuleCode)))
            list->procSearch();
}

void TDataRecycleBinClass::Delete(TAppContext &context, QObject *sender)
{
    QWidget *form = OwningForm(sender);
    TModuleClass *module = ShownModule(context, form);
    if (!module)
        return;
    const auto *button = qobject_cast<const TButton *>(sender);
    const QString question = Tx(u"删除") + QStringLiteral("  ... ") + LineSeparator + Tx(u"确定要删除该资料吗？");
    if (!AskYesNoRed(question, Tx(u"删除"), button ? button->imageIndex() : -1))
        return;
    if (TClientDataSet *master = CurrentMasterRow(form)) {
        master->Delete();
        SaveDataRecycleBin(context.Metadata, context.Call.UserDatabaseCode, *module, DataRecycleBinMasterFile, *master);
    }
}

void TDataRecycleBinClass::MasterDataSetAfterScroll(TClientDataSet &dataSet)
{
    TClientDataSet *detail = GridDataSet(DataRecycleBinDetailGrid(DataRecycleBinForm()));
    if (!detail || !detail->Active() || !detail->FindField(OrderNoFieldName))
        return;
    const TField *orderNo = dataSet.Active() ? dataSet.FindField(OrderNoFieldName) : nullptr;
    SetDataSetFilter(*detail, orderNo ? OrderNoFilter(*orderNo) : OrderNoFieldName + QStringLiteral(" IS NULL"));
}
