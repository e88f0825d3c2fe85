/*
 * Builds the storage-location dialog holding the context by reference, so the context must outlive
 * it; the show event only passes on to QDialog, and the typed-code and OK handlers do nothing.
 */
#include "orders/storagelocationform.h"

#include <QShowEvent>

TfrmInputStorageLocationCodeQuantity::TfrmInputStorageLocationCodeQuantity(TAppContext &context, QWidget *parent)
    : QDialog(parent), m_context(context)
{
}
TfrmInputStorageLocationCodeQuantity::~TfrmInputStorageLocationCodeQuantity() = default;
void TfrmInputStorageLocationCodeQuantity::AddTypedCode() {}
void TfrmInputStorageLocationCodeQuantity::btnOKClick() {}
void TfrmInputStorageLocationCodeQuantity::showEvent(QShowEvent *event) { QDialog::showEvent(event); }
