#pragma once
// The approval-procedure editor of an order: the ordered steps (auditor and procedure type)
// that must approve the order one after the other. Steps not yet approved are added, moved
// and deleted through the control images of the grid; the whole list is saved to the server
// against the steps as they were shown. One editor serves the whole program: made on first
// use, reused for every order, hidden when closed.
#include "foundation/packing.h"

#include <QWidget>

class TAppContext;
class TButton;
class TClientDataSet;
class TDataSource;
class TDBGridEh;
class TfrmBaseOrder;
struct TModuleClass;
struct TModuleFieldClass;

class TfrmOrderAuditProcedureEdit : public QWidget {
    Q_OBJECT
public:
    explicit TfrmOrderAuditProcedureEdit(TAppContext &context, QWidget *parent = nullptr);
    ~TfrmOrderAuditProcedureEdit() override;

    // The order's steps as they were when the editor was shown; sent with the edited steps.
    TPacketVariant OriginalData;
    TButton *btnAdd = nullptr;
    TButton *btnCopyLastOne = nullptr;
    TButton *btnSave = nullptr;
    TDBGridEh *gridData = nullptr;
    TfrmBaseOrder *OrderForm = nullptr;
    TModuleClass *MP = nullptr;
    qint64 OrderNo = 0;
    // The order screen's step rows (not owned).
    TClientDataSet *DatasetProcedure = nullptr;
    // The working copy (owned).
    TClientDataSet *DatasetProcedureEdit = nullptr;

    void btnAddOnClick();
    void btnDeleteOnClick();
    void btnCopyLastOneOnClick();
    void btnSaveOnClick();

    TAppContext &Context() const { return m_context; }

private:
    TAppContext &m_context;
};

// The program's one editor, made with the context on first use.
TfrmOrderAuditProcedureEdit &OrderAuditProcedureEditor(TAppContext &context);
// The editor when it has been made; null before.
TfrmOrderAuditProcedureEdit *ExistingOrderAuditProcedureEditor();
