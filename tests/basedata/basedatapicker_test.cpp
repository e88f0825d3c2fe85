// The base-data picker over the demo account set on the real stand-in: the selection form
// kept hidden as "<code>_63" and shown in a modal dialog at 90 % of the work area, the key
// text (two fields joined by a comma), the copy of the checked rows or of the current row
// and the recent-selection file each writes (a new file renamed over the old one), a nested
// selection of the same module on a temporary form, the mouse put back, the plain button
// edit that a cancel empties, the floating list at 25 and 26 rows and its clicks, the grid
// column's button, the parent-order choice through the report screen's seam, and every
// seam the picker fills, each used through the program's own control or handler.
#include "tests/basedata/basedatalisttesting.h"

#include "basedata/basedatamodulekinds.h"
#include "basedata/basedatapicker.h"
#include "foundation/fieldfunctions.h"
#include "foundation/objectpool.h"
#include "foundation/recorditeration.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/controlhelpers.h"
#include "metadata/core/featureswitches.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/core/modulefieldregistry.h"
#include "metadata/core/moduletypes.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/dbbuttonedit.h"
#include "platform/widgets/dbgrideh.h"
#include "server/accountsetcalls.h"
#include "server/servercallcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/fieldcontrols/fieldcontrolseams.h"
#include "shell/fieldcontrols/modulefieldcontrols.h"
#include "shell/grids/modulegrid.h"
#include "shell/map/basemap.h"
#include "shell/popups/popupbuttonlist.h"
#include "shell/popups/popupwindows.h"
#include "shell/rights/rightseditordata.h"
#include "shell/search/fieldcontrolroutines.h"
#include "shell/smalldialogs/selectitemform.h"
#include "tests/platformwidgets/screenshottesting.h"
#include "tests/support/sqlitefile.h"

#include <QCursor>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStackedWidget>
#include <QWindow>
#include <deque>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<const TModuleClass *> ModulesOf(TAppContext &context)
{
    std::vector<const TModuleClass *> modules;
    for (const auto &m : context.Metadata.Modules.Items())
        modules.push_back(m.get());
    return modules;
}

// What the test does in one selection dialog once the list inside shows its select bar.
using TSelectionStep = std::function<void(QDialog &dialog, TfrmBaseData &list)>;

void Cancel(TfrmBaseData &list)
{
    // The screen's own exit button: the dialog closes with it.
    list.btnExit->click();
}

QStringList Lines(const TStringList &list)
{
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i)
        lines << list.Strings(i);
    return lines;
}

// Counts the native windows that are shown while it lives.
class TWindowShowSpy final : public QObject {
public:
    TWindowShowSpy() { QCoreApplication::instance()->installEventFilter(this); }
    ~TWindowShowSpy() override { QCoreApplication::instance()->removeEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QWindow *>(watched))
            ++Count;
        return false;
    }
};

class BaseDataPicker : public TBaseDataListFixture<1366> {
protected:
    void SetUp() override
    {
        TBaseDataListFixture<1366>::SetUp();
        InstallPopupWindows();
        // Every selection dialog takes the next step; the list's select bar shows once its
        // after-show step has run.
        driver.On([this](QWidget *w) {
            auto *dialog = qobject_cast<QDialog *>(w);
            auto *list = dialog ? dialog->findChild<TfrmBaseData *>() : nullptr;
            // (A dialog of a later selection may take the address of an earlier one: the mark
            // rides on the dialog itself.)
            if (!list || !list->btnSelect || !list->btnSelect->isVisible() || dialog->property("pickerTestServed").toBool())
                return false;
            dialog->setProperty("pickerTestServed", true);
            dialogs << QPointer<QDialog>(dialog);
            if (steps.empty()) {
                ADD_FAILURE() << "an unexpected selection dialog";
                dialog->reject();
                return true;
            }
            TSelectionStep step = std::move(steps.front());
            steps.pop_front();
            step(*dialog, *list);
            return true;
        });
    }
    void TearDown() override
    {
        EXPECT_TRUE(steps.empty()) << "a selection that never showed";
        if (TfrmPopupButtonList *popup = ExistingPopupButtonListForm())
            popup->hide();
        FreePopupButtonListForm();
        UninstallPopupWindows();
        SelectBaseDataKeyHook() = nullptr;
        BaseFormServices().SelectBaseDataToDataSet = nullptr;
        ModuleFieldControlSeams().ButtonEditSelectData = nullptr;
        ReportSelectSeams() = TReportSelectSeams();
        TBaseDataListFixture<1366>::TearDown();
    }

    void Then(TSelectionStep step) { steps.push_back(std::move(step)); }

    TfrmBaseData *SelectForm(const QString &code)
    {
        return qobject_cast<TfrmBaseData *>(ctx().Forms->FindFormByName(SelectFormName(code)));
    }

    // A two-field key module of the demo, when it has one.
    const TModuleClass *TwoKeyModule()
    {
        for (const TModuleClass *m : ModulesOf(ctx()))
            if (IsBaseDataModule(*m) && m->PrimaryKeyFieldIsMulti && m->PrimaryKeyField.split(u',').size() == 2 &&
                !IsSystemModuleNo(m->ModuleNo))
                return m;
        return nullptr;
    }

    // A plain button edit on a shown list screen whose field refers to the module.
    TButtonEdit *ReferenceEdit(TfrmBaseData *host, const TModuleClass &referenced)
    {
        auto field = std::make_unique<TModuleFieldClass>();
        field->FieldName = QStringLiteral("PickerTestName");
        field->RefModuleNo = referenced.ModuleNo;
        field->ControlTypeCode = QStringLiteral("PopUpBox");
        TModuleFieldClass *raw = field.get();
        ownedFields.push_back(std::move(field));
        TButtonEdit *edit = CreateButtonEdit(host, host, 0, 0, 200, 24, QVariant(), QStringLiteral("edtPickerTest"),
                                             QString(), QString(), QString(), TKeyEvent(), TNotifyEvent());
        SetHelpContextObject(edit, raw);
        return edit;
    }

