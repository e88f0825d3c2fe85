// The supply-chain exchange on the stand-in: the own side's order identity and partner order
// number, and the partner side's identity check and received orders.
//
// Partner calls carry the receiving account set's name, the code the sender has in that
// account set's customer or supplier module and the key this server issued for that record
// (partnerkeys.h; it travels with the name). So the partner side answers only for an account
// set of this server, a sending module that has a counterpart here, a code some record of the
// counterpart's partner module holds and that record's key; everything else is refused. The
// packets a partner sends are outside input: their sizes are bounded, only the columns of the
// receiving tables are written (each value bound, converted to its column's type) and never
// the receiving company's own keys, audit state or bookkeeping.
//
// A received order is remembered in the server's own table of receipts (never readable by
// clients) with the sender's identity of the order (its GUID) and the sending module, so that
// a send repeated before the sender stored the number (a lost reply, a retry) updates the
// order made before instead of making a second one.
#include "appserver/appservermethods.h"
#include "appserver/net/requestdigest.h"
#include "appserver/net/callreceipts.h"
#include "appserver/sessions/callerrights.h"
#include "appserver/sessions/partnerkeys.h"

#include "appserver/net/admittedpackets.h"
#include "appserver/orders/ordersave.h"
#include "appserver/sql/sqlitepacket.h"
#include "appserver/accountsets/tablewriter.h"
#include "foundation/packing.h"
#include "metadata/core/moduleroles.h"
#include "metadata/core/moduletypes.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/rpc/partnerlinktext.h"
#include "platform/rpc/rpcerrors.h"

#include <QRegularExpression>
#include <QUuid>
#include <algorithm>

