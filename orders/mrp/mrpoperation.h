#pragma once
// The MRP screens: choosing unplanned manufacture orders and previewing or executing the
// material requirements planning, and the worked example that explains its formula.
//
// The run's result is shown by the report screen of the result module; that screen belongs
// to the report layer, which fills the seams below when it installs its screens.
#include "shell/baseform/baseother.h"

#include <functional>
#include <memory>
#include <vector>

class TButton;
class TClientDataSet;
class TLabel;
class TModuleFormFactory;
class TPanel;
class TRecordSet;
struct TModuleFieldClass;

// What the MRP run needs of the screen of the result module. Empty until the report layer
// installs its screens; the run then shows no result.
struct TMrpResultSeams {
    // Hands the run's order list and commit flag to the result screen, then runs its search
    // step (which asks nothing of the server for this module).
    std::function<void(TModuleForm &result, const QString &orderNoList, bool commitTrans)> PrepareRun;
    // The result screen's rows; null when the screen shows none.
    std::function<TRecordSet *(TModuleForm &result)> ResultRows;
    // Shows or hides the result screen's detail button.
    std::function<void(TModuleForm &result, bool shown)> SetDetailButtonShown;
};
TMrpResultSeams &MrpResultSeams();

// The caption of the result screen: "MRP 运算" + " - " + "结果" after an execute, "预览"
// after a preview (each part translated).
QString MrpResultCaption(bool commitTrans);

class TfrmMrpOperation : public TfrmBaseOther {
    Q_OBJECT
public:
    TfrmMrpOperation(TAppContext &context, const QString &className, QWidget *parent = nullptr);
    ~TfrmMrpOperation() override;

    // The bottom panel and its controls exist (built once, at the first show).
    bool ControlIsCreated = false;
    int DataModuleNo = 0;
    TPanel *pnlMain = nullptr;
    TPanel *pnlBottom = nullptr;
    // The unplanned manufacture orders still to choose from, and the ones chosen.
    TClientDataSet *dtsNotSelected = nullptr;
    TClientDataSet *dtsSelected = nullptr;
    TButton *btnHelp = nullptr;
    TButton *btnRefresh = nullptr;
    TButton *btnPreview = nullptr;
    TButton *btnOK = nullptr;
    TButton *btnExit = nullptr;
    TLabel *lblFormula = nullptr;

    // Whether the two-list chooser has been laid on the main panel.
    bool ChooserIsCreated() const { return m_chooserCreated; }

    // After every show: the lists reloaded; the first time also the bottom panel, and the
    // chooser once the orders bring columns.
    void AfterFormShow(QObject *sender) override;

    // ---- buttons
    void btnHelpClick();
    // Both lists from the server; the chosen one starts empty.
    void btnRefreshClick();
    void btnPreviewClick();
    void btnOKClick();
    void btnExitClick();

    // The "OrderNo" values of the chosen rows, in row order, joined with ",".
    QString SelectedOrderNoList();
    // Preview (false) or execute (true) of the chosen orders in the result screen.
    void RunMrp(bool commitTrans);

private:
    void CreateMrpControls();
    // Copies of the manufacture order's descriptors of the fields the list brings, in field
    // order; false when none matched.
    bool BuildMrpFieldList();
    void CreateChooser();

    std::unique_ptr<TClientDataSet> m_notSelectedSet;
    std::unique_ptr<TClientDataSet> m_selectedSet;
    bool m_chooserCreated = false;
    // The column descriptors of the chooser; they live as long as the screen.
    std::vector<std::unique_ptr<TModuleFieldClass>> m_fields;
};

// Registers "TfrmMrpOperation" and "TfrmMrpOperationHelp".
void RegisterMrpScreens(TModuleFormFactory &factory);
