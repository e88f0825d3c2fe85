/*
 * A modal dialog that asks for a production date for a given shelf life in days, keeping an
 * expiration-date picker exactly that many days later. InputProductionDate makes one shared dialog
 * on first use, sets ShelfLifeDays before exec, and reads IsOK and the production picker
 * afterwards. Each show resets IsOK and starts from today's local date, and a disabled slider
 * shows how much of the shelf life has passed.
 */
#include "basedata/productiondateform.h"

#include "foundation/datefunctions.h"
#include "foundation/programclock.h"
#include "foundation/widgets/baseimage.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/translation.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/fixeddialog.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "platform/widgets/sharedform.h"
#include "shell/shelltext.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>

// The two pickers move each other: a change of one sets the other with the other's change
// handler held back, so the pair never chases itself. The dialog sees every key before the
// control with the focus does, so Enter and Space confirm from either picker.

namespace {

// The fixed client area; the bottom panel starts at ClientHeight less BottomHeight, that is at y
// 142.
constexpr int ClientWidth = 447;
constexpr int ClientHeight = 202;
constexpr int BottomHeight = 60;
constexpr int PickerFontPixels = 16;
constexpr int OkImage = 16;
constexpr int CancelImage = 48;

// Today by the computer's clock: the dialog offers the user's own day.
QDate localToday()
{
    return DateOf(DateServices().ComputerNow());
}

// The bold 16 px font is set on a copy of the picker's own font, so its other font settings are
// kept.
QDateEdit *createPicker(QWidget *parent, const QString &name, int left, int top, int width, int height)
{
    auto *picker = new QDateEdit(parent);
    picker->setObjectName(name);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->setCalendarPopup(true);
    picker->setGeometry(left, top, width, height);
    QFont font = picker->font();
    font.setPixelSize(PickerFontPixels);
    font.setBold(true);
    picker->setFont(font);
    return picker;
}

TLabel *createCaption(QObject *owner, QWidget *parent, const QString &name, int left, int top, int width,
                      const QString &caption, Qt::Alignment alignment, bool bold)
{
    TLabel *label = CreateLabel(owner, parent, left, top, width, 24, caption, QString(), alignment, TNotifyEvent(), bold);
    label->setObjectName(name);
    return label;
}

// One dialog for the whole run; InputProductionDate checks Existing before calling Get to learn
// whether this call made it.
TSharedForm<TfrmInputProductionDate> &sharedForm()
{
    static TSharedForm<TfrmInputProductionDate> form;
    return form;
}

} // namespace

TfrmInputProductionDate::TfrmInputProductionDate(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInputProductionDate"));
    setWindowTitle(QStringLiteral("输入生产日期"));
    SetFixedDialogSize(this, ClientWidth, ClientHeight);

    pnlBottom = CreatePanel(this, this, 0, ClientHeight - BottomHeight, ClientWidth, BottomHeight, TAlign::Bottom);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    btnOK = CreateButton(this, pnlBottom, 152, 10, 128, 40, QStringLiteral("OK"), QString(),
                         [this](QObject *) { btnOKClick(); }, OkImage, true);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    SetHint(btnOK, QStringLiteral("Enter"));
    btnCancel = CreateButton(this, pnlBottom, 296, 10, 128, 40, QStringLiteral("Cancel"), QString(),
                             [this](QObject *) { btnCancelClick(); }, CancelImage, true);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    SetHint(btnCancel, QStringLiteral("Esc"));

    Label1 = createCaption(this, this, QStringLiteral("Label1"), 16, 16, 128, QStringLiteral("保质期（天）:"),
                           Qt::AlignRight | Qt::AlignVCenter, false);
    lblShelfLifeDays = createCaption(this, this, QStringLiteral("lblShelfLifeDays"), 152, 16, 120, QString(),
                                     Qt::AlignLeft | Qt::AlignVCenter, true);
    Label3 = createCaption(this, this, QStringLiteral("Label3"), 16, 56, 96, QStringLiteral("生产日期"),
                           Qt::AlignLeft | Qt::AlignVCenter, false);
    dtpProductionDate = createPicker(this, QStringLiteral("dtpProductionDate"), 16, 88, 192, 36);
    dtpExpirationDate = createPicker(this, QStringLiteral("dtpExpirationDate"), 239, 88, 192, 36);
    Label4 = createCaption(this, this, QStringLiteral("Label4"), 335, 56, 96, QStringLiteral("到期日期"),
                           Qt::AlignRight | Qt::AlignVCenter, false);
    // Between the two date captions: how much of the shelf life has passed.
    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setGeometry(112, 56, 223, 24);
    TrackBar1->setEnabled(false);
    SetShowHint(TrackBar1, true);

    // The pickers report every date change, including changes made in code, which is why each
    // handler blocks the opposite picker before setting it.
    connect(dtpProductionDate, &QDateEdit::dateChanged, this, [this] { dtpProductionDateChange(); });
    connect(dtpExpirationDate, &QDateEdit::dateChanged, this, [this] { dtpExpirationDateChange(); });
    FormCreate();
}

