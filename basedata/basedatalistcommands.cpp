#include "basedata/basedatalistform.h"

#include "basedata/basedatalauncher.h"
#include "basedata/basedatalistseams.h"
#include "basedata/datarecyclebin.h"
#include "foundation/datasetfunctions.h"
#include "foundation/fieldfunctions.h"
#include "foundation/objectpool.h"
#include "foundation/progresswindow.h"
#include "foundation/recorditeration.h"
#include "foundation/stringfunctions.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/formhotkeys.h"
#include "foundation/widgets/languagetable.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/translation.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/displaycolumns.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/modulemetadata.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/dbgrideh.h"
#include "server/basedatacalls.h"
#include "server/interfacehints.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/excel/excelfiles.h"
#include "shell/excel/excelgridexport.h"
#include "shell/excel/excelsheetimport.h"
#include "shell/grids/gridcolumnvisibility.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/shelltext.h"
#include "shell/smalldialogs/showdatagridform.h"

#include <QDialog>
#include <vector>

// The record commands of the list: add, edit or view, delete (to the server, then into the
// recycle bin), import from a workbook, the import template, export, print, select and the
// module-specific buttons. A handler does nothing while its button is hidden or disabled, so
// a shortcut never runs a command the screen does not offer.

namespace {

const QString PrintingCountField = QStringLiteral("PrintingCount");
const QString SystemFlagField = QStringLiteral("SystemFlag");
const QString Unlabelled = QStringLiteral(" ");

bool HasRows(const TClientDataSet *rows)
{
    return rows && rows->Active() && !rows->IsEmpty();
}

QString Bracketed(const QString &text)
{
    return QStringLiteral("【") + text + QStringLiteral("】");
}

// "【<module>】：" + line break + "请在此模块中操作。"
QString EditInOtherModuleText(const TModuleClass &module)
{
    return Bracketed(TranslateText(module.ModuleName)) + QStringLiteral("：") + LineSeparator +
           Tx(u"请在此模块中操作。");
}

QString ExceptionText()
{
    return DescribeException(std::current_exception()).message;
}

// Every column of the sheet is labelled with the module field whose caption, in any
// display language, is its title; a column no field claims fails the import.
void MapImportColumns(const TModuleMetadata &md, const TModuleClass &module, TClientDataSet &sheet,
                      QString &errorText)
{
    errorText.clear();
    for (int i = 0; i < sheet.FieldCount(); ++i)
        sheet.Fields(i).SetDisplayLabel(Unlabelled);
    const int languages = std::max(1, LanguageTable().ColumnCount());
    for (const TModuleFieldClass *field : md.Fields.TableFields(module.ModuleNo, 1)) {
        for (int language = 0; language < languages; ++language) {
            const QString caption = TranslateTextToLanguage(field->FieldCaption, language);
            TField *column = caption.isEmpty() ? nullptr : sheet.FindField(caption);
            if (column && column->FieldName() == caption) {
                column->SetDisplayLabel(field->FieldName);
                break;
            }
        }
    }
    for (int i = 0; i < sheet.FieldCount(); ++i)
        if (sheet.Fields(i).DisplayLabel() == Unlabelled) {
            errorText = Tx(u"系统检测到有部分字段不属于本模块。") + LineSeparator + sheet.Fields(i).FieldName();
            return;
        }
}

// The fields of the module's table a sheet may give values for: writable, and no column the
// list computes for display (a figure of an exported list is no input, whatever the sheet
// holds there). A name of a referenced record is input: it picks the key.
bool IsImportField(const TModuleFieldClass &field, const TDisplayColumns &display)
{
    return !field.ReadOnlyFlag && !display.IsComputed(TextAfterDot(field.FieldName));
}

TDisplayColumns ModuleDisplayColumns(const TModuleMetadata &md, const TModuleClass &module)
{
    QStringList columns;
    for (const TModuleFieldClass *field : md.Fields.TableFields(module.ModuleNo, 1))
        columns << TextAfterDot(field->FieldName);
    return TDisplayColumns(md, module, 1, columns);
}

// "FieldName=value" for every import field of the module that labels a column of the row,
// but a column whose cell in this row is a formula the file gave no result for: an empty
// value would set the field to Null, so the record keeps what it holds.
QStringList BuildImportFieldValues(const TModuleMetadata &md, const TModuleClass &module, const TClientDataSet &sheet,
                                   const TUnreadSheetCells *unread)
{
    QStringList lines;
    const TDisplayColumns display = ModuleDisplayColumns(md, module);
    for (const TModuleFieldClass *field : md.Fields.TableFields(module.ModuleNo, 1)) {
        if (!IsImportField(*field, display))
            continue;
        const QString column = GetFieldNameByLabel(sheet, field->FieldName);
        if (column.isEmpty() || (unread && unread->IsUnread(sheet.RecNo(), column)))
            continue;
        lines << field->FieldName + u'=' + sheet.FieldByName(column).AsString();
    }
    return lines;
}

// The list's rows, each as often as its "PrintingCount" says (none for zero or less). The
// list itself keeps its place, its after-scroll handler and its views.
void BuildPrintingDataSet(TClientDataSet &list, TClientDataSet &rows)
{
    CopyDataSetStructure(rows, list);
    TDataSetNotifyEvent afterScroll;
    SaveAndClearAfterScroll(list, afterScroll);
    list.DisableControls();
    const TBookmark place = list.GetBookmark();
    struct TRestore {
        TClientDataSet &list;
        TDataSetNotifyEvent &afterScroll;
        const TBookmark &place;
        ~TRestore()
        {
            if (list.BookmarkValid(place))
                list.GotoBookmark(place);
            list.EnableControls();
            list.AfterScroll = afterScroll;
        }
    } restore{list, afterScroll, place};
    const TField &count = list.FieldByName(PrintingCountField);
    for (list.First(); !list.Eof(); list.Next()) {
        const int copies = count.IsNull() ? 0 : count.AsString().trimmed().toInt();
        for (int i = 0; i < copies; ++i) {
            rows.Append();
            CopyRecordFields(list, rows);
        }
    }
}

} // namespace

