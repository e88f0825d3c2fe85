// The two-key pages over the demo account set on the real stand-in, through the list screen's
// own wiring (its add and edit buttons, its search): which modules are pairs; the pairs of a
// size type moved into the order C, A, B and saved as "SerialNo" 1, 2, 3 with the pair gone
// deleted; the paste that replaces the pair list; a stopped goods item never offered but
// kept when paired; a record never offered with itself, and a pair of itself refused at
// saving with nothing sent where both keys name rows of one table (goods and goods, an
// own-made material and a material), while a size type and a size of one number are offered
// and saved; the first-key list ("全部", "name (n)") and its click filtering the grid; the
// seams the page fills. A picture of the chooser goes to the screenshots.
#include "tests/basedata/basedatalisttesting.h"

#include "appserver/basedata/basedatapairsave.h"
#include "basedata/basedatamodulekinds.h"
#include "basedata/twokeymodule.h"
#include "foundation/widgets/controlhelpers.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/core/modulefieldclass.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/ownerlist.h"
#include "shell/baseform/baseformservices.h"
#include "foundation/widgets/controlfactory.h"
#include "metadata/core/modulefieldregistry.h"
#include "platform/widgets/dbbuttonedit.h"
#include "shell/search/fieldcontrolroutines.h"
#include "tests/platformwidgets/screenshottesting.h"
#include "tests/support/sqlitefile.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <sqlite3.h>

