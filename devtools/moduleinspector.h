#pragma once
// The module inspector: everything loaded about one module (its descriptor, its SQL and its
// fields, the fields also as an editable grid with flag letters and type names), plus a few
// fixed audits over all modules. A developer window, made once and kept.
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TAppContext;
class TClientDataSet;
class TDataSource;
class TDBGridEh;
class TPanel;

class TfrmTestModule : public QWidget {
    Q_OBJECT
public:
    explicit TfrmTestModule(TAppContext &context, QWidget *parent = nullptr);
    ~TfrmTestModule() override;

    TAppContext &Context() const { return m_context; }
    // Fills the memos and the grid with one module (nothing for a number below 1).
    void ShowModule(int moduleNo);

    // How "..." asks for a module: the module picker; tests put their own answer here.
    std::function<int(TAppContext &)> PickModule;

    TPanel *Panel1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPlainTextEdit *Memo2 = nullptr;
    QPlainTextEdit *Memo3 = nullptr;
    QPlainTextEdit *Memo4 = nullptr;
    QLineEdit *edtModuleNo = nullptr;
    QLineEdit *edtModuleCode = nullptr;
    QComboBox *cbbModuleName = nullptr;
    QPushButton *btnSelectModule = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnTest1 = nullptr;
    QPushButton *btnTest2 = nullptr;
    QPushButton *btnTest3 = nullptr;
    QPushButton *btnSumFieldWithoutDatatype = nullptr;
    QCheckBox *ckbGotoBeginningAfterOpen = nullptr;
    TDBGridEh *dbgTest = nullptr;
    TDataSource *dsDetail = nullptr;
    TClientDataSet *dtsDetail = nullptr;

    // The handlers, public so that a test can press what a user presses.
    void btnCloseClick();
    void btnSelectModuleClick();
    void btnSumFieldWithoutDatatypeClick();
    void btnTest1Click();
    void btnTest2Click();
    void btnTest3Click();
    void cbbModuleNameChange();
    void edtModuleNoChange();
    void edtModuleCodeChange();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void CreateControls();
    void LoadFieldRows();
    void SetGridColumns();

    TAppContext &m_context;
};

// Made on first use (again only when the context changed) and kept; shown non-modally and
// brought to the front.
TfrmTestModule *ShowModuleInspector(TAppContext &context);
