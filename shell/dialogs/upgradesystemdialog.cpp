/*
 * Offers and starts the separate updater when the program must be upgraded. Work starts after the
 * first show is on screen. CreateControls asks the server for the download links, writes them and
 * this program's path to the settings file for the updater, and lays out the instructions.
 * StartUpdater then unpacks the updater into the software-data folder if it is missing, asks the
 * user, starts it and closes the dialog. AskUser, StartProgram and ShowPlainMessage are set in the
 * constructor, and each can be replaced before the dialog is shown.
 */
#include "shell/dialogs/upgradesystemdialog.h"

#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/datafolders.h"
#include "platform/widgets/application.h"
#include "platform/widgets/fixeddialog.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "server/versionlesscalls.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/shelltext.h"
#include "shell/startup/configini.h"
#include "shell/startup/upgradedownload.h"
#include "shell/startup/ziparchive.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTimer>

namespace {
const QString ApplicationSection = QStringLiteral("Application");
// On this platform the updater is a program without extension.
const QString UpdaterName = QStringLiteral("UpgradeSystem");

// One fixed 24-pixel text row; a fontSize of 0 keeps the default font size.
TLabel *plainLine(TfrmUpgradeSystem *form, QWidget *parent, int left, int top, int width, const QString &text,
                  int fontSize = 0, Qt::Alignment alignment = Qt::AlignLeft)
{
    TLabel *label = CreateLabel(form, parent, left, top, width, 24, text, QString(), alignment, TNotifyEvent(), false);
    if (fontSize > 0)
        SetFontSize(label, fontSize);
    return label;
}
} // namespace

TfrmUpgradeSystem::TfrmUpgradeSystem(TAppContext &context, QWidget *parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmUpgradeSystem"));
    setWindowTitle(Tx(u"升级系统"));
    InitGeneralForm(this);
    SetFixedDialogFlags(this); // its controls and size come with the first show
    AskUser = [](const QString &question) { return AskYesNo(question); };
    StartProgram = [](const QString &program) {
        // Execute permission is added for owner and user before the start, so a program unpacked
        // from the archive without its execute bit can still run.
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner | QFile::ExeUser);
        // The updater runs detached, with the software-data folder as its working directory, so it
        // outlives this process.
        return QProcess::startDetached(program, {}, DataFolders().SoftwareDataFolder);
    };
    ShowPlainMessage = [](const QString &text) { ShowErrorMessage(text); };
}

QString TfrmUpgradeSystem::UpdaterPath()
{
    // Plain concatenation relies on SoftwareDataFolder ending in a path separator.
    return DataFolders().SoftwareDataFolder + UpdaterName;
}

QString TfrmUpgradeSystem::UpdaterArchivePath()
{
    return DataFolders().SoftwareDataFolder + UpdaterName + QStringLiteral(".zip");
}

void TfrmUpgradeSystem::showEvent(QShowEvent *event)
{
    // The base handler runs first so the window is shown before the queued work below.
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // After the window is up, so that the texts are on screen while the fetch runs.
    QTimer::singleShot(0, this, [this] {
        // Both steps run inside runGuarded together, so a failure while fetching the links also
        // skips StartUpdater.
        runGuarded([this] {
            CreateControls();
            StartUpdater();
        });
    });
}

