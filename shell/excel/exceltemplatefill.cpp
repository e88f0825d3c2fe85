#include "shell/excel/exceltemplatefill.h"

#include "foundation/datasetfunctions.h"
#include "foundation/datefunctions.h"
#include "foundation/progresswindow.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/errors.h"
#include "platform/spreadsheet/formularefs.h"
#include "platform/spreadsheet/xlsxpackageedit.h"
#include "shell/excel/code39barcode.h"
#include "shell/excel/excelfiles.h"
#include "shell/shelltext.h"

#include <QFileInfo>

#include <algorithm>

void PrepareExcelPrintData(TClientDataSet *master, TClientDataSet *detail, int moduleNo)
{
    if (master) {
        SetDisplayLabels(*master, moduleNo, 1);
        if (detail)
            SetDisplayLabels(*detail, moduleNo, 2);
    } else if (detail) {
        SetDisplayLabels(*detail, moduleNo, 1);
    }
}

namespace {

// The first field whose display label equals the label; null when there is none and for a
// field with nothing to show: null, or a finance amount hidden from the employee, which stays
// hidden in print.
const TField *shownFieldByLabel(const TClientDataSet &ds, const QString &label)
{
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const TField &f = ds.Fields(i);
        if (f.DisplayLabel() == label)
            return f.DisplayFormat() == u"******" || f.IsNull() ? nullptr : &f;
    }
    return nullptr;
}

// Nothing to write is a cell without a value rather than an empty text.
TCellValue textValue(const QString &text)
{
    return text.isEmpty() ? TCellValue{} : TCellValue::FromText(text);
}

// A Boolean prints as the program's screens word it in the display language ("是"/"否"),
// never as the field's own "True"/"False".
QString booleanText(const TField &f)
{
    return TranslateText(f.AsBoolean() ? QStringLiteral("是") : QStringLiteral("否"));
}

// Whether a number written out in digits (maybe a sign and a fraction) lies beyond 2^53, the
// last integer a spreadsheet's number holds exactly: as a number it would lose digits.
bool beyondExactIntegers(const QString &text)
{
    QStringView digits(text);
    if (digits.startsWith(u'-') || digits.startsWith(u'+'))
        digits = digits.mid(1);
    if (const qsizetype dot = digits.indexOf(u'.'); dot >= 0)
        digits = digits.left(dot);
    while (digits.size() > 1 && digits.front() == u'0')
        digits = digits.mid(1);
    static const QString largest = QStringLiteral("9007199254740992");
    return digits.size() > largest.size() || (digits.size() == largest.size() && digits.compare(largest) > 0);
}

} // namespace

QString GetFieldTextByLabel(const TClientDataSet &ds, const QString &label)
{
    const TField *f = shownFieldByLabel(ds, label);
    if (!f)
        return {};
    if (f->DataType() == TFieldType::DateTime)
        return DateTimeToText(f->AsDateTime());
    if (f->DataType() == TFieldType::Boolean)
        return booleanText(*f);
    return f->AsString();
}

QString GetTemplateCellValue(const TClientDataSet *master, const TClientDataSet *detail, int kind,
                             const QString &fieldName)
{
    switch (kind) {
    case int(TExcelTemplateType::Caption):
        return TranslateText(fieldName);
    case int(TExcelTemplateType::MasterField):
        return master ? GetFieldTextByLabel(*master, fieldName) : QString();
    case int(TExcelTemplateType::DetailRows):
    case int(TExcelTemplateType::RepeatedBlock):
    case int(TExcelTemplateType::Barcode):
        return detail ? GetFieldTextByLabel(*detail, fieldName) : QString();
    default:
        return {};
    }
}

TCellValue GetFieldValueByLabel(const TClientDataSet &ds, const QString &label)
{
    const TField *f = shownFieldByLabel(ds, label);
    if (!f)
        return {};
    const TFieldType type = f->DataType();
    if (type == TFieldType::DateTime)
        return TCellValue::FromDate(f->AsDateTime());
    if (type == TFieldType::Boolean)
        return textValue(booleanText(*f));
    switch (StorageClassOf(type)) {
    case TStorageClass::Int64:
    case TStorageClass::Decimal:
        // An account or serial number past 2^53 keeps every digit as text.
        if (const QString digits = f->AsString(); beyondExactIntegers(digits))
            return textValue(digits);
        return TCellValue::FromNumber(f->AsFloat());
    case TStorageClass::Int32:
    case TStorageClass::Currency:
        return TCellValue::FromNumber(f->AsFloat());
    case TStorageClass::Double:
        // Dates and times alone keep reading as their text.
        if (type != TFieldType::Date && type != TFieldType::Time)
            return TCellValue::FromNumber(f->AsFloat());
        break;
    default:
        break;
    }
    return textValue(f->AsString());
}

