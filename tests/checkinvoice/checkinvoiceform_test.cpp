// The invoice verification screen end to end: the demo account set on the real stand-in
// (its bureau addresses pointed at lighttpd serving stand-in query pages), the real web
// engine filling the pages two seconds after each load, the hints of a bad code, what
// saving hands back, the site rule, and the order screen's invoice check through the
// screen factory.
#include "tests/checkinvoice/webenginetesting.h"

#include "checkinvoice/checkinvoiceform.h"
#include "checkinvoice/checkinvoicemodule.h"
#include "foundation/widgets/webtools.h"
#include "platform/widgets/button.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/dbgrideh.h"
#include "tests/orders/ordereditingtesting.h"
#include "tests/platformwidgets/screenshottesting.h"
#include "tests/support/sqlitefile.h"
#include "tests/support/taxpagesserver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace {

// Invoice codes by the bureau row they lead to: character 1 the bureau type (0, the
// national bureau), characters 2 to 5 the region, 6 and 7 the year, 8 the type.
QString CodeOfRegion(const char *region)
{
    return QStringLiteral("0") + QLatin1String(region) + QStringLiteral("2410011");
}

class CheckInvoiceTest : public TOrderScreenFixture {
protected:
    void SetUp() override
    {
        pages = std::make_unique<TTaxPagesServer>();
        ASSERT_GT(pages->Port(), 0);
        TOrderScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The same demo, its bureau addresses on the local pages.
        server = std::make_unique<TAppServerProcess>(QStringList{QStringLiteral("--tax-pages-base"), pages->Base()});
        ASSERT_GT(server->Port(), 0);
        server->Command(QStringLiteral("clock ") + OrderTestServerClock);
        WriteAutoLoginConfig(server->Host(), server->Port(), 1, QStringLiteral("admin"));
        savedNotYetBuilt = TfrmBaseOrder::CommandsNotYetBuilt();
        TfrmBaseOrder::CommandsNotYetBuilt().clear();
        InstallCheckInvoiceScreen(ctx());
        SetUrlOpener([this](const QUrl &url) {
            opened << url.toString();
            return true;
        });
        Start();
        driver.Messages.clear();
        driver.Windows.clear();
    }
    void TearDown() override
    {
        forms.clear();
        SetUrlOpener({});
        CheckInvoiceFormFactory() = nullptr;
        TfrmBaseOrder::CommandsNotYetBuilt() = savedNotYetBuilt;
        TOrderScreenFixture::TearDown();
        pages.reset();
    }

    static InvoicePropertyRecordType Invoice(const QString &code)
    {
        InvoicePropertyRecordType invoice;
        invoice.InvoiceTypeNo = 2;
        invoice.InvoiceCode = code;
        invoice.InvoiceNo = QStringLiteral("01356892");
        invoice.InvoiceAmount = *TCurrency::fromString(u"1130.5");
        invoice.InvoiceDate = TDateTimeValue::fromDateTime(2024, 6, 9, 15, 30);
        invoice.InvoiceCheckResultTypeNo = 4;
        invoice.InvoiceCheckResult = QStringLiteral("待查");
        invoice.TaxpayerID = QStringLiteral("91330100MA27XYZ12K");
        invoice.Payer = QStringLiteral("杭州衣之家服饰有限公司");
        return invoice;
    }
    // A screen for the invoice, shown (not modally: the test goes on while it is up).
    TfrmCheckInvoice &Open(const InvoicePropertyRecordType &invoice)
    {
        forms.push_back(std::make_unique<TfrmCheckInvoice>(ctx()));
        TfrmCheckInvoice &form = *forms.back();
        form.InvoiceProperty = invoice;
        form.show();
        return form;
    }
    // Waits for the given number of fill passes since the screen was made.
    static bool WaitForPasses(TfrmCheckInvoice &form, int passes)
    {
        return RunUntil([&] { return form.FillPassCount >= passes; });
    }
    static QString Script(TfrmCheckInvoice &form, const QString &script)
    {
        QString result;
        bool done = false;
        form.WebBrowser1->page()->runJavaScript(script, [&](const QVariant &v) {
            result = v.toString();
            done = true;
        });
        EXPECT_TRUE(RunUntil([&] { return done; }));
        return result;
    }
    // "id or name=value" of every input of the top-level document, or of a same-origin frame.
    static QStringList Inputs(TfrmCheckInvoice &form, const QString &frameId = {})
    {
        const QString doc = frameId.isEmpty() ? QStringLiteral("document")
                                              : QStringLiteral("document.getElementById('%1').contentDocument").arg(frameId);
        return Script(form, QStringLiteral("Array.from(%1.getElementsByTagName('input'))"
                                           ".map(e => (e.id || e.name) + '=' + e.value).join('\\n')")
                                .arg(doc))
            .split(u'\n', Qt::SkipEmptyParts);
    }
    static QString TitlesOf(const std::vector<TSeenMessage> &messages)
    {
        QStringList titles;
        for (const TSeenMessage &m : messages)
            titles << QString(m.title).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return titles.join(QStringLiteral(" | "));
    }

