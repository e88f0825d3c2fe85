#pragma once
// The number/code lists built from system tables: one item per row of a table such as
// "frmFieldUseType", pairing the text of its column FieldUseTypeNo with that of
// FieldUseTypeCode (the column stem is the module code without "frm").
#include <QString>
#include <QStringView>
#include <utility>
#include <vector>

class TMetaTable;

class TNumberCodeList {
public:
    void Clear() { m_items.clear(); }
    void Add(const QString &number, const QString &code) { m_items.emplace_back(number, code); }
    int Count() const { return int(m_items.size()); }
    const std::pair<QString, QString> &Item(int i) const { return m_items[size_t(i)]; }

    // Rebuilds the list from the table's stem + "No" and stem + "Code" columns; stays
    // empty when either column is missing.
    void BuildFromTable(const TMetaTable &table, const QString &stem);

    // Code of the first item whose number text is the decimal number; empty when absent.
    QString CodeOf(int32_t number) const;
    // Number of the first item whose code equals the text exactly; 0 when absent or when
    // its number is not a number.
    int32_t NumberOf(QStringView code) const;

private:
    std::vector<std::pair<QString, QString>> m_items;
};

// The lists the metadata reads, each built from the system table named in its comment.
struct TSystemCodeLists {
    TNumberCodeList FieldDataTypeList;      // frmFieldDataType
    TNumberCodeList FieldUseTypeList;       // frmFieldUseType
    TNumberCodeList ControlTypeList;        // frmControlType
    TNumberCodeList OperatorTypeList;       // frmOperatorType
    TNumberCodeList ProductTypeList;        // frmProductType
    TNumberCodeList MaterialSourceTypeList; // frmMaterialSourceType
    TNumberCodeList TimeUnitList;           // frmTimeUnit

    // The list a system table's module code feeds; null for other tables.
    TNumberCodeList *ListForModuleCode(QStringView moduleCode);
    void Clear();

    QString GetFieldDataTypeName(int32_t number) const { return FieldDataTypeList.CodeOf(number); }
    int32_t GetFieldDataTypeNo(QStringView code) const { return FieldDataTypeList.NumberOf(code); }
    QString GetControlTypeName(int32_t number) const { return ControlTypeList.CodeOf(number); }
    int32_t GetControlTypeNo(QStringView code) const { return ControlTypeList.NumberOf(code); }
    // Numbers below 1 have no operator, even when the list names one for them.
    QString GetOperatorTypeName(int32_t number) const;
    int32_t GetOperatorTypeNo(QStringView code) const { return OperatorTypeList.NumberOf(code); }
    int32_t GetFieldUseTypeNo(QStringView code) const { return FieldUseTypeList.NumberOf(code); }
    QString GetFieldUseTypeCode(int32_t number) const { return FieldUseTypeList.CodeOf(number); }
    int32_t GetProductTypeNo(QStringView code) const { return ProductTypeList.NumberOf(code); }
    QString GetProductTypeCode(int32_t number) const { return ProductTypeList.CodeOf(number); }
    int32_t GetMaterialSourceTypeNo(QStringView code) const { return MaterialSourceTypeList.NumberOf(code); }
    QString GetTimeUnitCode(int32_t number) const { return TimeUnitList.CodeOf(number); }
};
