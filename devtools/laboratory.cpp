/*
 * Builds the laboratory dialog and keeps at most one alive through a guarded static pointer.
 * FormCreate lays out a caption over two buttons, then fills ButtonOld's context menu from
 * GetButtonList once, while ButtonNew collects the list again on every click. GetButtonList finds
 * the goods module's list screen by its code, builds that screen when it never showed, and passes
 * it to CollectOperatingButtons, which filters its operating bar.
 */
#include "devtools/laboratory.h"

#include "basedata/basedatalauncher.h"
#include "basedata/basedatalistform.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/controlhelpers.h"
#include "foundation/widgets/messageroutines.h"
#include "platform/widgets/button.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "shell/appcontext.h"
#include "shell/layout/layouthelpers.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/shelltext.h"

#include <QMenu>
#include <QPointer>

namespace {

// The module code GetButtonList turns into a module number to find the goods list screen.
const QString GoodsModuleCode = QStringLiteral("frmGoods");
// The line above the heading; the laboratory is ours, so is the name on it.
const QString CompanyLine = QStringLiteral("Tesmora");

constexpr int CaptionHeight = 184;
constexpr int CaptionFontHeight = 40;
constexpr int ButtonGap = 64;

// A function-local static, made on first use; the QPointer turns null by itself when the dialog is
// deleted, including by its parent window.
QPointer<TfrmLaboratory> &LaboratoryInstance()
{
    static QPointer<TfrmLaboratory> laboratory;
    return laboratory;
}

// Pixel size replaces any point size the control's font had, so the height stays the same whatever
// the screen resolution.
void SetFontPixelHeight(QWidget *control, int height, bool bold)
{
    QFont font = control->font();
    font.setPixelSize(height);
    font.setBold(bold);
    control->setFont(font);
}

} // namespace

QList<TButton *> CollectOperatingButtons(const TfrmBaseData &list)
{
    QList<TButton *> buttons;
    if (!list.pnlBaseDataOperatingButton)
        return buttons;
    // The bar's own order is the order its controls were placed on it.
    for (QObject *child : list.pnlBaseDataOperatingButton->children()) {
        auto *button = qobject_cast<TButton *>(child);
        if (!button || button == list.btnExit || !IsControlVisibleEnabled(button))
            continue;
        // Prepending turns the bar's order around: children A, B, C come out as C, B, A.
        buttons.prepend(button);
    }
    return buttons;
}

TfrmLaboratory::TfrmLaboratory(TAppContext &context, QWidget *parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmLaboratory"));
    FormCreate();
}

void TfrmLaboratory::FormCreate()
{
    setWindowTitle(Tx(u"实验室"));
    setFixedSize(FormClientWidth, FormClientHeight);

    lblCaption = CreateLabel(this, this, 0, 0, FormClientWidth, CaptionHeight,
                             CompanyLine + QStringLiteral("\n") + Tx(u"软件实验室"), QString(), Qt::AlignCenter,
                             TNotifyEvent(), true);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    SetFontPixelHeight(lblCaption, CaptionFontHeight, true);

    // Centres the pair of buttons and the gap between them: (663 - 2 * 128 - 64) / 2 = 171 in
    // integer division.
    const int left = (FormClientWidth - 2 * ButtonWidth - ButtonGap) / 2;
    // Centres the buttons in the space below the caption: 184 + (315 - 184 - 64) / 2 = 184 + 33 =
    // 217.
    const int top = CaptionHeight + (FormClientHeight - CaptionHeight - ButtonHeight) / 2;
    ButtonOld = CreateButton(this, this, left, top, ButtonWidth, ButtonHeight, Tx(u"传统的条形菜单"), QString(),
                             TNotifyEvent(), -1, false);
    ButtonOld->setObjectName(QStringLiteral("ButtonOld"));
    ButtonOld->setWordWrap(true);
    SetFontPixelHeight(ButtonOld, ButtonFontHeight, false);
    ButtonNew = CreateButton(this, this, left + ButtonWidth + ButtonGap, top, ButtonWidth, ButtonHeight,
                             Tx(u"新版的矩形菜单"), QString(), [this](QObject *) { ButtonNewClick(); }, -1, false);
    ButtonNew->setObjectName(QStringLiteral("ButtonNew"));
    ButtonNew->setWordWrap(true);
    SetFontPixelHeight(ButtonNew, ButtonFontHeight, false);

    // The classic menu: a copy of each button as a menu item, shown by a right-click.
    PopupMenuOld = CreatePopupMenu(this);
    // Filled once, while the form is created; a button that becomes visible or enabled later is
    // not added to this menu.
    for (TButton *button : GetButtonList())
        AddPopupMenuItemForButton(PopupMenuOld, button);
    // CustomContextMenu makes a right-click emit customContextMenuRequested with the click point
    // in ButtonOld's coordinates, which mapToGlobal then turns into screen coordinates.
    ButtonOld->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ButtonOld, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // PopupMenuOld is a member that may be null, so it is checked on each right-click rather
        // than only when the connection is made.
        if (PopupMenuOld)
            PopupMenuOld->popup(ButtonOld->mapToGlobal(at));
    });

    InitGeneralForm(this);
}

QList<TButton *> TfrmLaboratory::GetButtonList()
{
    const int goodsNo = m_context.Metadata.Modules.GetModuleNoByCode(GoodsModuleCode);
    TfrmBaseData *goods = PointToBaseData(m_context, goodsNo);
    if (!goods)
        return {};
    // A list made here has never shown, so its bar is not built yet; building it now gives
    // the buttons (and their rights) the user would see on the goods list.
    if (!goods->FormIsInitialized)
        goods->InitForm();
    return CollectOperatingButtons(*goods);
}

void TfrmLaboratory::ButtonNewClick()
{
    // Cleared first, so entries from an earlier click never remain; each entry keeps the button as
    // its object.
    m_popupButtons.Clear();
    for (TButton *button : GetButtonList())
        m_popupButtons.AddObject(button->text(), button);
    ShowPopupButtonList(&m_popupButtons);
}

void ShowLaboratory(TAppContext &context)
{
    QPointer<TfrmLaboratory> &laboratory = LaboratoryInstance();
    // Deleting a null pointer does nothing, so the first call simply skips this step.
    delete laboratory.data();
    laboratory = new TfrmLaboratory(context, context.MainWindow);
    // With delete-on-close off, closing only hides the dialog, so ExistingLaboratory still returns
    // it until ShowLaboratory replaces it.
    laboratory->setAttribute(Qt::WA_DeleteOnClose, false);
    laboratory->show();
}

TfrmLaboratory *ExistingLaboratory()
{
    return LaboratoryInstance();
}
