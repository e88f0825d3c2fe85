// The save of the base-data edit screen over the demo account set on the real stand-in.
// The screen is made as the launcher leaves it (module, mode, key), its record loaded the way
// the screen loads one (the module-data query for the key, the server's packet kept), and the
// save pressed through its button handler. The cases:
//  - every check of the chain stops the save with its own text, the first failing one first
//    (a table of one small fixture per check), and the form stays open;
//  - a saved record: the floating "saved" message, the server's key, the form closed; kept
//    open when it should not close;
//  - only the answer 0 is a saved record: a refusal without another record, a negative
//    number, a record changed on the server after loading (the refusal names the stored
//    version with its edit time) all leave the form open with its edits and its old key;
//  - the wait for the server's clock: a stopped clock holds the save until it runs again,
//    left stopped it gives up at the (shortened) bound, and Enter pressed twice while it
//    waits saves one record;
//  - the employee's password: a typed one is stored, an empty one keeps the stored one,
//    and no loaded record, packet or list carries it (the log-in still finds it);
//  - the parent-chain walk and the key floors on their own.
#include "basedata/basedataeditform.h"
#include "basedata/basedataproperty.h"
#include "foundation/datasetfunctions.h"
#include "foundation/fieldfunctions.h"
#include "foundation/programclock.h"
#include "foundation/recorditeration.h"
#include "foundation/widgets/formhotkeys.h"
#include "foundation/widgets/messagedialog.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/moduledataloader.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/passwordhash.h"
#include "platform/scram.h"
#include "server/interfacehints.h"
#include "shell/baseform/baseformservices.h"
#include "shell/shelltext.h"
#include "tests/basedata/basedatalisttesting.h"
#include "tests/basedata/recyclebintesting.h"
#include "tests/support/sqlitefile.h"

#include <QDir>
#include <functional>

