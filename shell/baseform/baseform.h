#pragma once
// The common base of the module screens (base-data list and edit screens, order, report,
// "Other", OCR and picture screens). It fixes the order in which a screen sets itself up on
// its first show, finds its module from its name, loads the logged-in employee's operation
// rights for that module, runs the screen's after-show step shortly after every showing,
// and holds the handlers that run-time controls and menus of the screens bind.
#include "shell/mainwindow/moduleform.h"
#include "shell/search/moduleformseams.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <memory>

class QCheckBox;
class TClientDataSet;
struct TModuleClass;
struct TModuleFieldClass;

// The logged-in employee's operation rights for one module ("add", "edit", "delete" ...):
// this employee's rows of the module with their operation codes (one server query).
std::unique_ptr<TClientDataSet> LoadModuleOperationRights(TAppContext &context, const TModuleClass &module);
// True for a system employee; otherwise the EnabledFlag of this employee's row for the
// module and the operation code (letter case ignored); false without such a row.
bool ModuleOperationRightGranted(const TAppContext &context, TClientDataSet *rights, const TModuleClass &module,
                                 const QString &operationCode);
// Both in one: for a module other than the screen's own (a system employee asks nothing).
bool GetModuleOperationRight(TAppContext &context, const TModuleClass &module, const QString &operationCode);

class QMenu;
class QTimer;
class TfrmBase;
class TServerCallBatch;

// The drop-down of a print button that manages the screen's printing template: design,
// reset and open the template's folder, each run by the screen's own template command.
// Owned by the screen.
QMenu *CreatePrintTemplateMenu(TfrmBase &screen);

class TfrmBase : public TModuleForm {
    Q_OBJECT
public:
    TfrmBase(TAppContext &context, const QString &className, QWidget *parent = nullptr);
    ~TfrmBase() override;

    // The delay between a showing and the after-show step.
    static constexpr int AfterFormShowDelayMs = 64;

    // Key of the record the screen has open (an order screen: its order number).
    QString strBasePrivateKeyFieldValue;
    // Fixed condition the list and report screens add to their searches.
    QString strPrivateFixedSQLCondition;
    QDateTime FormCreatedTime;
    bool DBEditAutoSetFocus = false;
    bool FormIsInitialized = false;
    bool ComponentIsInitialized = false;
    // Set by the order screen after its first show.
    bool FormIsShowed = false;
    // The small-paper variant of the printing template is wanted.
    bool IsPrintSmallPaper = false;
    QHash<QString, QString> FieldNameValueList;
    // The screen's module; null until InitForm found it (or for a name that is no module).
    TModuleClass *MP = nullptr;
    // The box that hides empty inputs of the search panel, when the screen made one.
    QCheckBox *ckbHideEmptyInput = nullptr;

    // The logged-in employee's operation rights for the module (null before InitForm, or
    // without a module).
    TClientDataSet *EmployeeModuleOperationRightSet() const { return m_rightSet.get(); }
    // The screen's module, also before InitForm has set MP: found by the screen's name.
    TModuleClass *OpeningModule();
    // Notes the employee's rights on the module with the reads a screen sends ahead of its
    // opening (InitForm then takes their reply as it comes to ask).
    void AskRightsAhead(TServerCallBatch &ahead, const TModuleClass &module);

    // ---- the steps descendants override
    virtual void InitComponent();
    // Writes the module's default template to the file; false when it could not be written.
    virtual bool ResetTemplate(const QString &templateFile);
    virtual bool CanSelectData(const TModuleFieldClass &field);
    virtual void ResizeForm();
    // Caption and module from the name, shared icons, operation rights, translation.
    virtual void InitForm();
    virtual void AfterFormShow(QObject *sender);
    // What kind of screen this is for opening a record in it.
    virtual TModuleScreenKind ScreenKind() const { return TModuleScreenKind::Base; }
    // An order screen answers whether an order is being edited and, when not, shows its hint;
    // every other screen is always ready (true).
    virtual bool ShowHint_IfNotInEditing() { return true; }

    // ---- operation rights
    void InitOperationRight();
    // True for a system employee; otherwise the EnabledFlag of this employee's row for the
    // module and the operation code (letter case ignored); false without such a row.
    bool GetOperationRight(const QString &operationCode) const;

    // ---- printing and searching
    void PrintDataset(TClientDataSet *dataSet);
    void GetSearchCondition(const TClientDataSet *dataSet, const QWidget *searchPanel, QString &condition) const;

    // ---- template menu items
    void NDesignPrintingTemplateClick(QObject *sender = nullptr);
    void NDesignExportingTemplateClick(QObject *sender = nullptr);
    void NResetPrintingTemplateClick(QObject *sender = nullptr);
    void NResetExportingTemplateClick(QObject *sender = nullptr);
    void NOpenPrintingTemplatePathClick(QObject *sender = nullptr);
    void NOpenExportingTemplatePathClick(QObject *sender = nullptr);

    // ---- handlers of run-time field controls (sender: the control)
    static void DBButtonEditSelectData(QObject *sender);
    static void DBButtonEdit_Edit_SumFromModule(QObject *sender);
    static void DBComboBoxEhRefreshButtonClick(QObject *sender);

    // ---- the switch that hides empty inputs of a search panel
    QCheckBox *CreateHideEmptyInputControl(QWidget *panel, int left, int height, int width, int top);
    void ckbHideEmptyInputOnClick(QObject *sender);
    // With "隐藏空的输入框" ticked, the search panel keeps only its filled inputs once a
    // search has run (moving onto the panel shows them all again).
    void FoldSearchPanelAfterSearch(QWidget *panel);
    void SearchPanelOnMouseEnter(QObject *sender);
    // cursor: the mouse position on the screen.
    void SearchPanelOnMouseLeave(QObject *sender, const QPoint &cursor);
    // Binds the two mouse handlers above to the panel.
    void BindSearchPanelMouseHandlers(QWidget *panel);

    // The base-form screen that owns or holds the control; null outside base-form screens.
    static TfrmBase *BaseFormOf(const QObject *control);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString printingTemplateFile() const;
    QString exportingTemplateFile() const;
    void designTemplate(const QString &file);
    void resetTemplate(const QString &file);
    void openTemplatePath(const QString &file);

    std::unique_ptr<TClientDataSet> m_rightSet;
    // Pending after-show step: one per screen, restarted by every showing.
    QTimer *m_afterShowTimer = nullptr;
};
