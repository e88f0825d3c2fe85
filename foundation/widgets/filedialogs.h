#pragma once
// Qt's file dialogs as the program opens them: in the user's documents folder unless the
// caller remembers a folder, and in the display language down to the file list, whose kind
// and date columns Qt fills from the system's locale, not from the catalogue of the display
// language (see qttranslations.h).
#include <QString>

class QFileDialog;
class QWidget;

// The folder a dialog opens in: `remembered` when it is an existing folder, else the user's
// documents folder when there is one, else the home folder.
QString FileDialogStartFolder(const QString &remembered = QString());

// A proposed file for a save dialog: a bare name goes into the start folder; a path keeps
// its folder.
QString FileDialogProposedPath(const QString &proposed);

// Dates of the dialog's file list in the display language's format.
void ShowFileDialogInDisplayLanguage(QFileDialog &dialog);

// The three dialogs; each answers an empty text when cancelled. `folder` is the remembered
// folder ("" for none); a save dialog proposes `proposed` (see FileDialogProposedPath).
QString AskOpenFileName(QWidget *owner, const QString &caption, const QString &folder, const QString &filter);
QString AskSaveFileName(QWidget *owner, const QString &caption, const QString &proposed, const QString &filter);
QString AskExistingFolder(QWidget *owner, const QString &caption, const QString &folder);
