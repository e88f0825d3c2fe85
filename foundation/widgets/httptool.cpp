/*
 * Shows a modal dialog that downloads the address in ServerPathName into LocalPathName, with a
 * progress bar. Showing the dialog schedules StartHttpDownload, which blocks in DownloadToFile
 * while its progress callback updates the bar and pumps events. Success sets IsOK and closes the
 * dialog through a queued accept. Failure goes to the installed notifier or to a message box and
 * leaves the dialog open for the retry button. m_busy guards against a second transfer starting
 * while one runs, and m_closing, set by done(), is handed back to the transfer through the
 * callback's result.
 */
#include "foundation/widgets/httptool.h"

#include "foundation/timerpool.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/formhotkeys.h"
#include "foundation/widgets/httpclient.h"
#include "foundation/widgets/translation.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/label.h"
#include "platform/widgets/ownerlist.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include "foundation/widgets/messageroutines.h"
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>

namespace {
// A function-local static, so the notifier is there on first use whatever the static
// initialisation order. It starts empty, and then failures fall back to ShowErrorMessage.
std::function<void(QWidget *, const QString &)> &errorNotifier()
{
    static std::function<void(QWidget *, const QString &)> f;
    return f;
}
} // namespace

void SetDownloadErrorNotifier(std::function<void(QWidget *, const QString &)> notifier)
{
    // Passing an empty function brings back the default message box.
    errorNotifier() = std::move(notifier);
}

TfrmHttpTool::TfrmHttpTool(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHttpTool"));
    resize(584, 218);
    QFont boldFont = font();
    boldFont.setPixelSize(13);
    boldFont.setBold(true);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(16, 100, 552, 24);
    ProgressBar1->setTextVisible(false);
    edtServerPathName = new QLineEdit(this);
    edtServerPathName->setReadOnly(true);
    edtServerPathName->setFont(boldFont);
    edtServerPathName->setGeometry(112, 16, 456, 28);
    Label1 = new TLabel(QStringLiteral("服务器地址"), this);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1->setGeometry(8, 16, 96, 28);
    Label2 = new TLabel(QStringLiteral("本地地址"), this);
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label2->setGeometry(8, 56, 96, 28);
    edtLocalPathName = new QLineEdit(this);
    edtLocalPathName->setReadOnly(true);
    edtLocalPathName->setFont(boldFont);
    edtLocalPathName->setGeometry(112, 56, 456, 28);
    btnReDo = new TButton(QStringLiteral("重新下载"), this);
    btnReDo->setAutoDefault(false);
    btnReDo->setGeometry(232, 136, 120, 40);
    lblTip = new TLabel(QString(), this);
    lblTip->setAlignment(Qt::AlignCenter);
    lblTip->setWordWrap(true);
    QFont tipFont = font();
    tipFont.setBold(true);
    lblTip->setFont(tipFont);
    lblTip->setGeometry(8, 184, 568, 28);
    for (QObject *c : {static_cast<QObject *>(ProgressBar1), static_cast<QObject *>(edtServerPathName),
                       static_cast<QObject *>(Label1), static_cast<QObject *>(Label2),
                       static_cast<QObject *>(edtLocalPathName), static_cast<QObject *>(btnReDo),
                       static_cast<QObject *>(lblTip)})
        RegisterOwnedComponent(this, c);
    // Clicking while a transfer runs does nothing, because StartHttpDownload returns at once while
    // m_busy is set.
    connect(btnReDo, &QPushButton::clicked, this, [this] { runGuarded([this] { StartHttpDownload(); }); });
    TranslateForm(this);
    InstallFormKeyPreview(this);
}

void TfrmHttpTool::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows caused by show() or exec() start a download; spontaneous ones, such as the window
    // system restoring the window, do not start a second one.
    if (!event->spontaneous())
        FormShow();
}

void TfrmHttpTool::FormShow()
{
    // Reset at each showing, so a reused dialog reports false until its own download completes.
    IsOK = false;
    setWindowTitle(TranslateText(QStringLiteral("下载文件")));
    edtServerPathName->setText(ServerPathName);
    edtLocalPathName->setText(QDir::toNativeSeparators(LocalPathName));
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    // Painted first, then the transfer starts.
    RunDelayed(this, 64, [](QObject *sender) {
        // qobject_cast yields null when the sender is not this dialog type, and then nothing
        // starts.
        if (auto *dlg = qobject_cast<TfrmHttpTool *>(sender))
            dlg->StartHttpDownload();
    });
}

void TfrmHttpTool::workBegin(qint64 total)
{
    // QProgressBar works in int, so totals are clamped; a 3,000,000,000-byte total gives the range
    // 0..2147483647.
    ProgressBar1->setRange(0, int(std::min<qint64>(total, INT_MAX)));
    ProgressBar1->setValue(0);
}

void TfrmHttpTool::work(qint64 count)
{
    ProgressBar1->setValue(int(std::min<qint64>(ProgressBar1->value() + count, INT_MAX)));
    // Pumping events during the blocking download keeps the window painted and lets a close reach
    // done(), which is how m_closing can change mid-transfer.
    QCoreApplication::processEvents();
}

void TfrmHttpTool::StartHttpDownload()
{
    // A re-entry guard: processEvents in work() can dispatch another retry click while this call
    // is still inside DownloadToFile.
    if (m_busy)
        return;
    m_busy = true;
    m_done = 0;
    // Starts at -1, so the first callback reporting any other total resets the bar to that range.
    qint64 knownTotal = -1;
    try {
        DownloadToFile(ServerPathName, LocalPathName, [this, &knownTotal](qint64 total, qint64 done) {
            if (total != knownTotal) {
                knownTotal = total;
                workBegin(total);
                m_done = 0;
            }
            // The callback reports cumulative bytes, while work() wants an increment: reports of
            // 4096 and then 10240 give steps of 4096 and 6144. A new total resets m_done, so the
            // first step after it is the whole count.
            const qint64 step = done - m_done;
            m_done = done;
            work(step);
            // Hands false back to the transfer once the dialog is closing.
            return !m_closing;
        });
        m_busy = false;
        IsOK = true;
        // The accept is queued so that the dialog closes only after this call has unwound. m_busy
        // is already false, so done() leaves m_closing unset.
        QMetaObject::invokeMethod(this, [this] { accept(); }, Qt::QueuedConnection);
    } catch (const std::exception &) {
        m_busy = false;
        // Once the user has closed the dialog, the failure that ended the transfer is not
        // reported.
        if (m_closing)
            return;
        const QString error = DescribeException(std::current_exception()).message;
        const QString text = error + QStringLiteral("\r\n\r\n") + ServerPathName + QStringLiteral("\r\n") +
                             QDir::toNativeSeparators(LocalPathName) + QStringLiteral("\r\n\r\n") +
                             TranslateText(QStringLiteral("请点击按钮【重新下载】"));
        if (errorNotifier())
            errorNotifier()(this, text);
        else
            ShowErrorMessage(text);
    }
}

// m_closing is set before the dialog closes, so the callback's next chunk returns false.
void TfrmHttpTool::done(int result)
{
    // Closing during a transfer cancels it at its next chunk.
    if (m_busy)
        m_closing = true;
    QDialog::done(result);
}

bool DownloadFileWithDialog(const QString &address, const QString &localPath)
{
    // exec() triggers FormShow, which starts the download. IsOK is true only when DownloadToFile
    // returned without throwing.
    TfrmHttpTool dlg;
    dlg.ServerPathName = address;
    dlg.LocalPathName = localPath;
    dlg.exec();
    return dlg.IsOK;
}
