/*
 * Replaces the employee schedule's list with a month calendar built on the list screen at run
 * time. ShowEmployeeSchedule hides the list's panels and, on its first call, builds an outer panel
 * holding a state object, a search bar and the calendar. RefreshSchedule then reads the bar's date
 * and employee, collects the module's cached rows that fall in the shown days, keeps them in the
 * state and places them. Every handler starts from the control that fired, walks up to the list
 * screen and finds the other controls by their fixed names. A resize replays the kept entries only
 * after a first refresh.
 */
#include "basedata/employeeschedule.h"

#include "basedata/basedatalauncher.h"
#include "basedata/basedatalistform.h"
#include "basedata/basedatalistseams.h"
#include "basedata/basedatapicker.h"
#include "basedata/employeeschedulecalendar.h"
#include "foundation/datefunctions.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "platform/stringlist.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/panel.h"
#include "server/basedatacalls.h"
#include "server/interfacehints.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/fieldcontrols/fieldcontrolnames.h"
#include "shell/fieldcontrols/modulefieldcontrols.h"
#include "shell/shelltext.h"

#include <QPointer>
#include <algorithm>
#include <optional>
#include <vector>

// The calendar is built from run-time controls that the handlers find again by name; the
// entries of the last refresh are kept beside them, so that a new size of the screen lays
// the same entries out again without a call to the server.

