/*
 * Builds and runs a map screen: a frameless module screen whose items, read from the map-detail
 * cached table for its module, become labels, buttons, images and shapes on a gradient panel and
 * open their module when clicked. InitForm runs once, on the first show. It sets the caption,
 * reads and places the items, creates their controls, shrinks the screen around them, adds Exit,
 * Refresh and (on the home map only) Search below them, and wraps the panel in a scroll area. A
 * one-second timer counts down to a badge refresh, and a second timer fades a map shown as a
 * window of its own and closes it once the mouse has left. Two replaceable hooks let other screens
 * supply the base-data picker and the renaming of a module.
 */
#include "shell/map/basemap.h"

#include "foundation/recentlog.h"
#include "foundation/widgets/captionfit.h"
#include "foundation/widgets/colorpalette.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/formhotkeys.h"
#include "foundation/widgets/languagetable.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/translation.h"
#include "metadata/core/moduletypes.h"
#include "platform/widgets/alignlayout.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "platform/widgets/shape.h"
#include "shell/appcontext.h"
#include "shell/common/basedatachooser.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/map/mapbadges.h"
#include "shell/map/recordcounters.h"
#include "shell/shelltext.h"

#include <algorithm>

#include <QColorDialog>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>

namespace {
// Compared with the module code to decide which map is the home map and so gets the Search button.
const QString HomeMapCode = QStringLiteral("frmMapSystemNavigation");
// The widest the Refresh button gets; narrower maps shrink it (see createBottomButtons).
constexpr int RefreshButtonWidth = 144;

QString bracketed(const char16_t *verb, const char16_t *object)
{
    return Tx(verb) + QStringLiteral("【") + Tx(object) + QStringLiteral("】");
}

// A module setting holding a colour as an integer; none when it holds anything else.
bool readColorSetting(int moduleNo, const char *key, TColor &color)
{
    bool ok = false;
    // A value that does not parse leaves color untouched and returns false, so that end of the
    // panel keeps its default gradient colour.
    const int v = ReadModuleRecentValue(moduleNo, QLatin1String(key)).trimmed().toInt(&ok);
    if (ok)
        color = TColor(v);
    return ok;
}

TColor lightenUntilNotDark(TColor color)
{
    // The loop stops after 16 steps whatever LightenColor does, so the result may still be dark.
    for (int i = 0; i < 16 && IsDarkColor(color); ++i)
        color = LightenColor(color);
    return color;
}
} // namespace

TSelectBaseDataKey &SelectBaseDataKeyHook()
{
    // There is one hook per program. It stays empty until a screen installs one, and an empty hook
    // makes SelectBaseDataKey fall back to the plain list.
    static TSelectBaseDataKey hook;
    return hook;
}

TEditUserModuleName &EditUserModuleNameHook()
{
    static TEditUserModuleName hook;
    return hook;
}

bool SelectBaseDataKey(TAppContext &context, int moduleNo, QString &keyText, const QString &condition)
{
    // An installed hook replaces the list entirely, including how the condition is applied.
    if (const TSelectBaseDataKey &hook = SelectBaseDataKeyHook())
        return hook(context, moduleNo, keyText, condition);
    // Until the base-data list screen installs its picker: a plain searchable list.
    return ChooseBaseDataKeyFromList(context, moduleNo, keyText, condition);
}

TfrmBaseMap::TfrmBaseMap(TAppContext &context, const QString &className, QWidget *parent)
    : TModuleForm(context, className, parent)
{
    miCenter.Left = MapCenterLeft;
    miCenter.Top = MapCenterTop;
    setWindowFlag(Qt::FramelessWindowHint, true); // a map has no border of its own
    TModuleForms::SetFormIconFromImageList(this, 196);
    TranslateForm(this);
    // Both timers are stopped right after creation: Timer1 starts at the end of InitForm, and the
    // fade timer starts only in StartAutoTransparent.
    Timer1 = CreateTimer(this, 1000, [this](QObject *) { Timer1Timer(); });
    Timer1->stop();
    TimerForAutoTransparent = CreateTimer(this, 10, [this](QObject *) { ProcAutoTransparent(); });
    TimerForAutoTransparent->stop();
}

