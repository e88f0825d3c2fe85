#pragma once
// The shared images by number (see platform/widgets/icontable.h): small pictures, scaled
// copies, pictures for picture controls, and the hand-over of the shared images to a
// form's buttons, menus and page controls.
#include <QPixmap>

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
// Every button of the form with an image number of 0 or more takes its pictures from the
// shared images.
void AssignBaseImages(QWidget *form);
// The product logo of the title bar, 64 x 32.
QPixmap ImageTesmora();
