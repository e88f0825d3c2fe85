#include "basedata/selectmultiitem.h"

bool CreateSelectMultiItemPanel(QWidget *, QWidget *, TClientDataSet &, TClientDataSet &, bool, bool,
                                const QList<TModuleFieldClass *> &, QMenu *)
{
    return true;
}
bool ShowSelectMultiItemForm(const QString &, TClientDataSet &, TClientDataSet &, const QList<TModuleFieldClass *> &,
                             bool, const QList<TSelectMultiItemButton> &, QMenu *)
{
    return false;
}
TSelectMultiItemButtonLayout SelectMultiItemButtonLayout(int, int) { return {}; }
void TSelectMultiItemObject::ButtonAddAllClick(QObject *) {}
void TSelectMultiItemObject::ButtonAddClick(QObject *) {}
void TSelectMultiItemObject::ButtonDeleteAllClick(QObject *) {}
void TSelectMultiItemObject::ButtonDeleteClick(QObject *) {}
void TSelectMultiItemObject::ButtonMoveUpClick(QObject *) {}
void TSelectMultiItemObject::ButtonMoveDownClick(QObject *) {}
void TSelectMultiItemObject::ButtonOKClick(QObject *) {}
