// Goods labels as a clerk prints them from the SKU list of the demo account set, on the real
// stand-in over a real socket: label counts typed into the list's "打印数量" cells (Enter
// takes the number and keeps the list), a click on "打印", and, on a computer without a
// spreadsheet program, the floating message that names the written workbook. The workbook is
// the module's own label template, filled once per label: its texts as openpyxl reads them
// and its barcode pictures as zbarimg decodes them.
#include "basedata/basedatalistform.h"
#include "foundation/widgets/messageroutines.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/button.h"
#include "platform/widgets/dbgrideh.h"
#include "shell/excel/excelfiles.h"
#include "shell/layout/templatenames.h"
#include "tests/e2e/demomainwindow.h"
#include "tests/platformwidgets/fixedscreen.h"
#include "tests/support/openpyxlworkbook.h"
#include "tests/support/outsidereaders.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

namespace {

// Records the floating messages instead of showing them.
class TFloatRecorder final : public TMessageWindows {
public:
    explicit TFloatRecorder(QStringList &texts) : m_texts(texts) {}
    void showFloatMessage(const TFloatMessageRequest &request) override { m_texts << request.text; }
    bool showTreeViewDialog(const QString &, bool) override { return false; }
    void showPopupButtonList(const TPopupButtonListRequest &) override {}

private:
    QStringList &m_texts;
};

void Click(QWidget *w, QPoint at = {})
{
    if (at.isNull())
        at = w->rect().center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &event);
    }
}

// A key pressed and released where the keyboard focus is, as the keyboard sends it.
void Key(int key, const QString &text = {})
{
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QKeyEvent event(type, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(focus, &event);
    }
}

class SkuLabelsE2E : public TFixedScreenOf<1366, 768>, public TDemoMainWindowE2E {
protected:
    void TearDown() override
    {
        SetShellOpenHandler({});
        SetMessageWindows(nullptr);
        TDemoMainWindowE2E::TearDown();
    }
};

} // namespace

