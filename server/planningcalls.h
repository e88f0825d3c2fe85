#pragma once
// Wrappers of the planning methods: order suggestion, balance sheet, MRP, salaries and
// the last manufacture order of a product.
#include "foundation/packing.h"
#include "platform/dataset/fieldtype.h"
#include "server/servercallcontext.h"

class TClientDataSet;

// Loads the suggestion rows into a client dataset or a local record set (TRecordSet). A
// client dataset's index is removed; either is unfiltered and closed before each attempt.
void CallInterfaceGetSuggestionQuantity(TServerCallContext &context, TClientDataSet &dataSet, int moduleNo,
                                        const QString &where, int lastSaleDays, int transportationDays);
// The balance sheet for the dates (days since 1899-12-30), unpacked into `packet`.
void CallInterfaceGetStatementOfFinancialPosition(TServerCallContext &context, double beginDate, double endDate,
                                                  TPacketVariant &packet);
void CallGetUnMrpGoodsManufactureOrder(TServerCallContext &context, TPacketVariant &packet);
void CallInterfaceMrpCalculate(TServerCallContext &context, const QString &orderNoList, bool commitTrans,
                               TPacketVariant &packet);
void CallGetEmployeeSalaryAmount(TServerCallContext &context, int businessYear, int businessMonth,
                                 TPacketVariant &packet);
// True with the last manufacture order's number, quantity and planned days of the product.
bool CallInterfaceGetLastManufactureOrder_PlanFinishDays(TServerCallContext &context, int moduleNo,
                                                         int manufactureProductNo, qint64 &orderNo,
                                                         TCurrency &quantity, qint32 &days);
