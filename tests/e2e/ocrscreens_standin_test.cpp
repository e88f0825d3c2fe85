// The three OCR screens on the real stand-in, opened through the shell as a user opens them;
// the recognition request is stood in by a recorder here (the screens' runs against the real
// OCR service are in ocrservice_standin_test.cpp):
//  - the columns come typed from the stand-in (the invoice's amounts and date, the cards'
//    texts), under the reply keys, with the captions of the mapping;
//  - one reply at a time into the grid or the memo, as a table of replies: duplicates by the
//    key, a first key column left empty, a missing key member, dates written with 年月日 or
//    already with "-", a value the column refuses, an empty or unreadable reply; the cards'
//    replies are those the OCR service itself makes of their lines;
//  - a run over a folder sends its pictures only (not another file, not a sub-folder's, not
//    a pipe with a picture's name), a file that is no picture sends nothing, an empty path shows "请选择【文件】", a cancelled
//    dialog starts nothing, a failed request ends the run with a box naming the file while
//    the rows taken stay and the progress windows close;
//  - the top bar, its keys, and the folder remembered in Config.ini.
#include "foundation/progresswindow.h"
#include "foundation/widgets/messagedialog.h"
#include "foundation/widgets/httpclient.h"
#include "metadata/core/modulefieldclass.h"
#include "metadata/datafolders.h"
#include "foundation/inifunctions.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/image.h"
#include "ocrservice/ocrfields.h"
#include "reports/ocrrequest.h"
#include "reports/ocrscreens.h"
#include "tests/orders/ordertesting.h"
#include "tests/platformwidgets/screenshottesting.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// The OCR service's reply to a business card whose recognised lines are these, read as the
// screen receives it (the text of "words_result").
QString ServiceCardReply(const QStringList &lines)
{
    const QJsonObject reply{{QStringLiteral("words_result"), BusinessCardMembers(lines)}};
    return OcrWordsResultText(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

class OcrScreensE2E : public TOrderScreenFixture {
protected:
    void SetUp() override
    {
        TOrderScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        RegisterOcrScreens(*env->context.FormFactory);
        OcrScreenSeams() = {};
        OcrScreenSeams().Recognize = [this](TAppContext &, const QString &kind, const TImage *image) {
            sent << TSent{kind, image ? image->pictureData() : QByteArray()};
            if (failAt >= 0 && sent.size() == failAt + 1)
                throw EHttpError(QStringLiteral("Operation timed out after 5000 milliseconds"));
            return replies.isEmpty() ? QString() : replies.takeFirst();
        };
        ASSERT_TRUE(folder.isValid());
        ASSERT_NO_FATAL_FAILURE(Start());
    }
    void TearDown() override
    {
        OcrScreenSeams() = {};
        TOrderScreenFixture::TearDown();
    }

    template <class T> T *Open(const QString &code)
    {
        EXPECT_TRUE(ctx().Forms->OpenModuleByCode(code, QString()));
        auto *screen = qobject_cast<T *>(ctx().Forms->FindFormByName(code));
        if (!screen)
            return nullptr;
        bool settled = false;
        QTimer::singleShot(3 * TfrmBase::AfterFormShowDelayMs, screen, [&settled] { settled = true; });
        EXPECT_TRUE(RunUntil([&] { return settled && screen->ControlIsCreated; }));
        return screen;
    }
    TfrmOcrInvoice *Invoice() { return Open<TfrmOcrInvoice>(QStringLiteral("frmOcrInvoice")); }
    TfrmOcrBusinessCard *Card() { return Open<TfrmOcrBusinessCard>(QStringLiteral("frmOcrBusinessCard")); }
    TfrmOcrImageText *Text() { return Open<TfrmOcrImageText>(QStringLiteral("frmOcrImageText")); }

    // A small picture file in the format its name says.
    QString Picture(const QString &name, QColor colour = Qt::darkCyan)
    {
        const QString path = folder.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QImage image(48, 32, QImage::Format_RGB32);
        image.fill(colour);
        const QString suffix = QFileInfo(name).suffix().toLower();
        const char *format = suffix == u"png" ? "PNG" : suffix == u"bmp" ? "BMP" : "JPG";
        EXPECT_TRUE(image.save(path, format)) << name.toStdString();
        return path;
    }
    static QString Rows(TfrmBaseOcr &screen, const QStringList &columns)
    {
        QStringList rows;
        TClientDataSet &ds = *screen.dtsResult;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QStringList cells;
            for (const QString &c : columns)
                cells << ds.FieldByName(c).AsString();
            rows << cells.join(u'|');
        }
        return rows.join(u'/');
    }
    // The boxes shown since the last call, "title" or "title[detail]", line breaks as "\n".
    QStringList Boxes()
    {
        QStringList out;
        for (const TSeenMessage &b : boxes) {
            QString text = b.title;
            if (!b.detail.isEmpty())
                text += u'[' + b.detail + u']';
            out << text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        }
        boxes.clear();
        return out;
    }
    static int ProgressWindowsTaken() { return ProgressBarPool().Count() - ProgressBarPool().FreeCount(); }
    static void Press(TfrmBaseOcr &screen, int key)
    {
        QApplication::setActiveWindow(screen.window());
        screen.edtPath->setFocus();
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
    }

    struct TSent {
        QString kind;
        QByteArray bytes;
    };
    QList<TSent> sent;
    QStringList replies;
    int failAt = -1;
    // Every box, read (kind, title, detail) and closed by the driver.
    std::vector<TSeenMessage> &boxes = driver.Messages;
    QTemporaryDir folder;
};

const QString InvoiceA = QString::fromUtf8(
    R"({"InvoiceType":"增值税电子普通发票","InvoiceCode":"033002000111","InvoiceNum":"12345678",)"
    R"("InvoiceDate":"2024年06月18日","TotalAmount":"100.00","TotalTax":"13.00","AmountInFiguers":"113.00",)"
    R"("Payee":"王芳","NoteDrawer":"李明","PurchaserName":"杭州锦程服饰有限公司","SellerName":"宁波海曙布业"})");

} // namespace

