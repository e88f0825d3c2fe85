#include "foundation/widgets/publicprogressbar.h"

#include "foundation/widgets/translation.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>

#include <algorithm>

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
    // A long fill steps the bar once a row, a million times for a million rows, and each of
    // Qt's own moves formats the bar's text anew (about a microsecond, a second in all): the
    // bar is moved only when it shows another thousandth, and at either end.
    const bool otherRange = minimum != ProgressBar1->minimum() || maximum != ProgressBar1->maximum();
    if (otherRange)
        ProgressBar1->setRange(minimum, maximum);
    const qint64 span = std::max<qint64>(1, qint64(maximum) - minimum);
    const auto thousandth = [&](qint64 value) { return (value - minimum) * 1000 / span; };
    if (otherRange || position <= minimum || position >= maximum ||
        thousandth(position) != thousandth(ProgressBar1->value()))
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