void TfrmBaseMap::showEvent(QShowEvent *event)
{
    // The screen is built before the base show, so its final size and controls are in place when
    // it first appears.
    if (!FormIsInitialized)
        InitForm();
    TModuleForm::showEvent(event);
}

void TfrmBaseMap::InitForm()
{
    if (FormIsInitialized)
        return;
    // The flag is set before any work, so a show triggered during the build does not build the
    // screen a second time.
    FormIsInitialized = true;
    if (Context().Forms)
        Context().Forms->SetFormCaptionFromModule(this, &MP);
    InstallFormKeyPreview(this);
    // Order matters here. The items must be read before their controls are made, the controls
    // measured before the buttons go below them, and the panel wrapped last so that its recorded
    // size includes the buttons row.
    InitMapItem();
    createControls();
    AdjustFormSize();
    createBottomButtons();
    putPanelInScrollArea();
    // Items placed for their Chinese captions get the room their translation needs.
    if (TranslationEnabled())
        FitCaptionsToText(pnlMain);
    // In a tab the map takes the whole work area again (its sizing above shrank it).
    if (auto *stack = qobject_cast<QStackedWidget *>(parentWidget()))
        setGeometry(stack->contentsRect());
    Timer1->start();
    // Badges are counted as soon as the map opens rather than after the first countdown.
    RefreshMapBadges(Context(), objectName());
}

bool TfrmBaseMap::InitMapItem()
{
    TAppContext &context = Context();
    // MP may already have been set by SetFormCaptionFromModule; otherwise the module code is taken
    // from the form's name.
    if (!MP)
        MP = context.Metadata.Modules.GetModuleByCode(GetModuleCodeOfFormName(objectName()));
    MPModuleMapDetail = context.Metadata.Modules.GetModuleByCode(QStringLiteral("frmModuleMapDetail"));
    // A missing module, missing data services or missing detail table gives an empty map but still
    // returns true. Only a placement error returns false, after showing the error box.
    if (!MP || !context.DataServices)
        return true;
    const TClientDataSet *detail = MapCachedTable(context, QStringLiteral("frmModuleMapDetail"), false);
    if (!detail)
        return true;
    const TClientDataSet *controlTypes = MapCachedTable(context, QStringLiteral("frmControlType"), false);
    const TClientDataSet *arrowTypes = MapCachedTable(context, QStringLiteral("frmArrowType"), false);
    const std::vector<TMapDetailRow> rows = ReadMapDetailRows(*detail, MP->ModuleNo, controlTypes, arrowTypes);
    QString error;
    const TMapPlacement placement{context.Metadata, HasRecordCountFunction};
    if (PlaceMapItems(placement, rows, MapItemList, error))
        return true;
    ShowSystemError(error);
    return false;
}

void TfrmBaseMap::createControls()
{
    // The minimum of 1 keeps the panel non-empty before the form has a size of its own.
    pnlMain = CreateGradientPanel(this, this, 0, 0, std::max(width(), 1), std::max(height(), 1), TAlign::Client);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    if (MP) {
        TColor color = 0;
        // Each end of the gradient is read separately, so only a stored end replaces the panel's
        // own colour.
        if (readColorSetting(MP->ModuleNo, "BackgroundColorBegin", color))
            applyBackground(1, ToQColor(lightenUntilNotDark(color)));
        if (readColorSetting(MP->ModuleNo, "BackgroundColorEnd", color))
            applyBackground(2, ToQColor(lightenUntilNotDark(color)));
    }
    pnlMain->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right-click on the bare panel offers only the background colour; items with menus get
    // their own policy.
    connect(pnlMain, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu(this);
        QAction *action = menu.addAction(bracketed(u"设置", u"背景色"));
        if (menu.exec(pnlMain->mapToGlobal(pos)) == action)
            SetBackgroundColorOnClick();
    });
    // The panel's Leave event is what starts the fade (see eventFilter).
    pnlMain->installEventFilter(this);
    for (MapItemRecordType &item : MapItemList)
        item.RelatedControl = createItemControl(item);
}

