#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/windowplacement.h"

#include "foundation/columnwidthstore.h"
#include "foundation/datefunctions.h"
#include "foundation/inifunctions.h"
#include "foundation/objectpool.h"
#include "foundation/programclock.h"
#include "foundation/recentlog.h"
#include "foundation/timerpool.h"
#include "foundation/widgets/baseimage.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/formhotkeys.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/translation.h"
#include "metadata/datafolders.h"
#include "metadata/core/moduletypes.h"
#include "metadata/metadatabootstrap.h"
#include "platform/widgets/application.h"
#include "platform/widgets/image.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "server/accountsetcalls.h"
#include "server/servercallbatch.h"
#include "server/servercallcontext.h"
#include "shell/appcontext.h"
#include "shell/common/commoncontrols.h"
#include "shell/map/mapbadges.h"
#include "shell/map/recordcounters.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/mainwindow/moduleformfactory.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/popups/floatmessageform.h"
#include "shell/shelltext.h"
#include "shell/startup/applicationtype.h"
#include "shell/startup/shippedsystemdata.h"
#include "shell/startup/shellwiring.h"
#include "shell/startup/startupsequence.h"
#include "shell/smalldialogs/smalldialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString HomeMapCode = QStringLiteral("frmMapSystemNavigation");
constexpr int PlacementGap = 8;
} // namespace

