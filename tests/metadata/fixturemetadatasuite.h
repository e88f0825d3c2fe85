#pragma once
// One build of the metadata test account set, shared by the tests of a suite: built as the
// client builds it, with English as a second language (so the name fields get their
// per-language copies).
#include "metadata/core/metadatabuilder.h"
#include "tests/metadata/metadatafixture.h"

#include <gtest/gtest.h>

class TFixtureMetadataSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        md = new TModuleMetadata;
        md->Languages.ColumnNames = {QStringLiteral("Chinese"), QStringLiteral("English")};
        md->Languages.Captions = {QStringLiteral("中文"), QStringLiteral("English")};
        BuildModuleMetadataFromTables(*md, MetadataFixture::fixtureTable);
    }
    static void TearDownTestSuite()
    {
        delete md;
        md = nullptr;
    }
    static inline TModuleMetadata *md = nullptr;
};
