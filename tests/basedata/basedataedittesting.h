#pragma once
// The base-data edit screen over the demo account set on the real stand-in, after the whole
// start-up: edit screens are made as the launcher makes them (or generic ones for modules
// whose own edit screen is another class) and shown, not modally, for one launch at a time;
// message boxes are recorded and answered ("是" only when asked to).
#include "basedata/basedataeditform.h"
#include "foundation/widgets/messagedialog.h"
#include "foundation/widgets/translation.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "shell/baseform/baseformservices.h"
#include "shell/baseform/baseother.h"
#include "shell/search/fieldcontrolroutines.h"
#include "tests/basedata/basedatalisttesting.h"
#include "tests/platformwidgets/widgettesting.h"

#include <gtest/gtest.h>

class TBaseDataEditFixture : public TBaseDataListFixture<1366> {
protected:
    void SetUp() override
    {
        TBaseDataListFixture<1366>::SetUp();
        RegisterBaseDataEditScreens(*ctx().FormFactory);
        RegisterBaseOtherScreens(*ctx().FormFactory);
        // Questions are answered by `answerYes`; a three-way question otherwise by "否", or by
        // Escape with `answerEscape`; every box is recorded.
        driver.On([this](QWidget *w) {
            auto *d = qobject_cast<TfrmMessageDialog *>(w);
            if (!d)
                return false;
            boxes << d->txtTitle->toPlainText();
            if ((d->DialogType == DialogTypeAsk || d->DialogType == DialogTypeAskThreeWay) && answerYes)
                PressKey(d, Qt::Key_Return);
            else if (d->DialogType == DialogTypeAskThreeWay && !answerEscape)
                PressKey(d, Qt::Key_N, Qt::NoModifier, QStringLiteral("n"));
            if (d->isVisible())
                d->reject();
            return true;
        });
    }
    void TearDown() override
    {
        for (QPointer<TModuleForm> &form : made)
            delete form.data();
        made.clear();
        TBaseDataListFixture<1366>::TearDown();
    }

    // The module's edit screen as the launcher finds it, shown (not modally) for a launch.
    TfrmBaseDataEdit *Edit(const QString &code, int mode, const QString &key = {}, const QStringList &presets = {})
    {
        TModuleForm *form = nullptr;
        EXPECT_TRUE(ctx().Forms->CreateModuleForm(form, code + QStringLiteral("Edit")));
        auto *edit = qobject_cast<TfrmBaseDataEdit *>(form);
        EXPECT_NE(edit, nullptr) << code.toStdString();
        made << QPointer<TModuleForm>(form);
        if (edit)
            Launch(edit, code, mode, key, presets);
        return edit;
    }
    // A generic edit screen for a module whose own edit screen is another class.
    TfrmBaseDataEdit *GenericEdit(const QString &code, int mode, const QString &key = {})
    {
        auto *edit = new TfrmBaseDataEdit(ctx(), QStringLiteral("TfrmBaseDataEdit"));
        edit->setObjectName(code + QStringLiteral("Edit"));
        made << QPointer<TModuleForm>(edit);
        Launch(edit, code, mode, key, {});
        return edit;
    }
    void Launch(TfrmBaseDataEdit *edit, const QString &code, int mode, const QString &key, const QStringList &presets)
    {
        TBaseDataEditLaunch launch;
        launch.keyText = key;
        launch.module = &module(code);
        launch.editTypeFlag = mode;
        launch.fieldValueList = presets;
        edit->PrepareLaunch(launch);
        edit->hide();
        edit->show();
        Settle();
    }
    // The after-show step has run.
    void Settle()
    {
        bool settled = false;
        QTimer::singleShot(2 * TfrmBase::AfterFormShowDelayMs, [&settled] { settled = true; });
        EXPECT_TRUE(RunUntil([&] { return settled; }));
    }
    TModuleFieldClass *field(const QString &code, const QString &name)
    {
        return ctx().Metadata.Fields.GetModuleField(module(code).ModuleNo, 1, name);
    }
    QWidget *control(TfrmBaseDataEdit *edit, const QString &code, const QString &name)
    {
        TModuleFieldClass *f = field(code, name);
        return f ? FindModuleFieldControl(edit, *f) : nullptr;
    }
    TBaseDataRecordSet *cached(const QString &code)
    {
        TBaseDataRecordSet *rows = nullptr;
        EXPECT_TRUE(BaseFormCacheOf(ctx())->GetCachedBaseDataSet(module(code).ModuleNo, rows));
        return rows;
    }
    // Gives the cached row of the key the code.
    void SetCachedCode(const QString &code, int key, const QString &value)
    {
        TBaseDataRecordSet *rows = cached(code);
        ASSERT_TRUE(rows && rows->Locate(module(code).PrimaryKeyField, QVariant(key)));
        rows->Edit();
        rows->FieldByName(module(code).PrimaryCodeField).SetAsString(value);
        rows->Post();
        // As a synchronisation bringing the row would tell the cache: its code lookups take
        // the row in.
        if (TBaseDataCacheSlot *slot = BaseFormCacheOf(ctx())->Slot(module(code).ModuleNo))
            slot->RowsChangedInPlace({rows->CurrentPhysicalRow()});
    }
    QString Value(TfrmBaseDataEdit *edit, const QString &name) { return edit->dtsDetail->FieldByName(name).AsString(); }

    QList<QPointer<TModuleForm>> made;
    QStringList boxes;
    bool answerYes = false;
    bool answerEscape = false;
};

