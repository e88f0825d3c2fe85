/*
 * Builds a top-level window that shows every icon of the base icon table in a fixed grid, each
 * labelled with its number, and keeps one such window per process that later calls show and raise
 * again.
 */
#include "devtools/baseimageform.h"

#include "platform/widgets/icontable.h"
#include "shell/mainwindow/generalformobject.h"

#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

TfrmBaseImage::TfrmBaseImage(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmBaseImage"));
    setWindowTitle(QStringLiteral("frmBaseImage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lstIcons = new QListWidget(this);
    lstIcons->setObjectName(QStringLiteral("lstIcons"));
    lstIcons->setViewMode(QListView::IconMode);
    lstIcons->setResizeMode(QListView::Adjust);
    lstIcons->setMovement(QListView::Static);
    lstIcons->setUniformItemSizes(true);
    lstIcons->setIconSize(QSize(TIconTable::IconSize, TIconTable::IconSize));
    lstIcons->setGridSize(QSize(56, 56));
    layout->addWidget(lstIcons);
    const TIconTable &icons = BaseIcons();
    // Items go in by number, so each item's row matches the icon number in its text and tooltip.
    for (int n = 0; n < icons.count(); ++n) {
        auto *item = new QListWidgetItem(QIcon(icons.pixmap(n)), QString::number(n), lstIcons);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        item->setToolTip(QString::number(n));
    }
    // 32 * 56 / 2 + 24 is 920 pixels: sixteen 56-pixel grid cells with 24 to spare.
    resize(32 * 56 / 2 + 24, 600);
}

TfrmBaseImage *ShowBaseImageForm()
{
    // The QPointer turns null if the window is deleted, so the next call builds a new one.
    static QPointer<TfrmBaseImage> form;
    if (!form)
        form = new TfrmBaseImage;
    if (!form->isVisible())
        CentreGeneralForm(form); // a window of its own opens over the main window
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}