    std::unique_ptr<TTaxPagesServer> pages;
    std::vector<std::unique_ptr<TfrmCheckInvoice>> forms;
    QStringList opened;
    QSet<QString> savedNotYetBuilt;
};

} // namespace

TEST_F(CheckInvoiceTest, ShowsTheInvoiceAndFillsTheBureauPageOnceTwoSecondsAfterTheLoad)
{
    TfrmCheckInvoice &form = Open(Invoice(CodeOfRegion("1100")));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("查验发票"));
    EXPECT_EQ(form.edtInvoiceCode->text(), QStringLiteral("011002410011"));
    EXPECT_EQ(form.edtInvoiceNo->text(), QStringLiteral("01356892"));
    EXPECT_EQ(form.edtInvoiceAmount->text(), QStringLiteral("1130.5"));
    EXPECT_EQ(form.edtInvoiceYear->text(), QStringLiteral("2024"));
    EXPECT_EQ(form.edtInvoiceDate->text(), QStringLiteral("2024-06-09"));
    EXPECT_EQ(form.edtTaxpayerID->text(), QStringLiteral("91330100MA27XYZ12K"));
    EXPECT_EQ(form.edtInvoiceCheckResult->text(), QStringLiteral("待查"));
    // Selected by the code's parts: bureau type 0, region 1100, industry "0" + type "1".
    EXPECT_EQ(form.cbbTaxBureauType->currentText(), QStringLiteral("国家税务局"));
    EXPECT_EQ(form.cbbTaxRegion->currentText(), QStringLiteral("北京市"));
    EXPECT_EQ(form.cbbTaxIndustry->currentText(), QStringLiteral("工业"));
    EXPECT_EQ(form.cbbInvoiceCheckResultType->currentText(), QStringLiteral("未查验"));
    EXPECT_TRUE(form.edtInvoiceCode->isReadOnly());
    EXPECT_FALSE(form.edtInvoiceCheckResult->isReadOnly());
    EXPECT_EQ(form.edtURL->text(), pages->Url(QStringLiteral("index.html")));
    // The page's HTML is never shown beside the page.
    EXPECT_FALSE(form.Memo1->isVisible());

    ASSERT_TRUE(WaitForPasses(form, 1));
    EXPECT_EQ(Inputs(form), (QStringList{"fpdm=011002410011", "fpdm_confirm=", "fphm=01356892", "kprq=2024-06-09",
                                         "kjje=1130.5", "yzm="}));
    EXPECT_TRUE(form.Memo1->toPlainText().contains(QStringLiteral("全国增值税发票查验平台")));
    // The page's alert never became a window.
    EXPECT_TRUE(driver.Windows.isEmpty()) << driver.Windows.join(u',').toStdString();
    EXPECT_TRUE(driver.Messages.empty()) << TitlesOf(driver.Messages).toStdString();
    // The picture waits for the engine to paint the filled page.
    bool painted = false;
    QTimer::singleShot(1000, &form, [&painted] { painted = true; });
    ASSERT_TRUE(RunUntil([&] { return painted; }));
    SaveScreenshot(&form, QStringLiteral("check-invoice"));

    // Loaded again ("刷新"): the flags say everything was written; the page stays empty.
    form.btnRefresh->click();
    ASSERT_TRUE(WaitForPasses(form, 2));
    EXPECT_EQ(Inputs(form), (QStringList{"fpdm=", "fpdm_confirm=", "fphm=", "kprq=", "kjje=", "yzm="}));
}