namespace {

// Bounds of what a partner may send in one order.
constexpr qsizetype MaxPackedBytes = 8 * 1024 * 1024;
constexpr int MaxDetailRows = 10000;
constexpr int MaxPacketFields = 512;
constexpr qsizetype MaxGuidLength = 64;
constexpr qsizetype MaxCodeLength = 255;

QString ReceiptTable()
{
    return QStringLiteral("ServerSupplyChainReceipt");
}

void EnsureReceiptTable(TSqliteDatabase &db)
{
    db.Exec(QStringLiteral("create table if not exists %1 (CounterpartModuleNo integer not null,"
                           " OrderNo integer not null, SenderModuleNo integer not null,"
                           " PartnerNo integer not null, GUID text, ConfirmCount integer not null default 0,"
                           " ConfirmDate text, EditDate text not null,"
                           " primary key (CounterpartModuleNo, OrderNo))")
                .arg(TAccountSetSchema::Quoted(ReceiptTable())));
}

bool IsIntegerLike(const TSchemaColumn &column)
{
    switch (SqlitePacket::FieldSpecOf(column.DataType).Type) {
    case TFieldType::Integer:
    case TFieldType::Largeint:
    case TFieldType::Smallint:
    case TFieldType::Word:
    case TFieldType::Byte:
    case TFieldType::Shortint:
    case TFieldType::LongWord:
    case TFieldType::Boolean:
        return true;
    default:
        return false;
    }
}

// The declared length of a text column ("varchar(255)" → 255); 0 when it has none.
qsizetype DeclaredTextLength(const QString &dataType)
{
    static const QRegularExpression re(QStringLiteral("^\\s*n?(var)?char\\s*\\(\\s*([0-9]+)\\s*\\)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(dataType);
    return m.hasMatch() ? m.captured(2).toLongLong() : 0;
}

bool IsTrue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed().toLower();
        return !t.isEmpty() && t != u"0" && t != u"false";
    }
    return v.toLongLong() != 0;
}

// The product type a module's orders carry by its use type: "Goods" for goods modules,
// "Material" for material modules, 0 otherwise.
int32_t UseTypeProductTypeNo(const TModuleMetadata &md, const TModuleClass &module)
{
    if (module.ModuleUseTypeCode == u"Goods")
        return md.CodeLists.GetProductTypeNo(u"Goods");
    if (IsMaterialModule(module))
        return md.CodeLists.GetProductTypeNo(u"Material");
    return 0;
}

// A partner's packet unpacked and read: bounded in size, rows and fields.
void ReadPacket(const TRpcPacket &packet, const char *what, int maxRows, TClientDataSet &ds)
{
    if (!packet || packet->isEmpty())
        throw EServerError(QStringLiteral("The partner's %1 is missing.").arg(QLatin1StringView(what)));
    if (packet->size() > MaxPackedBytes)
        throw EServerError(QStringLiteral("The partner's %1 is larger than %2 bytes.")
                               .arg(QLatin1StringView(what))
                               .arg(MaxPackedBytes));
    try {
        const std::optional<QByteArray> bytes = UnpackedPacket(packet);
        if (!bytes || bytes->isEmpty())
            throw EServerError(QString());
        ds.SetData(*bytes);
    } catch (const std::exception &) {
        throw EServerError(QStringLiteral("The partner's %1 cannot be read.").arg(QLatin1StringView(what)));
    }
    if (ds.FieldCount() > MaxPacketFields)
        throw EServerError(QStringLiteral("The partner's %1 has more than %2 fields.")
                               .arg(QLatin1StringView(what))
                               .arg(MaxPacketFields));
    if (ds.RecordCount() > maxRows)
        throw EServerError(QStringLiteral("The partner's %1 has more than %2 rows.")
                               .arg(QLatin1StringView(what))
                               .arg(maxRows));
}

// The value of a packet field for a column: converted to the column's type, a text no longer
// than the column takes.
QVariant ColumnValue(const TField &field, const TSchemaColumn &column)
{
    QVariant v;
    try {
        v = SqlitePacket::StoredValue(field, column.DataType);
    } catch (const std::exception &) {
        throw EServerError(QStringLiteral("The partner's value of %1 does not fit column %2.")
                               .arg(field.FieldName(), column.Name));
    }
    const qsizetype length = DeclaredTextLength(column.DataType);
    if (length > 0 && v.typeId() == QMetaType::QString && v.toString().size() > length)
        throw EServerError(QStringLiteral("The partner's value of %1 is longer than %2 characters.")
                               .arg(field.FieldName())
                               .arg(length));
    return v;
}

// The header columns a received order takes from the sender's order as they are; everything
// else of the receiving company's bookkeeping is its own.
const QStringList &CopiedMasterColumns()
{
    static const QStringList columns{QStringLiteral("OrderDate"),    QStringLiteral("PlanFinishDate"),
                                     QStringLiteral("Remark"),       QStringLiteral("SumQuantity"),
                                     QStringLiteral("SumAmount"),    QStringLiteral("SumAmountDiscountRate"),
                                     QStringLiteral("ContactPerson"), QStringLiteral("TelephoneNo"),
                                     QStringLiteral("DeliveryAddress")};
    return columns;
}

const QStringList &CopiedDetailColumns()
{
    static const QStringList columns{QStringLiteral("Quantity"),      QStringLiteral("Price"),
                                     QStringLiteral("DiscountRate"),  QStringLiteral("PricePercentage"),
                                     QStringLiteral("Amount"),        QStringLiteral("DetailRemark"),
                                     QStringLiteral("DetailPlanFinishDate")};
    return columns;
}

// A received row's discount as the order screens here read it: the rate is percent off and
// the percentage the part of the price paid, the two adding up to 100, and an edit of the row
// works its amount out from the percentage. The sender's amount was worked out from its
// percentage too, so that decides (kept within 0..100) and the rate is its complement; a row
// sent without a percentage was priced whole. So a sender's row stored with rate 100 beside
// percentage 100 at the full price arrives as 0 and 100, and keeps its amount when edited here.
void SetReceivedDiscount(TColumnValues &row, const TSchemaTable &table, const TField *percentage)
{
    const TSchemaColumn *rateColumn = table.Column(u"DiscountRate");
    const TSchemaColumn *percentageColumn = table.Column(u"PricePercentage");
    if (!rateColumn && !percentageColumn)
        return;
    const TCurrency hundred = TCurrency::fromInt(100);
    TCurrency paid = hundred;
    if (percentage && !percentage->IsNull()) {
        try {
            paid = std::clamp(percentage->AsCurrency(), TCurrency{}, hundred);
        } catch (const std::exception &) {
            throw EServerError(QStringLiteral("The partner's price percentage is no number."));
        }
    }
    if (rateColumn)
        SetValue(row, rateColumn->Name, TCurrency::fromRaw(hundred.raw - paid.raw).toString());
    if (percentageColumn)
        SetValue(row, percentageColumn->Name, paid.toString());
}

// Where a partner's order lands on this server: the account set, the counterpart module, its
// partner module and the record of the sender there.
struct TReceivingSide {
    qint64 AccountSetCode = 0;
    const TModuleClass *Sender = nullptr;      // the sending company's module (same number here)
    const TModuleClass *Counterpart = nullptr; // where its orders land
    const TModuleClass *PartnerModule = nullptr;
    QString PartnerField; // the counterpart header's partner key column
    qint64 KeyHolderNo = 0; // the partner record whose key the call carries; 0: none (refused)
    qint64 PartnerNo = 0; // the key holder when the call's code is its code, else 0
    QString PartnerDatabaseName; // the sender's account-set name the record holds (may be empty)
};

} // namespace

