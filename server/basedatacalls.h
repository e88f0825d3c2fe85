#pragma once
// Wrappers of the base-data save, delete and usage checks, the goods SKU check, the
// employee rights and the operation log. Result numbers: 0 success, a hint number the
// server's refusal, the network-error number when the server could not be reached
// (NetworkConnectionErrorHintNo; never 0). Var outputs reach the caller only when the
// server answered with our version.
#include "foundation/packing.h"
#include "server/servercall.h"
#include "server/servercallcontext.h"

class TClientDataSet;

// Saves a base-data record: the as-loaded packet and the dataset's whole data as edited
// (an edit in progress is posted first), both packed. The keys come back as the server set
// them (a new record's keys). Hint box, unless the caller passes THintBox::NotShown because it
// shows the refusal's text in a box of its own: the user reads it once.
qint32 CallSaveBaseData(TServerCallContext &context, int moduleNo, const TPacketVariant &originalData,
                        TClientDataSet &dataSet, QString &keyFieldValue, QString &anotherKeyFieldValue,
                        THintBox hintBox = THintBox::Shown);
// Saves a goods record and its SKU rows together (the goods as loaded and as edited, the SKU
// rows as loaded and as edited; edits in progress are posted first, all four packed): both
// are stored or neither. A refusal about an SKU row names its SKU and, for a row in use,
// the module and key of the record that uses it. No hint box: the caller shows one text.
qint32 CallSaveGoodsWithSKU(TServerCallContext &context, int moduleNo, const TPacketVariant &originalData,
                            TClientDataSet &dataSet, const TPacketVariant &skuOriginalData, TClientDataSet &skuRows,
                            QString &keyFieldValue, QString &anotherKeyFieldValue, QString &sku,
                            qint32 &useModuleNo, QString &usedKeyFieldValue);
// Deletes a base-data record; a refusal names the module and key of the record that uses it. Hint box.
qint32 CallInterfaceDeleteBaseData(TServerCallContext &context, int moduleNo, const QString &keyFieldValue,
                                   qint32 &useModuleNo, QString &usedKeyFieldValue);
// Whether a value is used elsewhere: 0 unused; otherwise the using module and key. No hint box.
qint32 CallCheckDataUsage(TServerCallContext &context, int moduleNo, const QString &fieldValue,
                          qint32 &useModuleNo, QString &keyFieldValue);
// The server's verdict on edited SKU rows (the packet is packed here); false when unanswered.
bool CallCheckEditedGoodsSKU(TServerCallContext &context, const TPacketVariant &skuRows, QString &sku,
                             QString &goodsCode);
qint32 CallServerInsertEmployeeModuleRight(TServerCallContext &context, int employeeNo);
qint32 CallServerInsertEmployeeModuleOperationRight(TServerCallContext &context, int employeeNo);
qint32 CallServerSaveOperationLog(TServerCallContext &context, int moduleNo, int employeeNo,
                                  const QString &operationContent);