TEST_F(OcrScreensE2E, TheInvoiceColumnsComeTypedFromTheStandIn)
{
    TfrmOcrInvoice *screen = Invoice();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->dtsResult->Active());
    // Every mapped field is one the demo defines: all of them are fetched under their keys.
    EXPECT_EQ(screen->SelectFieldList(),
              QStringLiteral("InvoiceTypeName as InvoiceType,InvoiceCode as InvoiceCode,InvoiceNo as InvoiceNum,"
                             "Amount as TotalAmount,Amount as TotalTax,Amount as "
                             "AmountInFiguers,InvoiceDate as InvoiceDate,TaxBureauTypeName as Payee,"
                             "TaxBureauTypeName as NoteDrawer,DetailRemark as PurchaserName,DetailRemark as "
                             "SellerName"));
    EXPECT_EQ(screen->DuplicateKeyFields(), QStringLiteral("InvoiceCode,InvoiceNum"));
    TClientDataSet &ds = *screen->dtsResult;
    EXPECT_EQ(ds.FieldByName(QStringLiteral("TotalAmount")).DataType(),
              ds.FieldByName(QStringLiteral("AmountInFiguers")).DataType());
    EXPECT_NE(ds.FieldByName(QStringLiteral("TotalAmount")).DataType(), TFieldType::WideString);
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("InvoiceDate")).DataType() == TFieldType::Date ||
                ds.FieldByName(QStringLiteral("InvoiceDate")).DataType() == TFieldType::DateTime);

    // The grid: one column per mapping row, in order, with the mapping's captions where it
    // gives one and the source field's otherwise.
    QStringList captions;
    for (int i = 0; i < screen->ModuleFieldList.Count(); ++i)
        captions << screen->ModuleFieldList.ObjectAs<TModuleFieldClass>(i)->FieldCaption;
    EXPECT_EQ(captions.join(u','), QStringLiteral("发票类型,发票代码,发票号码,金额,税额,价税合计,发票日期,收款人,开票人,"
                                                  "购买方,销售方"));
    EXPECT_EQ(screen->dbgResult->gridColumnCount(), 11);
    EXPECT_TRUE(screen->Image1->isHidden());
}

