#pragma once
// Editing through references with the cache: writing a picked record's key and every
// column that depends on it into an editing row, turning a typed name into a key, building
// a copy of a dataset with one display column per reference, and opening a referenced
// record in its edit screen for viewing.
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/basedatascreens.h"

#include <functional>
#include <vector>

class TReferenceEditing {
public:
    // screens may be null (nothing opens); accessCheck answers the module-right question
    // for a module code (every module allowed when unset).
    TReferenceEditing(TBaseDataCache &cache, TBaseDataScreens *screens,
                      std::function<bool(const QString &moduleCode)> accessCheck = {});

    // Writes the chosen key into the field's key column, the field's own display column and
    // every other display column of the same reference, and the row's price from the
    // referenced module's price field; the row is left in Edit state. True.
    bool ApplyReferenceSelection(TClientDataSet &dataSet, const TModuleFieldClass &field, const QString &keyText,
                                 int32_t refModuleNo);
    // Turns a typed name into the referenced key (after a forced sync). An unknown name of a
    // required field gives the error text and changes nothing; of an optional field it
    // empties the name and nulls the key.
    void ValidateReferenceName(TClientDataSet &dataSet, const TModuleFieldClass &field, const QString &typedName,
                               QString &errorText);
    // The source's columns plus one display column per reference field (typed as the last
    // field of its chain), every row copied and its display columns resolved.
    void BuildDataSetWithDisplayColumns(TClientDataSet &target, TClientDataSet &source,
                                        const TModuleFieldClassArray &fields);
    // The modules whose cached tables that build reads for these fields and finds closed
    // (the ones it will fetch), system modules left out.
    std::vector<int32_t> ClosedDisplayColumnModules(const TModuleFieldClassArray &fields) const;

    // The module's open list screen, made when there is none; raises "System Error:
    // PointToBaseData [ModuleCode:<code>]" when none can be had.
    bool PointToBaseData(int32_t moduleNo);
    // The record's edit screen in view mode ("查看").
    bool OpenBaseDataRecordByKey(int32_t moduleNo, const QString &keyText);
    // Opens the record a reference field of the current row points at; false (nothing
    // opened) for an unregistered field or module, a system module, a refused right, a
    // multi-field key or a null key column.
    bool OpenReferencedRecord(TClientDataSet &dataSet, int32_t moduleNo, int32_t tableNo, const QString &fieldName);

private:
    // The last field of a reference field's chain (the one a display column shows).
    const TModuleFieldClass *displayChainEnd(const TModuleFieldClass &field) const;
    // What a display column of the field shows for a key: a name in the display language
    // where the referenced record has one, as the lists and pickers show it.
    QString displayText(int32_t refModuleNo, const QString &keyText, const TModuleFieldClass &field);

    TBaseDataCache &m_cache;
    TBaseDataScreens *m_screens;
    std::function<bool(const QString &)> m_accessCheck;
};
