// Deleting and printing a stored order as a user does it, against the real stand-in with the
// demo account set: the red delete question (declined, then accepted), a deletion the
// server refuses because someone audited the order meanwhile, and the screen moving on to
// the first waiting order; a print filled into the printing template and read back from the
// workbook handed to the desktop, the printed count growing by one only when a print was
// handed over (not for an unreadable template, not for a copy that cannot be written); and
// on a server of the hosted service the order-state QR code of a sale plan order, decoded
// from the picture shown, for a Chinese account-set user name.
#include "foundation/widgets/messagedialog.h"
#include "platform/widgets/button.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/comboboxeh.h"
#include "server/interfacehints.h"
#include "shell/excel/excelfiles.h"
#include "shell/layout/templatenames.h"
#include "shell/map/basemap.h"
#include "shell/map/mapbadges.h"
#include "shell/smalldialogs/qrcodeform.h"
#include "platform/widgets/image.h"
#include "platform/widgets/label.h"
#include "tests/orders/ordereditingtesting.h"
#include "tests/support/openpyxlworkbook.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const QString SaleOrder = QStringLiteral("frmSaleOrder");
// Two sale orders waiting for their audit: customers 2 and 5.
const qint64 FirstWaitingSaleOrderNo = 2406180001;
const qint64 SecondWaitingSaleOrderNo = 2406180002;
// The oldest sale order waiting for its audit: the demo's delivery of June 11 kept for audits.
const qint64 OldestWaitingSaleOrderNo = 2406110001;

class OrderCommandsE2E : public TOrderEditingFixture {
protected:
    void SetUp() override
    {
        TOrderEditingFixture::SetUp();
        if (HasFatalFailure())
            return;
        driver.On([this](QWidget *w) {
            auto *d = qobject_cast<TfrmMessageDialog *>(w);
            if (!d || d->DialogType != DialogTypeAsk)
                return false;
            questions << d->txtTitle->toPlainText();
            okCaptions << d->btnOK->text();
            if (answerYes)
                d->btnOKClick();
            else
                d->reject();
            return true;
        });
        SetShellOpenHandler([this](const QString &file) {
            handedOver << file;
            return true;
        });
        SetPlainMessageHandler([this](const QString &text) { plainMessages << text; });
    }
    void TearDown() override
    {
        SetShellOpenHandler({});
        SetPlainMessageHandler({});
        TOrderEditingFixture::TearDown();
    }

    TfrmBaseOrder *ShowSaleOrder(qint64 orderNo)
    {
        TfrmBaseOrder *screen = Show(SaleOrder);
        if (!screen)
            return nullptr;
        screen->SwitchPageAndOpenOrderNo(QString::number(orderNo));
        EXPECT_EQ(Master(*screen, QStringLiteral("OrderNo")), QString::number(orderNo));
        return screen;
    }
    QString Stored(const QString &what, qint64 orderNo)
    {
        return Query(QStringLiteral("select %1 from SaleOrder where OrderNo=%2").arg(what).arg(orderNo));
    }
    QString DetailRows(qint64 orderNo)
    {
        return Query(QStringLiteral("select count(*) from SaleOrderDetail where OrderNo=%1").arg(orderNo));
    }
    // Every cell value of the workbook's sheets as text.
    static QStringList CellTexts(const QString &file)
    {
        QStringList texts;
        for (const QJsonValue &sheet : OpenpyxlSheets(file))
            for (const QJsonValue &cell : sheet.toObject().value(QStringLiteral("cells")).toArray()) {
                const QJsonValue value = cell.toObject().value(QStringLiteral("value"));
                texts << (value.isDouble() ? QString::number(qint64(value.toDouble())) : value.toString());
            }
        return texts;
    }

    bool answerYes = false;
    QStringList questions;
    QStringList okCaptions;
    QStringList handedOver;
    QStringList plainMessages;
};

// As the question box shows it (its text lines end in a plain line feed).
const QString DeleteQuestion = QStringLiteral("被删除的数据将不可恢复。\n确定要删除该资料吗？");

} // namespace

// ---- delete --------------------------------------------------------------------------------

TEST_F(OrderCommandsE2E, DeletingAsksInRedAndADeclinedQuestionKeepsTheOrder)
{
    TfrmBaseOrder *screen = ShowSaleOrder(SecondWaitingSaleOrderNo);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ShownAndEnabled(screen->btnDelete));
    answerYes = false;
    screen->btnDelete->click();
    EXPECT_EQ(questions, QStringList{DeleteQuestion});
    ASSERT_EQ(okCaptions.size(), 1);
    // The box adds the key to the caption it is given.
    EXPECT_EQ(okCaptions[0], QStringLiteral("删除 (Enter)"));
    EXPECT_EQ(Stored(QStringLiteral("count(*)"), SecondWaitingSaleOrderNo), QStringLiteral("1"));
    EXPECT_EQ(Master(*screen, QStringLiteral("OrderNo")), QString::number(SecondWaitingSaleOrderNo));
}