TEST_F(OcrScreensE2E, InvoiceRepliesIntoRowsWithoutDuplicates)
{
    TfrmOcrInvoice *screen = Invoice();
    ASSERT_NE(screen, nullptr);
    const QStringList columns{QStringLiteral("InvoiceCode"), QStringLiteral("InvoiceNum"),
                              QStringLiteral("InvoiceDate"), QStringLiteral("AmountInFiguers"),
                              QStringLiteral("SellerName")};
    QString b = InvoiceA;
    b.replace(QStringLiteral("12345678"), QStringLiteral("12345679"))
        .replace(QStringLiteral("2024年06月18日"), QStringLiteral("2024-06-19"));
    QString emptyCode = InvoiceA;
    emptyCode.replace(QStringLiteral("033002000111"), QString());
    QString noNumber = InvoiceA;
    noNumber.replace(QString::fromUtf8(R"("InvoiceNum":"12345678",)"), QString());
    QString badAmount = InvoiceA;
    badAmount.replace(QStringLiteral("12345678"), QStringLiteral("22222222"))
        .replace(QString::fromUtf8(R"("113.00")"), QString::fromUtf8(R"("壹佰壹拾叁圆整")"));
    struct {
        QString reply;
        bool taken;
        const char *rows;   // the grid after the reply
        const char *box;    // the box it shows, empty for none
    } cases[] = {
        {InvoiceA, true, "033002000111|12345678|2024-06-18|113|宁波海曙布业", ""},
        // The same code and number: the same invoice.
        {InvoiceA, false, "033002000111|12345678|2024-06-18|113|宁波海曙布业", ""},
        // Another number; a date already written with "-".
        {b, true, "033002000111|12345678|2024-06-18|113|宁波海曙布业/033002000111|12345679|2024-06-19|113|宁波海曙布业", ""},
        // A code not read: kept each time, since no row with an empty code is taken for another.
        {emptyCode, true, "033002000111|12345678|2024-06-18|113|宁波海曙布业/033002000111|12345679|2024-06-19|113|宁波海曙布业/"
                          "|12345678|2024-06-18|113|宁波海曙布业", ""},
        {emptyCode, true, "033002000111|12345678|2024-06-18|113|宁波海曙布业/033002000111|12345679|2024-06-19|113|宁波海曙布业/"
                          "|12345678|2024-06-18|113|宁波海曙布业/|12345678|2024-06-18|113|宁波海曙布业", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        EXPECT_EQ(screen->ProcResult(c.reply), c.taken);
        EXPECT_EQ(Rows(*screen, columns), QString::fromUtf8(c.rows));
        EXPECT_EQ(Boxes().join(u'#'), QString::fromUtf8(c.box));
    }
    const QString before = Rows(*screen, columns);
    // Replies that cannot be used: nothing is taken and the grid stays as it was.
    struct {
        QString reply;
        QString box;
    } unusable[] = {
        {QString(), QStringLiteral("错误")},
        {QStringLiteral("not json"), QStringLiteral("错误\nnot json")},
        {noNumber, QStringLiteral("错误\n") + noNumber},
        {badAmount, QStringLiteral("错误\n") + badAmount},
        {QString::fromUtf8(R"([{"words":"x"}])"), QStringLiteral("错误\n[{\"words\":\"x\"}]")},
    };
    for (const auto &c : unusable) {
        SCOPED_TRACE(c.reply.toStdString());
        EXPECT_FALSE(screen->ProcResult(c.reply));
        EXPECT_EQ(Rows(*screen, columns), before);
        EXPECT_EQ(Boxes(), QStringList{c.box});
    }
    // The stored date is the date itself.
    TClientDataSet &ds = *screen->dtsResult;
    ds.First();
    EXPECT_EQ(QDate(1899, 12, 30).addDays(qint64(ds.FieldByName(QStringLiteral("InvoiceDate")).AsDateTime())),
              QDate(2024, 6, 18));
}

TEST_F(OcrScreensE2E, BusinessCardRepliesKeyedByNameMobileAndTelephone)
{
    TfrmOcrBusinessCard *screen = Card();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->DuplicateKeyFields(), QStringLiteral("NAME,MOBILE,TEL"));
    // The demo's employee table defines every field the mapping names.
    EXPECT_EQ(screen->SelectFieldList(),
              QStringLiteral("EmployeeName as NAME,EmployeeName as COMPANY,JobPositionName as TITLE,"
                             "MobilePhoneNo as MOBILE,TelephoneNo as TEL,TelephoneNo as FAX,TelephoneNo as URL,"
                             "Email as EMAIL,Address as ADDR,EmployeeCode as PC"));
    const QStringList columns{QStringLiteral("NAME"), QStringLiteral("COMPANY"), QStringLiteral("MOBILE"),
                              QStringLiteral("TEL"), QStringLiteral("ADDR")};
    // The replies are the OCR service's own for cards whose recognised lines are these: it
    // answers every member, an empty list where it read nothing.
    const QString zhang = ServiceCardReply({QStringLiteral("张三"), QStringLiteral("杭州锦程服饰有限公司"),
                                            QStringLiteral("手机：13800138000"), QStringLiteral("电话：0571-88886666"),
                                            QStringLiteral("地址：杭州市西湖区文三路1号, 3楼")});
    const QString zhangElsewhere =
        ServiceCardReply({QStringLiteral("张三"), QStringLiteral("宁波海曙布业有限公司"),
                          QStringLiteral("手机：13800138000"), QStringLiteral("电话：0571-88886666")});
    // Two mobiles and no landline.
    const QString twoNumbers = ServiceCardReply(
        {QStringLiteral("李四"), QStringLiteral("手机：13900139000"), QStringLiteral("13700137000")});
    const QString nameless = ServiceCardReply({QStringLiteral("某公司")});
    // The one reply the service never gives: a card without its "NAME" member at all.
    const QString noName = QString::fromUtf8(R"({"COMPANY":["某公司"],"MOBILE":["13600136000"],"TEL":[]})");
    struct {
        QString reply;
        bool taken;
        const char *rows;
        bool unusable;
    } cases[] = {
        {zhang, true, "张三|杭州锦程服饰有限公司|13800138000|0571-88886666|杭州市西湖区文三路1号, 3楼", false},
        // The same name, mobile and telephone: the same card, whatever else differs.
        {zhangElsewhere, false, "张三|杭州锦程服饰有限公司|13800138000|0571-88886666|杭州市西湖区文三路1号, 3楼", false},
        {twoNumbers, true,
         "张三|杭州锦程服饰有限公司|13800138000|0571-88886666|杭州市西湖区文三路1号, 3楼/李四||13900139000; 13700137000||",
         false},
        // No name read: both cards are kept.
        {nameless, true,
         "张三|杭州锦程服饰有限公司|13800138000|0571-88886666|杭州市西湖区文三路1号, 3楼/李四||13900139000; 13700137000||/"
         "|某公司|||",
         false},
        {nameless, true,
         "张三|杭州锦程服饰有限公司|13800138000|0571-88886666|杭州市西湖区文三路1号, 3楼/李四||13900139000; 13700137000||/"
         "|某公司|||/|某公司|||",
         false},
        // No name member at all: the reply cannot be used.
        {noName, false,
         "张三|杭州锦程服饰有限公司|13800138000|0571-88886666|杭州市西湖区文三路1号, 3楼/李四||13900139000; 13700137000||/"
         "|某公司|||/|某公司|||",
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        EXPECT_EQ(screen->ProcResult(c.reply), c.taken);
        EXPECT_EQ(Rows(*screen, columns), QString::fromUtf8(c.rows));
        EXPECT_EQ(Boxes(), c.unusable ? QStringList{QStringLiteral("错误\n") + c.reply} : QStringList());
    }
}

TEST_F(OcrScreensE2E, TextScreenKeepsTheLastPicturesLines)
{
    TfrmOcrImageText *screen = Text();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->dtsResult, nullptr);
    ASSERT_NE(screen->memoResult, nullptr);
    EXPECT_FALSE(screen->Image1->isHidden());
    EXPECT_TRUE(screen->ProcResult(QString::fromUtf8(R"([{"words":"第一行"},{"words":"second line"}])")));
    EXPECT_EQ(screen->memoResult->toPlainText(), QStringLiteral("第一行\nsecond line"));
    EXPECT_TRUE(screen->ProcResult(QString::fromUtf8(R"([{"words":"只有这一行"}])")));
    EXPECT_EQ(screen->memoResult->toPlainText(), QStringLiteral("只有这一行"));
    // A reply the screen cannot read replaces the lines too, by the lines read before the
    // fault: a line without its words, or no list at all.
    EXPECT_FALSE(screen->ProcResult(QString::fromUtf8(R"([{"words":"读到"},{"location":{}}])")));
    EXPECT_EQ(screen->memoResult->toPlainText(), QStringLiteral("读到"));
    EXPECT_FALSE(screen->ProcResult(QString::fromUtf8(R"({"words":"x"})")));
    EXPECT_TRUE(screen->memoResult->toPlainText().isEmpty());
    EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("错误\n[{\"words\":\"读到\"},{\"location\":{}}]"),
                                    QStringLiteral("错误\n{\"words\":\"x\"}")}));

    // A folder run leaves the last picture's lines.
    Picture(QStringLiteral("t/1.png"));
    Picture(QStringLiteral("t/2.png"));
    replies = {QString::fromUtf8(R"([{"words":"one"}])"), QString::fromUtf8(R"([{"words":"two"},{"words":"two b"}])")};
    screen->edtPath->setText(folder.filePath(QStringLiteral("t")));
    screen->btnOKClick();
    EXPECT_EQ(sent.size(), 2);
    const QString last = screen->memoResult->toPlainText();
    EXPECT_TRUE(last == QStringLiteral("two\ntwo b") || last == QStringLiteral("one")) << last.toStdString();
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("读取：\n【2】个")});
    screen->btnClearDataClick();
    EXPECT_TRUE(screen->memoResult->toPlainText().isEmpty());
}

