#include "basedata/basedatapicker.h"

TModuleForm *GetModuleSelectForm(TAppContext &, const QString &) { return nullptr; }
bool SelectBaseData(TAppContext &, const QString &, QString &keyText, const QString &, const QStringList *, bool,
                    bool, TClientDataSet *)
{
    keyText.clear();
    return false;
}
bool SelectBaseDataKeyOnly(TAppContext &c, int, QString &k) { return SelectBaseData(c, {}, k, {}, nullptr, false, false, nullptr); }
bool SelectBaseDataKey(TAppContext &c, int, QString &k, const QString &, const QStringList *) { return SelectBaseData(c, {}, k, {}, nullptr, false, false, nullptr); }
bool SelectBaseDataToDataSet(TAppContext &, int, TClientDataSet &, const QString &, const QStringList *) { return false; }
bool SelectBaseDataRecordsToDataSet(TAppContext &, int, TClientDataSet &, const QString &, const QStringList *) { return false; }
void SaveRecentSelection(TfrmBaseData &) {}
bool SelectModuleFieldValue(TAppContext &, const TModuleClass &, const QString &, int, int, QString &, const QString &,
                            TClientDataSet *, QString &)
{
    return false;
}
void TBaseSelectClass::ButtonEditSelectData(QObject *) {}
void TBaseSelectClass::PopupBaseDataToSelect(QObject *) {}
void TBaseSelectClass::ProcPopupBaseDataAfterSelect(QObject *) {}
void TBaseSelectClass::HideFloatSelectForm_OnMouseLeave(QObject *) {}
void TBaseSelectClass::HideFloatSelectForm_OnMouseLeave_Later() {}
void TBaseSelectClass::DBGridEhColumn_OnEditButtonClick(QObject *, bool &) {}
bool SelectBaseDataForGridColumn(TAppContext &, TDBGridEh &) { return false; }
bool ShowSelectItemFormWithTitle(const QString &, const QStringList &, bool, int &selectedIndex) { selectedIndex = -1; return false; }
bool SelectItemWithTitle(const QString &t, const QStringList &l, int &i) { return ShowSelectItemFormWithTitle(t, l, true, i); }
bool SelectItem(const QStringList &l, int &i) { return ShowSelectItemFormWithTitle({}, l, false, i); }
void InstallBaseDataPicker(TAppContext &) {}