namespace {

// Passed both to the search-control factory and to GetModuleFieldControlName, so searchControl
// finds exactly the controls the factory made.
const QString Prefix = QStringLiteral("EmployeeSchedule_");
const QString OuterPanelName = QStringLiteral("EmployeeSchedule_Panel");
const QString SearchBarName = QStringLiteral("EmployeeSchedule_SearchPanel");
const QString CalendarName = QStringLiteral("EmployeeSchedule_Calendar");
const QString AddButtonName = QStringLiteral("EmployeeSchedule_dynamicButton_Add");
const QString DeleteButtonName = QStringLiteral("EmployeeSchedule_dynamicButton_Delete");
const QString StateName = QStringLiteral("EmployeeSchedule_State");
const QString EmployeeFieldName = QStringLiteral("EmployeeName");
const QString DateFieldName = QStringLiteral("ScheduleDate");
const QString ContentFieldName = QStringLiteral("Content");

// The search bar is forced back to this height after the factory fills it, and the calendar starts
// just below it.
constexpr int SearchBarHeight = 80;
constexpr int ButtonGap = 16;

// Zero-padded year-month-day, so these texts sort in date order as plain strings, which the range
// test in collectEntries relies on.
QString dateText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Today by the computer's clock: the schedule's default dates are the user's own day.
QDate localToday()
{
    return DateOf(DateServices().ComputerNow());
}

// One placed entry: its day (0 to 41), the day's date text, the line's caption and the key.
struct TScheduleEntry {
    // Offset from the first shown day; PlaceScheduleRecord turns it into a row and a column and
    // ignores values outside the shown days.
    int day = 0;
    QString dateText;
    QString caption;
    // The record's primary-key text; it becomes the entry line's help keyword and from there the
    // key for editing or deleting.
    QString key;
};

// What the last refresh showed, so a relayout can show it again.
class TScheduleState final : public QObject {
public:
    explicit TScheduleState(QObject *parent) : QObject(parent) { setObjectName(StateName); }
    // False until RefreshSchedule has run once, so a resize before that lays out only the empty
    // days.
    bool refreshed = false;
    QDate date;
    QDate firstDay;
    std::vector<TScheduleEntry> entries;
};

void showScheduleState(TfrmBaseData &list);

// Walks up the parent chain, so a control nested anywhere under the list screen resolves to it; a
// null result makes every handler do nothing.
TfrmBaseData *listOf(QObject *sender)
{
    for (QObject *o = sender; o; o = o->parent())
        if (auto *list = qobject_cast<TfrmBaseData *>(o))
            return list;
    return nullptr;
}

TPanel *outerPanel(TfrmBaseData &list)
{
    // Direct children only: whether this panel exists is how ShowEmployeeSchedule knows the
    // calendar was already built.
    return list.findChild<TPanel *>(OuterPanelName, Qt::FindDirectChildrenOnly);
}

TPanel *searchBar(TfrmBaseData &list)
{
    return ScheduleChildNamed<TPanel>(outerPanel(list), SearchBarName);
}
TPanel *calendarPanel(TfrmBaseData &list)
{
    return ScheduleChildNamed<TPanel>(outerPanel(list), CalendarName);
}
TScheduleState *stateOf(TfrmBaseData &list)
{
    TPanel *outer = outerPanel(list);
    // The dynamic_cast gives null for a same-named direct child that is not a TScheduleState.
    return outer ? dynamic_cast<TScheduleState *>(outer->findChild<QObject *>(StateName, Qt::FindDirectChildrenOnly))
                 : nullptr;
}

// The search control of a field of the module, by the naming rule of field controls.
QWidget *searchControl(TfrmBaseData &list, const QString &fieldName, TModuleFieldClass **field = nullptr)
{
    // Without module metadata there is no field to look up, and so no control.
    if (!list.MP)
        return nullptr;
    TModuleFieldClass *f = list.Context().Metadata.Fields.GetModuleField(list.MP->ModuleNo, 1, fieldName);
    // The field is handed back even when its control is not found, so callers can still use its
    // key field name.
    if (field)
        *field = f;
    return f ? ScheduleChildNamed<QWidget>(searchBar(list), GetModuleFieldControlName(*f, Prefix)) : nullptr;
}

void createScheduleSearchPanel(TfrmBaseData &list, TPanel *bar)
{
    // Makes search controls for the employee and date fields and a button that runs OnSearch; when
    // no button comes back, no add or delete copies are made either.
    TButton *search =
        CreateSearchControlsAndButton(list.Context(), &list, bar, list.MP->ModuleNo, Prefix,
                                      EmployeeFieldName + u',' + DateFieldName, TEmployeeScheduleClass::OnSearch,
                                      true, true, 1, TKeyEvent());
    // Restores the fixed bar height after the controls have been added.
    bar->resize(bar->width(), SearchBarHeight);
    // The date starts at today, so the first refresh shows the current month.
    if (QWidget *date = searchControl(list, DateFieldName))
        SetControlValue(date, dateText(localToday()), false);
    if (search) {
        // The copies line up to the right of the search button, each the same size as it and 16 px
        // further on.
        int left = search->x() + search->width() + ButtonGap;
        const auto copyOf = [&](TButton *source, const TNotifyEvent &onClick) {
            TButton *b = CreateButton(&list, bar, left, search->y(), search->width(), search->height(),
                                      source->text(), QString(), onClick, source->imageIndex(), false);
            left += search->width() + ButtonGap;
            return b;
        };
        // Only buttons the list screen shows are copied, so the calendar offers add and delete
        // only where the list did.
        if (list.btnAdd && !list.btnAdd->isHidden())
            copyOf(list.btnAdd, TEmployeeScheduleClass::OnAdd)->setObjectName(AddButtonName);
        if (list.btnDelete && !list.btnDelete->isHidden()) {
            TButton *remove = copyOf(list.btnDelete, TEmployeeScheduleClass::OnDelete);
            remove->setObjectName(DeleteButtonName);
            // The delete copy stays hidden: RecordContextPopup offers it in a pop-up after writing
            // the entry's key into it, and OnDelete reads that key back.
            remove->hide();
        }
    }
    // Input in the bar's controls runs a search as well.
    SetPanelInputHandler(bar, TEmployeeScheduleClass::OnSearch);
}

void buildSchedulePanel(TfrmBaseData &list)
{
    // The outer panel is owned by the list screen and fills it, in place of the hidden list
    // panels.
    TPanel *outer = CreatePanel(&list, &list, 0, 0, list.width(), list.height(), TAlign::Client);
    outer->setObjectName(OuterPanelName);
    // The state is a named child of the outer panel, so it is freed with it and found again
    // through stateOf.
    new TScheduleState(outer);
    TPanel *bar = CreatePanel(&list, outer, 0, 0, outer->width(), SearchBarHeight, TAlign::Top);
    bar->setObjectName(SearchBarName);
    createScheduleSearchPanel(list, bar);
    TPanel *calendar = CreatePanel(&list, outer, 0, SearchBarHeight, outer->width(),
                                   std::max(0, outer->height() - SearchBarHeight), TAlign::Client);
    calendar->setObjectName(CalendarName);
    // Aligning before the calendar is built means the day cells are first laid out at the
    // calendar's real size, not its creation size.
    RealignControls(&list);
    RealignControls(outer);
    BuildScheduleCalendar(&list, calendar);
    // The QPointers make the resize callback do nothing once the list screen or the calendar has
    // been destroyed.
    QPointer<TfrmBaseData> guard(&list);
    QPointer<TPanel> watched(calendar);
    WatchResize(calendar, [guard, watched] {
        if (!guard || !watched)
            return;
        LayoutScheduleCalendar(guard, watched);
        // The cells' captions, colours and entries follow the new sizes.
        if (TScheduleState *state = stateOf(*guard); state && state->refreshed)
            showScheduleState(*guard);
    });
}

// ---- refreshing -------------------------------------------------------------------------

// The entries of the module's rows that fall in the shown days, in table order: with an
// employee chosen only that employee's, and only rows with a "Content".
std::vector<TScheduleEntry> collectEntries(TfrmBaseData &list, const QDate &firstDay, const QDate &lastDay)
{
    std::vector<TScheduleEntry> entries;
    TAppContext &context = list.Context();
    TBaseDataCache *cache = BaseFormCacheOf(context);
    TBaseDataRecordSet *rows = nullptr;
    // No entries when there is no cache or module metadata, or when the refresh of the cached rows
    // fails or leaves no open record set.
    if (!cache || !list.MP || !cache->RefreshCachedBaseDataSet(list.MP->ModuleNo, rows) || !rows || !rows->Active())
        return entries;
    TModuleFieldClass *employeeField = nullptr;
    int employeeNo = 0;
    // filtered is true only for a chosen employee number above 0; the field can come back even
    // when it is false.
    const bool filtered = GetScheduleEmployee(list, employeeField, employeeNo);
    // Without a search control the employee field is looked up directly, so names can still be
    // shown.
    if (!employeeField)
        employeeField = context.Metadata.Fields.GetModuleField(list.MP->ModuleNo, 1, EmployeeFieldName);
    const int dateColumn = rows->FieldIndex(DateFieldName);
    const int contentColumn = rows->FieldIndex(ContentFieldName);
    const int employeeColumn = employeeField ? rows->FieldIndex(employeeField->KeyFieldName) : -1;
    const int remarkColumn = list.MP->RemarkField.isEmpty() ? -1 : rows->FieldIndex(list.MP->RemarkField);
    // Without a date or content column no entry can be placed.
    if (dateColumn < 0 || contentColumn < 0)
        return entries;
    // A chosen employee with no column to match yields nothing, rather than every employee's rows.
    if (filtered && employeeColumn < 0)
        return entries;
    const QString first = dateText(firstDay);
    const QString last = dateText(lastDay);
    // Employee cells are matched as text against the number in decimal.
    const QString employeeText = QString::number(employeeNo);
    for (const uint32_t row : rows->NaturalRows()) {
        if (filtered && rows->CellText(row, employeeColumn) != employeeText)
            continue;
        const std::optional<double> when = rows->CellDateTime(row, dateColumn);
        const QString content = rows->CellText(row, contentColumn);
        // Rows with no date or with empty content are skipped.
        if (!when || content.isEmpty())
            continue;
        const QDate date = DateOf(*when);
        const QString text = dateText(date);
        // Compares the yyyy-MM-dd texts with both ends included: a row on the last shown day
        // passes, one on the day after does not.
        if (text < first || text > last)
            continue;
        QString name;
        // A null employee cell leaves the name empty, and the caption then starts with ": ".
        if (employeeField && employeeColumn >= 0 && !rows->CellIsNull(row, employeeColumn))
            cache->GetCachedNameByKey(employeeField->RefModuleNo, rows->CellText(row, employeeColumn).toLongLong(),
                                      name);
        // For example, name A, content B and remark C give "A: B | C"; an empty remark adds
        // nothing.
        QString caption = name + QStringLiteral(": ") + content;
        if (remarkColumn >= 0) {
            const QString remark = rows->CellText(row, remarkColumn);
            if (!remark.isEmpty())
                caption += QStringLiteral(" | ") + remark;
        }
        // A row nine days after the first shown day gets day 9.
        entries.push_back({int(firstDay.daysTo(date)), text, caption,
                           TBaseDataCache::JoinedColumnsText(*rows, row, list.MP->PrimaryKeyField)});
    }
    return entries;
}

void deleteScheduleRecord(TfrmBaseData &list, QObject *button, const QString &key)
{
    // The pressed button's image is reused in the question dialog; it is -1 when the sender is not
    // a button.
    const auto *source = qobject_cast<const TButton *>(button);
    const int image = source ? source->imageIndex() : -1;
    const QString question = Tx(u"删除") + u' ' + QStringLiteral("1") + u' ' + Tx(u"个") + QStringLiteral(" ... ") +
                             LineSeparator + Tx(u"确定要删除该资料吗？");
    // A No answer leaves the record and the calendar untouched.
    if (!AskYesNoRed(question, Tx(u"删除"), image))
        return;
    TAppContext &context = list.Context();
    try {
        qint32 useModuleNo = 0;
        QString usedKey;
        const qint32 result = CallInterfaceDeleteBaseData(context.Call, list.MP->ModuleNo, key, useModuleNo, usedKey);
        // Only 0 is a deletion: a refusal, an unreachable server or a number no hint names
        // all leave the entry where it is.
        if (result != 0) {
            // The message is built from the result and the module and key the server returned;
            // when that gives nothing, the plain hint for the result number is used.
            QString text = FormatHintMessage(context.Call, result, useModuleNo, usedKey);
            if (text.isEmpty())
                text = GetInterfaceHintText(context.Call, result);
            ShowErrorMessage(text);
            return;
        }
    } catch (...) {
        // Any exception from the call is shown as a message, and the calendar is not reloaded.
        ShowErrorMessage(DescribeException(std::current_exception()).message);
        return;
    }
    // The calendar is reloaded only after a successful delete, which removes the entry from view.
    RefreshSchedule(list);
}

// The edit screen on a key (an empty key adds); after a save the calendar is loaded again.
void editScheduleRecord(TfrmBaseData &list, int mode, const QString &key)
{
    // A copy, since the edit screen takes the key by reference.
    QString keyText = key;
    QString errorText;
    // RefreshSchedule runs only when the call returns true, so an edit that ends without a save
    // keeps the current entries.
    if (ShowBaseDataEditForm(list, mode, keyText, QStringList(), false, errorText))
        RefreshSchedule(list);
}

// Lays the kept entries of the last refresh into the days again (after a relayout).
void showScheduleState(TfrmBaseData &list)
{
    TScheduleState *state = stateOf(list);
    TPanel *calendar = calendarPanel(list);
    if (!state || !calendar)
        return;
    // Resets every cell, hiding all lines and overflow buttons and clearing their counts, so the
    // entries are placed from scratch; today is read again each time.
    RefreshScheduleCells(calendar, state->date, state->firstDay, localToday());
    // Entries go in the kept order, so within a day the earlier rows get the visible lines and the
    // later ones add to the "+n" count.
    for (const TScheduleEntry &e : state->entries)
        PlaceScheduleRecord(calendar, e.day, e.dateText, e.caption, e.key);
}

} // namespace