    std::deque<TSelectionStep> steps;
    QList<QPointer<QDialog>> dialogs;
    std::vector<std::unique_ptr<TModuleFieldClass>> ownedFields;
};

} // namespace

// The geometry of a selection form: 90 % of the work area by integer division, centred in it
// (the halves rounded down).
TEST(BaseDataPickerGeometry, NinetyPercentOfTheWorkAreaCentred)
{
    const struct {
        QRect area;
        QRect expected;
    } cases[] = {
        {QRect(0, 0, 1366, 768), QRect(68, 38, 1229, 691)},
        {QRect(0, 0, 1920, 1040), QRect(96, 52, 1728, 936)},
        {QRect(0, 40, 1000, 700), QRect(50, 75, 900, 630)},
        {QRect(0, 0, 9, 19), QRect(0, 1, 8, 17)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SelectFormGeometry(c.area), c.expected) << c.area.width() << "x" << c.area.height();
}

// The selection form is the module's second screen, named "<code>_63", set up hidden (its rows
// loaded, select mode on) and never shown on the screen; it is reused by the next call, shown
// for a selection in a modal dialog whose window covers 90 % of the work area, with Tag 1 while
// it selects, and put back hidden with Tag 0. The key text of a one-field key is the plain key;
// the mouse is back where it was.
TEST_F(BaseDataPicker, TheSelectionFormIsKeptHiddenAndShownModallyAtNinetyPercent)
{
    Start();
    const TModuleClass &customers = module(QStringLiteral("frmCustomer"));
    // No window of the program shows while the form sets itself up (nothing flashes).
    TWindowShowSpy windowsShown;
    TModuleForm *form = GetModuleSelectForm(ctx(), customers.ModuleCode);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(windowsShown.Count, 0);
    EXPECT_EQ(form->objectName(), QStringLiteral("frmCustomer_63"));
    EXPECT_EQ(GetModuleSelectForm(ctx(), customers.ModuleCode), form);
    EXPECT_NE(ctx().Forms->FindFormByName(QStringLiteral("frmCustomer")), nullptr);
    auto *list = qobject_cast<TfrmBaseData *>(form);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->FormIsInitialized);
    EXPECT_TRUE(list->CanSelect);
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(list->testAttribute(Qt::WA_DontShowOnScreen));
    ASSERT_TRUE(list->dtsBaseData->Active());
    ASSERT_GE(list->dtsBaseData->RecordCount(), 3);

    const QPoint start(300, 200);
    QCursor::setPos(start);
    QRect window;
    qint64 tagWhileSelecting = -1;
    QString expectedKey;
    Then([&](QDialog &dialog, TfrmBaseData &shown) {
        EXPECT_EQ(&shown, list);
        window = dialog.frameGeometry();
        tagWhileSelecting = Tag(&shown);
        EXPECT_TRUE(shown.InSelecting);
        QCursor::setPos(QPoint(5, 5)); // the user moves the mouse
        shown.dtsBaseData->SetRecNo(3);
        expectedKey = shown.dtsBaseData->FieldByName(customers.PrimaryKeyField).AsString();
        shown.btnSelect->click();
    });
    QString key;
    EXPECT_TRUE(SelectBaseDataKeyOnly(ctx(), customers.ModuleNo, key));
    EXPECT_EQ(key, expectedKey);
    EXPECT_FALSE(key.contains(u','));
    EXPECT_EQ(window, QRect(68, 38, 1229, 691));
    EXPECT_EQ(tagWhileSelecting, 1);
    EXPECT_EQ(Tag(list), 0);
    EXPECT_FALSE(list->InSelecting);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(list->parentWidget(), nullptr);
    EXPECT_EQ(QCursor::pos(), start);

    // A cancel: no key, the cursor back all the same, the same form again.
    Then([&](QDialog &, TfrmBaseData &shown) {
        EXPECT_EQ(&shown, list);
        QCursor::setPos(QPoint(7, 9));
        Cancel(shown);
    });
    EXPECT_FALSE(SelectBaseDataKeyOnly(ctx(), customers.ModuleNo, key));
    EXPECT_TRUE(key.isEmpty());
    EXPECT_EQ(QCursor::pos(), start);
    EXPECT_FALSE(list->InSelecting);
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_TRUE(dialogs[0].isNull()); // each showing's dialog is gone with it
    EXPECT_TRUE(driver.Messages.empty());
}

// A kept selection form asks the server once whether its module changed before it shows: with
// nothing changed that one call is all and the rows stay as loaded; a record changed on the
// server since is listed with its new value.
TEST_F(BaseDataPicker, AKeptFormAsksTheServerOnceAndReloadsOnlyAfterAChange)
{
    Start();
    const TModuleClass &customers = module(QStringLiteral("frmCustomer"));
    TfrmBaseData *form = qobject_cast<TfrmBaseData *>(GetModuleSelectForm(ctx(), customers.ModuleCode));
    ASSERT_NE(form, nullptr);
    const TClientDataSet *rowsBefore = form->dtsBaseData;
    qint64 calls = -1;
    qint64 before = server->ExecutedCalls();
    Then([&](QDialog &, TfrmBaseData &list) {
        calls = server->ExecutedCalls() - before;
        Cancel(list);
    });
    QString key;
    EXPECT_FALSE(SelectBaseDataKeyOnly(ctx(), customers.ModuleNo, key));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(form->dtsBaseData, rowsBefore);

    const QString database = QDir(server->DataFolder())
                                 .filePath(QStringLiteral("accountset-%1.sqlite").arg(ctx().Call.UserDatabaseCode));
    ExecOnDatabaseFile(database, QStringLiteral("update \"%1\" set \"%2\" = 'Renamed on the server', \"%3\" = "
                                                "datetime('now', '+1 day') where \"%4\" = 1")
                                     .arg(customers.TableName, customers.PrimaryNameField, customers.EditDateField,
                                          customers.PrimaryKeyField));
    QString shownName;
    Then([&](QDialog &, TfrmBaseData &list) {
        ASSERT_TRUE(LocateByFieldList(*list.dtsBaseData, customers.PrimaryKeyField, QStringLiteral("1")));
        shownName = list.dtsBaseData->FieldByName(customers.PrimaryNameField).AsString();
        list.btnSelect->click();
    });
    EXPECT_TRUE(SelectBaseDataKeyOnly(ctx(), customers.ModuleNo, key));
    EXPECT_EQ(shownName, QStringLiteral("Renamed on the server"));
    EXPECT_EQ(key, QStringLiteral("1"));
}

