#pragma once
// The edit screen of goods records: the base-data edit screen with a lower band of the
// goods' colours and the SKU of each colour and size. The SKU rows are built from the
// colour-by-size matrix before every save (empty cells take the default SKU: goods code,
// colour code and size code joined by "-") and saved with the goods record in one call, so
// that the goods and its SKU rows are stored together or not at all: a refused SKU row (one
// an order uses, which a changed size type or a removed colour would remove) leaves the
// goods unsaved and the screen as edited.
//
// The band (available colours, the three move buttons and the matrix) shows only when
// goods colours are on; the SKU rows are built and saved in every case. The matrix, the
// SKU rows and the available colours are rebuilt when the goods record is loaded and on
// every change of its size type.
#include "basedata/basedataeditform.h"

class QObject;
class TDBGridEh;
class TLabel;
class TModuleFormFactory;
struct TGridCellPaint;
struct TGridCellPaintArgs;

class TfrmGoodsEdit : public TfrmBaseDataEdit {
    Q_OBJECT
public:
    TfrmGoodsEdit(TAppContext &context, const QString &className, QWidget *parent = nullptr);
    ~TfrmGoodsEdit() override;

    // ---- the lower band
    TPanel *pnlGoodsSKU = nullptr;
    TPanel *Panel1 = nullptr;
    TPanel *pnlColorTitle = nullptr;
    TDBGridEh *dbgColorBase = nullptr;
    TPanel *pnlOperating = nullptr;
    TPanel *Panel4 = nullptr;
    TPanel *pnlGoodsSKUTitle = nullptr;
    TLabel *Label2 = nullptr;
    TLabel *lblSKUTip = nullptr;
    TDBGridEh *dbgGoodsSKU = nullptr;
    // The underlined colour-library label of the title panel.
    TLabel *lblColorLibrary = nullptr;
    // The goods' SKU rows ("frmGoodsSKU", table 1), not shown.
    TDataSource *dsGoodsSKU = nullptr;
    TClientDataSet *dtsGoodsSKU = nullptr;
    // The colours that can still be added.
    TDataSource *dsColor = nullptr;
    TClientDataSet *dtsColorBase = nullptr;
    // The colour-by-size matrix with SKU texts in its size cells.
    TDataSource *dsColorSize = nullptr;
    TClientDataSet *dtsColorSize = nullptr;
    TModuleClass *MPColor = nullptr;
    // The server's packet of the SKU rows as loaded; sent with the edited rows.
    TPacketVariant GoodsSKUOriginalData;
    TButton *btnAdd = nullptr;
    TButton *btnAddAll = nullptr;
    TButton *btnDelete = nullptr;

    // ---- overrides of the edit screen
    void InitForm() override;
    void OpenThisDataset(const QString &strKeyFieldValue) override;
    // Replaces the base checks: shelf-life normalisation, unique code against shelf life,
    // a colour for every goods, the SKU rows with their local repeat and server clash checks.
    void CheckRecordBeforeSave(QString &errorText) override;
    // Sends the goods record and its SKU rows together (SaveGoodsWithSKU); a refused SKU row
    // gives the text naming its SKU.
    qint32 CallSaveRecord(QString &keyText, QString &anotherKeyText, QString &refusalText) override;
    // The copied goods' colours replace the chosen ones (not its SKU texts).
    void AfterPasteRecord(const QString &sourceKeyText) override;

    // ---- handlers
    void btnAddClick();
    void btnAddAllClick();
    void btnDeleteClick();
    // The colour-library label: a colour picked in the colour module's selection form.
    void SelectColorFromLibrary();
    void ColorGridEhDrawColumnCell(TDBGridEh *grid, const TGridCellPaintArgs &cell, TGridCellPaint &paint);
    void dtsColorBaseAfterOpen();
    // The goods' part of loading a record: the size-type handler, a new goods' size type 1
    // and the size-type rebuild.
    void GoodsDetailAfterOpen();
    // Matrix, "SizeCount", grid columns, SKU rows, cells and available colours for the
    // goods' size type.
    void RebuildForSizeType();
    // The colour module's colours (synced first) that are not stopped and not in the matrix.
    void RefreshAvailableColors();
    // The SKU rows as loaded, then the matrix converted into them.
    void BuildSKURowsFromMatrix();

    // Stamps the SKU rows: a row without goods number gets it (and the server time in
    // "EditDate"); a row without SKU, or every row when typed SKUs are not kept, gets the
    // default SKU (and the server time).
    void FillGoodsSKUDataSet(int goodsNo, const QString &goodsCode, TClientDataSet &skuRows, bool keepTypedSKU);
    // The default SKU: the goods code, then "-" and the colour code, then "-" and the size
    // code, each part only when not empty.
    static QString BuildSKUCode(const QString &goodsCode, const QString &colorCode, const QString &sizeCode);
    // The tip over the matrix.
    static QString SKUTipText();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Moves the available list's current colour into the matrix.
    void addCurrentColor();
    // A goods without colours gets colour 1 (from the colour cache when it is not offered);
    // false when colour 1 does not exist.
    bool addFirstColor();
    TModuleClass *skuModule() const;
    TModuleClass *sizeModule() const;
    // The matrix's next visible cell becomes current (the next row's first after the last).
    void moveToNextSKUCell();
    int goodsNumber() const;
    QString goodsCode() const;
};

// Registers "TfrmGoodsEdit" over its placeholder.
void RegisterGoodsEditScreen(TModuleFormFactory &factory);
