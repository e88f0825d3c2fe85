#pragma once
// The quick date-range pop-up of the "to" edit of a from-to date pair: the ten named date
// ranges as coloured tiles nested by granularity (each "this" tile holds the next finer
// pair), and a second block of nested tiles for the past 365, 90, 30, 15, 7, 3, 2 and 1
// days. One click fills the pair and closes the pop-up; a click on the background closes
// it. Made on first use, then reused; its tiles are built once.
#include "foundation/widgets/controlhelpers.h"

#include <QWidget>
#include <functional>

class TPanel;
class TLabel;

// What a tile click does to its date control; the date-control layer installs the real
// ones. The defaults compute the range from the program's clock and write its end into
// the control and its beginning into the control's partner (the control's tag).
using TApplyDatetimeRange = std::function<bool(QWidget *toControl, int rangeIndex)>;
using TApplyLastDaysRange = std::function<bool(QWidget *toControl, int days)>;
void SetDateRangeAppliers(TApplyDatetimeRange range, TApplyLastDaysRange days);
bool ApplyDatetimeRangeDefault(QWidget *toControl, int rangeIndex);
bool ApplyLastDaysRangeDefault(QWidget *toControl, int days);

class TfrmQuickSelectDate : public QWidget {
    Q_OBJECT
public:
    explicit TfrmQuickSelectDate(QWidget *parent = nullptr);

    // Named-range tiles in creation order, past-day tiles outermost first.
    QList<TPanel *> PastDaysPeriodControlList;
    QList<TPanel *> PastDaysControlList;
    TLabel *closeLabel() const { return m_close; }

    // Opens the pop-up for a date control (creating it on first use), at the pointer.
    static void ClickToQuickSelectDatetime(QObject *sender);
    // The same as an edit-button handler that stops the edit's own drop-down.
    static void DateTimeEditEh_ClickToQuickSelectDatetime(QObject *sender, bool &handled);
    static void ClickToProcDatetimeRange(QObject *sender);
    static void ClickToProcPastDaysRange(QObject *sender);

    // The tile of a named range by its code, or of a day count.
    TPanel *rangeTile(const QString &code) const;
    TPanel *daysTile(int days) const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void FormCreate();
    void buildNamedRanges(int &y);
    void buildPastDays(int &y);
    struct TLevel;
    void buildLevel(TPanel *parent, const QList<TLevel> &entries);
    TLabel *m_close = nullptr;
};

// The pop-up, made on first use; nullptr before.
TfrmQuickSelectDate *QuickSelectDateForm(bool create = true);
