#include "shell/excel/exceltemplatefill.h"

#include "foundation/datasetfunctions.h"
#include "foundation/datefunctions.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/errors.h"
#include "shell/excel/code39barcode.h"
#include "shell/excel/excelfiles.h"
#include "shell/shelltext.h"

#include <QFileInfo>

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

QString GetFieldTextByLabel(const TClientDataSet &ds, const QString &label)
{
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const TField &f = ds.Fields(i);
        if (f.DisplayLabel() != label)
            continue;
        // A finance amount hidden from the employee stays hidden in print.
        if (f.DisplayFormat() == u"******" || f.IsNull())
            return {};
        if (f.DataType() == TFieldType::DateTime)
            return DateTimeToText(f.AsDateTime());
        return f.AsString();
    }
    return {};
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

namespace {

// Walks every record with controls disabled and puts the cursor back where it was.
template <class Fn>
void forEachRecord(TClientDataSet &ds, Fn fn)
{
    const int recNo = ds.RecNo();
    ds.DisableControls();
    try {
        int n = 0;
        for (ds.First(); !ds.Eof(); ds.Next())
            fn(++n);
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

} // namespace

int FillExcelDetailRows(TWorksheet &sheet, TClientDataSet *detail, const TExcelFileProperty &entry,
                        size_t firstKind2Cell)
{
    const auto &cells = entry.CellTemplateList;
    const int h = entry.UsedRowsCount, w = entry.UsedColumnsCount;
    const int r = cells[firstKind2Cell].RowNo;
    const int n = recordCount(detail);
    if (n == 0) {
        // No records: the detail row is left blank rather than showing its placeholders.
        for (size_t i = firstKind2Cell; i < cells.size(); ++i)
            if (cells[i].TemplateTypeNo == int(TExcelTemplateType::DetailRows))
                sheet.SetText(cells[i].RowNo, cells[i].ColumnNo, QString());
        return 0;
    }
    if (n > 1) {
        // Everything below the detail row moves down, then the detail row (with its formats
        // and placeholders) is copied into the room made.
        if (r < h) {
            const TCellRange below{r + 1, 1, h, w};
            const size_t before = sheet.Pictures.size();
            sheet.CopyRange(below, r + n, 1);
            // The block moved: its pictures (a stamp, a signature) leave their old place.
            size_t kept = 0;
            for (size_t i = 0; i < sheet.Pictures.size(); ++i) {
                const TCellRange &p = sheet.Pictures[i].Cells;
                const bool moved = i < before && p.Row1 >= below.Row1 && p.Row2 <= below.Row2 &&
                                   p.Column1 >= below.Column1 && p.Column2 <= below.Column2;
                if (!moved)
                    sheet.Pictures[kept++] = std::move(sheet.Pictures[i]);
            }
            sheet.Pictures.resize(kept);
        }
        for (int k = 1; k < n; ++k)
            sheet.CopyRange({r, 1, r, w}, r + k, 1);
    }
    forEachRecord(*detail, [&](int record) {
        for (size_t i = firstKind2Cell; i < cells.size(); ++i) {
            const TRecordExcelCellTemplate &c = cells[i];
            if (c.TemplateTypeNo == int(TExcelTemplateType::DetailRows))
                sheet.SetText(c.RowNo + record - 1, c.ColumnNo,
                              GetTemplateCellValue(nullptr, detail, c.TemplateTypeNo, c.FieldName) + c.OtherValue);
        }
    });
    return n - 1;
}

void FillExcelRepeatedBlocks(TWorksheet &sheet, TClientDataSet *detail, const TExcelFileProperty &entry)
{
    const auto &cells = entry.CellTemplateList;
    const int h = entry.UsedRowsCount, w = entry.UsedColumnsCount;
    const int n = recordCount(detail);
    const auto isBlockCell = [](const TRecordExcelCellTemplate &c) {
        return c.TemplateTypeNo == int(TExcelTemplateType::RepeatedBlock) ||
               c.TemplateTypeNo == int(TExcelTemplateType::Barcode);
    };
    if (n == 0) {
        // No records: one empty label rather than one showing its placeholders.
        for (const TRecordExcelCellTemplate &c : cells)
            if (isBlockCell(c))
                sheet.SetText(c.RowNo, c.ColumnNo, QString());
        return;
    }
    for (int k = 1; k < n; ++k)
        sheet.CopyRange({1, 1, h, w}, k * h + 1, 1);
    forEachRecord(*detail, [&](int record) {
        for (const TRecordExcelCellTemplate &c : cells) {
            if (!isBlockCell(c))
                continue;
            const int row = (record - 1) * h + c.RowNo;
            const QString text = GetTemplateCellValue(nullptr, detail, c.TemplateTypeNo, c.FieldName) + c.OtherValue;
            if (c.TemplateTypeNo == int(TExcelTemplateType::Barcode))
                InsertBarcodePicture(sheet, row, c.ColumnNo, text);
            sheet.SetText(row, c.ColumnNo, text);
        }
    });
}

void FillTemplateSheet(TWorksheet &sheet, const TClientDataSet *master, TClientDataSet *detail,
                       const TExcelFileProperty &entry)
{
    bool detailDone = false;
    int shift = 0;
    const auto &cells = entry.CellTemplateList;
    for (size_t i = 0; i < cells.size(); ++i) {
        const TRecordExcelCellTemplate &c = cells[i];
        switch (c.TemplateTypeNo) {
        case int(TExcelTemplateType::DetailRows):
            if (!detailDone) {
                shift = FillExcelDetailRows(sheet, detail, entry, i);
                detailDone = true;
            }
            break;
        case int(TExcelTemplateType::RepeatedBlock):
            FillExcelRepeatedBlocks(sheet, detail, entry);
            return;
        default:
            // A barcode cell before any repeated block gets its text alone.
            sheet.SetText(c.RowNo + shift, c.ColumnNo,
                          GetTemplateCellValue(master, detail, c.TemplateTypeNo, c.FieldName) + c.OtherValue);
            break;
        }
    }
}

bool FillExcelTemplate(TClientDataSet *master, TClientDataSet *detail, const QString &templateFile,
                       const QString &defaultSaveName, int mode)
{
    TExcelInstancePtr excel;
    if (!CreateExcelApplication(excel))
        return false;
    excel->DisplayAlerts = false;
    excel->Visible = false;
    struct TQuit {
        TExcelInstance &Excel;
        ~TQuit() { Excel.Quit(); }
    } quit{*excel};

    int index = -1;
    if (!LoadExcelTemplateCached(templateFile, *excel, index))
        return false;
    const TExcelFileProperty entry = ExcelTemplateCache()[size_t(index)];
    TExcelDocumentPtr document = excel->ActiveWorkbook();
    FillTemplateSheet(document->ActiveSheet(), master, detail, entry);

    QString target;
    if (mode == FillModeSave) {
        target = SelectFileToSave(defaultSaveName, QStringLiteral("xls"));
        if (target.isEmpty())
            return false;
    } else if (mode == FillModePrint) {
        // No print automation here: the filled copy goes to the desktop's program, which
        // prints it on the user's command.
        QString name = defaultSaveName.isEmpty() ? QFileInfo(templateFile).completeBaseName() : defaultSaveName;
        RemoveInvalidFileNameChars(name);
        target = QFileInfo(TemplateWorkingCopyName(templateFile)).absolutePath() + u'/' +
                 CompleteSaveFileName(name + QStringLiteral("_print"), SpreadsheetExtension(QStringLiteral("xls")));
    } else {
        return false;
    }
    try {
        document->SaveAs(target);
    } catch (const EAppError &e) {
        ShowPlainMessage(target + LineSeparator + e.message());
        return false;
    }
    ShellOpenFile(target);
    return true;
}