// ---- add, edit, view -------------------------------------------------------------------

void TfrmBaseData::btnAddClick()
{
    if (IsControlVisibleEnabled(btnAdd))
        AddBaseDataRecord();
}

void TfrmBaseData::btnEditClick()
{
    // Also the grid's default action: without the edit button the record opens for viewing.
    EditBaseDataRecord(IsControlVisibleEnabled(btnEdit) ? 2 : 3);
}

void TfrmBaseData::AddBaseDataRecord()
{
    if (!EditInModuleCode.isEmpty()) {
        if (TModuleClass *other = Context().Metadata.Modules.GetModuleByCode(EditInModuleCode)) {
            ShowAutoCloseMessage(EditInOtherModuleText(*other));
            if (Context().Forms)
                Context().Forms->OpenModuleForm(*other, QString());
        }
        return;
    }
    AddOrEditBaseDataRecord(*this, 1, QStringList());
}

void TfrmBaseData::EditBaseDataRecord(int mode)
{
    if (!MP || !HasRows(dtsBaseData))
        return;
    TAppContext &context = Context();
    if (!EditInModuleCode.isEmpty()) {
        // The records of this list belong to another module: its edit screen opens on the
        // row's first key.
        const TField *first = dtsBaseData->FindField(MP->FirstPrimaryKeyField);
        QString key = first ? first->AsString() : QString();
        TModuleClass *other = context.Metadata.Modules.GetModuleByCode(EditInModuleCode);
        if (key.isEmpty() || !other)
            return;
        ShowAutoCloseMessage(EditInOtherModuleText(*other));
        QString errorText;
        if (EditBaseDataRecordByModule(context, other->ModuleNo, key, QStringList(), false, errorText))
            procSearch();
        return;
    }

    bool forcedView = false;
    if (context.Metadata.Fields.GetModuleField(MP->ModuleNo, 1, SystemFlagField)) {
        const TField *flag = dtsBaseData->FindField(SystemFlagField);
        const bool systemRow = flag && !flag->IsNull() && flag->AsBoolean();
        const bool mayEdit = (context.State.CurrentEmployeeIsSystem && MP->ModuleCode == QLatin1String("frmEmployee")) ||
                             InDevelopmentMode();
        if (systemRow && !mayEdit && mode != 3) {
            mode = 3;
            forcedView = true;
        }
    }

    if (MP->ModuleCode == QLatin1String("frmGoodsUniqueCode")) {
        // A unique code already used by a record stays as it is.
        qint32 useModuleNo = 0;
        QString usedKey;
        const qint32 result = CallCheckDataUsage(context.Call, MP->ModuleNo,
                                                 GetFieldListValues(*dtsBaseData, MP->PrimaryKeyField), useModuleNo,
                                                 usedKey);
        const QString hint = FormatHintMessage(context.Call, result, useModuleNo, usedKey);
        if (!hint.isEmpty()) {
            ShowHintMessage(hint);
            return;
        }
    }

    AddOrEditBaseDataRecord(*this, mode, QStringList());
    if (forcedView)
        ShowFloatMessage(Tx(u"不允许编辑系统数据。"));
}

