/*
 * Turns off change logging and keeps the normalised sort text.
 */
#include "platform/dataset/recordset.h"

TRecordSet::TRecordSet()
{
    SetLogChanges(false);
}

void TRecordSet::SetSort(const QString &sortText)
{
    SetSortText(sortText);
    m_sort = NormaliseSortText(sortText);
}