// The text screen shows the picture beside the lines at its own shape: a page taller than
// wide is scaled to the picture's height and centred, not pulled out to the width.
TEST_F(OcrScreensE2E, TheTextScreenShowsThePictureUnsqueezed)
{
    TfrmOcrImageText *screen = Text();
    ASSERT_NE(screen, nullptr);
    const QString path = folder.filePath(QStringLiteral("tall.png"));
    QImage tall(40, 400, QImage::Format_RGB32);
    tall.fill(Qt::darkCyan);
    ASSERT_TRUE(tall.save(path, "PNG"));
    OcrScreenSeams().SelectFile = [&](QWidget *) { return path; };
    replies = {QString::fromUtf8(R"([{"words":"一页"}])")};
    ASSERT_NO_FATAL_FAILURE(Press(*screen, Qt::Key_F4));
    EXPECT_EQ(screen->memoResult->toPlainText(), QStringLiteral("一页"));
    Boxes();
    const QImage shown = screen->Image1->grab().toImage();
    ASSERT_GT(shown.width(), 100);
    const int midY = shown.height() / 2;
    // The picture's width at the shown height, centred: its middle column is the picture,
    // the widget's left and right edges are not.
    const int pictureWidth = 40 * shown.height() / 400;
    EXPECT_LT(pictureWidth, shown.width() / 2);
    EXPECT_EQ(QColor(shown.pixel(shown.width() / 2, midY)), QColor(Qt::darkCyan));
    EXPECT_NE(QColor(shown.pixel(2, midY)), QColor(Qt::darkCyan));
    EXPECT_NE(QColor(shown.pixel(shown.width() - 3, midY)), QColor(Qt::darkCyan));
}