// With rows checked only those are copied (all their fields) and each is written to the
// recent-selection file; the file is replaced by a new one (a reader holding the old file keeps
// it whole). Without any checked row the current row is copied.
TEST_F(BaseDataPicker, CheckedRowsAreCopiedAndRecordedElseTheCurrentRow)
{
    Start();
    const TModuleClass &customers = module(QStringLiteral("frmCustomer"));
    const QString keyField = customers.PrimaryKeyField;
    const QString file =
        GetRecentSelectedTimeFileName(RecentLog().Folder(), ctx().Call.UserDatabaseCode, customers.ModuleCode);
    QFile::remove(file);
    const auto recentKeys = [&] {
        TRecordSet recent;
        recent.LoadFromFile(file);
        QStringList keys;
        for (recent.First(); !recent.Eof(); recent.Next()) {
            keys << recent.FieldByName(keyField).AsString();
            EXPECT_FALSE(recent.FieldByName(QStringLiteral("SelectDatetime")).IsNull());
        }
        keys.sort();
        return keys;
    };

    // Nothing checked in a multiple selection: the current row.
    QString current;
    Then([&](QDialog &, TfrmBaseData &list) {
        EXPECT_TRUE(list.CanMultiSelect);
        list.dtsBaseData->SetRecNo(2);
        current = list.dtsBaseData->FieldByName(keyField).AsString();
        list.btnSelect->click();
    });
    TClientDataSet target;
    ASSERT_TRUE(SelectBaseDataRecordsToDataSet(ctx(), customers.ModuleNo, target));
    ASSERT_EQ(target.RecordCount(), 1);
    EXPECT_EQ(target.FieldByName(keyField).AsString(), current);
    EXPECT_EQ(recentKeys(), QStringList{current});
    TfrmBaseData *form = SelectForm(customers.ModuleCode);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->CanMultiSelect);
    EXPECT_EQ(target.FieldCount(), form->dtsBaseData->FieldCount());

    // A reader that opened the file before the next write keeps the old contents.
    const QString held = file + QStringLiteral(".held");
    QFile::remove(held);
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(held).constData()), 0);

    // Rows 1 and 3 checked, the current row elsewhere: those two only.
    QStringList checked;
    QString otherName;
    Then([&](QDialog &, TfrmBaseData &list) {
        TClientDataSet &rows = *list.dtsBaseData;
        for (int recNo : {1, 3}) {
            rows.SetRecNo(recNo);
            rows.Edit();
            rows.FieldByName(QStringLiteral("CheckedFlag")).SetAsBoolean(true);
            rows.Post();
            checked << rows.FieldByName(keyField).AsString();
        }
        rows.SetRecNo(4);
        otherName = rows.FieldByName(keyField).AsString();
        list.btnSelect->click();
    });
    ASSERT_TRUE(SelectBaseDataRecordsToDataSet(ctx(), customers.ModuleNo, target));
    QStringList copied;
    for (target.First(); !target.Eof(); target.Next())
        copied << target.FieldByName(keyField).AsString();
    EXPECT_EQ(copied, checked);
    EXPECT_FALSE(copied.contains(otherName));
    QStringList expected = checked;
    expected << current;
    expected.sort();
    EXPECT_EQ(recentKeys(), expected);
    // The old file, as the early reader holds it, still has its one row.
    TRecordSet old;
    old.LoadFromFile(held);
    EXPECT_EQ(old.RecordCount(), 1);
    struct stat now {}, before {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &now), 0);
    ASSERT_EQ(::stat(QFile::encodeName(held).constData(), &before), 0);
    EXPECT_NE(now.st_ino, before.st_ino);
    QFile::remove(held);
    // The list read back by a new screen has them too.
    TfrmBaseData *fresh = Show(customers.ModuleCode);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->dtsRecentSelect->RecordCount(), 3);
    EXPECT_TRUE(driver.Messages.empty());
}

