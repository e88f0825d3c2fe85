// Interface hints: numbers and codes to texts, the unknown-number text, and the composed
// message naming the module, field and record a result concerns.
#include "platform/dataset/clientdataset.h"
#include "platform/errors.h"
#include "server/interfacehints.h"
#include "server/servercallcontext.h"

#include <gtest/gtest.h>

namespace {

// Hints 1 and 4, module 10 is the hint module; 20 is a base-data module "Goods" whose
// code field is registered and whose record "7" is cached; 30 is an order module.
struct THintRig {
    TServerCallContext context;

    THintRig()
    {
        // Each translated piece comes back in square brackets, so the expected texts below show
        // which pieces went through the translation and which did not, for example "[网络错误。]".
        context.Translate = [](const QString &t) { return QStringLiteral("[") + t + QStringLiteral("]"); };
        TClientDataSet table;
        table.FieldDefs().Add(QStringLiteral("HintNo"), TFieldType::Integer);
        table.FieldDefs().Add(QStringLiteral("HintCode"), TFieldType::WideString, 50);
        table.FieldDefs().Add(QStringLiteral("HintName"), TFieldType::WideString, 50);
        table.CreateDataSet();
        // Rows three and four repeat the code and the number of row two. The first test expects
        // the code to give 4 and number 4 to give row two's text, so the first row of a code or
        // number is the one kept.
        const std::tuple<int, const char *, QString> rows[] = {
            {1, "NetworkConnectionError", QStringLiteral("网络错误。")},
            {4, "SaveHint_EditByOthers", QStringLiteral("已被修改。")},
            {5, "SaveHint_EditByOthers", QStringLiteral("a second row with the same code")},
            {4, "Other", QStringLiteral("a second row with the same number")},
        };
        for (const auto &[no, code, text] : rows) {
            table.Append();
            table.Fields(0).SetAsInteger(no);
            table.Fields(1).SetAsString(QLatin1StringView(code));
            table.Fields(2).SetAsString(text);
            table.Post();
        }
        // Module 10 is the hint module, and the three names are the columns to read. After the
        // load, NetworkConnectionErrorHintNo holds 1, the number of the "NetworkConnectionError"
        // row, as the first test checks.
        LoadInterfaceHints(context, 10, table, QStringLiteral("HintNo"), QStringLiteral("HintCode"),
                           QStringLiteral("HintName"));

        THintLookups &l = context.HintLookups;
        // Modules other than 10 get a name with their number in it, so an expected message shows
        // which module it names, for example 20 gives "模块20".
        l.moduleName = [](int m) { return m == 10 ? QStringLiteral("接口提示") : QStringLiteral("模块%1").arg(m); };
        l.isBaseDataModule = [](int m) { return m == 20 || m == 21; };
        // Only module 20 registers a code field. Module 21 is found through nameField instead, and
        // module 30 is not base data, so its key is shown as it came.
        l.primaryCodeField = [](int m) { return m == 20 ? QStringLiteral("GoodsCode") : QString(); };
        l.nameField = [](int m) { return m == 21 ? QStringLiteral("UnitName") : QString(); };
        // Only GoodsCode of module 20 has a caption. A field given as "Other" gets none, and the
        // composed message then has no field section.
        l.fieldCaption = [](int m, const QString &f) -> std::optional<QString> {
            if (m == 20 && f == u"GoodsCode")
                return QStringLiteral("商品代码");
            return std::nullopt;
        };
        // Only record "7" is cached. The value names the module and field it was asked for, so
        // "20.GoodsCode of 7" shows that module 20's code field was looked up. Key "8" gives an
        // empty text, and the record line is left out.
        l.cachedFieldValue = [](int m, const QString &f, const QString &key) {
            return key == u"7" ? QStringLiteral("%1.%2 of 7").arg(m).arg(f) : QString();
        };
    }
};

} // namespace