TCellValue GetTemplateCellTypedValue(const TClientDataSet *master, const TClientDataSet *detail, int kind,
                                     const QString &fieldName)
{
    switch (kind) {
    case int(TExcelTemplateType::MasterField):
        return master ? GetFieldValueByLabel(*master, fieldName) : TCellValue{};
    case int(TExcelTemplateType::DetailRows):
    case int(TExcelTemplateType::RepeatedBlock):
    case int(TExcelTemplateType::Barcode):
        return detail ? GetFieldValueByLabel(*detail, fieldName) : TCellValue{};
    default:
        return textValue(GetTemplateCellValue(master, detail, kind, fieldName));
    }
}

namespace {

bool isGeneralFormat(const QString &format)
{
    return format.isEmpty() || format.compare(u"General", Qt::CaseInsensitive) == 0;
}

} // namespace

void WriteTemplateCell(TXlsxSheetEditor &sheet, int row, int column, const TClientDataSet *master,
                       const TClientDataSet *detail, const TRecordExcelCellTemplate &cell)
{
    const int kind = cell.TemplateTypeNo;
    // A suffix makes the cell a text; a text cell keeps what it gets as text; captions and
    // barcode lines are text by nature.
    if (kind == int(TExcelTemplateType::Caption) || kind == int(TExcelTemplateType::Barcode) ||
        !cell.OtherValue.isEmpty() || sheet.NumberFormat(row, column) == u"@") {
        sheet.SetValue(row, column, textValue(GetTemplateCellValue(master, detail, kind, cell.FieldName) + cell.OtherValue));
        return;
    }
    const TCellValue value = GetTemplateCellTypedValue(master, detail, kind, cell.FieldName);
    if (value.Kind == TCellKind::Date && isGeneralFormat(sheet.NumberFormat(row, column)))
        sheet.SetNumberFormat(row, column, QString::fromLatin1(TemplateDateTimeFormat));
    sheet.SetValue(row, column, value);
}

QString ExtendRangesOverDetailBlock(const QString &formula, int row, int count, const QString &sheetName)
{
    return GrowRangesEndingAtRow(formula, sheetName, sheetName, row, count - 1);
}

namespace {

// The progress window of the fill under way; none while the sheet routines run on their own.
TProgressWindow *fillProgress = nullptr;

void stepFill()
{
    if (fillProgress)
        StepPooledProgressBar(fillProgress, {});
}

// Walks every record with controls disabled and puts the cursor back where it was.
template <class Fn>
void forEachRecord(TClientDataSet &ds, Fn fn)
{
    const int recNo = ds.RecNo();
    ds.DisableControls();
    try {
        int n = 0;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            stepFill();
            fn(++n);
        }
    } catch (...) {
        ds.EnableControls();
        throw;
    }
    ds.EnableControls();
    if (recNo > 0)
        ds.SetRecNo(recNo);
}

int recordCount(const TClientDataSet *ds)
{
    return ds && ds->Active() ? ds->RecordCount() : 0;
}

bool isBlockCell(const TRecordExcelCellTemplate &c)
{
    return c.TemplateTypeNo == int(TExcelTemplateType::RepeatedBlock) ||
           c.TemplateTypeNo == int(TExcelTemplateType::Barcode);
}

} // namespace

std::vector<int> TemplateDetailRows(const TExcelFileProperty &entry)
{
    std::vector<int> rows;
    for (const TRecordExcelCellTemplate &c : entry.CellTemplateList)
        if (c.TemplateTypeNo == int(TExcelTemplateType::DetailRows) &&
            std::find(rows.begin(), rows.end(), c.RowNo) == rows.end())
            rows.push_back(c.RowNo);
    std::sort(rows.begin(), rows.end());
    return rows;
}