TfrmMain::TfrmMain(TAppContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmMain"));
    m_context.MainWindow = this;
    setMinimumSize(130, 50);
    QFont f = font();
    f.setFamily(QStringLiteral("Tahoma"));
    setFont(f);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnlTab = new QWidget(this);
    pnlTab->setObjectName(QStringLiteral("pnlTab"));
    pnlTab->setFixedHeight(38);
    auto *tabLayout = new QVBoxLayout(pnlTab);
    tabLayout->setContentsMargins(0, 2, 0, 0);
    RzPageControlNavigator = new QTabBar(pnlTab);
    RzPageControlNavigator->setObjectName(QStringLiteral("RzPageControlNavigator"));
    RzPageControlNavigator->setTabsClosable(true);
    RzPageControlNavigator->setMovable(true);
    RzPageControlNavigator->setExpanding(false);
    RzPageControlNavigator->setDocumentMode(true);
    RzPageControlNavigator->setContextMenuPolicy(Qt::CustomContextMenu);
    RzPageControlNavigator->setStyleSheet(QStringLiteral("QTabBar::tab { height: 32px; padding: 0 12px; }"
                                                         "QTabBar::tab:selected { font-weight: bold; }"));
    tabLayout->addWidget(RzPageControlNavigator);
    tabLayout->addStretch();
    layout->addWidget(pnlTab);

    WorkArea = new QStackedWidget(this);
    WorkArea->setObjectName(QStringLiteral("WorkArea"));
    layout->addWidget(WorkArea, 1);
    RzPanelBackground = new TPanel(WorkArea);
    RzPanelBackground->setObjectName(QStringLiteral("RzPanelBackground"));
    RzPanelBackground->setBevel(false);
    RzPanelBackground->setGradient(QColor(255, 255, 255), QColor(0, 102, 204));
    WorkArea->addWidget(RzPanelBackground);
    imgCopyright = new TImage(RzPanelBackground);
    imgCopyright->setObjectName(QStringLiteral("imgCopyright"));
    imgCopyright->resize(800, 128);
    imgCopyright->setCentered(true);
    imgCopyright->setPicture(ImageTesmora().scaled(256, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    tmr1sForServerDateTime = new QTimer(this);
    tmr1sForServerDateTime->setInterval(1000);
    connect(tmr1sForServerDateTime, &QTimer::timeout, this, [this] { runGuarded([this] { tmr1sForServerDateTimeTimer(); }); });

    connect(RzPageControlNavigator, &QTabBar::tabCloseRequested, this,
            [this](int index) { runGuarded([&] { RzPageControlNavigatorClose(index); }); });
    connect(RzPageControlNavigator, &QTabBar::tabBarClicked, this,
            [this](int index) { runGuarded([&] { RzPageControlNavigatorTabClick(index); }); });
    connect(RzPageControlNavigator, &QTabBar::customContextMenuRequested, this,
            [this](const QPoint &pos) { runGuarded([&] { ShowTabContextMenu(pos); }); });

    FormCreate();
}

TfrmMain::~TfrmMain()
{
    FormDestroy();
    if (m_context.MainWindow == this)
        m_context.MainWindow = nullptr;
}

void TfrmMain::FormCreate()
{
    QGuiApplication::setApplicationDisplayName(QString());
    CreateObjectPools();
    WireShell(m_context);
    m_context.Call.ServerMethodsClient.reset();
    ColumnWidthStore().reset();

    if (m_context.Settings.DataFolderBase.isEmpty()) {
        InitPublicSettings();
    } else {
        PublicFormatSettings() = TPublicFormatSettings();
        DataFolders() = ComputeDataFolders(m_context.Settings.DataFolderBase, true, QString(), QDir::homePath());
        CreateDataFolders(DataFolders());
    }
    InitUserFolders();
    InstallShippedSystemData(m_context.Settings.ShippedSystemDataFolder.isEmpty()
                                 ? DefaultShippedSystemDataFolder()
                                 : m_context.Settings.ShippedSystemDataFolder,
                             DataFolders().SystemDataFolder);
    ApplyConfigIniOverrides(m_context.Settings);

    QString error;
    if (!LoadApplicationType(m_context, &error)) {
        // Before any dialog: the program cannot run without its edition's settings.
        ShowErrorMessage(QStringLiteral("System Error: Can not Init Application Type.") +
                         (error.isEmpty() ? QString() : QStringLiteral("\n\n") + error));
        m_context.RequestTerminate();
        return;
    }
    const QString developerFile = m_context.Settings.DeveloperConfigFile;
    SetInDevelopmentMode(!developerFile.isEmpty() &&
                         ReadIniBool(developerFile, QStringLiteral("Debug"), QStringLiteral("IsInDevelopment")));
    RegisterFormClasses(*m_context.FormFactory);
    InstallFormKeyPreview(this);
    imgCopyright->setVisible(true);
    // The program's own name from the first showing on; the log-in adds the company's.
    SetMainFormCaption();
    m_created = true;
}

void TfrmMain::InitUserFolders()
{
    const TDataFolders &folders = DataFolders();
    QDir().mkdir(folders.SoftwareFolder + QStringLiteral("PrintingTemplate/"));
    QDir().mkdir(folders.SoftwareFolder + QStringLiteral("ExportingTemplate/"));
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce || !m_created)
        return;
    m_shownOnce = true;
    RunDelayed(this, 500, [this](QObject *) { StartUp(); });
}

// The start-up's hint stands centred over the main window, where the pending approvals
// come up too: it moves below or above the approvals window, or goes when neither leaves
// room, so that the approvals can be read at once.
static void keepHintClearOf(QWidget *hint, const QRect &window)
{
    if (!hint || !hint->frameGeometry().intersects(window))
        return;
    const QScreen *screen = hint->screen() ? hint->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    const QRect shape = hint->frameGeometry();
    const int below = window.bottom() + 1 + PlacementGap;
    const int above = window.top() - PlacementGap - shape.height();
    if (below + shape.height() <= room.bottom() + 1)
        hint->move(hint->x(), below);
    else if (above >= room.top())
        hint->move(hint->x(), above);
    else
        hint->hide();
}

void TfrmMain::StartUp()
{
    if (m_context.CreateDataRecycleBinForm)
        m_context.CreateDataRecycleBinForm(m_context);
    if (InitExcelToolApplication(m_context, this, RzPanelBackground)) {
        // A spreadsheet tool: its panel is the whole window; there are no tabs, no title
        // row, no server and no login.
        m_toolMode = true;
        pnlTab->hide();
        RzPageControlNavigator->hide();
        WorkArea->setCurrentWidget(RzPanelBackground);
        FormResize();
        return;
    }
    // The replies read behind the employee's proof answer the badges and the pending
    // approvals below; they end with this start-up.
    struct TReadsAheadEnd {
        TAppContext &context;
        ~TReadsAheadEnd() { EndReadsAhead(context); }
    } readsAheadEnd{m_context};
    if (!InitApplicationAndLogin(m_context, true))
        return; // the program has been asked to end
    InitForm();
    tmr1sForServerDateTime->start();
    FormResize();
    SetMainFormCaption();

    TModuleForm *home = nullptr;
    if (m_context.Metadata.Modules.GetModuleByCode(HomeMapCode) && LoadTabForm(HomeMapCode, QString(), &home) &&
        home) {
        const QString name = TranslateText(m_context.Metadata.Modules.GetModuleByCode(HomeMapCode)->ModuleName);
        home->setWindowTitle(name + QString(32, u' ') + u'(' + Tx(u"快捷键") + QStringLiteral("：") +
                             QStringLiteral("Ctrl + Win") + u')');
    }
    // The orders waiting behind the menu buttons and the employee's pending approvals (with
    // the tables their list shows) travel together; the approvals' window takes its answers
    // when it opens below. What went behind the employee's proof is not asked again.
    TServerCallBatch together(m_context.Call);
    together.Add([this] {
        // The menu buttons show what waits behind them from the log-in on, before their maps
        // open: the orders waiting for approval in one call, the rest from what the log-in
        // has brought (a table not loaded yet is counted when its map opens or recounts).
        const TRecordCountsFromHeldData heldData;
        RefreshMainMenuBadges(m_context);
    });
    if (m_context.ReadAheadMyPendingAuditOrders)
        m_context.ReadAheadMyPendingAuditOrders(m_context, together);
    together.Send();
    if (InDevelopmentMode())
        m_context.Forms->OpenModuleByCode(QStringLiteral("frmTest"), QString());
    ReopenLastTabs();

    const TModuleClass *homeModule = m_context.Metadata.Modules.GetModuleByCode(HomeMapCode);
    const QString homeName = homeModule ? TranslateText(homeModule->ModuleName) : QString();
    ShowFloatMessage(Tx(u"按下") + QStringLiteral("【Ctrl + Tab】") + Tx(u"选择") + QStringLiteral("【") + Tx(u"模块") +
                     QStringLiteral("】") + LineSeparator + LineSeparator + Tx(u"按下") + QStringLiteral("【") +
                     QStringLiteral("Ctrl + Win") + QStringLiteral("】") + Tx(u"返回") + QStringLiteral("【") +
                     homeName + QStringLiteral("】") + LineSeparator + LineSeparator +
                     Tx(u"如果软件未能满足您的要求，欢迎向我们提出您的宝贵建议。"));
    TfrmFloatMessage *hint = nullptr;
    for (TfrmFloatMessage *form : FloatMessageFormPool())
        if (form->isVisible())
            hint = form;
    if (QWidget *approvals = ShowMyPendingAuditOrders(); approvals && hint)
        keepHintClearOf(hint, approvals->frameGeometry());
    m_started = true;
}

bool TfrmMain::InitForm()
{
    // Maximised by the window manager rather than given the work area's rectangle: the
    // rectangle is the client area's, so the frame (title bar and close button) would lie
    // above the screen's top edge.
    setWindowState(windowState() | Qt::WindowMaximized);
    FillWorkAreaWithoutWindowManager(this);
    RaiseWindowsOnPressWithoutWindowManager();
    MainFormHeight = height();
    AssignBaseImages(this);
    TranslateForm(this);
    delete pnlTitle;
    pnlTitle = CreateGradientPanel(this, this, 0, 0, width(), 64, TAlign::None);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setBevel(false);
    pnlTitle->installEventFilter(this);
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, pnlTitle);
    int lowestBottom = 10;
    CreateTitleInfo(pnlTitle, lowestBottom);
    CreateMenuButton(pnlTitle, lowestBottom);
    pnlTitle->show();
    return true;
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pnlTitle && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        TitlePanelMouseDown();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::TitlePanelMouseDown()
{
    if (QWindow *window = windowHandle())
        window->startSystemMove();
}

void TfrmMain::SetMainFormCaption()
{
    setWindowTitle(MainFormCaption(m_context));
}

void TfrmMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    runGuarded([this] { FormResize(); });
}

