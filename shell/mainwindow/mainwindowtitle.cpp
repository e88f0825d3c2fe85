// The main window's title panel: the title row (logo, application type, server, account
// set, employee, pending-approval badge, help icon) and the module menu row with one group
// per top-level map module the employee may use.
#include "foundation/widgets/baseimage.h"
#include "foundation/widgets/captionfit.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/languagetable.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/image.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "platform/widgets/shape.h"
#include "server/servercallcontext.h"
#include "shell/appcontext.h"
#include "shell/dialogs/operatinginstruction.h"
#include "shell/map/mapbadges.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/menulayout.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/search/moduleformcontrolclass.h"
#include "shell/shelltext.h"

#include <QFontMetrics>

namespace {
// The home map module gets no menu group; CreateMenuButton skips modules with this code.
const QString HomeMapCode = QStringLiteral("frmMapSystemNavigation");

// Bottom edge in the parent's coordinates. Callers raise their running lowestBottom with it, and
// it ends up as the panel's height.
int bottomOf(const QWidget *w)
{
    return w->y() + w->height();
}

// One caption or value label of the title row. It is created 10 wide and sized to its text with
// word wrap off. Its height is then forced back to 18, so every label of the row ends on the same
// line, whatever height adjustSize chose. The font size is half the row height, 9.
TLabel *titleLabel(TfrmMain *owner, QWidget *parent, int left, int top, const QString &text, bool bold)
{
    TLabel *label = CreateLabel(owner, parent, left, top, 10, 18, text, QString(), Qt::AlignLeft, TNotifyEvent(), bold);
    SetFontSize(label, 18 / 2);
    label->setFontColor(Qt::black);
    label->setWordWrap(false);
    label->adjustSize();
    label->resize(label->width(), 18);
    return label;
}
} // namespace

// Lays out the title row from left to right, starting at lowestBottom, with each control's x taken
// from the right edge of the one before. lowestBottom is raised to the lowest bottom reached. The
// badge's label and shape are kept in members for Refresh_PendingAuditProcedureOrder_Count.
void TfrmMain::CreateTitleInfo(TPanel *panel, int &lowestBottom)
{
    const int rowTop = lowestBottom;
    const QPixmap logoPicture = ImageTesmora();
    TImage *logo = CreateImage(this, panel, 12, rowTop, logoPicture.width(), logoPicture.height(), QString(), QString());
    logo->setPicture(logoPicture);
    lowestBottom = std::max(lowestBottom, bottomOf(logo));

    // A link to the help site when one is set, plain text otherwise.
    const QString applicationName = TranslateText(m_context.ApplicationType.ApplicationTypeName);
    // Both branches give the label the same place and size; only the URL label carries the maker
    // web site.
    TLabel *link = TSystemOperatingInstruction::HasGuide(m_context)
                       ? CreateURLLabel(this, panel, logo->width() + 20, rowTop, 200, 28, applicationName,
                                        m_context.Settings.MakerWebSite, true)
                       : CreateLabel(this, panel, logo->width() + 20, rowTop, 200, 28, applicationName, QString(),
                                     Qt::AlignLeft, TNotifyEvent(), true);
    link->setObjectName(QStringLiteral("lblApplicationType"));
    // Font size from the label height: 28 / 2 = 14. The underline is removed so the link reads
    // like the plain label.
    SetFontSize(link, link->height() / 2);
    QFont f = link->font();
    f.setUnderline(false);
    link->setFont(f);
    link->setWordWrap(false);
    // adjustSize widens the label to its text; the height is set back to 28 so the bottom stays at
    // rowTop + 28.
    link->adjustSize();
    link->resize(link->width(), 28);
    lowestBottom = std::max(lowestBottom, bottomOf(link));

    // The employee shows the display name, falling back to the plain name when the display name is
    // empty.
    const struct {
        const char16_t *caption;
        QString value;
    } pairs[] = {
        {u"服务器", m_context.Call.CurrentServerAddress},
        {u"账套", m_context.State.CurrentUserDatabaseName},
        {u"当前登陆员工", m_context.State.CurrentEmployeeDisplayName.isEmpty() ? m_context.State.CurrentEmployeeName
                                                                            : m_context.State.CurrentEmployeeDisplayName},
    };
    // The application label sits at logo width + 20, so the pairs start 16 past its end. Example:
    // a logo 100 wide and a label 150 wide put the label at 120 and the first caption at 286.
    int left = logo->width() + link->width() + 36;
    TLabel *lastValue = nullptr;
    for (const auto &pair : pairs) {
        // The caption ends in a full-width colon. Both labels sit 6 below the row top, inside the
        // 28-high application label.
        TLabel *caption = titleLabel(this, panel, left, rowTop + 6, Tx(pair.caption) + QStringLiteral("："), false);
        TLabel *value = titleLabel(this, panel, caption->x() + caption->width(), rowTop + 6, pair.value, true);
        // The object name is built from the untranslated caption, so it stays the same whatever
        // the language.
        value->setObjectName(QStringLiteral("lblTitle_") + QString::fromUtf16(pair.caption));
        // The next pair starts 8 after this value.
        left = value->x() + value->width() + 8;
        lowestBottom = std::max(lowestBottom, bottomOf(value));
        lastValue = value;
    }

    TShape *shape = nullptr;
    // lastValue is set, since the loop runs over three pairs. The shape comes back through the out
    // parameter; the badge is 24 × 24 at y 0.
    Label_MyPendingAuditProcedureOrder_Count = CreateMarkedLabel(
        // Beside the employee's name, clear of its last character (a badge over the name's
        // end hid it at narrow screens).
        this, panel, lastValue->x() + lastValue->width() + 2, 0, 24, 24,
        QStringLiteral("Shape_MyPendingAuditProcedureOrder_Count"),
        QStringLiteral("Label_MyPendingAuditProcedureOrder_Count"), QString(), Qt::AlignCenter, TColors::White,
        [this](QObject *) { OpenForm_MyPendingAuditProcedureOrder_OnClick(); }, true, false, &shape);
    Shape_MyPendingAuditProcedureOrder_Count = shape;

    // The right icons start 2 above the row top.
    CreateTitleRightIcons(panel, rowTop - 2, lowestBottom);
}

