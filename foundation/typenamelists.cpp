/*
 * Three number=code lists held as function-local statics, each built empty on first use.
 * TypeListName and TypeListNo look them up in both directions.
 */
#include "foundation/typenamelists.h"

#include "foundation/numberfunctions.h"
#include "foundation/stringlistfunctions.h"

TStringList &FieldDataTypeList()
{
    static TStringList list;
    return list;
}

TStringList &ControlTypeList()
{
    static TStringList list;
    return list;
}

TStringList &OperatorTypeList()
{
    static TStringList list;
    return list;
}

QString TypeListName(const TStringList &list, int number)
{
    // The number is looked up as a name, so 7 finds the item 7=code by the list's own name rule.
    return list.Values(QString::number(number));
}

int TypeListNo(const TStringList &list, const QString &code)
{
    const int index = IndexOfListValue(list, code);
    // The code must match exactly and the first match wins; a name that is not a number gives 0.
    return index < 0 ? 0 : StrToIntZero(list.Names(index));
}

QString GetFieldDataTypeName(int number)
{
    return TypeListName(FieldDataTypeList(), number);
}

int GetFieldDataTypeNo(const QString &code)
{
    return TypeListNo(FieldDataTypeList(), code);
}

QString GetControlTypeName(int number)
{
    return TypeListName(ControlTypeList(), number);
}

int GetControlTypeNo(const QString &code)
{
    return TypeListNo(ControlTypeList(), code);
}

QString GetOperatorTypeName(int number)
{
    return number < 1 ? QString() : TypeListName(OperatorTypeList(), number);
}

int GetOperatorTypeNo(const QString &code)
{
    return TypeListNo(OperatorTypeList(), code);
}
