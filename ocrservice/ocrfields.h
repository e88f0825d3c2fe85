#pragma once
// What the OCR service makes of the recognised text lines of a picture for each kind:
// the lines themselves, the members of a VAT invoice, the members of a business card.
// Pure functions of the lines, so they can be checked without a picture.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// A recognised line made readable: spaces the recogniser puts between Chinese characters
// (and between them and digits or punctuation) removed, full-width digits, letters and
// colons made half-width, surrounding space trimmed.
QString NormaliseOcrLine(const QString &line);

// "general_basic": [{"words": line}, ...] in line order, empty lines left out.
QJsonArray GeneralBasicWords(const QStringList &lines);

// "vat_invoice": every member the service answers ("InvoiceType", "InvoiceCode",
// "InvoiceNum", "InvoiceDate", "TotalAmount", "TotalTax", "AmountInFiguers",
// "PurchaserName", "SellerName", "Payee", "NoteDrawer"), empty text when not found.
// "InvoiceDate" is written year年month月day日 with two-digit month and day; amounts as
// digits with a decimal point.
QJsonObject VatInvoiceMembers(const QStringList &lines);

// "business_card": one array of texts per member ("NAME", "TITLE", "COMPANY", "MOBILE",
// "TEL", "FAX", "URL", "EMAIL", "ADDR", "PC"), every member always, an empty array where
// nothing was found.
QJsonObject BusinessCardMembers(const QStringList &lines);