namespace {

// A message as its box shows it: the box joins lines with a line feed alone.
QString Shown(const QString &text)
{
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The edit screen made directly, outside the launcher.
class TLoadedEditForm : public TfrmBaseDataEdit {
public:
    explicit TLoadedEditForm(TAppContext &context)
        : TfrmBaseDataEdit(context, QStringLiteral("TfrmBaseDataEdit"))
    {
    }
};

class EditSaveTest : public TBaseDataListFixture<1366> {
public:
    using TBaseDataListFixture<1366>::ctx;
    using TBaseDataListFixture<1366>::module;

protected:
    void SetUp() override
    {
        TBaseDataListFixture<1366>::SetUp();
        Start();
        SetMessageWindows(std::make_unique<TRecordingMessageWindows>(floats));
        savedWaitLimit = TfrmBaseDataEdit::ServerClockWaitLimitMs;
    }
    void TearDown() override
    {
        TfrmBaseDataEdit::ServerClockWaitLimitMs = savedWaitLimit;
        for (QPointer<TLoadedEditForm> &f : forms)
            delete f.data();
        SetMessageWindows(nullptr);
        TBaseDataListFixture<1366>::TearDown();
    }

    // The screen of the module in a mode with the record of the key loaded and shown.
    TLoadedEditForm &Edit(const QString &code, int mode, const QString &key = QString())
    {
        auto *form = new TLoadedEditForm(ctx());
        forms << form;
        form->setObjectName(code + QStringLiteral("Edit"));
        form->MP = &module(code);
        form->EditTypeFlag = mode;
        form->strBasePrivateKeyFieldValue = key;
        form->show();
        form->OpenThisDataset(key);
        if (!form->btnSave) {
            form->btnSave = new TButton(Tx(u"保存") + QStringLiteral(" (Enter)"), form);
            QObject::connect(form->btnSave, &QPushButton::clicked, form, [form] { form->btnSaveClick(); });
            form->btnSave->show();
        }
        return *form;
    }
    static void Set(TClientDataSet &ds, const QString &field, const QVariant &value)
    {
        if (ds.State() == TDataSetState::Browse)
            ds.Edit();
        ds.FieldByName(field).SetAsVariant(value);
    }
    // A record carries no password: it has no such column, or the column is empty (a
    // password box that starts empty).
    static bool HoldsNoPassword(const TClientDataSet &ds)
    {
        const TField *password = ds.FindField(QStringLiteral("Password"));
        return !password || password->AsString().isEmpty();
    }
    static QString Get(const TClientDataSet &ds, const QString &field)
    {
        return ds.FieldByName(field).AsString();
    }

    // The texts of the error boxes shown so far.
    QStringList Errors() const
    {
        QStringList texts;
        for (const TSeenMessage &m : driver.Messages)
            texts << m.title;
        return texts;
    }

    QString DatabaseFile() const
    {
        return QDir(server->DataFolder())
            .filePath(QStringLiteral("accountset-%1.sqlite").arg(env->context.Call.UserDatabaseCode));
    }
    // The first column of the first row of a query on the stand-in's database.
    QString One(const QString &sql) const
    {
        sqlite3 *db = nullptr;
        QString text = QStringLiteral("<none>");
        if (sqlite3_open_v2(DatabaseFile().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_busy_timeout(db, 5000);
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return text;
    }
    QString BrandRows(const QString &brandCode) const
    {
        return One(QStringLiteral("select count(*) from Brand where BrandCode='%1'").arg(brandCode));
    }

    TBaseDataCache &Cache() { return *BaseFormCacheOf(ctx()); }
    static QString Stamp(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
    // Stops the stand-in's clock two seconds ahead and saves a brand then, so that the
    // brands' newest stamp (in the synchronised cache) lies ahead of the program's clock.
    QDateTime BrandSavedAheadOfTheClock()
    {
        QDateTime ahead = QDateTime::currentDateTime().addSecs(2);
        ahead.setTime(QTime(ahead.time().hour(), ahead.time().minute(), ahead.time().second()));
        server->Command(QStringLiteral("clock ") + Stamp(ahead));
        TLoadedEditForm &first = Edit(QStringLiteral("frmBrand"), 1);
        Set(*first.dtsDetail, QStringLiteral("BrandCode"), QStringLiteral("B801"));
        Set(*first.dtsDetail, QStringLiteral("BrandName"), QStringLiteral("先存的品牌"));
        first.btnSaveClick();
        EXPECT_TRUE(first.IsOk());
        TBaseDataRecordSet *brands = nullptr;
        EXPECT_TRUE(Cache().RefreshCachedBaseDataSet(module(QStringLiteral("frmBrand")).ModuleNo, brands));
        EXPECT_EQ(
            std::llround(Cache().GetCachedMaxEditDate(module(QStringLiteral("frmBrand")).ModuleNo) * 86400.0),
            std::llround(DateTimeToTDateTime(ahead) * 86400.0));
        return ahead;
    }
    static double DateTimeToTDateTime(const QDateTime &t)
    {
        const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
        return double(base.msecsTo(t)) / 86400000.0;
    }

    QStringList floats;
    QList<QPointer<TLoadedEditForm>> forms;
    int savedWaitLimit = 0;
};

const QString SavedText = QStringLiteral("【保存】：\r\n成功。"); // floating messages keep CR LF

} // namespace

// One fixture per check: what stops the save first, with its exact text; the form stays open.
TEST_F(EditSaveTest, EachCheckStopsTheSaveWithItsOwnText)
{
    using TPrepare = std::function<void(EditSaveTest &, TLoadedEditForm &)>;
    struct Case {
        const char *check;
        const char *module;
        int mode;
        QString key;
        TPrepare prepare;
        QString expected;
    };
    auto unsalable = [](EditSaveTest &t, const QString &min, const QString &max) {
        TModuleFieldClass *f = t.ctx().Metadata.Fields.GetModuleField(
            t.module(QStringLiteral("frmGoods")).ModuleNo, 1, QStringLiteral("UnsalableDays"));
        f->MinValue = min;
        f->MaxValue = max;
    };
    const Case cases[] = {
        {"a required field without a value", "frmBrand", 1, QString(),
         [](EditSaveTest &, TLoadedEditForm &f) {
             Set(*f.dtsDetail, QStringLiteral("BrandCode"), QStringLiteral("B901"));
         },
         QStringLiteral("【品牌名称】: 此项是必填项。")},
        {"a required reference whose key is 0", "frmCustomerGoodsMapping", 1, QString(),
         [](EditSaveTest &, TLoadedEditForm &f) {
             Set(*f.dtsDetail, QStringLiteral("CustomerNo"), 1);
             Set(*f.dtsDetail, QStringLiteral("CustomerName"), QStringLiteral("上海衣尚贸易有限公司"));
             Set(*f.dtsDetail, QStringLiteral("GoodsNo"), 0);
             Set(*f.dtsDetail, QStringLiteral("GoodsName"), QStringLiteral("纯棉圆领T恤"));
         },
         QStringLiteral("【商品】: 此项是必填项。")},
        {"a ticked box whose governed field is empty", "frmGoods", 2, QStringLiteral("1"),
         [](EditSaveTest &, TLoadedEditForm &f) {
             f.RelatedFieldList = {{QStringLiteral("ShelfLifeEnabled"), {QStringLiteral("ShelfLifeDays=1")}}};
             Set(*f.dtsDetail, QStringLiteral("ShelfLifeEnabled"), true);
             Set(*f.dtsDetail, QStringLiteral("ShelfLifeDays"), QVariant());
         },
         QStringLiteral("【启用保质期】：已勾选。\r\n\r\n请填写【保质期天数】")},
        {"a field governed with 0 is never required (the code check fails next)", "frmGoods", 2,
         QStringLiteral("1"),
         [](EditSaveTest &, TLoadedEditForm &f) {
             f.RelatedFieldList = {{QStringLiteral("ShelfLifeEnabled"), {QStringLiteral("ShelfLifeDays=0")}}};
             Set(*f.dtsDetail, QStringLiteral("ShelfLifeEnabled"), true);
             Set(*f.dtsDetail, QStringLiteral("ShelfLifeDays"), QVariant());
             Set(*f.dtsDetail, QStringLiteral("GoodsCode"), QStringLiteral("G 001"));
         },
         QStringLiteral("商品编号【G 001】:\r\n它包含有无效的字符。")},
        {"a value below the minimum", "frmGoods", 2, QStringLiteral("1"),
         [unsalable](EditSaveTest &t, TLoadedEditForm &f) {
             unsalable(t, QStringLiteral("10"), QString());
             Set(*f.dtsDetail, QStringLiteral("UnsalableDays"), 5);
         },
         QStringLiteral("【滞销天数】：5  ＜  【最小值】：10")},
        {"a value above the maximum", "frmGoods", 2, QStringLiteral("1"),
         [unsalable](EditSaveTest &t, TLoadedEditForm &f) {
             unsalable(t, QStringLiteral("10"), QStringLiteral("100"));
             Set(*f.dtsDetail, QStringLiteral("UnsalableDays"), 120);
         },
         QStringLiteral("【滞销天数】：120  ＞  【最大值】：100")},
        {"a bound that is no integer is ignored (the code check fails next)", "frmGoods", 2,
         QStringLiteral("1"),
         [unsalable](EditSaveTest &t, TLoadedEditForm &f) {
             unsalable(t, QStringLiteral("1.5"), QStringLiteral("0.5"));
             Set(*f.dtsDetail, QStringLiteral("UnsalableDays"), 1);
             Set(*f.dtsDetail, QStringLiteral("GoodsCode"), QStringLiteral("G,001"));
         },
         QStringLiteral("商品编号【G,001】:\r\n它包含有无效的字符。")},
        {"a new pair that exists already", "frmCustomerGoodsMapping", 1, QString(),
         [](EditSaveTest &, TLoadedEditForm &f) {
             Set(*f.dtsDetail, QStringLiteral("CustomerNo"), 1);
             Set(*f.dtsDetail, QStringLiteral("CustomerName"), QStringLiteral("上海衣尚贸易有限公司"));
             Set(*f.dtsDetail, QStringLiteral("GoodsNo"), 2);
             Set(*f.dtsDetail, QStringLiteral("GoodsName"), QStringLiteral("纯棉V领T恤"));
         },
         QStringLiteral("【上海衣尚贸易有限公司】 + 【纯棉V领T恤】：\r\n已存在。")},
        {"a code holding a space", "frmBrand", 1, QString(),
         [](EditSaveTest &, TLoadedEditForm &f) {
             Set(*f.dtsDetail, QStringLiteral("BrandCode"), QStringLiteral("B 9"));
             Set(*f.dtsDetail, QStringLiteral("BrandName"), QStringLiteral("新品牌"));
         },
         QStringLiteral("品牌编号【B 9】:\r\n它包含有无效的字符。")},
        {"a code holding a character outside printable ASCII", "frmBrand", 1, QString(),
         [](EditSaveTest &, TLoadedEditForm &f) {
             Set(*f.dtsDetail, QStringLiteral("BrandCode"), QStringLiteral("品9"));
             Set(*f.dtsDetail, QStringLiteral("BrandName"), QStringLiteral("新品牌"));
         },
         QStringLiteral("品牌编号【品9】:\r\n它包含有无效的字符。")},
        {"a unique name another record holds", "frmCustomer", 1, QString(),
         [](EditSaveTest &, TLoadedEditForm &f) {
             Set(*f.dtsDetail, QStringLiteral("CustomerCode"), QStringLiteral("C901"));
             Set(*f.dtsDetail, QStringLiteral("CustomerName"), QStringLiteral("苏州美衣服饰商行"));
         },
         QStringLiteral("客户名称【苏州美衣服饰商行】:\r\n该数据已经被另一条记录使用。")},
        {"a category as its own parent", "frmCustomerType", 2, QStringLiteral("3"),
         [](EditSaveTest &, TLoadedEditForm &f) { Set(*f.dtsDetail, QStringLiteral("ParentNo"), 3); },
         QStringLiteral("【上级类别】不允许是其本身。")},
        {"a category under its own sub-category", "frmCustomerType", 2, QStringLiteral("1"),
         [](EditSaveTest &, TLoadedEditForm &f) { Set(*f.dtsDetail, QStringLiteral("ParentNo"), 3); },
         QStringLiteral("【华东批发】: 上级类别不能是其本身的下级类别。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.check);
        driver.Messages.clear();
        floats.clear();
        TLoadedEditForm &form = Edit(QLatin1String(c.module), c.mode, c.key);
        c.prepare(*this, form);
        EXPECT_EQ(form.BaseDataProcSave(), c.expected);
        form.btnSaveClick();
        EXPECT_EQ(Errors(), QStringList{Shown(c.expected)});
        EXPECT_TRUE(floats.isEmpty());
        EXPECT_FALSE(form.IsOk());
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.strBasePrivateKeyFieldValue, c.key);
        unsalable(*this, QString(), QString());
        form.close();
    }
    // Nothing of it reached the server.
    EXPECT_EQ(BrandRows(QStringLiteral("B901")), u"0");
    EXPECT_EQ(One(QStringLiteral("select ifnull(ParentNo, 0) from CustomerType where CustomerTypeNo=1")),
              u"0");
    EXPECT_EQ(One(QStringLiteral("select count(*) from Customer where CustomerCode='C901'")), u"0");
}

TEST_F(EditSaveTest, ASavedRecordShowsTheFloatingMessageTakesTheServersKeyAndCloses)
{
    TLoadedEditForm &form = Edit(QStringLiteral("frmBrand"), 1);
    Set(*form.dtsDetail, QStringLiteral("BrandCode"), QStringLiteral("  B701 "));
    Set(*form.dtsDetail, QStringLiteral("BrandName"), QStringLiteral("新品牌"));
    form.btnSaveClick();
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(u'|').toStdString();
    EXPECT_EQ(floats, QStringList{SavedText});
    EXPECT_TRUE(form.IsOk());
    EXPECT_FALSE(form.isVisible());
    // The code is saved without its blanks, under the key the server gave it.
    EXPECT_EQ(BrandRows(QStringLiteral("B701")), u"1");
    EXPECT_EQ(form.SavedKeyText(), One(QStringLiteral("select BrandNo from Brand where BrandCode='B701'")));

    // Without closing after the save the form stays on the saved record.
    TLoadedEditForm &open = Edit(QStringLiteral("frmBrand"), 2, form.SavedKeyText());
    open.CloseAfterSaved = false;
    Set(*open.dtsDetail, QStringLiteral("BrandName"), QStringLiteral("新品牌二"));
    open.btnSaveClick();
    EXPECT_TRUE(open.IsOk());
    EXPECT_TRUE(open.isVisible());
    EXPECT_EQ(One(QStringLiteral("select BrandName from Brand where BrandCode='B701'")), u"新品牌二");

    // In view mode the button is hidden and nothing happens.
    floats.clear();
    TLoadedEditForm &view = Edit(QStringLiteral("frmBrand"), 3, form.SavedKeyText());
    view.btnSave->hide();
    Set(*view.dtsDetail, QStringLiteral("BrandName"), QStringLiteral("看看而已"));
    view.btnSaveClick();
    EXPECT_TRUE(floats.isEmpty());
    EXPECT_FALSE(view.IsOk());
    EXPECT_EQ(One(QStringLiteral("select BrandName from Brand where BrandCode='B701'")), u"新品牌二");
}

// Only 0 is a saved record; every other answer leaves the form open with its edits and the
// key it had (a new record gets no key from a refusal).
TEST_F(EditSaveTest, OnlyTheAnswerZeroIsASave)
{
    const QString refusal = QStringLiteral("该数据已经被另一条记录使用。");
    struct Case {
        const char *answer;
        int result;
        bool errorBoxOfItsOwn; // the hint text already shown by the call layer
    } cases[] = {
        {"a negative number", -1, false},
        {"a refusal naming no other record", 0, true},
    };
    const int refusalNo = GetInterfaceHintNo(ctx().Call, QStringLiteral("SaveHint_UseByAnotherRecord"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        driver.Messages.clear();
        floats.clear();
        TLoadedEditForm &form = Edit(QStringLiteral("frmBrand"), 1);
        Set(*form.dtsDetail, QStringLiteral("BrandCode"), QStringLiteral("B601"));
        Set(*form.dtsDetail, QStringLiteral("BrandName"), QStringLiteral("拒绝的品牌"));
        server->Command(QStringLiteral("saveresult %1").arg(c.result == 0 ? refusalNo : c.result));
        form.btnSaveClick();
        EXPECT_FALSE(form.IsOk());
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(floats.isEmpty());
        EXPECT_TRUE(form.strBasePrivateKeyFieldValue.isEmpty());
        EXPECT_EQ(Get(*form.dtsDetail, QStringLiteral("BrandName")), u"拒绝的品牌");
        ASSERT_FALSE(Errors().isEmpty());
        if (c.errorBoxOfItsOwn) {
            EXPECT_EQ(Errors().last(), refusal);
        }
        EXPECT_EQ(BrandRows(QStringLiteral("B601")), u"0");
        form.close();
    }
}

TEST_F(EditSaveTest, ARecordChangedOnTheServerAfterLoadingIsRefusedWithTheStoredVersion)
{
    TLoadedEditForm &form = Edit(QStringLiteral("frmBrand"), 2, QStringLiteral("2"));
    Set(*form.dtsDetail, QStringLiteral("BrandName"), QStringLiteral("我的改动"));
    ExecOnDatabaseFile(DatabaseFile(), QStringLiteral("update Brand set BrandName='别人的改动',"
                                                      " EditDate='2024-07-01 09:30:00' where BrandNo=2"));
    form.btnSaveClick();
    EXPECT_EQ(Errors().value(Errors().size() - 1),
              Shown(QStringLiteral(
                  "品牌编号【02】:\r\n该数据已经被其他人修改，请刷新之后再保存。\r\n"
                  "    品牌编号: 02\r\n    品牌名称: 别人的改动\r\n    编辑时间: 2024-07-01 09:30:00\r\n")));
    EXPECT_FALSE(form.IsOk());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.strBasePrivateKeyFieldValue, u"2");
    EXPECT_EQ(Get(*form.dtsDetail, QStringLiteral("BrandName")), u"我的改动");
    EXPECT_EQ(One(QStringLiteral("select BrandName from Brand where BrandNo=2")), u"别人的改动");
}

// The stand-in's clock stopped behind the brands' newest stamp holds the save until it runs
// again; Enter and the button pressed meanwhile add nothing.
// A mapping edited onto a pair another row holds: the question names both rows; declined,
// its text stops the save; confirmed, the edits go over the other row, which is saved.
TEST_F(EditSaveTest, AMappingMovedOntoAnExistingPairAsksBeforeOverwritingIt)
{
    bool confirm = false;
    QStringList asked;
    driver.On([&](QWidget *w) {
        auto *d = qobject_cast<TfrmMessageDialog *>(w);
        if (!d || !d->txtTitle->toPlainText().contains(QStringLiteral("【覆盖】")))
            return false;
        asked << d->txtTitle->toPlainText();
        if (confirm)
            d->btnOKClick();
        else
            d->reject();
        return true;
    });
    const QString code =
        QStringLiteral("select ForeignGoodsCode from CustomerGoodsMapping where CustomerNo=1 and GoodsNo=%1");
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "confirmed" : "declined");
        confirm = yes;
        asked.clear();
        driver.Messages.clear();
        TLoadedEditForm &form = Edit(QStringLiteral("frmCustomerGoodsMapping"), 2, QStringLiteral("1,3"));
        Set(*form.dtsDetail, QStringLiteral("CustomerName"), QStringLiteral("上海衣尚贸易有限公司"));
        Set(*form.dtsDetail, QStringLiteral("GoodsNo"), 2);
        Set(*form.dtsDetail, QStringLiteral("GoodsName"), QStringLiteral("纯棉V领T恤"));
        Set(*form.dtsDetail, QStringLiteral("ForeignGoodsCode"), QStringLiteral("YS-NEW"));
        form.btnSaveClick();
        ASSERT_EQ(asked.size(), 1);
        const QString current =
            QStringLiteral("该项已经存在于另一个记录中了。\r\n当前记录: 客户: 上海衣尚贸易有限公司, ");
        EXPECT_TRUE(asked.first().startsWith(Shown(current))) << asked.first().toStdString();
        EXPECT_TRUE(asked.first().contains(QStringLiteral("即将执行以下操作：【覆盖】")));
        if (!yes) {
            ASSERT_EQ(Errors().size(), 1);
            EXPECT_TRUE(Errors().first().startsWith(Shown(current))) << Errors().first().toStdString();
            EXPECT_TRUE(Errors().first().contains(
                Shown(QStringLiteral(", 商品: 纯棉V领T恤\r\n\r\n记录2: 客户: 上海衣尚贸易有限公司, "))));
            EXPECT_FALSE(form.IsOk());
            EXPECT_EQ(One(code.arg(2)), u"YS-T02");
        } else {
            EXPECT_TRUE(Errors().isEmpty()) << Errors().join(u'|').toStdString();
            EXPECT_TRUE(form.IsOk());
            EXPECT_EQ(form.SavedKeyText(), u"1,2");
            EXPECT_EQ(One(code.arg(2)), u"YS-NEW");
        }
        EXPECT_EQ(One(code.arg(3)), u"YS-C05");
    }
}

TEST_F(EditSaveTest, AStoppedServerClockHoldsTheSaveUntilItRunsAndOneSaveRunsAtATime)
{
    BrandSavedAheadOfTheClock();
    floats.clear();
    TLoadedEditForm &form = Edit(QStringLiteral("frmBrand"), 1);
    Set(*form.dtsDetail, QStringLiteral("BrandCode"), QStringLiteral("B802"));
    Set(*form.dtsDetail, QStringLiteral("BrandName"), QStringLiteral("等时间的品牌"));
    bool disabledWhileWaiting = true;
    QString rowsWhileWaiting;
    int presses = 0;
    QTimer press;
    press.setInterval(150);
    QObject::connect(&press, &QTimer::timeout, &form, [&] {
        disabledWhileWaiting = disabledWhileWaiting && !form.btnSave->isEnabled();
        HandleFormHotKey(&form, Qt::Key_Return, {});
        form.btnSave->click();
        form.btnSaveClick();
        if (++presses == 6) {
            press.stop();
            rowsWhileWaiting = BrandRows(QStringLiteral("B802"));
            server->Command(QStringLiteral("clock run"));
        }
    });
    press.start();
    form.btnSaveClick();
    press.stop();
    EXPECT_EQ(presses, 6);
    EXPECT_TRUE(disabledWhileWaiting);
    EXPECT_EQ(rowsWhileWaiting, u"0");
    EXPECT_TRUE(form.IsOk());
    EXPECT_EQ(floats, QStringList{SavedText});
    EXPECT_EQ(BrandRows(QStringLiteral("B802")), u"1");
    EXPECT_TRUE(form.btnSave->isEnabled());
}

TEST_F(EditSaveTest, AServerClockLeftStoppedGivesUpAtTheBoundWithTheFormOpen)
{
    BrandSavedAheadOfTheClock();
    driver.Messages.clear();
    floats.clear();
    TfrmBaseDataEdit::ServerClockWaitLimitMs = 1200;
    TLoadedEditForm &form = Edit(QStringLiteral("frmBrand"), 1);
    Set(*form.dtsDetail, QStringLiteral("BrandCode"), QStringLiteral("B803"));
    Set(*form.dtsDetail, QStringLiteral("BrandName"), QStringLiteral("等不到的品牌"));
    form.btnSaveClick();
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("等待服务器时间超时，数据未保存。")});
    EXPECT_FALSE(form.IsOk());
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.btnSave->isEnabled());
    EXPECT_TRUE(form.strBasePrivateKeyFieldValue.isEmpty());
    EXPECT_EQ(Get(*form.dtsDetail, QStringLiteral("BrandCode")), u"B803");
    EXPECT_EQ(BrandRows(QStringLiteral("B803")), u"0");
}

