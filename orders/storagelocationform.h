#pragma once
// The dialog in which the user splits one detail row over storage locations, by typing or
// scanning location codes, with a proposal from the stock per location.
#include <QDialog>
#include <QString>

class QLineEdit;
class TAppContext;
class TClientDataSet;
class TDataSource;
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

    // Enter in the code box or the "输入" button.
    void AddTypedCode();
    // OK: checks and closes when the split is accepted.
    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TAppContext &m_context;
};