// Two account sets on one stand-in, used one after the other: a choice made in the first is
// recorded in the first's recent-selection file only; a list of the second starts with no
// recent selections, neither the first's nor those of a file of the older layout (no account
// set in its path), which is left as it is. Back in the first, its choice is there again.
TEST_F(BaseDataPicker, RecentSelectionsAreKeptPerAccountSet)
{
    Start();
    const TModuleClass &customers = module(QStringLiteral("frmCustomer"));
    const qint64 first = ctx().Call.UserDatabaseCode;
    const QString firstFile = GetRecentSelectedTimeFileName(RecentLog().Folder(), first, customers.ModuleCode);
    QFile::remove(firstFile);
    // Selections as an older program kept them, straight in "RecentSelectedTime/".
    const QString oldLayout =
        QDir(RecentLog().Folder()).filePath(QStringLiteral("RecentSelectedTime/frmCustomer.dataset"));
    {
        TClientDataSet old;
        old.FieldDefs().Add(customers.PrimaryKeyField, TFieldType::Integer);
        old.FieldDefs().Add(QStringLiteral("SelectDatetime"), TFieldType::DateTime);
        old.CreateDataSet();
        for (int key : {1, 2, 3}) {
            old.Append();
            old.Fields(0).SetAsInteger(key);
            old.Post();
        }
        QDir().mkpath(QFileInfo(oldLayout).path());
        QFile::remove(oldLayout);
        old.SaveToFile(oldLayout);
    }
    const auto bytesOf = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray oldBytes = bytesOf(oldLayout);

    QString chosen, key;
    Then([&](QDialog &, TfrmBaseData &list) {
        list.dtsBaseData->SetRecNo(2);
        chosen = list.dtsBaseData->FieldByName(customers.PrimaryKeyField).AsString();
        list.btnSelect->click();
    });
    ASSERT_TRUE(SelectBaseDataKeyOnly(ctx(), customers.ModuleNo, key));
    EXPECT_EQ(key, chosen);
    ASSERT_TRUE(QFile::exists(firstFile));
    TfrmBaseData *inFirst = Show(customers.ModuleCode);
    ASSERT_NE(inFirst, nullptr);
    EXPECT_EQ(inFirst->dtsRecentSelect->RecordCount(), 1) << "the older file is not this account set's";

    // The second account set of the same stand-in, opened as the account-set dialog opens it.
    bool color = false, size = false, shelf = false;
    ASSERT_EQ(CallServerCreateUserDatabase(ctx().Call, QStringLiteral("second"), QStringLiteral("pw2"),
                                           QStringLiteral("乙公司"), QString(), QString(), false, false, false),
              QString());
    ASSERT_EQ(CallServerCheckDatabase(ctx().Call, QStringLiteral("second"), QStringLiteral("pw2"), color, size, shelf),
              QString());
    // Its first employee, without a password, logs in as the log-in dialog logs him in.
    ASSERT_EQ(CallServerLogIn(ctx().Call, 1, QString()), QString());
    const qint64 second = ctx().Call.UserDatabaseCode;
    ASSERT_NE(second, first);
    TfrmBaseData *inSecond = Show(customers.ModuleCode);
    ASSERT_NE(inSecond, nullptr);
    ASSERT_TRUE(inSecond->dtsRecentSelect->Active());
    EXPECT_EQ(inSecond->dtsRecentSelect->RecordCount(), 0);
    EXPECT_FALSE(QFile::exists(GetRecentSelectedTimeFileName(RecentLog().Folder(), second, customers.ModuleCode)));
    EXPECT_EQ(bytesOf(oldLayout), oldBytes) << "the older file is left alone";

    ASSERT_EQ(CallServerCheckDatabase(ctx().Call, QStringLiteral("demo"), QStringLiteral("907"), color, size, shelf),
              QString());
    ASSERT_EQ(CallServerLogIn(ctx().Call, 1, QStringLiteral("admin")), QString());
    TfrmBaseData *again = Show(customers.ModuleCode);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->dtsRecentSelect->RecordCount(), 1);
    again->dtsRecentSelect->First();
    EXPECT_EQ(again->dtsRecentSelect->FieldByName(customers.PrimaryKeyField).AsString(), chosen);
    QFile::remove(oldLayout);
    EXPECT_TRUE(driver.Messages.empty());
}

// A selection of a module started while one of the same module is open gets a temporary form
// without add and edit, freed afterwards; the open one keeps its state and its form.
TEST_F(BaseDataPicker, ANestedSelectionOfTheSameModuleUsesATemporaryForm)
{
    WithLaterScreens(); // the edit screen counts as built: the cached form offers add
    Start();
    const TModuleClass &customers = module(QStringLiteral("frmCustomer"));
    QPointer<TfrmBaseData> inner;
    bool innerAllowsAdd = true;
    bool innerAddShown = true;
    QString innerKey;
    bool innerResult = false;
    QString outerState;
    TfrmBaseData *outer = nullptr;
    const auto state = [](TfrmBaseData &l) {
        return QStringLiteral("tag %1 selecting %2 multi %3 condition %4 add %5")
            .arg(Tag(&l))
            .arg(l.InSelecting)
            .arg(l.CanMultiSelect)
            .arg(l.strPrivateFixedSQLCondition)
            .arg(l.AllowAddOrEditBaseData);
    };
    Then([&](QDialog &, TfrmBaseData &list) {
        outer = &list;
        outerState = state(list);
        EXPECT_FALSE(list.btnAdd->isHidden());
        // From inside the open selection, the same module again.
        QTimer::singleShot(0, &list, [&] {
            innerResult = SelectBaseDataKeyOnly(ctx(), customers.ModuleNo, innerKey);
            EXPECT_EQ(state(*outer), outerState);
            EXPECT_TRUE(outer->isVisible());
            outer->dtsBaseData->SetRecNo(1);
            outer->btnSelect->click();
        });
    });
    QString innerExpected;
    Then([&](QDialog &, TfrmBaseData &list) {
        inner = &list;
        EXPECT_NE(&list, outer);
        EXPECT_NE(list.objectName(), QStringLiteral("frmCustomer_63"));
        innerAllowsAdd = list.AllowAddOrEditBaseData;
        innerAddShown = !list.btnAdd->isHidden() || !list.btnEdit->isHidden();
        list.dtsBaseData->SetRecNo(2);
        innerExpected = list.dtsBaseData->FieldByName(customers.PrimaryKeyField).AsString();
        list.btnSelect->click();
    });
    QString key;
    const QString condition = customers.PrimaryKeyField + QStringLiteral(">0");
    ASSERT_TRUE(SelectBaseDataKey(ctx(), customers.ModuleNo, key, condition, nullptr));
    EXPECT_TRUE(innerResult);
    EXPECT_EQ(innerKey, innerExpected);
    EXPECT_FALSE(innerAllowsAdd);
    EXPECT_FALSE(innerAddShown);
    EXPECT_TRUE(inner.isNull()); // freed after its one selection
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer, SelectForm(customers.ModuleCode));
    EXPECT_EQ(outerState, QStringLiteral("tag 1 selecting 1 multi 0 condition %1 add 1").arg(condition));
    EXPECT_EQ(key, outer->dtsBaseData->FieldByName(customers.PrimaryKeyField).AsString());
    EXPECT_EQ(state(*outer), QStringLiteral("tag 0 selecting 0 multi 0 condition %1 add 1").arg(condition));
}