TEST_F(EditSaveTest, AnEmployeesPasswordIsWriteOnly)
{
    const QString stored = QStringLiteral("select Password from Employee where EmployeeNo=4");
    const int employees = module(QStringLiteral("frmEmployee")).ModuleNo;
    // Neither the loaded record, nor its packet, nor the list holds a password.
    TLoadedEditForm &form = Edit(QStringLiteral("frmEmployee"), 2, QStringLiteral("4"));
    EXPECT_TRUE(HoldsNoPassword(*form.dtsDetail));
    TClientDataSet packet;
    packet.SetData(*form.BaseDataOriginalData);
    EXPECT_TRUE(packet.FindField(QStringLiteral("EmployeeCode")));
    EXPECT_FALSE(packet.FindField(QStringLiteral("Password")));
    TClientDataSet list;
    ASSERT_TRUE(TModuleDataLoader(Cache()).FetchModuleDataAndRefData(list, employees, QString(), QString(),
                                                                     QString(), QString()));
    EXPECT_FALSE(list.FindField(QStringLiteral("Password")));
    TClientDataSet cachedCopy;
    Cache().CopyCachedBaseDataSet(cachedCopy, employees);
    EXPECT_FALSE(cachedCopy.FindField(QStringLiteral("Password")));

    // The screen's password box: a column of the record that starts empty.
    auto withPasswordColumn = [](TClientDataSet &detail, const QString &typed) {
        if (detail.FindField(QStringLiteral("Password"))) {
            Set(detail, QStringLiteral("Password"), typed);
            return;
        }
        PostIfEditing(detail);
        TClientDataSet kept;
        CopyDataSetWith(detail, kept);
        detail.Close();
        detail.FieldDefs().Clear();
        for (int i = 0; i < kept.FieldCount(); ++i)
            detail.FieldDefs().Add(kept.Fields(i).FieldName(), kept.Fields(i).DataType(),
                                   kept.Fields(i).Size());
        detail.FieldDefs().Add(QStringLiteral("Password"), TFieldType::WideString, 64);
        detail.CreateDataSet();
        if (detail.IsEmpty())
            detail.Append();
        else
            detail.Edit();
        for (int i = 0; i < kept.FieldCount(); ++i)
            detail.Fields(i).SetAsVariant(kept.Fields(i).AsVariant());
        detail.FieldByName(QStringLiteral("Password")).SetAsString(typed);
    };
    struct Case {
        const char *typed;
        QString password;
        QString expected;
    } cases[] = {
        {"a typed password is stored", QStringLiteral("s3cret"), QStringLiteral("s3cret")},
        {"an empty one keeps the stored one", QString(), QStringLiteral("s3cret")},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        TLoadedEditForm &edit = Edit(QStringLiteral("frmEmployee"), 2, QStringLiteral("4"));
        withPasswordColumn(*edit.dtsDetail, c.password);
        Set(*edit.dtsDetail, QStringLiteral("MobilePhoneNo"), QStringLiteral("1390000000%1").arg(++n));
        edit.btnSaveClick();
        EXPECT_TRUE(edit.IsOk()) << Errors().join(u'|').toStdString();
        // Set by the administrator's reset after the save, stored as its keys, never as typed.
        EXPECT_NE(One(stored), c.expected);
        const std::optional<TScramKeys> keys = TScramKeys::Parse(One(stored));
        EXPECT_TRUE(keys && keys->Matches(c.expected)) << One(stored).toStdString();
        EXPECT_EQ(One(QStringLiteral("select MobilePhoneNo from Employee where EmployeeNo=4")),
                  QStringLiteral("1390000000%1").arg(n));
    }
    // The cache never holds it: the log-in is proved to the server.
    TBaseDataRecordSet *rows = nullptr;
    ASSERT_TRUE(Cache().RefreshCachedBaseDataSet(employees, rows));
    EXPECT_FALSE(Cache().VerifyCachedSecret(employees, QStringLiteral("4"), QStringLiteral("Password"),
                                            QStringLiteral("s3cret")));
    TLoadedEditForm &again = Edit(QStringLiteral("frmEmployee"), 2, QStringLiteral("4"));
    EXPECT_TRUE(HoldsNoPassword(*again.dtsDetail));
}