QWidget *TfrmBaseMap::createItemControl(MapItemRecordType &item)
{
    TAppContext &context = Context();
    const TModuleClass *module = context.Metadata.Modules.GetModuleByCode(item.ModuleCode);
    // An item without a module is always visible, allowed and enabled.
    const bool visible = !module || module->VisibleFlag;
    const bool allowed = !module || context.State.CurrentEmployeeIsSystem ||
                         (context.DataServices && context.DataServices->EmployeeHasModuleRight(module->ModuleNo));
    // An item whose module has no screen yet would open nothing: it waits, disabled, and
    // says why.
    const bool hasScreen = !module || !context.Forms || context.Forms->HasScreen(module->ModuleCode);
    const bool enabled = allowed && hasScreen;
    const QString index = QString::number(item.Index);
    const TNotifyEvent click = [this](QObject *sender) { btnMapItemClick(sender); };
    QWidget *control = nullptr;
    QString name = item.Name;
    if (item.ControlTypeCode == u"Label") {
        if (name.isEmpty())
            name = QStringLiteral("dynamicLabel") + item.ModuleCode + u'_' + index;
        const QString caption =
            item.HotKey.isEmpty() ? item.Caption : item.Caption + QStringLiteral(" (") + item.HotKey + u')';
        TLabel *label = CreateLabel(this, pnlMain, item.Left - 4, item.Top + 16, item.Width, item.Height, caption,
                                    item.ModuleCode, Qt::AlignCenter, click, item.BoldFlag);
        label->setWordWrap(true);
        label->setFontColor(item.Color.isEmpty() ? palette().color(QPalette::WindowText)
                                                 : ToQColor(TColor(item.Color.toInt())));
        label->setEnabled(enabled);
        control = label;
    } else if (item.ControlTypeCode == u"Button") {
        if (name.isEmpty())
            name = QStringLiteral("dynamicButton") + item.ModuleCode;
        const QString caption =
            item.HotKey.isEmpty() ? item.Caption : item.Caption + QStringLiteral(" [") + item.HotKey + u']';
        TButton *button = CreateButton(this, pnlMain, item.Left, item.Top, item.Width, item.Height, caption,
                                       item.ModuleCode, click, item.ImageIndex, item.BoldFlag);
        button->setStyleSheet(QStringLiteral("text-align: left;"));
        button->setEnabled(enabled);
        control = button;
    } else if (item.ControlTypeCode == u"Image") {
        if (name.isEmpty())
            name = QStringLiteral("dynamicImage_") + item.ModuleCode + u'_' + index;
        TImage *image = CreateImageButton(this, pnlMain, item.Left, item.Top, item.Width, item.Height,
                                          item.ModuleCode, item.Caption, enabled, click, item.ImageIndex);
        // An image marked OnFront stacks over the other controls on the panel; any other image
        // goes below them.
        if (item.OnFront)
            image->raise();
        else
            image->lower();
        control = image;
    } else if (item.ControlTypeCode == u"Shape") {
        if (name.isEmpty())
            name = QStringLiteral("dynamicShape") + item.ModuleCode + u'_' + index;
        // An 88 by 80 or a square shape is drawn as a circle; for example, 100 by 60 becomes a
        // rounded rectangle.
        const bool round = (item.Width == 88 && item.Height == 80) || item.Width == item.Height;
        TShape *shape = CreateShape(this, pnlMain, item.Left, item.Top, item.Width, item.Height, QString(),
                                    item.ModuleCode, TColors::White, round ? TShapeKind::Circle : TShapeKind::RoundRect);
        shape->setPenColor(Qt::white);
        shape->setBrushColor(QColor()); // clear
        control = shape;
    }
    // An unknown control type gives no control, and the item's RelatedControl stays null.
    if (!control)
        return nullptr;
    control->setObjectName(name);
    control->setVisible(visible && !item.IsMessageCountControl); // badges show once counted
    if (!hasScreen)
        control->setToolTip(NoScreenYetText());
    // Only labels and images get the rename menu and the hover filter, so Enter events reach
    // ItemOnMouseOnMouseEnter only from them.
    if (item.ControlTypeCode == u"Label" || item.ControlTypeCode == u"Image") {
        control->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(control, &QWidget::customContextMenuRequested, this,
                [this, control](const QPoint &pos) { ItemOnContextPopup(control, pos); });
        control->setAttribute(Qt::WA_Hover, true);
        control->installEventFilter(this);
    }
    return control;
}

