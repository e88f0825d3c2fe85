#include "shell/excel/exceltemplatewriter.h"

#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/modulemetadata.h"
#include "platform/errors.h"
#include "platform/spreadsheet/xlsxwriter.h"
#include "shell/excel/excelfiles.h"
#include "shell/excel/excelplaceholder.h"
#include "shell/shelltext.h"

#include <cmath>
#include <functional>

namespace {

constexpr int GridColumns = 120;

void setPageMargins(TWorksheet &sheet)
{
    TPageSetup &p = sheet.PageSetup;
    p.HasMargins = true;
    p.Left = 8;
    p.Right = 1;
    p.Top = 5;
    p.Bottom = 8;
    p.Header = 1;
    p.Footer = 4;
}

// Merges the cells of one row from column first to last and writes the text into the first.
void mergedText(TWorksheet &sheet, int row, int first, int last, const QString &text,
                const std::function<void(TCellStyle &)> &style)
{
    const TCellRange range{row, first, row, last};
    sheet.MergeCells(range);
    sheet.UpdateStyle(range, style);
    sheet.SetText(row, first, text);
}

struct TMasterLayout {
    int FieldWidth = 0;    // columns of one field
    int CaptionWidth = 0;  // of which the caption takes
    int FieldsPerRow = 0;
};

TMasterLayout GetTemplateFieldColumns(bool narrow)
{
    TMasterLayout l;
    l.FieldWidth = narrow ? 15 : 30;
    l.CaptionWidth = int(l.FieldWidth * 0.4);
    l.FieldsPerRow = narrow ? 1 : 2;
    return l;
}

// Lays the printable fields of table 1 out from the start row; returns the last row used
// (the row before the start when there is none).
int WriteMasterTemplateFields(TWorksheet &sheet, const TModuleMetadata &md, int moduleNo, int startRow, bool narrow)
{
    const TMasterLayout l = GetTemplateFieldColumns(narrow);
    int row = startRow;
    int placed = 0;
    bool any = false;
    for (const TModuleFieldClass *f : md.Fields.TableFields(moduleNo, 1)) {
        if (!f->PrintFlag)
            continue;
        if (placed == l.FieldsPerRow) {
            ++row;
            placed = 0;
        }
        const int first = placed * l.FieldWidth + 1;
        mergedText(sheet, row, first, first + l.CaptionWidth - 1,
                   ExcelPlaceholder(TExcelTemplateType::Caption, f->FieldCaption) + u':', [](TCellStyle &s) {
                       s.WrapText = true;
                       s.Horizontal = THorizontalAlignment::Right;
                   });
        const bool integer = IsIntegerDataType(*f);
        mergedText(sheet, row, first + l.CaptionWidth, first + l.FieldWidth - 1,
                   ExcelPlaceholder(TExcelTemplateType::MasterField, f->FieldCaption), [integer](TCellStyle &s) {
                       if (!integer)
                           s.NumberFormat = QStringLiteral("@");
                       s.Horizontal = THorizontalAlignment::Left;
                       s.Bold = true;
                   });
        ++placed;
        any = true;
    }
    return any ? row : startRow - 1;
}

struct TDetailTemplateField {
    QString Caption;
    int Width = 0;      // ColumnWidth div 10
    QString SumCaption; // the caption when the field is summed
    QString Format;     // the number format of its detail and totals cells
};

// A detail column of a number type gets a number format of its decimals (the writer's empty
// format is General), so that the values the fill writes stay numbers that a total the user
// adds below can add; every other column is text ("@"), so codes keep their leading zeros.
// 64-bit integers stay text too: a spreadsheet number holds 15 digits.
QString detailCellFormat(const TModuleFieldClass &f)
{
    if (IsIntegerDataType(f))
        return QStringLiteral("0");
    const QString &t = f.FieldDataTypeCode;
    if (t == u"numeric(18,1)")
        return QStringLiteral("0.0");
    if (t == u"numeric(18,2)" || t == u"numeric(4,2)")
        return QStringLiteral("0.00");
    if (t == u"numeric(18,3)")
        return QStringLiteral("0.000");
    if (t == u"numeric(22,16)")
        return QString(); // General: as many decimals as the value has
    return QStringLiteral("@");
}

std::vector<TDetailTemplateField> CollectDetailTemplateFields(const TModuleMetadata &md, int moduleNo)
{
    std::vector<TDetailTemplateField> fields;
    for (const TModuleFieldClass *f : md.Fields.TableFields(moduleNo, 2))
        if (f->PrintFlag)
            fields.push_back(
                {f->FieldCaption, f->ColumnWidth / 10, f->SumFlag ? f->FieldCaption : QString(), detailCellFormat(*f)});
    return fields;
}

void WriteDetailTemplateFields(TWorksheet &sheet, const std::vector<TDetailTemplateField> &fields, int row,
                               bool narrow)
{
    int c = 0;
    for (const TDetailTemplateField &f : fields) {
        int w = narrow ? int(std::lround(f.Width * 0.6)) : f.Width;
        // A field too narrow for one column still gets one, so its placeholders exist.
        w = std::max(w, 1);
        const int first = c + 1, last = c + w;
        mergedText(sheet, row, first, last, ExcelPlaceholder(TExcelTemplateType::Caption, f.Caption),
                   [](TCellStyle &s) {
                       s.Horizontal = THorizontalAlignment::Center;
                       s.WrapText = true;
                       s.BorderBottom = TBorderWeight::Thin;
                   });
        mergedText(sheet, row + 1, first, last, ExcelPlaceholder(TExcelTemplateType::DetailRows, f.Caption),
                   [&f](TCellStyle &s) {
                       s.NumberFormat = f.Format;
                       s.Horizontal = THorizontalAlignment::Center;
                       s.WrapText = true;
                       s.BorderLeft = s.BorderRight = s.BorderTop = s.BorderBottom = TBorderWeight::Hairline;
                   });
        sheet.UpdateStyle({row + 2, first, row + 2, last}, [](TCellStyle &s) { s.BorderTop = TBorderWeight::Thin; });
        if (!f.SumCaption.isEmpty())
            mergedText(sheet, row + 2, first, last, ExcelPlaceholder(TExcelTemplateType::MasterField, f.SumCaption),
                       [&f](TCellStyle &s) {
                           s.NumberFormat = f.Format;
                           s.Horizontal = THorizontalAlignment::Center;
                           s.WrapText = true;
                           s.Bold = true;
                       });
        c = last;
    }
    sheet.RowHeights[row] = 40;
}

bool saveTemplate(const TWorkbook &book, const QString &fileName)
{
    try {
        WriteXlsxFile(book, fileName);
        return true;
    } catch (const EAppError &e) {
        ShowFileWriteFailure(fileName, e);
        return false;
    }
}

} // namespace