QDate ScheduleFirstDay(const QDate &date)
{
    // An invalid date comes back unchanged.
    if (!date.isValid())
        return date;
    // A month that starts on a Wednesday (3) goes back 3 days to the Sunday before; one that
    // starts on a Sunday (7 % 7 = 0) stays on that day.
    const QDate monthStart(date.year(), date.month(), 1);
    // dayOfWeek: 1 Monday ... 7 Sunday; a Sunday starts its own calendar.
    return monthStart.addDays(-(monthStart.dayOfWeek() % 7));
}

bool GetScheduleEmployee(TfrmBaseData &list, TModuleFieldClass *&employeeField, int &employeeNo)
{
    // The employee number is the search control's tag; no control, or a tag of 0 or below, means
    // no filter.
    QWidget *control = searchControl(list, EmployeeFieldName, &employeeField);
    employeeNo = control ? int(Tag(control)) : 0;
    return employeeNo > 0;
}

QDate GetScheduleDate(TfrmBaseData &list)
{
    QWidget *control = searchControl(list, DateFieldName);
    // Without a date control the schedule falls back to today.
    if (!control)
        return localToday();
    TDateTime value = 0;
    // An unreadable date text is replaced by today in the control itself, so the search bar and
    // the calendar show the same month.
    if (!TryTextToDateTime(ControlCaption(control), value)) {
        SetControlValue(control, dateText(localToday()), false);
        if (!TryTextToDateTime(ControlCaption(control), value))
            return localToday();
    }
    return DateOf(value);
}

