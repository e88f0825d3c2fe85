#pragma once
// The chooser of large image buttons: one button per item, stacked in columns that fit the
// screen. Tab and Shift+Tab walk the buttons, and letting go of Ctrl chooses the focused
// one, so Ctrl held with Tab pressed walks the list and releasing Ctrl picks. Made on
// first use and kept; its buttons are reused between uses.
#include <QDialog>
#include <QList>

class TButton;
class TStringList;

class TfrmSelectItem final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelectItem(QWidget *parent = nullptr);

    // One line per item: the image index, "=", the caption.
    QStringList ItemList;
    QString FormTitle;
    bool DialogBorder = true; // false: no frame
    QList<TButton *> ButtonArray;
    bool IsSelected = false;
    int SelectedIndex = -1;

    void FormShow();
    void ButtonItemClick(QObject *sender);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusButton(int step);
};

// Button height for a number of items: 160 div the count, kept within 36…80.
int SelectItemButtonHeight(int itemCount);
// Margin for a button height: (h div 37) × 8.
int SelectItemMargin(int buttonHeight);

// The shared chooser ("frmSelectItem"), made on first use.
TfrmSelectItem *SelectItemForm();
void FreeSelectItemForm();
// Shows the shared chooser modally with the title, items and border; true with the
// chosen item's position when one was chosen.
bool ShowSelectItemForm(const QString &title, const QStringList &items, bool dialogBorder, int &selectedIndex);
