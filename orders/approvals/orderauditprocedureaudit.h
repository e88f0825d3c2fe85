#pragma once
// The approval of an order's procedure: its steps as a chain of cards, the pending step
// marked; the employee whose turn it is approves or rejects with an opinion, the employee who
// approved last withdraws that approval, and anyone reads the approval records. The entry
// routines open the editor or this view from the order screen and reload the screen after a
// change. One view serves the whole program: made on first use, hidden when closed.
//
// The cards and the pending marker are rounded by painting (antialiased rounded shapes
// drawn by the card itself); the corners outside the shape show the scroll page behind.
#include <QWidget>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class TAppContext;
class TButton;
class TClientDataSet;
class TImage;
class TLabel;
class TPanel;
class TfrmBaseOrder;
struct TModuleClass;

class TfrmOrderAuditProcedureAudit : public QWidget {
    Q_OBJECT
public:
    explicit TfrmOrderAuditProcedureAudit(TAppContext &context, QWidget *parent = nullptr);
    ~TfrmOrderAuditProcedureAudit() override;

    int PanelCountPerRow = 4;
    int PanelWidth = 224;
    int PanelHeight = 128;
    int PanelMargin = 16;
    QScrollArea *ScrollContainer = nullptr;
    // One card per step (grown on demand, never shrunk) and, per card, the approved mark,
    // the arrow to the next card, the auditor's department and name and the step's history.
    std::vector<TPanel *> RecordPanelList;
    std::vector<TImage *> AuditFlagControlList;
    std::vector<TImage *> ArrowControlList;
    std::vector<QLineEdit *> DepartmentControlList;
    std::vector<QLineEdit *> AuditorControlList;
    std::vector<QPlainTextEdit *> RemarkControlList;
    TPanel *OperatingPanel = nullptr;
    // The "待审批" marker over the pending step's card.
    TPanel *ApprovalPendingControl = nullptr;
    TLabel *AuditProcedureTypeControlLabel = nullptr;
    QLineEdit *AuditProcedureTypeControl = nullptr;
    TLabel *NotesControlLabel = nullptr;
    QLineEdit *NotesControl = nullptr;
    TLabel *MemoRemarkLabel = nullptr;
    // The approver's opinion.
    QPlainTextEdit *MemoRemark = nullptr;
    TButton *btnEditOrderAuditProcedure = nullptr;
    TButton *btnApprove = nullptr;
    TButton *btnReject = nullptr;
    TButton *btnCancelApprove = nullptr;
    // The link to the approval records.
    TLabel *lblAuditRecord = nullptr;
    // The steps of the last refresh with their display columns (owned).
    TClientDataSet *DatasetAuditProcedure = nullptr;

    TfrmBaseOrder *OrderForm = nullptr;
    TModuleClass *MP = nullptr;
    qint64 OrderNo = 0;
    // Whether the order was audited when the view was opened.
    bool OrderAuditFlag = false;

    // Reads the order screen's steps again and redraws the cards, the marker and the
    // commands offered.
    void RefreshView();
    // The height of the scrolled page of cards.
    int VerticalScrollRange() const;
    // The "AuditorNo" of the latest approved step of the last refresh; 0 when none.
    int LastApprovedAuditorNo() const { return m_lastApprovedAuditorNo; }
    // Whether the pending step of the last refresh is the logged-in employee's.
    bool IsCurrentEmployeesTurn() const { return m_ownTurn; }

    void btnEditOrderAuditProcedureOnClick();
    void btnApproveOnClick();
    void btnRejectOnClick();
    void btnCancelApproveOnClick();
    void btnOpenDetailOnClick();

    // The history of the step the dataset stands on: its approval line and its rejection
    // line, the later one last.
    static QString StepHistoryText(const TClientDataSet &steps);

    TAppContext &Context() const { return m_context; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void EnsureCards(int count);
    // Approve and reject differ only in the call.
    void Decide(TButton *button, bool approve);
    // After a decision: the pending approvals and the badges that count them are read again.
    void ApprovalsChanged();

    TAppContext &m_context;
    QWidget *m_page = nullptr;
    int m_lastApprovedAuditorNo = 0;
    bool m_ownTurn = false;
};

// The program's one view, made with the context on first use (made anew when asked for with
// another context); null before for the second.
TfrmOrderAuditProcedureAudit &OrderAuditProcedureView(TAppContext &context);
TfrmOrderAuditProcedureAudit *ExistingOrderAuditProcedureView();
// Frees the view and the editor (the end of the context that made them).
void FreeOrderAuditProcedureForms();

// False when the order number is not above 0. Reloads the order screen, then shows the
// editor over it with the screen's (reloaded) steps.
bool OpenProcedureEditor(TfrmBaseOrder &orderForm, TModuleClass &module, TClientDataSet &steps,
                         qint64 orderNo);
// False when the order number is below 1. Shows the view of the order's steps.
bool OpenApprovalView(TfrmBaseOrder &orderForm, TModuleClass &module, qint64 orderNo);
// The order screen's approval button: the editor, or the view when the order has steps.
bool OpenOrderAuditProcedure(TfrmBaseOrder &orderForm, TModuleClass &module, qint64 orderNo);
// Presses the order screen's refresh button. A screen in editing keeps its edits (the
// button is hidden then) and shows its in-editing hint.
void RefreshOrderForm(TfrmBaseOrder &orderForm);
// Puts the approval routines into the order screen's workflow table (once, at start-up).
void InstallOrderAuditProcedureHooks();
