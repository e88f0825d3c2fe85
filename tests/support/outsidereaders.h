#pragma once
// Programs other people wrote, run over the files the program writes, so that a test sees a
// file as the user's spreadsheet or scanner sees it: openpyxl (through Debian's python3, which
// the test command installs with python3-openpyxl) and zbarimg (zbar-tools).
#include <QByteArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>

struct TOutsideRun {
    bool Started = false;
    int ExitCode = -1;
    QByteArray Out, Err;
    bool Ok() const { return Started && ExitCode == 0; }
};

// Runs a program with arguments and waits for it (at most two minutes).
TOutsideRun RunOutsideProgram(const QString &program, const QStringList &arguments, const QByteArray &input = {});

// Debian's own interpreter, which has openpyxl; the one first on PATH may not.
QString DebianPython();
// Runs the Python script text with the arguments (sys.argv[1:]); the script prints JSON on
// standard output. A failing script or output that is no JSON adds a test failure naming the
// error output, and gives a null document.
QJsonDocument RunPythonJson(const QString &script, const QStringList &arguments = {});

// The texts zbarimg decodes in the picture, each prefixed with its symbology as zbarimg
// prints it ("CODE-39:TS/12.5", "QR-Code:红色"); empty when nothing decodes.
QStringList ZbarDecode(const QString &imageFile);
// The same for image bytes (written to a temporary file first).
QStringList ZbarDecodeImage(const QByteArray &png);

// Where LibreOffice's headless converter is installed (it is no dependency of the tests);
// empty when it is not.
QString LibreOfficeProgram();