TEST_F(CheckInvoiceTest, ABureauThatWantsEveryInputFilledGetsThemOnEveryLoad)
{
    TfrmCheckInvoice &form = Open(Invoice(CodeOfRegion("1200")));
    ASSERT_TRUE(WaitForPasses(form, 1));
    const QStringList filled{"fpdm=012002410011", "fpdm_confirm=012002410011", "fphm=01356892",
                             "kprq=2024-06-09", "kjje=1130.5", "yzm="};
    EXPECT_EQ(Inputs(form), filled);
    // A link of the same site is followed in the view, and the new load is filled again.
    Script(form, QStringLiteral("document.getElementById('stay').click()"));
    ASSERT_TRUE(WaitForPasses(form, 2));
    EXPECT_TRUE(form.WebBrowser1->url().toString().endsWith(QStringLiteral("index.html?again=1")));
    EXPECT_EQ(Inputs(form), filled);
    EXPECT_TRUE(opened.isEmpty()) << opened.join(u' ').toStdString();
}

TEST_F(CheckInvoiceTest, PagesOfNamesNumbersAndMixedInputs)
{
    const struct {
        const char *region;
        const char *page;
        QStringList inputs;
    } cases[] = {
        // By name where there is no identifier (or none that matches); an input without a
        // type attribute is a text input.
        {"3100", "names.html",
         {"fpdm=031002410011", "fphm=01356892", "date1=2024-06-09", "kjje=1130.5", "nsrsbh=91330100MA27XYZ12K",
          "remark="}},
        // Number inputs only: they are filled; a date input is neither.
        {"3200", "numbers.html", {"fphm=01356892", "kjje=1130.5", "kprq="}},
        // A text input filled: the number input waits.
        {"3300", "mixed.html", {"fpdm=033002410011", "kjje="}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        TfrmCheckInvoice &form = Open(Invoice(CodeOfRegion(c.region)));
        EXPECT_EQ(form.edtURL->text(), pages->Url(QLatin1String(c.page)));
        ASSERT_TRUE(WaitForPasses(form, 1));
        EXPECT_EQ(Inputs(form), c.inputs);
        form.close();
    }
}

TEST_F(CheckInvoiceTest, FramesAreFilledInOrderPassingOverAFrameOfAnotherOrigin)
{
    TfrmCheckInvoice &form = Open(Invoice(CodeOfRegion("3302")));
    ASSERT_TRUE(WaitForPasses(form, 1));
    EXPECT_EQ(Inputs(form), QStringList{"yzm="});
    EXPECT_EQ(Inputs(form, QStringLiteral("first")), (QStringList{"fpdm=033022410011", "fphm=01356892"}));
    EXPECT_EQ(Inputs(form, QStringLiteral("second")), (QStringList{"fpdm=", "fphm="}));
    // The other origin's frame reports what it holds: it was there and got nothing.
    QJsonObject report;
    ASSERT_TRUE(RunUntil([&] {
        report = QJsonDocument::fromJson(Script(form, QStringLiteral("JSON.stringify(window.frameReports['?frame=other'] || {})")).toUtf8())
                     .object();
        return !report.isEmpty();
    }));
    EXPECT_EQ(report.value(QLatin1String("frame")).toString(), QStringLiteral("?frame=other"));
    EXPECT_EQ(report.value(QLatin1String("fpdm")).toString(), QString());
    EXPECT_EQ(report.value(QLatin1String("fphm")).toString(), QString());
}

TEST_F(CheckInvoiceTest, APageThatLoadsAgainGetsOnlyTheValuesItHasNotHadThePayerToo)
{
    TfrmCheckInvoice &form = Open(Invoice(CodeOfRegion("4400")));
    ASSERT_TRUE(WaitForPasses(form, 1));
    // The page reloads itself once the code is entered, now with more inputs.
    ASSERT_TRUE(WaitForPasses(form, 2));
    EXPECT_TRUE(form.WebBrowser1->url().toString().contains(QStringLiteral("second=1")));
    EXPECT_EQ(form.edtURL->text(), form.WebBrowser1->url().toString());
    EXPECT_EQ(Inputs(form), (QStringList{"fpdm=", "fkf=", "fphm=01356892", "nsrsbh=91330100MA27XYZ12K"}));
    EXPECT_TRUE(form.InvoiceTagSetting.InvoiceCode && form.InvoiceTagSetting.Payer &&
                form.InvoiceTagSetting.InvoiceNo && form.InvoiceTagSetting.TaxpayerID);
    EXPECT_FALSE(form.InvoiceTagSetting.InvoiceDate || form.InvoiceTagSetting.InvoiceAmount);
}

TEST_F(CheckInvoiceTest, LinksLeavingTheBureauSiteAndPopUpsGoToTheDesktopBrowser)
{
    TfrmCheckInvoice &form = Open(Invoice(CodeOfRegion("1100")));
    ASSERT_TRUE(WaitForPasses(form, 1));
    const QString page = form.WebBrowser1->url().toString();
    const struct {
        const char *control;
        const char *address;
    } cases[] = {
        {"leave", "https://www.example.org/help.html"},
        {"popup", "https://www.example.org/notice.html"},
        {"scriptpopup", "https://www.example.org/window.html"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.control);
        opened.clear();
        Script(form, QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(c.control)));
        ASSERT_TRUE(RunUntil([&] { return !opened.isEmpty(); }));
        EXPECT_EQ(opened, QStringList{QLatin1String(c.address)});
        EXPECT_EQ(form.WebBrowser1->url().toString(), page);
    }
    // Still the bureau's page, still filled.
    EXPECT_EQ(Inputs(form).value(0), QStringLiteral("fpdm=011002410011"));
}