// A two-field key gives both values joined by a comma, and such a module has no floating list.
TEST_F(BaseDataPicker, ATwoFieldKeyJoinsItsValuesAndHasNoFloatingList)
{
    Start();
    const TModuleClass *pairs = TwoKeyModule();
    ASSERT_NE(pairs, nullptr) << "the demo has a two-key module";
    TfrmBaseData *form = qobject_cast<TfrmBaseData *>(GetModuleSelectForm(ctx(), pairs->ModuleCode));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->dtsBaseData->Active());
    ASSERT_GT(form->dtsBaseData->RecordCount(), 0) << pairs->ModuleCode.toStdString();
    const QStringList keyFields = pairs->PrimaryKeyField.split(u',');
    QString expected;
    Then([&](QDialog &, TfrmBaseData &list) {
        list.dtsBaseData->SetRecNo(1);
        expected = list.dtsBaseData->FieldByName(keyFields[0]).AsString() + u',' +
                   list.dtsBaseData->FieldByName(keyFields[1]).AsString();
        list.btnSelect->click();
    });
    QString key;
    ASSERT_TRUE(SelectBaseDataKeyOnly(ctx(), pairs->ModuleNo, key));
    EXPECT_EQ(key, expected);
    EXPECT_EQ(key.count(u','), 1);

    TfrmBaseData *host = Show(QStringLiteral("frmColor"));
    ASSERT_NE(host, nullptr);
    TButtonEdit *edit = ReferenceEdit(host, *pairs);
    TBaseSelectClass::PopupBaseDataToSelect(edit);
    TfrmPopupButtonList *popup = ExistingPopupButtonListForm();
    EXPECT_TRUE(!popup || !popup->isVisible());
}

// The floating list: 25 rows list all 25; 26 rows list 24 and "更多(2)", whose click changes
// nothing; a row's click puts its key and name into the plain edit; it reads the rows the
// selection form holds and asks the server nothing; it hides 10 ms after the mouse leaves.
TEST_F(BaseDataPicker, TheFloatingListShowsAtMostTwentyFiveLines)
{
    Start();
    // The module list of the account set: a one-field key and some 200 rows.
    const TModuleClass &skus = module(QStringLiteral("frmModule"));
    ASSERT_FALSE(skus.PrimaryKeyFieldIsMulti);
    TfrmBaseData *form = qobject_cast<TfrmBaseData *>(GetModuleSelectForm(ctx(), skus.ModuleCode));
    ASSERT_NE(form, nullptr);
    TClientDataSet &rows = *form->dtsBaseData;
    ASSERT_GE(rows.RecordCount(), 26);
    TfrmBaseData *host = Show(QStringLiteral("frmColor"));
    ASSERT_NE(host, nullptr);
    TButtonEdit *edit = ReferenceEdit(host, skus);
    const QString nameField = GetModuleNameField(skus);
    int changes = 0;
    SetOnChange(edit, [&](QObject *) { ++changes; });

    for (const int count : {26, 25}) {
        SCOPED_TRACE(count);
        while (rows.RecordCount() > count) {
            rows.Last();
            rows.Delete();
        }
        rows.SetRecNo(5);
        QStringList expected;
        const int listed = count > 25 ? 24 : count;
        for (int i = 1; i <= listed; ++i) {
            rows.SetRecNo(i);
            expected << rows.FieldByName(skus.PrimaryKeyField).AsString() + u'=' + rows.FieldByName(nameField).AsString();
        }
        if (count > 25)
            expected << QStringLiteral("0=更多(2)");
        rows.SetRecNo(5);
        const qint64 callsBefore = server->ExecutedCalls();
        TBaseSelectClass::PopupBaseDataToSelect(edit);
        EXPECT_EQ(server->ExecutedCalls(), callsBefore);
        TfrmPopupButtonList *popup = ExistingPopupButtonListForm();
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(popup->isVisible());
        ASSERT_NE(popup->ButtonList, nullptr);
        EXPECT_EQ(Lines(*popup->ButtonList), expected);
        EXPECT_EQ(popup->SenderControl.data(), edit);
        EXPECT_EQ(rows.RecNo(), 5); // the list stays on its row
        const std::vector<QWidget *> cells = popup->shownCells();
        ASSERT_EQ(int(cells.size()), expected.size());

        SetButtonEditValue(edit, 77, QStringLiteral("before"), false);
        changes = 0;
        if (count > 25) {
            // The more line does nothing.
            EXPECT_EQ(HelpKeyword(cells.back()), QStringLiteral("0"));
            CallOnClick(cells.back());
            EXPECT_EQ(Tag(edit), 77);
            EXPECT_EQ(edit->text(), QStringLiteral("before"));
            EXPECT_EQ(changes, 0);
            TBaseSelectClass::PopupBaseDataToSelect(edit);
        }
        // A line: its key into the tag, its name into the text, the change handler runs.
        CallOnClick(popup->shownCells().at(1));
        EXPECT_FALSE(popup->isVisible());
        const QString line = expected.at(1);
        EXPECT_EQ(Tag(edit), line.section(u'=', 0, 0).toLongLong());
        EXPECT_EQ(edit->text(), line.section(u'=', 1));
        EXPECT_EQ(changes, 1);
    }

    // The mouse leaving: hidden a moment later unless the mouse is over the list.
    TBaseSelectClass::PopupBaseDataToSelect(edit);
    TfrmPopupButtonList *popup = ExistingPopupButtonListForm();
    ASSERT_TRUE(popup->isVisible());
    QCursor::setPos(popup->frameGeometry().center());
    TBaseSelectClass::HideFloatSelectForm_OnMouseLeave(edit);
    {
        QEventLoop wait; // well past the delay
        QTimer::singleShot(60, &wait, &QEventLoop::quit);
        wait.exec();
    }
    EXPECT_TRUE(popup->isVisible());
    QCursor::setPos(popup->frameGeometry().bottomRight() + QPoint(40, 40));
    TBaseSelectClass::HideFloatSelectForm_OnMouseLeave(edit);
    EXPECT_TRUE(popup->isVisible()); // not at once
    EXPECT_TRUE(RunUntil([&] { return !popup->isVisible(); }));

    // A field of a module that is no base-data module, and a control without a field: nothing.
    for (const TModuleClass *other : ModulesOf(ctx()))
        if (!IsBaseDataModule(*other)) {
            TButtonEdit *plain = ReferenceEdit(host, *other);
            TBaseSelectClass::PopupBaseDataToSelect(plain);
            EXPECT_FALSE(popup->isVisible()) << other->ModuleCode.toStdString();
            EXPECT_EQ(SelectForm(other->ModuleCode), nullptr);
            break;
        }
    TBaseSelectClass::PopupBaseDataToSelect(host->btnSearch);
    EXPECT_FALSE(popup->isVisible());
}