void TfrmBaseMap::AdjustFormSize()
{
    if (!pnlMain)
        return;
    QRect box;
    // At this point the panel's direct children are only the item controls, because the bottom
    // buttons come later.
    const QList<QWidget *> controls = pnlMain->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (const QWidget *w : controls)
        box = box.isNull() ? w->geometry() : box.united(w->geometry());
    if (box.isNull())
        return;
    // With the controls' box starting at (120, 50), the shift is (-112, -42) and the box now
    // starts at (8, 8). The items' stored positions move by the same amount, so they keep matching
    // their controls.
    const QPoint shift = QPoint(8, 8) - box.topLeft();
    for (QWidget *w : controls)
        w->move(w->pos() + shift);
    for (MapItemRecordType &item : MapItemList) {
        item.Left += shift.x();
        item.Top += shift.y();
    }
    // This leaves a margin of 8 at the left and top, while the right and bottom edges meet the
    // furthest control.
    resize(box.width() + 8, box.height() + 8);
    setMinimumSize(0, 0);
}

void TfrmBaseMap::createBottomButtons()
{
    // The buttons row starts at the old height, and the form grows by 48: a 40-high row plus 8
    // below.
    const int top = height();
    resize(width(), height() + 48);
    const int panelWidth = width();
    TButton *exit = CreateButton(this, pnlMain, panelWidth - 104, top, 96, 40, Tx(u"退出") + QStringLiteral(" (Esc)"),
                                 QString(), [this](QObject *) { btnExitClick(); }, 48, false);
    exit->setObjectName(QStringLiteral("btnExit"));
    // Wide enough for the countdown the timer adds ("刷新 (600 s)") on one line.
    // A narrow map keeps the button inside its left edge.
    const int refreshWidth = std::max(96, std::min(RefreshButtonWidth, panelWidth - 104 - 8));
    btnRefresh = CreateButton(this, pnlMain, std::max(0, panelWidth - 104 - refreshWidth - 8), top, refreshWidth, 40,
                              Tx(u"刷新"), QString(), [this](QObject *) { btnRefreshClick(); }, 28, true);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    if (MP && MP->ModuleCode == HomeMapCode) {
        TButton *search = CreateButton(this, pnlMain, btnRefresh->x() - 8 - 128, top, 128, 40,
                                       bracketed(u"搜索", u"模块") + QStringLiteral(" (Ctrl+F)"), QString(),
                                       [this](QObject *) { btnSearchClick(); }, 24, true);
        search->setObjectName(QStringLiteral("btnSearch"));
    }
}

void TfrmBaseMap::putPanelInScrollArea()
{
    if (!pnlMain)
        return;
    // Recorded before the scroll area exists, so this is the full map including the buttons row.
    m_contentSize = size();
    scrMain = new QScrollArea(this);
    scrMain->setObjectName(QStringLiteral("scrMain"));
    scrMain->setFrameShape(QFrame::NoFrame);
    // The panel grows with the room (its gradient fills a large tab) but never below the
    // map's size: less room than that scrolls.
    scrMain->setWidgetResizable(true);
    SetControlAlign(pnlMain, TAlign::None);
    // Below this size, the scroll area shows scroll bars instead of squeezing the panel.
    pnlMain->setMinimumSize(m_contentSize);
    scrMain->setWidget(pnlMain);
    scrMain->setGeometry(rect());
    SetControlAlign(scrMain, TAlign::Client);
    scrMain->show();
}

QSize TfrmBaseMap::WindowContentSize() const
{
    // Before the panel has been wrapped, the screen's current size stands in.
    return m_contentSize.isValid() ? m_contentSize : size();
}