TEST_F(CheckInvoiceTest, AShortCodeShowsBothHintsAndTheScreenClosesUnsaved)
{
    TfrmCheckInvoice &form = Open(Invoice(QStringLiteral("0440")));
    ASSERT_TRUE(RunUntil([&] { return !form.isVisible(); }));
    EXPECT_EQ(TitlesOf(driver.Messages).toStdString(),
              "【发票代码】不正确。 | 系统中未能找到该税局的查询网址。\n如果您知道该税局的查询网址，请与我们联系。");
    EXPECT_FALSE(form.IsOK);
    EXPECT_TRUE(form.edtURL->text().isEmpty());
}

TEST_F(CheckInvoiceTest, ABureauWithoutAPageGivesTheMissingAddressHintOnly)
{
    // Bureau type 1 has no query page in the demo.
    TfrmCheckInvoice &form = Open(Invoice(QStringLiteral("144002410011")));
    ASSERT_TRUE(RunUntil([&] { return !form.isVisible(); }));
    EXPECT_EQ(TitlesOf(driver.Messages).toStdString(),
              "系统中未能找到该税局的查询网址。\n如果您知道该税局的查询网址，请与我们联系。");
    EXPECT_EQ(form.cbbTaxBureauType->currentText(), QStringLiteral("地方税务局"));
    EXPECT_FALSE(form.IsOK);
}

TEST_F(CheckInvoiceTest, SavingHandsBackTheChosenResultTypeOrZeroWithoutOne)
{
    const struct {
        const char *what;
        int typeNo;          // the invoice's type when the screen opens
        const char *choose;  // the entry chosen, or none
        int savedNo;
        const char *savedName;
    } cases[] = {
        {"no type chosen", 0, nullptr, 0, ""},
        {"a type chosen", 4, "查验不一致", 2, "查验不一致"},
        {"the type it came with", 1, nullptr, 1, "查验一致"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        InvoicePropertyRecordType invoice = Invoice(CodeOfRegion("1100"));
        invoice.InvoiceCheckResultTypeNo = c.typeNo;
        TfrmCheckInvoice &form = Open(invoice);
        if (c.choose)
            form.cbbInvoiceCheckResultType->setCurrentIndex(
                form.cbbInvoiceCheckResultType->findText(QString::fromUtf8(c.choose)));
        form.edtInvoiceCheckResult->setText(QStringLiteral("税务机关：已查"));
        form.btnSave->click();
        EXPECT_TRUE(form.IsOK);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.InvoiceProperty.InvoiceCheckResultTypeNo, c.savedNo);
        EXPECT_EQ(form.InvoiceProperty.InvoiceCheckResultTypeName, QString::fromUtf8(c.savedName));
        EXPECT_EQ(form.InvoiceProperty.InvoiceCheckResult, QStringLiteral("税务机关：已查"));
    }
    // Esc leaves without saving.
    TfrmCheckInvoice &form = Open(Invoice(CodeOfRegion("1100")));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &esc);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.IsOK);
    // Ctrl+S saves.
    TfrmCheckInvoice &again = Open(Invoice(CodeOfRegion("1100")));
    QKeyEvent save(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::sendEvent(&again, &save);
    EXPECT_TRUE(again.IsOK);
    EXPECT_EQ(again.InvoiceProperty.InvoiceCheckResultTypeNo, 4);
}

