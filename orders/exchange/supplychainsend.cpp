#include "orders/exchange/supplychainsend.h"

#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/core/moduleroles.h"
#include "metadata/core/moduletypes.h"
#include "orders/screen/baseorderform.h"
#include "orders/screen/orderworkflowhooks.h"
#include "orders/locations/storagelocation.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/rpc/partnerlinktext.h"
#include "server/moduledatacalls.h"
#include "server/servercall.h"
#include "server/supplychaincalls.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/shelltext.h"

// The partner's connection data live in the partner's cached record: the send reads them
// there (after a sync, so an address just corrected is used at once), never from the order.
// The own order keeps the partner's number once the partner has accepted it; until then a
// GUID names the order to the partner, so a send repeated after a lost answer updates the
// partner's order instead of making a second one.

namespace {

const QString OrderNoField = QStringLiteral("OrderNo");
const QString ForeignOrderNoField = QStringLiteral("ForeignOrderNo");
const QString SendFlagField = QStringLiteral("SendOrderInfoAfterAudited");
const QString Crlf = QStringLiteral("\r\n");
// The picture of the retry button of the questions.
constexpr int RetryImage = 28;

QString Bracketed(const QString &text)
{
    return QStringLiteral("【") + text + QStringLiteral("】");
}

// The table-1 field of the module with that field use type; null when the use type is not
// known or no field has it.
TModuleFieldClass *FieldOfUseType(const TAppContext &context, int moduleNo, QStringView useTypeCode)
{
    const int32_t useTypeNo = context.Metadata.CodeLists.GetFieldUseTypeNo(useTypeCode);
    TModuleFieldClass *field = nullptr;
    if (useTypeNo <= 0 || !context.Metadata.Fields.FindModuleFieldByUseTypeNo(moduleNo, 1, useTypeNo, field))
        return nullptr;
    return field;
}

QString CaptionOf(const TModuleFieldClass *field, QStringView fallback)
{
    if (field && !field->FieldCaption.isEmpty())
        return TranslateText(field->FieldCaption);
    return field ? field->FieldName : fallback.toString();
}

const TField *FieldOf(const TClientDataSet &dataSet, const QString &name)
{
    return name.isEmpty() || !dataSet.Active() || dataSet.IsEmpty() ? nullptr : dataSet.FindField(name);
}

QString TextOf(const TClientDataSet &dataSet, const QString &name)
{
    const TField *f = FieldOf(dataSet, name);
    return f && !f->IsNull() ? f->AsString() : QString();
}

// A whole number of the current record; 0 for a missing field, a null or a text that is
// no number.
qint64 NumberOf(const TClientDataSet &dataSet, const QString &name)
{
    const TField *f = FieldOf(dataSet, name);
    if (!f || f->IsNull())
        return 0;
    bool ok = false;
    const qint64 n = f->AsString().trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

bool FlagOf(const TClientDataSet &dataSet, const QString &name)
{
    const TField *f = FieldOf(dataSet, name);
    try {
        return f && !f->IsNull() && f->AsBoolean();
    } catch (const EAppError &) {
        return false; // a value that is no flag does not ask for sending
    }
}

// The partner module and the partner's number of the order; false for a module without a
// partner field or an order without a partner.
bool OrderPartner(TAppContext &context, const TModuleClass &orderModule, const TClientDataSet &master,
                  TModuleClass *&partnerModule, qint64 &partnerNo)
{
    QString partnerField;
    if (!GetPartnerModule(context, orderModule, partnerField, partnerModule))
        return false;
    partnerNo = NumberOf(master, partnerField);
    return partnerNo > 0;
}

// The partner's cached record after a sync, positioned on the partner; null when the
// partner module is not cached or does not hold the partner.
TClientDataSet *LocatePartner(TAppContext &context, const TModuleClass &partnerModule, qint64 partnerNo)
{
    TBaseDataCache *cache = BaseFormCacheOf(context);
    TBaseDataRecordSet *rows = nullptr;
    if (!cache || !cache->LocateCachedRecordRefreshed(partnerModule.ModuleNo, rows, QString::number(partnerNo)) ||
        !rows)
        return nullptr;
    return rows;
}

// Each missing value of the partner's connection data as its own line.
void AppendGap(QString &gaps, const QString &caption)
{
    gaps += Bracketed(caption) + QStringLiteral("：") + Tx(u"为空。") + LineSeparator;
}

// The connection fields of the partner record the cache stands on.
void ReadConnectionOf(const TAppContext &context, const TModuleClass &partnerModule, const TClientDataSet &partner,
                      TPartnerConnection &connection)
{
    connection = TPartnerConnection();
    const int moduleNo = partnerModule.ModuleNo;
    const TModuleFieldClass *address = FieldOfUseType(context, moduleNo, u"UserIp");
    const TModuleFieldClass *port = FieldOfUseType(context, moduleNo, u"UserPortNo");
    const TModuleFieldClass *database = FieldOfUseType(context, moduleNo, u"UserDatabaseName");
    const TModuleFieldClass *myCode = FieldOfUseType(context, moduleNo, u"MyCodeInForeignSystem");

    connection.Address = address ? TextOf(partner, address->FieldName).trimmed() : QString();
    if (connection.Address.isEmpty())
        AppendGap(connection.Gaps, CaptionOf(address, u"UserIp"));
    // An empty port is as missing as a negative one: there is nothing to connect to.
    const TField *portValue = port ? FieldOf(partner, port->FieldName) : nullptr;
    bool portRead = false;
    if (portValue && !portValue->IsNull())
        connection.Port = portValue->AsString().trimmed().toInt(&portRead);
    if (!portRead)
        connection.Port = -1;
    if (connection.Port < 0)
        AppendGap(connection.Gaps, CaptionOf(port, u"UserPortNo"));
    connection.DatabaseName = database ? TextOf(partner, database->FieldName).trimmed() : QString();
    if (connection.DatabaseName.isEmpty())
        AppendGap(connection.Gaps, CaptionOf(database, u"UserDatabaseName"));
    connection.MyCode = myCode ? TextOf(partner, myCode->FieldName).trimmed() : QString();
    if (connection.MyCode.isEmpty())
        AppendGap(connection.Gaps, CaptionOf(myCode, u"MyCodeInForeignSystem"));
    // Not a gap: a partner that issued no key refuses the calls in its own words.
    const TModuleFieldClass *key = FieldOfUseType(context, moduleNo, u"PartnerKey");
    connection.Key = key ? TextOf(partner, key->FieldName).trimmed() : QString();
}

// The counterpart module of the order in the partner's system for the product type (which
// the purchase modules fix themselves); null when there is none.
TModuleClass *CounterpartOf(const TAppContext &context, const TModuleClass &orderModule, int32_t &productTypeNo)
{
    TModuleClass *counterpart = nullptr;
    if (!GetCounterpartOrderModule(context.Metadata, orderModule, productTypeNo, counterpart))
        return nullptr;
    return counterpart;
}

QString RetryQuestionHead(const QString &partnerName)
{
    return Tx(u"发送单据信息给") + Bracketed(partnerName) + QStringLiteral("，") + Crlf + Tx(u"出现错误。");
}

QString RetryQuestionTail()
{
    return QStringLiteral("\r\n\r\n") + Tx(u"是否要重试？");
}

bool AskRetry(const QString &question)
{
    return AskYesNo(question, Tx(u"重试"), RetryImage);
}

// Sends the order; the caller guards it.
bool SendOrder(TfrmBaseOrder &screen)
{
    if (!screen.MP || !screen.dtsMain || !screen.dtsMain->Active() || screen.dtsMain->IsEmpty())
        return false;
    TAppContext &context = screen.Context();
    const TModuleClass &module = *screen.MP;
    const TClientDataSet &master = *screen.dtsMain;

    // 1. Only a complete partner record that asks for the orders, and only modules with a
    // counterpart in the partner's system.
    if (!CheckSendOrderInfoOption(context, module, master))
        return false;
    TModuleClass *partnerModule = nullptr;
    qint64 partnerNo = 0;
    if (!OrderPartner(context, module, master, partnerModule, partnerNo))
        return false;
    // A sale module's counterpart depends on what it sells: its own use type, unless the
    // own server knows the order's product type (below).
    int32_t productTypeNo = DefaultPartnerProductTypeNo(context, module);
    TModuleClass *counterpart = CounterpartOf(context, module, productTypeNo);
    if (!counterpart)
        return false;

    // 2. The partner as the server holds it now: not cached or not asking for the orders,
    // nothing is sent (CheckSendOrderInfoOption lets both pass as nothing to check).
    const TClientDataSet *partner = LocatePartner(context, *partnerModule, partnerNo);
    if (!partner || !FlagOf(*partner, SendFlagField))
        return false;
    const qint64 orderNo = NumberOf(master, OrderNoField);
    if (orderNo <= 0)
        return false;

    // 3. The partner's number of this order: kept on the order itself, or, for an order made
    // from a parent order, where the own server finds it.
    qint64 foreignOrderNo = 0;
    if (module.ParentModuleNo <= 0) {
        foreignOrderNo = NumberOf(master, ForeignOrderNoField);
    } else {
        qint32 serverProductTypeNo = 0;
        if (!CallInterfaceModuleOrder_GetForeignOrderInfo(context.Call, module.ModuleNo, orderNo, foreignOrderNo,
                                                          serverProductTypeNo))
            return false;
        if (serverProductTypeNo > 0) {
            productTypeNo = serverProductTypeNo;
            int32_t lookupTypeNo = serverProductTypeNo;
            counterpart = CounterpartOf(context, module, lookupTypeNo);
            if (!counterpart)
                return false;
        }
    }
    const qint64 foreignOrderNoBefore = foreignOrderNo;

    // 4. A first send names the order by its GUID, made by the own server when the order has
    // none yet.
    QString guid;
    if (foreignOrderNo == 0) {
        const TModuleFieldClass *guidField = FieldOfUseType(context, module.ModuleNo, u"GUID");
        if (!guidField) {
            ShowSystemError(QStringLiteral("【") + module.ModuleName + Tx(u"】未找到GUID字段。"));
            return false;
        }
        guid = TextOf(master, guidField->FieldName);
        if (guid.isEmpty())
            guid = CallInterfaceModuleRecordSaveGUID(context.Call, module.ModuleNo, 1, QString::number(orderNo));
        // Without a GUID the partner could not tell a repeated send from a new order.
        if (guid.isEmpty())
            return false;
    }

    // 5. Gaps have been explained by step 1.
    TPartnerConnection connection;
    if (!ReadPartnerConnectionFields(context, *partnerModule, partnerNo, connection) || !connection.Gaps.isEmpty())
        return false;
    QString partnerName;
    if (TBaseDataCache *cache = BaseFormCacheOf(context))
        cache->GetCachedNameByKey(partnerModule->ModuleNo, partnerNo, partnerName);

    // 6.
    if (!TestPartnerConnection(context, connection.Address, connection.Port, *partnerModule, partnerName))
        return false;
    if (!CheckMyCodeOnPartner(context, connection, *partnerModule, module))
        return false;

    // 7. The order as loaded; the user may send it again while the partner refuses it.
    for (;;) {
        const TPacketVariant mainPacket = CompressVariantData(screen.MainOriginalData.Packet());
        TPacketVariant detailPacket;
        if (screen.dtsDetail)
            BuildPartnerDetailPacket(module, *screen.dtsDetail, detailPacket);
        qint64 number = foreignOrderNo;
        if (CallInterfaceSupplyChain_SaveToForeignOrder(context.Call, connection.Address, connection.Port,
                                                        PartnerLinkText(connection.DatabaseName, connection.Key),
                                                        connection.MyCode, module.ModuleNo,
                                                        mainPacket, detailPacket, number, guid, productTypeNo)) {
            foreignOrderNo = number;
            // The partner keeps its order only once this side has stored its number; a number
            // that could not be stored is asked for again by the next send's GUID.
            if (foreignOrderNoBefore == 0 && foreignOrderNo > 0 &&
                SaveForeignOrderNo(context, module, foreignOrderNo, orderNo))
                CallInterfaceSupplyChain_SaveToForeignOrder_Confirm(context.Call, connection.Address, connection.Port,
                                                                    PartnerLinkText(connection.DatabaseName,
                                                                                    connection.Key),
                                                                    module.ModuleNo,
                                                                    foreignOrderNo);
            ShowAutoCloseMessage1s(Tx(u"已经发送单据信息给对方。") + Crlf + TranslateText(partnerModule->ModuleName) +
                                   QStringLiteral("：【") + partnerName + QStringLiteral("】") + Crlf + Crlf +
                                   Tx(u"对方可以在供应链管理中看到您发送的单据信息。") + Crlf +
                                   Bracketed(TranslateText(counterpart->ModuleName)) + QStringLiteral("：") +
                                   QString::number(foreignOrderNo));
            return true;
        }
        if (!AskRetry(RetryQuestionHead(partnerName) + RetryQuestionTail()))
            return false;
    }
}

} // namespace

bool ReadPartnerConnectionFields(TAppContext &context, const TModuleClass &partnerModule, int64_t partnerNo,
                                 TPartnerConnection &connection)
{
    connection = TPartnerConnection();
    const TClientDataSet *partner = LocatePartner(context, partnerModule, partnerNo);
    if (!partner)
        return false;
    ReadConnectionOf(context, partnerModule, *partner, connection);
    return true;
}

bool CheckSendOrderInfoOption(TAppContext &context, const TModuleClass &orderModule, const TClientDataSet &master)
{
    TModuleClass *partnerModule = nullptr;
    qint64 partnerNo = 0;
    if (!OrderPartner(context, orderModule, master, partnerModule, partnerNo))
        return true;
    const TClientDataSet *partner = LocatePartner(context, *partnerModule, partnerNo);
    if (!partner || !FlagOf(*partner, SendFlagField))
        return true;
    TPartnerConnection connection;
    ReadConnectionOf(context, *partnerModule, *partner, connection);
    if (connection.Gaps.isEmpty())
        return true;
    const QString partnerName = TextOf(*partner, partnerModule->PrimaryNameField);
    const QString moduleName = TranslateText(partnerModule->ModuleName);
    ShowHintMessage(moduleName + Bracketed(partnerName) + QStringLiteral("：") + Crlf + Crlf + connection.Gaps + Crlf +
                    Crlf + Tx(u"请邀请对方注册账套。") + Crlf + Tx(u"对方注册账套之后将其账套填入以下模块的字段。") +
                    Crlf + Tx(u"模块") + QStringLiteral("：") + Bracketed(moduleName) + QStringLiteral("。") + Crlf);
    return false;
}

bool TestPartnerConnection(TAppContext &context, const QString &address, int port,
                           const TModuleClass &partnerModule, const QString &partnerName)
{
    bool answer = false;
    try {
        for (;;) {
            if (TestServerConnection(context.Call, address, port)) {
                answer = true;
                break;
            }
            const QString question = RetryQuestionHead(partnerName) + QStringLiteral("\r\n\r\n\r\n") +
                                     Tx(u"无法连接到服务器。") + Crlf + TranslateText(partnerModule.ModuleName) +
                                     QStringLiteral("：") + partnerName + Crlf + Tx(u"服务器地址") +
                                     QStringLiteral("：") + address + Crlf + Tx(u"端口号") + QStringLiteral("：") +
                                     QString::number(port) + RetryQuestionTail();
            if (!AskRetry(question))
                break;
        }
    } catch (...) {
        // Whatever ended the test, the program's next call must reach the own server; a
        // failure to get back there is the one the caller hears of.
        ReconnectServer(context.Call);
        throw;
    }
    ReconnectServer(context.Call);
    return answer;
}

bool CheckMyCodeOnPartner(TAppContext &context, const TPartnerConnection &connection,
                          const TModuleClass &partnerModule, const TModuleClass &orderModule)
{
    if (CallInterfaceCheck_MyCodeInForeignSystem(context.Call, connection.Address, connection.Port,
                                                 PartnerLinkText(connection.DatabaseName, connection.Key),
                                                 orderModule.ModuleNo, connection.MyCode))
        return true;
    // The module where the partner keeps this company: the partner module of the counterpart
    // (the same for both product types of a sale module).
    int32_t productTypeNo = DefaultPartnerProductTypeNo(context, orderModule);
    TModuleClass *counterpart = CounterpartOf(context, orderModule, productTypeNo);
    QString field;
    TModuleClass *registered = nullptr;
    if (!counterpart || !GetPartnerModule(context, *counterpart, field, registered))
        return false;
    const TModuleFieldClass *myCodeField = FieldOfUseType(context, partnerModule.ModuleNo, u"MyCodeInForeignSystem");
    ShowErrorMessage(Bracketed(CaptionOf(myCodeField, u"MyCodeInForeignSystem")) + QStringLiteral("：") +
                     connection.MyCode + LineSeparator + QStringLiteral("\r\n") + QStringLiteral("\r\n") +
                     Tx(u"服务器地址") + QStringLiteral("：") + connection.Address + Crlf + Tx(u"端口号") +
                     QStringLiteral("：") + QString::number(connection.Port) + Crlf + Tx(u"账套") +
                     QStringLiteral("：") + connection.DatabaseName + Crlf + Tx(u"模块") + QStringLiteral("：") +
                     TranslateText(registered->ModuleName) + Crlf +
                     Tx(u"在对方的系统中此模块中未能找到本公司的信息。"));
    return false;
}

bool SaveForeignOrderNo(TAppContext &context, const TModuleClass &orderModule, qint64 foreignOrderNo, qint64 orderNo)
{
    TBaseDataCache *cache = BaseFormCacheOf(context);
    if (!cache || orderNo <= 0)
        return false;
    TClientDataSet row;
    TModuleDataLoader(*cache).QueryModuleDataIntoDataSet(row, orderModule.ModuleNo, 1,
                                                         QStringLiteral("a.OrderNo=") + QString::number(orderNo),
                                                         QString());
    // No answer, or the order is gone: editing an empty set would add a new row instead.
    TField *foreign = FieldOf(row, ForeignOrderNoField) ? row.FindField(ForeignOrderNoField) : nullptr;
    if (!foreign)
        return false;
    row.Edit();
    foreign->SetAsLargeInt(foreignOrderNo);
    if (const TModuleFieldClass *guidField = FieldOfUseType(context, orderModule.ModuleNo, u"GUID"))
        if (TField *guid = row.FindField(guidField->FieldName))
            guid->SetAsString(QString());
    row.Post();
    return CallInterfaceApplyUpdates(context.Call, row, orderModule.ModuleNo, 1) == 0;
}

void BuildPartnerDetailPacket(const TModuleClass &orderModule, const TClientDataSet &detail, TPacketVariant &packet)
{
    packet.reset();
    if (!detail.Active())
        return;
    TClientDataSet rows;
    rows.SetData(detail.Data());
    rows.SetLogChanges(false);
    const QString amountField =
        !orderModule.QuantityField.isEmpty() ? orderModule.QuantityField : orderModule.AccountPaymentAmountField;
    if (const TField *amount = amountField.isEmpty() ? nullptr : rows.FindField(amountField)) {
        rows.First();
        while (!rows.Eof()) {
            // A row without an amount is a row of nothing, as one of 0.
            if (amount->IsNull() || amount->AsFloat() == 0.0)
                rows.Delete();
            else
                rows.Next();
        }
    }
    packet = CompressVariantData(TPacketVariant(rows.Data()));
}

int32_t DefaultPartnerProductTypeNo(TAppContext &context, const TModuleClass &orderModule)
{
    return context.Metadata.CodeLists.GetProductTypeNo(IsMaterialModule(orderModule) ? u"Material" : u"Goods");
}

bool SendOrderToPartnerSystem(TfrmBaseOrder &screen)
{
    try {
        return SendOrder(screen);
    } catch (const EAbort &) {
        return false; // already told, or cancelled by the user
    } catch (const EAppError &e) {
        ShowErrorMessage(e.message(), e.detail());
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    return false;
}

void InstallSupplyChainSendHooks()
{
    OrderWorkflowHooks().CheckSendOrderInfoOption = [](TfrmBaseOrder &screen) {
        if (!screen.MP || !screen.dtsMain)
            return true;
        return CheckSendOrderInfoOption(screen.Context(), *screen.MP, *screen.dtsMain);
    };
    OrderWorkflowHooks().SendOrderToPartnerSystem = [](TfrmBaseOrder &screen) { SendOrderToPartnerSystem(screen); };
}
