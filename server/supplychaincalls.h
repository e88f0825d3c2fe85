#pragma once
// Wrappers of the supply-chain methods. Three of them run on a partner company's server:
// for each attempt the one connection is pointed at the partner (after a connection test)
// and afterwards back at the own server with a new proxy. They carry the partner's
// account-set name; the own account-set code never goes to a partner.
#include "foundation/packing.h"
#include "server/servercallcontext.h"

QString CallInterfaceModuleRecordSaveGUID(TServerCallContext &context, int moduleNo, int tableNo,
                                          const QString &keyFieldValue);
bool CallInterfaceModuleOrder_GetForeignOrderInfo(TServerCallContext &context, int moduleNo, qint64 orderNo,
                                                  qint64 &foreignOrderNo, qint32 &productTypeNo);

// A new key for the link with the partner whose record `partnerNo` of `moduleNo` is; the
// answer is the only time the key is shown (empty after a failure, which shows its box).
QString CallInterfaceIssuePartnerKey(TServerCallContext &context, int moduleNo, qint64 partnerNo);

// The partner calls. The account-set name they carry is PartnerLinkText (the name and the
// key the partner issued, platform/rpc/partnerlinktext.h). A partner that cannot be reached: the connection box of the test
// (when it raised an error), then for the first two an error box naming the address; false.
// A failure to reopen the own server afterwards reaches the caller as an exception.
bool CallInterfaceCheck_MyCodeInForeignSystem(TServerCallContext &context, const QString &host, int port,
                                              const QString &userDatabaseName, int foreignModuleNo,
                                              const QString &myCodeInForeignSystem);
// The master and detail packets are packed by the caller.
bool CallInterfaceSupplyChain_SaveToForeignOrder(TServerCallContext &context, const QString &host, int port,
                                                 const QString &userDatabaseName,
                                                 const QString &myCodeInForeignSystem, int foreignModuleNo,
                                                 const TPacketVariant &mainData, const TPacketVariant &detailData,
                                                 qint64 &firstParentOrderNo, const QString &guid,
                                                 int productTypeNo);
bool CallInterfaceSupplyChain_SaveToForeignOrder_Confirm(TServerCallContext &context, const QString &host, int port,
                                                         const QString &userDatabaseName, int foreignModuleNo,
                                                         qint64 orderNo);