// The walk from the edited parent: reaching the record refuses, standing on the descendant
// whose parent is the record; a loop elsewhere in the stored parents ends the walk.
TEST_F(EditSaveTest, TheParentWalkStartsFromTheEditedParentAndEndsAtARepeat)
{
    const int refused =
        GetInterfaceHintNo(ctx().Call, QStringLiteral("SaveHint_ParentTypeCanNotBeSubTypeOfItself"));
    ASSERT_GT(refused, 0);
    TRecordSet rows;
    rows.FieldDefs().Add(QStringLiteral("TypeNo"), TFieldType::Integer);
    rows.FieldDefs().Add(QStringLiteral("ParentNo"), TFieldType::Integer);
    rows.CreateDataSet();
    // 1 -> 2 -> 5; 3 -> 4 -> 3 (a stored loop); 6 at the top.
    for (const auto &[no, parent] :
         std::vector<std::pair<int, int>>{{1, 2}, {2, 5}, {3, 4}, {4, 3}, {5, 0}, {6, 0}}) {
        rows.Append();
        rows.FieldByName(QStringLiteral("TypeNo")).SetAsInteger(no);
        rows.FieldByName(QStringLiteral("ParentNo")).SetAsInteger(parent);
        rows.Post();
    }
    struct Case {
        const char *walk;
        int own;
        int parent;
        int expected;
        int standingOn; // 0: any
    } cases[] = {
        {"5 under 1, whose parents lead to 5", 5, 1, refused, 2},
        {"5 under 2, whose parent is 5", 5, 2, refused, 2},
        {"5 under itself", 5, 5, refused, 0},
        {"5 under 6", 5, 6, 0, 0},
        {"5 under 3, in a loop without 5", 5, 3, 0, 0},
        {"2 under 1: the stored parent of 2 is 5, the edited one reaches 2", 2, 1, refused, 1},
        {"a parent not in the rows", 5, 9, 0, 0},
        {"no parent", 5, 0, 0, 0},
        {"a record not saved yet", 0, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.walk);
        EXPECT_EQ(CheckParentNotDescendant(ctx(), rows, QStringLiteral("TypeNo"), c.own, c.parent),
                  c.expected);
        if (c.standingOn) {
            EXPECT_EQ(rows.FieldByName(QStringLiteral("TypeNo")).AsInteger(), c.standingOn);
        }
    }
}

