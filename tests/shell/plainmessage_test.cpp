// The plain messages of the spreadsheet routines (a file that cannot be written, barcodes
// that were not made) show in the program's own hint box: captioned "提示", its button
// "确定 (Enter)", as every other message of the program, not in Qt's box titled with the
// executable's name.
#include "foundation/widgets/messagedialog.h"
#include "foundation/widgets/messageroutines.h"
#include "platform/widgets/button.h"
#include "shell/excel/excelfiles.h"
#include "tests/shell/shelltesting.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

class PlainMessageTest : public TWithApp, public ::testing::Test {};

} // namespace

TEST_F(PlainMessageTest, APlainMessageShowsInTheProgramsHintBox)
{
    SetPlainMessageHandler({});
    TModalDriver driver;
    QString caption, okCaption;
    bool qtBox = false;
    driver.On([&](QWidget *w) {
        if (qobject_cast<QMessageBox *>(w)) {
            qtBox = true;
            static_cast<QMessageBox *>(w)->close();
            return true;
        }
        if (auto *d = qobject_cast<TfrmMessageDialog *>(w)) {
            caption = d->windowTitle();
            okCaption = d->btnOK->text();
        }
        return false; // read and closed by the driver
    });
    ShowPlainMessage(QStringLiteral("以下内容含有 Code 39 条码不能表示的字符，没有生成条码："));
    EXPECT_FALSE(qtBox);
    ASSERT_EQ(driver.Messages.size(), 1u);
    EXPECT_EQ(driver.Messages[0].kind, DialogTypeHint);
    EXPECT_EQ(driver.Messages[0].title, QStringLiteral("以下内容含有 Code 39 条码不能表示的字符，没有生成条码："));
    EXPECT_EQ(caption, QStringLiteral("提示"));
    EXPECT_EQ(okCaption, QStringLiteral("确定 (Enter)"));
}