namespace {

// The texts of one column over the view, in view order.
QStringList column(const TClientDataSet &ds, const QString &name)
{
    QStringList out;
    const int c = ds.FieldDefs().IndexOf(name);
    for (int p = 0; c >= 0 && ds.Active() && p < ds.ViewCount(); ++p)
        out << ds.TextAt(p, c);
    return out;
}

// The client's two-key modules and the stand-in's pair sets are the same modules.
TEST(TwoKeyModuleKind, PairsAreTwoKeysMarkedMultipleWhoseSecondIsNoSerialNumber)
{
    const struct {
        const char *keys;
        bool multi;
        bool pair;
    } cases[] = {
        {"CustomerNo,GoodsNo", true, true},
        {"SizeTypeNo,SizeNo", true, true},
        {"GoodsNo,SubstituteGoodsNo", true, true},
        {"OrderNo,SerialNo", true, false},   // a detail list
        {"ModuleNo,serialno", true, false},  // whatever the letter case
        {"GoodsNo,ColorNo,SizeNo", true, false},
        {"CustomerNo,GoodsNo", false, false}, // not marked as a multiple key
        {"GoodsNo", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        TModuleClass m;
        m.PrimaryKeyField = QLatin1String(c.keys);
        m.PrimaryKeyFieldIsMulti = c.multi;
        const QStringList parts = m.PrimaryKeyField.split(u',');
        m.FirstPrimaryKeyField = parts.value(0);
        m.SecondPrimaryKeyField = parts.value(1);
        EXPECT_EQ(IsTwoKeyFieldModule(m), c.pair);
        EXPECT_EQ(IsPairSetModule(m), c.pair) << "the stand-in's pair sets are the same modules";
    }
}

class TwoKeyPage : public TBaseDataListFixture<1366> {
protected:
    void SetUp() override
    {
        TBaseDataListFixture<1366>::SetUp();
        // Adding and editing show only where the program has an edit screen.
        WithLaterScreens();
    }
    void TearDown() override
    {
        TwoKeyRecordPicker() = nullptr;
        TBaseDataListFixture<1366>::TearDown();
    }

    // The account set's database file (one in the server's folder).
    QString databaseFile() const
    {
        const QStringList files =
            QDir(server->DataFolder()).entryList({QStringLiteral("accountset-*.sqlite")}, QDir::Files);
        EXPECT_EQ(files.size(), 1);
        return files.isEmpty() ? QString() : QDir(server->DataFolder()).filePath(files.first());
    }
    void Sql(const QString &statement) { ExecOnDatabaseFile(databaseFile(), statement); }
    // "first,second,serial" of the stored rows of a pair table for one first key, by serial.
    QStringList Stored(const QString &table, const QString &first, const QString &second, int firstKey)
    {
        sqlite3 *db = nullptr;
        QStringList out;
        if (sqlite3_open_v2(databaseFile().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return out;
        const QByteArray sql = QStringLiteral("select \"%2\", \"%3\", coalesce(SerialNo, '') from \"%1\" where \"%2\" = %4 "
                                              "order by SerialNo, \"%3\"")
                                   .arg(table, first, second)
                                   .arg(firstKey)
                                   .toUtf8();
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out << QStringLiteral("%1,%2,%3")
                           .arg(sqlite3_column_int64(st, 0))
                           .arg(sqlite3_column_int64(st, 1))
                           .arg(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2))));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }

    // The chooser as the user sees it, from inside its modal loop.
    struct TChooser {
        QDialog *dialog = nullptr;
        TClientDataSet *source = nullptr;
        TClientDataSet *selected = nullptr;
        TDBGridEh *sourceGrid = nullptr;
        TButton *button(const QString &captionEnd) const
        {
            for (QObject *o : OwnedComponents(dialog))
                if (auto *b = qobject_cast<TButton *>(o); b && b->text().endsWith(captionEnd))
                    return b;
            return nullptr;
        }
        // Makes the chosen row with that second key current; false when none has it.
        bool selectChosen(const QString &keyField, int key) const { return selected->Locate(keyField, key); }
        bool selectOffered(const QString &keyField, int key) const { return source->Locate(keyField, key); }
        void add() const { button(QStringLiteral("(F4)"))->click(); }
        void remove() const { button(QStringLiteral("(F5)"))->click(); }
        void up() const { button(QStringLiteral("(F8)"))->click(); }
        void ok() const { button(QStringLiteral("(Ctrl+Enter)"))->click(); }
        void cancel() const { button(QStringLiteral("(Esc)"))->click(); }
    };
    // Runs `script` inside the chooser once `open` has brought it up; false when it never came.
    bool WithChooser(const std::function<void()> &open, const std::function<void(TChooser &)> &script)
    {
        // Looked for on a timer, never waited for: `open` may run server calls whose waits run
        // events before the chooser is made, and a wait for the chooser inside one of them would
        // hold that call, and the chooser, until the wait gave up (the chooser then came with
        // nobody to close it).
        bool seen = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            TChooser chooser;
            chooser.dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!chooser.dialog || chooser.dialog->objectName() != QLatin1String("frmSelectMultiItem") ||
                !chooser.dialog->isVisible())
                return;
            poll.stop();
            for (QObject *o : OwnedComponents(chooser.dialog))
                if (auto *g = qobject_cast<TDBGridEh *>(o)) {
                    if (Tag(g) == 1) {
                        chooser.sourceGrid = g;
                        chooser.source = g->dataSource()->dataSet();
                    } else if (Tag(g) == 2) {
                        chooser.selected = g->dataSource()->dataSet();
                    }
                }
            seen = true;
            script(chooser);
            if (chooser.dialog->isVisible())
                chooser.cancel();
        });
        poll.start();
        open();
        poll.stop();
        return seen;
    }
    // Picks the first record of the page's first referenced module.
    void PickFirst(int key)
    {
        TwoKeyRecordPicker() = [key](TAppContext &, int, QString &keyText) {
            keyText = QString::number(key);
            return true;
        };
    }
    QStringList Keys(TClientDataSet &ds, const QString &field) { return column(ds, field); }
    // The substitute-goods list, shown, standing on a row of the goods item.
    TfrmBaseData *SubstitutesOf(int goodsNo)
    {
        TfrmBaseData *list = Show(QStringLiteral("frmGoodsSubstitute"));
        EXPECT_NE(list, nullptr);
        if (list) {
            EXPECT_TRUE(list->dtsBaseData->Locate(QStringLiteral("GoodsNo"), goodsNo));
        }
        return list;
    }
    TRecordSet *Rows(TfrmBaseData *list) { return list->dtsBaseData; }
};

