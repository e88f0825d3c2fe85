#pragma once
// Small datasets for the foundation tests: fields from a list, rows from variant lists.
#include "platform/dataset/clientdataset.h"
#include "platform/errors.h"

#include <QVariant>
#include <initializer_list>
#include <vector>

struct TTestField {
    const char *name;
    TFieldType type;
    int size = 0;
};

inline void defineFields(TClientDataSet &ds, std::initializer_list<TTestField> fields)
{
    ds.FieldDefs().Clear();
    for (const TTestField &f : fields)
        ds.FieldDefs().Add(
            QString::fromLatin1(f.name), f.type,
            f.size ? f.size : (f.type == TFieldType::String || f.type == TFieldType::WideString ? 40 : 0));
    ds.CreateDataSet();
}

// Appends one record per row; an invalid QVariant leaves the field null.
inline void appendRows(TClientDataSet &ds, std::initializer_list<std::vector<QVariant>> rows)
{
    for (const std::vector<QVariant> &row : rows) {
        ds.Append();
        for (size_t i = 0; i < row.size(); ++i)
            if (row[i].isValid())
                ds.Fields(int(i)).SetAsVariant(row[i]);
        ds.Post();
    }
}

// The texts of one field over all records, in view order; the cursor is left where it was.
inline QStringList columnTexts(TClientDataSet &ds, const char *field)
{
    QStringList texts;
    const int index = ds.FieldByName(QString::fromLatin1(field)).Index();
    for (int i = 0; i < ds.RecordCount(); ++i)
        texts << ds.TextAt(i, index);
    return texts;
}

// Counts AfterScroll calls while installed.
struct TScrollCounter {
    explicit TScrollCounter(TClientDataSet &ds)
    {
        ds.AfterScroll = [this](TClientDataSet &) { ++count; };
    }
    int count = 0;
};
