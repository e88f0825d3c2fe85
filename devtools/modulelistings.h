#pragma once
// Text and row listings of the loaded module metadata for the module inspector. Every
// listing walks the descriptor classes' field tables in declaration order, so a field added
// to a descriptor shows up here without a change.
#include <QString>
#include <span>

class TClientDataSet;
class TModuleMetadata;
struct TSystemCodeLists;
struct TModuleClass;
struct TModuleSQLClass;
struct TModuleFieldClass;

// The descriptors of every module (number 0 or below) or of one module, joined with CR LF;
// empty for a number that names no module.
QString GetModuleText(const TModuleMetadata &metadata, int moduleNo);
// "Name: value" CR LF for every field that differs from its empty default (integers other
// than 0, true Booleans, non-empty texts, non-empty number arrays joined with ",").
QString GetModuleObjectText(const TModuleClass &module);
// The SQL descriptors of tables 1 and 2 that are registered, joined with CR LF; empty for a
// number below 1 and for a module without SQL.
QString GetModuleSQLText(const TModuleMetadata &metadata, int moduleNo);
// For every field: CR LF, " -------- ", its name, " ", the table number, ": ", " -------- ",
// CR LF, then its value.
QString GetModuleSQLObjectText(const TModuleSQLClass &sql);
// The object text of every field of the module's tables 1 and 2 (every registered field for
// a number below 1), joined with CR LF; the data set, when open, is emptied and gets one row
// per field with its flag letters.
QString GetModuleFieldListText(const TModuleMetadata &metadata, int moduleNo, TClientDataSet &dataSet);
// "{Name:value,Name:value,...}" over every field.
QString GetModuleFieldObjectText(const TModuleFieldClass &field);
// Appends a posted row: the field's values in the same-named columns, and the numbers of its
// data-type, control-type and operator-type codes (0 for a code not listed) in
// "FieldDataTypeNo", "ControlTypeNo" and "OperatorTypeNo".
void AppendModuleFieldRow(const TModuleFieldClass &field, const TSystemCodeLists &codeLists,
                          TClientDataSet &dataSet);
// Writes the letter of every true flag into its X + "Text" column, row by row (views quiet,
// the current row kept); a false flag leaves its column as it was.
void FillFlagLetters(TClientDataSet &dataSet);

// The flags that have a letter, in the order of the grid.
struct TFlagLetter {
    const char *flagField;
    const char16_t *letter;
};
std::span<const TFlagLetter> FlagLetters();
