#pragma once
// The pooled progress window: a small window without border icons holding one bar,
// 634 x 20, centred on the desktop, captioned "进度条" until its first step. The pool's
// rules (reset, step caption, finish) are those of TProgressWindow; this class only shows
// them. InstallPublicProgressBar makes the pool create these windows.
#include "foundation/progresswindow.h"

#include <QWidget>

class QProgressBar;

class TfrmPublicProgressBar : public QWidget, public TProgressWindow {
    Q_OBJECT
public:
    explicit TfrmPublicProgressBar(QWidget *parent = nullptr);

    QProgressBar *ProgressBar1;

    void SetCaption(const QString &caption) override;
    QString Caption() const override;
    void SetBar(int minimum, int maximum, int position) override;
    void SetBarVisible(bool visible) override;
    void ShowWindow() override;
    void CloseWindow() override;
};

// From now on the pool makes TfrmPublicProgressBar windows.
void InstallPublicProgressBar();
