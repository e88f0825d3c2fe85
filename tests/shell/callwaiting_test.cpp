// A failed server call reaches the user once, in their language: the server dialog's
// connection test is one box whose last lines say what failed (translated) and how
// (the technical account), and it gives up on a server that accepts and never answers
// after a few seconds instead of the call's long time-outs.
#include "foundation/widgets/languagetable.h"
#include "foundation/widgets/translation.h"
#include "platform/inifile.h"
#include "platform/rpc/rpcerrors.h"
#include "platform/rpc/rpcwait.h"
#include "server/servercall.h"
#include "shell/dialogs/selectserverdialog.h"
#include "shell/startup/shellwiring.h"
#include "tests/foundation/testdatasets.h"
#include "tests/shell/shelltesting.h"
#include "tests/support/loopbacklistener.h"

#include <QFile>
#include <QLineEdit>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

// The shipped language table's Chinese and English columns, read from its source rows.
void LoadShippedLanguageRows(TClientDataSet &dataSet)
{
    defineFields(dataSet, {{"Chinese", TFieldType::WideString, 400}, {"English", TFieldType::WideString, 400}});
    QFile file(qEnvironmentVariable("TESMORA_SOURCE_DIR") + QStringLiteral("/appserver/seed/data/SystemLanguage.tsv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QTextStream in(&file);
    in.readLine(); // the column names
    while (!in.atEnd()) {
        const QStringList cells = in.readLine().split(u'\t');
        if (cells.size() != 2)
            continue;
        dataSet.Append();
        dataSet.Fields(0).SetAsVariant(cells[0]);
        dataSet.Fields(1).SetAsVariant(cells[1]);
        dataSet.Post();
    }
}

class CallFailureBoxTest : public TWithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        env = std::make_unique<TShellTestContext>();
        WireShell(env->context); // the call layer's boxes as the program shows them
    }
    void TearDown() override
    {
        UnwireShell(env->context);
        SetCurrentLanguageFlag(TLanguageTable::Chinese);
        LanguageTable().Clear();
        env.reset();
    }
    TAppContext &ctx() { return env->context; }

    // The boxes of one press of OK in the server dialog, pointed at the port.
    QStringList PressOk(int port)
    {
        TfrmSelectServer dialog(ctx());
        dialog.show();
        dialog.edtServerAddress->setText(QStringLiteral("127.0.0.1"));
        dialog.edtPortNo->setText(QString::number(port));
        TModalDriver driver;
        dialog.btnOKClick();
        EXPECT_FALSE(dialog.IsOK);
        QStringList titles;
        for (const TSeenMessage &m : driver.Messages)
            titles << m.title;
        return titles;
    }

    std::unique_ptr<TShellTestContext> env;
};

} // namespace

TEST_F(CallFailureBoxTest, ARefusedConnectionTestIsOneBoxInTheUsersLanguageWithTheDetailLast)
{
    TClientDataSet rows;
    LoadShippedLanguageRows(rows);
    SetLanguageDataLoader([data = std::make_shared<QByteArray>(rows.Data())](TClientDataSet &into) {
        into.SetData(*data);
        return true;
    });
    ASSERT_TRUE(LoadLanguageTable());
    const int port = TLoopbackListener::RefusedPort();
    const QString technical = QStringLiteral("Cannot connect to 127.0.0.1:%1").arg(port);
    struct Case {
        const char *language;
        int flag;
        QString expectedStart; // the dialog's two lines and the failure's own line
    } cases[] = {
        {"Chinese", TLanguageTable::Chinese, QStringLiteral("【连接到服务器】:\n失败。\n连接服务器失败。\n")},
        {"English", 1, QStringLiteral("【Connect to server】:\n failed.\nCould not connect to the server.\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        // The dialog takes the display language from Config.ini, as the user chose it.
        TIniFile(DataFolders().ConfigIniFileName)
            .writeString(QStringLiteral("Language"), QStringLiteral("LanguageFlag"), QString::number(c.flag));
        const QStringList boxes = PressOk(port);
        ASSERT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
        EXPECT_TRUE(boxes[0].startsWith(c.expectedStart)) << boxes[0].toStdString();
        const QString lastLine = boxes[0].section(u'\n', -1);
        EXPECT_TRUE(lastLine.startsWith(technical)) << lastLine.toStdString();
    }
}

TEST_F(CallFailureBoxTest, AServerThatAcceptsAndNeverAnswersFailsTheConnectionTestWithinSeconds)
{
    TLoopbackListener silent; // accepts (the kernel does) and never says a word
    const QStringList boxes = PressOk(silent.port);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("服务器在规定的时间内没有应答。"))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("5 seconds")) || boxes[0].contains(QStringLiteral("one attempt")))
        << "the test's own short limit, not the call's 300 s: " << boxes[0].toStdString();
    // The test's short limits do not stay with the connection.
    EXPECT_EQ(ctx().Call.ServerConnection.Timeouts().readMs, TRpcTimeouts{}.readMs);
    EXPECT_EQ(ctx().Call.ServerConnection.Timeouts().attemptMs, TRpcTimeouts{}.attemptMs);
}

TEST_F(CallFailureBoxTest, EveryKindOfFailureHasItsOwnTranslatedLineAndKeepsItsDetail)
{
    ctx().Call.Translate = [](const QString &text) { return QStringLiteral("<") + text + u'>'; };
    struct Case {
        const char *what;
        std::function<void()> raise;
        QString line;
    } cases[] = {
        {"refused", [] { throw ETransportError(QStringLiteral("d1"), TTransportFailure::Unreachable); },
         QStringLiteral("<连接服务器失败。>")},
        {"timed out", [] { throw ETransportError(QStringLiteral("d1"), TTransportFailure::TimedOut); },
         QStringLiteral("<服务器在规定的时间内没有应答。>")},
        {"lost", [] { throw ETransportError(QStringLiteral("d1"), TTransportFailure::Lost); },
         QStringLiteral("<与服务器的连接中断了。>")},
        {"cancelled", [] { throw ETransportError(QStringLiteral("d1"), TTransportFailure::Cancelled); },
         QStringLiteral("<已取消等待服务器的应答。>")},
        {"busy", [] { throw ETransportError(QStringLiteral("d1"), TTransportFailure::Busy); },
         QStringLiteral("<上一个服务器请求还在等待应答。>")},
        {"out of turn", [] { throw ETransportError(QStringLiteral("d1")); }, QStringLiteral("<服务器的应答不合规则。>")},
        {"server error", [] { throw EServerError(QStringLiteral("d1")); }, QStringLiteral("<服务器报告了一个错误。>")},
        {"bad frame", [] { throw EDecodeError(QStringLiteral("d1"), 7); }, QStringLiteral("<服务器的应答无法读取。>")},
        {"bad packet", [] { throw EDecompressionError(QStringLiteral("d1")); },
         QStringLiteral("<服务器的应答无法读取。>")},
        {"anything else", [] { throw EDatabaseError(QStringLiteral("d1")); }, QStringLiteral("<服务器请求失败。>")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.raise();
        } catch (const EAppError &e) {
            const QStringList lines = CallFailureText(ctx().Call, e).split(QStringLiteral("\r\n"));
            ASSERT_EQ(lines.size(), 2);
            EXPECT_EQ(lines[0], c.line);
            EXPECT_TRUE(lines[1].startsWith(QStringLiteral("d1")));
        }
    }
}