// The plain reference edit of a list's search panel, through its own button (the control
// factory binds it to the picker's seam): a pick puts the record's key into its tag and the
// referenced name into its text, a cancel empties it (tag 0, no text); the change handler,
// which filters the list, runs each time.
TEST_F(BaseDataPicker, ThePlainReferenceEditsButtonPicksAndACancelEmptiesIt)
{
    Start();
    TButtonEdit *edit = nullptr;
    TModuleFieldClass *field = nullptr;
    for (const char *code : {"frmGoods", "frmGoodsSKU", "frmCustomer", "frmEmployee", "frmInventory"}) {
        TfrmBaseData *list = Show(QLatin1String(code));
        ASSERT_NE(list, nullptr);
        for (TButtonEdit *e : list->pnlSearch->findChildren<TButtonEdit *>()) {
            TModuleFieldClass *f = nullptr;
            if (qobject_cast<TDateTimeEditEh *>(e) || qobject_cast<TDBButtonEdit *>(e) ||
                !GetControlModuleField(e, f) || !f)
                continue;
            const TModuleClass *ref = ctx().Metadata.Modules.GetModuleByNo(f->RefModuleNo);
            if (ref && IsBaseDataModule(*ref) && !ref->PrimaryKeyFieldIsMulti) {
                edit = e;
                field = f;
                break;
            }
        }
        if (edit)
            break;
    }
    ASSERT_NE(edit, nullptr) << "a search panel with a reference edit";
    const TModuleClass &ref = *ctx().Metadata.Modules.GetModuleByNo(field->RefModuleNo);
    const QString display = GetLanguageFieldName(ctx().Metadata, ref, GetModuleFieldOriName(*field));
    int changes = 0;
    const TNotifyEvent filter = OnChange(edit);
    ASSERT_TRUE(filter);
    SetOnChange(edit, [&](QObject *sender) {
        ++changes;
        filter(sender);
    });
    QString key;
    QString name;
    Then([&](QDialog &, TfrmBaseData &list) {
        EXPECT_EQ(list.MP, &ref);
        list.dtsBaseData->SetRecNo(2);
        key = list.dtsBaseData->FieldByName(ref.PrimaryKeyField).AsString();
        name = list.dtsBaseData->FieldByName(display).AsString();
        list.btnSelect->click();
    });
    edit->clickButton();
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(Tag(edit), key.toLongLong());
    EXPECT_EQ(edit->text(), name);
    EXPECT_EQ(changes, 1);

    Then([&](QDialog &, TfrmBaseData &list) { Cancel(list); });
    edit->clickButton();
    EXPECT_EQ(Tag(edit), 0);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(driver.Messages.empty());
}

// The data-aware reference edit of a base form (its button through the base form's
// selection service): the picked record's key goes into the row; the floating list beside
// it fills the row the same way from the selection form's rows; the grid column's button
// picks through the same form and writes the key with its dependent columns.
TEST_F(BaseDataPicker, DataAwareEditsAndGridColumnsTakeThePickedRecord)
{
    Start();
    InstallBaseFormSeams();
    TfrmBaseData *host = Show(QStringLiteral("frmGoods"));
    ASSERT_NE(host, nullptr);
    const TModuleClass &goods = module(QStringLiteral("frmGoods"));
    TModuleFieldClass *field = nullptr;
    for (TModuleFieldClass *f : ctx().Metadata.Fields.TableFields(goods.ModuleNo, 1)) {
        const TModuleClass *ref = ctx().Metadata.Modules.GetModuleByNo(f->RefModuleNo);
        if (f->ControlTypeCode == u"PopUpBox" && !f->ReadOnlyFlag && f->SumFromModuleNo <= 0 && ref &&
            IsBaseDataModule(*ref) && !ref->PrimaryKeyFieldIsMulti && !f->KeyFieldName.isEmpty() &&
            host->dtsBaseData->FindField(f->KeyFieldName)) {
            field = f;
            break;
        }
    }
    ASSERT_NE(field, nullptr) << "a reference field of the goods";
    const TModuleClass &ref = *ctx().Metadata.Modules.GetModuleByNo(field->RefModuleNo);
    TClientDataSet row;
    CopyDataSetStructure(row, *host->dtsBaseData);
    host->dtsBaseData->SetRecNo(1);
    row.Append();
    CopyRecordFields(*host->dtsBaseData, row);
    row.Edit();
    TDataSource source(&row);
    int keyCounter = 0;
    int x = 0;
    int y = 0;
    auto *edit = qobject_cast<TDBButtonEdit *>(CreateModuleFieldControl(
        ctx(), host, host, &source, QStringLiteral("PickerTest"), keyCounter, false, true, 200, y, x, TKeyEvent(), field));
    ASSERT_NE(edit, nullptr);
    const auto chosenKey = [&] { return row.FieldByName(field->KeyFieldName).AsString(); };

    QString picked;
    Then([&](QDialog &, TfrmBaseData &list) {
        EXPECT_EQ(list.MP, &ref);
        list.dtsBaseData->SetRecNo(list.dtsBaseData->RecordCount());
        picked = list.dtsBaseData->FieldByName(ref.PrimaryKeyField).AsString();
        list.btnSelect->click();
    });
    edit->clickButton();
    ASSERT_FALSE(picked.isEmpty());
    EXPECT_EQ(chosenKey(), picked);

    // The floating list beside the same edit.
    TfrmBaseData *form = SelectForm(ref.ModuleCode);
    ASSERT_NE(form, nullptr);
    TBaseSelectClass::PopupBaseDataToSelect(edit);
    TfrmPopupButtonList *popup = ExistingPopupButtonListForm();
    ASSERT_TRUE(popup && popup->isVisible());
    const std::vector<QWidget *> cells = popup->shownCells();
    ASSERT_GE(cells.size(), size_t(1));
    const QString first = HelpKeyword(cells.front());
    ASSERT_NE(first, picked);
    CallOnClick(cells.front());
    EXPECT_EQ(chosenKey(), first);

    // The grid column: its button, on an editable grid, picks the record of the column's field.
    TDBGridEh *grid = CreateDBGridEh(host, host, 0, 0, 600, 200, &source);
    AddGridColumnsFromModule(ctx(), grid, goods.ModuleNo, 1, true, [](TDBGridEh *g, int) {
        bool handled = false;
        TBaseSelectClass::DBGridEhColumn_OnEditButtonClick(g, handled);
    });
    const int column = grid->findColumn(field->FieldName);
    ASSERT_GE(column, 0);
    ASSERT_TRUE(grid->columns().at(column).onEditButton);
    grid->setCurrentIndex(grid->model()->index(0, grid->fieldIndexOfColumn(column)));
    QString gridPick;
    Then([&](QDialog &, TfrmBaseData &list) {
        list.dtsBaseData->SetRecNo(1);
        gridPick = list.dtsBaseData->FieldByName(ref.PrimaryKeyField).AsString();
        list.btnSelect->click();
    });
    grid->setReadOnly(false);
    grid->columns().at(column).onEditButton(grid, column);
    EXPECT_EQ(chosenKey(), gridPick);
    // A read-only grid opens nothing.
    grid->setReadOnly(true);
    grid->columns().at(column).onEditButton(grid, column);
    EXPECT_FALSE(SelectBaseDataForGridColumn(ctx(), *grid));
    EXPECT_TRUE(driver.Messages.empty());
}