// ---- delete ------------------------------------------------------------------------------

void TfrmBaseData::btnDeleteClick()
{
    if (IsControlVisibleEnabled(btnDelete))
        DeleteBaseDataRecords();
}

bool TfrmBaseData::CheckSystemRecord()
{
    const TField *flag = dtsBaseData ? dtsBaseData->FindField(SystemFlagField) : nullptr;
    if (flag && !flag->IsNull() && flag->AsBoolean()) {
        ShowErrorMessage(Tx(u"不允许删除系统数据。"));
        return false;
    }
    return true;
}

void TfrmBaseData::DeleteBaseDataRecords()
{
    if (!EditInModuleCode.isEmpty()) {
        // The SKU rows are removed with their goods: the goods record opens instead.
        btnEditClick();
        return;
    }
    if (!MP || !HasRows(dtsBaseData))
        return;
    TRecordSet &rows = *dtsBaseData;
    const QList<TBookmark> selected = dbgDetail ? dbgDetail->selectedRowBookmarks() : QList<TBookmark>();
    const int count = selected.isEmpty() ? 1 : int(selected.size());
    const int recNo = rows.RecNo();
    const int deleteImage = btnDelete ? btnDelete->imageIndex() : -1;
    const auto confirm = [&](const QString &label) {
        const QString question = Tx(u"删除") + u' ' + label + QStringLiteral(" ... ") + LineSeparator +
                                 Tx(u"确定要删除该资料吗？");
        return AskYesNoRed(question, Tx(u"删除"), deleteImage);
    };

    QString errorText;
    if (selected.isEmpty()) {
        if (!CheckSystemRecord())
            return;
        QString nameField = MP->PrimaryNameField.isEmpty() ? MP->PrimaryCodeField : MP->PrimaryNameField;
        const TField *name = nameField.isEmpty() ? nullptr : rows.FindField(nameField);
        const QString label = nameField.isEmpty() ? QString() : Bracketed(name ? name->AsString() : QString());
        if (!confirm(label))
            return;
        if (!DeleteOneRecord(errorText))
            return;
    } else {
        for (const TBookmark &mark : selected) {
            if (!rows.BookmarkValid(mark))
                continue;
            rows.GotoBookmark(mark);
            if (!CheckSystemRecord())
                return;
        }
        if (!confirm(QString::number(count) + u' ' + Tx(u"个")))
            return;
        bool failed = false;
        for (const TBookmark &mark : selected) {
            if (!rows.BookmarkValid(mark))
                continue;
            rows.GotoBookmark(mark);
            if (!DeleteOneRecord(errorText)) {
                failed = true;
                break;
            }
        }
        dbgDetail->clearSelectedRows();
        if (failed)
            return;
    }

    procSearch();
    if (dtsBaseData && dtsBaseData->Active())
        GoToRecNo(*dtsBaseData, recNo);
    const QString counted = QStringLiteral(" [") + QString::number(count) + u']' + Tx(u"个") + QStringLiteral("：") +
                            LineSeparator;
    ShowFloatMessage(UseRecycleBin ? counted + Tx(u"移到") + Bracketed(Tx(u"回收站"))
                                   : Tx(u"删除") + counted + Tx(u"操作成功。"));
}

