#include "basedata/basedatalistform.h"

#include "platform/dataset/clientdataset.h"
#include "shell/mainwindow/moduleformfactory.h"

// Construction, layout, show and close (being built).

TfrmBaseData::TfrmBaseData(TAppContext &context, const QString &className, QWidget *parent)
    : TfrmBase(context, className, parent)
{
}

TfrmBaseData::~TfrmBaseData() = default;

bool TfrmBaseData::ResetTemplate(const QString &templateFile)
{
    return TfrmBase::ResetTemplate(templateFile);
}

void TfrmBaseData::ResizeForm() {}
void TfrmBaseData::InitForm()
{
    TfrmBase::InitForm();
}
void TfrmBaseData::AfterFormShow(QObject *) {}
void TfrmBaseData::OpenRecord(const QString &keyValue)
{
    strBasePrivateKeyFieldValue = keyValue;
}
void TfrmBaseData::InitRecentSelectedTimeDataSet() {}
void TfrmBaseData::SetOperatingControlsVisible(bool, bool) {}
void TfrmBaseData::ReLocateAndResizePanel() {}
bool TfrmBaseData::HasEditScreen() const
{
    return false;
}
void TfrmBaseData::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
}
void TfrmBaseData::keyPressEvent(QKeyEvent *event)
{
    TfrmBase::keyPressEvent(event);
}
void TfrmBaseData::FormShow() {}
void TfrmBaseData::FormDestroy() {}
void TfrmBaseData::CreateOperatingButtons() {}
void TfrmBaseData::ApplyOperatingRights() {}
void TfrmBaseData::CreatePieChartButton(int &) {}
void TfrmBaseData::CreateListGrid() {}
void TfrmBaseData::CreateSelectPanel() {}
void TfrmBaseData::HideColorSizeButtonWithoutQuantityField() {}
void TfrmBaseData::InitGoodsSKUPrintButton() {}

void CopyRowsForLabelPrinting(TClientDataSet &, TClientDataSet &) {}

QString GetRecentSelectedTimeFileName(const QString &, const QString &)
{
    return {};
}

void RegisterBaseDataListScreens(TModuleFormFactory &) {}
