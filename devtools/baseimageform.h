#pragma once
// The icon-list window: every icon of the shared icon table with its number, as controls
// refer to icons by number. A developer shows it from the test bench to pick a number.
#include <QWidget>

class QListWidget;

class TfrmBaseImage : public QWidget {
    Q_OBJECT
public:
    explicit TfrmBaseImage(QWidget *parent = nullptr);

    // One entry per icon, in number order; the entry's text is the number.
    QListWidget *lstIcons;
};

// The one window of the process, made on first call and shown.
TfrmBaseImage *ShowBaseImageForm();