TEST_F(OrderCommandsE2E, AnOrderAuditedMeanwhileIsNotDeletedAndTheRefusalIsShownOnce)
{
    TfrmBaseOrder *screen = ShowSaleOrder(SecondWaitingSaleOrderNo);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ShownAndEnabled(screen->btnDelete));
    // Another user audits the order while this screen still shows it waiting.
    Exec(QStringLiteral("update SaleOrder set AuditFlag=1 where OrderNo=%1").arg(SecondWaitingSaleOrderNo));
    const QString refusal = GetInterfaceHintTextByCode(ctx().Call, QStringLiteral("AuditHint_AlreadyAudited"));
    ASSERT_FALSE(refusal.isEmpty());
    answerYes = true;
    driver.Messages.clear();

    screen->btnDelete->click();

    EXPECT_EQ(questions, QStringList{DeleteQuestion});
    ASSERT_EQ(driver.Messages.size(), 1u) << SeenMessages();
    EXPECT_EQ(driver.Messages[0].kind, DialogTypeError);
    EXPECT_TRUE(driver.Messages[0].title.contains(refusal)) << SeenMessages();
    EXPECT_EQ(Stored(QStringLiteral("count(*)"), SecondWaitingSaleOrderNo), QStringLiteral("1"));
    EXPECT_NE(DetailRows(SecondWaitingSaleOrderNo), QStringLiteral("0"));
    EXPECT_EQ(Master(*screen, QStringLiteral("OrderNo")), QString::number(SecondWaitingSaleOrderNo));
}

// The save's refusal reaches the user once: the call layer's hint box and the screen's own
// box used to say the same words one after the other.
TEST_F(OrderCommandsE2E, ASaveOfAnOrderAuditedMeanwhileIsRefusedInOneBoxAndTheEditsStay)
{
    TfrmBaseOrder *screen = ShowSaleOrder(SecondWaitingSaleOrderNo);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ShownAndEnabled(screen->btnEdit));
    const QString storedContact = Stored(QStringLiteral("ContactPerson"), SecondWaitingSaleOrderNo);
    screen->btnEditClick();
    ASSERT_TRUE(screen->OrderIsInEditing());
    screen->dtsMain->Edit();
    screen->dtsMain->FieldByName(u"ContactPerson").SetAsString(QStringLiteral("王经理"));
    screen->dtsMain->Post();
    // Another user audits the order while this screen edits it.
    Exec(QStringLiteral("update SaleOrder set AuditFlag=1 where OrderNo=%1").arg(SecondWaitingSaleOrderNo));
    const QString refusal = GetInterfaceHintTextByCode(ctx().Call, QStringLiteral("SaveHint_OrderIsAudited"));
    ASSERT_FALSE(refusal.isEmpty());
    driver.Messages.clear();

    screen->btnSaveClick();

    ASSERT_EQ(driver.Messages.size(), 1u) << SeenMessages();
    EXPECT_EQ(driver.Messages[0].kind, DialogTypeError);
    EXPECT_TRUE(driver.Messages[0].title.contains(refusal)) << SeenMessages();
    EXPECT_TRUE(screen->OrderIsInEditing());
    EXPECT_EQ(Master(*screen, QStringLiteral("ContactPerson")), QStringLiteral("王经理"));
    EXPECT_EQ(Stored(QStringLiteral("ContactPerson"), SecondWaitingSaleOrderNo), storedContact);
}

TEST_F(OrderCommandsE2E, ADeletedOrderIsGoneWithItsRowsAndTheOldestWaitingOrderOpens)
{
    ASSERT_NE(DetailRows(SecondWaitingSaleOrderNo), QStringLiteral("0"));
    TfrmBaseOrder *screen = ShowSaleOrder(SecondWaitingSaleOrderNo);
    ASSERT_NE(screen, nullptr);
    answerYes = true;
    driver.Messages.clear();

    screen->btnDelete->click();

    EXPECT_EQ(questions, QStringList{DeleteQuestion});
    EXPECT_TRUE(driver.Messages.empty()) << SeenMessages();
    EXPECT_EQ(Stored(QStringLiteral("count(*)"), SecondWaitingSaleOrderNo), QStringLiteral("0"));
    EXPECT_EQ(DetailRows(SecondWaitingSaleOrderNo), QStringLiteral("0"));
    // The navigation filter stands on the orders waiting for their audit.
    ASSERT_EQ(screen->ComboBoxAuditFlag->currentIndex(), 1);
    EXPECT_EQ(Master(*screen, QStringLiteral("OrderNo")), QString::number(OldestWaitingSaleOrderNo));
    EXPECT_FALSE(screen->OrderIsInEditing());
}

