#pragma once
// Conversions between one stored cell and texts, variants and typed values,
// shared by TField, the cursor-free accessors, locate and row copying. The
// rules are those documented in field.h.
#include "platform/dataset/column.h"
#include "platform/dataset/fielddefs.h"

#include <QString>
#include <QVariant>

namespace TCellValue {

QString text(const TColumn &c, uint32_t row, TFieldType type);
QVariant variant(const TColumn &c, uint32_t row, TFieldType type);
// Reads as a type; a value that does not convert raises EDatabaseError naming the field.
int64_t toInt64(const TColumn &c, uint32_t row, const TFieldDef &def);
double toDouble(const TColumn &c, uint32_t row, const TFieldDef &def);
TCurrency toCurrency(const TColumn &c, uint32_t row, const TFieldDef &def);
TDecimal toDecimal(const TColumn &c, uint32_t row, const TFieldDef &def);
bool toBool(const TColumn &c, uint32_t row, const TFieldDef &def);
QByteArray toBytes(const TColumn &c, uint32_t row);

// Writes; bad values raise EDatabaseError and leave the cell unchanged.
void setText(TColumn &c, uint32_t row, const TFieldDef &def, const QString &v);
void setVariant(TColumn &c, uint32_t row, const TFieldDef &def, const QVariant &v);
void setInt64(TColumn &c, uint32_t row, const TFieldDef &def, int64_t v);
void setDouble(TColumn &c, uint32_t row, const TFieldDef &def, double v);
void setCurrency(TColumn &c, uint32_t row, const TFieldDef &def, TCurrency v);
void setDecimal(TColumn &c, uint32_t row, const TFieldDef &def, const TDecimal &v);
void setBool(TColumn &c, uint32_t row, const TFieldDef &def, bool v);
void setBytes(TColumn &c, uint32_t row, const TFieldDef &def, const QByteArray &v);

namespace internal {
// Shared by the reads and writes of cells.
[[noreturn]] void badValue(const TFieldDef &def, const QString &value, const char *kind);
struct TRange {
    int64_t lo, hi;
};
TRange rangeOf(TFieldType t);
bool isDateType(TFieldType t);
std::optional<int64_t> parseInt64(QStringView s);
std::optional<double> parseDouble(QStringView s);
double dateFromVariant(const QVariant &v, bool &ok);
bool isTextVariant(const QVariant &v);
} // namespace internal

// "True"/"False" and their prefixes, without regard to case; nullopt otherwise.
std::optional<bool> parseBool(QStringView text);
// The platform's float text: up to 15 significant digits, "1E20" style exponents.
QString floatText(double v, bool single = false);

} // namespace TCellValue