TEST_F(CheckInvoiceTest, TheOrderScreensInvoiceCheckOpensTheScreenAndTakesTheOutcome)
{
    const QString code = QStringLiteral("frmPurchaseOrderInvoice");
    TfrmBaseOrder *screen = Show(code);
    ASSERT_NE(screen, nullptr);
    screen->btnAddClick();
    ASSERT_TRUE(screen->OrderIsInEditing());
    TClientDataSet &detail = *screen->dtsDetail;
    detail.Append();
    detail.FieldByName(QStringLiteral("InvoiceCode")).SetAsString(CodeOfRegion("1100"));
    detail.FieldByName(QStringLiteral("InvoiceNo")).SetAsString(QStringLiteral("01356892"));
    detail.FieldByName(QStringLiteral("InvoiceDate")).SetAsString(QStringLiteral("2024-06-09"));
    detail.FieldByName(QStringLiteral("InvoiceCheckResultTypeNo")).SetAsString(QStringLiteral("4"));
    detail.Post();

    QString shownCode;
    driver.On([&](QWidget *w) {
        auto *form = qobject_cast<TfrmCheckInvoice *>(w);
        if (!form)
            return false;
        shownCode = form->edtInvoiceCode->text();
        form->cbbInvoiceCheckResultType->setCurrentIndex(form->cbbInvoiceCheckResultType->findText(QStringLiteral("查验一致")));
        form->edtInvoiceCheckResult->setText(QStringLiteral("一致"));
        form->btnSave->click();
        return true;
    });
    screen->btnCheckInvoice();
    EXPECT_EQ(shownCode, QStringLiteral("011002410011"));
    EXPECT_EQ(detail.FieldByName(QStringLiteral("InvoiceCheckResultTypeNo")).AsString(), QStringLiteral("1"));
    EXPECT_EQ(detail.FieldByName(QStringLiteral("InvoiceCheckResultTypeName")).AsString(), QStringLiteral("查验一致"));
    EXPECT_EQ(detail.FieldByName(QStringLiteral("InvoiceCheckResult")).AsString(), QStringLiteral("一致"));
    EXPECT_EQ(detail.State(), TDataSetState::Browse);
}

