#pragma once
// The goods edit screen over the demo account set on the real stand-in, after the whole
// start-up: the screen is made as the launcher makes it and shown for one launch at a time;
// message boxes are recorded. Helpers read the stand-in's database behind the client's back,
// switch goods colours and sizes, and tell whether the colour-by-size matrix routines are
// part of this build (tests that need them skip otherwise).
#include "basedata/colorsizetable.h"
#include "basedata/goodsedit.h"
#include "platform/dataset/datasetguard.h"
#include "platform/widgets/dbgrideh.h"
#include "tests/basedata/basedataedittesting.h"
#include "tests/platformwidgets/screenshottesting.h"
#include "tests/support/sqlitefile.h"

#include <QDir>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

class TGoodsEditFixture : public TBaseDataEditFixture {
protected:
    void SetUp() override
    {
        TBaseDataEditFixture::SetUp();
        RegisterGoodsEditScreen(*ctx().FormFactory);
        Start();
    }
    void TearDown() override
    {
        TBaseDataEditFixture::TearDown();
    }

    TfrmGoodsEdit *Goods(int mode, const QString &key = {})
    {
        TfrmBaseDataEdit *edit = Edit(QStringLiteral("frmGoods"), mode, key);
        auto *goods = qobject_cast<TfrmGoodsEdit *>(edit);
        EXPECT_NE(goods, nullptr);
        return goods;
    }

    // The goods colour and size switches of the account set's application type.
    void Switch(bool colors, bool sizes)
    {
        TFeatureSwitches &s = ctx().Metadata.Switches;
        s.GoodsColorEnabled = colors;
        s.GoodsSizeEnabled = sizes;
        s.GoodsColorOrSizeEnabled = colors || sizes;
    }

    // Whether the matrix routines build a matrix (their bodies are part of this build).
    bool MatrixBuilt()
    {
        TClientDataSet probe;
        QString sizeFields;
        BuildColorSizeTableOfSizeType(ctx(), probe, 1, TFieldType::WideString, {}, false, sizeFields);
        return !sizeFields.isEmpty();
    }

    QString DatabaseFile() const
    {
        return QDir(server->DataFolder())
            .filePath(QStringLiteral("accountset-%1.sqlite").arg(env->context.Call.UserDatabaseCode));
    }
    // The rows of a query on the stand-in's database, columns joined by "|".
    QStringList Rows(const QString &sql) const
    {
        QStringList rows;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(DatabaseFile().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 5000);
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK)
                while (sqlite3_step(st) == SQLITE_ROW) {
                    QStringList columns;
                    for (int c = 0; c < sqlite3_column_count(st); ++c)
                        columns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
                    rows << columns.join(u'|');
                }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return rows;
    }
    QString One(const QString &sql) const { return Rows(sql).value(0); }
    void Exec(const QString &sql) { ExecOnDatabaseFile(DatabaseFile(), sql); }

    // The SKU rows of a goods as stored: "ColorNo,SizeNo=SKU" in key order.
    QStringList StoredSkus(const QString &goodsNo) const
    {
        return Rows(QStringLiteral("select ColorNo || ',' || SizeNo || '=' || SKU from GoodsSKU where GoodsNo=%1"
                                   " order by ColorNo, SizeNo")
                        .arg(goodsNo));
    }

    // The matrix row of a colour number, true when there is one.
    static bool LocateColor(TClientDataSet &ds, int colorNo)
    {
        return ds.Active() && ds.Locate(QStringLiteral("ColorNo"), QVariant(colorNo));
    }
    // The colour numbers of a data set in its order.
    static QList<int> ColorNumbers(TClientDataSet &ds)
    {
        QList<int> numbers;
        if (!ds.Active())
            return numbers;
        TControlsDisabledScope quiet(ds);
        const TBookmark here = ds.GetBookmark();
        for (ds.First(); !ds.Eof(); ds.Next())
            numbers << ds.FieldByName(QStringLiteral("ColorNo")).AsInteger();
        if (ds.BookmarkValid(here))
            ds.GotoBookmark(here);
        return numbers;
    }
    // Types a cell of the matrix: the colour's row, the size's field.
    static void SetCell(TfrmGoodsEdit *goods, int colorNo, int sizeNo, const QString &text)
    {
        TClientDataSet &m = *goods->dtsColorSize;
        ASSERT_TRUE(LocateColor(m, colorNo)) << colorNo;
        m.Edit();
        m.FieldByName(QStringLiteral("SizeNo") + QString::number(sizeNo)).SetAsString(text);
        m.Post();
    }
    // Saves through the screen's button handler; the error boxes' texts since.
    QStringList Save(TfrmGoodsEdit *goods)
    {
        boxes.clear();
        goods->btnSaveClick();
        return boxes;
    }
    // A message as its box shows it: CR LF as one break.
    static QString Shown(const QString &text) { return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
    QString FieldCaption(const QString &code, const QString &name)
    {
        TModuleFieldClass *f = field(code, name);
        return f ? TranslateText(f->FieldCaption) : QString();
    }

    // Pictures go where every test's pictures go (screenshots/ in the build folder).
    static void Picture(QWidget *w, const QString &name) { SaveScreenshot(w, name); }
};
