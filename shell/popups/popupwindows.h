#pragma once
// The shell's windows behind the message routines: floating messages, the shared tree-view
// dialog and the pop-up button list. InstallPopupWindows plugs them in (and makes the tree
// view, which the start-up has ready before the first dialog); tests may plug in their own
// recorder through SetMessageWindows instead.
#include "foundation/widgets/messageroutines.h"

class TPopupWindows final : public TMessageWindows {
public:
    void showFloatMessage(const TFloatMessageRequest &request) override;
    bool showTreeViewDialog(const QString &caption, bool canSelect) override;
    void showPopupButtonList(const TPopupButtonListRequest &request) override;
};

void InstallPopupWindows();
// Takes the windows out of the routines and destroys them (end of the run).
void UninstallPopupWindows();