// The invoice check as a clerk reaches it: the demo purchase invoice, with a second invoice
// row of a bureau whose page takes the code at once, opened on its screen. Its header button
// "查验发票" is not there until "修改"; then a click on the second row and on the button
// opens the check screen filled from that row, the bureau page gets the row's values, and
// the outcome saved there lands in that row (the first keeps its own), and with the order in
// the account set. After saving the order the button is gone again.
TEST_F(CheckInvoiceTest, TheInvoiceOrdersButtonChecksTheClickedRowWhileEditing)
{
    const qint64 order = 2406090001;
    const QString database = QDir(server->DataFolder())
                                 .filePath(QStringLiteral("accountset-%1.sqlite").arg(ctx().Call.UserDatabaseCode));
    ExecOnDatabaseFile(database,
                       QStringLiteral("insert into PurchaseOrderInvoiceDetail (OrderNo, SerialNo, InvoiceTypeNo, "
                                      "InvoiceCode, InvoiceNo, Amount, InvoiceYear, InvoiceDate, TaxBureauTypeNo, "
                                      "TaxRegionNo, TaxIndustryName, InvoiceCheckResultTypeNo, EditDate) values "
                                      "(%1, 2, 1, '011002410011', '02468013', 2260.5, '2024', '2024-06-12', 0, 1100, "
                                      "'工业', 4, '2024-06-20 18:00:00')")
                           .arg(order));
    const auto click = [](QWidget *w, QPoint at = {}) {
        if (at.isNull())
            at = w->rect().center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &event);
        }
    };

    TfrmBaseOrder *screen = Show(QStringLiteral("frmPurchaseOrderInvoice"));
    ASSERT_NE(screen, nullptr);
    // The module opens on its list of this month's orders: a double click on the order's row
    // opens it.
    ASSERT_TRUE(screen->IsShowingOrderList);
    ASSERT_TRUE(screen->dtsOrderList->Locate(QStringLiteral("OrderNo"), QVariant(order)));
    {
        TDBGridEh *list = screen->dbgOrderList;
        const int column = list->fieldIndexOfColumn(list->findColumn(QStringLiteral("OrderNo")));
        ASSERT_GE(column, 0);
        const QPoint at = list->visualRect(list->model()->index(screen->dtsOrderList->CurrentViewPos(), column)).center();
        click(list->viewport(), at);
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &twice);
        click(list->viewport(), at);
    }
    ASSERT_FALSE(screen->IsShowingOrderList);
    ASSERT_EQ(screen->dtsMain->FieldByName(QStringLiteral("OrderNo")).AsString(), QString::number(order));
    auto *button = screen->findChild<TButton *>(QStringLiteral("dynamicbtnCheckInvoice"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("查验发票"));
    EXPECT_EQ(button->parentWidget(), screen->pnlMasterField);
    // Not editing: out of sight and dead to a click.
    EXPECT_TRUE(button->isHidden());
    EXPECT_FALSE(button->isEnabled());
    click(button);
    EXPECT_TRUE(driver.Windows.isEmpty()) << driver.Windows.join(u',').toStdString();

    click(screen->btnEdit);
    ASSERT_TRUE(screen->OrderIsInEditing());
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(button->isEnabled());

    // The second row, clicked in the grid.
    TDBGridEh *grid = screen->dbgOrderDetail;
    TClientDataSet &detail = *screen->dtsDetail;
    ASSERT_EQ(detail.RecordCount(), 2);
    ASSERT_TRUE(detail.Locate(QStringLiteral("SerialNo"), QVariant(1)));
    const int column = grid->fieldIndexOfColumn(grid->findColumn(QStringLiteral("InvoiceNo")));
    ASSERT_GE(column, 0);
    const QRect second = grid->visualRect(grid->model()->index(1, column));
    ASSERT_TRUE(second.isValid());
    click(grid->viewport(), second.center());
    ASSERT_EQ(detail.FieldByName(QStringLiteral("SerialNo")).AsString(), QStringLiteral("2"));

    struct {
        QString code, number, amount, date, url;
        QStringList inputs;
    } seen;
    driver.On([&](QWidget *w) {
        auto *form = qobject_cast<TfrmCheckInvoice *>(w);
        if (!form)
            return false;
        // Waits for the bureau page to be filled once.
        if (form->FillPassCount < 1)
            return true;
        seen.code = form->edtInvoiceCode->text();
        seen.number = form->edtInvoiceNo->text();
        seen.amount = form->edtInvoiceAmount->text();
        seen.date = form->edtInvoiceDate->text();
        seen.url = form->edtURL->text();
        seen.inputs = Inputs(*form);
        form->cbbInvoiceCheckResultType->setCurrentIndex(
            form->cbbInvoiceCheckResultType->findText(QStringLiteral("查验一致")));
        form->edtInvoiceCheckResult->setText(QStringLiteral("税务机关：一致"));
        click(form->btnSave);
        return true;
    });
    click(button);
    EXPECT_EQ(driver.Windows, QStringList{QStringLiteral("frmCheckInvoice")});
    EXPECT_EQ(seen.code, QStringLiteral("011002410011"));
    EXPECT_EQ(seen.number, QStringLiteral("02468013"));
    EXPECT_EQ(seen.amount, QStringLiteral("2260.5"));
    EXPECT_EQ(seen.date, QStringLiteral("2024-06-12"));
    EXPECT_EQ(seen.url, pages->Url(QStringLiteral("index.html")));
    EXPECT_EQ(seen.inputs, (QStringList{"fpdm=011002410011", "fpdm_confirm=", "fphm=02468013", "kprq=2024-06-12",
                                        "kjje=2260.5", "yzm="}));

    const auto row = [&detail](int serialNo) {
        if (!detail.Locate(QStringLiteral("SerialNo"), QVariant(serialNo)))
            return QStringLiteral("<no row>");
        return QStringList{detail.FieldByName(QStringLiteral("InvoiceCheckResultTypeNo")).AsString(),
                           detail.FieldByName(QStringLiteral("InvoiceCheckResultTypeName")).AsString(),
                           detail.FieldByName(QStringLiteral("InvoiceCheckResult")).AsString()}
            .join(u'|');
    };
    EXPECT_EQ(row(2), QStringLiteral("1|查验一致|税务机关：一致"));
    EXPECT_EQ(row(1), QStringLiteral("4|未查验|"));

    click(screen->btnSave);
    ASSERT_FALSE(screen->OrderIsInEditing()) << TitlesOf(driver.Messages).toStdString();
    EXPECT_TRUE(button->isHidden());
    EXPECT_FALSE(button->isEnabled());
    const auto stored = [&](int serialNo) {
        return QueryOnDatabaseFile(database, QStringLiteral("select InvoiceCheckResultTypeNo || '|' || "
                                                            "IfNull(InvoiceCheckResult, '') from "
                                                            "PurchaseOrderInvoiceDetail where OrderNo=%1 and "
                                                            "SerialNo=%2")
                                                 .arg(order)
                                                 .arg(serialNo));
    };
    EXPECT_EQ(stored(2), QStringLiteral("1|税务机关：一致"));
    EXPECT_EQ(stored(1), QStringLiteral("4|"));
}