TEST_F(TwoKeyPage, TheListsPageSeamsAreFilledAndAPairListBuildsItsFirstKeyList)
{
    Start();
    EXPECT_TRUE(BaseDataListSeams().CreateFirstKeyListBox);
    EXPECT_TRUE(BaseDataListSeams().FillFirstKeyListBox);
    EXPECT_TRUE(BaseDataListSeams().ProcTwoKeyFieldDataAction);
    EXPECT_TRUE(BaseFormServices().SaveTwoKeyFieldRecords);
    TfrmBaseData *sizes = Show(QStringLiteral("frmSizeGroup"));
    ASSERT_NE(sizes, nullptr);
    ASSERT_NE(sizes->ListBoxFirstKey, nullptr);
    EXPECT_TRUE(sizes->pnlLeft->isVisible());
    EXPECT_EQ(sizes->ListBoxFirstKey->font().pointSize(), 13);
    EXPECT_EQ(sizes->ListBoxFirstKey->count(), 4) << "全部 and three size types";
    EXPECT_EQ(sizes->ListBoxFirstKey->item(0)->text(), QStringLiteral("全部"));
    EXPECT_EQ(sizes->FirstKeyList, (QList<int>{0, 1, 2, 3}));
    EXPECT_FALSE(sizes->btnAdd->isHidden());
    EXPECT_FALSE(sizes->btnEdit->isHidden());
}

TEST_F(TwoKeyPage, PairsMovedIntoTheOrderCABAreSavedAsSerialNumbersOneTwoThree)
{
    Start();
    TfrmBaseData *sizes = Show(QStringLiteral("frmSizeGroup"));
    ASSERT_NE(sizes, nullptr);
    ASSERT_EQ(Stored(QStringLiteral("SizeGroup"), "SizeTypeNo", "SizeNo", 3), QStringList{"3,13,1"});
    PickFirst(3);
    const QString key = QStringLiteral("SizeNo");
    QStringList offered;
    QString caption;
    const bool shown = WithChooser([&] { sizes->btnAdd->click(); },
                                   [&](TChooser &c) {
                                       caption = c.dialog->windowTitle();
                                       offered = Keys(*c.source, key);
                                       // S (1), M (2) and XL (4) join; F (13) leaves.
                                       for (int size : {1, 2, 4}) {
                                           ASSERT_TRUE(c.selectOffered(key, size));
                                           c.add();
                                       }
                                       ASSERT_TRUE(c.selectChosen(key, 13));
                                       c.remove();
                                       ASSERT_EQ(Keys(*c.selected, key), (QStringList{"1", "2", "4"}));
                                       // C, A, B: XL up twice.
                                       ASSERT_TRUE(c.selectChosen(key, 4));
                                       c.up();
                                       c.selected->SetRecNo(2);
                                       c.up();
                                       ASSERT_EQ(Keys(*c.selected, key), (QStringList{"4", "1", "2"}));
                                       c.ok();
                                   });
    ASSERT_TRUE(shown);
    EXPECT_EQ(caption, QStringLiteral("修改【尺码组】 - 均码"));
    // Size 3 is another record than size type 3: offered; 13 was paired.
    EXPECT_TRUE(offered.contains(QStringLiteral("3")));
    EXPECT_FALSE(offered.contains(QStringLiteral("13")));
    EXPECT_EQ(offered.size(), 12);
    EXPECT_EQ(Stored(QStringLiteral("SizeGroup"), "SizeTypeNo", "SizeNo", 3),
              (QStringList{"3,4,1", "3,1,2", "3,2,3"}));
    EXPECT_EQ(Stored(QStringLiteral("SizeGroup"), "SizeTypeNo", "SizeNo", 1).size(), 5) << "other types untouched";
    EXPECT_TRUE(driver.Messages.empty());
    // The list searched again and stands on its last row.
    EXPECT_EQ(Rows(sizes)->RecNo(), Rows(sizes)->RecordCount());
    EXPECT_EQ(Rows(sizes)->RecordCount(), 5 + 7 + 3);
}

