/*
 * A single approval-procedure editor for the whole program, made on first use. Its button handlers
 * do nothing when called.
 */
#include "orders/orderauditprocedureedit.h"

#include "platform/widgets/sharedform.h"
#include "shell/appcontext.h"

#include <QPointer>

TfrmOrderAuditProcedureEdit::TfrmOrderAuditProcedureEdit(TAppContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window), m_context(context)
{
}

TfrmOrderAuditProcedureEdit::~TfrmOrderAuditProcedureEdit() = default;

void TfrmOrderAuditProcedureEdit::btnAddOnClick() {}
void TfrmOrderAuditProcedureEdit::btnDeleteOnClick() {}
void TfrmOrderAuditProcedureEdit::btnCopyLastOneOnClick() {}
void TfrmOrderAuditProcedureEdit::btnSaveOnClick() {}

namespace {
// The QPointer resets to null when the editor is destroyed, so OrderAuditProcedureEditor then
// builds a new one.
QPointer<TfrmOrderAuditProcedureEdit> &editor()
{
    static QPointer<TfrmOrderAuditProcedureEdit> form;
    return form;
}
} // namespace

TfrmOrderAuditProcedureEdit &OrderAuditProcedureEditor(TAppContext &context)
{
    // The context given on later calls is ignored while the editor exists.
    if (!editor())
        editor() = new TfrmOrderAuditProcedureEdit(context);
    return *editor();
}

TfrmOrderAuditProcedureEdit *ExistingOrderAuditProcedureEditor()
{
    return editor();
}
