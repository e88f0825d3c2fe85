// The screenshot command run.sh prints for its virtual display works on a machine set up by
// scripts/deps.sh alone: every program of the command comes from a package deps.sh installs,
// and the command, run as printed against a virtual display, writes a PNG picture.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString SourceDir()
{
    return qEnvironmentVariable("TESMORA_SOURCE_DIR");
}

// The command printed under "A picture of it", as the user reads it (quotes taken off).
QString PrintedScreenshotCommand()
{
    QFile file(SourceDir() + "/run.sh");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].contains("A picture of it"))
            continue;
        static const QRegularExpression echoed(R"re(^\s*echo\s+"\s*(.*)"\s*$)re");
        const QRegularExpressionMatch m = echoed.match(lines[i + 1]);
        return m.hasMatch() ? m.captured(1) : QString();
    }
    return {};
}

QString RunOutput(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST(RunScriptHint, TheScreenshotCommandNeedsOnlyWhatDepsInstallsAndWritesAPicture)
{
    const QString command = PrintedScreenshotCommand();
    ASSERT_FALSE(command.isEmpty()) << "run.sh prints no screenshot command";

    const QStringList packages =
        RunOutput("bash", {"-c", "source \"$0/scripts/deps.sh\" && printf '%s\\n' \"${TESMORA_PACKAGES[@]}\"",
                           SourceDir()})
            .split('\n');
    ASSERT_GT(packages.size(), 10);

    // Each program of the pipe: installed, and owned by a package of the list.
    for (const QString &stage : command.split('|')) {
        const QString program = stage.trimmed().section(' ', 0, 0);
        SCOPED_TRACE(program.toStdString());
        const QString path = QStandardPaths::findExecutable(program);
        ASSERT_FALSE(path.isEmpty()) << "not installed";
        const QString owner =
            RunOutput("dpkg", {"-S", QFileInfo(path).canonicalFilePath()}).section(':', 0, 0);
        const QString ownerByLink = RunOutput("dpkg", {"-S", path}).section(':', 0, 0);
        EXPECT_TRUE(packages.contains(owner) || packages.contains(ownerByLink))
            << "its package (" << owner.toStdString() << ") is not in scripts/deps.sh";
    }

    // Run as printed against a virtual display of our own.
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QProcess display;
    display.start(xvfb, {"-displayfd", "1", "-screen", "0", "320x200x24", "-nolisten", "tcp"});
    ASSERT_TRUE(display.waitForStarted());
    QByteArray number;
    while (!number.contains('\n') && display.waitForReadyRead(30000))
        number += display.readAllStandardOutput();
    ASSERT_TRUE(number.contains('\n')) << "Xvfb named no display";
    const QString displayName = ":" + QString::fromLatin1(number.trimmed());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess shot;
    shot.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", displayName);
    shot.setProcessEnvironment(env);
    shot.start("bash", {"-o", "pipefail", "-c", command});
    shot.waitForFinished(60000);
    display.terminate();
    display.waitForFinished(10000);
    EXPECT_EQ(shot.exitCode(), 0) << shot.readAllStandardError().toStdString();

    // The picture the command names, a PNG.
    const QStringList written = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1);
    QFile picture(dir.filePath(written.first()));
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.first().endsWith(".png"));
    EXPECT_EQ(picture.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
}

} // namespace