TEST_F(TwoKeyPage, ACancelledChooserSavesNothingAndAPresetFirstKeySkipsThePick)
{
    Start();
    TfrmBaseData *sizes = Show(QStringLiteral("frmSizeGroup"));
    ASSERT_NE(sizes, nullptr);
    int picks = 0;
    TwoKeyRecordPicker() = [&](TAppContext &, int, QString &keyText) {
        ++picks;
        keyText = QStringLiteral("3");
        return true;
    };
    bool result = true;
    ASSERT_TRUE(WithChooser(
        [&] { result = ProcTwoKeyFieldDataAction(*sizes, 1, {QStringLiteral("SizeTypeNo=2")}); },
        [&](TChooser &c) {
            EXPECT_EQ(c.selected->RecordCount(), 7) << "the pairs of size type 2";
            c.selected->First();
            c.remove();
            c.cancel();
        }));
    EXPECT_FALSE(result);
    EXPECT_EQ(picks, 0);
    EXPECT_EQ(Stored(QStringLiteral("SizeGroup"), "SizeTypeNo", "SizeNo", 2).size(), 7);
    // View mode and a cancelled pick do nothing.
    EXPECT_FALSE(ProcTwoKeyFieldDataAction(*sizes, 3, {}));
    TwoKeyRecordPicker() = [&](TAppContext &, int, QString &) { return false; };
    EXPECT_FALSE(ProcTwoKeyFieldDataAction(*sizes, 1, {}));
}

TEST_F(TwoKeyPage, EditingTakesTheCurrentRowsFirstKeyAndPasteReplacesThePairList)
{
    Start();
    TfrmBaseData *list = SubstitutesOf(1);
    ASSERT_NE(list, nullptr);
    const QString key = QStringLiteral("SubstituteGoodsNo");
    PickFirst(7); // the paste's pick
    QStringList before;
    QStringList after;
    ASSERT_TRUE(WithChooser([&] { list->btnEdit->click(); },
                            [&](TChooser &c) {
                                before = Keys(*c.selected, key);
                                c.button(QStringLiteral("粘贴"))->click();
                                after = Keys(*c.selected, key);
                                // The candidates are rebuilt against the pasted pairs.
                                EXPECT_FALSE(Keys(*c.source, key).contains(QStringLiteral("8")));
                                EXPECT_TRUE(Keys(*c.source, key).contains(QStringLiteral("2")));
                                EXPECT_FALSE(Keys(*c.source, key).contains(QStringLiteral("1")));
                                c.ok();
                            }));
    EXPECT_EQ(before, (QStringList{"2", "5"}));
    EXPECT_EQ(after, (QStringList{"8", "9"}));
    EXPECT_EQ(Stored(QStringLiteral("GoodsSubstitute"), "GoodsNo", "SubstituteGoodsNo", 1),
              (QStringList{"1,8,1", "1,9,2"}));
    EXPECT_EQ(Stored(QStringLiteral("GoodsSubstitute"), "GoodsNo", "SubstituteGoodsNo", 7),
              (QStringList{"7,8,1", "7,9,2"}))
        << "the pasted record keeps its pairs";
    EXPECT_TRUE(driver.Messages.empty());
}

