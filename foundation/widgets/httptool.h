#pragma once
// The download dialog: shows the address and the local file, fetches the address into the
// file with a progress bar, closes by itself when the download is complete and offers
// "重新下载" after a failure. The target file is replaced only by a complete download.
#include <QDialog>
#include <functional>

class QLineEdit;
class QProgressBar;
class TButton;
class TLabel;

class TfrmHttpTool : public QDialog {
    Q_OBJECT
public:
    explicit TfrmHttpTool(QWidget *parent = nullptr);

    QProgressBar *ProgressBar1;
    QLineEdit *edtServerPathName;
    TLabel *Label1;
    TLabel *Label2;
    QLineEdit *edtLocalPathName;
    TButton *btnReDo;
    TLabel *lblTip;
    bool IsOK = false;
    QString ServerPathName;
    QString LocalPathName;

    void FormShow();
    // Fetches the address into the file (also run by "重新下载").
    void StartHttpDownload();
    bool isDownloading() const { return m_busy; }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void workBegin(qint64 total);
    void work(qint64 count);
    bool m_busy = false;
    bool m_closing = false;
    qint64 m_done = 0;
};

// Shows the dialog for one download; true when the file arrived complete.
bool DownloadFileWithDialog(const QString &address, const QString &localPath);

// How a failed download is told: by default a plain system message box. The text holds
// the error, an empty line, the address, the local path, an empty line and the request to
// press "重新下载".
void SetDownloadErrorNotifier(std::function<void(QWidget *dialog, const QString &text)> notifier);
