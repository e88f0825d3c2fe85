#pragma once
// The colour-by-size matrix and its quantity dialog over the demo account set on the real
// stand-in, after the whole start-up (which makes the shared dialog), with a way to change
// cached rows for a test.
#include "foundation/datefunctions.h"
#include "metadata/cache/basedatacache.h"
#include "shell/baseform/baseformservices.h"
#include "tests/basedata/basedatalisttesting.h"

#include <gtest/gtest.h>

class TColorSizeFixture : public TBaseDataListFixture<1366> {
protected:
    void SetUp() override
    {
        TBaseDataListFixture<1366>::SetUp();
        if (!HasFatalFailure())
            Start();
    }
    TBaseDataCache &cache() { return *BaseFormCacheOf(ctx()); }
    TBaseDataRecordSet &cachedRows(const QString &code)
    {
        TBaseDataRecordSet *rows = nullptr;
        EXPECT_TRUE(cache().GetCachedBaseDataSet(module(code).ModuleNo, rows));
        return *rows;
    }
    // Writes a cached field of the row with the key.
    void SetCached(const QString &code, const QString &keyFields, const QVariantList &key, const QString &field,
                   const QVariant &value)
    {
        TBaseDataRecordSet &rows = cachedRows(code);
        ASSERT_TRUE(rows.Locate(keyFields, key));
        rows.Edit();
        rows.FieldByName(field).SetAsVariant(value);
        rows.Post();
        KeepCachedChanges(code);
    }
    // The demo's rows all carry one stamp, which every synchronisation sends again: a slot
    // stamped later keeps what the test wrote into it (or took out of it).
    void KeepCachedChanges(const QString &code)
    {
        cache().Slot(module(code).ModuleNo)->MaxEditDate = EncodeDateTime(2099, 1, 1);
    }
};
