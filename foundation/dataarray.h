#pragma once
// A snapshot of a dataset as rows of texts, with a hash from field name to column and from
// joined key value to row: the base-data cache keeps one per cached module.
#include "foundation/arraytype.h"
#include "foundation/stringhash.h"

#include <QString>

class TClientDataSet;

class TDataArray {
public:
    TStringHash FieldHash; // field name → column (exact names)
    TStringHash DataHash;  // joined key text → row (the first row of a shared key wins)
    int FieldCount = 0;
    int RecordCount = 0;
    QString KeyField;            // comma list of the key field names
    TStringArray2D DataArray;    // RecordCount rows of FieldCount texts
    TStringArray FieldList;      // field names in dataset order
    TIntegerArray FieldTypeList; // the field type code of each column

    // Takes every record's texts (pending edits are posted first). Each row is hashed under
    // the texts of the key fields joined with ","; an empty key list hashes every row under "".
    void LoadFromDataSetAndHashKey(TClientDataSet &dataSet, const QString &keyField);
    void LoadFromDataSet(TClientDataSet &dataSet);
    // Appends every stored row to the dataset, in row order, posting each.
    void CopyToDataSet(TClientDataSet &dataSet) const;
    // Puts the dataset into Edit state and writes the row's texts into the fields of the same
    // names it has; fields it lacks are skipped.
    void CopyToDataRow(int rowIndex, TClientDataSet &dataSet) const;
    QString FieldValue(int rowIndex, const QString &fieldName) const; // "" for an unknown field
    QString FieldValue(const QString &keyFieldValue, const QString &fieldName) const; // "" for an unknown key
};