TEST_F(OcrScreensE2E, AFolderRunSendsItsPicturesOnly)
{
    TfrmOcrInvoice *screen = Invoice();
    ASSERT_NE(screen, nullptr);
    const QString a = Picture(QStringLiteral("run/a.JPG"), Qt::red);
    const QString b = Picture(QStringLiteral("run/b.png"), Qt::blue);
    Picture(QStringLiteral("run/sub/d.png"));
    QFile text(folder.filePath(QStringLiteral("run/c.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    // The same invoice on both pictures: one row, one counted.
    replies = {InvoiceA, InvoiceA};
    screen->edtPath->setText(folder.filePath(QStringLiteral("run")));
    screen->btnOKClick();
    ASSERT_EQ(sent.size(), 2);
    QFile fa(a), fb(b);
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
    const QSet<QByteArray> bytes{sent[0].bytes, sent[1].bytes};
    // Each picture travels as its own file's bytes, under the invoice kind.
    EXPECT_EQ(bytes, (QSet<QByteArray>{fa.readAll(), fb.readAll()}));
    EXPECT_EQ(sent[0].kind, QStringLiteral("vat_invoice"));
    EXPECT_EQ(screen->dtsResult->RecordCount(), 1);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("读取：\n【1】个")});
    EXPECT_EQ(ProgressWindowsTaken(), 0);

    // A path written with "\" and a trailing separator reads the same folder.
    sent.clear();
    replies = {QString(), QString()};
    screen->edtPath->setText(QString(folder.filePath(QStringLiteral("run"))).replace(u'/', u'\\') + u'\\');
    screen->btnOKClick();
    EXPECT_EQ(sent.size(), 2);
    // Empty replies: each shows its hint, and nothing counts, so no count is shown.
    EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("错误"), QStringLiteral("错误")}));
}