bool TfrmBaseData::DeleteOneRecord(QString &errorText)
{
    errorText.clear();
    TRecordSet &rows = *dtsBaseData;
    // A row with a key part missing is no record of the server's: left alone, silently.
    for (const QString &name : MP->PrimaryKeyField.split(u',')) {
        const TField *key = rows.FindField(name.trimmed());
        if (!key || key->AsString().isEmpty())
            return true;
    }
    TAppContext &context = Context();
    try {
        qint32 useModuleNo = 0;
        QString usedKey;
        const QString keyText = GetFieldListValues(rows, MP->PrimaryKeyField);
        const qint32 result = CallInterfaceDeleteBaseData(context.Call, MP->ModuleNo, keyText, useModuleNo, usedKey);
        // Only 0 means deleted: a refusal, a failed connection or a number no hint names
        // all leave the record where it is.
        if (result != 0) {
            errorText = FormatHintMessage(context.Call, result, useModuleNo, usedKey);
            if (errorText.isEmpty())
                errorText = GetInterfaceHintText(context.Call, result);
            ShowErrorMessage(errorText);
            return false;
        }
        if (UseRecycleBin) {
            // The list shows figures in the columns it computes; the bin keeps the values
            // the store had there, from the cached row the list was filled from (the row
            // leaves the cache only with the next synchronisation).
            TBaseDataRecordSet *stored = nullptr;
            TBaseDataCache *cache = UseCache ? BaseFormCacheOf(context) : nullptr;
            if (!cache || !cache->LocateCachedRecord(MP->ModuleNo, stored, keyText))
                stored = nullptr;
            AddToDataRecycleBin(context.Metadata, context.Call.UserDatabaseCode, *MP, rows, stored);
        }
        rows.Delete();
    } catch (...) {
        errorText = ExceptionText();
        ShowErrorMessage(errorText);
        return false;
    }
    return true;
}

// ---- import ------------------------------------------------------------------------------

void TfrmBaseData::btnImportClick()
{
    if (!IsControlVisibleEnabled(btnImport))
        return;
    QString errorText;
    ImportFromExcel(errorText);
}

void TfrmBaseData::CheckImportDataSet(TClientDataSet &dataSet, QString &errorText)
{
    errorText.clear();
    if (!MP || MP->PrimaryCodeField.isEmpty())
        return;
    if (GetFieldNameByLabel(dataSet, MP->PrimaryCodeField).isEmpty())
        errorText = Bracketed(GetModuleFieldCaption(Context().Metadata, MP->ModuleNo, 1, MP->PrimaryCodeField)) +
                    QStringLiteral(": ") + Tx(u"找不到该字段。");
}

void TfrmBaseData::ImportFromExcel(QString &errorText)
{
    errorText.clear();
    if (!MP)
        return;
    const QString fileName = SelectFileToOpen(QStringLiteral("xls"));
    if (fileName.isEmpty())
        return;
    TPooled<TClientDataSet> sheet = GetPooledClientDataSetHandle();
    TUnreadSheetCells unread;
    if (!LoadExcelFileToDataSet(fileName, QString(), *sheet, &unread))
        return;
    TPooled<TProgressWindow> progress = GetPooledProgressBarHandle(Tx(u"导入"), sheet->RecordCount());

    MapImportColumns(Context().Metadata, *MP, *sheet, errorText);
    if (errorText.isEmpty())
        CheckImportDataSet(*sheet, errorText);
    if (!errorText.isEmpty()) {
        ShowHintMessage(errorText);
        return;
    }
    try {
        QString report;
        // Cells the import could not read (formulas saved without their results) are named
        // first: what they would have overwritten was left as it stands.
        if (unread.Count > 0)
            report = UnreadFormulaCellsText(unread) + Tx(u"的公式没有计算结果，未导入，记录中原有的值保持不变。");
        for (sheet->First(); !sheet->Eof(); sheet->Next()) {
            StepPooledProgressBar(progress.get(), QString());
            QString rowError;
            if (ImportOneRow(*sheet, rowError, &unread))
                report += LineSeparator + u'(' + QString::number(sheet->RecNo() + 1) + QStringLiteral("): ") + rowError;
        }
        if (!report.isEmpty())
            ShowHintMessage(Bracketed(Tx(u"导入")) + Tx(u"已完成。"), report);
        procSearch();
    } catch (...) {
        ShowErrorMessage(ExceptionText());
    }
}