// Creates the right-hand icons at x 0 and collects them in ControlListAtTitleRight;
// PlaceTitleRightIcons then moves them to the panel's right edge. The list is cleared first, so
// without a guide it stays empty and no icon is made.
void TfrmMain::CreateTitleRightIcons(TPanel *panel, int top, int &lowestBottom)
{
    const TAppContext &context = m_context;
    const struct {
        int image;
        TNotifyEvent onClick;
    } icons[] = {
        {152, [&context](QObject *) { TSystemOperatingInstruction::btnOperatingInstructionClick(context); }},
    };
    ControlListAtTitleRight.clear();
    // The icons open the help site's guides: none without a site.
    if (!TSystemOperatingInstruction::HasGuide(context))
        return;
    for (const auto &icon : icons) {
        TImage *button = CreateImageButton(this, panel, 0, top, 32, 32, QString(), Tx(u"使用说明"), true, icon.onClick,
                                           icon.image);
        button->setObjectName(QStringLiteral("btnOperatingInstruction"));
        ControlListAtTitleRight << button;
        lowestBottom = std::max(lowestBottom, bottomOf(button));
    }
    PlaceTitleRightIcons();
}

// Walks the list from last to first: the last icon ends 16 from the panel's right edge, and each
// earlier one ends where the next begins. Example: panel 1000 wide with two 32-wide icons puts
// them at 920 and 952. Null entries are skipped, and y is kept.
void TfrmMain::PlaceTitleRightIcons()
{
    if (!pnlTitle)
        return;
    int right = pnlTitle->width() - 16;
    for (auto it = ControlListAtTitleRight.rbegin(); it != ControlListAtTitleRight.rend(); ++it) {
        if (!*it)
            continue;
        QWidget *w = *it;
        w->move(right - w->width(), w->y());
        right = w->x();
    }
}