void TfrmInputProductionDate::FormCreate()
{
    setWindowTitle(Tx(u"请输入") + QStringLiteral("【") + Tx(u"生产日期") + QStringLiteral("】"));
    TranslateForm(this);
    AssignBaseImages(this);
    // Every key passes the dialog first, whichever control has the focus.
    installEventFilter(this);
    // The filter is installed on the children made so far, which covers both pickers and the
    // buttons.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QPoint centre = screen->availableGeometry().center();
        PlaceFormCentredAt(this, centre.x(), centre.y());
    }
}

void TfrmInputProductionDate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore after minimising, and must
    // not reset the dates the user picked.
    if (!event->spontaneous())
        FormShow();
}

void TfrmInputProductionDate::FormShow()
{
    IsOK = false;
    lblShelfLifeDays->setText(QString::number(ShelfLifeDays));
    TrackBar1->setMaximum(ShelfLifeDays);
    dtpProductionDate->setFocus();
    {
        // The date is set with signals blocked and the handler is then called by hand, so the
        // expiration date and slider follow even when the date was already today and no change
        // would fire.
        const QSignalBlocker quiet(dtpProductionDate);
        dtpProductionDate->setDate(localToday());
    }
    dtpProductionDateChange();
}

bool TfrmInputProductionDate::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent *>(event)->key();
        // FormKeyDown clears the key to 0 when it handled it, and a cleared key is swallowed, so
        // the focused picker never sees it.
        FormKeyDown(key);
        if (key == 0)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmInputProductionDate::FormKeyDown(int &key)
{
    // Space confirms too, so it never reaches a picker; Escape cancels without setting IsOK.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        key = 0;
        btnOKClick();
    } else if (key == Qt::Key_Escape) {
        key = 0;
        reject();
    }
}

void TfrmInputProductionDate::btnOKClick()
{
    IsOK = true;
    accept();
}

void TfrmInputProductionDate::btnCancelClick()
{
    // Cancel acts only while its button is visible and enabled; Escape calls reject directly and
    // is not bound by this.
    if (IsControlVisibleEnabled(btnCancel))
        reject();
}

void TfrmInputProductionDate::dtpProductionDateChange()
{
    {
        const QSignalBlocker quiet(dtpExpirationDate);
        // Example: with a 30-day shelf life, expiration lands 30 days after production, and moving
        // the expiration back 5 days moves production back 5.
        dtpExpirationDate->setDate(dtpProductionDate->date().addDays(ShelfLifeDays));
    }
    UpdateTrackBar();
}

void TfrmInputProductionDate::dtpExpirationDateChange()
{
    {
        const QSignalBlocker quiet(dtpProductionDate);
        dtpProductionDate->setDate(dtpExpirationDate->date().addDays(-ShelfLifeDays));
    }
    UpdateTrackBar();
}

// The days of the shelf life gone by the server's clock (the bar holds them between 0 and
// the shelf life).
void TfrmInputProductionDate::UpdateTrackBar()
{
    // The slider's maximum comes from FormShow; the hint reads the value back, so it shows the
    // count after the slider has held it in range.
    TrackBar1->setValue(DaysBetweenSigned(DateTimeFromQDate(dtpProductionDate->date()), ServerDateTime()));
    SetHint(TrackBar1, QString::number(TrackBar1->value()));
}

TfrmInputProductionDate *ExistingInputProductionDateForm()
{
    return sharedForm().Existing();
}

void FreeInputProductionDateForm()
{
    sharedForm().Free();
}

bool InputProductionDate(TAppContext &, int shelfLifeDays, QDate &productionDate)
{
    // made is taken before Get, so the quit hook is connected once, only for the dialog this call
    // made.
    const bool made = !sharedForm().Existing();
    TfrmInputProductionDate *form = sharedForm().Get();
    // A window of the application: freed when the application quits.
    if (made && QCoreApplication::instance())
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, form,
                         [] { FreeInputProductionDateForm(); });
    // A dialog still showing is hidden first, so exec makes a fresh show and FormShow runs again
    // with the new shelf life.
    if (form->isVisible())
        form->hide();
    form->ShelfLifeDays = shelfLifeDays;
    form->exec();
    // On cancel the date returned is an invalid default QDate and the result is false.
    productionDate = form->IsOK ? form->dtpProductionDate->date() : QDate();
    return form->IsOK;
}
