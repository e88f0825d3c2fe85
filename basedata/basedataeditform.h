#pragma once
// The record edit screen of every base-data module (goods, customers, suppliers, employees,
// warehouses, company data ...). It edits one row of the module's main table: on its first
// show it builds one data-aware input for every edit field of the module, bound to the one
// record set that holds the row; every show reloads the row and applies the mode (1 add,
// 2 edit, 3 view) and the preset values the launcher handed over. The launcher finds the
// screen by name ("<module code>Edit"), drives it through TBaseDataEditLink and reads back
// whether a save happened and the saved key.
//
// The code is spread over files by concern: basedataeditform.cpp (construction, showing,
// loading, preset values, check-box rules, paste, closing), basedataeditsave.cpp (the save
// with its chain of checks, the wait for the server clock and the server call).
#include "basedata/basedataeditlink.h"
#include "foundation/packing.h"
#include "metadata/cache/displaycolumns.h"
#include "shell/baseform/baseform.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class TButton;
class TClientDataSet;
class TDataSource;
class TModuleFormFactory;
class TPanel;
struct TModuleClass;

// One check-box field that governs other fields: each governed field with "1" (must be
// filled while the box is ticked) or "0" (only enabled and disabled with the box).
struct TRelatedFieldEntry {
    QString checkBoxField;
    QStringList governed; // "FieldName=1" / "FieldName=0"
};

class TfrmBaseDataEdit : public TfrmBase, public TBaseDataEditLink {
    Q_OBJECT
public:
    TfrmBaseDataEdit(TAppContext &context, const QString &className, QWidget *parent = nullptr);
    ~TfrmBaseDataEdit() override;

    // ---- the designed parts
    TPanel *pnlBottom = nullptr;
    TPanel *pnlMain = nullptr;
    TDataSource *dsDetail = nullptr;
    // The record being edited: zero or one row of the module's main table.
    TClientDataSet *dtsDetail = nullptr;

    // ---- state
    // A copy of dtsDetail taken right after loading; closing compares against it.
    std::unique_ptr<TClientDataSet> DataSetBeforeEdit;
    // The server's packet of the record as loaded; sent back with the edits.
    TPacketVariant BaseDataOriginalData;
    // False at every show; true once a save passed every step.
    bool m_isOk = false;
    // Press save as soon as shown (saving preset values without user input).
    bool AutoSaveAfterShow = false;
    bool CloseAfterSaved = true;
    bool WriteForeignFieldAfterOpen = true;
    std::vector<TRelatedFieldEntry> RelatedFieldList;
    // Preset values ("FieldName=value"), applied to the loaded or new row.
    QStringList FieldValueList;
    // The errors of applying them, lines joined with CR LF.
    QString FieldValueList_Error;
    // 1 add, 2 edit, 3 view.
    int EditTypeFlag = 1;
    // The columns of the record that are filled for display (displaycolumns.h), as loaded.
    TDisplayColumns DisplayColumns;
    // The values the store holds in the record's stored computed columns: as loaded, or for
    // a new record as its defaults and preset values gave them. The save sends these, never
    // the figures the screen shows there.
    std::vector<std::pair<QString, QVariant>> StoredComputedValues;
    QCheckBox *ckbContinueEdit = nullptr;
    TButton *btnPaste = nullptr;
    TButton *btnSave = nullptr;
    TButton *btnCancel = nullptr;
    TButton *btnGoto_frmEmployeeModuleOperationRight = nullptr;
    TButton *btnFinanceFieldList = nullptr;
    // On a partner's record: a new key for the partner's calls to this company's server.
    TButton *btnIssuePartnerKey = nullptr;

    // ---- TBaseDataEditLink
    void PrepareLaunch(const TBaseDataEditLaunch &launch) override;
    void ShowModalEdit() override;
    bool EditScreenIsShowing() const override;
    bool IsOk() const override { return m_isOk; }
    QString SavedKeyText() const override { return strBasePrivateKeyFieldValue; }
    QString FieldValueListError() const override { return FieldValueList_Error; }
    bool ContinueEditTicked() const override;

    // ---- TfrmBase steps (basedataeditform.cpp)
    // The module comes from the launcher: no lookup by name, no operation rights.
    void InitForm() override;
    void AfterFormShow(QObject *sender) override;

