/*
 * Runs outside programs through QProcess and turns their output into values that tests compare.
 * RunOutsideProgram is the shared runner, and RunPythonJson and ZbarDecode build on it.
 * ZbarDecodeImage writes bytes to a temporary file for ZbarDecode, and LibreOfficeProgram only
 * looks up a path. Errors become nonfatal gtest failures through ADD_FAILURE, and the caller
 * continues with an empty result.
 */
#include "tests/support/outsidereaders.h"

#include <QFile>
#include <QJsonParseError>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TOutsideRun RunOutsideProgram(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    // A run that never starts keeps Started false and ExitCode -1, so Ok() is false.
    TOutsideRun run;
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted(30000))
        return run;
    run.Started = true;
    if (!input.isEmpty())
        p.write(input);
    // The write channel is closed even without input, so a child reading standard input gets
    // end-of-file instead of waiting out the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        // Waiting after kill lets the process be collected before the QProcess is destroyed.
        p.waitForFinished();
        run.Err = "timed out";
        return run;
    }
    // A crash gives -1, so Ok() is false even if exitCode() happens to be 0.
    run.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.Out = p.readAllStandardOutput();
    run.Err = p.readAllStandardError();
    return run;
}

QString DebianPython()
{
    return QStringLiteral("/usr/bin/python3");
}

QJsonDocument RunPythonJson(const QString &script, const QStringList &arguments)
{
    // With -c, sys.argv[0] is "-c", so the given arguments become sys.argv[1:].
    QStringList args{QStringLiteral("-c"), script};
    args += arguments;
    const TOutsideRun run = RunOutsideProgram(DebianPython(), args);
    if (!run.Ok()) {
        ADD_FAILURE() << "python3 failed (exit " << run.ExitCode << "): " << run.Err.toStdString();
        return {};
    }
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(run.Out, &error);
    // Empty output is also a parse error and lands here.
    if (error.error != QJsonParseError::NoError) {
        ADD_FAILURE() << "python3 printed no JSON: " << run.Out.left(2000).toStdString();
        return {};
    }
    return doc;
}

QStringList ZbarDecode(const QString &imageFile)
{
    // --raw would drop the symbology; the prefix tells a Code 39 from a QR code.
    const TOutsideRun run =
        RunOutsideProgram(QStringLiteral("zbarimg"), {QStringLiteral("-q"), imageFile});
    // Only a failure to start is reported; the exit code is not checked, so a run that finds
    // nothing gives an empty list.
    if (!run.Started) {
        ADD_FAILURE() << "zbarimg did not start";
        return {};
    }
    // zbarimg exits with 4 when it finds no symbol.
    QStringList texts;
    for (const QString &line : QString::fromUtf8(run.Out).split(u'\n', Qt::SkipEmptyParts))
        texts << line;
    return texts;
}

QStringList ZbarDecodeImage(const QByteArray &png)
{
    // The folder and the picture are removed when dir goes out of scope, after ZbarDecode has
    // returned.
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("picture.png"));
    QFile f(name);
    // A short write counts as a failure just like an open error.
    if (!f.open(QIODevice::WriteOnly) || f.write(png) != png.size()) {
        ADD_FAILURE() << "cannot write " << name.toStdString();
        return {};
    }
    f.close();
    return ZbarDecode(name);
}

QString LibreOfficeProgram()
{
    // soffice is tried first, and the first name found wins.
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}