TEST_F(CheckInvoiceTest, TheMapsModuleSaysWhereInvoicesAreChecked)
{
    TModuleForm *form = nullptr;
    ASSERT_TRUE(ctx().Forms->CreateModuleForm(form, QStringLiteral("frmCheckInvoice")));
    std::unique_ptr<TModuleForm> owned(form);
    auto *screen = qobject_cast<TfrmCheckInvoiceModule *>(form);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(ctx().Forms->HasScreen(QStringLiteral("frmCheckInvoice")));
    EXPECT_EQ(screen->lblHint->text(), TfrmCheckInvoiceModule::HintText());
}

// Every stand-in bureau page of the demo leads to a result: the page filled as the screen
// fills it (the two-step page after its second step), its query button leads to the result
// page, and the address box shows the result page's address.
TEST_F(CheckInvoiceTest, EveryDemoBureauPageLeadsToAResult)
{
    const struct {
        const char *region;
        int passes;
    } cases[] = {{"1100", 1}, {"3100", 1}, {"3200", 1}, {"3300", 1}, {"3302", 1}, {"4400", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.region);
        TfrmCheckInvoice &form = Open(Invoice(CodeOfRegion(c.region)));
        ASSERT_TRUE(WaitForPasses(form, c.passes));
        EXPECT_FALSE(form.Memo1->isVisible());
        EXPECT_EQ(Script(form, QStringLiteral("(function () { var b = document.querySelector("
                                              "'button[type=submit]'); if (!b) return 'none'; b.click();"
                                              " return 'clicked'; })()")),
                  QStringLiteral("clicked"));
        EXPECT_TRUE(RunUntil([&] { return form.WebBrowser1->url().path().endsWith(QStringLiteral("/result.html")); }))
            << form.WebBrowser1->url().toString().toStdString();
        // The address box follows the page to its result.
        EXPECT_EQ(form.edtURL->text(), form.WebBrowser1->url().toString());
        EXPECT_TRUE(form.edtURL->text().contains(QStringLiteral("/result.html"))) << form.edtURL->text().toStdString();
        bool shown = false;
        EXPECT_TRUE(RunUntil([&] {
            shown = Script(form, QStringLiteral("document.getElementById('result') ? "
                                                "document.getElementById('result').textContent : ''"))
                        .startsWith(QStringLiteral("查验结果"));
            return shown;
        }));
        form.close();
    }
    EXPECT_TRUE(driver.Messages.empty()) << TitlesOf(driver.Messages).toStdString();
}
