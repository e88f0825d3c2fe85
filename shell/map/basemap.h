#pragma once
// The one screen class of every navigation map: a picture of a business area built at run
// time from the map-detail table, whose items open their modules, with record-count badges
// recounted every 600 s, by the refresh button and after order approvals. The home map
// lives in a tab of the main window; other maps open as windows of their own, and a map
// floating under a menu button fades away once the mouse has left it.
#include "shell/mainwindow/moduleform.h"
#include "shell/map/mapitem.h"

#include <functional>

class QScrollArea;
class QTimer;
class TButton;
class TPanel;
struct TModuleClass;

// The base-data picker: true with the chosen record's key when the user picked one. The
// screens above the shell install it; without it a plain searchable list of the cached
// rows stands in (ChooseBaseDataKeyFromList).
using TSelectBaseDataKey =
    std::function<bool(TAppContext &context, int moduleNo, QString &keyText, const QString &condition)>;
TSelectBaseDataKey &SelectBaseDataKeyHook();
bool SelectBaseDataKey(TAppContext &context, int moduleNo, QString &keyText, const QString &condition);
// Renaming a module for this account set; true when renamed. The shell's wiring sets it;
// the item's pop-up offers the rename only while it is set and an edit screen exists.
using TEditUserModuleName = std::function<bool(TAppContext &context, int moduleNo)>;
TEditUserModuleName &EditUserModuleNameHook();

class TfrmBaseMap : public TModuleForm {
    Q_OBJECT
public:
    TfrmBaseMap(TAppContext &context, const QString &className, QWidget *parent = nullptr);

    QTimer *Timer1;
    int CountDownToRefresh = 600;
    QTimer *TimerForAutoTransparent;
    bool FormIsInitialized = false;
    MapItemRecordType miCenter;
    TMapItemRecordTypeArray MapItemList;
    TModuleClass *MP = nullptr;
    TModuleClass *MPModuleMapDetail = nullptr;
    TButton *btnRefresh = nullptr;
    TPanel *pnlMain = nullptr;
    // Holds the map panel at its full size: a map given less room than that scrolls, so
    // that its lower items and its buttons stay reachable.
    QScrollArea *scrMain = nullptr;
    bool AutoFocusOnMainItem = true;
    // A floating map (opened under a menu button) fades once the mouse leaves its panel.
    bool FadeOnMouseLeave = false;
    int AlphaBlendValue = 255;

    // Runs the form initialisation once (the first showing does it too).
    void InitForm();
    // Reads the map's rows and places the items; false after the missing-parent error.
    virtual bool InitMapItem();
    void AdjustFormSize();
    void Timer1Timer();
    void btnRefreshClick();
    void btnExitClick();
    void btnSearchClick();
    void btnMapItemClick(QObject *sender);
    void ItemOnContextPopup(QObject *sender, const QPoint &pos);
    void ItemOnMouseOnMouseEnter(QObject *sender);
    void PopupButtonToOpenReportModuleOnClick(QObject *sender);
    void MainPanelOnMouseLeaveOut();
    void SetBackgroundColorOnClick();
    void StartAutoTransparent();
    void ProcAutoTransparent();
    void StopAutoTransparent();
    void MouseMoveToRequiredControl();

    // The control made for an item (null for none).
    QWidget *ItemControl(const QString &name) const;

    void PrepareWindow() override { InitForm(); }
    // The whole map with its button strip.
    QSize WindowContentSize() const override;
    int ScrollBarExtent() const override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    QWidget *createItemControl(MapItemRecordType &item);
    void createBottomButtons();
    void putPanelInScrollArea();
    void applyBackground(int end, const QColor &color);
    QString refreshCaptionBase() const;

    QSize m_contentSize;
};
