#include "basedata/colorsizetable.h"

void CreateColorSizeTableFields(TClientDataSet &, TClientDataSet &, TFieldType, const std::vector<const TField *> &, bool,
                                QString &sizeFieldList)
{
    sizeFieldList.clear();
}

void BuildColorSizeTableOfSizeType(TAppContext &, TClientDataSet &, int, TFieldType, const std::vector<const TField *> &,
                                   bool, QString &sizeFieldList)
{
    sizeFieldList.clear();
}

void SetColorSizeGridCaptions(TAppContext &, TDBGridEh &, TClientDataSet &, int &firstSizeColumn, int &lastSizeColumn)
{
    firstSizeColumn = lastSizeColumn = -1;
}

void BuildColorSizeGridColumns(TAppContext &, TDBGridEh &, TClientDataSet &) {}

void AddColorRowToColorSizeTable(TClientDataSet &, TClientDataSet &, const QString &) {}

void ConvertColorSizeTableToRows(TAppContext &, TClientDataSet &, TClientDataSet &, const QString &, QString &errorText)
{
    errorText.clear();
}

bool GetColorSizeQuantityList(TClientDataSet &, int, const QString &, QStringList &)
{
    return true;
}

void ShowColorSizeQuantityOfRecord(TAppContext &, const TModuleClass &, int, TClientDataSet &, const QString &) {}

bool ShowInputGoodsColorSizeQuantity(TAppContext &, int, bool, const QStringList *, const QString &,
                                     TClientDataSet **resultDataSet)
{
    if (resultDataSet)
        *resultDataSet = nullptr;
    return false;
}

void ForEachCachedSkuOfGoods(TAppContext &, int, const std::function<bool(TClientDataSet &)> &) {}

void InstallColorSizeServices(TAppContext &) {}