bool TfrmBaseData::ImportOneRow(TClientDataSet &sheet, QString &errorText, const TUnreadSheetCells *unread)
{
    errorText.clear();
    // The SKU rows are written with their goods, never on their own.
    if (!EditInModuleCode.isEmpty() || !MP)
        return false;
    TAppContext &context = Context();
    // A code the file gave no result for names no record: saving the row would add one.
    if (const QString codeColumn = MP->PrimaryCodeField.isEmpty() ? QString() : GetFieldNameByLabel(sheet, MP->PrimaryCodeField);
        unread && !codeColumn.isEmpty() && unread->IsUnread(sheet.RecNo(), codeColumn))
        return false;
    QString key;
    QString code;
    if (!MP->PrimaryCodeField.isEmpty() && GetFieldValueByLabel(sheet, MP->PrimaryCodeField, code) &&
        !code.isEmpty())
        if (TBaseDataCache *cache = BaseFormCacheOf(context); !cache || !cache->GetCachedKeyByCode(MP->ModuleNo, code, true, key))
            key.clear();
    const QStringList values = BuildImportFieldValues(context.Metadata, *MP, sheet, unread);
    if (values.isEmpty())
        return false;
    // A known code updates its record, an unknown one adds a record; the edit screen saves
    // by itself.
    return EditBaseDataRecordByModule(context, MP->ModuleNo, key, values, true, errorText);
}

void TfrmBaseData::btnViewImportTemplateClick()
{
    if (!MP || !IsControlVisibleEnabled(btnImport) || !dtsBaseData)
        return;
    std::vector<TModuleFieldClass *> fields;
    const TDisplayColumns display = ModuleDisplayColumns(Context().Metadata, *MP);
    for (TModuleFieldClass *field : Context().Metadata.Fields.TableFields(MP->ModuleNo, 1))
        if (IsImportField(*field, display) && field->EditFlag)
            fields.push_back(field);
    // A copy of the list's rows: the same finance fields stay masked in it and its export.
    ShowDataGrid(fields, *dtsBaseData, Bracketed(Tx(u"导入")) + Tx(u"模板"),
                 [this](TClientDataSet &rows, TDBGridEh &grid) { MaskFinanceFields(Context(), *MP, 1, &rows, &grid); });
}

// ---- export, print -----------------------------------------------------------------------

void TfrmBaseData::btnExportClick()
{
    if (!IsControlVisibleEnabled(btnExport) || !dbgDetail)
        return;
    // The count of labels to print is no data of the record: it stays out of the workbook.
    const int column = dbgDetail->findColumn(PrintingCountField);
    const bool hide = column >= 0 && dbgDetail->column(column).visible;
    if (hide) {
        dbgDetail->column(column).visible = false;
        dbgDetail->applyColumns();
    }
    struct TShowAgain {
        TDBGridEh *grid;
        int column;
        bool hidden;
        ~TShowAgain()
        {
            if (hidden && column < grid->gridColumnCount()) {
                grid->column(column).visible = true;
                grid->applyColumns();
            }
        }
    } showAgain{dbgDetail, column, hide};
    ExportGridToExcel(*dbgDetail, windowTitle());
}

void TfrmBaseData::btnPrintClick()
{
    if (!IsControlVisibleEnabled(btnPrint) || !dtsBaseData || !dtsBaseData->Active())
        return;
    if (!dtsBaseData->FindField(PrintingCountField)) {
        ShowAutoCloseMessage(Tx(u"请先导出到Excel，然后在Excel中打印。"));
        return;
    }
    TPooled<TClientDataSet> labels = GetPooledClientDataSetHandle();
    BuildPrintingDataSet(*dtsBaseData, *labels);
    // The labels are copies of the list's rows: the same finance fields print nothing.
    if (MP)
        MaskFinanceFields(Context(), *MP, 1, labels.get(), nullptr);
    if (labels->IsEmpty()) {
        const int column = dbgDetail ? dbgDetail->findColumn(PrintingCountField) : -1;
        const QString title =
            column >= 0 ? dbgDetail->columnTitle(column) : dtsBaseData->FieldByName(PrintingCountField).DisplayLabel();
        ShowHintMessage(Bracketed(title) + QStringLiteral("：") + Tx(u"不允许为零。"));
        return;
    }
    PrintDataset(labels.get());
}

// ---- select mode -------------------------------------------------------------------------

