// The list's record commands against the real stand-in over a real socket (the whole start-up
// runs, its dialogs confirm themselves): deleting a record another one uses is refused with
// the server's hint and the row stays, as it does for every result but 0; a free record is
// deleted on the server and kept in the recycle bin with its local deletion time; declining
// changes nothing; system rows are neither deleted nor edited; the import maps Chinese and
// English column titles, updates known codes and adds unknown ones through the edit screen,
// refuses foreign columns and a missing code column and imports nothing into the SKU list;
// the export leaves the printing count out; labels are printed as often as their count says;
// the select, the redirect of the SKU list and the button gate; the recycle bin opened from
// the list restores through the launcher and searches the list again; the commands that
// call later screens hand them the row.
#include "basedata/basedataeditform.h"
#include "basedata/basedatalistseams.h"
#include "basedata/basedataservices.h"
#include "basedata/datarecyclebin.h"
#include "basedata/datarecyclebinform.h"
#include "foundation/datasetfunctions.h"
#include "foundation/datefunctions.h"
#include "foundation/recorditeration.h"
#include "foundation/widgets/languagetable.h"
#include "foundation/widgets/messagedialog.h"
#include "foundation/widgets/translation.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/datafolders.h"
#include "platform/spreadsheet/xlsxwriter.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/controlprops.h"
#include "server/accountsetcalls.h"
#include "server/basedatacalls.h"
#include "server/interfacehints.h"
#include "server/moduledatacalls.h"
#include "shell/excel/excelfiles.h"
#include "shell/layout/templatenames.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/startup/cachedataservices.h"
#include "tests/basedata/basedatacommandtesting.h"
#include "tests/basedata/recyclebintesting.h"
#include "tests/metadata/cache_fixture.h"
#include "tests/e2e/datamethods_rig.h"
#include "tests/metadata/metadatafixture.h"
#include "tests/shell/exceltesting.h"
#include "tests/shell/shelltesting.h"
#include "tests/support/appserverprocess.h"
#include "tests/support/openpyxlworkbook.h"
#include "tests/support/scriptededitform.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using CacheFixture::addRow;

using Step = TScriptedEditStep;

// One dialog the modal driver handled. kind is the message dialog's DialogType, or -1 for a plain
// QDialog the driver closed. title and detail pass through plain(), so expected texts can be
// written with "\n".
struct TSeenBox {
    int kind = -1;
    QString title;
    QString detail;
};