TEST(InterfaceHints, NumbersAndCodes)
{
    THintRig rig;
    EXPECT_EQ(rig.context.NetworkConnectionErrorHintNo, 1);
    // An empty code gives 0, the success number; a code that is absent, or spelled in another
    // case, gives -1.
    EXPECT_EQ(GetInterfaceHintNo(rig.context, QString()), 0);
    EXPECT_EQ(GetInterfaceHintNo(rig.context, QStringLiteral("SaveHint_EditByOthers")), 4) << "the first row wins";
    EXPECT_EQ(GetInterfaceHintNo(rig.context, QStringLiteral("savehint_editbyothers")), -1) << "case-sensitive";
    EXPECT_EQ(GetInterfaceHintNo(rig.context, QStringLiteral("Missing")), -1);

    // The unknown-number text is the hint module's translated name in 【】 followed by the
    // translated unknown text. Both -1 and 99 give it, and only 0 gives an empty text.
    const QString unknown = QStringLiteral("【[接口提示]】[未知错误。]");
    struct Case {
        int number;
        QString text;
    } cases[] = {{0, QString()}, {1, QStringLiteral("[网络错误。]")}, {4, QStringLiteral("[已被修改。]")},
                 {-1, unknown}, {99, unknown}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(GetInterfaceHintText(rig.context, c.number), c.text);
    }
    EXPECT_EQ(GetInterfaceHintTextByCode(rig.context, QString()), QString());
    EXPECT_EQ(GetInterfaceHintTextByCode(rig.context, QStringLiteral("Missing")), unknown);
    EXPECT_EQ(GetInterfaceHintTextByCode(rig.context, QStringLiteral("NetworkConnectionError")),
              QStringLiteral("[网络错误。]"));
}

TEST(InterfaceHints, ComposedMessages)
{
    THintRig rig;
    const QString hint = QStringLiteral("[已被修改。]");
    const QString crlf = QStringLiteral("\r\n");
    struct Case {
        const char *name;
        int number;
        int module;
        QString key;
        QString keyField;
        QString text;
    } cases[] = {
        {"success", 0, 20, "7", "", QString()},
        {"no module", 4, 0, "7", "", hint},
        {"no key", 4, 20, "", "", hint},
        {"base data, registered field, cached record", 4, 20, "7", "",
         crlf + crlf + "[模块]【[模块20]】 - [字段]【 [商品代码] 】" + crlf + "【 20.GoodsCode of 7 】" + crlf + crlf +
             hint},
        {"base data, record not cached", 4, 20, "8", "", crlf + crlf + "[模块]【[模块20]】 - [字段]【 [商品代码] 】" +
                                                               crlf + crlf + hint},
        {"base data, field given but not registered", 4, 20, "7", "Other",
         crlf + crlf + "[模块]【[模块20]】" + crlf + "【 20.Other of 7 】" + crlf + crlf + hint},
        {"base data, name field when there is no code field", 4, 21, "7", "",
         crlf + crlf + "[模块]【[模块21]】" + crlf + "【 21.UnitName of 7 】" + crlf + crlf + hint},
        {"order module: the key as it came", 4, 30, "2024001", "",
         crlf + crlf + "[模块]【[模块30]】" + crlf + "【 2024001 】" + crlf + crlf + hint},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Number 0 gives an empty text, and a missing module or key gives the bare hint. Otherwise
        // the hint follows two CRLFs, the module line (with the field caption when one is
        // registered), the record line when a value was found, and two more CRLFs.
        EXPECT_EQ(FormatHintMessageEx(rig.context, c.number, c.module, c.key, c.keyField), c.text);
    }
    // The call without a key field composes the same text as the extended one with an empty key
    // field, shown here for order module 30.
    EXPECT_EQ(FormatHintMessage(rig.context, 4, 30, QStringLiteral("2024001")), cases[7].text);
}

TEST(InterfaceHints, TableWithoutTheHintColumnsIsAnError)
{
    TServerCallContext context;
    TClientDataSet table;
    table.FieldDefs().Add(QStringLiteral("HintNo"), TFieldType::Integer);
    table.CreateDataSet();
    // A table with only HintNo lacks the code and name columns, so the load throws EDatabaseError.
    EXPECT_THROW(LoadInterfaceHints(context, 10, table, QStringLiteral("HintNo"), QStringLiteral("HintCode"),
                                    QStringLiteral("HintName")),
                 EDatabaseError);
    // After the failed load the network-error number stays at its default, -1.
    EXPECT_EQ(context.NetworkConnectionErrorHintNo, -1);
}