    // ---- the hooks descendants override
    // Record checks before saving; the base runs the related-field check.
    virtual void CheckRecordBeforeSave(QString &errorText);
    // After the server saved the record; the base reloads the company data for "frmCompany".
    virtual void AfterSaveRecord(QString &errorText);
    // After values were copied from another record (its key text).
    virtual void AfterPasteRecord(const QString &sourceKeyText);
    // Loads the record of the key text (empty: no row).
    virtual void OpenThisDataset(const QString &strKeyFieldValue);
    // The preparing checks of saving; the error text.
    virtual QString BaseDataInitSave();
    // The whole save; the error text.
    virtual QString BaseDataProcSave();
    // The server call of the save, after the wait for the server clock: the record as loaded
    // and as edited go to SaveBaseData; the keys come back as the server set them. Answers
    // the server's result; a refusal whose text the descendant made itself leaves it in
    // refusalText (the save then shows that text alone).
    virtual qint32 CallSaveRecord(QString &keyText, QString &anotherKeyText, QString &refusalText);

    // ---- life cycle (basedataeditform.cpp)
    void FormShow();
    // True when the form may close (the unsaved-data question was answered).
    bool FormClose();
    void FormDestroy();
    void dtsDetailAfterOpen();
    void dtsDetailBeforePost();
    void ManufactureProcessNoField_OnChange();
    void RelatedField_OnClick(QObject *sender);
    void BaseDataEditCreateOperatingButton();
    void BuildRelatedFieldList();
    // A new code for the module's code field: the key floor, then "-1", "-2" ... on clashes.
    QString CreateNewCode();
    // Applies "FieldName=value" lines to the row; errors into FieldValueList_Error.
    void ApplyFieldValueList(const QStringList &lines);
    // The paste button: values of another record of the module.
    void PasteFromRecord();
    void btnGotoRightsClick();
    void btnFinanceFieldListClick();
    void btnIssuePartnerKeyClick();
    // The mode caption: "新增/修改/查看【module】".
    static QString ModeText(int editTypeFlag);
    // The condition that loads the record of the key text: " and a.<key>='<value>'" per key
    // part (quotes doubled); " and 1=2" (no row) for an empty key text.
    static QString OpenCondition(const TModuleClass &module, const QString &keyText);

    // ---- saving (basedataeditsave.cpp)
    void btnSaveClick();
    void CheckRelatedFields(QString &errorText);
    void CheckMinMaxValues(QString &errorText);
    QString CheckMultiPrimaryKeyField();
    QString AutoCreateCode();
    QString CheckPrimaryName();
    QString CheckSupplierCustomerGoodsKeyField();
    QString ClientCheckParentNo();
    void SaveRecordToServer(QString &errorText);
    // The longest wait for the server clock before a save gives up.
    static int ServerClockWaitLimitMs;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Runs FormShow after the base form's showing (descendants add their field handlers).
    void showEvent(QShowEvent *event) override;

private:
    // ---- life cycle (basedataeditform.cpp)
    bool m_showing = false;
    bool m_formDestroyed = false;
    // Inside FormClose: a close that a save requests goes straight through.
    bool m_closing = false;
    // One row of "******" the finance edits show while the employee may not see the values.
    TClientDataSet *m_maskedValues = nullptr;
    TDataSource *m_maskedSource = nullptr;
    void addSecretColumns();
    // Sets the password typed for a saved employee (an administrator's reset); errorText says
    // when it was refused.
    void SetTypedPassword(const QString &keyText, QString &errorText);
    // The name field takes the focus when it can, however the record was opened.
    void focusNameField();
    // Keeps the current values of the stored computed columns (of those named, or all).
    void keepStoredComputedValues(const QStringList &only = QStringList());
    // The controls of computed columns show their figure and take no input.
    void disableComputedControls();
    // ShowModalEdit ran FormShow before the dialog opened: the showing does not run it again.
    bool m_preparedForShow = false;

    // ---- saving (basedataeditsave.cpp)
    bool m_saving = false;
    bool HoldsStoredSecret(const QString &fieldName);
};

// Registers "TfrmBaseDataEdit" and "TfrmGoodsPromotionSettingEdit" (over their placeholders).
void RegisterBaseDataEditScreens(TModuleFormFactory &factory);
