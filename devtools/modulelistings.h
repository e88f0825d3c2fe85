#pragma once
// Text and row listings of the loaded module metadata for the module inspector.
#include <QString>

class TClientDataSet;
class TModuleMetadata;
struct TModuleClass;
struct TModuleSQLClass;
struct TModuleFieldClass;

QString GetModuleText(const TModuleMetadata &metadata, int moduleNo);
QString GetModuleObjectText(const TModuleClass &module);
QString GetModuleSQLText(const TModuleMetadata &metadata, int moduleNo);
QString GetModuleSQLObjectText(const TModuleSQLClass &sql);
QString GetModuleFieldListText(const TModuleMetadata &metadata, int moduleNo, TClientDataSet &dataSet);
QString GetModuleFieldObjectText(const TModuleFieldClass &field);
void AppendModuleFieldRow(const TModuleFieldClass &field, TClientDataSet &dataSet);
void FillFlagLetters(TClientDataSet &dataSet);