TEST_F(TwoKeyPage, AStoppedGoodsItemIsNeverOfferedButStaysPairedAndNoItemIsOfferedWithItself)
{
    // Goods 5 (paired with goods 1) and goods 3 stop.
    Sql(QStringLiteral("update Goods set StopFlag = 1 where GoodsNo in (3, 5)"));
    Start();
    TfrmBaseData *list = SubstitutesOf(1);
    ASSERT_NE(list, nullptr);
    const QString key = QStringLiteral("SubstituteGoodsNo");
    QStringList offered;
    QStringList chosen;
    ASSERT_TRUE(WithChooser([&] { list->btnEdit->click(); },
                            [&](TChooser &c) {
                                offered = Keys(*c.source, key);
                                chosen = Keys(*c.selected, key);
                                // The candidates carry the first key's record.
                                c.source->First();
                                EXPECT_EQ(c.source->FieldByName("GoodsNo").AsInteger(), 1);
                                c.ok();
                            }));
    EXPECT_EQ(chosen, (QStringList{"2", "5"}));
    for (const char *absent : {"1", "2", "3", "5"})
        EXPECT_FALSE(offered.contains(QLatin1String(absent))) << absent;
    EXPECT_EQ(offered.size(), 14 - 4); // the demo's 14 goods on sale, less the four
    EXPECT_EQ(Stored(QStringLiteral("GoodsSubstitute"), "GoodsNo", "SubstituteGoodsNo", 1),
              (QStringList{"1,2,1", "1,5,2"}));
}

// A pair changed on the server while the chooser was open: the server refuses the whole set,
// its hint is shown once, nothing is saved and the page reports no save.
TEST_F(TwoKeyPage, AServerRefusalSavesNothingAndReportsNoSave)
{
    Start();
    TfrmBaseData *list = SubstitutesOf(1);
    ASSERT_NE(list, nullptr);
    bool saved = true;
    ASSERT_TRUE(WithChooser([&] { saved = ProcTwoKeyFieldDataAction(*list, 2, {}); },
                            [&](TChooser &c) {
                                Sql(QStringLiteral("update GoodsSubstitute set EditDate = datetime('now', '+1 day') "
                                                   "where GoodsNo = 1 and SubstituteGoodsNo = 2"));
                                c.selected->Last();
                                c.remove(); // 2, changed meanwhile, would remain
                                c.ok();
                            }));
    EXPECT_FALSE(saved);
    ASSERT_EQ(driver.Messages.size(), 1u);
    EXPECT_TRUE(driver.Messages[0].title.contains(QStringLiteral("该数据已经被其他人修改"))) << driver.Messages[0].title.toStdString();
    EXPECT_EQ(Stored(QStringLiteral("GoodsSubstitute"), "GoodsNo", "SubstituteGoodsNo", 1),
              (QStringList{"1,2,1", "1,5,2"}));
}

// "新增" of the candidate list: the second module's record saved in its edit screen joins the
// candidates at once, unless it is offered or paired already or is the first-key record.
TEST_F(TwoKeyPage, ARecordAddedFromTheCandidateListIsOfferedAtOnce)
{
    Sql(QStringLiteral("update Goods set StopFlag = 1 where GoodsNo = 3"));
    Start();
    TfrmBaseData *list = Show(QStringLiteral("frmGoodsSubstitute"));
    ASSERT_NE(list, nullptr);
    const QString key = QStringLiteral("SubstituteGoodsNo");
    QStringList launches;
    QString savedKey;
    ctx().EditBaseDataRecordByModule = [&](TAppContext &, int moduleNo, QString &keyText, const QStringList &,
                                           bool autoSave, QString &) {
        launches << QStringLiteral("%1:%2:%3").arg(moduleNo).arg(keyText).arg(autoSave);
        keyText = savedKey;
        return true;
    };
    QStringList offered;
    QString menuText;
    ASSERT_TRUE(WithChooser(
        [&] { ProcTwoKeyFieldDataAction(*list, 2, {QStringLiteral("GoodsNo=1")}); },
        [&](TChooser &c) {
            const auto addFromMenu = [&](const QString &key) {
                savedKey = key;
                emit c.sourceGrid->customContextMenuRequested(QPoint(4, 4));
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                ASSERT_NE(menu, nullptr);
                ASSERT_EQ(menu->actions().size(), 1);
                menuText = menu->actions().first()->text();
                menu->actions().first()->trigger();
                menu->close();
            };
            addFromMenu(QStringLiteral("3")); // the stopped item, saved anew: offered now
            addFromMenu(QStringLiteral("3")); // offered already
            addFromMenu(QStringLiteral("2")); // paired already
            addFromMenu(QStringLiteral("1")); // the first-key record itself
            offered = Keys(*c.source, key);
        }));
    EXPECT_EQ(menuText, QStringLiteral("新增"));
    const QString goods = QString::number(module(QStringLiteral("frmGoods")).ModuleNo);
    EXPECT_EQ(launches, QStringList(4, goods + QStringLiteral("::0")));
    EXPECT_EQ(offered.count(QStringLiteral("3")), 1);
    EXPECT_EQ(offered.last(), QStringLiteral("3"));
    EXPECT_FALSE(offered.contains(QStringLiteral("2")));
    EXPECT_FALSE(offered.contains(QStringLiteral("1")));
}