// Two labels of the white S and one of the white L T-shirt (goods G001): the printed workbook
// holds three label blocks of seven rows in the list's order, each with the goods code and
// name, the colour and size names and the SKU's Code 39 picture over the merged rows 3 to 6
// of its block.
TEST_F(SkuLabelsE2E, CountsTypedInTheSkuListPrintThatManyLabelsWithTheirBarcodes)
{
    StartMainWindow(true);
    TModuleClass *module = ctx().Metadata.Modules.GetModuleByCode(QStringLiteral("frmGoodsSKU"));
    ASSERT_NE(module, nullptr);
    TModuleForm *form = nullptr;
    ASSERT_TRUE(ctx().Forms->OpenModule(*module, QString(), &form));
    auto *list = qobject_cast<TfrmBaseData *>(form);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(RunUntil([&] { return list->dtsBaseData && list->dtsBaseData->Active() && list->isVisible(); }));
    // No label template yet: the print writes the module's own.
    const QString templateFile = GetPrintingTemplateFileName(ctx(), module->ModuleCode);
    ASSERT_FALSE(QFileInfo::exists(templateFile)) << templateFile.toStdString();

    // The screen is the window the clerk works in.
    list->window()->activateWindow();
    ASSERT_TRUE(RunUntil([&] { return list->window()->isActiveWindow(); }));
    TDBGridEh *grid = list->dbgDetail;
    TClientDataSet &rows = *list->dtsBaseData;
    const int countColumn = grid->fieldIndexOfColumn(grid->findColumn(QStringLiteral("PrintingCount")));
    ASSERT_GE(countColumn, 0);
    const auto typeCount = [&](const QString &sku, const QString &count) {
        ASSERT_TRUE(rows.Locate(QStringLiteral("SKU"), QVariant(sku))) << sku.toStdString();
        const QModelIndex cell = grid->model()->index(rows.CurrentViewPos(), countColumn);
        grid->scrollTo(cell);
        // The click takes the keyboard focus as a window system gives it.
        grid->setFocus(Qt::MouseFocusReason);
        Click(grid->viewport(), grid->visualRect(cell).center());
        for (const QChar c : count)
            Key(Qt::Key_0 + c.digitValue(), QString(c));
        Key(Qt::Key_Return, QStringLiteral("\r"));
        // The cell takes the number once its editor has closed (the view closes it after the key).
        ASSERT_TRUE(RunUntil([&] { return !grid->indexWidget(cell); }));
    };
    typeCount(QStringLiteral("G001-01-S"), QStringLiteral("2"));
    typeCount(QStringLiteral("G001-01-L"), QStringLiteral("1"));
    ASSERT_TRUE(list->isVisible()) << "Enter after a label count closed the list";
    const auto countOf = [&](const QString &sku) {
        return rows.Locate(QStringLiteral("SKU"), QVariant(sku))
                   ? rows.FieldByName(QStringLiteral("PrintingCount")).AsString()
                   : QStringLiteral("<no row>");
    };
    EXPECT_EQ(countOf(QStringLiteral("G001-01-S")), QStringLiteral("2"));
    EXPECT_EQ(countOf(QStringLiteral("G001-01-L")), QStringLiteral("1"));
    EXPECT_EQ(countOf(QStringLiteral("G001-01-M")), QString());

    // No spreadsheet program: the desktop opens nothing.
    QStringList handed, floats;
    SetShellOpenHandler([&handed](const QString &file) {
        handed << file;
        return false;
    });
    SetMessageWindows(std::make_unique<TFloatRecorder>(floats));
    Click(list->btnPrint);
    ASSERT_EQ(handed.size(), 1);
    const QString printed = handed[0];
    ASSERT_TRUE(QFileInfo::exists(printed));
    EXPECT_EQ(floats, QStringList{QStringLiteral("文件已写入：\r\n") +
                                  QDir::toNativeSeparators(QFileInfo(printed).absoluteFilePath())});
    EXPECT_TRUE(QFileInfo::exists(templateFile));

    const QJsonArray sheets = OpenpyxlSheets(printed);
    ASSERT_FALSE(sheets.isEmpty());
    const QJsonObject sheet = sheets.at(0).toObject();
    QStringList texts;
    for (const QJsonValue &cell : sheet.value(QStringLiteral("cells")).toArray())
        texts << cell.toObject().value(QStringLiteral("ref")).toString() + u'=' +
                     cell.toObject().value(QStringLiteral("value")).toVariant().toString();
    const QStringList expected{
        "A2=G001", "C2=纯棉圆领T恤", "A3=G001-01-S", "A7=白色", "C7=S",
        "A9=G001", "C9=纯棉圆领T恤", "A10=G001-01-S", "A14=白色", "C14=S",
        "A16=G001", "C16=纯棉圆领T恤", "A17=G001-01-L", "A21=白色", "C21=L",
    };
    EXPECT_EQ(texts, expected) << texts.join(u' ').toStdString();

    // Each block's barcode picture, top left at its merged cell, reads the block's SKU.
    QStringList barcodes;
    for (const QJsonValue &v : sheet.value(QStringLiteral("images")).toArray()) {
        const QJsonObject image = v.toObject();
        const QJsonArray from = image.value(QStringLiteral("from")).toArray();
        const QByteArray png = QByteArray::fromBase64(image.value(QStringLiteral("data")).toString().toLatin1());
        barcodes << QStringLiteral("R%1C%2 ").arg(from.at(2).toInt() + 1).arg(from.at(0).toInt() + 1) +
                        ZbarDecodeImage(png).join(u'|');
    }
    std::sort(barcodes.begin(), barcodes.end(), [](const QString &a, const QString &b) {
        return a.section(u' ', 0, 0).mid(1).section(u'C', 0, 0).toInt() <
               b.section(u' ', 0, 0).mid(1).section(u'C', 0, 0).toInt();
    });
    EXPECT_EQ(barcodes, (QStringList{"R3C1 CODE-39:G001-01-S", "R10C1 CODE-39:G001-01-S", "R17C1 CODE-39:G001-01-L"}));
}
