#pragma once
// Saving a module's records: a base-data save (the rows as loaded against the rows as
// edited: rows gone are deleted, rows new are inserted, rows changed are updated) and the
// application of a dataset's change log. Each runs in one transaction: a refusal leaves the
// account set as it was.
//
// Refusals answer an interface-hint number:
//   "SaveHint_EditByOthers"       a row was saved by someone else after it was loaded (its
//                                 stored EditDate is not the one loaded, or the loaded row
//                                 came without the stamp the stored row has)
//   "SaveHint_DataNotFound"       a row to change is no longer there
//   "SaveHint_UseByAnotherRecord" a unique column's value, or a new row's key, is held by
//                                 another record (whose key is named)
//   "SaveHint_RequiredFieldIsEmpty" a key is missing and cannot be numbered
//   "DeleteHint_UsedByAnotherRecord" a row to remove is used elsewhere
//   "SaveHint_ParentTypeCanNotBeSubTypeOfItself" a category's parents, as saved, lead back
//                                 to the category itself
//   "RightHint_NoOperationRight"  the call's session employee lacks the operation right of the
//                                 module for a row added ("add"), changed ("edit") or removed
//                                 ("delete"); for the rights tables, the rights editor's
//                                 module right (callerrights.h)
// For an employee who may not see the finance figures, a changed row keeps its stored
// figures: he was sent them empty, so what he sends back for them is not his to write.
// A new row's missing single integer key is numbered by the server. An employee's login
// password (any secret column) is written only when the edited row carries a non-empty one
// (rows are never loaded with it, so an empty value keeps the stored password), and is
// stored as its salted hash (platform/passwordhash.h).
#include "appserver/accountsets/accountsetmodel.h"
#include "appserver/sql/sqlitedatabase.h"

#include <QByteArray>
#include <QString>
#include <optional>

struct TSaveOutcome {
    qint32 HintNo = 0;          // 0 saved
    QString KeyText;            // the saved record's key (unchanged after a refusal)
    QString AnotherKeyText;     // the other record of a uniqueness refusal
    int32_t UseModuleNo = 0;    // the module that uses a row that was to be removed
    QString UsedKeyText;        // the record of that module that uses it
    QString RemovedKeyText;     // the row that was to be removed
};

class TBaseDataSave {
public:
    TBaseDataSave(const TAccountSetModel &model, TSqliteDatabase &db, QString stamp)
        : m_model(model), m_db(db), m_stamp(std::move(stamp))
    {
    }

    // Saves the rows of table 1 of a module: original is the as-loaded data packet (empty or
    // Null for a new record), data the rows as edited (both unpacked).
    TSaveOutcome Save(int32_t moduleNo, const std::optional<QByteArray> &original, const QByteArray &data,
                      const QString &keyText);
    // The same inside the caller's transaction, which the caller commits or, after a refusal,
    // rolls back (what was written before the refusal is still there until then).
    // The rows' rights are those of rightsModuleNo (0: the module itself): a goods record's SKU
    // rows are written under the goods' rights.
    TSaveOutcome SaveInTransaction(int32_t moduleNo, const std::optional<QByteArray> &original,
                                   const QByteArray &data, const QString &keyText, int32_t rightsModuleNo = 0);
    // Applies a delta packet (unpacked) to table tableNo of the module.
    TSaveOutcome ApplyDelta(int32_t moduleNo, int32_t tableNo, const QByteArray &delta);

private:
    const TAccountSetModel &m_model;
    TSqliteDatabase &m_db;
    QString m_stamp;
};
