#pragma once
// The parts of a VAT invoice code (1-based character positions: 1, 2-5, 6-7, 8) and the
// day counts of fixed-asset records.
#include "platform/dataset/fieldtype.h"

#include <QString>
#include <functional>

QString GetInvoiceCodePart1(const QString &code);  // character 1
QString GetInvoiceRegionCode(const QString &code); // characters 2 to 5
QString GetInvoiceYear(const QString &code);       // "20" + characters 6 and 7
QString GetInvoiceTypeCode(const QString &code);   // character 8
// Empty when every part is present (at least 8 characters), else the error text.
QString CheckInvoiceCode(const QString &code, const std::function<QString(const QString &)> &translate = {});

// Whole days between two date-times (days since 1899-12-30), plus 1.
int DaysHeldInclusive(double from, double to);
// acquisition − days × acquisition × rate% / 365.25 on the 4-decimal money scale, never
// below 0.
TCurrency CalcDepreciatedAmount(TCurrency acquisition, double ratePercent, double obtainDate, double today);
