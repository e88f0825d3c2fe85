/*
 * Lets the user pick one record of a base-data module from a searchable list.
 * ChooseBaseDataKeyFromList builds the rows from the module registry for frmModule, or otherwise
 * copies them from the refreshed cached data set. It applies the optional filter and turns each
 * row in view into a code-and-name line, keeping its key in a parallel list. It then hands the
 * lines to ChooseListLine, whose returned index maps back to the key. While that dialog runs, a
 * shared guarded pointer exposes it through OpenListChooser.
 */
#include "shell/common/basedatachooser.h"

#include "foundation/datasetfunctions.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/translation.h"
#include "metadata/core/moduleclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/errors.h"
#include "shell/appcontext.h"
#include "shell/shelltext.h"
#include "shell/startup/shelldataservices.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QString ModuleModuleCode = QStringLiteral("frmModule");

QPointer<QDialog> &openChooser()
{
    // A QPointer clears itself when the dialog it tracks is destroyed, so OpenListChooser cannot
    // hand out a dangling pointer to the dialog on ChooseListLine's stack.
    static QPointer<QDialog> dialog;
    return dialog;
}

// The registry as the module table: the columns the module search filters on.
void fillModuleTable(const TAppContext &context, TClientDataSet &table)
{
    // These column names match the ones read back later (ModuleNo as key, ModuleName as name), so
    // the same cellText lookups serve both the registry table and a cached module table.
    table.FieldDefs().Add(QStringLiteral("ModuleNo"), TFieldType::Integer);
    table.FieldDefs().Add(QStringLiteral("ModuleCode"), TFieldType::WideString, 100);
    table.FieldDefs().Add(QStringLiteral("ModuleName"), TFieldType::WideString, 100);
    table.FieldDefs().Add(QStringLiteral("VisibleFlag"), TFieldType::Boolean);
    table.FieldDefs().Add(QStringLiteral("ModuleTypeNo"), TFieldType::Integer);
    table.CreateDataSet();
    for (const auto &item : context.Metadata.Modules.Items()) {
        table.Append();
        table.FieldByName(QStringLiteral("ModuleNo")).SetAsInteger(item->ModuleNo);
        table.FieldByName(QStringLiteral("ModuleCode")).SetAsString(item->ModuleCode);
        table.FieldByName(QStringLiteral("ModuleName")).SetAsString(TranslateText(item->ModuleName));
        table.FieldByName(QStringLiteral("VisibleFlag")).SetAsBoolean(item->VisibleFlag);
        table.FieldByName(QStringLiteral("ModuleTypeNo")).SetAsInteger(item->ModuleTypeNo);
        table.Post();
    }
}

QString cellText(const TClientDataSet &table, int viewPos, const QString &fieldName)
{
    // An empty field name gives -1 and therefore an empty cell; this is how the module table
    // leaves its code column out of the lines.
    const int field = fieldName.isEmpty() ? -1 : table.FieldDefs().IndexOf(fieldName);
    return field < 0 ? QString() : table.TextAt(viewPos, field);
}

} // namespace

int ChooseListLine(const QString &caption, const QStringList &lines)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("dlgChooseListLine"));
    dialog.setWindowTitle(caption);
    auto *layout = new QVBoxLayout(&dialog);
    auto *search = new QLineEdit(&dialog);
    search->setObjectName(QStringLiteral("edtSearch"));
    search->setPlaceholderText(Tx(u"搜索"));
    search->setClearButtonEnabled(true);
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lstLines"));
    for (int i = 0; i < lines.size(); ++i) {
        auto *item = new QListWidgetItem(lines[i], list);
        // Each item keeps its position in lines, so the index returned stays right however the
        // search hides items.
        item->setData(Qt::UserRole, i);
    }
    list->setCurrentRow(0);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(Tx(u"确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(Tx(u"取消"));
    layout->addWidget(search);
    layout->addWidget(list);
    layout->addWidget(buttons);
    dialog.resize(420, 480);
    QObject::connect(search, &QLineEdit::textChanged, list, [list](const QString &text) {
        QListWidgetItem *first = nullptr;
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem *item = list->item(i);
            const bool shown = item->text().contains(text.trimmed(), Qt::CaseInsensitive);
            item->setHidden(!shown);
            if (shown && !first)
                first = item;
        }
        // Selects the first line still shown, or clears the current item when nothing matches, so
        // OK or Enter then yields -1.
        list->setCurrentItem(first);
    });
    QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    search->setFocus();
    openChooser() = &dialog;
    const int answer = dialog.exec();
    openChooser() = nullptr;
    QListWidgetItem *chosen = list->currentItem();
    // A cancelled dialog, no current item, or a current item hidden by the search all give -1.
    if (answer != QDialog::Accepted || !chosen || chosen->isHidden())
        return -1;
    return chosen->data(Qt::UserRole).toInt();
}

QDialog *OpenListChooser()
{
    return openChooser().data();
}

bool ChooseBaseDataKeyFromList(TAppContext &context, int moduleNo, QString &keyText, const QString &condition)
{
    const TModuleClass *module = context.Metadata.Modules.GetModuleByNo(moduleNo);
    if (!module)
        return false;
    TClientDataSet rows;
    if (module->ModuleCode == ModuleModuleCode) {
        fillModuleTable(context, rows);
    } else {
        TClientDataSet *cached = context.DataServices ? context.DataServices->RefreshCachedBaseDataSet(module->ModuleCode)
                                                      : nullptr;
        if (!cached || !cached->Active())
            return false; // the cache has said why
        // Works on a local copy, so the filter set below leaves the cached data set untouched.
        CopyDataSetWith(*cached, rows);
    }
    const QString keyField = module->ModuleCode == ModuleModuleCode ? QStringLiteral("ModuleNo")
                                                                     : module->PrimaryKeyField;
    // Modules by their names alone (their codes mean nothing to a user).
    const QString codeField = module->ModuleCode == ModuleModuleCode ? QString() : module->PrimaryCodeField;
    const QString nameField = module->ModuleCode == ModuleModuleCode ? QStringLiteral("ModuleName")
                                                                      : module->PrimaryNameField;
    // A blank or whitespace-only condition leaves every row in view.
    if (!condition.trimmed().isEmpty()) {
        rows.SetFilter(condition);
        rows.SetFiltered(true);
    }
    QStringList lines, keys;
    // Rows are read by view position, so only rows that pass the filter become lines.
    for (int p = 0; p < rows.ViewCount(); ++p) {
        const QString code = cellText(rows, p, codeField);
        const QString name = cellText(rows, p, nameField);
        // Example: code A01 with name Bolt gives "A01 | Bolt"; an empty code gives only the name,
        // and an empty name only the code.
        lines << (code.isEmpty() ? name : name.isEmpty() ? code : code + QStringLiteral(" | ") + name);
        keys << cellText(rows, p, keyField);
    }
    const QString caption = Tx(u"选择") + QStringLiteral("【") + TranslateText(module->ModuleName) + QStringLiteral("】");
    if (lines.isEmpty()) {
        ShowHintMessage(caption, Tx(u"没有可选择的记录。"));
        return false;
    }
    const int chosen = ChooseListLine(caption, lines);
    if (chosen < 0)
        return false;
    // keys runs parallel to lines, so the returned line index is also the key's index.
    keyText = keys[chosen];
    return true;
}
