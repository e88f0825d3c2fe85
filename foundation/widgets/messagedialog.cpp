/*
 * Builds the shared message window: top panel with the title and icons, detail memo, optional
 * "remember" strip and bottom button panel. Callers fill the public fields (DialogType, title,
 * detail text, TitleDetailList, SecondsCountdown, button caption) and then show the dialog.
 * FormShow then lays everything out for that request, working in designed outer-frame figures and
 * converting them to the client size at the end. The OK and Cancel handlers and the countdown
 * timer write ReturnResult and close the dialog. Title-detail rows are created on demand, named by
 * index and reused by later showings.
 */
#include "foundation/widgets/messagedialog.h"

#include "foundation/timerpool.h"
#include "foundation/widgets/baseimage.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/formhotkeys.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/translation.h"
#include "platform/errors.h"
#include "platform/stringlist.h"
#include "platform/widgets/alignlayout.h"
#include "platform/widgets/application.h"
#include "platform/widgets/image.h"
#include "platform/widgets/label.h"
#include "platform/widgets/ownerlist.h"
#include "platform/widgets/panel.h"

#include <QFontMetrics>
#include <QCheckBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>

namespace {

// Designed layout figures in pixels: the height of one title line, the height of one detail line,
// the bottom panel, the settings strip and the kind icons.
constexpr int TitleLineHeight = 24;
constexpr int DetailLineHeight = 14;
constexpr int BottomHeight = 60;
constexpr int SettingHeight = 25;
constexpr int IconSize = 32;

// Lines a memo shows for a text at a width: each line break starts a line (a final one
// adds none) and long lines wrap.
int displayLineCount(const QString &text, const QFont &font, int width)
{
    // Both CRLF and lone CR count as one break. Removing the final break means "" gives 0 lines,
    // "\n" gives 1, and "ab\n\ncd" at a wide width gives 3, because an empty paragraph still takes
    // a line.
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    if (t.isEmpty())
        return text.isEmpty() ? 0 : 1;
    int lines = 0;
    for (const QString &paragraph : t.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        int n = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width is clamped to at least 1 so the layout always has a positive line width.
            line.setLineWidth(std::max(width, 1));
            ++n;
        }
        layout.endLayout();
        lines += std::max(n, 1);
    }
    return lines;
}

QString normalisedLines(const QString &text)
{
    QString t = text;
    // Only CRLF pairs are merged; a lone CR is kept.
    return t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

int toInteger(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // Surrounding spaces are allowed (" 12 " gives 12); any other non-integer text throws.
    if (!ok)
        throw EAppError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return n;
}

// The buttons speak the display language like the rest of the box: "确定" and "取消" in
// Chinese, the language table's words otherwise ("OK", "Cancel" in English).
QString okWord()
{
    return TranslateText(QStringLiteral("确定"));
}

QString cancelCaption()
{
    // The Esc mark is appended to the translated word at every call.
    return TranslateText(QStringLiteral("取消")) + QStringLiteral(" (Esc)");
}

} // namespace

