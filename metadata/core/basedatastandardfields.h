#pragma once
// The standard fields of base-data modules: the selection check box, the module's own
// key, code and name, the key/code/name triplet that shows another module (also used by
// the order fields), the fields of the stock modules, the material-source views, the
// bill-of-materials and manufacture-process modules, and the common business fields.
//
// Fields copied from a referenced module need that module's fields registered already;
// modules are processed in ascending number. A referenced module that is not registered
// gives no fields (and a null result) rather than fields without a name.
#include "metadata/core/fieldrowset.h"
#include "metadata/core/modulemetadata.h"

#include <QString>
#include <vector>

// All fields of the main table, in their order; the rows are the module's table-1 rows.
bool AddBaseDataStandardFields(TModuleMetadata &md, TModuleClass &module, const TFieldRowSet &rows,
                               const std::vector<int> &mainRows);

struct TTripletOptions {
    bool withKey = true;
    bool withCode = true;
    bool nameEditable = false;
    bool print = true;
    bool nameRequired = false;
    bool codeGrouped = false;
    QString fieldPrefix;
    QString captionPrefix;
};
// Key, code and name fields showing module R; returns the name field (null when R is not
// registered).
TModuleFieldClass *AddReferenceFieldTriplet(TModuleMetadata &md, int32_t moduleNo, int32_t tableNo,
                                            int32_t refModuleNo, int &serialNo, const TTripletOptions &options);
TModuleFieldClass *AddReferenceNameField(TModuleMetadata &md, int32_t moduleNo, int32_t tableNo, int32_t refModuleNo,
                                         int &serialNo, const QString &fieldPrefix, const QString &captionPrefix,
                                         bool nameEditable, bool print, bool nameRequired);
// The full triplet captioned with R's ModuleName; name editable, required and printed.
TModuleFieldClass *AddModuleReferenceFields(TModuleMetadata &md, int32_t moduleNo, int32_t tableNo,
                                            int32_t refModuleNo, int &serialNo, const QString &fieldPrefix);
// A read-only copy of R's main-table column, read through R's key.
TModuleFieldClass *AddReferencedColumn(TModuleMetadata &md, int32_t moduleNo, int32_t tableNo,
                                       const QString &columnName, int32_t refModuleNo, int &serialNo,
                                       const QString &namePrefix = {});
void AddKeyCodeNameFields(TModuleMetadata &md, TModuleClass &module, int32_t tableNo, int &serialNo);
// The per-language copies of the standard name fields that AddKeyCodeNameFields would have
// made, for fields built while the language columns were not known yet (a first start
// whose language table arrives with the account set's system data); each goes right after
// the name field or the copy before it.
void AddMissingLanguageNameFields(TModuleMetadata &md);
void AddInventoryStandardFields(TModuleMetadata &md, TModuleClass &module, int32_t tableNo, int &serialNo);
void AddSKUReferenceFields(TModuleMetadata &md, TModuleClass &module, bool withKey, bool withUniqueCode,
                           int32_t tableNo, int &serialNo);
// The material-source views, the bills of materials and the manufacture processes; false
// when the module is none of them.
bool AddSpecialBaseDataFields(TModuleMetadata &md, TModuleClass &module, int32_t tableNo, int &serialNo);
