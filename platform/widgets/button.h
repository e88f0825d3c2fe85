#pragma once
// A push button that takes its picture from the shared icon table by number: the image,
// a hot image while the pointer is over it and a disabled image. Its caption may wrap
// onto several lines. Without the shared images assigned it shows no picture.
#include <QPushButton>

class QMenu;

class TButton : public QPushButton {
    Q_OBJECT
public:
    explicit TButton(QWidget *parent = nullptr);
    explicit TButton(const QString &caption, QWidget *parent = nullptr);

    int imageIndex() const { return m_imageIndex; }
    void setImageIndex(int n);
    int hotImageIndex() const { return m_hotImageIndex; }
    void setHotImageIndex(int n);
    int disabledImageIndex() const { return m_disabledImageIndex; }
    void setDisabledImageIndex(int n);
    // Whether the shared icons are the button's images.
    bool usesBaseImages() const { return m_images; }
    void setUsesBaseImages(bool on);
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on);

    // A split button: the right end (an arrow section) opens the menu below the button, the
    // rest clicks; Alt+Down and F4 open the menu from the keyboard. Null removes the section.
    // The menu is not owned.
    void setDropDownMenu(QMenu *menu);
    QMenu *dropDownMenu() const { return m_dropDownMenu; }
    // Width of the arrow section of a split button.
    static constexpr int DropDownWidth = 16;
    // The arrow section; empty without a menu.
    QRect dropDownRect() const;
    // Opens the menu below the button (nothing without a menu or while disabled).
    void showDropDownMenu();

    // The icon number shown in the current state, -1 for none.
    int currentImageIndex() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_imageIndex = -1;
    int m_hotImageIndex = -1;
    int m_disabledImageIndex = -1;
    bool m_images = false;
    bool m_wordWrap = false;
    QMenu *m_dropDownMenu = nullptr;
};
