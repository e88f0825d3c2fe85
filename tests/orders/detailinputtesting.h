#pragma once
// What the detail-input tests share: the editing commands counted as built, and the
// base-data selection dialogs served as they open.
#include "basedata/basedatalistform.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "tests/orders/ordertesting.h"

#include <QDialog>
#include <deque>
#include <functional>

// The editing commands count as built while it lives (the button rules would otherwise keep
// the save button disabled, and with it the editing state).
struct TEditingCommandsBuilt {
    TEditingCommandsBuilt() : saved(TfrmBaseOrder::CommandsNotYetBuilt()) { TfrmBaseOrder::CommandsNotYetBuilt().clear(); }
    ~TEditingCommandsBuilt() { TfrmBaseOrder::CommandsNotYetBuilt() = saved; }
    QSet<QString> saved;
};

// Records the module of every selection dialog that opens (once its select bar shows) and
// runs the next step on its list, or cancels the dialog when no step is left.
struct TSelectionRecorder {
    QStringList Modules;
    std::deque<std::function<void(TfrmBaseData &)>> Steps;

    void Install(TModalDriver &driver)
    {
        driver.On([this](QWidget *w) {
            auto *dialog = qobject_cast<QDialog *>(w);
            auto *list = dialog ? dialog->findChild<TfrmBaseData *>() : nullptr;
            if (!list || !list->btnSelect || !list->btnSelect->isVisible() || dialog->property("served").toBool())
                return false;
            // The list is ready for a choice once its delayed show step has titled it for
            // choosing; a step taken before would see that step clear the ticks it made.
            if (!list->windowTitle().startsWith(QStringLiteral("选择")))
                return false;
            dialog->setProperty("served", true);
            Modules << (list->MP ? list->MP->ModuleCode : QString());
            if (Steps.empty()) {
                dialog->reject();
                return true;
            }
            auto step = std::move(Steps.front());
            Steps.pop_front();
            step(*list);
            return true;
        });
    }
};

// A field's text in the current record: "<null>" for Null, "<no field>" when absent.
inline QString CellText(const TClientDataSet &ds, const char *field)
{
    const TField *f = ds.FindField(QLatin1String(field));
    return !f ? QStringLiteral("<no field>") : f->IsNull() ? QStringLiteral("<null>") : f->AsString();
}
