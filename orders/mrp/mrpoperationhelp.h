#pragma once
// The explanation behind the MRP screen's help button: a read-only memo holding a worked
// example of how purchase plans follow from manufacture orders (a garment of three
// materials, eight orders in a row, for each the demand, the planned purchase with its
// formula filled in, the purchase rounded to hundreds, the material taken and the part taken
// in excess, with running totals). The example is generated anew at every showing; the
// garment quantities and the taken quantities are partly drawn at random, so two showings
// differ in them but never in the dates or the bill of materials. Only module names and two
// field captions come from the metadata.
#include "shell/baseform/baseother.h"

#include <functional>

class QPlainTextEdit;
class TModuleFormFactory;
class TModuleMetadata;

// A draw from 0 to count − 1 (count > 0).
using TMrpHelpRandom = std::function<int(int count)>;

// The draws the example uses; when empty, a generator seeded from the clock at every
// generation. Tests set it to fix the drawn parts.
TMrpHelpRandom &MrpHelpRandomSource();

// The whole example text, lines joined with CR LF; `random` gives the drawn parts.
QString BuildMrpHelpText(const TModuleMetadata &metadata, const TMrpHelpRandom &random);

class TfrmMrpOperationHelp : public TfrmBaseOther {
    Q_OBJECT
public:
    TfrmMrpOperationHelp(TAppContext &context, const QString &className, QWidget *parent = nullptr);

    bool ControlIsCreated = false;
    QPlainTextEdit *memoMrpDescription = nullptr;

    // The base set-up, then the caption: the MRP module's name + " - " + "帮助".
    void InitForm() override;
    // At the first show only: the memo filling the screen, with a fresh example.
    void AfterFormShow(QObject *sender) override;

protected:
    // Every later showing regenerates the example in the memo already there.
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    QString GenerateText() const;
};

// Registers "TfrmMrpOperationHelp".
void RegisterMrpHelpScreen(TModuleFormFactory &factory);
