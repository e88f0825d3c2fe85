/*
 * Builds the pool window as a top-level widget: a heading, then one caption and value label per
 * diagnostic row, with m_values keyed by pool kind. The constructor registers a listener that
 * rewrites a value label whenever a pool grows, and the destructor clears it. ObjectPoolForm keeps
 * the single instance in a QPointer, and ShowObjectPoolForm shows it and brings it to the front.
 */
#include "devtools/objectpoolform.h"

#include "foundation/pooldiagnostics.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/translation.h"
#include "platform/widgets/label.h"
#include "shell/mainwindow/generalformobject.h"

#include <QPointer>

TfrmObjectPoolForm::TfrmObjectPoolForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmObjectPoolForm"));
    const QString heading = TranslateText(PoolDiagnosticHeading());
    setWindowTitle(heading);
    lblHeading = new TLabel(this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    lblHeading->setText(heading);
    lblHeading->setGeometry(16, 12, 260, 28);
    SetFontSize(lblHeading, 14);
    SetFontBold(lblHeading, true);
    // Rows are 28 pixels apart starting at 52; with three rows top ends at 136, so the window is
    // 148 high.
    int top = 52;
    for (const TPoolDiagnosticRow &row : PoolDiagnosticRows()) {
        auto *caption = new TLabel(this);
        caption->setText(TranslateText(row.Caption));
        caption->setGeometry(16, top, 150, 22);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *value = new TLabel(this);
        value->setObjectName(row.ValueLabelName);
        value->setText(row.ValueText);
        value->setGeometry(176, top, 100, 22);
        // Keyed by kind, so a later row of the same kind replaces the earlier label in the hash.
        m_values.insert(int(row.Kind), value);
        top += 28;
    }
    resize(300, top + 12);
    // From now on every growth of a pool shows at once.
    SetPoolCountListener([this](const TPoolDiagnosticRow &row) {
        // A kind without a label is ignored.
        if (TLabel *value = ValueLabel(row.Kind))
            value->setText(row.ValueText);
    });
}

TfrmObjectPoolForm::~TfrmObjectPoolForm()
{
    // Clears the listener so no pool growth calls into a deleted form.
    SetPoolCountListener({});
}

TLabel *TfrmObjectPoolForm::ValueLabel(TPoolKind kind) const
{
    return m_values.value(int(kind), nullptr);
}

TfrmObjectPoolForm *ObjectPoolForm()
{
    static QPointer<TfrmObjectPoolForm> form;
    if (!form) {
        form = new TfrmObjectPoolForm;
        // Lives to the end of the run, hidden when closed.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    return form;
}

TfrmObjectPoolForm *ShowObjectPoolForm()
{
    TfrmObjectPoolForm *form = ObjectPoolForm();
    // Centred only when hidden, so a window already showing keeps its position.
    if (!form->isVisible())
        CentreGeneralForm(form); // a window of its own opens over the main window
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}
