#include "basedata/basedataeditform.h"

#include "platform/dataset/clientdataset.h"
#include "shell/mainwindow/moduleformfactory.h"

int TfrmBaseDataEdit::ServerClockWaitLimitMs = 10000;

TfrmBaseDataEdit::TfrmBaseDataEdit(TAppContext &context, const QString &className, QWidget *parent)
    : TfrmBase(context, className, parent)
{
}

TfrmBaseDataEdit::~TfrmBaseDataEdit() = default;

void TfrmBaseDataEdit::PrepareLaunch(const TBaseDataEditLaunch &) {}
void TfrmBaseDataEdit::ShowModalEdit() {}
bool TfrmBaseDataEdit::EditScreenIsShowing() const { return m_showing; }
bool TfrmBaseDataEdit::ContinueEditTicked() const { return false; }
void TfrmBaseDataEdit::InitForm() {}
void TfrmBaseDataEdit::AfterFormShow(QObject *) {}
void TfrmBaseDataEdit::AfterPasteRecord(const QString &) {}
void TfrmBaseDataEdit::OpenThisDataset(const QString &) {}
void TfrmBaseDataEdit::FormShow() {}
bool TfrmBaseDataEdit::FormClose() { return true; }
void TfrmBaseDataEdit::FormDestroy() {}
void TfrmBaseDataEdit::dtsDetailAfterOpen() {}
void TfrmBaseDataEdit::dtsDetailBeforePost() {}
void TfrmBaseDataEdit::ManufactureProcessNoField_OnChange() {}
void TfrmBaseDataEdit::RelatedField_OnClick(QObject *) {}
void TfrmBaseDataEdit::BaseDataEditCreateOperatingButton() {}
void TfrmBaseDataEdit::BuildRelatedFieldList() {}
QString TfrmBaseDataEdit::CreateNewCode() { return {}; }
void TfrmBaseDataEdit::ApplyFieldValueList(const QStringList &) {}
void TfrmBaseDataEdit::PasteFromRecord() {}
void TfrmBaseDataEdit::btnGotoRightsClick() {}
void TfrmBaseDataEdit::btnFinanceFieldListClick() {}
QString TfrmBaseDataEdit::ModeText(int) { return {}; }
void TfrmBaseDataEdit::closeEvent(QCloseEvent *event) { TfrmBase::closeEvent(event); }
void TfrmBaseDataEdit::keyPressEvent(QKeyEvent *event) { TfrmBase::keyPressEvent(event); }

// Until the edit screens are registered the placeholders stay, and the lists hide the
// commands that would open them.
void RegisterBaseDataEditScreens(TModuleFormFactory &) {}
