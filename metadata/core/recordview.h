#pragma once
// One record of a system table as the descriptors read it: named, typed columns.
// The metadata is built from rows of "frmModule", "frmModuleField" and friends; the
// client gets them from data packets, the stand-in server from SQLite. Both hand the
// builder this small view so the same code fills the descriptors on either side.
#include "platform/dataset/fieldtype.h"

#include <QString>
#include <QStringView>
#include <QVariant>

class TRecordView {
public:
    virtual ~TRecordView() = default;
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual TFieldType columnType(int column) const = 0;
    // An invalid QVariant is NULL.
    virtual QVariant value(int column) const = 0;

    // Column position by name, letter case ignored; -1 when absent.
    int indexOf(QStringView name) const;
    bool hasColumn(QStringView name) const { return indexOf(name) >= 0; }
};

// The value conversions of a record copy into an object:
// - an integer field takes an integer column's value, any other column through its text
//   (0 when the text is not a 32-bit integer);
// - a Boolean field takes a Boolean column's value, any other column through its text
//   (false for "false" in any case, "0", "否" and empty);
// - a text field takes the column's text.
namespace RecordValue {
bool isIntegerColumn(TFieldType type);
// The two text rules the copy relies on, kept here so the GUI-free layer needs nothing
// above the platform.
int32_t StrToIntZero(QStringView text);
bool TextToBool(QStringView text);
QString text(TFieldType type, const QVariant &value);
int32_t toInt32(TFieldType type, const QVariant &value);
bool toBool(TFieldType type, const QVariant &value);
} // namespace RecordValue
