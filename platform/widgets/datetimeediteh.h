#pragma once
// A date or date-time edit that may stand empty (no date), typed as text in the display
// format ("yyyy-MM-dd", with time "yyyy-MM-dd HH:mm:ss"), with edit buttons inside its right
// end: the first opens the calendar, callers add more (the quick date-range button).
#include "platform/widgets/buttonedit.h"

#include <QDateTime>
#include <optional>

class TDateTimeEditEh : public TButtonEdit {
    Q_OBJECT
public:
    explicit TDateTimeEditEh(QWidget *parent = nullptr);

    bool withTime() const { return m_withTime; }
    void setWithTime(bool on);
    // Qt format of the text: "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss".
    QString editFormat() const;

    // The value the text reads as, nothing when the text is empty or no date.
    std::optional<QDateTime> value() const;
    // Shows the value in the display format; nothing empties the edit.
    void setValue(const std::optional<QDateTime> &value);

    // Reads a text as a date-time: the display formats with or without time, also
    // "yyyy/M/d"; nothing when it is no date.
    static std::optional<QDateTime> parse(const QString &text);

private:
    bool m_withTime = false;
};