// Takes the text by value, so replace works on the copy and the caller's string is left as it was.
// For example "a\r\nb" becomes "a\nb". A lone "\r" is left in place.
QString plain(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Each test gets a fresh fixture, so flags such as answerYes and the recorded boxes, floats and
// plainMessages start from their defaults every time. The server process lives for the whole test,
// and every list, save and check talks to it over its port.
class ListCommandsStandIn : public TWithApp, public ::testing::Test {
protected:
    // The order matters. The server must exist before its host and port can go into the auto-login
    // config, and the config is written before the main window is made and shown. The counting
    // list and scripted edit forms are registered only after start-up, so start-up itself runs
    // with the program's own screens.
    void SetUp() override
    {
        server = std::make_unique<TAppServerProcess>();
        // Every later call needs a port to reach. A port of 0 or less ends the test here instead
        // of letting every later assertion fail on a dead connection.
        ASSERT_GT(server->Port(), 0);
        env = std::make_unique<TShellTestContext>();
        env->UseCacheDataServices();
        InstallBaseDataServices(ctx());
        // Development mode stays on through start-up. Individual cases may switch it, and TearDown
        // always turns it off.
        SetInDevelopmentMode(true);
        WriteAutoLoginConfig(server->Host(), server->Port(), 1, QStringLiteral("admin"));
        // Every box is read and answered: questions by `answerYes`, the rest closed.
        driver.On([this](QWidget *w) {
            // A message dialog is recorded before it is answered, so its texts are kept even if
            // answering destroys them. Questions get Return or Escape according to answerYes.
            // Whatever is still visible afterwards (hints, errors, a question that stayed open) is
            // rejected so its modal loop returns.
            if (auto *d = qobject_cast<TfrmMessageDialog *>(w)) {
                boxes.push_back({d->DialogType, plain(d->txtTitle->toPlainText()),
                                 d->txtDetail ? plain(d->txtDetail->toPlainText()) : QString()});
                if (d->DialogType == DialogTypeAsk)
                    PressKey(d, answerYes ? Qt::Key_Return : Qt::Key_Escape);
                if (d->isVisible())
                    d->reject();
                return true;
            }
            // The start-up's own dialogs confirm themselves; a real edit screen saves by itself.
            if (auto *d = qobject_cast<QDialog *>(w); d && started && !d->findChild<TfrmBaseDataEdit *>()) {
                boxes.push_back({-1, d->windowTitle(), QString()});
                d->reject();
                return true;
            }
            // False leaves the widget to other handlers.
            return false;
        });
        main = std::make_unique<TfrmMain>(ctx());
        ASSERT_TRUE(main->Created());
        main->show();
        // The wait ends on either success or a counted termination. The second assertion then
        // tells the two apart, so a failed start-up stops the test instead of driving a
        // half-started window.
        ASSERT_TRUE(RunUntil([&] { return main->Started() || env->terminations > 0; }));
        ASSERT_TRUE(main->Started());
        started = true;
        // Boxes seen during start-up are dropped so that each test counts only its own.
        boxes.clear();
        // From here on, the factory makes lists that count their searches (Searches) and edit
        // screens that follow ScriptedEditScript and record each launch.
        RegisterCountedSearchList(*ctx().FormFactory);
        RegisterScriptedEditForm(*ctx().FormFactory);
        // The same scripted screen is also registered under the goods' edit class name, so the SKU
        // redirect can be seen through shownBy as "frmGoodsEdit".
        RegisterScriptedEditForm(*ctx().FormFactory, QStringLiteral("TfrmGoodsEdit"));
        // Floating messages land in `floats` and plain messages in `plainMessages`, so tests can
        // compare the exact texts.
        SetMessageWindows(std::make_unique<TRecordingMessageWindows>(floats));
        SetPlainMessageHandler([this](const QString &text) { plainMessages << text; });
        // The computer's clock is pinned so the recycle bin's deletion time can be compared to the
        // second. It is distinct from the server's time.
        DateServices().computerNow = [] { return EncodeDateTime(2026, 3, 4, 5, 6, 7); };
    }
    // TearDown undoes SetUp in reverse. The main window is destroyed before env because it was
    // built on env's context, and the server goes last because the window may still call it while
    // closing.
    void TearDown() override
    {
        DateServices().computerNow = nullptr;
        SetPlainMessageHandler({});
        SetMessageWindows(nullptr);
        ScriptedEditScript().Reset();
        main.reset();
        env.reset();
        server.reset();
        SetInDevelopmentMode(false);
    }

    TAppContext &ctx() { return env->context; }
    TModuleClass &module(const QString &code) { return *ctx().Metadata.Modules.GetModuleByCode(code); }
    // Looks up the number of a named interface hint through the current call context. The tests
    // compare these numbers with call results and turn them into texts.
    int hint(const QString &code) { return GetInterfaceHintNo(ctx().Call, code); }

    // The module's list screen, made by the program's screen factory, with the module's rows
    // as the server holds them (a search reloads them, as the list's own search would).
    TCountedSearchList &list(const QString &code, const QString &where = {})
    {
        // CreateModuleForm hands the new screen back through `made`. The dynamic_cast then shows
        // whether the counting list registration really took effect for this module code.
        TModuleForm *made = nullptr;
        EXPECT_TRUE(ctx().Forms->CreateModuleForm(made, code));
        auto *l = dynamic_cast<TCountedSearchList *>(made);
        EXPECT_TRUE(l);
        // Builds the list's dataset and grid parts from the module's metadata with no extra
        // fields.
        SetUpListParts(*l, module(code), {});
        // The recycle bin is on by default. The delete test switches it off for one of its cases.
        l->UseRecycleBin = true;
        load(*l, where);
        // `where` is captured by value, so every later search reloads the same filter. A list made
        // with "CustomerNo in (...)" keeps showing only those rows after a delete or an import.
        l->reload = [this, where](TfrmBaseData &self) { load(self, where); };
        return *l;
    }
    void load(TfrmBaseData &l, const QString &where)
    {
        // Fills the list's own dataset straight from the server, as the list's search would. The
        // assertion stops the test if the call left the dataset closed.
        CallInterfaceGetModuleTableData(ctx().Call, *l.dtsBaseData, l.MP->ModuleNo, where);
        ASSERT_TRUE(l.dtsBaseData->Active());
    }
    int serverRows(const QString &code, const QString &where)
    {
        TClientDataSet rows;
        CallInterfaceGetModuleTableData(ctx().Call, rows, module(code).ModuleNo, where);
        // Returns -1 when the dataset did not open, so a failed call is not mistaken for "no such
        // row". A check for 0 therefore proves the delete really reached the server.
        return rows.Active() ? rows.RecordCount() : -1;
    }
    QString addCustomer(const QString &code, const QString &name)
    {
        TClientDataSet row;
        const int no = module(QStringLiteral("frmCustomer")).ModuleNo;
        // The filter "0=1" matches no row, so the result is an empty dataset that still carries
        // all of the module's fields, ready for the append.
        CallInterfaceGetModuleTableData(ctx().Call, row, no, QStringLiteral("0=1"));
        row.Append();
        row.FieldByName(QStringLiteral("CustomerCode")).SetAsString(code);
        row.FieldByName(QStringLiteral("CustomerName")).SetAsString(name);
        row.Post();
        QString key, other;
        // Result 0 means saved. `key` receives the primary key the server assigned, which is what
        // tests then locate and delete. `other` is not used.
        EXPECT_EQ(CallSaveBaseData(ctx().Call, no, TPacketVariant(), row, key, other), 0);
        return key;
    }
    static bool locate(TfrmBaseData &l, const QString &key)
    {
        // Moves the list's current row to the record whose primary key field values equal `key`.
        // Returns false when the list does not hold it.
        return LocateByFieldList(*l.dtsBaseData, l.MP->PrimaryKeyField, key);
    }
    static QString currentKey(TfrmBaseData &l) { return GetFieldListValues(*l.dtsBaseData, l.MP->PrimaryKeyField); }
    QString usedCustomer() const
    {
        // The customer of the first seeded sale order. Because a sale order refers to it, the
        // server refuses to delete it.
        return DataMethodsRig::SeedRows(QStringLiteral("SaleOrder")).front().value(QStringLiteral("CustomerNo"));
    }
    QString binFile(const QString &code)
    {
        // The bin's master file for the current account set. Because UserDatabaseCode is part of
        // the name, each account set gets its own file.
        return GetDataRecycleBinFileName(ctx().Call.UserDatabaseCode, module(code), DataRecycleBinMasterFile);
    }
    // Deletes the customer of the key from the list (into an emptied bin) and opens the bin
    // from the delete button's "回收站" item, which carries the module number.
    void deleteIntoBinAndOpenIt(TCountedSearchList &l, const QString &key, TButton *&restore)
    {
        // Removing the file first means the bin afterwards holds only this deletion.
        QFile::remove(binFile(QStringLiteral("frmCustomer")));
        ASSERT_TRUE(locate(l, key));
        l.btnDeleteClick();
        // Confirms the deletion reached the server before the bin is opened. With answerYes still
        // true, the question is confirmed.
        ASSERT_EQ(serverRows(QStringLiteral("frmCustomer"), QStringLiteral("CustomerNo=") + key), 0);
        // The click handler takes the module number from the item's help context, as it would from
        // the delete button's menu item.
        QAction item;
        SetHelpContext(&item, l.MP->ModuleNo);
        l.btnRecycleBinClick(&item);
        // Returns the bin screen that the click opened. The restore button is looked up on it by
        // name, so tests can click it through CallOnClick.
        QWidget *bin = DataRecycleBinForm();
        ASSERT_TRUE(bin);
        restore = DataRecycleBinButton(bin, DataRecycleBinRestoreButtonName);
        ASSERT_TRUE(restore);
    }
    // The dialog types in the order they appeared. This allows one comparison such as
    // {DialogTypeAsk} for "only the question was shown".
    std::vector<int> kinds() const
    {
        std::vector<int> out;
        for (const TSeenBox &b : boxes)
            out.push_back(b.kind);
        return out;
    }
    // The caption of a customer field in a display language.
    QString caption(const QString &fieldName, int language)
    {
        // Table 1 of the customer module. If the field is unknown, the result is an empty caption,
        // which the import test rejects through ASSERT_FALSE.
        const TModuleFieldClass *f =
            ctx().Metadata.Fields.GetModuleField(module(QStringLiteral("frmCustomer")).ModuleNo, 1, fieldName);
        return f ? TranslateTextToLanguage(f->FieldCaption, language) : QString();
    }
    QString saveSheet(const QString &name, const std::vector<QStringList> &rows)
    {
        TWorkbook book;
        TWorksheet &sheet = book.AddSheet(QStringLiteral("Sheet1"));
        // Row index r and column index c become 1-based cells (r+1, c+1). An empty string leaves
        // its cell blank instead of writing "", so a short row simply ends early.
        for (size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                if (!rows[r][c].isEmpty())
                    sheet.SetText(int(r) + 1, c + 1, rows[r][c]);
        // The workbook is written inside `files`, which is deleted with the fixture.
        const QString path = files.filePath(name);
        WriteXlsxFile(book, path);
        return path;
    }

    std::unique_ptr<TAppServerProcess> server;
    std::unique_ptr<TShellTestContext> env;
    std::unique_ptr<TfrmMain> main;
    TModalDriver driver;
    // Filled by the modal driver. Tests clear it before the command they check.
    std::vector<TSeenBox> boxes;
    // Read by the driver on every question. A test that sets it to false affects every later
    // question in that test only.
    bool answerYes = true;
    // Set after start-up and read by the driver to decide whether plain dialogs are closed.
    bool started = false;
    QStringList floats;
    QStringList plainMessages;
    // Holds the import sheets and the export workbooks. The directory and its contents go away
    // when the fixture is destroyed.
    QTemporaryDir files;
};

TEST_F(ListCommandsStandIn, EveryResultButZeroLeavesTheRowInTheListAndOutOfTheBin)
{
    const QString free = addCustomer(QStringLiteral("DEL-F"), QStringLiteral("无人使用"));
    const int refused = hint(QStringLiteral("DeleteHint_UsedByAnotherRecord"));
    ASSERT_GT(refused, 0);
    const int networkHint = ctx().Call.NetworkConnectionErrorHintNo;
    ASSERT_GT(networkHint, 0);
    const TModuleClass &customers = module(QStringLiteral("frmCustomer"));
    const QString keyField = customers.PrimaryKeyField;

    // Each case names the customer to delete, the hint number to report on a network failure (0
    // when the server answers) and a text the final error box must contain.
    const struct {
        const char *name;
        QString key;
        int networkErrorNo; // 0: the server answers
        QString expectedInError;
    } cases[] = {
        // The server's refusal names the order that uses the customer.
        {"used by a sale order", usedCustomer(), 0, GetInterfaceHintText(ctx().Call, refused)},
        // The network failure while its hint is unknown: -1, which is no success either.
        {"unreachable, hint unknown", free, -1, QStringLiteral("未知错误。")},
        {"unreachable", free, networkHint, GetInterfaceHintText(ctx().Call, networkHint)},
    };
    // Each case starts with an empty bin and a new list, so one case's deletion cannot show up in
    // another's checks.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(binFile(QStringLiteral("frmCustomer")));
        TCountedSearchList &l = list(QStringLiteral("frmCustomer"));
        ASSERT_TRUE(locate(l, c.key));
        const int rows = l.dtsBaseData->RecordCount();
        const int recNo = l.dtsBaseData->RecNo();
        boxes.clear();
        floats.clear();
        // The server is sent "drop" twice before the click. NetworkConnectionErrorHintNo is set to
        // the case's number, which is -1 in the "hint unknown" case, so the failure is reported
        // with that number.
        if (c.networkErrorNo != 0) {
            ctx().Call.NetworkConnectionErrorHintNo = c.networkErrorNo;
            server->Command(QStringLiteral("drop"));
            server->Command(QStringLiteral("drop"));
        }
        l.btnDeleteClick();
        // The real hint number is restored at once, because the later serverRows check uses the
        // same call context.
        ctx().Call.NetworkConnectionErrorHintNo = networkHint;

        // A refused or failed delete must leave the list as it was: the same count, the same row
        // number and the same key. There is no search, no floating message, no bin file, and the
        // server still has the row.
        EXPECT_EQ(l.dtsBaseData->RecordCount(), rows);
        EXPECT_EQ(l.dtsBaseData->RecNo(), recNo);
        EXPECT_EQ(currentKey(l), c.key);
        EXPECT_FALSE(QFile::exists(binFile(QStringLiteral("frmCustomer")))) << "nothing entered the bin";
        EXPECT_EQ(l.Searches, 0);
        EXPECT_TRUE(floats.isEmpty()) << floats.join(u'|').toStdString();
        EXPECT_EQ(serverRows(QStringLiteral("frmCustomer"), keyField + u'=' + c.key), 1);
        ASSERT_FALSE(boxes.empty());
        // The question always comes first and the error last. Any boxes in between are not
        // checked.
        EXPECT_EQ(boxes.front().kind, DialogTypeAsk);
        EXPECT_EQ(boxes.back().kind, DialogTypeError);
        EXPECT_TRUE(boxes.back().title.contains(c.expectedInError)) << boxes.back().title.toStdString();
        delete &l;
    }

    // The refusal names the module and the record that use the customer.
    TCountedSearchList &l = list(QStringLiteral("frmCustomer"));
    ASSERT_TRUE(locate(l, usedCustomer()));
    qint32 useModule = 0;
    QString usedKey;
    // Asks the server directly who uses the customer. It must answer with the same refusal number,
    // filling the using module's number and the record key that the message is expected to show.
    ASSERT_EQ(CallCheckDataUsage(ctx().Call, customers.ModuleNo, usedCustomer(), useModule, usedKey), refused);
    boxes.clear();
    l.btnDeleteClick();
    ASSERT_FALSE(boxes.empty());
    const TModuleClass *user = ctx().Metadata.Modules.GetModuleByNo(useModule);
    ASSERT_TRUE(user);
    // The using module's translated name appears between the brackets in the message.
    EXPECT_TRUE(boxes.back().title.contains(QStringLiteral("【") + TranslateText(user->ModuleName) + QStringLiteral("】")))
        << boxes.back().title.toStdString();
    EXPECT_TRUE(boxes.back().title.contains(usedKey)) << boxes.back().title.toStdString();
}

TEST_F(ListCommandsStandIn, AFreeRecordLeavesTheServerAndIsKeptInTheBinWithItsLocalDeletionTime)
{
    // The same deletion runs with the bin on and off. Only the floating text and whether a bin
    // file appears differ between the two cases.
    const struct {
        const char *name;
        bool recycleBin;
        const char16_t *floatText;
    } cases[] = {
        {"with the recycle bin", true, u" [1]个：\r\n移到【回收站】"},
        {"without it", false, u"删除 [1]个：\r\n操作成功。"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // `n` numbers the cases 1 and 2, so the two customers get distinct codes and names (DEL-1,
        // DEL-2) and do not collide on the server.
        const QString name = QStringLiteral("将被删除%1").arg(++n);
        const QString key = addCustomer(QStringLiteral("DEL-%1").arg(n), name);
        QFile::remove(binFile(QStringLiteral("frmCustomer")));
        TCountedSearchList &l = list(QStringLiteral("frmCustomer"));
        // Overrides the default that list() set, before anything is deleted.
        l.UseRecycleBin = c.recycleBin;
        ASSERT_TRUE(locate(l, key));
        const int rows = l.dtsBaseData->RecordCount();
        const int recNo = l.dtsBaseData->RecNo();
        boxes.clear();
        floats.clear();
        l.btnDeleteClick();

        // Exactly one box, the question, and no error afterwards.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, DialogTypeAsk);
        EXPECT_EQ(boxes[0].title, QStringLiteral("删除 【") + name + QStringLiteral("】 ... \n确定要删除该资料吗？"));
        EXPECT_EQ(floats, QStringList{QString::fromUtf16(c.floatText)});
        EXPECT_EQ(serverRows(QStringLiteral("frmCustomer"), QStringLiteral("CustomerNo=") + key), 0);
        // A successful delete searches exactly once, which reloads the list without the deleted
        // row.
        EXPECT_EQ(l.Searches, 1);
        EXPECT_EQ(l.dtsBaseData->RecordCount(), rows - 1);
        // The list goes back to the remembered row number, capped by the new count. With 10 rows
        // and row 4 current, row 4 is current again. Deleting row 10 of 10 leaves row 9 current.
        EXPECT_EQ(l.dtsBaseData->RecNo(), std::min(recNo, rows - 1)) << "the remembered row number";

        TClientDataSet bin;
        // LoadDataRecycleBin reports whether there was a bin file to load. It is expected to
        // succeed only in the recycle-bin case.
        EXPECT_EQ(LoadDataRecycleBin(ctx().Call.UserDatabaseCode, module(QStringLiteral("frmCustomer")), 1, bin),
                  c.recycleBin);
        if (c.recycleBin) {
            ASSERT_EQ(bin.RecordCount(), 1);
            EXPECT_EQ(bin.FieldByName(QStringLiteral("CustomerNo")).AsString(), key);
            EXPECT_EQ(bin.FieldByName(QStringLiteral("CustomerName")).AsString(), name);
            // EditDate carries the pinned computer clock from SetUp, so the stored deletion time
            // comes from the client.
            EXPECT_EQ(TDateTimeValue::toIsoText(bin.FieldByName(QStringLiteral("EditDate")).AsDateTime()),
                      QStringLiteral("2026-03-04 05:06:07"))
                << "the computer's clock, not the server's";
        }
        delete &l;
    }
}

TEST_F(ListCommandsStandIn, DecliningTheQuestionChangesNothing)
{
    const QString key = addCustomer(QStringLiteral("KEEP-1"), QStringLiteral("保留"));
    QFile::remove(binFile(QStringLiteral("frmCustomer")));
    TCountedSearchList &l = list(QStringLiteral("frmCustomer"));
    ASSERT_TRUE(locate(l, key));
    const int rows = l.dtsBaseData->RecordCount();
    const int recNo = l.dtsBaseData->RecNo();
    // The fixture is remade for each test, so this refusal applies to this test only.
    answerYes = false;
    l.btnDeleteClick();
    // Only the question appears. Declining it shows no further hint or error.
    EXPECT_EQ(kinds(), std::vector<int>{DialogTypeAsk});
    EXPECT_TRUE(floats.isEmpty());
    EXPECT_EQ(l.Searches, 0);
    EXPECT_EQ(l.dtsBaseData->RecordCount(), rows);
    EXPECT_EQ(l.dtsBaseData->RecNo(), recNo);
    EXPECT_EQ(serverRows(QStringLiteral("frmCustomer"), QStringLiteral("CustomerNo=") + key), 1);
    EXPECT_FALSE(QFile::exists(binFile(QStringLiteral("frmCustomer"))));
}

TEST_F(ListCommandsStandIn, SeveralSelectedRowsStopAtTheFirstRefusalAndTheLaterOnesStay)
{
    const QString first = addCustomer(QStringLiteral("SEL-1"), QStringLiteral("选一"));
    const QString second = addCustomer(QStringLiteral("SEL-2"), QStringLiteral("选二"));
    QFile::remove(binFile(QStringLiteral("frmCustomer")));
    // The used seed customer plus two free ones. The list's filter is built from these keys, so it
    // holds exactly these three rows.
    const QString keys = usedCustomer() + u',' + first + u',' + second;
    TCountedSearchList &l = list(QStringLiteral("frmCustomer"), QStringLiteral("CustomerNo in (") + keys + u')');
    // Rows in key order: the used seed customer first, then the two new ones.
    l.dtsBaseData->SetSort(QStringLiteral("CustomerNo ASC"));
    ASSERT_EQ(l.dtsBaseData->RecordCount(), 3);
    // Multi-select must be on before rows can be marked. All three grid rows are marked, which the
    // next assertion confirms through the bookmarks.
    l.dbgDetail->setMultiSelect(true);
    for (int row = 0; row < 3; ++row)
        l.dbgDetail->setRowSelected(row, true);
    ASSERT_EQ(l.dbgDetail->selectedRowBookmarks().size(), 3);
    l.btnDeleteClick();
    ASSERT_FALSE(boxes.empty());
    // With several rows selected, the question shows the count instead of a name.
    EXPECT_EQ(boxes.front().title, QStringLiteral("删除 3 个 ... \n确定要删除该资料吗？"));
    EXPECT_EQ(boxes.back().kind, DialogTypeError);
    // The delete stops at the refusal: none of the three rows leaves the server, including the two
    // free ones.
    for (const QString &key : {usedCustomer(), first, second})
        EXPECT_EQ(serverRows(QStringLiteral("frmCustomer"), QStringLiteral("CustomerNo=") + key), 1) << key.toStdString();
    EXPECT_EQ(l.dtsBaseData->RecordCount(), 3);
    // The selection is gone even though nothing was deleted. The list is not searched again.
    EXPECT_TRUE(l.dbgDetail->selectedRowBookmarks().isEmpty()) << "the selection is cleared";
    EXPECT_EQ(l.Searches, 0);
    EXPECT_TRUE(floats.isEmpty());
}

TEST_F(ListCommandsStandIn, SystemRowsAreNotDeletedAndOpenForViewingExceptForTheirKeepers)
{
    TCountedSearchList &l = list(QStringLiteral("frmEmployee"));
    // The test relies on the employee module having a SystemFlag field in table 1 and on at least
    // one employee being flagged.
    ASSERT_TRUE(ctx().Metadata.Fields.GetModuleField(l.MP->ModuleNo, 1, QStringLiteral("SystemFlag")));
    ASSERT_TRUE(l.dtsBaseData->Locate(QStringLiteral("SystemFlag"), true));
    const QString systemKey = currentKey(l);

    // A system row is refused before any question: one error box, and the row is still on the
    // server.
    l.btnDeleteClick();
    ASSERT_EQ(boxes.size(), 1u) << "nothing is asked";
    EXPECT_EQ(boxes[0].kind, DialogTypeError);
    EXPECT_EQ(boxes[0].title, QStringLiteral("不允许删除系统数据。"));
    EXPECT_EQ(serverRows(QStringLiteral("frmEmployee"), QStringLiteral("EmployeeNo=") + systemKey), 1);

    // editTypeFlag is the mode the edit screen is launched in. A system row opens in mode 3 with a
    // floating refusal. The system employee, development mode and an ordinary row all get mode 2.
    const struct {
        const char *name;
        bool systemRow;
        bool systemEmployee;
        bool development;
        int mode;
    } cases[] = {
        {"system row", true, false, false, 3},
        {"system row, system employee on the employees", true, true, false, 2},
        {"system row in development mode", true, false, true, 2},
        {"ordinary row", false, false, false, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedEditScript().Reset();
        floats.clear();
        // Both the employee flag and development mode are set in every case, so each case's state
        // is complete and does not depend on the case before it. The last case leaves development
        // mode off.
        ctx().State.CurrentEmployeeIsSystem = c.systemEmployee;
        SetInDevelopmentMode(c.development);
        // Moves to a row with the case's SystemFlag value. The key text handed to the edit screen
        // must be that row's key.
        ASSERT_TRUE(l.dtsBaseData->Locate(QStringLiteral("SystemFlag"), c.systemRow));
        const QString key = currentKey(l);
        l.btnEditClick();
        ASSERT_EQ(ScriptedEditScript().launches.size(), 1u);
        EXPECT_EQ(ScriptedEditScript().launches[0].editTypeFlag, c.mode);
        EXPECT_EQ(ScriptedEditScript().launches[0].keyText, key);
        EXPECT_EQ(floats, c.mode == 3 ? QStringList{QStringLiteral("不允许编辑系统数据。")} : QStringList());
    }
}

TEST_F(ListCommandsStandIn, ImportMapsChineseAndEnglishTitlesUpdatesKnownCodesAndAddsNewOnes)
{
    // Searches the language table for the column named English. Language 0 is the one the other
    // tests use for their own captions.
    int english = -1;
    for (int i = 0; i < LanguageTable().ColumnCount(); ++i)
        if (LanguageTable().ColumnName(i) == QLatin1String("English"))
            english = i;
    ASSERT_GT(english, 0) << "the demo's language table has an English column";
    // Seed customer 1 provides a code that already exists and the key that code must lead to.
    const auto seed = DataMethodsRig::SeedRows(QStringLiteral("Customer")).at(1);
    const QString knownCode = seed.value(QStringLiteral("CustomerCode"));
    const QString knownKey = seed.value(QStringLiteral("CustomerNo"));

    // The same import runs once with the sheet titled in language 0 and once in English. Both must
    // map to the same fields.
    for (int language : {0, english}) {
        SCOPED_TRACE(language == 0 ? "Chinese titles" : "English titles");
        const QString codeTitle = caption(QStringLiteral("CustomerCode"), language);
        const QString nameTitle = caption(QStringLiteral("CustomerName"), language);
        ASSERT_FALSE(codeTitle.isEmpty());
        if (language != 0) {
            // If the English caption equalled language 0's, the second pass would prove nothing
            // about translated titles.
            ASSERT_NE(codeTitle, caption(QStringLiteral("CustomerCode"), 0)) << "a translated title";
        }
        TExcelFileRecorder dialogs;
        dialogs.answer = saveSheet(QStringLiteral("import%1.xlsx").arg(language),
                                   {{codeTitle, nameTitle},
                                    {knownCode, QStringLiteral("改名")},
                                    {QStringLiteral("IMP-%1").arg(language), QStringLiteral("新客户")}});
        ScriptedEditScript().Reset();
        // The scripted edit screen answers the first launch by saving under the known key. The
        // second launch fails with the given message, which must then appear in the report's
        // detail.
        ScriptedEditScript().steps = {Step::Save(knownKey), Step::Save(QStringLiteral("9901"), false,
                                                                       QStringLiteral("【颜色】: 找不到该字段。"))};
        TCountedSearchList &l = list(QStringLiteral("frmCustomer"));
        boxes.clear();
        l.btnImportClick();

        const auto &launches = ScriptedEditScript().launches;
        // One launch per data row. The title row launches nothing.
        ASSERT_EQ(launches.size(), 2u);
        EXPECT_EQ(launches[0].keyText, knownKey) << "a known code updates its record";
        EXPECT_EQ(launches[0].editTypeFlag, 2);
        EXPECT_EQ(launches[1].keyText, QString()) << "an unknown code adds one";
        EXPECT_EQ(launches[1].editTypeFlag, 1);
        for (const TBaseDataEditLaunch &launch : launches) {
            // Import screens save without the user. Foreign fields are not written after the
            // screen opens.
            EXPECT_TRUE(launch.autoSaveAfterShow);
            EXPECT_FALSE(launch.writeForeignFieldAfterOpen);
        }
        EXPECT_TRUE(launches[0].fieldValueList.contains(QStringLiteral("CustomerName=改名")));
        EXPECT_TRUE(launches[0].fieldValueList.contains(QStringLiteral("CustomerCode=") + knownCode));
        EXPECT_TRUE(launches[1].fieldValueList.contains(QStringLiteral("CustomerName=新客户")));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, DialogTypeHint);
        EXPECT_EQ(boxes[0].title, QStringLiteral("【导入】已完成。"));
        // The detail lists each data row by its sheet row number (2 and 3). An empty text means
        // success, and row 3 carries the scripted failure.
        EXPECT_EQ(boxes[0].detail, QStringLiteral("\n(2): \n(3): 【颜色】: 找不到该字段。"));
        // One search after the import, whether or not every row succeeded.
        EXPECT_EQ(l.Searches, 1);
        delete &l;
    }
}

TEST_F(ListCommandsStandIn, ImportRefusesForeignColumnsAndASheetWithoutTheCodeColumn)
{
    // The code field's caption as the module shows it. The "no code column" refusal names it
    // between brackets.
    const QString codeCaption = GetModuleFieldCaption(ctx().Metadata, module(QStringLiteral("frmCustomer")).ModuleNo, 1,
                                                      QStringLiteral("CustomerCode"));
    const struct {
        const char *name;
        QStringList titles;
        QString hint;
    } cases[] = {
        {"a column of no field", {caption(QStringLiteral("CustomerCode"), 0), QStringLiteral("随便")},
         QStringLiteral("系统检测到有部分字段不属于本模块。\n随便")},
        {"no code column", {caption(QStringLiteral("CustomerName"), 0)},
         QStringLiteral("【") + codeCaption + QStringLiteral("】: 找不到该字段。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TExcelFileRecorder dialogs;
        QStringList values;
        // One value per title (v0, v1, …), so the sheet has a full data row under the titles.
        for (int i = 0; i < c.titles.size(); ++i)
            values << QStringLiteral("v%1").arg(i);
        dialogs.answer = saveSheet(QStringLiteral("refused.xlsx"), {c.titles, values});
        ScriptedEditScript().Reset();
        TCountedSearchList &l = list(QStringLiteral("frmCustomer"));
        boxes.clear();
        l.btnImportClick();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, DialogTypeHint);
        EXPECT_EQ(boxes[0].title, c.hint);
        // A refused sheet launches no edit screen and does not search the list again.
        EXPECT_TRUE(ScriptedEditScript().launches.empty());
        EXPECT_EQ(l.Searches, 0);
        delete &l;
    }
}

TEST_F(ListCommandsStandIn, TheSkuListImportsNothingButSearchesAgain)
{
    TCountedSearchList &l = list(QStringLiteral("frmGoodsSKU"));
    // The SKU list's records are edited in the goods module. The import is expected to respect
    // that by adding nothing.
    l.EditInModuleCode = QStringLiteral("frmGoods");
    QStringList titles, values;
    // Uses the SKU module's code field when it is writable and has a caption. Otherwise the first
    // field of table 1 with the value "1" fills the sheet, so there is always a data row to
    // ignore.
    for (const TModuleFieldClass *f : ctx().Metadata.Fields.TableFields(l.MP->ModuleNo, 1))
        if (!f->ReadOnlyFlag && !f->FieldCaption.isEmpty() && f->FieldName == l.MP->PrimaryCodeField) {
            titles << f->FieldCaption;
            values << QStringLiteral("SKU-IMP");
        }
    if (titles.isEmpty()) {
        const TModuleFieldClass *f = ctx().Metadata.Fields.TableFields(l.MP->ModuleNo, 1).at(0);
        titles << f->FieldCaption;
        values << QStringLiteral("1");
    }
    TExcelFileRecorder dialogs;
    dialogs.answer = saveSheet(QStringLiteral("sku.xlsx"), {titles, values});
    l.btnImportClick();
    EXPECT_TRUE(ScriptedEditScript().launches.empty());
    // No question, no report and no edit screen: the only effect is the single search.
    EXPECT_TRUE(boxes.empty()) << "no report";
    EXPECT_EQ(l.Searches, 1);
}

// Adds to the command fixture a list whose rows carry a printing count, and a reader for workbook
// cells.
class ListLabelsStandIn : public ListCommandsStandIn {
protected:
    // Three customers with printing counts 2, 0 and 1 (a column the list adds to its rows),
    // the grid showing code, name and count.
    TCountedSearchList &labelList()
    {
        // The three customers are added anew in each test that calls this. `keys` keeps their keys
        // in the order they were added.
        keys = {addCustomer(QStringLiteral("LBL-A"), QStringLiteral("标签甲")),
                addCustomer(QStringLiteral("LBL-B"), QStringLiteral("标签乙")),
                addCustomer(QStringLiteral("LBL-C"), QStringLiteral("标签丙"))};
        TCountedSearchList &l = list(QStringLiteral("frmCustomer"), QStringLiteral("CustomerNo in (") + keys.join(u',') + u')');
        TClientDataSet loaded;
        // The loaded rows are copied out so the list's dataset can be reopened with one more field
        // and the same rows.
        CopyDataSetWith(*l.dtsBaseData, loaded);
        TFieldDef count;
        count.Name = QStringLiteral("PrintingCount");
        count.DataType = TFieldType::Integer;
        std::vector<TFieldDef> extra{count};
        CopyDataSetKeepAfterOpen(loaded, *l.dtsBaseData, &extra);
        int i = 0;
        for (l.dtsBaseData->First(); !l.dtsBaseData->Eof(); l.dtsBaseData->Next()) {
            l.dtsBaseData->Edit();
            // QList::value gives 2, 0 and 1 for the first three rows, and 0 past the end.
            l.dtsBaseData->FieldByName(QStringLiteral("PrintingCount")).SetAsInteger(QList<int>{2, 0, 1}.value(i++));
            l.dtsBaseData->Post();
        }
        // The first row is current again after filling, which is where the print test expects the
        // list to stay.
        l.dtsBaseData->First();
        // The count column is part of the grid, so the print can find its title and the export can
        // hide it.
        l.dbgDetail->setColumns({MakeGridColumn(QStringLiteral("CustomerCode"), QStringLiteral("编号"), 80),
                                 MakeGridColumn(QStringLiteral("CustomerName"), QStringLiteral("名称"), 120),
                                 MakeGridColumn(QStringLiteral("PrintingCount"), QStringLiteral("打印数量"), 60)});
        return l;
    }
    // Every text cell of the workbook's first sheet, row by row.
    static QStringList sheetTexts(const QString &file)
    {
        QStringList texts;
        // Reads the workbook through openpyxl as JSON. With no sheets, or a file that could not be
        // read, the list is empty, so a later "contains" check simply fails.
        const QJsonArray sheets = OpenpyxlSheets(file);
        if (sheets.isEmpty())
            return texts;
        for (const QJsonValue &cell : sheets.at(0).toObject().value(QStringLiteral("cells")).toArray())
            texts << cell.toObject().value(QStringLiteral("value")).toVariant().toString();
        return texts;
    }
    QStringList keys;
};

TEST_F(ListLabelsStandIn, LabelsArePrintedAsOftenAsTheirCountSays)
{
    TCountedSearchList &l = labelList();
    // The module's printing template: one label row per printed record.
    const QString templateFile = GetPrintingTemplateFileName(ctx(), QStringLiteral("frmCustomer"));
    QDir().mkpath(QFileInfo(templateFile).absolutePath());
    {
        TWorkbook book;
        TWorksheet &sheet = book.AddSheet(QStringLiteral("Sheet1"));
        sheet.SetText(1, 1, QStringLiteral("标签"));
        // The "{2:caption}" placeholder in row 2 is filled from the customer name field, one label
        // row per printed copy.
        sheet.SetText(2, 1, QStringLiteral("{2:") +
                                GetModuleFieldCaption(ctx().Metadata, l.MP->ModuleNo, 1, QStringLiteral("CustomerName")) +
                                u'}');
        WriteXlsxFile(book, templateFile);
    }
    TExcelFileRecorder desktop;
    l.btnPrintClick();
    ASSERT_EQ(desktop.opened.size(), 1) << "the filled workbook goes to the desktop's program";
    QStringList names;
    // The customers' names begin with the heading's text. Keeping texts that start with it, minus
    // the heading itself, leaves only the filled names.
    for (const QString &text : sheetTexts(desktop.opened[0]))
        if (text.startsWith(QStringLiteral("标签")) && text != QStringLiteral("标签"))
            names << text;
    // Counts 2, 0 and 1 give the first name twice, the second not at all and the third once.
    EXPECT_EQ(names, (QStringList{QStringLiteral("标签甲"), QStringLiteral("标签甲"), QStringLiteral("标签丙")}));
    EXPECT_EQ(currentKey(l), keys[0]) << "the list keeps its place";
    EXPECT_TRUE(boxes.empty());

    // All counts zero: nothing printed, the count column's title named.
    for (l.dtsBaseData->First(); !l.dtsBaseData->Eof(); l.dtsBaseData->Next()) {
        l.dtsBaseData->Edit();
        l.dtsBaseData->FieldByName(QStringLiteral("PrintingCount")).SetAsInteger(0);
        l.dtsBaseData->Post();
    }
    desktop.opened.clear();
    l.btnPrintClick();
    EXPECT_TRUE(desktop.opened.isEmpty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, DialogTypeHint);
    EXPECT_EQ(boxes[0].title, QStringLiteral("【打印数量】：不允许为零。"));

    // A list without counts is exported and printed from the workbook.
    boxes.clear();
    // A list whose grid has no printing count column is not printed. The user is told to export
    // instead.
    TCountedSearchList &plainList = list(QStringLiteral("frmCustomer"));
    plainList.btnPrintClick();
    EXPECT_TRUE(desktop.opened.isEmpty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("请先导出到Excel，然后在Excel中打印。"));
}

// Labels are the module's rows too: a finance field's placeholder (the customers' credit
// limit) prints nothing for an employee who may not see finance fields, and the figure on
// every label for one who may.
TEST_F(ListLabelsStandIn, ALabelPrintsAFinanceFieldOnlyForAnEmployeeWhoMaySeeIt)
{
    TCountedSearchList &l = labelList();
    // The credit limit is set only in the list's rows, not on the server, so the printed figure
    // can only come from these rows.
    for (l.dtsBaseData->First(); !l.dtsBaseData->Eof(); l.dtsBaseData->Next()) {
        l.dtsBaseData->Edit();
        l.dtsBaseData->FieldByName(QStringLiteral("CreditAmount")).SetAsFloat(98765);
        l.dtsBaseData->Post();
    }
    l.dtsBaseData->First();
    const QString templateFile = GetPrintingTemplateFileName(ctx(), QStringLiteral("frmCustomer"));
    QDir().mkpath(QFileInfo(templateFile).absolutePath());
    {
        TWorkbook book;
        TWorksheet &sheet = book.AddSheet(QStringLiteral("Sheet1"));
        sheet.SetText(1, 1, QStringLiteral("标签"));
        // Builds the "{2:caption}" placeholder for a field, using the module's caption of that
        // field.
        const auto placeholder = [&](const char *field) {
            return QStringLiteral("{2:") +
                   GetModuleFieldCaption(ctx().Metadata, l.MP->ModuleNo, 1, QLatin1String(field)) + u'}';
        };
        sheet.SetText(2, 1, placeholder("CustomerName"));
        sheet.SetText(2, 2, placeholder("CreditAmount"));
        WriteXlsxFile(book, templateFile);
    }
    // The same template is printed once without and once with the right to see finance fields.
    for (const bool mayView : {false, true}) {
        SCOPED_TRACE(mayView ? "may see finance fields" : "may not see them");
        ctx().State.CanViewFinanceFields = mayView;
        TExcelFileRecorder desktop;
        l.btnPrintClick();
        ASSERT_EQ(desktop.opened.size(), 1);
        const QStringList texts = sheetTexts(desktop.opened[0]);
        EXPECT_EQ(texts.filter(QStringLiteral("标签甲")).size(), 2) << texts.join(u'|').toStdString();
        // Copies 2 + 0 + 1 give three labels, so the figure appears three times when it may be
        // seen and never otherwise.
        EXPECT_EQ(texts.filter(QStringLiteral("98765")).size(), mayView ? 3 : 0) << texts.join(u'|').toStdString();
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ListLabelsStandIn, TheExportLeavesThePrintingCountOutAndShowsItAgain)
{
    TCountedSearchList &l = labelList();
    // The count column is found by its field name. A negative index would mean labelList did not
    // add it.
    const int countColumn = l.dbgDetail->findColumn(QStringLiteral("PrintingCount"));
    ASSERT_GE(countColumn, 0);
    TExcelFileRecorder dialogs;
    dialogs.answer = files.filePath(QStringLiteral("export.xlsx"));
    l.btnExportClick();
    ASSERT_TRUE(QFile::exists(dialogs.answer));
    const QStringList texts = sheetTexts(dialogs.answer);
    EXPECT_TRUE(texts.contains(QStringLiteral("名称")));
    EXPECT_TRUE(texts.contains(QStringLiteral("标签乙")));
    // The data and the other titles are exported, but the count column's title is not.
    EXPECT_FALSE(texts.contains(QStringLiteral("打印数量")));
    // The column is hidden only for the export and is visible again afterwards.
    EXPECT_TRUE(l.dbgDetail->column(countColumn).visible);

    // A workbook that cannot be written: the column is shown again all the same.
    dialogs.answer = files.filePath(QStringLiteral("no/such/folder/export.xlsx"));
    l.btnExportClick();
    EXPECT_FALSE(QFile::exists(dialogs.answer));
    EXPECT_TRUE(l.dbgDetail->column(countColumn).visible);
}

// No spreadsheet program on the computer: the desktop opens nothing, so the export and the
// filled printing template each say in a floating message where the file was written.
TEST_F(ListLabelsStandIn, WithoutASpreadsheetProgramTheExportAndThePrintSayWhereTheFileIs)
{
    TCountedSearchList &l = labelList();
    const QString templateFile = GetPrintingTemplateFileName(ctx(), QStringLiteral("frmCustomer"));
    QDir().mkpath(QFileInfo(templateFile).absolutePath());
    {
        TWorkbook book;
        TWorksheet &sheet = book.AddSheet(QStringLiteral("Sheet1"));
        sheet.SetText(1, 1, QStringLiteral("标签"));
        WriteXlsxFile(book, templateFile);
    }
    TExcelFileRecorder dialogs;
    QStringList refused;
    // The handler records each file the program asks the desktop to open and reports failure, as
    // when no spreadsheet program is installed.
    SetShellOpenHandler([&refused](const QString &file) {
        refused << file;
        return false;
    });
    dialogs.answer = files.filePath(QStringLiteral("export.xlsx"));
    floats.clear();
    l.btnExportClick();
    ASSERT_TRUE(QFile::exists(dialogs.answer));
    ASSERT_EQ(refused, QStringList{dialogs.answer});
    // The floating message gives the exported file in native separators.
    EXPECT_EQ(floats, QStringList{QStringLiteral("文件已写入：\r\n") + QDir::toNativeSeparators(dialogs.answer)});

    refused.clear();
    floats.clear();
    l.btnPrintClick();
    ASSERT_EQ(refused.size(), 1);
    // The printed file is the filled template the program wrote. The message gives its absolute
    // path.
    ASSERT_TRUE(QFile::exists(refused[0]));
    EXPECT_EQ(floats, QStringList{QStringLiteral("文件已写入：\r\n") +
                                  QDir::toNativeSeparators(QFileInfo(refused[0]).absoluteFilePath())});
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ListCommandsStandIn, TheSkuListAddsEditsAndDeletesInTheGoods)
{
    TCountedSearchList &l = list(QStringLiteral("frmGoodsSKU"));
    l.EditInModuleCode = QStringLiteral("frmGoods");
    ASSERT_FALSE(l.dtsBaseData->IsEmpty());
    // The first primary key field of an SKU row is its goods number, which the goods edit screen
    // must be opened with.
    const QString goodsNo = l.dtsBaseData->FieldByName(l.MP->FirstPrimaryKeyField).AsString();
    ASSERT_FALSE(goodsNo.isEmpty());
    const QString redirect = QStringLiteral("【") + TranslateText(module(QStringLiteral("frmGoods")).ModuleName) +
                             QStringLiteral("】：\n请在此模块中操作。");

    // Adding is not done here: a redirect box, no edit screen, and the goods list is opened
    // instead.
    l.btnAddClick();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, redirect);
    EXPECT_TRUE(ScriptedEditScript().launches.empty());
    EXPECT_TRUE(ctx().Forms->FindFormByName(QStringLiteral("frmGoods"))) << "the goods list opens";

    // Editing and deleting both open the row's goods in the goods' edit screen.
    for (const char *command : {"edit", "delete"}) {
        SCOPED_TRACE(command);
        boxes.clear();
        ScriptedEditScript().Reset();
        ScriptedEditScript().steps = {Step::Save(goodsNo)};
        // Reset per command, so each one must search exactly once by itself.
        l.Searches = 0;
        if (QLatin1String(command) == QLatin1String("edit"))
            l.btnEditClick();
        else
            l.btnDeleteClick();
        // Delete asks no question here. It redirects just as edit does.
        ASSERT_EQ(boxes.size(), 1u) << "no question";
        EXPECT_EQ(boxes[0].title, redirect);
        ASSERT_EQ(ScriptedEditScript().launches.size(), 1u);
        EXPECT_EQ(ScriptedEditScript().shownBy, QStringList{QStringLiteral("frmGoodsEdit")});
        EXPECT_EQ(ScriptedEditScript().launches[0].keyText, goodsNo);
        // Both commands open the goods record for editing (mode 2) through the goods' own edit
        // screen.
        EXPECT_EQ(ScriptedEditScript().launches[0].editTypeFlag, 2);
        EXPECT_EQ(l.Searches, 1);
    }
}

TEST_F(ListCommandsStandIn, AHiddenOrDisabledButtonRunsNothingAndSelectKeepsTheChosenKey)
{
    TCountedSearchList &l = list(QStringLiteral("frmCustomer"));
    ASSERT_TRUE(locate(l, usedCustomer()));
    // Each of the six buttons is paired with its click handler, so one loop can test the gate of
    // each.
    const struct {
        const char *name;
        TButton *button;
        std::function<void()> click;
    } cases[] = {
        {"add", l.btnAdd, [&] { l.btnAddClick(); }},
        {"delete", l.btnDelete, [&] { l.btnDeleteClick(); }},
        {"import", l.btnImport, [&] { l.btnImportClick(); }},
        {"export", l.btnExport, [&] { l.btnExportClick(); }},
        {"print", l.btnPrint, [&] { l.btnPrintClick(); }},
        {"select", l.btnSelect, [&] { l.btnSelectClick(); }},
    };
    TExcelFileRecorder dialogs;
    for (const auto &c : cases) {
        for (bool hidden : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (hidden ? " hidden" : " disabled"));
            // `hidden` true gives an invisible but enabled button, false a visible but disabled
            // one. Either state alone must stop the command.
            c.button->setVisible(!hidden);
            c.button->setEnabled(hidden);
            boxes.clear();
            ScriptedEditScript().Reset();
            c.click();
            EXPECT_TRUE(boxes.empty());
            // No file dialog was proposed, which covers import and export.
            EXPECT_TRUE(dialogs.proposals.isEmpty());
            EXPECT_TRUE(ScriptedEditScript().launches.empty());
            EXPECT_FALSE(l.IsSelected);
            // The button is restored before the next case, so the next command finds its own
            // button in the normal state.
            c.button->setVisible(true);
            c.button->setEnabled(true);
        }
    }

    // With every button back to normal, select marks the list as selected and remembers the
    // current row's key, which is still the used customer.
    l.btnSelectClick();
    EXPECT_TRUE(l.IsSelected);
    EXPECT_EQ(l.LastSelected_KeyFieldValue, usedCustomer());
}

} // namespace

namespace {

TEST_F(ListCommandsStandIn, TheBinOpensFromTheListAndItsRestoreReachesTheLauncherAndTheList)
{
    const QString key = addCustomer(QStringLiteral("BIN-1"), QStringLiteral("回收再用"));
    TCountedSearchList &l = list(QStringLiteral("frmCustomer"));
    TButton *restore = nullptr;
    ASSERT_NO_FATAL_FAILURE(deleteIntoBinAndOpenIt(l, key, restore));
    QWidget *bin = DataRecycleBinForm();
    ASSERT_TRUE(bin->isVisible());
    ASSERT_TRUE(restore->isEnabled()) << "the administrator may add customers";

    ScriptedEditScript().Reset();
    // The scripted screen answers the restore by saving under key 777.
    ScriptedEditScript().steps = {Step::Save(QStringLiteral("777"))};
    l.Searches = 0;
    // CallOnClick reports whether the button had a click handler to run.
    ASSERT_TRUE(CallOnClick(restore));
    ASSERT_EQ(ScriptedEditScript().launches.size(), 1u);
    const TBaseDataEditLaunch &launch = ScriptedEditScript().launches[0];
    EXPECT_EQ(ScriptedEditScript().shownBy, QStringList{QStringLiteral("frmCustomerEdit")});
    EXPECT_EQ(launch.editTypeFlag, 1) << "a restored record is a new record";
    EXPECT_TRUE(launch.keyText.isEmpty());
    // The restore hands the deleted row's values to a new record but never its old key.
    EXPECT_TRUE(launch.fieldValueList.contains(QStringLiteral("CustomerName=回收再用")));
    for (const QString &line : launch.fieldValueList)
        EXPECT_FALSE(line.startsWith(QStringLiteral("CustomerNo="))) << "the old key never comes back";
    // After a successful restore the bin hides, the list is searched once, and the bin file no
    // longer loads.
    EXPECT_FALSE(bin->isVisible());
    EXPECT_EQ(l.Searches, 1) << "the list, found by its name, searches again";
    TClientDataSet rest;
    EXPECT_FALSE(LoadDataRecycleBin(ctx().Call.UserDatabaseCode, module(QStringLiteral("frmCustomer")), 1, rest))
        << "the row left the bin";
}

// Two account sets on one stand-in, used one after the other on this computer: a customer
// deleted in the first is in the first's bin only; the second's bin is empty and offers
// nothing to restore, and a bin file of the older layout (no account set in its path) is
// shown in neither and left where it is. Back in the first, its bin still holds the row.
TEST_F(ListCommandsStandIn, EachAccountSetKeepsItsOwnRecycleBin)
{
    // The account set the fixture logged into. Its code is compared with the second's and checked
    // again at the end.
    const qint64 first = ctx().Call.UserDatabaseCode;
    const TModuleClass &customers = module(QStringLiteral("frmCustomer"));
    // A bin as an older program left it, straight in the backup folder.
    const QString oldLayout = QDir(DataFolders().DataBackupFolder).filePath(QStringLiteral("frmCustomer_1.dataset"));
    {
        TClientDataSet old;
        CallInterfaceGetModuleTableData(ctx().Call, old, customers.ModuleNo, QStringLiteral("CustomerNo=1"));
        ASSERT_EQ(old.RecordCount(), 1);
        old.SaveToFile(oldLayout);
    }
    // The file's bytes are kept so the end of the test can show the file was not rewritten. They
    // are empty if it could not be opened.
    const QByteArray oldBytes = [&] {
        QFile f(oldLayout);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    const QString key = addCustomer(QStringLiteral("SET-A-1"), QStringLiteral("甲账套的客户"));
    TCountedSearchList &l = list(QStringLiteral("frmCustomer"));
    TButton *restore = nullptr;
    ASSERT_NO_FATAL_FAILURE(deleteIntoBinAndOpenIt(l, key, restore));
    // The bin screen shows only this account set's file, so the one deleted customer is its only
    // row.
    TClientDataSet *shown = GridDataSet(DataRecycleBinMasterGrid(DataRecycleBinForm()));
    ASSERT_TRUE(shown && shown->Active());
    EXPECT_EQ(shown->RecordCount(), 1) << "the older file is not this account set's";
    EXPECT_EQ(shown->FieldByName(QStringLiteral("CustomerName")).AsString(), QStringLiteral("甲账套的客户"));
    // The bin is hidden so the next click in the second account set can be checked for not showing
    // it.
    DataRecycleBinForm()->hide();

    // The second account set of the same stand-in, opened as the account-set dialog opens it.
    bool color = false, size = false, shelf = false;
    // An empty string means success for each of these server calls. The three flags are filled by
    // the check and not used.
    ASSERT_EQ(CallServerCreateUserDatabase(ctx().Call, QStringLiteral("second"), QStringLiteral("pw2"),
                                           QStringLiteral("乙公司"), QString(), QString(), false, false, false),
              QString());
    ASSERT_EQ(CallServerCheckDatabase(ctx().Call, QStringLiteral("second"), QStringLiteral("pw2"), color, size, shelf),
              QString());
    // Its first employee, without a password, logs in as the log-in dialog logs him in.
    ASSERT_EQ(CallServerLogIn(ctx().Call, 1, QString()), QString());
    const qint64 second = ctx().Call.UserDatabaseCode;
    ASSERT_GT(second, 0);
    // Logging in must change UserDatabaseCode. Otherwise both account sets would share one bin
    // name.
    ASSERT_NE(second, first);
    floats.clear();
    QAction item;
    SetHelpContext(&item, customers.ModuleNo);
    // The second account set has no bin file, so the click shows "no data" as a floating message
    // and keeps the bin hidden.
    l.btnRecycleBinClick(&item);
    EXPECT_EQ(floats, QStringList{QStringLiteral("没有数据。")});
    EXPECT_FALSE(DataRecycleBinForm()->isVisible());
    TClientDataSet none;
    EXPECT_FALSE(LoadDataRecycleBin(second, customers, DataRecycleBinMasterFile, none));
    // The two account sets' file names for table 1 differ, which is what keeps the bins apart.
    EXPECT_NE(GetDataRecycleBinFileName(first, customers, 1), GetDataRecycleBinFileName(second, customers, 1));

    // Back in the first.
    ASSERT_EQ(CallServerCheckDatabase(ctx().Call, QStringLiteral("demo"), QStringLiteral("907"), color, size, shelf),
              QString());
    ASSERT_EQ(CallServerLogIn(ctx().Call, 1, QStringLiteral("admin")), QString());
    // Checking the first account set again and logging in as its employee 1 restores the first
    // code.
    ASSERT_EQ(ctx().Call.UserDatabaseCode, first);
    TClientDataSet kept;
    ASSERT_TRUE(LoadDataRecycleBin(first, customers, DataRecycleBinMasterFile, kept));
    EXPECT_EQ(kept.RecordCount(), 1);
    QFile old(oldLayout);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // The older file still has the same bytes. It is then removed so later tests do not see it.
    EXPECT_EQ(old.readAll(), oldBytes) << "the older file is left alone";
    old.close();
    QFile::remove(oldLayout);
}

// With the program's own edit screen, an import and a restore from the bin save on the
// stand-in by themselves: a known code updates its record, an unknown one and a restored row
// become new records under keys the stand-in gives them.
TEST_F(ListCommandsStandIn, ImportAndRestoreSaveThroughTheRealEditScreen)
{
    // Registering the program's own edit class under its name replaces the scripted screen for
    // customers. It is registered with TfrmBase as its base class.
    ctx().FormFactory->RegisterClass(
        QStringLiteral("TfrmBaseDataEdit"),
        [](TAppContext &context, const QString &name) -> TModuleForm * { return new TfrmBaseDataEdit(context, name); },
        {QStringLiteral("TfrmBase")});
    const auto seed = DataMethodsRig::SeedRows(QStringLiteral("Customer")).at(1);
    const QString knownCode = seed.value(QStringLiteral("CustomerCode"));
    const QString knownKey = seed.value(QStringLiteral("CustomerNo"));
    TExcelFileRecorder dialogs;
    // The same sheet layout as the scripted import, but here the rows are saved on the server by
    // the real screen.
    dialogs.answer = saveSheet(QStringLiteral("importreal.xlsx"),
                               {{caption(QStringLiteral("CustomerCode"), 0), caption(QStringLiteral("CustomerName"), 0)},
                                {knownCode, QStringLiteral("改过名的客户")},
                                {QStringLiteral("IMP-R"), QStringLiteral("导入的新客户")}});
    TCountedSearchList &l = list(QStringLiteral("frmCustomer"));
    boxes.clear();
    l.btnImportClick();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().title, QStringLiteral("【导入】已完成。"));
    // The known code kept its key and now has the new name. The new code got a positive key from
    // the server.
    EXPECT_EQ(serverRows(QStringLiteral("frmCustomer"),
                         QStringLiteral("CustomerNo=%1 and CustomerName='改过名的客户'").arg(knownKey)),
              1);
    TClientDataSet added;
    CallInterfaceGetModuleTableData(ctx().Call, added, l.MP->ModuleNo, QStringLiteral("CustomerCode='IMP-R'"));
    ASSERT_EQ(added.RecordCount(), 1);
    EXPECT_EQ(added.FieldByName(QStringLiteral("CustomerName")).AsString(), QStringLiteral("导入的新客户"));
    EXPECT_GT(added.FieldByName(QStringLiteral("CustomerNo")).AsInteger(), 0);

    const QString key = addCustomer(QStringLiteral("BIN-R"), QStringLiteral("回收后还原"));
    // The list is searched so it holds the customer added just before, which the delete then
    // locates.
    l.procSearch();
    boxes.clear();
    TButton *restore = nullptr;
    ASSERT_NO_FATAL_FAILURE(deleteIntoBinAndOpenIt(l, key, restore));
    ASSERT_TRUE(restore->isEnabled());
    // A restored record is shown for the user to save.
    QString restoredCaption;
    // A restore opens the edit screen without auto-saving. This handler records the caption and
    // presses the visible save button. It returns false for anything else, including auto-saving
    // import screens.
    driver.On([&](QWidget *w) {
        auto *edit = w->findChild<TfrmBaseDataEdit *>();
        if (!edit || edit->AutoSaveAfterShow || !edit->btnSave || !edit->btnSave->isVisible())
            return false;
        restoredCaption = edit->windowTitle();
        edit->btnSave->click();
        return true;
    });
    ASSERT_TRUE(CallOnClick(restore));
    EXPECT_EQ(restoredCaption, QStringLiteral("新增【客户】"));
    TClientDataSet restored;
    CallInterfaceGetModuleTableData(ctx().Call, restored, l.MP->ModuleNo, QStringLiteral("CustomerName='回收后还原'"));
    ASSERT_EQ(restored.RecordCount(), 1);
    // The restored row is a new record, so its key differs from the deleted one. The list,
    // searched again after the restore, can locate it.
    EXPECT_NE(restored.FieldByName(QStringLiteral("CustomerNo")).AsString(), key) << "a new record, a new key";
    EXPECT_TRUE(locate(l, restored.FieldByName(QStringLiteral("CustomerNo")).AsString())) << "the list shows it";
}

// A restored record comes back as it went into the bin: its references (the category and the
// salesperson, kept as keys) and its plain values are saved again, not only its name. The
// values are the demo's: category 3 is "华东批发", employee 5 is "刘洋".
TEST_F(ListCommandsStandIn, ARestoredRecordKeepsItsReferencesAndValues)
{
    ctx().FormFactory->RegisterClass(
        QStringLiteral("TfrmBaseDataEdit"),
        [](TAppContext &context, const QString &name) -> TModuleForm * { return new TfrmBaseDataEdit(context, name); },
        {QStringLiteral("TfrmBase")});
    const int no = module(QStringLiteral("frmCustomer")).ModuleNo;
    QString key;
    {
        // The record is built with its references and plain values so the restore has more than a
        // name to bring back.
        TClientDataSet row;
        CallInterfaceGetModuleTableData(ctx().Call, row, no, QStringLiteral("0=1"));
        row.Append();
        row.FieldByName(QStringLiteral("CustomerCode")).SetAsString(QStringLiteral("BIN-K"));
        row.FieldByName(QStringLiteral("CustomerName")).SetAsString(QStringLiteral("带类别的客户"));
        row.FieldByName(QStringLiteral("CustomerTypeNo")).SetAsString(QStringLiteral("3"));
        row.FieldByName(QStringLiteral("SalesPersonNo")).SetAsString(QStringLiteral("5"));
        row.FieldByName(QStringLiteral("ContactPerson")).SetAsString(QStringLiteral("钱坤"));
        row.FieldByName(QStringLiteral("CreditDays")).SetAsString(QStringLiteral("15"));
        row.Post();
        QString other;
        // `key` is the server's key for the record, which the bin delete then needs.
        ASSERT_EQ(CallSaveBaseData(ctx().Call, no, TPacketVariant(), row, key, other), 0);
    }
    TCountedSearchList &l = list(QStringLiteral("frmCustomer"));
    l.procSearch();
    TButton *restore = nullptr;
    ASSERT_NO_FATAL_FAILURE(deleteIntoBinAndOpenIt(l, key, restore));
    ASSERT_TRUE(restore->isEnabled());
    // The restore's edit screen waits for the user, so this handler presses save.
    driver.On([&](QWidget *w) {
        auto *edit = w->findChild<TfrmBaseDataEdit *>();
        if (!edit || edit->AutoSaveAfterShow || !edit->btnSave || !edit->btnSave->isVisible())
            return false;
        edit->btnSave->click();
        return true;
    });
    ASSERT_TRUE(CallOnClick(restore));
    TClientDataSet restored;
    // The record is found by its code, since a restore gives it a new key.
    CallInterfaceGetModuleTableData(ctx().Call, restored, no, QStringLiteral("CustomerCode='BIN-K'"));
    ASSERT_EQ(restored.RecordCount(), 1);
    const struct {
        const char *field, *value;
    } kept[] = {{"CustomerName", "带类别的客户"}, {"CustomerTypeNo", "3"}, {"SalesPersonNo", "5"},
                {"ContactPerson", "钱坤"},       {"CreditDays", "15"}};
    // Each field is compared as text with the value it had before deletion.
    for (const auto &k : kept)
        EXPECT_EQ(restored.FieldByName(QString::fromLatin1(k.field)).AsString(), QString::fromUtf8(k.value)) << k.field;
}

TEST_F(ListCommandsStandIn, TheAccountAndEmployeeButtonsOpenTheirScreensForTheRow)
{
    TCountedSearchList &accounts = list(QStringLiteral("frmAccount"));
    ASSERT_FALSE(accounts.dtsBaseData->IsEmpty());
    // The command opens the screen named by the button's help keyword, so the keyword is set
    // first.
    SetHelpKeyword(accounts.btnfrmInitializeAccountAmountOrder, QStringLiteral("frmInitializeAccountAmountOrder"));
    accounts.btnfrmInitializeAccountAmountOrderClick();
    EXPECT_TRUE(ctx().Forms->FindFormByName(QStringLiteral("frmInitializeAccountAmountOrder")));

    TCountedSearchList &employees = list(QStringLiteral("frmEmployee"));
    // An ordinary employee row is located. Its key must reach the rights screen.
    ASSERT_TRUE(employees.dtsBaseData->Locate(QStringLiteral("SystemFlag"), false));
    const QString key = currentKey(employees);
    employees.btnfrmEmployeeModuleOperationRightClick();
    // In this program the rights screen is a placeholder that keeps the key value it was opened
    // with.
    auto *rights = qobject_cast<TfrmPlaceholderScreen *>(
        ctx().Forms->FindFormByName(QStringLiteral("frmEmployeeModuleOperationRight")));
    ASSERT_TRUE(rights) << "the rights screen opens (a placeholder in this test's program)";
    EXPECT_EQ(rights->LastKeyValue, key);
}

// The commands that call later screens, over a small registry without a server.
class ListSeamCommandsTest : public TWithApp, public ::testing::Test {
protected:
    // No server: the metadata holds just the four modules this test needs. The list screens are
    // the counting ones, and their rows are added by hand.
    void SetUp() override
    {
        env = std::make_unique<TShellTestContext>();
        TModuleMetadata &md = env->context.Metadata;
        using MetadataFixture::addModule;
        // The base data modules use one primary key field, which is both their key and their first
        // key.
        const auto baseData = [&](int no, const QString &code, const QString &key) {
            addModule(md, no, code, QStringLiteral("BaseData"), [&](TModuleClass &m) {
                m.PrimaryKeyField = key;
                m.FirstPrimaryKeyField = key;
            });
        };
        baseData(17001, QStringLiteral("frmGoods"), QStringLiteral("GoodsNo"));
        baseData(17002, QStringLiteral("frmSelfMadeMaterial"), QStringLiteral("MaterialNo"));
        baseData(17003, QStringLiteral("frmCustomer"), QStringLiteral("CustomerNo"));
        addModule(md, 27001, QStringLiteral("frmSalePlanOrder"), QStringLiteral("Order"));
        RegisterCountedSearchList(*ctx().FormFactory);
        // The seams are copied here and put back in TearDown, so the lambdas installed by a test
        // do not outlive it.
        saved = BaseDataListSeams();
    }
    void TearDown() override
    {
        BaseDataListSeams() = saved;
        env.reset();
    }
    TAppContext &ctx() { return env->context; }
    // Each list has an integer key column and a Name column of width 20. Each row is named "N"
    // plus its key, and the first row is current.
    TCountedSearchList &makeList(const QString &code, const char *keyField, std::initializer_list<int> keys)
    {
        TModuleForm *made = nullptr;
        EXPECT_TRUE(ctx().Forms->CreateModuleForm(made, code));
        auto *l = dynamic_cast<TCountedSearchList *>(made);
        // The field definitions given here replace the columns that a server load would have
        // supplied.
        SetUpListParts(*l, *ctx().Metadata.Modules.GetModuleByCode(code),
                       {{keyField, TFieldType::Integer}, {"Name", TFieldType::WideString, 20}});
        for (int key : keys)
            addRow(*l->dtsBaseData, {key, QStringLiteral("N%1").arg(key)});
        l->dtsBaseData->First();
        return *l;
    }

    std::unique_ptr<TShellTestContext> env;
    TBaseDataListSeams saved;
};

TEST_F(ListSeamCommandsTest, StructureColourSizeAndSalePlanGoThroughTheirScreensWithTheRow)
{
    QStringList calls;
    // Without the later screens nothing happens (the list hides their buttons).
    TCountedSearchList &goods = makeList(QStringLiteral("frmGoods"), "GoodsNo", {12});
    TCountedSearchList &material = makeList(QStringLiteral("frmSelfMadeMaterial"), "MaterialNo", {5});
    TCountedSearchList &customers = makeList(QStringLiteral("frmCustomer"), "CustomerNo", {0, 8});
    // The tag is the sale plan order module's number, which the command uses to find the order
    // module.
    SetTag(customers.btnAddSalePlanOrder, 27001);
    // These calls come before any seam is set. With no later screens they must add nothing to
    // `calls`.
    goods.btnStructureClick();
    material.btnStructureClick();
    goods.btnColorSizeGroupClick();
    customers.Create_SalePlanOrder_AndSetCustomer();

    TBaseDataListSeams &seams = BaseDataListSeams();
    seams.ShowGoodsComponentTree = [&](TAppContext &, int goodsNo) { calls << QStringLiteral("goods tree %1").arg(goodsNo); };
    seams.ShowMaterialComponentTree = [&](TAppContext &, const TModuleClass &m, int no) {
        calls << QStringLiteral("material tree %1 %2").arg(m.ModuleCode).arg(no);
    };
    seams.ShowColorSizeQuantityOfRecord = [&](TfrmBaseData &list, const QString &field) {
        calls << QStringLiteral("matrix %1 %2").arg(list.MP->ModuleCode, field);
    };
    seams.StartOrderForCustomer = [&](TAppContext &, const TModuleClass &order, TClientDataSet &row) {
        calls << QStringLiteral("order %1 for %2").arg(order.ModuleCode, row.FieldByName(QStringLiteral("CustomerNo")).AsString());
    };
    goods.btnStructureClick();
    material.btnStructureClick();
    goods.dbgDetail->setColumns({MakeGridColumn(QStringLiteral("GoodsNo"), QStringLiteral("No"), 40),
                                 MakeGridColumn(QStringLiteral("Name"), QStringLiteral("Name"), 80)});
    // The current grid column is Name (index 1), so the colour and size screen is asked for the
    // Name field.
    goods.dbgDetail->setCurrentIndex(goods.dbgDetail->model()->index(0, 1));
    goods.btnColorSizeGroupClick();
    // Customer key 0 starts no order. After Next, customer 8 does.
    customers.Create_SalePlanOrder_AndSetCustomer(); // customer 0: no order
    customers.dtsBaseData->Next();
    customers.Create_SalePlanOrder_AndSetCustomer();
    // A hidden button runs nothing even with its screen there.
    goods.btnStructure->setVisible(false);
    goods.btnStructureClick();

    // Exactly four calls, in order: both structures, the matrix and one order.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("goods tree 12"), QStringLiteral("material tree frmSelfMadeMaterial 5"),
                                  QStringLiteral("matrix frmGoods Name"), QStringLiteral("order frmSalePlanOrder for 8")}));
}

} // namespace