// Equal key numbers: where both keys are goods, goods 8 is never offered as its own
// substitute and a pasted pair of it is refused at saving with nothing sent; so is the
// own-made material 13 in its own bill of materials (an own-made material and its component
// are both rows of the material table, through two modules); where the keys are a size type
// and a size, size 3 is another record than size type 3: it is offered, and the pasted pairs
// of size type 1 (sizes 1 to 5) are saved for size type 3, size 3 among them.
TEST_F(TwoKeyPage, EqualKeyNumbersAreARecordWithItselfOnlyWhereBothKeysReferToOneTable)
{
    Start();
    const struct {
        const char *module;
        const char *table;
        const char *first;
        const char *second;
        int firstKey;
        int pastedFrom; // has a pair whose second key is firstKey
        bool oneTable;     // both keys name rows of one table
        QStringList saved; // the stored pairs afterwards, for two tables
    } cases[] = {
        {"frmGoodsSubstitute", "GoodsSubstitute", "GoodsNo", "SubstituteGoodsNo", 8, 7, true, {}},
        {"frmSelfMadeMaterialComponent", "SelfMadeMaterialComponent", "SelfMadeMaterialNo", "MaterialNo", 13, 11,
         true, {}},
        {"frmSizeGroup", "SizeGroup", "SizeTypeNo", "SizeNo", 3, 1, false,
         {"3,1,1", "3,2,2", "3,3,3", "3,4,4", "3,5,5"}},
    };
    const QString refusal = QStringLiteral("物料清单中不能包含其本身。");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.module);
        driver.Messages.clear();
        TfrmBaseData *list = Show(QLatin1String(c.module));
        ASSERT_NE(list, nullptr);
        const QStringList before = Stored(QLatin1String(c.table), c.first, c.second, c.firstKey);
        PickFirst(c.pastedFrom);
        bool saved = !c.oneTable;
        QStringList offered;
        ASSERT_TRUE(WithChooser(
            [&] {
                saved = ProcTwoKeyFieldDataAction(*list, 2,
                                                  {QLatin1String(c.first) + u'=' + QString::number(c.firstKey)});
            },
            [&](TChooser &c2) {
                offered = Keys(*c2.source, QLatin1String(c.second));
                c2.button(QStringLiteral("粘贴"))->click();
                EXPECT_TRUE(Keys(*c2.selected, QLatin1String(c.second)).contains(QString::number(c.firstKey)));
                c2.ok();
            }));
        EXPECT_EQ(offered.contains(QString::number(c.firstKey)), !c.oneTable);
        EXPECT_EQ(saved, !c.oneTable);
        if (c.oneTable) {
            // One box, the client's: a save the server refused would add its own hint box.
            ASSERT_EQ(driver.Messages.size(), 1u);
            EXPECT_EQ(driver.Messages[0].title, refusal);
            EXPECT_EQ(Stored(QLatin1String(c.table), c.first, c.second, c.firstKey), before);
        } else {
            EXPECT_TRUE(driver.Messages.empty());
            EXPECT_EQ(Stored(QLatin1String(c.table), c.first, c.second, c.firstKey), c.saved);
        }
    }
}