// The sales map's badge counts the sale orders waiting for their audit; deleting one of them
// on the order screen takes it off the badge at once.
TEST_F(OrderCommandsE2E, DeletingAWaitingOrderTakesItOffTheMapsBadge)
{
    const TModuleClass *mapModule = ctx().Metadata.Modules.GetModuleByCode(QStringLiteral("frmMapSale"));
    ASSERT_NE(mapModule, nullptr);
    TModuleForm *form = nullptr;
    ASSERT_TRUE(ctx().Forms->OpenModule(*mapModule, QString(), &form));
    auto *map = qobject_cast<TfrmBaseMap *>(form);
    ASSERT_NE(map, nullptr);
    TLabel *badge = nullptr;
    for (const MapItemRecordType &item : map->MapItemList)
        if (item.IsMessageCountControl && item.ControlTypeCode == u"Label" && item.ModuleCode == SaleOrder)
            badge = qobject_cast<TLabel *>(item.RelatedControl);
    ASSERT_NE(badge, nullptr);
    RefreshMapBadges(ctx(), map->objectName());
    const int waiting = badge->text().toInt();
    ASSERT_GT(waiting, 1) << badge->text().toStdString();

    TfrmBaseOrder *screen = ShowSaleOrder(SecondWaitingSaleOrderNo);
    ASSERT_NE(screen, nullptr);
    answerYes = true;
    screen->btnDelete->click();
    ASSERT_EQ(Stored(QStringLiteral("count(*)"), SecondWaitingSaleOrderNo), QStringLiteral("0"));
    EXPECT_EQ(badge->text(), MapBadgeText(waiting - 1));
    map->close();
}

// ---- print ---------------------------------------------------------------------------------

TEST_F(OrderCommandsE2E, APrintFillsTheTemplateAndCountsOnceOnlyWhenHandedOver)
{
    TfrmBaseOrder *screen = ShowSaleOrder(FirstWaitingSaleOrderNo);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(Stored(QStringLiteral("PrintedCount"), FirstWaitingSaleOrderNo), QStringLiteral("0"));
    ASSERT_TRUE(ShownAndEnabled(screen->btnPrint));
    const QString templateFile = GetPrintingTemplateFileName(ctx(), SaleOrder);
    ASSERT_FALSE(QFileInfo::exists(templateFile));

    // The first print writes the module's template, fills it and hands it to the desktop.
    screen->btnPrint->click();
    EXPECT_TRUE(QFileInfo::exists(templateFile));
    ASSERT_EQ(handedOver.size(), 1) << plainMessages.join(u'\n').toStdString();
    const QStringList cells = CellTexts(handedOver[0]);
    EXPECT_TRUE(cells.contains(QString::number(FirstWaitingSaleOrderNo))) << cells.join(u'|').toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("苏州美衣服饰商行"))) << cells.join(u'|').toStdString();
    EXPECT_EQ(Stored(QStringLiteral("PrintedCount"), FirstWaitingSaleOrderNo), QStringLiteral("1"));
    // Reloaded: the button tells the count.
    EXPECT_TRUE(screen->btnPrint->text().startsWith(QStringLiteral("已打印(1)"))) << screen->btnPrint->text().toStdString();
    EXPECT_TRUE(plainMessages.isEmpty()) << plainMessages.join(u'\n').toStdString();

    // A print copy that cannot be written: the spreadsheet layer says so, nothing is counted.
    const QString printCopy = QFileInfo(handedOver[0]).absoluteFilePath();
    ASSERT_TRUE(QFile::remove(printCopy));
    ASSERT_TRUE(QDir().mkpath(printCopy)); // a folder where the copy would go
    handedOver.clear();
    screen->btnPrint->click();
    EXPECT_TRUE(handedOver.isEmpty());
    EXPECT_EQ(plainMessages.size(), 1) << plainMessages.join(u'\n').toStdString();
    EXPECT_EQ(Stored(QStringLiteral("PrintedCount"), FirstWaitingSaleOrderNo), QStringLiteral("1"));
    ASSERT_TRUE(QDir(printCopy).removeRecursively());

    // A template that is no workbook: the same, and the template is left for the user.
    {
        QFile bad(templateFile);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write("not a workbook");
    }
    plainMessages.clear();
    screen->btnPrint->click();
    EXPECT_TRUE(handedOver.isEmpty());
    EXPECT_EQ(plainMessages.size(), 1);
    EXPECT_EQ(Stored(QStringLiteral("PrintedCount"), FirstWaitingSaleOrderNo), QStringLiteral("1"));
    EXPECT_TRUE(screen->btnPrint->text().startsWith(QStringLiteral("已打印(1)")));

    // Repaired, the next print counts again.
    ASSERT_TRUE(QFile::remove(templateFile));
    plainMessages.clear();
    screen->btnPrint->click();
    EXPECT_EQ(handedOver.size(), 1);
    EXPECT_EQ(Stored(QStringLiteral("PrintedCount"), FirstWaitingSaleOrderNo), QStringLiteral("2"));
    EXPECT_TRUE(screen->btnPrint->text().startsWith(QStringLiteral("已打印(2)")));
}

