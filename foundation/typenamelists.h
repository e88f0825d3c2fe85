#pragma once
// The number=code lists of field data types, control types and operator types that the
// module metadata refers to by number. The system-data loading fills them; the routines
// here only read them.
#include "platform/stringlist.h"

#include <QString>

TStringList &FieldDataTypeList(); // from "frmFieldDataType"
TStringList &ControlTypeList();   // from "frmControlType"
TStringList &OperatorTypeList();  // from "frmOperatorType"

// The code of the item named by the number in decimal; "" when absent.
QString GetFieldDataTypeName(int number);
// The number of the first item whose code equals the text exactly; 0 when absent or not a number.
int GetFieldDataTypeNo(const QString &code);
QString GetControlTypeName(int number);
int GetControlTypeNo(const QString &code);
QString GetOperatorTypeName(int number); // "" for numbers below 1
int GetOperatorTypeNo(const QString &code);

// The same look-ups on any number=code list.
QString TypeListName(const TStringList &list, int number);
int TypeListNo(const TStringList &list, const QString &code);
