#pragma once
// Picking a record of a base-data module while no base-data list screen offers its own
// picker: a small searchable list of the module's cached rows that meet the condition,
// each shown as its code and name. The module registry stands in for the table of the
// module "frmModule" (the module search of the home map).
#include <QString>
#include <QStringList>

class QDialog;
class TAppContext;

// True with the chosen row's key (its primary key field) in keyText; false when the user
// cancelled, when no row meets the condition (a box then says so) or the module is unknown.
bool ChooseBaseDataKeyFromList(TAppContext &context, int moduleNo, QString &keyText, const QString &condition);

// The list dialog itself: a search field that narrows the lines as the user types and the
// lines; the index of the chosen line in `lines`, or -1.
int ChooseListLine(const QString &caption, const QStringList &lines);

// The dialog shown by ChooseListLine while it is open (tests answer it); null otherwise.
QDialog *OpenListChooser();