// ---- own side ----

QString TAppServerMethods::InterfaceModuleRecordSaveGUID(qint32 &, qint64 intCode, qint32 intModuleNo,
                                                         qint32 intTableNo, const QString &strKeyFieldValue)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    const TModuleMetadata &md = m_model->Metadata();
    const TModuleClass &module = m_model->Module(intModuleNo);
    const TSchemaTable *table = m_model->Schema().TableOf(md, intModuleNo, intTableNo);
    const TSchemaColumn *guid =
        table && intTableNo == 1 && !module.GUIDField.isEmpty() ? table->Column(module.GUIDField) : nullptr;
    if (!guid)
        throw EServerError(QStringLiteral("Module %1 keeps no GUID in table %2.").arg(intModuleNo).arg(intTableNo));
    // The identity is made for the send that follows an audit or an unaudit of the order.
    if (!CallHasAnyOperationRight(*m_model, db, intModuleNo, {"audit", "unaudit"}))
        throw EServerError(OperationRightRefusal());
    TSqliteTransaction transaction(db);
    TTableWriter writer(db, *table, m_clock.Stamp());
    const std::optional<QVariantList> key = writer.LocatorValues(strKeyFieldValue);
    const std::optional<TColumnValues> row = key ? writer.Find(*key) : std::nullopt;
    if (!row)
        throw EServerError(
            QStringLiteral("Module %1 has no record %2.").arg(intModuleNo).arg(strKeyFieldValue.left(64)));
    const QVariant *stored = ValueOf(*row, guid->Name);
    if (stored && !stored->isNull() && !stored->toString().trimmed().isEmpty())
        return stored->toString();
    const QString made = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    writer.Update(*key, {{guid->Name, made}});
    transaction.Commit();
    return made;
}

bool TAppServerMethods::InterfaceModuleOrder_GetForeignOrderInfo(qint32 &, qint64 intCode, qint32 intModuleNo,
                                                                 qint64 intOrderNo, qint64 &intForeignOrderNo,
                                                                 qint32 &intProductTypeNo)
{
    intForeignOrderNo = 0;
    intProductTypeNo = 0;
    TSqliteDatabase &db = m_store->Database(intCode);
    const TModuleMetadata &md = m_model->Metadata();
    const TModuleClass &module = m_model->Module(intModuleNo);
    const TSchemaTable *table = m_model->Schema().TableOf(md, intModuleNo, 1);
    if (!table || module.ModuleTypeCode != u"Order")
        throw EServerError(QStringLiteral("Module %1 is no order module.").arg(intModuleNo));
    const TTableWriter writer(db, *table, QString());
    if (writer.Locator().size() != 1)
        throw EServerError(QStringLiteral("Module %1 is no order module.").arg(intModuleNo));
    const std::optional<TColumnValues> row = writer.Find({intOrderNo});
    if (!row)
        return false;
    if (const QVariant *no = ValueOf(*row, u"ForeignOrderNo"); no && !no->isNull())
        intForeignOrderNo = no->toLongLong();
    // The product type the module's orders carry: fixed by the counterpart table, else by
    // the module's use type (a goods sale order is no material one).
    int32_t productType = UseTypeProductTypeNo(md, module);
    TModuleClass *counterpart = nullptr;
    GetCounterpartOrderModule(md, module, productType, counterpart);
    intProductTypeNo = productType;
    return true;
}