void TfrmMain::FormResize()
{
    // The window reaches its maximised size after the window manager has answered.
    if (pnlTitle)
        MainFormHeight = height();
    CalcTabFormRect();
    ResizeMenuWidth();
    const QSize picture = imgCopyright->size();
    // A tool's panel fills the background, so the picture keeps to its bottom edge.
    imgCopyright->move((RzPanelBackground->width() - picture.width()) / 2,
                       m_toolMode ? RzPanelBackground->height() - picture.height()
                                  : (RzPanelBackground->height() - picture.height()) / 2);
    PlaceTitleRightIcons();
}

void TfrmMain::tmr1sForServerDateTimeTimer()
{
    ProgramClock().AdvanceSeconds(1);
    const TDateTimeParts now = DecodeDateTime(ServerDateTime());
    if (now.minute == 0 && now.second == 0)
        RefreshServerNow(); // the computer's time when the server cannot be reached
    m_context.PeriodicProcedures.RunAll();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    bool allowed = true;
    if (!runGuarded([&] { allowed = ApplicationCheckUnsavedData(); }))
        allowed = false;
    if (!allowed) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    CloseProgramWindows();
}

void TfrmMain::CloseProgramWindows()
{
    if (m_closing)
        return;
    m_closing = true;
    // The program ends with its main window: the windows that stand on their own (pending
    // approvals, maps, floating messages, a dialog still open) close with it, and the
    // message loop is asked to stop even when one of them refuses.
    QList<QPointer<QWidget>> others;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible())
            others << w;
    for (const QPointer<QWidget> &w : others)
        if (w && w->isVisible())
            w->close();
    m_context.RequestTerminate();
}

