/*
 * Binds the date edit to a field. Each keystroke tries to write without reporting, so a half-typed
 * date is only marked pending. Leaving the edit with a pending value writes again with reporting
 * on. The field's value is shown through the link's onDataChange, and the edit is read-only
 * whenever the link cannot write.
 */
#include "platform/widgets/dbdatetimeediteh.h"

#include "platform/dataset/field.h"
#include "platform/errors.h"
#include "platform/widgets/application.h"

TDBDateTimeEditEh::TDBDateTimeEditEh(QWidget *parent) : TDateTimeEditEh(parent), m_link(new TFieldDataLink(this))
{
    m_link->onDataChange = [this] { showValue(); };
    m_link->onEditingChange = [this] { QLineEdit::setReadOnly(!m_link->canModify()); };
    QLineEdit::setReadOnly(true);
    // Each keystroke writes at once when the text already reads as a date.
    connect(this, &QLineEdit::textEdited, this, [this] { runGuarded([&] { write(false); }); });
    connect(this, &QLineEdit::editingFinished, this, [this] {
        // Only a pending value is written again on leaving, so leaving after a clean write does
        // not write twice.
        if (m_link->hasPendingValue())
            runGuarded([&] { write(true); });
    });
}

void TDBDateTimeEditEh::write(bool report)
{
    // Blank text (spaces only) writes Null.
    if (text().trimmed().isEmpty()) {
        m_link->writeValue(QVariant());
        return;
    }
    const auto v = value();
    if (!v) {
        // The pending mark set by the earlier keystroke stays, so the text is kept and reported
        // again the next time the edit is left.
        if (report)
            throw EAppError(QStringLiteral("'%1' is not a valid date").arg(text()));
        m_link->markPending(); // half typed: written when the edit is left
        return;
    }
    // Without time only the date is written, so a time typed into the text is dropped.
    m_link->writeValue(withTime() ? QVariant(*v) : QVariant(v->date()));
}

void TDBDateTimeEditEh::showValue()
{
    const TField *f = m_link->field();
    // Blocks the edit's signals while setValue replaces the text.
    const QSignalBlocker block(this);
    if (!f || f->IsNull()) {
        setValue(std::nullopt);
        return;
    }
    const QVariant v = f->AsVariant();
    // A date-only field shows at midnight; a value of any other type is read back from its string
    // through parse.
    if (v.typeId() == QMetaType::QDate)
        setValue(QDateTime(v.toDate(), QTime(0, 0)));
    else if (v.typeId() == QMetaType::QDateTime)
        setValue(v.toDateTime());
    else
        setValue(parse(f->AsString()));
}