// ---- the order-state QR code ---------------------------------------------------------------

namespace {

// The port the hosted server names for its web pages.
constexpr int HostedHttpPort = 8765;
// A sale plan order of customer 3 waiting for its audit.
const qint64 PlanOrderOfCustomer3 = 2406180001;

class OrderStateQrE2E : public TOrderScreenFixture {
protected:
    void SetUp() override
    {
        TOrderScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        server = std::make_unique<TAppServerProcess>(
            QStringList{QStringLiteral("--hosted"), QStringLiteral("--http-port"), QString::number(HostedHttpPort)});
        ASSERT_GT(server->Port(), 0);
        server->Command(QStringLiteral("clock ") + OrderTestServerClock);
        WriteAutoLoginConfig(server->Host(), server->Port(), 1, QStringLiteral("admin"));
        savedNotYetBuilt = TfrmBaseOrder::CommandsNotYetBuilt();
        TfrmBaseOrder::CommandsNotYetBuilt().clear();
        ASSERT_NO_FATAL_FAILURE(Start());
        driver.On([this](QWidget *w) {
            auto *form = qobject_cast<TfrmQrCode *>(w);
            if (!form)
                return false;
            ++shown;
            caption = form->windowTitle();
            content = form->QrCodeContent;
            const QString picture = folder.filePath(QStringLiteral("qr%1.png").arg(shown));
            if (form->ImageQrCode && form->ImageQrCode->picture().save(picture))
                decoded = Decode(picture);
            form->reject();
            return true;
        });
    }
    void TearDown() override
    {
        TfrmBaseOrder::CommandsNotYetBuilt() = savedNotYetBuilt;
        TOrderScreenFixture::TearDown();
    }
    // What zbarimg reads from the picture; empty when it reads no code.
    static QString Decode(const QString &picture)
    {
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), picture});
        if (!zbar.waitForFinished(60000))
            return {};
        return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
    }
    TfrmBaseOrder *ShowPlanOrder(qint64 orderNo)
    {
        TfrmBaseOrder *screen = Show(QStringLiteral("frmSalePlanOrder"));
        if (!screen)
            return nullptr;
        screen->SwitchPageAndOpenOrderNo(QString::number(orderNo));
        return screen;
    }
    QString DatabaseFile() const
    {
        return QDir(server->DataFolder())
            .filePath(QStringLiteral("accountset-%1.sqlite").arg(env->context.Call.UserDatabaseCode));
    }
    QString Expected(const QString &host, int port) const
    {
        return QStringLiteral("http://") + host + QStringLiteral(":") + QString::number(port) +
               QStringLiteral("/index.html?page=OrderState&ModuleCode=14001&DataAccountPublicKey=") +
               QString::number(env->context.Call.CurrentDataAccountPublicKey) +
               QStringLiteral("&DataAccountUserName=%u534E%u4E1C%u8D38%u6613&CustomerNo=3");
    }

    QSet<QString> savedNotYetBuilt;
    QTemporaryDir folder;
    int shown = 0;
    QString caption, content, decoded;
};

} // namespace