TEST(BaseDataProperty, NewKeysStartAboveTheFloorOfTheKeysType)
{
    struct Case {
        const char *type;
        int64_t floor;
    } cases[] = {{"tinyint", 100}, {"smallint", 1000}, {"int", 100000}, {"bigint", 100000}, {"", 100000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(GetNewPrimaryKeyFloor(QLatin1String(c.type)), c.floor);
    }
}

// A manufacture process hands its time unit (key and name) and duration to the fields of
// the same roles in a row; a goods without a time of its own for the process takes the
// process's; an unknown process changes nothing.
TEST_F(EditSaveTest, AManufactureProcessGivesItsTimeToTheRowsTimeFields)
{
    const TModuleClass &process = module(QStringLiteral("frmManufactureProcess"));
    TModuleFieldRegistry &fields = ctx().Metadata.Fields;
    fields.GetModuleField(process.ModuleNo, 1, QStringLiteral("ProcessTimeUnitName"))->FieldUseTypeCode =
        QStringLiteral("TimeUnit");
    fields.GetModuleField(process.ModuleNo, 1, QStringLiteral("ProcessTimeDuration"))->FieldUseTypeCode =
        QStringLiteral("TimeDuration");
    TClientDataSet row;
    row.FieldDefs().Add(QStringLiteral("ProcessTimeUnitNo"), TFieldType::Integer);
    row.FieldDefs().Add(QStringLiteral("ProcessTimeUnitName"), TFieldType::WideString, 40);
    row.FieldDefs().Add(QStringLiteral("ProcessTimeDuration"), TFieldType::Float);
    row.CreateDataSet();
    row.Append();
    row.Post();
    struct Case {
        const char *copy;
        int process;
        int goods;
        QString unitNo, unitName, duration;
    } cases[] = {
        {"the process's own time (sewing: 20 minutes)", 2, 0, "2", "分钟", "20"},
        {"a goods without a time of its own takes the process's (overlocking)", 3, 99, "2", "分钟", "5"},
        {"an unknown process changes nothing", 99, 0, "2", "分钟", "5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.copy);
        CopyManufactureProcessTime(ctx(), process, 1, row, c.process, c.goods);
        EXPECT_EQ(Get(row, QStringLiteral("ProcessTimeUnitNo")), c.unitNo);
        EXPECT_EQ(Get(row, QStringLiteral("ProcessTimeUnitName")), c.unitName);
        EXPECT_EQ(Get(row, QStringLiteral("ProcessTimeDuration")), c.duration);
    }
}

// The company's record saved: its name is the company's name at once, in the main window's
// caption too.
TEST_F(EditSaveTest, TheSavedCompanyRecordRenamesTheMainWindow)
{
    TLoadedEditForm &form = Edit(QStringLiteral("frmCompany"), 2, QStringLiteral("1"));
    Set(*form.dtsDetail, QStringLiteral("CompanyName"), QStringLiteral("杭州锦程新服饰有限公司"));
    form.btnSaveClick();
    EXPECT_TRUE(form.IsOk()) << Errors().join(u'|').toStdString();
    EXPECT_EQ(ctx().State.CompanyName, u"杭州锦程新服饰有限公司");
    EXPECT_TRUE(main->windowTitle().startsWith(QStringLiteral("杭州锦程新服饰有限公司 ")))
        << main->windowTitle().toStdString();
}