TEST_F(TwoKeyPage, TheFirstKeyListCountsRowsPerRecordAndItsClickFiltersTheGrid)
{
    // Rows of first keys 7, 7 and 9.
    Sql(QStringLiteral("delete from GoodsSubstitute where GoodsNo = 1"));
    Sql(QStringLiteral("insert into GoodsSubstitute (GoodsNo, SubstituteGoodsNo, SerialNo, EditDate) "
                       "values (9, 1, 1, '2024-06-20 18:00:00')"));
    Start();
    TfrmBaseData *list = Show(QStringLiteral("frmGoodsSubstitute"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->ListBoxFirstKey, nullptr);
    QStringList items;
    for (int i = 0; i < list->ListBoxFirstKey->count(); ++i)
        items << list->ListBoxFirstKey->item(i)->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("全部"), QStringLiteral("直筒牛仔裤 (2)"),
                                  QStringLiteral("休闲九分裤 (1)")}));
    EXPECT_EQ(list->FirstKeyList, (QList<int>{0, 7, 9}));

    const TModuleFieldClass *nameField = FindFirstKeyNameField(ctx(), *list->MP);
    ASSERT_NE(nameField, nullptr);
    EXPECT_EQ(nameField->FieldName, QStringLiteral("GoodsName"));
    QWidget *control = FindModuleFieldControl(list, *nameField);
    ASSERT_NE(control, nullptr);

    // A click on the item, as the mouse gives it.
    const auto click = [&](int row) {
        QListWidget *box = list->ListBoxFirstKey;
        emit box->itemClicked(box->item(row));
        QCoreApplication::processEvents();
    };
    click(2);
    EXPECT_EQ(ControlCaption(control), QStringLiteral("休闲九分裤"));
    EXPECT_EQ(Tag(control), 9);
    EXPECT_EQ(Rows(list)->RecordCount(), 1);
    click(0);
    EXPECT_EQ(ControlCaption(control), QString());
    EXPECT_EQ(Tag(control), 0);
    EXPECT_EQ(Rows(list)->RecordCount(), 3);

    // The arrow keys choose as well.
    QListWidget *box = list->ListBoxFirstKey;
    box->setFocus();
    box->setCurrentRow(1);
    EXPECT_EQ(ControlCaption(control), QStringLiteral("直筒牛仔裤"));
    EXPECT_EQ(Rows(list)->RecordCount(), 2);
    click(0);

    // A search counts again: a pair added on the server meanwhile.
    Sql(QStringLiteral("insert into GoodsSubstitute (GoodsNo, SubstituteGoodsNo, SerialNo, EditDate) "
                       "values (9, 2, 2, datetime('now', '+1 day'))"));
    list->btnSearch->click();
    EXPECT_EQ(list->ListBoxFirstKey->item(2)->text(), QStringLiteral("休闲九分裤 (2)"));
}

