// Qt's file dialogs as the program opens them: in the documents folder unless a folder is
// remembered, and in the Chinese display with Chinese file kinds and dates in the Chinese
// format, where Qt alone writes "Folder" and "20 Jun 2024 18:00:00".
#include "foundation/widgets/filedialogs.h"
#include "foundation/widgets/qttranslations.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>
#include <utime.h>

namespace {

class FileDialogs : public TWithApp, public ::testing::Test {
protected:
    void TearDown() override { InstallQtTranslations(-1); }
};

// Runs events until the condition holds; false after half a minute.
bool WaitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 30'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

QString Documents()
{
    const QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !d.isEmpty() && QFileInfo(d).isDir() ? d : QDir::homePath();
}

} // namespace

TEST_F(FileDialogs, TheyOpenInTheRememberedFolderElseInTheDocuments)
{
    QTemporaryDir remembered;
    ASSERT_TRUE(remembered.isValid());
    EXPECT_EQ(FileDialogStartFolder(remembered.path()), remembered.path());
    EXPECT_EQ(FileDialogStartFolder(), Documents());
    EXPECT_EQ(FileDialogStartFolder(remembered.filePath(QStringLiteral("gone"))), Documents());
    EXPECT_NE(FileDialogStartFolder(), QDir::currentPath()); // not the program's folder
    // A save dialog's bare name goes into the documents; a path keeps its folder.
    EXPECT_EQ(FileDialogProposedPath(QStringLiteral("商品.xlsx")), QDir(Documents()).filePath(QStringLiteral("商品.xlsx")));
    EXPECT_EQ(FileDialogProposedPath(remembered.filePath(QStringLiteral("a.xlsx"))),
              remembered.filePath(QStringLiteral("a.xlsx")));
}

TEST_F(FileDialogs, TheChineseDisplayListsFileKindsAndDatesInChinese)
{
    ASSERT_TRUE(InstallQtTranslations(0)) << "Qt's Chinese catalogue (qt6-translations-l10n)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("样品")));
    // Modified on 20 June 2024 at 18:00, local time.
    const time_t modified = QDateTime(QDate(2024, 6, 20), QTime(18, 0)).toSecsSinceEpoch();
    const utimbuf times{modified, modified};
    ASSERT_EQ(::utime(QFile::encodeName(dir.filePath(QStringLiteral("样品"))).constData(), &times), 0);
    QFileDialog dialog(nullptr, QString(), dir.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    ShowFileDialogInDisplayLanguage(dialog);
    dialog.show();
    auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    QAbstractItemModel *model = list->model();
    ASSERT_TRUE(WaitFor([&] { return model->rowCount(list->rootIndex()) > 0; }));
    const QModelIndex name = model->index(0, 0, list->rootIndex());
    EXPECT_EQ(name.data().toString(), QStringLiteral("样品"));
    EXPECT_EQ(name.siblingAtColumn(2).data().toString(), QStringLiteral("文件夹"));
    EXPECT_EQ(name.siblingAtColumn(3).data().toString(), QStringLiteral("2024/6/20 18:00"));
    dialog.reject();
}
