// The main window's tabs: one per module screen shown in the work area, the tab-form
// rectangle, closing (the home map's tab stays), "关闭其它标签" and the list of open tabs
// kept across runs.
#include "foundation/inifunctions.h"
#include "foundation/recentlog.h"
#include "foundation/widgets/baseimage.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/core/moduletypes.h"
#include "platform/longwork.h"
#include "platform/stringlist.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/panel.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/shelltext.h"

#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QUrl>


namespace {
const QString HomeMapCode = QStringLiteral("frmMapSystemNavigation");
} // namespace

QStringList TfrmMain::TabFormNames() const
{
    QStringList names;
    for (int i = 0; i < RzPageControlNavigator->count(); ++i)
        names << RzPageControlNavigator->tabData(i).toString();
    return names;
}

int TfrmMain::TabIndexOfForm(const QString &formName) const
{
    for (int i = 0; i < RzPageControlNavigator->count(); ++i)
        if (RzPageControlNavigator->tabData(i).toString() == formName)
            return i;
    return -1;
}

void TfrmMain::RetitleTab(const QString &formName, const QString &text)
{
    const int index = TabIndexOfForm(formName);
    if (index < 0)
        return;
    RzPageControlNavigator->setTabText(index, text);
    RzPageControlNavigator->setTabToolTip(index, text);
}

bool TfrmMain::LoadTabForm(const QString &formName, const QString &keyValue, TModuleForm **form)
{
    if (formName.isEmpty())
        return false;
    if (m_context.DataServices && !m_context.DataServices->CheckModuleAccessRight(formName))
        return false;
    const int index = TabIndexOfForm(formName);
    if (index >= 0) {
        RzPageControlNavigator->setCurrentIndex(index);
        return m_context.Forms->ActivateModuleForm(formName, keyValue, false, form);
    }
    return CreateTab(formName, keyValue, form);
}

bool TfrmMain::CreateTab(const QString &formName, const QString &keyValue, TModuleForm **form)
{
    // Building a screen and its first search may take long (base-data caches loaded for its
    // references, a report's rows): one action from the click, so that a window shows within
    // the second whichever step takes the time.
    const TModuleClass *module = m_context.Metadata.Modules.GetModuleByCode(GetModuleCodeOfFormName(formName));
    const TLongWorkScope longWork(Tx(u"加载") + QStringLiteral("【") +
                                  (module ? TranslateText(module->ModuleName) : formName) + QStringLiteral("】..."));
    TModuleForm *screen = m_context.Forms->FindFormByName(formName);
    if (!screen) {
        if (!m_context.Forms->CreateModuleForm(screen, formName) || !screen)
            return false; // no screen: no tab (the error box, if any, has been shown)
        // The tab finds its screen by this name, even when another instance holds a numbered
        // name ("_2") while the first is gone (freed from the test bench).
        screen->setObjectName(formName);
    }
    SetHelpKeyword(screen, formName);
    if (screen->parentWidget() != WorkArea) {
        screen->setParent(WorkArea);
        WorkArea->addWidget(screen);
    }
    const QString text = Hint(screen).isEmpty() ? screen->windowTitle() : Hint(screen);
    const int image = module ? module->ImageIndex : -1;
    const int index = RzPageControlNavigator->addTab(text);
    RzPageControlNavigator->setTabData(index, formName);
    RzPageControlNavigator->setTabToolTip(index, text);
    if (image >= 0)
        RzPageControlNavigator->setTabIcon(index, QIcon(GetBaseImage(image)));
    {
        const QSignalBlocker quiet(RzPageControlNavigator);
        RzPageControlNavigator->setCurrentIndex(index);
    }
    // Brings the screen to the front, records the module as used and opens the key value.
    return m_context.Forms->ActivateModuleForm(formName, keyValue, false, form);
}

bool TfrmMain::IsAllowClose(const QString &formName) const
{
    return formName != HomeMapCode;
}

void TfrmMain::removeTab(int index)
{
    const bool wasCurrent = index == RzPageControlNavigator->currentIndex();
    {
        const QSignalBlocker quiet(RzPageControlNavigator);
        RzPageControlNavigator->removeTab(index);
    }
    if (!wasCurrent && RzPageControlNavigator->count() > 0)
        return;
    // The tab before the closed one (the first when it was first) comes to the front.
    if (RzPageControlNavigator->count() == 0) {
        WorkArea->setCurrentWidget(RzPanelBackground);
        return;
    }
    const int next = std::max(0, index - 1);
    {
        const QSignalBlocker quiet(RzPageControlNavigator);
        RzPageControlNavigator->setCurrentIndex(next);
    }
    m_context.Forms->ActivateModuleForm(RzPageControlNavigator->tabData(next).toString(), QString(), false);
}

void TfrmMain::RzPageControlNavigatorClose(int index)
{
    if (index < 0 || index >= RzPageControlNavigator->count())
        return;
    const QString name = RzPageControlNavigator->tabData(index).toString();
    if (!IsAllowClose(name))
        return;
    if (!name.isEmpty())
        for (TModuleForm *form : m_context.Forms->Forms())
            if (HelpKeyword(form) == name) {
                SetHelpKeyword(form, QString());
                // Hidden, kept for the next opening; a screen that refuses (an order the
                // user chose to keep editing) keeps its tab.
                if (!form->close()) {
                    SetHelpKeyword(form, name);
                    return;
                }
                break;
            }
    removeTab(index);
}