void GetScheduleRange(TfrmBaseData &list, QDate &date, QDate &firstDay, QDate &lastDay)
{
    date = GetScheduleDate(list);
    firstDay = ScheduleFirstDay(date);
    // The range spans ScheduleShownDays days, counted from the first day and including it.
    lastDay = firstDay.addDays(ScheduleShownDays - 1);
}

QStringList ScheduleMoreSearchValues(TfrmBaseData &list, const QString &dayText)
{
    QStringList values;
    TModuleFieldClass *employeeField = nullptr;
    int employeeNo = 0;
    // The employee preset is added only when an employee is chosen and its field is known;
    // otherwise the picker is preset with the day alone.
    if (GetScheduleEmployee(list, employeeField, employeeNo) && employeeField)
        values << employeeField->KeyFieldName + u'=' + QString::number(employeeNo);
    values << DateFieldName + u'=' + dayText;
    return values;
}

void ShowEmployeeSchedule(TfrmBaseData &list)
{
    // Without module metadata nothing is hidden or built.
    if (!list.MP)
        return;
    if (list.pnlBaseDataOperatingButton)
        list.pnlBaseDataOperatingButton->hide();
    if (list.pnlMain)
        list.pnlMain->hide();
    // Built once per list screen; later calls only refresh.
    if (!outerPanel(list))
        buildSchedulePanel(list);
    RefreshSchedule(list);
}