TfrmMessageDialog::TfrmMessageDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMessageDialog"));
    setWindowTitle(QStringLiteral("对话框"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    resize(506, 284);

    pnlTop = new TPanel(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setBevel(false);
    pnlTop->setGeometry(0, 0, 506, 88);
    pnlBottom = new TPanel(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setBevel(false);
    // With the designed height of 284, the bottom panel sits at 224. The settings strip sits just
    // above it and stays hidden unless a request shows it.
    pnlBottom->setGeometry(0, 284 - BottomHeight, 506, BottomHeight);
    pnlSetting = new TPanel(this);
    pnlSetting->setObjectName(QStringLiteral("pnlSetting"));
    pnlSetting->setBevel(false);
    pnlSetting->setGeometry(0, 284 - BottomHeight - SettingHeight, 506, SettingHeight);
    pnlSetting->hide();

    btnOK = new TButton(okWord() + QStringLiteral(" (Enter)"), pnlBottom);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    SetHint(btnOK, QStringLiteral("Enter"));
    btnOK->setAutoDefault(false);
    btnOK->setGeometry(0, 6, 160, 48);
    QFont okFont(QStringLiteral("Tahoma"));
    okFont.setPixelSize(19);
    okFont.setBold(true);
    btnOK->setFont(okFont);
    btnOK->setWordWrap(true);
    btnOK->setImageIndex(16);
    btnOK->setHotImageIndex(17);

    btnCancel = new TButton(cancelCaption(), pnlBottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    SetHint(btnCancel, QStringLiteral("Esc"));
    btnCancel->setAutoDefault(false);
    btnCancel->setGeometry(0, 6, 112, 48);
    QFont cancelFont = okFont;
    cancelFont.setPixelSize(16);
    btnCancel->setFont(cancelFont);
    btnCancel->setWordWrap(true);
    btnCancel->setImageIndex(48);
    btnCancel->setHotImageIndex(49);
    btnCancel->setDisabledImageIndex(50);
    btnCancel->hide();

    // Ticks once a second to drive the countdown; the finished connection below stops it whenever
    // the dialog closes.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);

    // A read-only, frameless plain-text edit without scroll bars, its background set to the button
    // colour, so it looks like a label yet holds wrapped multi-line titles.
    txtTitle = new QPlainTextEdit(pnlTop);
    txtTitle->setObjectName(QStringLiteral("txtTitle"));
    txtTitle->setReadOnly(true);
    txtTitle->setFrameShape(QFrame::NoFrame);
    txtTitle->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtTitle->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtTitle->setFocusPolicy(Qt::NoFocus);
    txtTitle->document()->setDocumentMargin(0);
    QPalette titlePalette = txtTitle->palette();
    titlePalette.setColor(QPalette::Base, palette().color(QPalette::Button));
    txtTitle->setPalette(titlePalette);
    QFont titleFont(QStringLiteral("Tahoma"));
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    txtTitle->setFont(titleFont);
    // Starts one line high; FormShow sets the real height from the title's line count.
    txtTitle->setGeometry(64, 16, 416, TitleLineHeight);

    for (QObject *c : {static_cast<QObject *>(pnlTop), static_cast<QObject *>(pnlBottom),
                       static_cast<QObject *>(pnlSetting), static_cast<QObject *>(btnOK),
                       static_cast<QObject *>(btnCancel), static_cast<QObject *>(Timer1),
                       static_cast<QObject *>(txtTitle)})
        RegisterOwnedComponent(this, c);

    SetControlAlign(pnlTop, TAlign::Top);
    SetControlAlign(pnlBottom, TAlign::Bottom);
    SetControlAlign(pnlSetting, TAlign::Bottom);

    connect(Timer1, &QTimer::timeout, this, [this] { runGuarded([this] { Timer1Timer(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { runGuarded([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { runGuarded([this] { btnCancelClick(); }); });
    connect(this, &QDialog::finished, Timer1, &QTimer::stop);
    InstallFormKeyPreview(this);

    // Runs last because it places children on pnlTop and pnlSetting and sizes the memo from
    // pnlTop's height.
    FormCreate();
}

TfrmMessageDialog::~TfrmMessageDialog() = default;

void TfrmMessageDialog::FormCreate()
{
    intTitleDetailRecordCount = 0;
    TranslateForm(this);
    // All five kind icons share one spot on the top panel; FormShow shows at most one of them.
    auto icon = [this](int n) {
        return CreateImageButton(this, pnlTop, 8, 16, IconSize, IconSize, QString(), QString(), true, TNotifyEvent(), n);
    };
    imgEdit = icon(4);
    imgHint = icon(224);
    imgAsk = icon(152);
    imgWarn = icon(1056);
    imgError = icon(48);
    suiCheckBoxNoNote = CreateCheckBox(this, pnlSetting, 8, 0, 128, pnlSetting->height(), 0,
                                       TranslateText(QStringLiteral("记住")), QString(), QString(), false, true,
                                       TNotifyEvent());
    // Client alignment lets the memo fill the space between the top panel and the bottom panels.
    txtDetail = CreateMemo(this, this, 0, pnlTop->height(), width(), 100, 0, true);
    SetControlAlign(txtDetail, TAlign::Client);
    btnCancel->setText(cancelCaption());
}

void TfrmMessageDialog::setTitle(const QString &text, TColor color)
{
    // CRLF is folded to LF before the text is set, and the colour goes into the Text role of the
    // palette.
    txtTitle->setPlainText(normalisedLines(text));
    QPalette pal = txtTitle->palette();
    pal.setColor(QPalette::Text, ToQColor(color));
    txtTitle->setPalette(pal);
}

QList<TImage *> TfrmMessageDialog::kindIcons() const
{
    return {imgEdit, imgHint, imgAsk, imgWarn, imgError};
}

TImage *TfrmMessageDialog::titleDetailIcon(int i) const
{
    // Found by the name layoutTitleDetails gives each row; null for a row not yet created.
    return FindOwnedComponentAs<TImage>(this, QStringLiteral("dynamic_TitleDetailIcon_%1").arg(i));
}

TLabel *TfrmMessageDialog::titleDetailLabel(int i) const
{
    return FindOwnedComponentAs<TLabel>(this, QStringLiteral("dynamic_TitleDetailLabel_%1").arg(i));
}

void TfrmMessageDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmMessageDialog::FormShow()
{
    // 1. Detail: shown only with text; for text input always, editable.
    const bool editKind = DialogType == DialogTypeEdit;
    // The memo shows only when it has text, except in the edit kind, where it always shows.
    txtDetail->setVisible(editKind || !txtDetail->toPlainText().isEmpty());
    txtDetail->setReadOnly(!editKind);
    txtDetail->setTabChangesFocus(editKind);
    // Read-only detail always keeps its scroll bar, so the width subtracted for it in the line
    // count below matches the width actually shown.
    txtDetail->setVerticalScrollBarPolicy(editKind ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    txtDetail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont detailFont = font();
    if (editKind) {
        detailFont.setPointSize(12);
        detailFont.setBold(true);
    }
    txtDetail->setFont(detailFont);

    // 2. Sizes.
    int formWidth = DesignWidth;
    // 24 px per title line with a minimum of one line; a three-line title is 72 px high.
    const int titleHeight =
        TitleLineHeight * std::max(1, displayLineCount(txtTitle->toPlainText(), txtTitle->font(), txtTitle->width()));
    txtTitle->resize(txtTitle->width(), titleHeight);
    int detailHeight = 0;
    if (editKind) {
        detailHeight = 64;
    } else if (!txtDetail->isHidden()) {
        const int textWidth = formWidth - FrameWidth - txtDetail->verticalScrollBar()->sizeHint().width() - 8;
        // At least 120 px. 20 lines give 280; 30 lines give 420, which is over 360, so the height
        // is capped at 400 and the window widens to 600.
        detailHeight = std::max(120, DetailLineHeight * displayLineCount(txtDetail->toPlainText(), detailFont, textWidth));
        if (detailHeight > 360) {
            detailHeight = 400;
            formWidth = WideWidth;
        }
    }
    const int settingHeight = pnlSetting->isHidden() ? 0 : pnlSetting->height();
    // Example: a one-line hint with 10 detail lines and no strip gives 140 + 24 + 55 + 0 + 60 =
    // 279 frame pixels, or a client height of 256.
    int formHeight = detailHeight + titleHeight + 55 + settingHeight + pnlBottom->height();
    pnlTop->resize(pnlTop->width(), titleHeight + 32);

    // 3. Buttons.
    if (btnOK->text().isEmpty())
        btnOK->setText(okWord());
    // The Enter mark is appended to whatever caption the request left on the button; an empty
    // caption first gets the translated OK word.
    btnOK->setText(btnOK->text() + QStringLiteral(" (Enter)"));
    if (btnOK->imageIndex() == -1)
        btnOK->setImageIndex(16);
    btnOK->setHotImageIndex(btnOK->imageIndex() + 1);
    // A long caption ("删除 (Enter)" in the large bold face, with a wider fallback face than
    // Tahoma) gets a smaller face rather than being cut at the button's edge.
    QFont okFont = btnOK->font();
    okFont.setPixelSize(19);
    // Shrinks the face one pixel at a time from 19 down to 13 until the text, the icon and 24 px
    // of margin fit the button.
    while (okFont.pixelSize() > 13 &&
           QFontMetrics(okFont).horizontalAdvance(btnOK->text()) + IconSize + 24 > btnOK->width())
        okFont.setPixelSize(okFont.pixelSize() - 1);
    btnOK->setFont(okFont);
    // Cancel appears only for the two question kinds.
    btnCancel->setVisible(DialogType == DialogTypeAsk || DialogType == DialogTypeAskThreeWay);
    const int clientWidth = formWidth - FrameWidth;
    if (!btnCancel->isHidden()) {
        // With a 506 px client area, two buttons put OK at 93 and Cancel at 285; a single OK is
        // centred at 173.
        btnOK->move(clientWidth / 2 - btnOK->width(), btnOK->y());
        btnCancel->move(btnOK->x() + btnOK->width() + 32, btnCancel->y());
    } else {
        btnOK->move((clientWidth - btnOK->width()) / 2, btnOK->y());
    }

    // 4. Kind icons.
    const int iconTop = txtTitle->height() < IconSize ? txtTitle->y() - 12 : txtTitle->y();
    for (TImage *i : kindIcons()) {
        i->move(8, iconTop);
        i->hide();
    }
    switch (DialogType) {
    case DialogTypeHint: imgHint->show(); break;
    case DialogTypeAsk: imgAsk->show(); break;
    case DialogTypeWarn: imgWarn->show(); break;
    case DialogTypeError: imgError->show(); break;
    case DialogTypeEdit: imgEdit->show(); break;
    // Types without a case here, such as the three-way question, show no kind icon.
    default: break;
    }

    // 5. Title detail rows (the growth of the window is added to the frame height).
    const int growth = [&] {
        const int before = pnlTop->height();
        layoutTitleDetails();
        return pnlTop->height() - before;
    }();
    formHeight += growth;

    // The frame figures become the client area Qt sizes; the settings strip sits right above
    // the buttons whatever its last place was.
    pnlSetting->move(0, formHeight - FrameHeight - pnlBottom->height() - settingHeight);
    resize(clientWidth, formHeight - FrameHeight);
    RealignControls(this);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));

    // 6. Countdown.
    if (SecondsCountdown > 0)
        Timer1->start();

    // 7. Focus.
    if (editKind)
        txtDetail->setFocus();
    else
        btnOK->setFocus();

    // 8. Shared images on the buttons.
    AssignBaseImages(this);

    // The shared box is made before the display language is chosen: its fixed words follow
    // the language of each showing.
    suiCheckBoxNoNote->setText(TranslateText(QStringLiteral("记住")));

    // 9. Result at show and the second button's caption.
    if (DialogType == DialogTypeAskThreeWay) {
        // For a three-way question, "-1" at show stays the answer when the window closes any other
        // way; OK gives "1" and No gives "0". Every other kind starts empty, so Cancel on a plain
        // question leaves it empty, OK on a question gives "6" and OK in the edit kind gives the
        // text.
        ReturnResult = QStringLiteral("-1");
        btnCancel->setText(TranslateText(QStringLiteral("否")) + QStringLiteral(" (N)"));
    } else {
        ReturnResult.clear();
        btnCancel->setText(cancelCaption());
    }

    // 10. The pointer goes to OK once the window is up.
    RunDelayed(this, 10, [](QObject *sender) {
        if (auto *dlg = qobject_cast<TfrmMessageDialog *>(sender))
            dlg->AfterFormShow();
    });
}

void TfrmMessageDialog::layoutTitleDetails()
{
    // Rows from an earlier, longer list are hidden first so that none of them stays visible.
    for (int i = 0; i < intTitleDetailRecordCount; ++i) {
        if (TImage *icon = titleDetailIcon(i))
            icon->hide();
        if (TLabel *label = titleDetailLabel(i))
            label->hide();
    }
    if (!TitleDetailList || TitleDetailList->Count() == 0)
        return;
    const int startY = txtTitle->y() + txtTitle->height() + 16;
    int y = startY;
    for (int i = 0; i < TitleDetailList->Count(); ++i) {
        // Each entry is "name=value": the name is the icon number and must be an integer, or
        // toInteger throws; the value is the label text.
        const int iconIndex = toInteger(TitleDetailList->Names(i));
        const QString text = TitleDetailList->ValueFromIndex(i);
        // A row is created only when i reaches the number created so far, and its index-based
        // names let titleDetailIcon(i) find it later.
        if (i >= intTitleDetailRecordCount) {
            ++intTitleDetailRecordCount;
            TImage *icon = CreateImageButton(this, pnlTop, 64, y, IconSize, IconSize, QString(), QString(), true,
                                             TNotifyEvent(), -1);
            SetComponentName(icon, QStringLiteral("dynamic_TitleDetailIcon_%1").arg(i));
            TLabel *label = CreateLabel(this, pnlTop, 104, y, 400, 64, QString(), QString(), Qt::AlignLeft,
                                        TNotifyEvent(), false);
            SetComponentName(label, QStringLiteral("dynamic_TitleDetailLabel_%1").arg(i));
            SetFontSize(label, 10);
        }
        TImage *icon = titleDetailIcon(i);
        TLabel *label = titleDetailLabel(i);
        // Each row takes 64 px: the icon sits 32 px into it and the label starts 16 px above the
        // icon.
        y += 32;
        LoadIconToImage(icon, iconIndex);
        icon->move(64, y);
        label->setText(text);
        label->move(104, y - 16);
        icon->show();
        label->show();
        y += 32;
    }
    // pnlTop grows by 64 per row plus 32, so two rows add 160. FormShow resets its height just
    // before this call, so repeated showings do not add up.
    pnlTop->resize(pnlTop->width(), pnlTop->height() + (y + 32 - startY));
}

void TfrmMessageDialog::AfterFormShow()
{
    SetCursorToControl(btnOK);
}

void TfrmMessageDialog::Timer1Timer()
{
    // The count drops before display, so 5 shows "(4s)" first; when it reaches 0 the caption is
    // cleared, the timer stops and OK fires.
    --SecondsCountdown;
    btnOK->setText(okWord() + QStringLiteral(" (%1s)").arg(SecondsCountdown));
    if (SecondsCountdown < 1) {
        btnOK->setText(okWord());
        Timer1->stop();
        btnOKClick();
    }
}

void TfrmMessageDialog::btnOKClick()
{
    // Also covers the countdown's call, which does nothing when OK is hidden or disabled.
    if (!IsControlVisibleEnabled(btnOK))
        return;
    Timer1->stop();
    // Removes the countdown or Enter suffix, leaving the plain translated word.
    btnOK->setText(okWord());
    if (DialogType == DialogTypeAsk)
        ReturnResult = QStringLiteral("6");
    else if (DialogType == DialogTypeAskThreeWay)
        ReturnResult = QStringLiteral("1");
    else if (DialogType == DialogTypeEdit)
        ReturnResult = txtDetail->toPlainText();
    accept();
}

void TfrmMessageDialog::btnCancelClick()
{
    if (!IsControlVisibleEnabled(btnCancel))
        return;
    // For any other kind, ReturnResult keeps the value set at show.
    if (DialogType == DialogTypeAskThreeWay)
        ReturnResult = QStringLiteral("0");
    reject();
}
