#pragma once
// The edit screen of goods records: the base-data edit screen with a lower band of the
// goods' colours and the SKU of each colour and size. The SKU rows are built from the
// colour-by-size matrix before every save (empty cells take the default SKU: goods code,
// colour code and size code joined by "-") and saved right after the goods record.
#include "basedata/basedataeditform.h"

class TModuleFormFactory;

class TfrmGoodsEdit : public TfrmBaseDataEdit {
    Q_OBJECT
public:
    TfrmGoodsEdit(TAppContext &context, const QString &className, QWidget *parent = nullptr);
    ~TfrmGoodsEdit() override;

    // The default SKU: the goods code, then "-" and the colour code, then "-" and the size
    // code, each part only when not empty.
    static QString BuildSKUCode(const QString &goodsCode, const QString &colorCode, const QString &sizeCode);
};

// Registers "TfrmGoodsEdit" over its placeholder.
void RegisterGoodsEditScreen(TModuleFormFactory &factory);
