#pragma once
// The employee's pending approvals: the orders whose approval step waits for the logged-in
// employee, refreshed every hour whether the window is shown or not, their number reported
// to the main window's badge after every load. A click on a row's approval-type cell opens
// the order and its approval view; the row then leaves the list until the next load.
#include "metadata/core/modulefieldregistry.h"

#include <QWidget>

class QModelIndex;
class QTimer;
class TAppContext;
class TButton;
class TClientDataSet;
class TDataSource;
class TServerCallBatch;
class TDBGridEh;
class TModuleMetadata;
class TPanel;

class TfrmMyPendingAuditProcedureOrder : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMyPendingAuditProcedureOrder(TAppContext &context, QWidget *parent = nullptr);
    ~TfrmMyPendingAuditProcedureOrder() override;

    int CountDownToRefresh = 0;
    int RefreshPerSeconds = 0;
    TDBGridEh *gridData = nullptr;
    TButton *btnRefresh = nullptr;
    QTimer *TimerRefresh = nullptr;
    TOwnedModuleFieldArray FieldList;
    TClientDataSet *DatasetAuditProcedurePending = nullptr;

    // Loads the list (only while the refresh button is shown and enabled), reports the count
    // and starts the countdown again. A load that fails keeps the rows and the count.
    void btnRefreshClick();
    // Adds to calls sent together what the next load asks: the rows and the cached tables
    // its columns show that are not loaded yet.
    void ReadAhead(TServerCallBatch &together);
    // The same for the first load of a window not made yet (its refresh button starts shown
    // and enabled), for the employee the call context names.
    static void ReadAheadFirstLoad(TAppContext &context, TServerCallBatch &together);
    // The number of rows to the main window's badge.
    void SyncCountToMainForm();
    // One second of the countdown; at its end the list is loaded.
    void TimerRefreshTimer();
    // A click in a cell: only the approval-type column opens the order's approval.
    void gridDataCellClick(const QModelIndex &index);

    // The column the user clicks and the one that colours it.
    static const QString ClickFieldName;
    static const QString ColorFieldName;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    static void BuildFieldList(const TModuleMetadata &md, TOwnedModuleFieldArray &fields);
    static void ReadAheadLoad(TAppContext &context, const TOwnedModuleFieldArray &fieldList,
                              TServerCallBatch &together);
    // False when the server could not be asked; the list is then left as it was.
    bool LoadRows();

    TAppContext &m_context;
    TPanel *m_topPanel = nullptr;
    TDataSource *m_source = nullptr;
};

// The approvals waiting for the logged-in employee changed (a step approved, rejected or
// taken back, the steps of an order saved): the pending window, made at the start-up, reads
// them again, and with them the main window's badge.
void RefreshMyPendingAuditOrders();
