#include "foundation/widgets/publicprogressbar.h"

#include "foundation/widgets/translation.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>

TfrmPublicProgressBar::TfrmPublicProgressBar(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmPublicProgressBar"));
    setWindowTitle(TranslateText(DefaultProgressWindowCaption()));
    setFixedSize(634, 20);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(0, 0, 634, 20);
    ProgressBar1->setTextVisible(false);
}

void TfrmPublicProgressBar::SetCaption(const QString &caption)
{
    setWindowTitle(caption);
}

QString TfrmPublicProgressBar::Caption() const
{
    return windowTitle();
}

void TfrmPublicProgressBar::SetBar(int minimum, int maximum, int position)
{
    ProgressBar1->setRange(minimum, maximum);
    ProgressBar1->setValue(position);
}

void TfrmPublicProgressBar::SetBarVisible(bool visible)
{
    ProgressBar1->setVisible(visible);
}

void TfrmPublicProgressBar::ShowWindow()
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
}

void TfrmPublicProgressBar::CloseWindow()
{
    hide();
}

void InstallPublicProgressBar()
{
    SetProgressWindowFactory([] { return std::make_unique<TfrmPublicProgressBar>(); });
}
