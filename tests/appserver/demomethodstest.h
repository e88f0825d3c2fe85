// A test of the stand-in's methods, called in this process on the demo account set of a data
// folder of its own: the account set's code, its database, and the packets as a client packs
// and unpacks them.
#pragma once

#include "appserver/appservermethods.h"
#include "appserver/sql/sqlitedatabase.h"
#include "foundation/packing.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

class TDemoMethodsTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }

    void Start()
    {
        config.dataFolder = dir.path();
        methods = std::make_unique<TAppServerMethods>(config);
        const auto demo = methods->Registry().FindByName(methods->DemoAccountSetName());
        ASSERT_TRUE(demo.has_value());
        code = demo->code;
    }

    TSqliteDatabase &db() { return methods->Store().Database(code); }
    // The first column of the first row; "<none>" without a row.
    QString One(const QString &sql)
    {
        TSqliteStatement st = db().Prepare(sql);
        return st.Step() ? st.Text(0) : QStringLiteral("<none>");
    }
    static QByteArray Unpacked(const TRpcPacket &packet) { return DecompressVariantData(packet).value_or(QByteArray()); }
    static TRpcPacket Packed(const QByteArray &packet) { return CompressVariantData(TPacketVariant(packet)); }
    qint32 Hint(const char *hintCode) const { return methods->Model().HintNo(QLatin1StringView(hintCode)); }

    QTemporaryDir dir;
    TAppServerConfig config;
    std::unique_ptr<TAppServerMethods> methods;
    qint32 version = 653;
    qint64 code = 0;
};