// ---- the keys this side issues ----

QString TAppServerMethods::InterfaceIssuePartnerKey(qint32 &, qint64 intCode, qint32 intModuleNo, qint64 intPartnerNo)
{
    TSqliteDatabase &db = m_store->Database(intCode);
    // A key lets the partner's server write orders into this account set.
    if (!CallIsAdministrator(*m_model, db))
        throw EServerError(AdministratorOnlyRefusal(QStringLiteral("发放对方密钥")));
    const TModuleMetadata &md = m_model->Metadata();
    const TModuleClass &module = m_model->Module(intModuleNo);
    // Only a record of a module that keeps partners' servers (it names their account set).
    const TSchemaTable *table = m_model->Schema().TableOf(md, intModuleNo, 1);
    const TSchemaColumn *key = table ? table->Column(module.PrimaryKeyField) : nullptr;
    if (!key || module.UserDatabaseNameField.isEmpty() || !table->Column(module.UserDatabaseNameField))
        throw EServerError(QStringLiteral("Module %1 keeps no partner companies.").arg(intModuleNo));
    TSqliteTransaction transaction(db);
    TSqliteStatement find = db.Prepare(QStringLiteral("select 1 from %1 where %2 = ?")
                                           .arg(TAccountSetSchema::Quoted(table->Name),
                                                TAccountSetSchema::Quoted(key->Name)));
    find.Bind(1, intPartnerNo);
    if (!find.Step())
        throw EServerError(QStringLiteral("Module %1 has no record %2.").arg(intModuleNo).arg(intPartnerNo));
    const QString issued = PartnerKeys::NewKey();
    PartnerKeys::Store(db, intModuleNo, intPartnerNo, PartnerKeys::Hash(issued), m_clock.Stamp());
    transaction.Commit();
    return issued;
}

// ---- partner side ----