void RefreshSchedule(TfrmBaseData &list)
{
    TScheduleState *state = stateOf(list);
    // Does nothing before the calendar has been built.
    if (!state || !list.MP)
        return;
    QDate date, firstDay, lastDay;
    GetScheduleRange(list, date, firstDay, lastDay);
    state->date = date;
    state->firstDay = firstDay;
    // The kept state is replaced as a whole, so a later resize replays exactly this refresh.
    state->entries = collectEntries(list, firstDay, lastDay);
    state->refreshed = true;
    showScheduleState(list);
}

// ---- handlers ---------------------------------------------------------------------------

void TEmployeeScheduleClass::OnSearch(QObject *sender)
{
    if (TfrmBaseData *list = listOf(sender))
        RefreshSchedule(*list);
}

void TEmployeeScheduleClass::OnAdd(QObject *sender)
{
    // Mode 1 with an empty key opens the edit screen on a new record.
    if (TfrmBaseData *list = listOf(sender))
        editScheduleRecord(*list, 1, QString());
}

void TEmployeeScheduleClass::RecordOnClick(QObject *sender)
{
    TfrmBaseData *list = listOf(sender);
    // The key is the one PlaceScheduleRecord put on the line; it is empty for a line that was
    // never filled.
    const QString key = HelpKeyword(sender);
    if (!list || key.isEmpty())
        return;
    // Mode 2 when the list's edit button is visible and enabled, otherwise mode 3.
    editScheduleRecord(*list, IsControlVisibleEnabled(list->btnEdit) ? 2 : 3, key);
}

void TEmployeeScheduleClass::OnDelete(QObject *sender)
{
    TfrmBaseData *list = listOf(sender);
    // RecordContextPopup copied the key onto this hidden button just before the pop-up showed.
    const QString key = HelpKeyword(sender);
    if (list && list->MP && !key.isEmpty())
        deleteScheduleRecord(*list, sender, key);
}

void TEmployeeScheduleClass::OpenMoreOnClick(QObject *sender)
{
    TfrmBaseData *list = listOf(sender);
    // The day's date text, which PlaceScheduleRecord set on the "+n" button.
    const QString day = HelpKeyword(sender);
    if (!list || !list->MP || day.isEmpty())
        return;
    const QStringList presets = ScheduleMoreSearchValues(*list, day);
    // The picker is a look at the day's entries: what is chosen there is not used.
    QString keyText;
    SelectBaseDataKey(list->Context(), list->MP->ModuleNo, keyText, QString(), &presets);
}

void TEmployeeScheduleClass::RecordContextPopup(QObject *sender, const QPoint &)
{
    TfrmBaseData *list = listOf(sender);
    if (!list)
        return;
    // The hidden delete copy exists only if the list's delete button was visible when the calendar
    // was built; without it no pop-up appears.
    TButton *remove = ScheduleChildNamed<TButton>(searchBar(*list), DeleteButtonName);
    if (!remove)
        return;
    // The line's key moves onto the button, so its OnDelete deletes this entry.
    SetHelpKeyword(remove, HelpKeyword(sender));
    // The one list the shared pop-up reads while it shows.
    static TStringList entries;
    // Cleared each time so that the list holds only this button.
    entries.Clear();
    entries.AddObject(remove->text(), remove);
    ShowPopupButtonList(&entries);
}

void InstallEmployeeSchedule()
{
    BaseDataListSeams().ShowEmployeeSchedule = [](TfrmBaseData &list) { ShowEmployeeSchedule(list); };
}
