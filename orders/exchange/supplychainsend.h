#pragma once
// Sending audited orders to partner companies: the check of a partner's connection data
// before an audit or unaudit, and the send after it, with its connection test, identity
// check, retries and the partner's order number kept on the own order.
//
// A partner is a supplier or customer whose record holds the address, port and account-set
// name of the partner's own application server and this company's code there. Every
// partner call points the one server connection at the partner and back at the own server
// afterwards, so whatever fails on the way, the next call of the program reaches the own
// server again.
#include "foundation/packing.h"

#include <QString>
#include <cstdint>

class TAppContext;
class TClientDataSet;
class TfrmBaseOrder;
struct TModuleClass;

// The connection fields of a partner record as read from the partner module's cache.
struct TPartnerConnection {
    QString Address;
    int Port = -1;
    QString DatabaseName;
    QString MyCode;
    // The key the partner's server issued for this link ("PartnerKey" use type); the partner
    // calls carry it with the account-set name. Empty when the record has none.
    QString Key;
    // One line (CR LF ended) per value missing: "【" caption "】：" "为空。".
    QString Gaps;
};

// Refreshes the partner module's cache, positions it on the partner and reads the four
// connection fields (found by field use type). False when the partner is not in the cache:
// nothing is read then, not even gaps.
bool ReadPartnerConnectionFields(TAppContext &context, const TModuleClass &partnerModule, int64_t partnerNo,
                                 TPartnerConnection &connection);

// Before an audit or unaudit: true when nothing needs sending (no partner, a partner not
// cached or not marked for sending) or the partner record is complete; otherwise shows what
// is missing and where to fill it in, and answers false.
bool CheckSendOrderInfoOption(TAppContext &context, const TModuleClass &orderModule, const TClientDataSet &master);

// Asks the partner's server whether it answers; on failure asks whether to try again. The
// connection points at the own server afterwards either way.
bool TestPartnerConnection(TAppContext &context, const QString &address, int port,
                           const TModuleClass &partnerModule, const QString &partnerName);

// True when the partner's system knows this company under my code in the module where the
// partner keeps this company; otherwise the identity error names what was asked.
bool CheckMyCodeOnPartner(TAppContext &context, const TPartnerConnection &connection,
                          const TModuleClass &partnerModule, const TModuleClass &orderModule);

// Stores the partner's order number on the own order (own server, table 1) and empties the
// order's GUID field; true when the server accepted. An order the server no longer holds
// is not written (false).
bool SaveForeignOrderNo(TAppContext &context, const TModuleClass &orderModule, qint64 foreignOrderNo,
                        qint64 orderNo);

// The detail packed for the partner, without the rows whose quantity (the paid amount for
// modules without a quantity) is 0. Null for a detail that is not open.
void BuildPartnerDetailPacket(const TModuleClass &orderModule, const TClientDataSet &detail, TPacketVariant &packet);

// The product type an order module's counterpart is chosen by before the own server is
// asked: "Material" for the material modules, "Goods" for the others.
int32_t DefaultPartnerProductTypeNo(TAppContext &context, const TModuleClass &orderModule);

// Sends the open order to its partner; true when the partner took it. Every failure has
// been shown to the user (an exception as an error box).
bool SendOrderToPartnerSystem(TfrmBaseOrder &screen);

// Fills the order workflow's CheckSendOrderInfoOption and SendOrderToPartnerSystem.
void InstallSupplyChainSendHooks();
