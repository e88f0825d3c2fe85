#pragma once
// Orders received from partner companies: their partner colours, sizes, goods and
// materials mapped to this company's own records through the partner mapping modules, and
// the partner's account-set name kept on its customer or supplier record.
//
// A mapping module is a base-data module keyed by two fields, the partner's number first
// and the own record's number second; it keeps the partner's code of the record (and its
// name where the two differ). A received detail row carries the partner's value in the
// field "Foreign" + the own display field; its own key is filled here while it is 0. A
// value is asked about once: the user saves a mapping record, later orders find it.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class TAppContext;
class TClientDataSet;
class TModuleClass;
class TModuleMetadata;

// One mapping module used for a received order, for one mapping run.
struct TSupplyChainMappingClass {
    const TModuleClass *ModuleProperty = nullptr;
    // The detail's key field of the own record (for example "ColorNo").
    QString KeyField;
    // The detail's field that shows the own record's code or name (for example "ColorName").
    QString UniqueField;
    // "Foreign" + UniqueField: where the partner's code or name arrives.
    QString ForeignKeyField;
    // "Foreign" + the referenced module's name field when UniqueField is not that field,
    // else empty (the partner's name of a goods or material row).
    QString ForeignNameField;
    // What this run learned: own key + "=" + partner value, so a value is asked once.
    QStringList Learned;
};
using TPartnerMappingList = std::vector<TSupplyChainMappingClass>;

// The mapping-module codes of an order module, in mapping order: supplier side goods
// modules map goods, colours and sizes; supplier side material modules map materials;
// customer side modules map goods, colours and sizes; others nothing.
void ListPartnerMappingModules(const TModuleClass &module, QStringList &codes);

// One mapping per mapping module for the table's fields, the mapping modules' caches
// brought up to date. False when any module is missing, refers to something other than
// goods, materials, colours or sizes, or when the table lacks its display field; nothing
// is mapped then. An order module without mapping modules succeeds with none.
bool BuildPartnerMappings(TAppContext &context, const TModuleClass &module, int tableNo,
                          TPartnerMappingList &mappings);

// The order's partner: the supplier field, else the customer field, and the display text
// of the master's field shown for it. False when the module has no partner field or the
// number is 0.
bool GetOrderPartner(const TModuleMetadata &md, const TModuleClass &module, const TClientDataSet &master,
                     int64_t &partnerNo, QString &partnerText);

// Maps every detail row of a received order (only for modules that receive orders). A
// failed set-up or an order without partner maps nothing and says nothing; otherwise the
// message counts the rows left unmapped ("2【数据】: 未建立映射关系。") and `changed` tells
// whether a row was written.
void MapForeignOrderDetail(TAppContext &context, const TModuleClass &module, TClientDataSet &master,
                           TClientDataSet &detail, QString &message, bool &changed);

// Maps the current detail row with every mapping; rowMessage is not empty when some
// mapping found no own record.
void MapForeignDetailRow(TAppContext &context, const TModuleClass &module, int tableNo, TClientDataSet &detail,
                         QString &rowMessage, bool &changed, const QString &partnerText, int64_t partnerNo,
                         TPartnerMappingList &mappings);

// The own record for a partner value: found in the mapping module (letter case ignored;
// a stored partner name that differs from the received one is updated without asking), or
// the mapping module's add form opened for the user with the partner, its value and name
// preset. An empty value means colour or size 1 and fails for goods and materials.
bool FindOrCreatePartnerMapping(TAppContext &context, const TModuleClass &module, int64_t partnerNo,
                                const QString &partnerText, int &ownKey, const QString &partnerName,
                                const QString &partnerValue, const TModuleClass &mappingModule);

// After a received order is saved: the partner's customer or supplier record takes the
// account-set name the order arrived with, when it holds another one. True when a record
// was saved.
bool EnsurePartnerRecordExists(TAppContext &context, const TModuleClass &module, const TClientDataSet &master);

// Fills the order workflow's MapForeignOrderDetail and EnsurePartnerRecordExists.
void InstallSupplyChainMappingHooks();
