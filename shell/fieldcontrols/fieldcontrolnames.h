#pragma once
// The one naming rule of module-field controls; the names are the only link between a
// field and the controls made for it:
//   input control        "dynamic" + prefix + "_Detail_" (detail-table fields) + FieldName
//   second range control input name + "_2"
//   caption label        "Label_" + input name
//   "~" label of a range caption name + "_2"
// FieldName is used as stored, a table alias such as "a.OrderNo" included.
#include <QString>

struct TModuleFieldClass;

QString GetModuleFieldControlName(const TModuleFieldClass &field, const QString &prefix);
QString GetModuleFieldSecondControlName(const TModuleFieldClass &field, const QString &prefix);
QString GetModuleFieldCaptionName(const TModuleFieldClass &field, const QString &prefix);
QString GetModuleFieldSecondCaptionName(const TModuleFieldClass &field, const QString &prefix);
