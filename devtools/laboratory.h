#pragma once
// The laboratory: two ways of offering a screen's command buttons as a menu, side by side,
// over the operating buttons of the goods list. ButtonOld carries them as a classic context
// menu (right-click); ButtonNew shows them as the shared pop-up button list at the pointer.
// Both run the buttons' own handlers, so every command behaves as on the goods list.
#include <QDialog>
#include <QList>

#include "platform/stringlist.h"

class QMenu;
class TAppContext;
class TButton;
class TLabel;
class TfrmBaseData;

// The operating buttons of a base-data list that a menu may offer: every button on its
// operating bar that is visible and enabled, except the exit button, in the reverse of
// the bar's order. Empty when the list has no bar.
QList<TButton *> CollectOperatingButtons(const TfrmBaseData &list);

class TfrmLaboratory final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLaboratory(TAppContext &context, QWidget *parent = nullptr);

    static constexpr int FormClientWidth = 663;
    static constexpr int FormClientHeight = 315;
    static constexpr int ButtonWidth = 128;
    static constexpr int ButtonHeight = 64;
    static constexpr int ButtonFontHeight = 21;

    TLabel *lblCaption = nullptr;
    TButton *ButtonOld = nullptr;
    TButton *ButtonNew = nullptr;
    // ButtonOld's context menu: one item per collected button.
    QMenu *PopupMenuOld = nullptr;

    // The goods list's buttons (its screen found or made, and built when it never showed).
    QList<TButton *> GetButtonList();
    // Collects the buttons again and shows them as the shared pop-up button list at the
    // pointer.
    void ButtonNewClick();

private:
    void FormCreate();

    TAppContext &m_context;
    // The entries the shared pop-up reads while it shows.
    TStringList m_popupButtons;
};

// Frees the laboratory shown before, when there is one, and shows a new one.
void ShowLaboratory(TAppContext &context);
// The laboratory showing (or last shown), else null.
TfrmLaboratory *ExistingLaboratory();
