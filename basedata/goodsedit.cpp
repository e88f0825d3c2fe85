#include "basedata/goodsedit.h"

TfrmGoodsEdit::TfrmGoodsEdit(TAppContext &context, const QString &className, QWidget *parent)
    : TfrmBaseDataEdit(context, className, parent)
{
}

TfrmGoodsEdit::~TfrmGoodsEdit() = default;

QString TfrmGoodsEdit::BuildSKUCode(const QString &goodsCode, const QString &, const QString &)
{
    return goodsCode;
}

void RegisterGoodsEditScreen(TModuleFormFactory &) {}
