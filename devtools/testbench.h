#pragma once
// The developer test bench: a form of buttons with which a developer opens, closes and times
// modules and loading paths of the running client, loads dataset files into grids and looks
// at the object pools, the shared icons, the module inspector, the laboratory and the FTP
// upload form. Nothing of a user's work needs it; the main window opens it for a developer
// (development mode) or a system employee only.
#include "shell/mainwindow/moduleform.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

class QPlainTextEdit;
class QLineEdit;
class QTimer;
class TButton;
class TButtonEdit;
class TClientDataSet;
class TComboBoxEh;
class TDataSource;
class TDBGridEh;
class TDBImage;
class TImage;
class TLabel;
class TRecordSet;

class TfrmTest : public TModuleForm {
    Q_OBJECT
public:
    TfrmTest(TAppContext &context, const QString &className, QWidget *parent = nullptr);
    ~TfrmTest() override;

    // Designed parts.
    TComboBoxEh *cmbModuleCode;
    TComboBoxEh *cmbModuleCode2;
    QLineEdit *edtModuleCode3;
    QLineEdit *edtCycleCount;
    QLineEdit *Edit4;
    QPlainTextEdit *Memo1;
    QPlainTextEdit *Memo2;
    QPlainTextEdit *Memo3;
    TClientDataSet *ClientDataSet1;
    TClientDataSet *ClientDataSet2;
    TRecordSet *ADODataSet1;
    TDataSource *DataSource1;
    TDataSource *DataSource2;
    TDBGridEh *DBGridEh1;
    TDBGridEh *DBGridEh2;
    TLabel *lblReInitModuleTime;
    TLabel *lblTakeTime1;
    TLabel *lblTakeTime2;
    TLabel *lblTakeTime3;
    TLabel *lblTakeTime4;
    TImage *Image1;
    TDBImage *DBImage1;
    TDBImage *DBImageEh1;
    TButtonEdit *RzButtonEdit1;
    QTimer *Timer1;
    // The last button made by "测试8".
    QPointer<TButton> ButtonForTest;

    // The command buttons, by object name ("btnRefresh", "btnTest5", ...).
    TButton *Button(const QString &name) const;
    QList<TButton *> Buttons() const { return m_buttons; }

    // How one way of a timing command is timed: runs the work `cycles` times and answers the
    // milliseconds it took. The system's elapsed-time clock unless a test replaces it.
    std::function<qint64(const std::function<void()> &work, int cycles)> MeasureWay;

    // ---- commands
    void btnRefreshClick();
    void btnOpenModuleClick();
    void btnOpenModule2Click();
    void btnOpenModule3Click();
    void btnShowModuleDialogClick();
    void btnCloseModuleClick();
    void btnCloseModule2Click();
    void btnCloseModule3Click();
    void btnFTPClick();
    void btnTestModuleClick();
    void btnLaboratoryClick();
    void btnShowObjectPoolClick();
    void btnShowImageListClick();
    void btnShowModuleFieldClick();
    void btnShowOwnerListClick();
    void btnLoadDataSetFileClick();
    void btnLoadADODataSetFileClick();
    void btnTest1Click();
    void btnTest2Click();
    void btnTest3Click();
    void btnTest4Click();
    void btnTest5Click();
    void btnTest6Click();
    void btnTest8Click();
    void btnTestNetworkSpeedClick();
    void btnTestTakeTimeClick();
    void btnReInitSystemDataClick();
    void btnClearClick();
    void btnExitClick();
    void Timer1Timer();

    // ---- events
    // Refills cmbModuleCode2: modules numbered in hundreds first, then the others.
    void FormShow();
    // Selects the module used last in cmbModuleCode.
    void FormActivate();
    void ClientDataSet1AfterOpen();

    // The timing of two ways: Memo1 gets each way's seconds and the second as a percentage
    // of the first, and turns red when the first was faster, green when the second was.
    void RunTimingComparison(const std::function<void()> &firstWay, const std::function<void()> &secondWay);

    void ShowForm() override;
    QSize WindowContentSize() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    TButton *addButton(const QString &name, const QString &caption, int left, int top, int width,
                       void (TfrmTest::*handler)());
    // The module code typed or chosen for the open and free commands.
    void openInTab(const QString &moduleCode);
    void freeModule(const QString &moduleCode);
    // Whether the bench may skip the module rights: development mode or a system employee.
    bool skipsRightCheck() const;
    void addMemo2Line(const QString &handlerName);

    QList<TButton *> m_buttons;
    // "测试2" makes labels that belong to no window; they go with the bench.
    std::vector<std::unique_ptr<TLabel>> m_looseLabels;
    // The company row "测试3" shows.
    TClientDataSet *m_companyRows;
    TDataSource *m_companySource;
};