namespace {

// The receiving side of a partner call; nullopt when this server's modules have nothing that
// answers it (a module without counterpart, a counterpart without partner module). Then the
// key decides, before anything else is looked up: an account set this server does not have or
// a key no record of the partner module holds leaves KeyHolderNo 0, and the caller refuses the
// two alike, so a caller without a key learns neither which account sets nor which codes exist.
// The code the call gives (when it gives one) is compared with the key holder's code only.
std::optional<TReceivingSide> FindReceivingSide(TAccountSetRegistry &registry, TAccountSetStore &store,
                                                const TAccountSetModel &model, const TPartnerLinkText &link,
                                                qint32 senderModuleNo, const QString *myCode,
                                                qint32 productTypeNo)
{
    const TModuleMetadata &md = model.Metadata();
    TReceivingSide side;
    side.Sender = md.Modules.GetModuleByNo(senderModuleNo);
    if (!side.Sender)
        return std::nullopt;
    // The product type: fixed for the purchase modules; for the sale modules the sender's
    // value when it names goods or materials, else the sending module's use type.
    int32_t productType = productTypeNo;
    const QString typeCode = md.CodeLists.GetProductTypeCode(productType);
    if (typeCode != u"Goods" && typeCode != u"Material")
        productType = UseTypeProductTypeNo(md, *side.Sender);
    TModuleClass *counterpart = nullptr;
    if (!GetCounterpartOrderModule(md, *side.Sender, productType, counterpart))
        return std::nullopt;
    side.Counterpart = counterpart;
    TModuleFieldClass *partnerField = nullptr;
    TModuleClass *partnerModule = nullptr;
    bool customerSide = false;
    if (!GetPartnerFieldModule(md, *counterpart, partnerField, partnerModule, customerSide, side.PartnerField) ||
        !partnerModule)
        return std::nullopt;
    side.PartnerModule = partnerModule;

    const QString &accountSetName = link.AccountSetName;
    if (accountSetName.trimmed().isEmpty() || accountSetName.size() > TAccountSetRegistry::MaxNameLength)
        return side;
    const std::optional<TAccountSet> set = registry.FindByName(accountSetName);
    if (!set)
        return side;
    TSqliteDatabase &db = store.Database(set->code);
    side.KeyHolderNo = PartnerKeys::Holder(db, partnerModule->ModuleNo, link.Key);
    if (side.KeyHolderNo <= 0)
        return side;
    side.AccountSetCode = set->code;
    if (!myCode)
        return side;
    const QString code = myCode->trimmed();
    const TSchemaTable *partners = model.Schema().TableOf(md, partnerModule->ModuleNo, 1);
    const TSchemaColumn *codeColumn =
        partners ? partners->Column(GetPrimaryCodeOrNameField(*partnerModule)) : nullptr;
    const TSchemaColumn *keyColumn = partners ? partners->Column(partnerModule->PrimaryKeyField) : nullptr;
    if (code.isEmpty() || code.size() > MaxCodeLength || !codeColumn || !keyColumn)
        return side;
    const TSchemaColumn *nameColumn = partnerModule->UserDatabaseNameField.isEmpty()
                                          ? nullptr
                                          : partners->Column(partnerModule->UserDatabaseNameField);
    TSqliteStatement find =
        db.Prepare(QStringLiteral("select %1, %2 from %3 where %4 = ?")
                       .arg(TAccountSetSchema::Quoted(codeColumn->Name),
                            nameColumn ? TAccountSetSchema::Quoted(nameColumn->Name) : QStringLiteral("null"),
                            TAccountSetSchema::Quoted(partners->Name), TAccountSetSchema::Quoted(keyColumn->Name)));
    find.Bind(1, side.KeyHolderNo);
    if (find.Step() && !find.IsNull(0) && find.Text(0).trimmed() == code) {
        side.PartnerNo = side.KeyHolderNo;
        side.PartnerDatabaseName = find.IsNull(1) ? QString() : find.Text(1).trimmed();
    }
    return side;
}

// The side of a call that names a code: nullopt when nothing here answers it; refused without
// the key of a record of the partner module.
std::optional<TReceivingSide> KeyedReceivingSide(TAccountSetRegistry &registry, TAccountSetStore &store,
                                                 const TAccountSetModel &model, const TPartnerLinkText &link,
                                                 qint32 senderModuleNo, const QString &myCode, qint32 productTypeNo)
{
    std::optional<TReceivingSide> side =
        FindReceivingSide(registry, store, model, link, senderModuleNo, &myCode, productTypeNo);
    if (side && side->KeyHolderNo <= 0)
        PartnerKeys::Refuse();
    return side;
}

} // namespace

bool TAppServerMethods::InterfaceCheck_MyCodeInForeignSystem(qint32 &, const QString &strUserDatabaseName,
                                                             const QString &strMyCodeInForeignSystem,
                                                             qint32 intForeignModuleNo)
{
    const int32_t anyType = 0;
    const std::optional<TReceivingSide> side =
        KeyedReceivingSide(m_registry, *m_store, *m_model, SplitPartnerLinkText(strUserDatabaseName),
                           intForeignModuleNo, strMyCodeInForeignSystem, anyType);
    return side && side->PartnerNo > 0;
}