// The seams the picker fills, each through the program's own caller: the map's module search
// opens the chosen module; the rights editor's employee choice lists only employees that may
// log in and are no system employees.
TEST_F(BaseDataPicker, TheMapSearchAndTheRightsEditorPickThroughTheSelectionForm)
{
    Start();
    ASSERT_TRUE(SelectBaseDataKeyHook());
    ASSERT_TRUE(BaseFormServices().SelectBaseDataToDataSet);
    ASSERT_TRUE(ModuleFieldControlSeams().ButtonEditSelectData);

    main->ShowHomeMap();
    auto *home = qobject_cast<TfrmBaseMap *>(ctx().Forms->FindFormByName(QStringLiteral("frmMapSystemNavigation")));
    ASSERT_NE(home, nullptr);
    const int goodsNo = module(QStringLiteral("frmGoods")).ModuleNo;
    int listed = 0;
    bool allMatch = true;
    Then([&](QDialog &, TfrmBaseData &list) {
        EXPECT_EQ(list.MP->ModuleCode, QStringLiteral("frmModule"));
        TClientDataSet &rows = *list.dtsBaseData;
        listed = rows.RecordCount();
        for (rows.First(); !rows.Eof(); rows.Next())
            allMatch = allMatch && rows.FieldByName(QStringLiteral("ModuleNo")).AsString().toInt() > 9999;
        ASSERT_TRUE(LocateByFieldList(rows, QStringLiteral("ModuleNo"), QString::number(goodsNo)));
        list.btnSelect->click();
    });
    home->btnSearchClick();
    EXPECT_GT(listed, 0);
    EXPECT_TRUE(allMatch);
    EXPECT_EQ(main->WorkArea->currentWidget(), ctx().Forms->FindFormByName(QStringLiteral("frmGoods")));

    const TModuleClass &employees = module(QStringLiteral("frmEmployee"));
    QStringList offered;
    QString chosen;
    Then([&](QDialog &, TfrmBaseData &list) {
        TClientDataSet &rows = *list.dtsBaseData;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const TField &system = rows.FieldByName(QStringLiteral("SystemFlag"));
            EXPECT_TRUE(system.IsNull() || !system.AsBoolean());
            EXPECT_TRUE(rows.FieldByName(QStringLiteral("CanLoginSystem")).AsBoolean());
            offered << rows.FieldByName(employees.PrimaryKeyField).AsString();
        }
        rows.First();
        chosen = rows.FieldByName(employees.PrimaryKeyField).AsString();
        list.btnSelect->click();
    });
    QString key;
    const QString condition = QStringLiteral("(SystemFlag=null and CanLoginSystem=1) or (SystemFlag=0 and CanLoginSystem=1)");
    ASSERT_TRUE(MakeRightsEditorData(ctx())->SelectKey(employees.ModuleNo, key, condition));
    EXPECT_FALSE(offered.isEmpty());
    EXPECT_EQ(key, chosen);
    EXPECT_TRUE(driver.Messages.empty());
}

// A report screen that stands in for the later one in select mode: its rows and its choice.
class TfrmPickerTestReport : public TModuleForm {
public:
    using TModuleForm::TModuleForm;
    TClientDataSet Rows;
    QString FixedCondition;
    int Prepared = 0;
    bool Chosen = false;
};

