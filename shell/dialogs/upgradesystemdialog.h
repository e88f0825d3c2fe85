#pragma once
// The upgrade dialog of a client whose hosted server runs another version. It leaves the
// download link, the running program's path and the archive's name in Config.ini
// [Application] for the separate updater, fetches the updater archive when the updater is
// not there yet, and starts the updater once the user agrees. The updater is code from the
// network: it is fetched only over HTTPS with certificate checks, and never started
// without asking. The texts tell how to upgrade by hand when any of this fails.
#include <QDialog>
#include <functional>

class TAppContext;
class TPanel;

class TfrmUpgradeSystem : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUpgradeSystem(TAppContext &context, QWidget *parent = nullptr);

    QString pApplicationExeDownloadLink;
    QString ZipDownloadLink;
    TPanel *pnlMain = nullptr;

    // The updater program and its archive in the software-data folder.
    static QString UpdaterPath();
    static QString UpdaterArchivePath();

    void CreateControls();
    // Fetches the updater when missing, asks, starts it and closes the dialog; false when it
    // stopped (download failed or refused, user declined, start failed).
    bool StartUpdater();

    // What asks the user and what starts the updater; tests replace them.
    std::function<bool(const QString &question)> AskUser;
    std::function<bool(const QString &program)> StartProgram;
    // How a failed download is told (a plain message box by default).
    std::function<void(const QString &text)> ShowPlainMessage;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TAppContext &m_context;
    bool m_shown = false;
};

// Shows the dialog modally. True.
bool ShowUpgradeSystemDialog(TAppContext &context);