bool TAppServerMethods::InterfaceSupplyChain_SaveToForeignOrder(
    qint32 &, const QString &strUserDatabaseName, const QString &strMyCodeInForeignSystem, qint32 intForeignModuleNo,
    const TRpcPacket &oleMainData, const TRpcPacket &oleDetailData, qint64 &intFirstParentOrderNo,
    const QString &strGUID, qint32 intProductTypeNo)
{
    // The key is checked before a byte of the packets is unpacked (a call without a log-in has
    // none unpacked for it beforehand).
    const std::optional<TReceivingSide> found =
        KeyedReceivingSide(m_registry, *m_store, *m_model, SplitPartnerLinkText(strUserDatabaseName),
                           intForeignModuleNo, strMyCodeInForeignSystem, intProductTypeNo);
    if (!found || found->PartnerNo <= 0)
        return false;
    const TReceivingSide &side = *found;
    const QString guid = strGUID.trimmed();
    if (guid.size() > MaxGuidLength)
        return false;
    // Without the partner's number or an identity a repeated send could not be told from a
    // new order.
    if (intFirstParentOrderNo <= 0 && guid.isEmpty())
        return false;

    const TModuleMetadata &md = m_model->Metadata();
    const TModuleClass &counterpart = *side.Counterpart;
    const int32_t counterpartNo = counterpart.ModuleNo;
    const TSchemaTable *masterTable = m_model->Schema().TableOf(md, counterpartNo, 1);
    const TSchemaTable *detailTable = m_model->Schema().TableOf(md, counterpartNo, 2);
    if (!masterTable || !detailTable)
        return false;
    const TSchemaColumn *keyColumn = masterTable->Column(counterpart.PrimaryKeyField.section(u',', 0, 0));
    const TSchemaColumn *partnerColumn = masterTable->Column(side.PartnerField);
    const QString refName =
        counterpart.DetailTableRefKeyField.isEmpty() ? QStringLiteral("OrderNo") : counterpart.DetailTableRefKeyField;
    const TSchemaColumn *refColumn = detailTable->Column(refName);
    const TSchemaColumn *serialColumn = detailTable->Column(u"SerialNo");
    if (!keyColumn || !partnerColumn || !refColumn || !serialColumn)
        return false;

    TClientDataSet master, detail;
    ReadPacket(oleMainData, "order header", 1, master);
    ReadPacket(oleDetailData, "order detail", MaxDetailRows, detail);
    master.First();
    if (master.Eof())
        throw EServerError(QStringLiteral("The partner's order header has no row."));
    const TModuleClass &sender = *side.Sender;
    const TField *senderNo = master.FindField(sender.PrimaryKeyField.section(u',', 0, 0));
    if (!senderNo || senderNo->IsNull())
        throw EServerError(QStringLiteral("The partner's order header has no order number."));
    qint64 senderOrderNo = 0;
    try {
        senderOrderNo = senderNo->AsLargeInt();
    } catch (const std::exception &) {
        throw EServerError(QStringLiteral("The partner's order number is no number."));
    }
    const TField *senderAudit = sender.AuditFlagField.isEmpty() ? nullptr : master.FindField(sender.AuditFlagField);

    TSqliteDatabase &db = m_store->Database(side.AccountSetCode);
    const QString stamp = m_clock.Stamp();
    EnsureReceiptTable(db);
    TOrderSave::EnsureTables(db);
    TSqliteTransaction transaction(db);
    TTableWriter orders(db, *masterTable, stamp);

    // The order to update: the one the partner's number names, else the one made before for
    // the same identity; either must be an order received from this sender.
    qint64 orderNo = 0;
    if (intFirstParentOrderNo > 0) {
        orderNo = intFirstParentOrderNo;
    } else {
        TSqliteStatement before =
            db.Prepare(QStringLiteral("select OrderNo from %1 where CounterpartModuleNo = ? and SenderModuleNo = ?"
                                      " and PartnerNo = ? and GUID = ? order by OrderNo desc limit 1")
                           .arg(TAccountSetSchema::Quoted(ReceiptTable())));
        before.Bind(1, qint64(counterpartNo)).Bind(2, qint64(sender.ModuleNo)).Bind(3, side.PartnerNo).Bind(4, guid);
        if (before.Step())
            orderNo = before.Int64(0);
    }
    std::optional<TColumnValues> stored;
    if (orderNo > 0) {
        stored = orders.Find({orderNo});
        if (!stored) {
            if (intFirstParentOrderNo > 0)
                return false; // the number names no order here (removed, or never sent)
            orderNo = 0;      // made before and removed since: received anew
        }
    }
    if (stored) {
        const QVariant *owner = ValueOf(*stored, partnerColumn->Name);
        if (!owner || owner->toLongLong() != side.PartnerNo)
            return false; // another partner's order
        if (!counterpart.AuditFlagField.isEmpty()) {
            const QVariant *audited = ValueOf(*stored, counterpart.AuditFlagField);
            if (audited && IsTrue(*audited))
                return false; // audited here: changes are no longer taken
        }
    }

    // ---- the header ----
    TColumnValues header;
    for (const QString &name : CopiedMasterColumns()) {
        const TSchemaColumn *column = masterTable->Column(name);
        const TField *field = column ? master.FindField(name) : nullptr;
        if (field)
            header.emplace_back(column->Name, ColumnValue(*field, *column));
    }
    if (const TSchemaColumn *c = masterTable->Column(u"ForeignOrderNo"))
        header.emplace_back(c->Name, senderOrderNo);
    if (const TSchemaColumn *c = masterTable->Column(u"ForeignAuditFlag"))
        header.emplace_back(c->Name, qint64(senderAudit && !senderAudit->IsNull() && senderAudit->AsBoolean()));
    if (const TSchemaColumn *c = counterpart.UserDatabaseNameField.isEmpty()
                                     ? nullptr
                                     : masterTable->Column(counterpart.UserDatabaseNameField);
        c && !side.PartnerDatabaseName.isEmpty())
        header.emplace_back(c->Name, side.PartnerDatabaseName);
    if (stored) {
        orders.Update({orderNo}, header);
    } else {
        orderNo = TOrderSave::NextOrderNo(db, m_clock, *masterTable, keyColumn->Name, counterpartNo);
        SetValue(header, keyColumn->Name, orderNo);
        SetValue(header, partnerColumn->Name, side.PartnerNo);
        if (!ValueOf(header, u"OrderDate"))
            if (const TSchemaColumn *c = masterTable->Column(u"OrderDate"))
                header.emplace_back(c->Name, m_clock.Now().date().toString(QStringLiteral("yyyy-MM-dd")));
        // The receiving company's own keys, flags and counts start at 0.
        for (const TSchemaColumn &c : masterTable->Columns) {
            if (!ValueOf(header, c.Name) && IsIntegerLike(c))
                header.emplace_back(c.Name, qint64(0));
        }
        orders.Insert(header);
    }

    // ---- the detail rows: replaced by what was sent ----
    TTableWriter rows(db, *detailTable, stamp);
    {
        std::vector<qint64> serials;
        TSqliteStatement old = db.Prepare(QStringLiteral("select %1 from %2 where %3 = ?")
                                              .arg(TAccountSetSchema::Quoted(serialColumn->Name),
                                                   TAccountSetSchema::Quoted(detailTable->Name),
                                                   TAccountSetSchema::Quoted(refColumn->Name)));
        old.Bind(1, orderNo);
        while (old.Step())
            serials.push_back(old.Int64(0));
        for (const qint64 s : serials)
            rows.Delete({orderNo, s});
    }
    // Which packet field feeds which column: the copied values as they are, and each of the
    // sender's own texts (codes and names of goods, colours, sizes, materials) into the
    // column "Foreign" + its name.
    std::vector<std::pair<const TField *, const TSchemaColumn *>> feeds;
    for (const QString &name : CopiedDetailColumns()) {
        const TSchemaColumn *column = detailTable->Column(name);
        if (const TField *field = column ? detail.FindField(name) : nullptr)
            feeds.emplace_back(field, column);
    }
    for (const TSchemaColumn &column : detailTable->Columns) {
        if (!column.Name.startsWith(u"Foreign", Qt::CaseInsensitive) || column.Name.size() <= 7)
            continue;
        if (const TField *field = detail.FindField(QStringView(column.Name).mid(7)))
            feeds.emplace_back(field, &column);
    }
    const TField *sentPercentage = detail.FindField(QStringLiteral("PricePercentage"));
    qint64 serial = 0;
    for (detail.First(); !detail.Eof(); detail.Next()) {
        TColumnValues row;
        row.emplace_back(refColumn->Name, orderNo);
        row.emplace_back(serialColumn->Name, ++serial);
        for (const auto &[field, column] : feeds)
            row.emplace_back(column->Name, ColumnValue(*field, *column));
        SetReceivedDiscount(row, *detailTable, sentPercentage);
        // The receiving company's own keys (goods, colour, size, material...) are 0 until the
        // order is mapped to its records; its other flags and counts start at 0 as well.
        for (const TSchemaColumn &c : detailTable->Columns) {
            if (!ValueOf(row, c.Name) && IsIntegerLike(c) &&
                c.Name.compare(TAccountSetSchema::EditDateColumn(), Qt::CaseInsensitive) != 0)
                row.emplace_back(c.Name, qint64(0));
        }
        rows.Insert(row);
    }

    db.Run(QStringLiteral("insert into %1 (CounterpartModuleNo, OrderNo, SenderModuleNo, PartnerNo, GUID, EditDate)"
                          " values (?, ?, ?, ?, ?, ?) on conflict (CounterpartModuleNo, OrderNo) do update set"
                          " SenderModuleNo = excluded.SenderModuleNo, PartnerNo = excluded.PartnerNo,"
                          " GUID = coalesce(nullif(excluded.GUID, ''), GUID), EditDate = excluded.EditDate")
               .arg(TAccountSetSchema::Quoted(ReceiptTable())),
           {qint64(counterpartNo), orderNo, qint64(sender.ModuleNo), side.PartnerNo, guid, stamp});
    transaction.Commit();
    intFirstParentOrderNo = orderNo;
    return true;
}