// The parent-order choice through the report screen: nothing (and no screen made) while the
// report screen's seam is empty; with it, the report screen "<code>_63" captioned " - 选择" is
// shown modally, the chosen row's order number comes back, the partner fields go into the
// order's row and the key text is made of the detail key fields; the report's rows close.
TEST_F(BaseDataPicker, AParentOrderIsChosenThroughTheReportScreensSeam)
{
    env->context.FormFactory->RegisterClass(
        QStringLiteral("TfrmBaseReport"),
        [](TAppContext &context, const QString &className) -> TModuleForm * {
            return new TfrmPickerTestReport(context, className);
        },
        {});
    Start();
    const TModuleClass *report = nullptr;
    const TModuleClass *order = nullptr;
    for (const TModuleClass *m : ModulesOf(ctx())) {
        if (!report && m->ModuleTypeCode == u"Report")
            report = m;
        if (!order && !m->CustomerNoField.isEmpty() && !m->DetailUseKeyField.isEmpty())
            order = m;
    }
    ASSERT_NE(report, nullptr);
    ASSERT_NE(order, nullptr);
    QString orderNo;
    QString key;
    TClientDataSet target;
    target.FieldDefs().Add(order->CustomerNoField, TFieldType::Integer);
    target.CreateDataSet();
    target.Append();

    // Without the report screen's seam: nothing.
    EXPECT_FALSE(SelectModuleFieldValue(ctx(), *order, report->ModuleCode, order->ModuleNo, 1, orderNo, QString(),
                                        &target, key));
    EXPECT_EQ(ctx().Forms->FindFormByName(SelectFormName(report->ModuleCode)), nullptr);

    TReportSelectSeams &seams = ReportSelectSeams();
    seams.PrepareReportSelectForm = [](TModuleForm &form, const QString &condition) {
        auto &r = static_cast<TfrmPickerTestReport &>(form);
        r.FixedCondition = condition;
        ++r.Prepared;
    };
    seams.SelectedOrder = [](TModuleForm &form, QString &no) {
        auto &r = static_cast<TfrmPickerTestReport &>(form);
        no = QStringLiteral("SO-0007");
        return r.Chosen;
    };
    seams.ReportRows = [](TModuleForm &form) -> TClientDataSet * {
        return &static_cast<TfrmPickerTestReport &>(form).Rows;
    };
    const QStringList detailKeys = order->DetailUseKeyField.split(u',');
    const auto fillRows = [&](TfrmPickerTestReport &r) {
        r.Rows.Close();
        r.Rows.FieldDefs().Clear();
        r.Rows.FieldDefs().Add(order->CustomerNoField, TFieldType::Integer);
        for (const QString &k : detailKeys)
            if (k != order->CustomerNoField)
                r.Rows.FieldDefs().Add(k, TFieldType::Integer);
        r.Rows.CreateDataSet();
        r.Rows.Append();
        r.Rows.FieldByName(order->CustomerNoField).SetAsInteger(41);
        int v = 3;
        for (const QString &k : detailKeys)
            r.Rows.FieldByName(k).SetAsInteger(v += 4);
        r.Rows.Post();
    };
    QString caption;
    bool maximised = false;
    bool choose = false;
    int shown = 0;
    driver.On([&](QWidget *w) {
        auto *dialog = qobject_cast<QDialog *>(w);
        auto *r = dialog ? dynamic_cast<TfrmPickerTestReport *>(dialog->findChild<TModuleForm *>()) : nullptr;
        if (!r || dialog->property("pickerTestServed").toBool())
            return false;
        dialog->setProperty("pickerTestServed", true);
        ++shown;
        caption = dialog->windowTitle();
        maximised = dialog->windowState().testFlag(Qt::WindowMaximized);
        fillRows(*r);
        r->Chosen = choose;
        dialog->accept();
        return true;
    });
    // The modal showing: a cancel first, then a choice.
    for (const bool c : {false, true}) {
        SCOPED_TRACE(c);
        choose = c;
        orderNo.clear();
        const bool result = SelectModuleFieldValue(ctx(), *order, report->ModuleCode, order->ModuleNo, 1, orderNo,
                                                   QStringLiteral("x=1"), &target, key);
        EXPECT_EQ(result, c);
        EXPECT_EQ(orderNo, c ? QStringLiteral("SO-0007") : QString());
    }
    EXPECT_EQ(shown, 2);
    auto *form = dynamic_cast<TfrmPickerTestReport *>(ctx().Forms->FindFormByName(SelectFormName(report->ModuleCode)));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Prepared, 2);
    EXPECT_EQ(form->FixedCondition, QStringLiteral("x=1"));
    EXPECT_TRUE(caption.endsWith(QStringLiteral(" - 选择"))) << caption.toStdString();
    EXPECT_TRUE(maximised);
    EXPECT_EQ(target.FieldByName(order->CustomerNoField).AsInteger(), 41);
    QStringList expectedKey;
    int v = 3;
    for (int i = 0; i < detailKeys.size(); ++i)
        expectedKey << QString::number(v += 4);
    EXPECT_EQ(key, expectedKey.join(u','));
    EXPECT_FALSE(form->Rows.Active());
}

// The item chooser's wrappers: with a title and a border, or neither.
TEST_F(BaseDataPicker, TheItemChooserWrappers)
{
    Start();
    QStringList seen;
    driver.On([&](QWidget *w) {
        auto *chooser = qobject_cast<TfrmSelectItem *>(w);
        if (!chooser)
            return false;
        seen << QStringLiteral("%1|%2|%3").arg(chooser->FormTitle).arg(chooser->DialogBorder).arg(chooser->ItemList.join(u';'));
        chooser->ButtonItemClick(chooser->ButtonArray.value(1));
        return true;
    });
    const QStringList items{QStringLiteral("1=甲"), QStringLiteral("2=乙")};
    int index = -1;
    EXPECT_TRUE(SelectItemWithTitle(QStringLiteral("标题"), items, index));
    EXPECT_EQ(index, 1);
    index = -1;
    EXPECT_TRUE(SelectItem(items, index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("标题|1|1=甲;2=乙"), QStringLiteral("|0|1=甲;2=乙")}));
}

// Pictures: the customers' selection form as the picker shows it, and the floating list of
// customers beside a reference edit.
TEST_F(BaseDataPicker, Pictures)
{
    Start();
    const TModuleClass &customers = module(QStringLiteral("frmCustomer"));
    steps.push_back([](QDialog &dialog, TfrmBaseData &list) {
        SaveScreenshot(&dialog, QStringLiteral("basedata_picker_select"));
        Cancel(list);
    });
    QString key;
    EXPECT_FALSE(SelectBaseDataKeyOnly(ctx(), customers.ModuleNo, key));
    TfrmBaseData *host = Show(QStringLiteral("frmColor"));
    ASSERT_NE(host, nullptr);
    TButtonEdit *edit = ReferenceEdit(host, customers);
    ASSERT_NE(edit, nullptr);
    TBaseSelectClass::PopupBaseDataToSelect(edit);
    TfrmPopupButtonList *popup = ExistingPopupButtonListForm();
    ASSERT_TRUE(popup && popup->isVisible());
    SaveScreenshot(popup, QStringLiteral("basedata_picker_floatinglist"));
}