TEST_F(OrderStateQrE2E, TheQrCodeOfAPlanOrderCarriesTheOrderStateAddressOfItsCustomer)
{
    TfrmBaseOrder *screen = ShowPlanOrder(PlanOrderOfCustomer3);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->MP->ModuleNo, 14001);
    auto *button = screen->findChild<TButton *>(QStringLiteral("btn_CustomerQueryProgress"));
    ASSERT_NE(button, nullptr) << "the hosted server's sale plan orders offer the order-state code";
    ASSERT_TRUE(IsControlVisibleEnabled(button));
    EXPECT_EQ(button->text(), QStringLiteral("客户查询进度"));
    ctx().Call.CurrentDataAccountUserName = QStringLiteral("华东贸易");
    ASSERT_EQ(ctx().State.HttpPortNo, 0);

    button->click();
    ASSERT_EQ(shown, 1) << "no QR code shown";
    EXPECT_EQ(caption, QStringLiteral("客户查询进度"));
    const QString address = Expected(server->Host(), HostedHttpPort);
    EXPECT_EQ(content, address);
    EXPECT_EQ(decoded, address);
    // The port is asked once a run.
    EXPECT_EQ(ctx().State.HttpPortNo, HostedHttpPort);
    ctx().State.HttpPortNo = 4321;
    ctx().Settings.OrderStateWebHost = QStringLiteral("state.example.org");
    button->click();
    ASSERT_EQ(shown, 2);
    EXPECT_EQ(decoded, Expected(QStringLiteral("state.example.org"), 4321));
}

TEST_F(OrderStateQrE2E, AnOrderWithoutCustomerShowsNoQrCode)
{
    ExecOnDatabaseFile(DatabaseFile(),
                       QStringLiteral("create temp table m as select * from SalePlanOrder where OrderNo=%1;"
                                      "update m set OrderNo=2406200005, CustomerNo=null;"
                                      "insert into SalePlanOrder select * from m; drop table m;")
                           .arg(PlanOrderOfCustomer3));
    TfrmBaseOrder *screen = ShowPlanOrder(2406200005);
    ASSERT_NE(screen, nullptr);
    auto *button = screen->findChild<TButton *>(QStringLiteral("btn_CustomerQueryProgress"));
    ASSERT_NE(button, nullptr);
    driver.Messages.clear();
    button->click();
    EXPECT_EQ(shown, 0);
    ASSERT_EQ(driver.Messages.size(), 1u);
    EXPECT_EQ(driver.Messages[0].title, QStringLiteral("【客户】：为空。"));
    // Nothing was asked of the server.
    EXPECT_EQ(ctx().State.HttpPortNo, 0);
}

// ---- export --------------------------------------------------------------------------------

TEST_F(OrderCommandsE2E, AnOrderExportsThroughItsTemplateAndTheListExportsItsGrid)
{
    QTemporaryDir out;
    QStringList proposed;
    int saves = 0;
    SetExcelFileDialog([&](bool save, const QString &name, const QString &) {
        proposed << name;
        return save ? out.filePath(QStringLiteral("export%1.xlsx").arg(++saves)) : QString();
    });
    struct TRestore {
        ~TRestore() { SetExcelFileDialog({}); }
    } restore;
    TfrmBaseOrder *screen = ShowSaleOrder(FirstWaitingSaleOrderNo);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ShownAndEnabled(screen->btnExport));

    screen->btnExport->click();
    ASSERT_EQ(proposed.size(), 1) << plainMessages.join(u'\n').toStdString();
    EXPECT_TRUE(proposed[0].startsWith(QStringLiteral("销售出库单 - 2406180001"))) << proposed[0].toStdString();
    QStringList cells = CellTexts(out.filePath(QStringLiteral("export1.xlsx")));
    EXPECT_TRUE(cells.contains(QString::number(FirstWaitingSaleOrderNo)));
    EXPECT_TRUE(QFileInfo::exists(GetExportingTemplateFileName(ctx(), SaleOrder)));
    // Exporting counts no print.
    EXPECT_EQ(Stored(QStringLiteral("PrintedCount"), FirstWaitingSaleOrderNo), QStringLiteral("0"));

    // The list page exports the rows it lists, under the module's name.
    screen->SwitchContainer_OneOrderBetweenOrderList();
    ASSERT_TRUE(screen->IsShowingOrderList);
    ASSERT_TRUE(ShownAndEnabled(screen->btnExportReport));
    ASSERT_GT(screen->dtsOrderList->RecordCount(), 0);
    screen->btnExportReport->click();
    ASSERT_EQ(proposed.size(), 2);
    EXPECT_TRUE(proposed[1].startsWith(QStringLiteral("销售出库单"))) << proposed[1].toStdString();
    cells = CellTexts(out.filePath(QStringLiteral("export2.xlsx")));
    EXPECT_TRUE(cells.contains(QString::number(FirstWaitingSaleOrderNo))) << cells.join(u'|').toStdString();
    EXPECT_TRUE(cells.contains(QString::number(SecondWaitingSaleOrderNo)));
}
