#pragma once
// The object-pool window: one row per pool of the program, its caption and how many objects
// the pool has created. The rows follow the pools as they grow, whether the window is shown
// or not; a developer shows it from the test bench.
#include <QHash>
#include <QWidget>

class TLabel;
enum class TPoolKind;

class TfrmObjectPoolForm : public QWidget {
    Q_OBJECT
public:
    explicit TfrmObjectPoolForm(QWidget *parent = nullptr);
    ~TfrmObjectPoolForm() override;

    TLabel *lblHeading;
    // The value label of a pool ("lblClientDataSetPool", ...).
    TLabel *ValueLabel(TPoolKind kind) const;

private:
    QHash<int, TLabel *> m_values;
};

// The one window of the process, made on first call (hidden).
TfrmObjectPoolForm *ObjectPoolForm();
// Shows it (made when missing) and brings it to the front.
TfrmObjectPoolForm *ShowObjectPoolForm();
