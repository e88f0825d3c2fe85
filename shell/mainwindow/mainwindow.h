#pragma once
// The main window: sets the process up when it is made, runs the start-up 500 ms after it
// is first shown, keeps the program's clock with a one-second timer that also runs the
// periodic procedures, shows every module screen under a tab in its work area, asks about
// unsaved orders when it is closed and tears the process state down in a fixed order.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QStackedWidget;
class QTabBar;
class QTimer;
class TAppContext;
class TImage;
class TLabel;
class TModuleForm;
class TPanel;
class TShape;
class TStringList;

class TfrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMain(TAppContext &context, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Designed parts.
    QTimer *tmr1sForServerDateTime;
    TPanel *RzPanelBackground;
    TImage *imgCopyright;
    QWidget *pnlTab;
    QTabBar *RzPageControlNavigator;
    // The work area: the background page and every module screen that has had a tab.
    QStackedWidget *WorkArea;

    // Built after the login.
    TPanel *pnlTitle = nullptr;
    int pControlCountInGroup = 0;
    QList<QPointer<QWidget>> MenuControlList;
    QList<QPointer<QWidget>> ControlListAtTitleRight;
    TShape *Shape_MyPendingAuditProcedureOrder_Count = nullptr;
    TLabel *Label_MyPendingAuditProcedureOrder_Count = nullptr;

    // The tab-form rectangle, recomputed on every resize.
    int TabFormLeft = 0, TabFormTop = 0, TabFormWidth = 0, TabFormHeight = 0;
    int MainFormHeight = 0;

    TAppContext &Context() const { return m_context; }
    // False when the application type could not be read (the program is ending).
    bool Created() const { return m_created; }
    // True once the log-in sequence has finished and the window is built.
    bool Started() const { return m_started; }
    // True once the start-up has set a spreadsheet tool up instead of logging in.
    bool ToolMode() const { return m_toolMode; }
    // The first show arms the start-up (server, account set, log-in) half a second later. A
    // window whose logged-in state was made another way (the screens' tests) shows without it,
    // so no log-in dialog can open inside whatever runs half a second on.
    void SkipStartUp() { m_shownOnce = true; }

    // ---- start-up and process (mainwindow.cpp)
    void StartUp();
    bool InitForm();
    void InitUserFolders();
    void tmr1sForServerDateTimeTimer();
    bool ApplicationCheckUnsavedData();
    void SetMainFormCaption();
    void FormResize();

    // ---- tabs (mainwindowtabs.cpp)
    bool LoadTabForm(const QString &formName, const QString &keyValue, TModuleForm **form = nullptr);
    bool CreateTab(const QString &formName, const QString &keyValue, TModuleForm **form = nullptr);
    void CloseMainFormTagSheet(const QString &formName);
    bool IsAllowClose(const QString &formName) const;
    void CalcTabFormRect();
    void ReopenLastTabs();
    void SaveOpenTabs();
    // The key of the open-tab list of the logged-in employee in the account set.
    QString LastVisibleModulesKey() const;
    void RzPageControlNavigatorClose(int index);
    void RzPageControlNavigatorTabClick(int index);
    void NCloseOtherTabsClick();
    // The form names of the tabs, in tab order.
    QStringList TabFormNames() const;
    int TabIndexOfForm(const QString &formName) const;
    // The text of a screen's tab (a screen that names what it shows, as the MRP result its run).
    void RetitleTab(const QString &formName, const QString &text);

    // ---- title row and module menu (mainwindowtitle.cpp)
    void CreateTitleInfo(TPanel *panel, int &lowestBottom);
    void CreateTitleRightIcons(TPanel *panel, int top, int &lowestBottom);
    bool CreateMenuButton(TPanel *panel, int &lowestBottom);
    void ResizeMenuWidth();
    void PlaceTitleRightIcons();
    void Refresh_PendingAuditProcedureOrder_Count(int count);
    void OpenForm_MyPendingAuditProcedureOrder_OnClick();
    // The title panel moves the window, as a title bar does.
    void TitlePanelMouseDown();
    // The home map's shortcut: its tab comes to the front.
    void ShowHomeMap();
    // The program is ending: its one question about unsaved orders has been answered.
    bool Closing() const { return m_closing; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormCreate();
    void FormDestroy();
    // Closes every other visible window of the program and ends the message loop.
    void CloseProgramWindows();
    // The approvals window when it stays up, else null.
    QWidget *ShowMyPendingAuditOrders();
    void ShowTabContextMenu(const QPoint &pos);
    void removeTab(int index);

    TAppContext &m_context;
    bool m_created = false;
    bool m_started = false;
    bool m_toolMode = false;
    bool m_shownOnce = false;
    bool m_destroyed = false;
    bool m_closing = false;
};
