#pragma once
// The placeholders of spreadsheet templates. A cell whose whole text reads
// "{" + kind digit + ":" + field name + "}" + suffix is filled with data; any other text
// is copied to the output as it stands.
#include <QString>

// The kind digit of a placeholder.
enum class TExcelTemplateType : int {
    Caption = 0,       // the translated field name, a literal text here
    MasterField = 1,   // the master dataset's field with that display label
    DetailRows = 2,    // the detail field, one sheet row per detail record
    RepeatedBlock = 3, // the detail field, once per record in a copy of the used area
    Barcode = 4,       // as RepeatedBlock, with a Code 39 picture over the cell
};

// One placeholder cell of a template (1-based sheet position).
struct TRecordExcelCellTemplate {
    int RowNo = 0;
    int ColumnNo = 0;
    int TemplateTypeNo = 0;
    QString FieldName;
    QString OtherValue; // the suffix appended to the value
    friend bool operator==(const TRecordExcelCellTemplate &, const TRecordExcelCellTemplate &) = default;
};

// Splits a cell text into kind, suffix and field name. An empty field name means the text
// is no placeholder (kind and suffix are then meaningless).
void ParseExcelCellTemplate(const QString &cellText, int &kind, QString &suffix, QString &fieldName);

// The placeholder text the template writers put into a cell: "{n:name}".
QString ExcelPlaceholder(TExcelTemplateType kind, const QString &fieldName);