int FillExcelDetailRows(TXlsxSheetEditor &sheet, TClientDataSet *detail, const TExcelFileProperty &entry,
                        size_t firstKind2Cell)
{
    const auto &cells = entry.CellTemplateList;
    const int w = entry.UsedColumnsCount;
    const int r = cells[firstKind2Cell].RowNo;
    const int n = recordCount(detail);
    if (n == 0) {
        // No records: the detail row is left blank rather than showing its placeholders.
        for (size_t i = firstKind2Cell; i < cells.size(); ++i)
            if (cells[i].TemplateTypeNo == int(TExcelTemplateType::DetailRows))
                sheet.SetValue(cells[i].RowNo, cells[i].ColumnNo, {});
        return 0;
    }
    // Room for the records is inserted after the detail row, so that everything below
    // (totals, formulas, merged areas, pictures, print titles) moves as the user's own row
    // insertion would move it; each new row gets the detail row's formats, formulas and
    // placeholders, and every total over the detail row, wherever it stands (above or below
    // the block, on another sheet, through a defined name), covers the whole block.
    sheet.RepeatRow(r, n, w, stepFill);
    forEachRecord(*detail, [&](int record) {
        for (size_t i = firstKind2Cell; i < cells.size(); ++i) {
            const TRecordExcelCellTemplate &c = cells[i];
            if (c.TemplateTypeNo == int(TExcelTemplateType::DetailRows))
                WriteTemplateCell(sheet, c.RowNo + record - 1, c.ColumnNo, nullptr, detail, c);
        }
    });
    return n - 1;
}

void FillExcelRepeatedBlocks(TXlsxSheetEditor &sheet, TClientDataSet *detail, const TExcelFileProperty &entry,
                             TBarcodeRefusals *refusals)
{
    const auto &cells = entry.CellTemplateList;
    const int h = entry.UsedRowsCount, w = entry.UsedColumnsCount;
    const int n = recordCount(detail);
    if (n == 0) {
        // No records: one empty label rather than one showing its placeholders.
        for (const TRecordExcelCellTemplate &c : cells)
            if (isBlockCell(c))
                sheet.SetValue(c.RowNo, c.ColumnNo, {});
        return;
    }
    // One copy of the used area per further record, with its merged areas, row heights,
    // pictures and formulas.
    for (int k = 1; k < n; ++k) {
        stepFill();
        sheet.CopyRows(1, h, w, k * h + 1);
    }
    forEachRecord(*detail, [&](int record) {
        for (const TRecordExcelCellTemplate &c : cells) {
            if (!isBlockCell(c))
                continue;
            const int row = (record - 1) * h + c.RowNo;
            if (c.TemplateTypeNo != int(TExcelTemplateType::Barcode)) {
                WriteTemplateCell(sheet, row, c.ColumnNo, nullptr, detail, c);
                continue;
            }
            // The readable line under a barcode says what the bars say; a text the bars cannot
            // say gets none, rather than bars that scan as another code, and so does one whose
            // bars would print too thin to scan.
            const QString text = GetTemplateCellValue(nullptr, detail, c.TemplateTypeNo, c.FieldName) + c.OtherValue;
            TBarcodeRefusal refusal = TBarcodeRefusal::None;
            if (InsertBarcodePicture(sheet, row, c.ColumnNo, text, &refusal)) {
                sheet.SetValue(row, c.ColumnNo, textValue(Code39Text(text)));
                continue;
            }
            sheet.SetValue(row, c.ColumnNo, textValue(text));
            if (refusals) {
                QStringList &list =
                    refusal == TBarcodeRefusal::TooNarrow ? refusals->TooNarrow : refusals->Unencodable;
                if (!list.contains(text))
                    list.append(text);
            }
        }
    });
}

void FillTemplateSheet(TXlsxSheetEditor &sheet, const TClientDataSet *master, TClientDataSet *detail,
                       const TExcelFileProperty &entry, TBarcodeRefusals *refusals)
{
    bool detailDone = false;
    int shift = 0;
    const auto &cells = entry.CellTemplateList;
    for (size_t i = 0; i < cells.size(); ++i) {
        stepFill();
        const TRecordExcelCellTemplate &c = cells[i];
        switch (c.TemplateTypeNo) {
        case int(TExcelTemplateType::DetailRows):
            if (!detailDone) {
                shift = FillExcelDetailRows(sheet, detail, entry, i);
                detailDone = true;
            }
            break;
        case int(TExcelTemplateType::RepeatedBlock):
            FillExcelRepeatedBlocks(sheet, detail, entry, refusals);
            return;
        default:
            // A barcode cell before any repeated block gets its text alone.
            WriteTemplateCell(sheet, c.RowNo + shift, c.ColumnNo, master, detail, c);
            break;
        }
    }
}