void TfrmUpgradeSystem::CreateControls()
{
    // The server calls and settings writes come before any widget is built, so the links the
    // labels show are the ones just saved.
    const QString link = CallGetApplicationExeDownloadLink(m_context.Call);
    pApplicationExeDownloadLink = link;
    ConfigIni::Write(ApplicationSection, QStringLiteral("ApplicationExeDownloadLink"), link);
    ConfigIni::Write(ApplicationSection, QStringLiteral("MainSoftwareFilePath"), QCoreApplication::applicationFilePath());
    ZipDownloadLink =
        CallGetApplicationTypeExeZipDownloadLink(m_context.Call, m_context.ApplicationType.ApplicationExeFileName);
    // The settings value is the archive's file name only: "a/b/App.zip" gives "App.zip", and a
    // link without '/' is written as it stands.
    const qsizetype slash = ZipDownloadLink.lastIndexOf(u'/');
    ConfigIni::Write(ApplicationSection, QStringLiteral("CompressedFile"),
                     slash < 0 ? ZipDownloadLink : ZipDownloadLink.mid(slash + 1));

    // Any earlier panel is deleted so a second call rebuilds the layout rather than stacking it;
    // deleting null does nothing.
    delete pnlMain;
    pnlMain = CreatePanel(this, this, 0, 0, 0, 0, TAlign::Client);
    constexpr int Left = 16, Width = 568, Caption = 160;
    int top = 16;
    // These texts are shown as they stand.
    plainLine(this, pnlMain, Left, top, Width, QStringLiteral("系统需要升级才能正常工作。"));
    top += 24;
    plainLine(this, pnlMain, Left, top, Width, QStringLiteral("系统正在从官方网站上下载新版本。"));
    top += 24;
    plainLine(this, pnlMain, Left, top, Caption, QStringLiteral("官方网站下载地址："), 0, Qt::AlignRight);
    CreateURLLabel(this, pnlMain, Left + Caption, top, Width - Caption, 24, link, link, false);
    // A 64-pixel gap separates the automatic part from the manual instructions.
    top += 24 + 64;
    plainLine(this, pnlMain, Left, top, Width, QStringLiteral("您也可以手动升级。手动升级方式："));
    top += 24;
    plainLine(this, pnlMain, Left, top, Caption, QStringLiteral("下载压缩包："), 10, Qt::AlignRight);
    CreateURLLabel(this, pnlMain, Left + Caption, top, Width - Caption, 24, ZipDownloadLink, ZipDownloadLink, false);
    top += 24;
    plainLine(this, pnlMain, Left, top, Caption, QStringLiteral("解压并覆盖到："), 10, Qt::AlignRight);
    plainLine(this, pnlMain, Left + Caption, top, Width - Caption, QCoreApplication::applicationFilePath(), 10);
    top += 24;
    // The height is set from the last row plus room at the bottom, so it follows the number of
    // rows above.
    SetFixedDialogSize(this, 600, top + 88);
}

bool TfrmUpgradeSystem::StartUpdater()
{
    const QString updater = UpdaterPath();
    if (!QFile::exists(updater)) {
        // The updater archive sits next to the application download link, under the updater's own
        // name plus ".zip".
        const QString url = pApplicationExeDownloadLink + u'/' + UpdaterName + QStringLiteral(".zip");
        const QString archive = UpdaterArchivePath();
        TUpgradeDownloadOptions options;
        options.caFile = m_context.Settings.UpgradeExtraCaFile;
        // The progress callback keeps the window painting during the download but ignores user
        // input, and returning true lets the download go on.
        options.progress = [](qint64, qint64) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return true;
        };
        QString error;
        if (!DownloadUpgradeFile(url, archive, options, error)) {
            ShowPlainMessage(QStringLiteral("无法下载文件。") + LineSeparator + url + LineSeparator + error);
            return false;
        }
        QString unzipError;
        // The archive is removed whether or not unpacking worked. Success is judged by whether the
        // updater now exists, and if not the unpack error is reported.
        ExtractZipToFolder(archive, DataFolders().SoftwareDataFolder, nullptr, unzipError);
        QFile::remove(archive);
        if (!QFile::exists(updater)) {
            ShowPlainMessage(QStringLiteral("无法下载文件。") + LineSeparator + url + LineSeparator + unzipError);
            return false;
        }
    }
    const QString question = Tx(u"系统需要升级才能正常工作。") + LineSeparator + Tx(u"是否启动升级程序？");
    // Declining, like a failed download, returns false and leaves the dialog open with its manual
    // upgrade instructions.
    if (!AskUser(question))
        return false;
    const bool started = StartProgram(updater);
    // The close is queued even when the start failed, and the start result is still returned to
    // the caller.
    QTimer::singleShot(0, this, [this] { close(); });
    return started;
}

bool ShowUpgradeSystemDialog(TAppContext &context)
{
    // resize gives a starting size only, because CreateControls fixes the final size once the
    // dialog is shown.
    TfrmUpgradeSystem dialog(context, FindMainForm());
    dialog.resize(600, 320);
    dialog.exec();
    return true;
}