namespace {

TEST_F(ListCommandsStandIn, AUniqueCodeOpensOnlyWhenTheServerSaysNothingUsesIt)
{
    TCountedSearchList &l = list(QStringLiteral("frmGoodsUniqueCode"));
    ASSERT_FALSE(l.dtsBaseData->IsEmpty());
    const QString code = currentKey(l);
    ASSERT_FALSE(code.isEmpty());
    // The network hint number from start-up. Its text is what the unreachable case must show.
    const int networkHint = ctx().Call.NetworkConnectionErrorHintNo;
    const struct {
        const char *name;
        bool unreachable;
        bool opens;
    } cases[] = {
        {"unused", false, true},
        // No answer is no "unused": the hint of the result is shown and nothing opens.
        {"server unreachable", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedEditScript().Reset();
        boxes.clear();
        // Sending "drop" twice leaves the edit's usage check without an answer from the server.
        if (c.unreachable) {
            server->Command(QStringLiteral("drop"));
            server->Command(QStringLiteral("drop"));
        }
        l.btnEditClick();
        // The code opens only when the check succeeds, and then with the code as its key. No
        // answer means a hint box and no edit screen.
        EXPECT_EQ(ScriptedEditScript().launches.size(), c.opens ? 1u : 0u);
        if (c.opens) {
            EXPECT_EQ(ScriptedEditScript().launches[0].keyText, code);
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes.back().kind, DialogTypeHint);
            EXPECT_EQ(boxes.back().title, GetInterfaceHintText(ctx().Call, networkHint));
        }
    }
}

} // namespace
