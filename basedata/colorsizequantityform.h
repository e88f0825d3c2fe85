#pragma once
// The colour-by-size quantity dialog: one row per colour of a goods item, one column per
// size, a quantity in each cell that has an SKU of the goods behind it. One instance serves
// the whole program (the start-up makes it after the log-in); every show rebuilds the
// matrix and the result rows from the cached SKUs of the goods. After input the result
// data set holds the goods' SKU rows with a quantity above 0, each ticked.
#include "foundation/arraytype.h"

#include <QDialog>
#include <QSet>
#include <QString>
#include <QStringList>

class QLineEdit;
class QPlainTextEdit;
class TAppContext;
class TButton;
class TClientDataSet;
class TDBGridEh;
class TDataSource;
class TField;
class TLabel;
class TPanel;
struct TGridCellPaint;
struct TGridCellPaintArgs;

class TfrmInputGoodsColorSizeQuantity final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInputGoodsColorSizeQuantity(TAppContext &context, QWidget *parent = nullptr);
    ~TfrmInputGoodsColorSizeQuantity() override;

    TAppContext &Context() const { return m_context; }

    TPanel *Panel4 = nullptr;
    TPanel *pnlGoodsSKUTitle = nullptr;
    TDBGridEh *dbgGoodsSKU = nullptr;
    TDataSource *dsColorSize = nullptr;
    TClientDataSet *dtsColorSize = nullptr;
    TLabel *lblGoodsCode = nullptr;
    TLabel *lblGoodsName = nullptr;
    QLineEdit *edtGoodsCode = nullptr;
    QLineEdit *edtGoodsName = nullptr;
    QPlainTextEdit *memoOther = nullptr;

    int GoodsSKU_ModuleNo = 0;
    int FormMinWidth = 0;
    int FirstSizeColumnIndex = -1;
    int LastSizeColumnIndex = -1;
    // One row per matrix row, one column per size column; kept equal to the cells.
    TCurrencyArray2D QuantityArray;
    TButton *btnOK = nullptr;
    // Set by the caller before each show. QuantityList null: no list at all (not merely empty).
    int GoodsNo = 0;
    bool CanEdit = false;
    const QStringList *QuantityList = nullptr;
    QString QuantityFieldCaption;
    TCurrency MaxQuantity;
    QString SizeFieldList;
    // The goods' SKU rows with their "Quantity"; owned by the dialog.
    TClientDataSet *ResultDataSet = nullptr;
    bool IsOK = false;

    void FormShow();
    void btnOKClick();
    void dtsColorSizeAfterOpen();
    void dbgGoodsSKUDrawColumnCell(TDBGridEh *grid, const TGridCellPaintArgs &cell, TGridCellPaint &paint);

    // Whether the matrix cell of the row (view position) and size field has an SKU of the
    // goods behind it; a cell without one takes no quantity.
    bool CellHasSku(int row, const QString &sizeFieldName) const;
    // How many times the base colour of a cell holding the value is lightened (0 for the
    // largest cells, up to 7 for the smallest).
    int LightenTimesOf(TCurrency value) const;

    // The result rows' structure, from the SKU list's shape of the cached SKU table. Made on
    // the first showing, not at creation: the start-up must not load the SKU table for it.
    void CreateResultDataSet();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void LoadColorSizeMatrix();
    // True when the dialog confirms itself (one colour, one size, no list).
    bool ApplyQuantityList();
    void OnSizeCellChange(TField &field);
    void FitFormToMatrix();
    void ConfirmQuantities();

    TAppContext &m_context;
    // "ColorNo,SizeNo" of every SKU of the goods.
    QSet<QString> m_skuKeys;
    QStringList m_sizeFields;
};

// The shared dialog of the context, made when missing (or made anew for another context).
TfrmInputGoodsColorSizeQuantity *ColorSizeQuantityForm(TAppContext &context);
// The shared dialog when it exists, else null.
TfrmInputGoodsColorSizeQuantity *ExistingColorSizeQuantityForm();
void FreeColorSizeQuantityForm();
