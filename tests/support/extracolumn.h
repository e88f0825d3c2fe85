#pragma once
// A loaded record copied into a dataset of its own with one text column more (posted and
// merged, so that the next edit is a change of it): what a client that adds a column the
// server never sent would send back.
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"

inline void CopyWithTextColumn(TClientDataSet &loaded, TClientDataSet &copy, const QString &column)
{
    for (const TFieldDef &def : loaded.FieldDefs())
        copy.FieldDefs().Add(def);
    copy.FieldDefs().Add(column, TFieldType::WideString, 255);
    copy.CreateDataSet();
    copy.Append();
    for (int i = 0; i < loaded.FieldCount(); ++i)
        copy.Fields(i).SetAsVariant(loaded.Fields(i).AsVariant());
    copy.Post();
    copy.MergeChangeLog();
}