bool CreateExcelTemplate(const TModuleMetadata &md, const TModuleClass &module, const QString &fileName, bool narrow)
{
    const std::vector<TDetailTemplateField> details = CollectDetailTemplateFields(md, module.ModuleNo);
    TWorkbook book;
    TWorksheet &sheet = book.AddSheet(QStringLiteral("Sheet1"));
    setPageMargins(sheet);
    for (int c = 1; c <= GridColumns; ++c)
        sheet.ColumnWidths[c] = 1;

    sheet.RowHeights[1] = 32;
    mergedText(sheet, 1, 1, narrow ? 31 : 60,
               ExcelPlaceholder(TExcelTemplateType::Caption, TranslateText(module.ModuleName)), [](TCellStyle &s) {
                   s.Horizontal = THorizontalAlignment::Center;
                   s.Bold = true;
                   s.FontSize = 24;
                   s.ShrinkToFit = true;
               });
    // Row 2 stays blank; the master part starts on row 3.
    const int lastMasterRow = std::max(WriteMasterTemplateFields(sheet, md, module.ModuleNo, 3, narrow), 2);
    if (!details.empty())
        WriteDetailTemplateFields(sheet, details, lastMasterRow + 2, narrow);
    return saveTemplate(book, fileName);
}

bool CreateGoodsSKUExcelTemplate(const QString &fileName, int kind)
{
    if (kind != GoodsSKULabelKind && kind != GoodsUniqueCodeLabelKind)
        return false;
    const bool sku = kind == GoodsSKULabelKind;
    TWorkbook book;
    TWorksheet &sheet = book.AddSheet(QStringLiteral("Sheet1"));
    setPageMargins(sheet);
    sheet.PageSetup.PaperSize = 70;
    sheet.ColumnWidths[1] = 16;
    sheet.ColumnWidths[2] = 2;
    sheet.ColumnWidths[3] = 16;
    // Row 1 stays blank.
    sheet.SetText(2, 1, ExcelPlaceholder(TExcelTemplateType::RepeatedBlock,
                                         sku ? QStringLiteral("商品编号") : QStringLiteral("SKU")));
    sheet.SetText(2, 3, ExcelPlaceholder(TExcelTemplateType::RepeatedBlock, QStringLiteral("商品名称")));
    const TCellRange barcode{3, 1, 6, 3};
    sheet.MergeCells(barcode);
    sheet.UpdateStyle(barcode, [](TCellStyle &s) { s.Horizontal = THorizontalAlignment::Center; });
    sheet.SetText(3, 1, ExcelPlaceholder(TExcelTemplateType::Barcode,
                                         sku ? QStringLiteral("SKU") : QStringLiteral("唯一码")));
    sheet.SetText(7, 1, ExcelPlaceholder(TExcelTemplateType::RepeatedBlock, QStringLiteral("颜色名称")));
    sheet.SetText(7, 3, ExcelPlaceholder(TExcelTemplateType::RepeatedBlock, QStringLiteral("尺码名称")));
    return saveTemplate(book, fileName);
}
