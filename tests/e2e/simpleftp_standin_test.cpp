// The FTP upload form opened as the test bench opens it: the module dialog of
// "frmSimpleFTP" in the demo's main window on the real stand-in, uploading to a real FTP
// server (pyftpdlib). The dialog shows the form at its client size, the form works inside
// it, and closing the dialog frees the form with its connection.
#include "devtools/devtoolsregistry.h"
#include "devtools/ftplisting.h"
#include "devtools/simpleftpform.h"
#include "platform/widgets/button.h"
#include "tests/e2e/demomainwindow.h"
#include "tests/support/ftpserverprocess.h"

#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

namespace {

class SimpleFtpStandIn : public TDemoMainWindowE2E {};

TEST_F(SimpleFtpStandIn, TheModuleDialogUploadsAndFreesTheFormWhenClosed)
{
    RegisterDeveloperScreens(*ctx().FormFactory);
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    TFtpServerProcess ftp;
    ASSERT_GT(ftp.Port(), 0);
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    {
        QFile file(local.filePath(QStringLiteral("report.pdf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\r\n\x00\x01\x02\r\n", 16);
    }

    QPointer<TfrmSimpleFTP> form;
    QSize formSize;
    QStringList listed;
    bool started = false;
    driver.On([&](QWidget *window) {
        auto *found = window->findChild<TfrmSimpleFTP *>();
        if (!found)
            return false;
        if (started)
            return true;
        started = true;
        form = found;
        formSize = found->size();
        // The user's steps run from the dialog's own loop, outside the driver, so that a
        // box they raise is read and closed like any other.
        QTimer::singleShot(0, window, [&, window] {
            form->edtServerIP->setText(ftp.Address());
            form->edtUserName->setText(ftp.User());
            form->edtPassword->setText(ftp.Password());
            form->btnConnect->click();
            form->edtLocalPath->setText(local.path());
            form->edtLocalFile->setText(QStringLiteral("report.pdf"));
            form->btnUpload->click();
            form->btnParentFolder->click();
            for (const QString &line : form->memoServerFileList->toPlainText().split(u'\n'))
                if (const QString name = FtpListingLineName(line); !name.isEmpty())
                    listed << name;
            static_cast<QDialog *>(window)->reject();
        });
        return true;
    });
    ctx().Forms->ShowModuleDialog(QStringLiteral("frmSimpleFTP"), false);

    ASSERT_TRUE(started);
    EXPECT_EQ(formSize, QSize(784, 562));
    EXPECT_TRUE(form.isNull()); // freed with the dialog, its connection closed
    QFile uploaded(ftp.HomePath(QStringLiteral("web/report.pdf")));
    ASSERT_TRUE(uploaded.open(QIODevice::ReadOnly));
    EXPECT_EQ(uploaded.readAll(), QByteArray("%PDF-1.4\r\n\x00\x01\x02\r\n", 16));
    listed.sort();
    EXPECT_EQ(listed,
              (QStringList{QStringLiteral("backup"), QStringLiteral("readme.txt"), QStringLiteral("web")}));
}

} // namespace
