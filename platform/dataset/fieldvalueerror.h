#pragma once
// A value a field cannot take (text that is no number typed into a numeric field): carries
// the field, the value and what the field wanted, so that the window layer can say so in the
// display language. The caption is the field's name as the user sees it, where the place
// that wrote the value knows one (a grid's column title).
#include "platform/errors.h"

class EFieldValueError : public EDatabaseError {
public:
    enum class TKind { Integer, Number, DateTime, Other };
    EFieldValueError(const QString &message, const QString &fieldName, const QString &value, TKind kind)
        : EDatabaseError(message), m_fieldName(fieldName), m_value(value), m_kind(kind) {}
    const QString &fieldName() const { return m_fieldName; }
    const QString &value() const { return m_value; }
    TKind kind() const { return m_kind; }
    const QString &caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }

private:
    QString m_fieldName;
    QString m_value;
    TKind m_kind;
    QString m_caption;
};