bool TfrmMain::ApplicationCheckUnsavedData()
{
    QList<TModuleForm *> unsaved;
    for (const QString &name : TabFormNames())
        if (TModuleForm *form = m_context.Forms->FindFormByName(name); form && form->HasUnsavedOrder())
            unsaved << form;
    if (unsaved.isEmpty())
        return true;
    // The question names the screens whose data would be lost, as a screen's own does.
    QStringList names;
    for (const TModuleForm *form : unsaved) {
        const TModuleClass *module =
            m_context.Metadata.Modules.GetModuleByCode(GetModuleCodeOfFormName(form->objectName()));
        const QString name = QStringLiteral("【") + (module ? TranslateText(module->ModuleName) : form->windowTitle()) +
                             QStringLiteral("】");
        if (!names.contains(name))
            names << name;
    }
    const int answer = AskYesNoCancel(names.join(QStringLiteral("、")) + QStringLiteral("：") + Tx(u"数据未保存。") +
                                          LineSeparator + Tx(u"是否要保存？"),
                                      Tx(u"保存"), 12);
    if (answer == 0)
        return true;
    if (answer < 0)
        return false;
    // Each order is saved in tab order; the window closes only when all were saved, so an
    // order whose save failed keeps its edits on screen.
    bool allSaved = true;
    for (TModuleForm *form : unsaved)
        if (!form->SaveUnsavedOrder())
            allSaved = false;
    return allSaved;
}

void TfrmMain::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    tmr1sForServerDateTime->stop();
    try {
        if (m_started)
            SaveOpenTabs();
        MenuControlList.clear();
        if (m_context.SystemData)
            FreeModules(m_context.Metadata, *m_context.SystemData, m_context.Call);
        if (m_context.DataServices)
            m_context.DataServices->FreeBaseDataCache();
        if (m_started)
            RecentLog().SaveRecentModuleList();
        SaveColumnWidths();
        FreeCommonControls();
        // The program's end ends its session on the server.
        CallServerLogOut(m_context.Call);
        m_context.Call.ServerMethodsClient.reset();
        if (m_context.Call.ServerConnection.Connected())
            m_context.Call.ServerConnection.Close();
    } catch (...) {
        // Shutting down: nothing left to tell the user.
    }
    // Outside the guard: the spreadsheet objects are released even when a step above failed.
    try {
        if (m_context.FreeExcelToolObjects)
            m_context.FreeExcelToolObjects(m_context);
    } catch (...) {
    }
    // The shared small dialogs go with the window that made them; a later main window (tests
    // run several in one process) makes its own.
    FreeSmallDialogs();
    UnwireShell(m_context);
}