void TfrmMain::RzPageControlNavigatorTabClick(int index)
{
    if (index < 0 || index >= RzPageControlNavigator->count())
        return;
    m_context.Forms->ActivateModuleForm(RzPageControlNavigator->tabData(index).toString(), QString(), false);
}

void TfrmMain::CloseMainFormTagSheet(const QString &formName)
{
    const int index = TabIndexOfForm(formName);
    if (index < 0)
        return;
    if (!IsAllowClose(formName)) {
        // The home map's tab stays while its screen closes: the tab before it (the next one
        // when it is first) comes to the front, or the background when it is alone, so
        // that no tab shows an empty page. Its tab or Ctrl + Win bring the map back.
        if (WorkArea->currentWidget() != m_context.Forms->FindFormByName(formName))
            return;
        if (RzPageControlNavigator->count() < 2) {
            WorkArea->setCurrentWidget(RzPanelBackground);
            return;
        }
        const int other = index > 0 ? index - 1 : 1;
        {
            const QSignalBlocker quiet(RzPageControlNavigator);
            RzPageControlNavigator->setCurrentIndex(other);
        }
        m_context.Forms->ActivateModuleForm(RzPageControlNavigator->tabData(other).toString(), QString(), false);
        return;
    }
    RzPageControlNavigatorClose(index);
}

void TfrmMain::NCloseOtherTabsClick()
{
    const QString keep = RzPageControlNavigator->tabData(RzPageControlNavigator->currentIndex()).toString();
    for (int i = RzPageControlNavigator->count() - 1; i >= 0; --i) {
        const QString name = RzPageControlNavigator->tabData(i).toString();
        if (name != keep && IsAllowClose(name))
            RzPageControlNavigatorClose(i);
    }
    const int index = TabIndexOfForm(keep);
    if (index >= 0) {
        {
            const QSignalBlocker quiet(RzPageControlNavigator);
            RzPageControlNavigator->setCurrentIndex(index);
        }
        m_context.Forms->ActivateModuleForm(keep, QString(), false);
    }
}

void TfrmMain::ShowTabContextMenu(const QPoint &pos)
{
    // The pop-up of the tab strip: one entry.
    QMenu menu(this);
    QAction *closeOthers = menu.addAction(QIcon(GetBaseImage(48)), Tx(u"关闭其它标签"));
    if (menu.exec(RzPageControlNavigator->mapToGlobal(pos)) == closeOthers)
        NCloseOtherTabsClick();
}

void TfrmMain::CalcTabFormRect()
{
    const QPoint corner = pnlTab->mapToGlobal(QPoint(0, 0));
    TabFormLeft = std::max(corner.x(), 0);
    TabFormTop = corner.y() + pnlTab->height() - 2;
    TabFormWidth = width() - 8;
    TabFormHeight = height() - (corner.y() - mapToGlobal(QPoint(0, 0)).y() + pnlTab->height()) - 8;
}

// The open tabs are remembered per account set and employee: several employees share one
// computer, and the next one to log in gets his own tabs, not those of the one before (whose
// modules he may not even be allowed to open). Names are percent-encoded, so that any
// account-set name or employee code makes a plain ini key.
QString TfrmMain::LastVisibleModulesKey() const
{
    const auto part = [](const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    return LastVisibleModuleNoListKey + u'_' + part(m_context.State.CurrentUserDatabaseName) + u'_' +
           part(m_context.State.CurrentEmployeeCode);
}

void TfrmMain::SaveOpenTabs()
{
    QStringList numbers;
    for (const QString &name : TabFormNames())
        if (const TModuleClass *m = m_context.Metadata.Modules.GetModuleByCode(name))
            numbers << QString::number(m->ModuleNo);
    const QString file = RecentLogModuleValueIniFileName();
    if (!file.isEmpty())
        WriteIniString(file, RecentModuleSection, LastVisibleModulesKey(), numbers.join(u','));
}

void TfrmMain::ReopenLastTabs()
{
    const QString file = RecentLogModuleValueIniFileName();
    if (file.isEmpty())
        return;
    const QString list = ReadIniString(file, RecentModuleSection, LastVisibleModulesKey());
    for (const QString &item : list.split(u',', Qt::SkipEmptyParts)) {
        TModuleClass *module = nullptr;
        if (!m_context.Metadata.Modules.FindModuleByNo(item.trimmed().toInt(), module))
            continue;
        // A right taken away since: the tab is left closed without a word; the employee did
        // not ask for it now.
        if (module->RightControlEnabled && m_context.DataServices &&
            !m_context.DataServices->EmployeeHasModuleRight(module->ModuleNo))
            continue;
        LoadTabForm(module->ModuleCode, QString());
    }
}

void TfrmMain::ShowHomeMap()
{
    if (m_context.Metadata.Modules.GetModuleByCode(HomeMapCode))
        LoadTabForm(HomeMapCode, QString());
}
