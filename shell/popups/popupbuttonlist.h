#pragma once
// The pop-up button list: copies of a form's buttons, or a list of texts, as a compact grid
// of cells next to the cursor or beside a control, so that a row of actions can be offered
// in little space. Button copies are captioned with a letter ("保存 (A)") so that the shared
// key handler presses them by letter. A click hides the list and then runs the action.
// Cells are made once per position and reused; the list hides on a click, when it loses
// the activation, and (with auto close) 3 s after showing.
#include "platform/widgets/controlevents.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class TButton;
class TLabel;
class TStringList;

class TfrmPopupButtonList final : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPopupButtonList(QWidget *parent = nullptr);

    std::vector<TButton *> ButtonArray;
    std::vector<TLabel *> LabelArray;
    // Per shown entry, the click handler of the button it copies.
    std::vector<TNotifyEvent> ButtonOnClickEventArray;
    // The entries; read while showing only (the caller keeps the list).
    const TStringList *ButtonList = nullptr;
    bool UseText = false;
    bool AutoClose = false;
    int ButtonWidth = 0; // kept; cells are always 88 wide
    TNotifyEvent ProcedureOnClick;
    QPointer<QWidget> SenderControl;
    bool AlignCenter = true;

    // Makes and fills the cells, sizes and places the window; the caller shows it.
    void FormShow();
    void FormHideSelf();
    // The cell click: hides the list, then runs the entry's action.
    void ItemClick(QObject *cell);

    // The cells of the current mode that are showing, in entry order.
    std::vector<QWidget *> shownCells() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void makeCells(int count);
    void fillTextCell(TLabel *cell, int entry);
    void fillButtonCell(TButton *cell, int entry);
    void place();

    // The copied buttons by entry, for the click (a button freed since gives no call).
    std::vector<QPointer<QObject>> m_copiedButtons;
    // Each showing has its own number, so that an earlier auto close leaves a later showing up.
    quint64 m_showing = 0;
};

// The one shared instance ("frmPopupButtonList"), made on first use.
TfrmPopupButtonList *PopupButtonListForm();
// The instance when it has been made, else null.
TfrmPopupButtonList *ExistingPopupButtonListForm();
void FreePopupButtonListForm();
