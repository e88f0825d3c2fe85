#pragma once
// The dialog in which the user splits one detail row over storage locations, by typing or
// scanning location codes, with a proposal from the stock per location.
#include "metadata/core/modulefieldregistry.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class TAppContext;
class TButton;
class TClientDataSet;
class TDataSource;
class TDBGridEh;
class TPanel;
struct TModuleClass;

class TfrmInputStorageLocationCodeQuantity : public QDialog {
    Q_OBJECT
public:
    TfrmInputStorageLocationCodeQuantity(TAppContext &context, QWidget *parent = nullptr);
    ~TfrmInputStorageLocationCodeQuantity() override;

    QString LocationCodeFieldName;
    QString LocationQuantityFieldName;
    bool ControlIsCreated = false;
    TModuleClass *MP = nullptr;
    TClientDataSet *dtsMain = nullptr;
    TDataSource *dsDetail = nullptr;
    TClientDataSet *dtsDetail = nullptr;
    QString StorageLocationCodeQuantityString;
    QLineEdit *edtStorageLocationCode = nullptr;
    TClientDataSet *CodeQuantityDataSet = nullptr;
    bool IsOK = false;

    // Made at the first show.
    TPanel *pnlTop = nullptr;
    TDBGridEh *dbgCodeQuantity = nullptr;
    TButton *btnInput = nullptr;
    TButton *btnOK = nullptr;

    // Enter in the code box or the "输入" button.
    void AddTypedCode();
    // OK: checks and closes when the split is accepted.
    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void CreateControls();
    // Fills the rows from the stock per location of the row's item in the order's warehouse.
    void ProposeFromStock();
    // The first of ",", ":" and "=" the code holds; empty when none.
    static QString InvalidCharacterOf(const QString &code);
    static QString InvalidCharacterHint(const QString &code, const QString &character);

    TAppContext &m_context;
    TDataSource *m_codeQuantitySource = nullptr;
    // The descriptors of the grid's columns, named after the rows' fields.
    TOwnedModuleFieldArray m_columnFields;
};
