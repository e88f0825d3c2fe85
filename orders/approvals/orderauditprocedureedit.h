#pragma once
// The approval-procedure editor of an order: the ordered steps (auditor and procedure type)
// that must approve the order one after the other. Steps not yet approved are added, moved
// and deleted through the control images of the grid; the whole list is saved to the server
// against the steps as they were shown. One editor serves the whole program: made on first
// use, reused for every order, hidden when closed.
#include "foundation/packing.h"
#include "metadata/core/modulefieldregistry.h"

#include <QWidget>
#include <array>

class QAbstractItemDelegate;
class QModelIndex;
class TAppContext;
class TButton;
class TClientDataSet;
class TDataSource;
class TDBGridEh;
class TfrmBaseOrder;
struct TGridCellPaint;
struct TGridCellPaintArgs;
struct TModuleClass;
struct TModuleFieldClass;

class TfrmOrderAuditProcedureEdit : public QWidget {
    Q_OBJECT
public:
    explicit TfrmOrderAuditProcedureEdit(TAppContext &context, QWidget *parent = nullptr);
    ~TfrmOrderAuditProcedureEdit() override;

    // The order's steps as they were when the editor was shown; sent with the edited steps.
    TPacketVariant OriginalData;
    // The four control columns: OK, move up, move down, delete.
    std::array<TModuleFieldClass *, 4> OtherMF{};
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

    // Appends a step and picks its auditor (only while the button is shown and enabled).
    void btnAddOnClick();
    // Deletes the current step unless it is approved.
    void btnDeleteOnClick();
    // Fills an order without steps with the auditors, types and notes of the procedure last
    // saved here for the same module in this run; nothing when none was.
    void btnCopyLastOneOnClick();
    // Checks the required values of every step, then saves; on success the order screen is
    // reloaded and the editor closes, on any refusal it stays with its edits.
    void btnSaveOnClick();
    // A click in a cell: only the delete, move-up and move-down columns act, and only on a
    // cell that shows an image.
    void gridDataCellClick(const QModelIndex &index);
    // The edit button of a step column (auditor, procedure type) of the current step.
    void gridDataColumnEditButtonClick(int column);
    // Sets the images of the control columns from the steps' approval.
    void RefreshControlColumns();
    // Exchanges the current step with the one below (down) or above; approved steps and
    // approved neighbours stay, with a message naming the approved row.
    void MoveStep(bool down);

    // The names of the control columns, in the order of OtherMF.
    static const QString OkColumn, MoveUpColumn, MoveDownColumn, DeleteColumn;

    TAppContext &Context() const { return m_context; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    // Fills the display columns of the current (editing) row from the cache.
    void FillDisplayValues();
    void dbgDetailDrawColumnCell(TDBGridEh *grid, const TGridCellPaintArgs &cell, TGridCellPaint &paint);
    // The procedure-type column paints itself in its type's colour beside its edit button.
    void InstallTypeCellPainter();
    // Makes the field's cell of the current step the grid's current cell.
    void FocusCell(const QString &fieldName);
    // Runs the picker of the grid's current column for the current step.
    void PickForCurrentCell();
    bool IsApproved() const;
    QString ApprovedMessage(int rowNo) const;

    TAppContext &m_context;
    TDataSource *m_source = nullptr;
    QMetaObject::Connection m_orderFormGone;
    // The painter of the procedure-type cells (owned by the grid).
    QAbstractItemDelegate *m_typePainter = nullptr;
    // The step columns and the control columns the grid shows (the grid keeps pointers).
    TOwnedModuleFieldArray m_stepFields;
    TOwnedModuleFieldArray m_controlFields;
};

// The program's one editor, made with the context on first use.
TfrmOrderAuditProcedureEdit &OrderAuditProcedureEditor(TAppContext &context);
// The editor when it has been made; null before.
TfrmOrderAuditProcedureEdit *ExistingOrderAuditProcedureEditor();
// Forgets the procedures saved in this run: the copy button then finds none to copy.
void ForgetSavedAuditProcedures();
