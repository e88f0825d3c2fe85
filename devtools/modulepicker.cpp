/*
 * Builds the full-screen module picker and keeps a single instance in a function-static QPointer.
 * FormCreate makes the window black, frameless and translucent, places Surface inside a scroll
 * area, and calls AddListBox once for the first group and again at each group head. AddListBox
 * positions each box from m_nextLeft and m_nextTop. An item click runs ListClick, which reads the
 * module number from the item text and accepts the dialog. A left click on Surface or on the
 * dialog itself runs FormClick, which rejects it. ShowModulePicker clears SelectedModuleNo before
 * exec, so a dismissed picker returns 0.
 */
#include "devtools/modulepicker.h"

#include "foundation/widgets/controlfactory.h"
#include "metadata/core/moduleregistry.h"
#include "metadata/core/moduletypes.h"
#include "shell/appcontext.h"

#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The map of the whole system is a menu of menus, not a module anyone picks here.
const QString NavigationMapModuleCode = QStringLiteral("frmMapSystemNavigation");

QRect PickerScreenGeometry()
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen->geometry();
    // Used when there is no primary screen, so the picker still gets a size.
    return QRect(0, 0, 1024, 768);
}

QPointer<TfrmSelectModule> &PickerInstance()
{
    // The QPointer turns null when the dialog is deleted, so the next ShowModulePicker builds a
    // new one.
    static QPointer<TfrmSelectModule> picker;
    return picker;
}

} // namespace

TfrmSelectModule::TfrmSelectModule(const TModuleRegistry &modules, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectModule"));
    setWindowTitle(QStringLiteral("frmSelectModule"));
    FormCreate(modules);
}

void TfrmSelectModule::FormCreate(const TModuleRegistry &modules)
{
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::Base, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    // 200/255 gives an opacity of about 0.78.
    setWindowOpacity(AlphaBlendValue);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    const QRect screen = PickerScreenGeometry();
    move(0, 0);
    resize(screen.width(), screen.height());
    setWindowState(Qt::WindowMaximized);

    // The boxes lie on a surface inside a scroll area, so that an account set with more
    // groups than one screen holds still shows all of them.
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setPalette(black);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    // Surface must exist before the first AddListBox, because every box is placed on it; setWidget
    // hands it to the scroll area at the end.
    Surface = new QWidget();
    Surface->setObjectName(QStringLiteral("pnlSurface"));
    Surface->setPalette(black);
    Surface->setAutoFillBackground(true);
    // Clicks on Surface never reach this dialog's own mouse handler, so the filter catches them.
    Surface->installEventFilter(this);

    const int clientWidth = screen.width();
    // Made before the loop, so modules that precede the first group head fill the first box,
    // placed at 0,0.
    QListWidget *box = AddListBox(clientWidth);
    for (const auto &module : modules.Items()) {
        // A non-system module numbered 300 opens a new box and becomes its first item; the
        // navigation map's continue also skips its addItem, so it is never listed and the modules
        // after it stay in the current box.
        if (!IsSystemModuleNo(module->ModuleNo) && module->ModuleNo % 100 == 0) {
            if (module->ModuleCode == NavigationMapModuleCode)
                continue;
            box = AddListBox(clientWidth);
        }
        // The text has the form "Name, 300", which ModuleNoOfItemText reads back.
        box->addItem(module->ModuleName + QStringLiteral(", ") + QString::number(module->ModuleNo));
    }
    // The surface fills the window (every click beside the boxes lands on it) and grows
    // downwards, to scroll, when the rows need more height.
    Surface->setMinimumHeight(m_nextTop + ListBoxHeight);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(Surface);
}

QListWidget *TfrmSelectModule::AddListBox(int clientWidth)
{
    // With a width of 1000, boxes go at left 0, 192, 384, 576 and 768; the next would start at
    // 960, and 960 + 192 exceeds 1000, so it wraps to left 0 and top 240.
    if (!ListBoxes.empty()) {
        m_nextLeft += ListBoxWidth;
        if (m_nextLeft + ListBoxWidth > clientWidth) {
            m_nextLeft = 0;
            m_nextTop += ListBoxHeight;
        }
    }
    QListWidget *box = CreateListBox(this, Surface, TAlign::None);
    box->setObjectName(QStringLiteral("ListBox%1").arg(ListBoxes.size() + 1));
    box->setGeometry(m_nextLeft, m_nextTop, ListBoxWidth, ListBoxHeight);
    // The box takes the form's black, its texts the colour of a selection.
    QPalette colours = box->palette();
    colours.setColor(QPalette::Base, Qt::black);
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::Text, QApplication::palette().color(QPalette::Highlight));
    box->setPalette(colours);
    connect(box, &QListWidget::itemClicked, this, [this, box] { ListClick(box); });
    connect(box, &QListWidget::itemActivated, this, [this, box] { ListClick(box); });
    ListBoxes.push_back(box);
    return box;
}

int TfrmSelectModule::ModuleNoOfItemText(const QString &text)
{
    bool ok = false;
    // When there is no comma, lastIndexOf gives -1 and mid(0) takes the whole text; "Name, 1205"
    // gives 1205 and "abc" gives 0.
    const int number = text.mid(text.lastIndexOf(u',') + 1).trimmed().toInt(&ok);
    return ok ? number : 0;
}

void TfrmSelectModule::ListClick(QListWidget *box)
{
    if (box) {
        const QListWidgetItem *item = box->currentItem();
        // Without a selected current item the number stays as it was, but the dialog is accepted
        // anyway.
        if (item && item->isSelected())
            SelectedModuleNo = ModuleNoOfItemText(item->text());
    }
    accept();
}

void TfrmSelectModule::FormClick()
{
    reject();
}

bool TfrmSelectModule::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Surface && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && Surface->rect().contains(mouse->position().toPoint())) {
            FormClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSelectModule::mouseReleaseEvent(QMouseEvent *event)
{
    // Catches a left release on the dialog itself, outside Surface; any other release goes to
    // QDialog.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        FormClick();
        return;
    }
    QDialog::mouseReleaseEvent(event);
}

int ShowModulePicker(TAppContext &context)
{
    QPointer<TfrmSelectModule> &picker = PickerInstance();
    if (!picker) {
        picker = new TfrmSelectModule(context.Metadata.Modules);
        // Kept for the run; the application's end frees it.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, picker, &QObject::deleteLater);
    }
    picker->SelectedModuleNo = 0;
    // Checked after exec, because the picker may be deleted while it runs, in which case 0 is
    // returned.
    picker->exec();
    return picker ? picker->SelectedModuleNo : 0;
}

TfrmSelectModule *ExistingModulePicker()
{
    return PickerInstance();
}

void FreeModulePicker()
{
    delete PickerInstance().data();
    // Explicit, although the QPointer is already null after the delete.
    PickerInstance() = nullptr;
}
