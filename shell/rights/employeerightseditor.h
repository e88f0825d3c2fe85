#pragma once
// The editor of an employee's module rights and operation rights: one grid row per module
// the employee has a module-right row for, a check-box column for the module right, one
// for the whole row and one per operation of the cached operation list. The user ticks
// cells one by one, per column (the boxes over the titles) or per row, may paste another
// employee's rights, and saves both tables in one request that the server stores whole or
// not at all; a save the server applied closes the screen, any other keeps the ticks.
//
// The editor is a control object built on a host screen (the screen of the operation-right
// module); the host owns its controls and data sets.
#include "shell/baseform/baseother.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class TButton;
class TClientDataSet;
class TDataSource;
class TDBGridEh;
class TLabel;
class TModuleFormFactory;
class TPanel;
class TRightsEditorData;
struct TModuleClass;
struct TModuleFieldClass;

inline constexpr QLatin1String OperationRightFieldPrefix("OperationRight_");
inline constexpr QLatin1String OperationRightAllField("OperationRight_All");

// True and the number for "OperationRight_" followed by an integer; false for any other
// name, "OperationRight_All" included.
bool ParseOperationRightField(const QString &fieldName, int &operationNo);

class TEmployeeModuleOperationRightClass {
public:
    // Binds the operation list and the module-right module by code.
    TEmployeeModuleOperationRightClass(TAppContext &context, TRightsEditorData &data);
    ~TEmployeeModuleOperationRightClass();
    TEmployeeModuleOperationRightClass(const TEmployeeModuleOperationRightClass &) = delete;
    TEmployeeModuleOperationRightClass &operator=(const TEmployeeModuleOperationRightClass &) = delete;

    TModuleClass *MPOperation = nullptr;
    TLabel *lblTitle = nullptr;
    TPanel *pnlMain = nullptr;
    TDBGridEh *dbgRight = nullptr;
    QWidget *Form1 = nullptr;
    TModuleClass *MP_EmployeeModuleRight = nullptr;
    TModuleClass *MP = nullptr;
    TButton *btnSave = nullptr;
    TButton *btnPaste = nullptr;
    TClientDataSet *dtsDetail = nullptr;
    TClientDataSet *dtsEmployeeModuleRight = nullptr;
    TClientDataSet *dtsEmployeeModuleOperationRight = nullptr;
    TDataSource *dtsDetailSource = nullptr;
    // The boxes over the Boolean column titles, each tagged with its column's field name.
    QList<QPointer<QCheckBox>> HeaderCheckBoxes;

    int EmployeeNo = 0;

    // The top bar, the data sets, the grid, then the title, the buttons and the title boxes.
    void CreateControl();
    // Loads the employee of the key text (picked when the text is no number); false when
    // the pick was cancelled.
    bool LoadData(const QString &employeeKeyText);
    // Reads the employee's rights into the two sets and the grid (the grid's rows are made
    // from the module-right rows the first time).
    void LoadRights(int employeeNo, TClientDataSet &operationRights, TClientDataSet &moduleRights);
    // The employee picker restricted to employees without the system flag who may log in.
    bool SelectEmployeeForRights(int &employeeNo);
    // Whether an item of the map is a registered module whose grid row is enabled, or a
    // sub-map for which this holds in turn (however deep).
    bool MapHasEnabledSubModule(int mapModuleNo);
    // Writes the grid into the two rights sets and sends them together; closes the screen
    // only when the server applied them.
    void SaveClick();
    void PasteClick();
    // The box over a column title: every non-empty cell of its column takes its state.
    void HeaderCheckBoxClick(QCheckBox *box);
    // Places the title boxes over their columns (after a resize or scroll).
    void PlaceHeaderCheckBoxes();

    // The employee module (the one the operation-right module's first key refers to).
    int EmployeeModuleNo() const;

private:
    void buildColumns();
    void buildRows(TClientDataSet &moduleRights, int employeeNo);
    void attachChangeHandlers();
    void cellChanged(const QString &fieldName);
    void installCheckDelegates();

    TAppContext &m_context;
    TRightsEditorData &m_data;
    // The context of the editor's signal connections: they end with the editor, before the
    // host's controls go.
    std::unique_ptr<QObject> m_connections;
    // The descriptors behind the grid columns, owned here.
    std::vector<std::unique_ptr<TModuleFieldClass>> m_fields;
    bool m_applyingRow = false;
};

// The screen of the operation-right module, a screen of type "Other": the base form sets it
// up first (module, caption, rights, translation), then it builds the editor once; after
// each showing it loads the employee of its key value (asking for one when there is none),
// and a cancelled pick closes it.
class TfrmEmployeeModuleOperationRight : public TfrmBaseOther {
    Q_OBJECT
public:
    TfrmEmployeeModuleOperationRight(TAppContext &context, const QString &className, QWidget *parent = nullptr);
    ~TfrmEmployeeModuleOperationRight() override;

    TEmployeeModuleOperationRightClass *Editor() const { return m_editor.get(); }
    // The key value of the next load (the employee number).
    void OpenRecord(const QString &keyValue) override;
    // The base set-up, then the editor and its controls (once).
    void InitForm() override;
    // Loads the rights of the key value's employee; closes the screen when none was chosen.
    void AfterFormShow(QObject *sender) override;
    // Runs the load now (what the delayed call after a showing does).
    void AfterFormShow() { AfterFormShow(nullptr); }

    // The data layer of screens made from now on; the program's when unset.
    static void SetDataFactory(std::function<std::unique_ptr<TRightsEditorData>(TAppContext &)> factory);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<TRightsEditorData> m_data;
    std::unique_ptr<TEmployeeModuleOperationRightClass> m_editor;
    bool m_loadPending = false;
};

// Registers the screen class "TfrmEmployeeModuleOperationRight" (over its placeholder).
void RegisterRightsEditorScreens(TModuleFormFactory &factory);