bool TAppServerMethods::InterfaceSupplyChain_SaveToForeignOrder_Confirm(qint32 &, const QString &strUserDatabaseName,
                                                                        qint32 intForeignModuleNo, qint64 intOrderNo)
{
    if (intOrderNo <= 0)
        return false;
    // Either counterpart of a sale module may hold the order: each is asked. The key must be
    // one issued for a record of the partner module of at least one of them.
    std::vector<TReceivingSide> sides;
    bool answered = false;
    const TModuleMetadata &md = m_model->Metadata();
    const TPartnerLinkText link = SplitPartnerLinkText(strUserDatabaseName);
    for (const char16_t *type : {u"Goods", u"Material"}) {
        const std::optional<TReceivingSide> side =
            FindReceivingSide(m_registry, *m_store, *m_model, link, intForeignModuleNo, nullptr,
                              md.CodeLists.GetProductTypeNo(QStringView(type)));
        if (!side)
            continue;
        answered = true;
        if (side->KeyHolderNo > 0)
            sides.push_back(*side);
    }
    if (!answered)
        return false;
    if (sides.empty())
        PartnerKeys::Refuse();
    bool confirmed = false;
    for (const TReceivingSide &keyed : sides) {
        const TReceivingSide *side = &keyed;
        TSqliteDatabase &db = m_store->Database(side->AccountSetCode);
        EnsureReceiptTable(db);
        // Only an order received from the key's holder.
        {
            TSqliteStatement sender = db.Prepare(
                QStringLiteral("select 1 from %1 where CounterpartModuleNo = ? and OrderNo = ? and"
                               " SenderModuleNo = ? and PartnerNo = ?")
                    .arg(TAccountSetSchema::Quoted(ReceiptTable())));
            sender.Bind(1, qint64(side->Counterpart->ModuleNo))
                .Bind(2, intOrderNo)
                .Bind(3, qint64(intForeignModuleNo))
                .Bind(4, side->KeyHolderNo);
            if (!sender.Step())
                continue;
        }
        // Each confirmation is counted once: a resend of the same request (a lost answer) is
        // answered from the receipt of the first.
        TRequestDigest request;
        request.AddText(QStringLiteral("InterfaceSupplyChain_SaveToForeignOrder_Confirm"));
        request.AddText(strUserDatabaseName);
        request.AddNumber(intForeignModuleNo);
        request.AddNumber(intOrderNo);
        const TCallReceipts::TOutcome outcome = TCallReceipts::Run(
            db, m_clock, QStringLiteral("InterfaceSupplyChain_SaveToForeignOrder_Confirm"), request.Result(), [&] {
                db.Run(QStringLiteral("update %1 set ConfirmCount = ConfirmCount + 1, ConfirmDate = ?"
                                      " where CounterpartModuleNo = ? and OrderNo = ? and SenderModuleNo = ?")
                           .arg(TAccountSetSchema::Quoted(ReceiptTable())),
                       {m_clock.Stamp(), qint64(side->Counterpart->ModuleNo), intOrderNo,
                        qint64(intForeignModuleNo)});
                const bool applied = db.Changes() > 0;
                return TCallReceipts::TReply{{applied}, applied, {}};
            });
        if (!outcome.Values.isEmpty() && outcome.Values.front().toBool()) {
            confirmed = true;
            break;
        }
    }
    return confirmed;
}
