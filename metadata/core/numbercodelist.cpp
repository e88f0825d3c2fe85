/*
 * Builds and searches number/code lists, keeping both sides as text in table row order. Lookups
 * scan linearly and return the first match, so a later duplicate is never found. TSystemCodeLists
 * routes a system table's module code to the list it feeds and clears all seven lists together.
 */
#include "metadata/core/numbercodelist.h"

#include "metadata/core/metatable.h"

void TNumberCodeList::BuildFromTable(const TMetaTable &table, const QString &stem)
{
    // Cleared first, so a table that lacks a column leaves the list empty rather than stale.
    Clear();
    // Column names come from the stem: "FieldUseType" looks up "FieldUseTypeNo" and
    // "FieldUseTypeCode".
    const int noColumn = table.indexOf(QString(stem + QStringLiteral("No")));
    const int codeColumn = table.indexOf(QString(stem + QStringLiteral("Code")));
    if (noColumn < 0 || codeColumn < 0)
        return;
    for (int r = 0; r < table.rowCount(); ++r) {
        const TMetaTable::TRecord rec = table.record(r);
        Add(RecordValue::text(table.column(noColumn).type, rec.value(noColumn)),
            RecordValue::text(table.column(codeColumn).type, rec.value(codeColumn)));
    }
}

QString TNumberCodeList::CodeOf(int32_t number) const
{
    // Matching is on text, so a stored number text "007" never equals the key "7".
    const QString key = QString::number(number);
    for (const auto &[no, code] : m_items) {
        if (no == key)
            return code;
    }
    return {};
}

int32_t TNumberCodeList::NumberOf(QStringView code) const
{
    for (const auto &[no, c] : m_items) {
        if (c == code)
            return RecordValue::StrToIntZero(no);
    }
    return 0;
}

TNumberCodeList *TSystemCodeLists::ListForModuleCode(QStringView moduleCode)
{
    if (moduleCode == u"frmFieldDataType")
        return &FieldDataTypeList;
    if (moduleCode == u"frmFieldUseType")
        return &FieldUseTypeList;
    if (moduleCode == u"frmControlType")
        return &ControlTypeList;
    if (moduleCode == u"frmOperatorType")
        return &OperatorTypeList;
    if (moduleCode == u"frmProductType")
        return &ProductTypeList;
    if (moduleCode == u"frmMaterialSourceType")
        return &MaterialSourceTypeList;
    if (moduleCode == u"frmTimeUnit")
        return &TimeUnitList;
    return nullptr;
}

void TSystemCodeLists::Clear()
{
    for (TNumberCodeList *l : {&FieldDataTypeList, &FieldUseTypeList, &ControlTypeList, &OperatorTypeList,
                               &ProductTypeList, &MaterialSourceTypeList, &TimeUnitList})
        l->Clear();
}

QString TSystemCodeLists::GetOperatorTypeName(int32_t number) const
{
    // Zero and negative numbers return empty before any scan.
    return number < 1 ? QString() : OperatorTypeList.CodeOf(number);
}
