#pragma once
// The full-screen module picker: every loaded module in groups of list boxes, so that a
// developer picks one with a single click. A group starts at every business module whose
// number is a multiple of 100 (the numbering puts each menu's modules under such a head),
// and the boxes flow left to right, wrapping by rows. The window is black and
// translucent (the translucency shows only where a compositing window manager runs).
//
// One instance is made on first use and kept for the run; its lists are the registry's at
// that moment.
#include <QDialog>

#include <vector>

class QListWidget;
class QScrollArea;
class TAppContext;
class TModuleRegistry;

class TfrmSelectModule final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelectModule(const TModuleRegistry &modules, QWidget *parent = nullptr);

    static constexpr int ListBoxWidth = 192;
    static constexpr int ListBoxHeight = 240;
    static constexpr qreal AlphaBlendValue = 200.0 / 255.0;

    // The number of the module clicked; 0 until one is.
    int SelectedModuleNo = 0;
    // The group boxes in the order they were made; their positions are on Surface.
    std::vector<QListWidget *> ListBoxes;
    // What the boxes lie on: a click there closes the picker with nothing chosen.
    QWidget *Surface = nullptr;

    // A click on an item reads its module number (the text after the last ","), then
    // closes the picker either way.
    void ListClick(QListWidget *box);
    // A click on the background: closes without a choice.
    void FormClick();

    // The number at the end of an item's text: what follows the last "," (the whole text
    // without one), trimmed, as an integer; 0 when it is not one.
    static int ModuleNoOfItemText(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void FormCreate(const TModuleRegistry &modules);
    QListWidget *AddListBox(int clientWidth);

    QScrollArea *m_scroll = nullptr;
    int m_nextLeft = 0;
    int m_nextTop = 0;
};

// Sets the choice to 0, shows the picker modally and returns the number of the module
// clicked (0 when none was). The picker is made on first use from the context's modules.
int ShowModulePicker(TAppContext &context);
// The picker when it has been made, else null.
TfrmSelectModule *ExistingModulePicker();
// Frees the picker; the next use makes it anew from the modules of that moment.
void FreeModulePicker();