void TfrmBaseData::btnSelectClick()
{
    if (!IsControlVisibleEnabled(btnSelect))
        return;
    const QString key = MP && HasRows(dtsBaseData) ? GetFieldListValues(*dtsBaseData, MP->PrimaryKeyField) : QString();
    if (!key.isEmpty()) {
        LastSelected_KeyFieldValue = key;
        IsSelected = true;
    }
    // The picker shows the list inside a dialog of its own: that dialog closes.
    CloseForm(qobject_cast<QDialog *>(window()) ? window() : static_cast<QWidget *>(this));
}

// ---- module-specific commands ------------------------------------------------------------

void TfrmBaseData::btnStructureClick()
{
    if (!IsControlVisibleEnabled(btnStructure) || !MP || !HasRows(dtsBaseData))
        return;
    const TField *first = dtsBaseData->FindField(MP->FirstPrimaryKeyField);
    const int no = first ? first->AsString().toInt() : 0;
    const TBaseDataListSeams &seams = BaseDataListSeams();
    if (MP->ModuleCode == QLatin1String("frmGoods") || MP->ModuleCode == QLatin1String("frmGoodsComponent")) {
        if (seams.ShowGoodsComponentTree)
            seams.ShowGoodsComponentTree(Context(), no);
    } else if (seams.ShowMaterialComponentTree) {
        seams.ShowMaterialComponentTree(Context(), *MP, no);
    }
}

void TfrmBaseData::btnColorSizeGroupClick()
{
    if (!IsControlVisibleEnabled(btnColorSizeGroup) || !HasRows(dtsBaseData) || !dbgDetail)
        return;
    const auto &show = BaseDataListSeams().ShowColorSizeQuantityOfRecord;
    if (!show)
        return;
    const int column = dbgDetail->currentIndex().column();
    const QString fieldName =
        column >= 0 && column < dbgDetail->gridColumnCount() ? dbgDetail->columns().at(column).fieldName : QString();
    show(*this, fieldName);
}

void TfrmBaseData::btnfrmInitializeAccountAmountOrderClick()
{
    if (!IsControlVisibleEnabled(btnfrmInitializeAccountAmountOrder) || !MP || !HasRows(dtsBaseData))
        return;
    if (GetFieldListValues(*dtsBaseData, MP->PrimaryKeyField).isEmpty() || !Context().Forms)
        return;
    QString code = HelpKeyword(btnfrmInitializeAccountAmountOrder);
    if (code.isEmpty())
        code = QStringLiteral("frmInitializeAccountAmountOrder");
    Context().Forms->OpenFormInMainTab(code, QString());
}

void TfrmBaseData::btnfrmEmployeeModuleOperationRightClick()
{
    if (!MP || !HasRows(dtsBaseData) || !Context().Forms)
        return;
    const QString key = GetFieldListValues(*dtsBaseData, MP->PrimaryKeyField);
    TAppContext &context = Context();
    const TModuleClass *rights = context.State.EmployeeModuleOperationRightModule;
    if (!rights)
        rights = context.Metadata.Modules.GetModuleByCode(QStringLiteral("frmEmployeeModuleOperationRight"));
    if (key.isEmpty() || !rights)
        return;
    // Opened afresh for this employee, even when it shows another one's rights.
    if (TModuleForm *open = context.Forms->FindFormByName(rights->ModuleCode); open && open->isVisible())
        open->close();
    context.Forms->OpenFormInMainTab(rights->ModuleCode, key);
}

void TfrmBaseData::Create_SalePlanOrder_AndSetCustomer()
{
    if (!IsControlVisibleEnabled(btnAddSalePlanOrder) || !MP || !HasRows(dtsBaseData))
        return;
    const TField *customer = dtsBaseData->FindField(MP->PrimaryKeyField);
    if (!customer || customer->AsString().toLongLong() <= 0)
        return;
    const TModuleClass *order = Context().Metadata.Modules.GetModuleByNo(int32_t(Tag(btnAddSalePlanOrder)));
    if (!order)
        order = Context().Metadata.Modules.GetModuleByCode(QStringLiteral("frmSalePlanOrder"));
    const auto &start = BaseDataListSeams().StartOrderForCustomer;
    if (order && start)
        start(Context(), *order, *dtsBaseData);
}

void TfrmBaseData::btnRecycleBinClick(QObject *sender)
{
    // The menu item carries the module number.
    TDataRecycleBinClass::Show(Context(), sender);
}

void TfrmBaseData::GetExtraText(QString &text)
{
    text.clear();
}
