#pragma once
// Stands in for the save dialog and the desktop's "open this file" while a test runs:
// the dialog records the names it proposes and answers `answer`; opened files are recorded.
#include "shell/excel/excelfiles.h"

#include <QString>
#include <QStringList>

struct TExcelFileRecorder {
    TExcelFileRecorder()
    {
        SetExcelFileDialog([this](bool, const QString &proposed, const QString &) {
            proposals << proposed;
            return answer;
        });
        SetShellOpenHandler([this](const QString &file) {
            opened << file;
            return true;
        });
    }
    ~TExcelFileRecorder()
    {
        SetExcelFileDialog({});
        SetShellOpenHandler({});
    }
    TExcelFileRecorder(const TExcelFileRecorder &) = delete;
    TExcelFileRecorder &operator=(const TExcelFileRecorder &) = delete;

    QString answer;
    QStringList proposals, opened;
};
