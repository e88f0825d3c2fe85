/*
 * Turns the server's changed-amount packet into message lines. The packet is loaded into a client
 * dataset, and each row's ModuleNo and FieldName are looked up in the metadata. The row's Value is
 * then written as a sign and its magnitude. A line pointing to the payment module follows when
 * there is one, and all lines are joined with LineSeparator.
 */
#include "orders/saving/auditresultmessage.h"

#include "metadata/core/moduleclass.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulemetadata.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/errors.h"
#include "shell/shelltext.h"

#include <QStringList>

namespace {

// One line per changed amount the packet reports.
void AppendChangedFieldLines(const TModuleMetadata &md, const TPacketVariant &changedField, QStringList &lines)
{
    if (!changedField || changedField->isEmpty())
        return;
    TClientDataSet rows;
    try {
        rows.SetData(QByteArrayView(*changedField));
    } catch (const EAppError &) {
        // The audit itself has been done; an unreadable report of it only tells nothing.
        return;
    }
    const TField *moduleNo = rows.FindField(QStringLiteral("ModuleNo"));
    const TField *fieldName = rows.FindField(QStringLiteral("FieldName"));
    const TField *value = rows.FindField(QStringLiteral("Value"));
    // A packet missing any of the three columns gives no lines at all, rather than partial ones.
    if (!rows.Active() || !moduleNo || !fieldName || !value)
        return;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        bool ok = false;
        // Module numbers arrive as text; one that does not parse, such as "12a", skips the row.
        const int number = moduleNo->AsString().trimmed().toInt(&ok);
        const TModuleClass *changed = ok ? md.Modules.GetModuleByNo(number) : nullptr;
        if (!changed)
            continue;
        const TModuleFieldClass *field = md.Fields.GetModuleField(changed->ModuleNo, 1, fieldName->AsString());
        if (!field)
            continue;
        // A Null value counts as an amount of 0.
        TCurrency amount = value->IsNull() ? TCurrency() : value->AsCurrency();
        // Nothing changed reads as a decrease of 0, as the amounts always have.
        QString sign = QStringLiteral("+");
        // Only a positive amount gets "+": for example -3 becomes "-" with 3, and 0 becomes "-"
        // with 0.
        if (amount.raw <= 0) {
            sign = QStringLiteral("-");
            amount.raw = -amount.raw;
        }
        lines << TranslateText(changed->ModuleName) + QStringLiteral("【") + TranslateText(field->FieldCaption) +
                     QStringLiteral("】") + sign + QStringLiteral(" ") + amount.toString();
    }
}

} // namespace

void BuildAuditResultMessage(const TModuleMetadata &md, const TModuleClass &module,
                             const TPacketVariant &changedField, QString &text)
{
    QStringList lines;
    AppendChangedFieldLines(md, changedField, lines);
    const TModuleClass *payment = module.PaymentModuleNo != 0 ? md.Modules.GetModuleByNo(module.PaymentModuleNo) : nullptr;
    // No line is added when the payment module number is 0, is missing from the metadata, or
    // equals the primary sub-module.
    if (payment && payment->ModuleNo != module.PrimarySubModuleNo)
        lines << Tx(u"您可以操作") + QStringLiteral("(") + Tx(u"支付单据") + QStringLiteral(")【") +
                     TranslateText(payment->ModuleName) + QStringLiteral("】");
    text = lines.join(LineSeparator);
}
