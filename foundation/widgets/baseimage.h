#pragma once
// The shared images by number (see platform/widgets/icontable.h): small pictures, scaled
// copies, pictures for picture controls, and the hand-over of the shared images to a
// form's buttons, menus and page controls.
#include <QPixmap>

class QAction;
class QWidget;
class TImage;

inline constexpr int BaseImageCount = 1116;

// The 16 x 16 picture of icon n, made on first request and then the same picture;
// null for a number outside the list.
QPixmap GetBaseImage(int n);
// Icon n at size x size: copied at 32, else stretched onto a cleared square.
bool DrawImageListBitmap(int n, QPixmap &bitmap, int size);
// The picture shows icon n; false for n below 0 (the picture is left alone).
bool LoadIconToImage(TImage *image, int n);
// The shared images become the images of the form's buttons (those with an image number
// of 0 or more), of its main and pop-up menus (the menu bars and menus among its children
// and the components it owns, with their submenus) and of its page controls (tab
// widgets). Menu items and pages show the icons of their image numbers from then on:
// items added to such a menu later show theirs when added; a page added later shows its
// number once control returns to the event loop. The main window's navigator is a bare
// tab bar without pages: it sets its tab icons itself.
void AssignBaseImages(QWidget *form);
// The image number of a menu item (-1: none, the default).
void SetActionImageIndex(QAction *action, int n);
int ActionImageIndex(const QAction *action);
// The image number of a page of a tab widget (-1: none, the default).
void SetPageImageIndex(QWidget *page, int n);
int PageImageIndex(const QWidget *page);
// The product logo of the title bar, 64 x 32.
QPixmap ImageTesmora();