int TfrmBaseMap::ScrollBarExtent() const
{
    // The style's scroll bar width, which the placement adds when it cuts a window's height.
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

QString TfrmBaseMap::refreshCaptionBase() const
{
    const QString text = btnRefresh ? btnRefresh->text() : QString();
    // The countdown suffix is stripped before a new one is added, so "Refresh (12 s)" becomes
    // "Refresh" and the suffixes do not pile up.
    const int at = text.indexOf(QStringLiteral(" ("));
    return at < 0 ? text : text.left(at);
}

void TfrmBaseMap::Timer1Timer()
{
    // At one tick per second, a count of 600 refreshes the badges every ten minutes.
    if (--CountDownToRefresh <= 0) {
        CountDownToRefresh = 600;
        RefreshMapBadges(Context(), objectName());
    }
    if (btnRefresh)
        btnRefresh->setText(refreshCaptionBase() + QStringLiteral(" (") + QString::number(CountDownToRefresh) +
                            QStringLiteral(" s)"));
}

void TfrmBaseMap::btnRefreshClick()
{
    // A manual refresh leaves the countdown running where it was.
    RefreshMapBadges(Context(), objectName());
}

void TfrmBaseMap::btnExitClick()
{
    // The home map in its tab closes too (as Esc closes it): its tab stays and the main
    // window shows another screen until the map is brought back.
    close();
}

void TfrmBaseMap::btnSearchClick()
{
    const TModuleClass *modules = Context().Metadata.Modules.GetModuleByCode(QStringLiteral("frmModule"));
    if (!modules)
        return;
    QString key;
    // The picker lists visible modules numbered above 9999 whose type number is at most 10.
    const QString condition = QStringLiteral("ModuleNo>") + QStringLiteral("9999") +
                              QStringLiteral(" and VisibleFlag=1") + QStringLiteral(" and ModuleTypeNo<=10");
    if (!SelectBaseDataKey(Context(), modules->ModuleNo, key, condition))
        return;
    // The picked key is read as a module number; a key that names no module opens nothing.
    if (const TModuleClass *chosen = Context().Metadata.Modules.GetModuleByNo(key.trimmed().toInt()))
        Context().Forms->OpenModuleForm(*chosen, QString());
}

void TfrmBaseMap::btnMapItemClick(QObject *sender)
{
    auto *control = qobject_cast<QWidget *>(sender);
    // The same click callback is given to every control, so a disabled one is ignored here as
    // well.
    if (!control || !control->isEnabled())
        return;
    const QString code = HelpKeyword(control);
    if (code.isEmpty() || !Context().Forms)
        return;
    Context().Forms->OpenModuleByCode(code, QString());
    // The home map stays in its tab; another map gives way to the module it opened.
    if (isWindow())
        close();
}

void TfrmBaseMap::ItemOnContextPopup(QObject *sender, const QPoint &pos)
{
    auto *control = qobject_cast<QWidget *>(sender);
    const TModuleClass *module =
        control ? Context().Metadata.Modules.GetModuleByCode(HelpKeyword(control)) : nullptr;
    // Offered only when a rename can be done (the edit screen of the name rows exists).
    if (!module || !EditUserModuleNameHook() || !Context().CanEditBaseDataRecords(QStringLiteral("frmUserModule")))
        return;
    QMenu menu(this);
    QAction *edit = menu.addAction(Tx(u"修改"));
    edit->setData(module->ModuleNo);
    if (menu.exec(control->mapToGlobal(pos)) == edit)
        EditUserModuleNameHook()(Context(), module->ModuleNo);
}

void TfrmBaseMap::ItemOnMouseOnMouseEnter(QObject *)
{
    // Hovering an item offers nothing yet: the report module of an item opens from its
    // own small report icon on the map.
}

void TfrmBaseMap::PopupButtonToOpenReportModuleOnClick(QObject *sender)
{
    if (!sender || !Context().Forms)
        return;
    // The sender's tag gives the module number, and its keyword is passed on as the key value.
    Context().Forms->OpenModuleFormByNo(int(Tag(sender)), HelpKeyword(sender));
    if (isWindow())
        close();
}

bool TfrmBaseMap::eventFilter(QObject *watched, QEvent *event)
{
    // Besides the panel, only labels and images install this filter, so Enter comes from map
    // items.
    if (watched == pnlMain && event->type() == QEvent::Leave)
        MainPanelOnMouseLeaveOut();
    else if (watched != pnlMain && event->type() == QEvent::Enter)
        ItemOnMouseOnMouseEnter(watched);
    return TModuleForm::eventFilter(watched, event);
}

void TfrmBaseMap::MainPanelOnMouseLeaveOut()
{
    // The fade applies only to a map shown as a window of its own with FadeOnMouseLeave set. Leave
    // also fires when the pointer moves onto a child, so the cursor check keeps that from starting
    // a fade.
    if (!FadeOnMouseLeave || !isWindow() || !pnlMain)
        return;
    if (!rect().contains(mapFromGlobal(QCursor::pos())))
        StartAutoTransparent();
}

void TfrmBaseMap::applyBackground(int end, const QColor &color)
{
    if (!pnlMain)
        return;
    // End 1 replaces the gradient's start and end 2 its stop; the other end keeps its current
    // colour.
    const QColor start = end == 1 ? color : pnlMain->gradientStart();
    const QColor stop = end == 2 ? color : pnlMain->gradientStop();
    pnlMain->setGradient(start, stop);
}

void TfrmBaseMap::SetBackgroundColorOnClick()
{
    if (!MP || !pnlMain)
        return;
    const char *keys[] = {"BackgroundColorBegin", "BackgroundColorEnd"};
    // The two colour dialogs open in turn. Cancelling the first changes nothing, and cancelling
    // the second keeps the first end already saved.
    for (int end = 1; end <= 2; ++end) {
        const QString hint = Tx(u"选择") + QStringLiteral("【") + Tx(u"渐变色") + QStringLiteral("】") +
                             QString::number(end);
        const QColor current = end == 1 ? pnlMain->gradientStart() : pnlMain->gradientStop();
        const QColor chosen = QColorDialog::getColor(current, this, hint);
        if (!chosen.isValid())
            return;
        // The colour is lightened before it is stored, so the saved value is the one shown.
        const TColor color = lightenUntilNotDark(FromQColor(chosen));
        WriteModuleRecentValue(MP->ModuleNo, QLatin1String(keys[end - 1]), QString::number(color));
        applyBackground(end, ToQColor(color));
    }
}

void TfrmBaseMap::StartAutoTransparent()
{
    AutoFocusOnMainItem = false;
    // Starting from 255 with one step every 10 ms, the window reaches 0 and closes after about
    // 2.55 seconds.
    AlphaBlendValue = 255;
    setWindowOpacity(1.0);
    TimerForAutoTransparent->start();
}

void TfrmBaseMap::ProcAutoTransparent()
{
    // An active window with the pointer back inside stops the fade and returns to full opacity.
    if (isActiveWindow() && rect().contains(mapFromGlobal(QCursor::pos()))) {
        StopAutoTransparent();
        return;
    }
    --AlphaBlendValue;
    setWindowOpacity(AlphaBlendValue / 255.0);
    if (AlphaBlendValue <= 0) {
        StopAutoTransparent();
        close();
    }
}

void TfrmBaseMap::StopAutoTransparent()
{
    AutoFocusOnMainItem = true;
    TimerForAutoTransparent->stop();
    AlphaBlendValue = 255;
    setWindowOpacity(1.0);
}

void TfrmBaseMap::MouseMoveToRequiredControl()
{
    // The pointer goes to the first required item, or else to the first bold item; an item without
    // a control leaves the pointer where it is.
    auto first = std::find_if(MapItemList.begin(), MapItemList.end(),
                              [](const MapItemRecordType &i) { return i.RequiredFlag; });
    if (first == MapItemList.end())
        first = std::find_if(MapItemList.begin(), MapItemList.end(),
                             [](const MapItemRecordType &i) { return i.BoldFlag; });
    if (first == MapItemList.end() || !first->RelatedControl)
        return;
    QWidget *control = first->RelatedControl;
    QCursor::setPos(control->mapToGlobal(control->rect().center()));
}

QWidget *TfrmBaseMap::ItemControl(const QString &name) const
{
    // The first item whose control has that object name wins.
    for (const MapItemRecordType &item : MapItemList)
        if (item.RelatedControl && item.RelatedControl->objectName() == name)
            return item.RelatedControl;
    return nullptr;
}