TEST_F(OcrScreensE2E, PathsThatSendNothing)
{
    TfrmOcrInvoice *screen = Invoice();
    ASSERT_NE(screen, nullptr);
    QFile text(folder.filePath(QStringLiteral("c.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();
    // A file that is no picture ends the run without a word; an empty folder too; and a
    // pipe with a picture's name is no regular file: never read (reading would wait for a
    // writer), alone or in its folder.
    QDir(folder.path()).mkpath(QStringLiteral("empty"));
    QDir(folder.path()).mkpath(QStringLiteral("piped"));
    const QString pipe = folder.filePath(QStringLiteral("piped/pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString &path : {folder.filePath(QStringLiteral("c.txt")), folder.filePath(QStringLiteral("empty")), pipe,
                                folder.filePath(QStringLiteral("piped"))}) {
        SCOPED_TRACE(path.toStdString());
        screen->edtPath->setText(path);
        screen->btnOKClick();
        EXPECT_TRUE(sent.isEmpty());
        EXPECT_TRUE(Boxes().isEmpty());
    }
    // An empty path would read the root folder: it asks for a file instead.
    screen->edtPath->setText(QStringLiteral("   "));
    screen->btnOKClick();
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("请选择【文件】")});
    EXPECT_EQ(ProgressWindowsTaken(), 0);

    // Cancelled dialogs start nothing and leave the path as it was.
    int folderAsked = 0, fileAsked = 0;
    QString folderTitle;
    OcrScreenSeams().SelectFolder = [&](QWidget *, const QString &title) {
        ++folderAsked;
        folderTitle = title;
        return QString();
    };
    OcrScreenSeams().SelectFile = [&](QWidget *) {
        ++fileAsked;
        return QString();
    };
    screen->edtPath->setText(QStringLiteral("kept"));
    ASSERT_NO_FATAL_FAILURE(Press(*screen, Qt::Key_F3));
    ASSERT_NO_FATAL_FAILURE(Press(*screen, Qt::Key_F4));
    EXPECT_EQ(folderAsked, 1);
    EXPECT_EQ(fileAsked, 1);
    EXPECT_EQ(folderTitle, QStringLiteral("选择【文件夹】 (F3)"));
    EXPECT_EQ(screen->edtPath->text(), QStringLiteral("kept"));
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(OcrScreensE2E, AFailedRequestEndsTheRunNamingThePicture)
{
    TfrmOcrInvoice *screen = Invoice();
    ASSERT_NE(screen, nullptr);
    for (const char *name : {"f/1.png", "f/2.png", "f/3.png"})
        Picture(QString::fromLatin1(name));
    QString second = InvoiceA;
    second.replace(QStringLiteral("12345678"), QStringLiteral("87654321"));
    replies = {InvoiceA, second, InvoiceA};
    failAt = 1; // the second request fails
    screen->edtPath->setText(folder.filePath(QStringLiteral("f")));
    screen->btnOKClick();
    ASSERT_EQ(sent.size(), 2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, DialogTypeError);
    // The box names the picture that failed and why; the row of the first stays.
    EXPECT_TRUE(boxes[0].title.startsWith(folder.filePath(QStringLiteral("f/")))) << boxes[0].title.toStdString();
    EXPECT_TRUE(boxes[0].detail.contains(QStringLiteral("timed out"))) << boxes[0].detail.toStdString();
    boxes.clear();
    EXPECT_EQ(screen->dtsResult->RecordCount(), 1);
    EXPECT_EQ(ProgressWindowsTaken(), 0);

    // A file with a picture's name that holds no picture ends the run the same way, unsent.
    sent.clear();
    failAt = -1;
    QFile fake(folder.filePath(QStringLiteral("fake.jpg")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("plain text");
    fake.close();
    screen->edtPath->setText(fake.fileName());
    screen->btnOKClick();
    EXPECT_TRUE(sent.isEmpty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, fake.fileName());
    boxes.clear();
    EXPECT_EQ(screen->dtsResult->RecordCount(), 1);
    EXPECT_EQ(ProgressWindowsTaken(), 0);
}

TEST_F(OcrScreensE2E, TopBarKeysAndTheRememberedFolder)
{
    const QString ini = DataFolders().ConfigIniFileName;
    WriteIniString(ini, QStringLiteral("frmOcrInvoice"), QStringLiteral("LastDirectory"), QStringLiteral("/before"));
    TfrmOcrInvoice *screen = Invoice();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->LastDirectory, QStringLiteral("/before"));
    QStringList captions;
    for (TButton *b : {screen->btnSelectFolder, screen->btnSelectFile, screen->btnOK, screen->btnExport,
                       screen->btnClearData})
        captions << b->text() + u'@' + QString::number(b->width());
    EXPECT_EQ(captions.join(u','), QStringLiteral("选择【文件夹】 (F3)@128,选择【文件】 (F4)@128,发票识别 (F5)@152,"
                                                  "导出 (F8)@88,清空数据 (F9)@88"));
    EXPECT_EQ(screen->edtPath->placeholderText(), QStringLiteral("*.jpg, *.jpeg, *.png, *.bmp"));
    EXPECT_EQ(screen->pnlTop->height(), 52);

    // F4 picks a file and runs at once; F5 runs the path again (a duplicate, not counted).
    const QString picture = Picture(QStringLiteral("one.bmp"));
    OcrScreenSeams().SelectFile = [&](QWidget *) { return picture; };
    replies = {InvoiceA, InvoiceA};
    ASSERT_NO_FATAL_FAILURE(Press(*screen, Qt::Key_F4));
    EXPECT_EQ(screen->edtPath->text(), picture);
    EXPECT_EQ(sent.size(), 1);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("读取：\n【1】个")});
    ASSERT_NO_FATAL_FAILURE(Press(*screen, Qt::Key_F5));
    EXPECT_EQ(sent.size(), 2);
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_EQ(screen->dtsResult->RecordCount(), 1);

    // F3 chooses the folder (not run); closing the screen remembers it.
    OcrScreenSeams().SelectFolder = [&](QWidget *, const QString &) { return folder.path(); };
    ASSERT_NO_FATAL_FAILURE(Press(*screen, Qt::Key_F3));
    EXPECT_EQ(screen->edtPath->text(), folder.path());
    EXPECT_EQ(sent.size(), 2);
    // Each key has one button: F9 clears the rows (F8 stays the export's).
    ASSERT_NO_FATAL_FAILURE(Press(*screen, Qt::Key_F9));
    EXPECT_EQ(screen->dtsResult->RecordCount(), 0);
    screen->close();
    EXPECT_EQ(ReadIniString(ini, QStringLiteral("frmOcrInvoice"), QStringLiteral("LastDirectory")), folder.path());
}