// An edit screen's field summed from a two-key module: its button opens the chooser of the
// record's pairs through the base form's service, and after the save the field lists them.
TEST_F(TwoKeyPage, AFieldSummedFromThePairsEditsThemAndListsWhatWasSaved)
{
    Start();
    TModuleMetadata &md = ctx().Metadata;
    const TModuleClass &goods = module(QStringLiteral("frmGoods"));
    int serial = int(md.Fields.TableFields(goods.ModuleNo, 1).size());
    TModuleFieldClass *field = md.Fields.AppendModuleField(goods.ModuleNo, 1, QStringLiteral("SubstituteList"), serial);
    field->KeyFieldName = QStringLiteral("GoodsNo");
    field->OriFieldName = QStringLiteral("SubstituteGoodsName");
    field->SumFromModuleNo = module(QStringLiteral("frmGoodsSubstitute")).ModuleNo;

    TfrmBaseData *host = Show(QStringLiteral("frmGoods")); // any base form holds the control
    ASSERT_NE(host, nullptr);
    TClientDataSet record;
    record.FieldDefs().Add(QStringLiteral("GoodsNo"), TFieldType::Integer);
    record.FieldDefs().Add(QStringLiteral("SubstituteList"), TFieldType::WideString, 200);
    record.CreateDataSet();
    record.Append();
    record.FieldByName(QStringLiteral("GoodsNo")).SetAsInteger(7);
    record.Post();
    auto *source = new TDataSource(&record, host);
    TDBButtonEdit *edit = CreateDBButtonEdit(host, host, 0, 0, 200, 24, HelpObject(field), QStringLiteral("edtSubstitutes"),
                                             field->FieldName, QString(), QString(), TKeyEvent(), source,
                                             [](QObject *s) { TfrmBase::DBButtonEdit_Edit_SumFromModule(s); }, false);
    ASSERT_TRUE(WithChooser([&] { edit->button()->trigger(); },
                            [&](TChooser &c) {
                                EXPECT_EQ(Keys(*c.selected, QStringLiteral("SubstituteGoodsNo")),
                                          (QStringList{"8", "9"}));
                                ASSERT_TRUE(c.selectChosen(QStringLiteral("SubstituteGoodsNo"), 9));
                                c.remove();
                                c.ok();
                            }));
    EXPECT_EQ(Stored(QStringLiteral("GoodsSubstitute"), "GoodsNo", "SubstituteGoodsNo", 7), QStringList{"7,8,1"});
    EXPECT_EQ(record.FieldByName(QStringLiteral("SubstituteList")).AsString(), QStringLiteral("修身牛仔裤"));
}

TEST_F(TwoKeyPage, ChooserPicture)
{
    Start();
    TfrmBaseData *list = SubstitutesOf(7);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WithChooser([&] { list->btnEdit->click(); },
                            [&](TChooser &c) {
                                c.source->First();
                                c.add();
                                SaveScreenshot(c.dialog, QStringLiteral("basedata_twokey_chooser"));
                                c.cancel();
                            }));
}

} // namespace

// Adding without a preset first key picks it in the first module's own selection form; the
// chooser then opens for the record picked there, and a cancel there saves nothing.
TEST_F(TwoKeyPage, AddingPicksTheFirstKeyInTheSelectionForm)
{
    Start();
    TfrmBaseData *sizes = Show(QStringLiteral("frmSizeGroup"));
    ASSERT_NE(sizes, nullptr);
    TwoKeyRecordPicker() = nullptr;
    QString pickerName;
    QString caption;
    driver.On([&](QWidget *w) {
        auto *dialog = qobject_cast<QDialog *>(w);
        if (!dialog || dialog->property("served").toBool())
            return false;
        if (dialog->objectName() == QLatin1String("frmSelectMultiItem")) {
            dialog->setProperty("served", true);
            caption = dialog->windowTitle();
            dialog->reject();
            return true;
        }
        auto *picker = dialog->findChild<TfrmBaseData *>();
        if (!picker || !picker->btnSelect || !picker->btnSelect->isVisible())
            return false;
        dialog->setProperty("served", true);
        pickerName = picker->objectName();
        EXPECT_TRUE(picker->dtsBaseData->Locate(QStringLiteral("SizeTypeNo"), 3));
        picker->btnSelect->click();
        return true;
    });
    sizes->btnAdd->click();
    EXPECT_EQ(pickerName, u"frmSizeType_63");
    EXPECT_EQ(caption, QStringLiteral("修改【尺码组】 - 均码"));
    EXPECT_EQ(Stored(QStringLiteral("SizeGroup"), "SizeTypeNo", "SizeNo", 3), QStringList{"3,13,1"});
}