bool FillExcelTemplate(TClientDataSet *master, TClientDataSet *detail, const QString &templateFile,
                       const QString &defaultSaveName, int mode)
{
    if (mode != FillModeSave && mode != FillModePrint)
        return false;
    int index = -1;
    std::unique_ptr<TXlsxPackageEditor> editor;
    if (!OpenExcelTemplateCached(templateFile, index, editor))
        return false;
    const TExcelFileProperty entry = ExcelTemplateCache()[size_t(index)];
    // The records fill one detail row; with a second one on the sheet the records would be
    // written over it and over what lies between, and its totals would be wrong.
    if (const std::vector<int> rows = TemplateDetailRows(entry); rows.size() > 1) {
        QStringList numbers;
        for (int row : rows)
            numbers << QString::number(row);
        const QStringList sheets = editor->SheetNames();
        ShowPlainMessage(templateFile + LineSeparator + TranslateText(QStringLiteral("工作表")) + u' ' +
                         sheets.value(editor->ActiveSheet()) + u' ' + TranslateText(QStringLiteral("有多个明细行：")) +
                         u' ' + numbers.join(QStringLiteral(", ")) + LineSeparator +
                         TranslateText(QStringLiteral("一个工作表只能有一个明细行（{2:字段}），没有生成文件。")));
        return false;
    }
    const QString copy = TemplateWorkingCopyName(templateFile);
    TBarcodeRefusals refusals;
    try {
        // A step per placeholder, per copy of the detail row or label and per record.
        const TPooled<TProgressWindow> progress = GetPooledProgressBarHandle(
            TranslateText(QStringLiteral("填充数据")), int(entry.CellTemplateList.size()) + 2 * recordCount(detail));
        struct TCurrent {
            explicit TCurrent(TProgressWindow *w) { fillProgress = w; }
            ~TCurrent() { fillProgress = nullptr; }
        } current(progress.get());
        FillTemplateSheet(editor->Sheet(editor->ActiveSheet()), master, detail, entry, &refusals);
        // Totals and line amounts the fill can compute itself are stored with their formulas,
        // for the programs that read stored results instead of calculating.
        editor->StoreComputedResults();
    } catch (const EAppError &e) {
        ShowPlainMessage(copy + LineSeparator + e.message());
        return false;
    }
    if (!refusals.IsEmpty()) {
        QStringList parts;
        if (!refusals.Unencodable.isEmpty())
            parts << TranslateText(QStringLiteral("以下内容含有 Code 39 条码不能表示的字符，没有生成条码：")) +
                         LineSeparator + refusals.Unencodable.join(LineSeparator);
        if (!refusals.TooNarrow.isEmpty())
            parts << TranslateText(QStringLiteral("以下内容太长，条码放在所在单元格区域内窄条不足 0.19 毫米，打印后无法扫描，没有生成条码：")) +
                         LineSeparator + refusals.TooNarrow.join(LineSeparator);
        ShowPlainMessage(parts.join(LineSeparator + LineSeparator));
    }

    // The result keeps the template's type: a macro-enabled template stays one.
    const QString extension = SpreadsheetExtension(editor->IsMacroEnabled() ? QStringLiteral("xlsm") : QStringLiteral("xls"));
    QString target;
    if (mode == FillModeSave) {
        target = SelectFileToSave(defaultSaveName, extension);
        if (target.isEmpty())
            return false;
    } else {
        // No print automation here: the filled copy goes to the desktop's program, which
        // prints it on the user's command.
        QString name = defaultSaveName.isEmpty() ? QFileInfo(templateFile).completeBaseName() : defaultSaveName;
        RemoveInvalidFileNameChars(name);
        target = QFileInfo(copy).absolutePath() + u'/' + CompleteSaveFileName(name + QStringLiteral("_print"), extension);
    }
    try {
        editor->SaveFile(target);
    } catch (const EAppError &e) {
        ShowFileWriteFailure(target, e);
        return false;
    }
    ShowWrittenFile(target);
    return true;
}