// Each module with a main menu button, except the home map, gets a group of five controls at x 0:
// image, spacer, caption, red badge shape and count. All five share the module code and the same
// open handler. Their x and widths come later from ResizeMenuWidth. Always returns true.
bool TfrmMain::CreateMenuButton(TPanel *panel, int &lowestBottom)
{
    MenuControlList.clear();
    const int start = lowestBottom;
    int firstGroupCount = 0;
    for (const auto &item : m_context.Metadata.Modules.Items()) {
        TModuleClass &m = *item;
        if (!HasMainMenuButton(m_context, m) || m.ModuleCode == HomeMapCode)
            continue;
        // The caption reads as the module name followed by its short name in brackets, both
        // translated.
        const QString caption =
            TranslateText(m.ModuleName) + QStringLiteral(" (") + TranslateText(m.ModuleShortName) + u')';
        const QString code = m.ModuleCode;
        // The map floats under the control clicked.
        const TNotifyEvent open = [](QObject *sender) { TModuleFormControlClass::ShowFloatModuleForm(sender); };
        // The image sits 4 below the row start and is 32 high, so its bottom at start + 36 stays
        // within the 40-high labels.
        TImage *image = CreateImageButton(this, panel, 0, start + 4, 32, 32, code, caption, true, open, m.ImageIndex);
        TLabel *spacer = CreateLabel(this, panel, 0, start, 16, 40, QString(), code, Qt::AlignLeft, open, true);
        // The caption starts 112 wide (160 − 32 − 16); MenuControlPlaces later stretches it to the
        // group's end.
        TLabel *label = CreateLabel(this, panel, 0, start, 160 - 32 - 16, 40, caption, code, Qt::AlignLeft, open, true);
        TShape *shape = CreateShape(this, panel, 0, start, 24, 24, QStringLiteral("dynamicShape_") + code +
                                                                       QStringLiteral("_MessageCount"),
                                    code, TColors::Red, TShapeKind::Ellipse);
        // Filled red with no pen. The shape and the count start hidden.
        shape->setBrushColor(Qt::red);
        shape->setPenColor(QColor());
        shape->hide();
        TLabel *count = CreateLabel(this, panel, 0, start, 24, 24, QString(), code, Qt::AlignCenter, open, true);
        count->setObjectName(QStringLiteral("dynamicLabel_") + code + QStringLiteral("_MessageCount"));
        count->setFontColor(Qt::white);
        count->hide();
        // This order is what MenuControlPlaces reads by place: 0 image, 1 spacer, 2 caption, then
        // the badge parts.
        const QList<QWidget *> group{image, spacer, label, shape, count};
        for (QWidget *w : group) {
            SetHelpContextObject(w, &m);
            MenuControlList << w;
            lowestBottom = std::max(lowestBottom, bottomOf(w));
        }
        // Every group has five controls, so the first group gives the count. With no module it
        // stays 0, and the empty list makes ResizeMenuWidth return at once.
        if (firstGroupCount == 0)
            firstGroupCount = int(group.size());
    }
    pControlCountInGroup = firstGroupCount;
    panel->setFixedHeight(lowestBottom + 4);
    ResizeMenuWidth();
    return true;
}

// Computes the layout for the current title width, gathers present geometries (an empty rect for a
// destroyed control), and applies the places by index. Destroyed entries keep their index, so the
// group arithmetic stays aligned.
void TfrmMain::ResizeMenuWidth()
{
    if (!pnlTitle || MenuControlList.isEmpty())
        return;
    TMenuLayout layout;
    if (!CalcMenuWidth(int(MenuControlList.size()), pControlCountInGroup, pnlTitle->width(), layout))
        return;
    QList<QRect> current;
    for (const QPointer<QWidget> &w : MenuControlList)
        current << (w ? w->geometry() : QRect());
    const QList<QRect> places = MenuControlPlaces(current, pControlCountInGroup, layout);
    for (int i = 0; i < MenuControlList.size(); ++i)
        if (MenuControlList[i])
            MenuControlList[i]->setGeometry(places[i]);
    // A menu caption placed for its Chinese text keeps its translation whole.
    if (TranslationEnabled())
        for (const QPointer<QWidget> &w : MenuControlList)
            if (w && qobject_cast<TLabel *>(w.data()))
                FitCaptionToText(w);
}

// The badge stands for work waiting: with nothing waiting (or before the first count) it is
// not shown at all, neither as a "0" nor as an empty red dot.
void TfrmMain::Refresh_PendingAuditProcedureOrder_Count(int count)
{
    // The text is set even when the badge hides.
    if (Label_MyPendingAuditProcedureOrder_Count) {
        Label_MyPendingAuditProcedureOrder_Count->setText(QString::number(count));
        Label_MyPendingAuditProcedureOrder_Count->setVisible(count > 0);
    }
    if (Shape_MyPendingAuditProcedureOrder_Count)
        Shape_MyPendingAuditProcedureOrder_Count->setVisible(count > 0);
}

void TfrmMain::OpenForm_MyPendingAuditProcedureOrder_OnClick()
{
    ShowMyPendingAuditOrders();
}

// A null hook gives null. The hook reports the row count, and the window is returned only if it is
// still visible after the start-up check.
QWidget *TfrmMain::ShowMyPendingAuditOrders()
{
    if (!m_context.ShowMyPendingAuditOrders)
        return nullptr;
    int rowCount = 0;
    QWidget *window = m_context.ShowMyPendingAuditOrders(m_context, rowCount);
    // At the end of the start-up the window stays only when something waits; a click on the
    // badge (once started) shows it even when empty.
    if (window && !m_started && rowCount == 0)
        window->close();
    return window && window->isVisible() ? window : nullptr;
}
