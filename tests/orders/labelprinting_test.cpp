// Goods labels of a purchase order on the real stand-in: the first item of the order
// toolbar's print menu opens the SKU list over the order's detail rows in a modal dialog,
// one row per detail row with its label count from the quantity, the search hidden and the
// template menu on its print button; the list is freed when the dialog closes and the order
// screen keeps its rows and place. The unique-code list does the same over outer rows, and
// a label list without outer rows stays a plain searchable list.
#include "basedata/basedatalistform.h"
#include "metadata/core/moduleclass.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/panel.h"
#include "shell/baseform/baseformservices.h"
#include "shell/layout/templatenames.h"
#include "shell/mainwindow/moduleforms.h"
#include "tests/orders/ordereditingtesting.h"
#include "tests/platformwidgets/screenshottesting.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString PurchaseOrder = QStringLiteral("frmPurchaseOrder");
// Supplier S005's audited receipt of 2024-06-15: goods 10, colour 2, sizes 7 and 8.
const qint64 DemoPurchaseOrderNo = 2406150001;

const QStringList TemplateMenu{QStringLiteral("设计【打印模板】"), QStringLiteral("重置【打印模板】"),
                               QStringLiteral("打开【打印模板】路径")};

QStringList ActionTexts(const QMenu *menu)
{
    QStringList texts;
    if (menu)
        for (const QAction *a : menu->actions())
            texts << a->text();
    return texts;
}

// Each listed row as "SKU|goods code|goods name|colour code|colour name|size code|size
// name|label count", in the list's order.
QStringList LabelRows(TClientDataSet &rows)
{
    QStringList lines;
    if (!rows.Active())
        return lines;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QStringList cells;
        for (const char *name : {"SKU", "GoodsCode", "GoodsName", "ColorCode", "ColorName", "SizeCode", "SizeName",
                                 "PrintingCount"}) {
            const TField *f = rows.FindField(QLatin1String(name));
            cells << (f ? f->AsString() : QStringLiteral("<no field>"));
        }
        lines << cells.join(u'|');
    }
    return lines;
}

class PurchaseOrderLabels : public TOrderEditingFixture {
protected:
    TfrmBaseOrder *ShowOrder(qint64 orderNo)
    {
        TfrmBaseOrder *screen = Show(PurchaseOrder);
        if (!screen)
            return nullptr;
        screen->SwitchPageAndOpenOrderNo(QString::number(orderNo));
        EXPECT_EQ(Master(*screen, QStringLiteral("OrderNo")), QString::number(orderNo));
        return screen;
    }
    // The label item of the order toolbar's print menu: its first item.
    static QAction *LabelItem(TfrmBaseOrder &screen)
    {
        QMenu *menu = screen.btnPrint ? screen.btnPrint->dropDownMenu() : nullptr;
        return menu && !menu->actions().isEmpty() ? menu->actions().first() : nullptr;
    }
    // Clicks the item and, once the modal label list has settled, hands it to the check and
    // closes its dialog. Returns how often such a dialog was seen.
    int OpenLabelList(QAction &item, const std::function<void(QDialog &, TfrmBaseData &)> &check)
    {
        int seen = 0;
        int looks = 0;
        // The dialog is looked for among the shown windows: it need not be the active one.
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QDialog *>(window);
                auto *list = dialog && dialog->isVisible() ? dialog->findChild<TfrmBaseData *>() : nullptr;
                if (!list)
                    continue;
                // The after-show step has run after a few looks.
                if (++looks < 4 * TfrmBase::AfterFormShowDelayMs / 10)
                    return;
                watch.stop();
                ++seen;
                check(*dialog, *list);
                dialog->reject();
                return;
            }
        });
        watch.start();
        item.trigger();
        return seen;
    }
    // The demo order's detail rows as the label list should show them, from the account
    // set's own tables, one line per row as LabelRows writes them.
    QStringList ExpectedRows(qint64 orderNo, const QStringList &counts)
    {
        const QString detail = module(PurchaseOrder).DetailTableName;
        const QString joined = Query(
            QStringLiteral("select group_concat(line, ';') from (select s.SKU||'|'||g.GoodsCode||'|'||g.GoodsName||'|'||"
                           "c.ColorCode||'|'||c.ColorName||'|'||z.SizeCode||'|'||z.SizeName as line "
                           "from %1 d join GoodsSKU s on s.GoodsNo=d.GoodsNo and s.ColorNo=d.ColorNo and "
                           "s.SizeNo=d.SizeNo join Goods g on g.GoodsNo=d.GoodsNo join Color c on c.ColorNo=d.ColorNo "
                           "join Size z on z.SizeNo=d.SizeNo where d.OrderNo=%2 order by d.SerialNo)")
                .arg(detail)
                .arg(orderNo));
        QStringList lines = joined.split(u';', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), counts.size()) << joined.toStdString();
        for (int i = 0; i < lines.size() && i < counts.size(); ++i)
            lines[i] += u'|' + counts[i];
        return lines;
    }
    static QStringList Sorted(QStringList lines)
    {
        lines.sort();
        return lines;
    }
};

// The order's rows in the modal SKU list, counts from the quantities (2.5 prints 3), the
// search gone, the template menu under the print button, the count the one typed cell;
// closed, the list is freed and the order screen is as it was.
TEST_F(PurchaseOrderLabels, TheLabelItemListsTheOrderRowsInAModalSkuList)
{
    const QString detail = module(PurchaseOrder).DetailTableName;
    Exec(QStringLiteral("update %1 set Quantity=2.5 where OrderNo=%2 and SerialNo=2").arg(detail).arg(DemoPurchaseOrderNo));
    TfrmBaseOrder *screen = ShowOrder(DemoPurchaseOrderNo);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->dtsDetail->RecordCount(), 2);
    screen->dtsDetail->SetRecNo(2);
    QAction *item = LabelItem(*screen);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->property("imageIndex").toInt(), 760);
    ASSERT_TRUE(ShownAndEnabled(screen->btnPrint));
    const QStringList expected = ExpectedRows(DemoPurchaseOrderNo, {QStringLiteral("10"), QStringLiteral("3")});

    QPointer<TfrmBaseData> seenList;
    QPointer<QDialog> seenDialog;
    const int seen = OpenLabelList(*item, [&](QDialog &dialog, TfrmBaseData &list) {
        seenList = &list;
        seenDialog = &dialog;
        ASSERT_NE(list.MP, nullptr);
        EXPECT_EQ(list.MP->ModuleCode, QStringLiteral("frmGoodsSKU"));
        EXPECT_TRUE(dialog.isModal());
        EXPECT_EQ(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
        EXPECT_EQ(dialog.windowTitle(), list.windowTitle());
        // Most of the 1366 x 768 screen, not the size of an empty window.
        EXPECT_GE(dialog.width(), 1000);
        EXPECT_GE(dialog.height(), 560);
        EXPECT_TRUE(list.UseOutterDataset);
        EXPECT_EQ(list.OutterDataset, screen->dtsDetail);
        EXPECT_TRUE(list.btnSearch->isHidden());
        EXPECT_TRUE(list.pnlSearch->isHidden());
        EXPECT_EQ(ActionTexts(list.btnPrint->dropDownMenu()), TemplateMenu);
        EXPECT_EQ(Sorted(LabelRows(*list.dtsBaseData)), Sorted(expected));
        // The label count takes typing; the rest of the row does not.
        const int count = list.dbgDetail->findColumn(QStringLiteral("PrintingCount"));
        ASSERT_GE(count, 0);
        EXPECT_FALSE(list.dbgDetail->column(count).readOnly);
        EXPECT_TRUE(list.dbgDetail->column(list.dbgDetail->findColumn(QStringLiteral("SKU"))).readOnly);
        SaveScreenshot(&dialog, QStringLiteral("label_printing"));
        // The search key finds no search to run: the order's rows stay.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
        QCoreApplication::sendEvent(list.dbgDetail, &press);
        QCoreApplication::processEvents();
        EXPECT_EQ(Sorted(LabelRows(*list.dtsBaseData)), Sorted(expected));
    });
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(seenList.isNull()) << "the label list is freed with its dialog";
    EXPECT_TRUE(seenDialog.isNull());
    EXPECT_EQ(screen->dtsDetail->RecordCount(), 2);
    EXPECT_EQ(screen->dtsDetail->RecNo(), 2);
    EXPECT_FALSE(screen->btnSave->isVisible());
    EXPECT_EQ(SeenMessages(), "");

    // A second click makes a new list with the same rows; its exit button closes the dialog.
    const int again = OpenLabelList(*item, [&](QDialog &dialog, TfrmBaseData &list) {
        EXPECT_NE(&list, seenList.data());
        EXPECT_EQ(Sorted(LabelRows(*list.dtsBaseData)), Sorted(expected));
        list.btnExit->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(again, 1);
}

// Before any order is shown the label list lists nothing, not the module's own SKUs.
TEST_F(PurchaseOrderLabels, WithoutAShownOrderTheLabelListIsEmpty)
{
    TfrmBaseOrder *screen = Show(PurchaseOrder);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(!screen->dtsDetail->Active() || screen->dtsDetail->IsEmpty());
    QAction *item = LabelItem(*screen);
    ASSERT_NE(item, nullptr);
    ASSERT_GT(Query(QStringLiteral("select count(*) from GoodsSKU")).toInt(), 0);
    const int seen = OpenLabelList(*item, [&](QDialog &, TfrmBaseData &list) {
        EXPECT_TRUE(list.btnSearch->isHidden());
        EXPECT_EQ(LabelRows(*list.dtsBaseData), QStringList());
    });
    EXPECT_EQ(seen, 1);
}

// Both label lists over outer rows hide their search; a label list whose outer rows are
// switched on but missing, like one opened from the menu, keeps its search and its rows
// and only gains the template menu.
TEST_F(PurchaseOrderLabels, OuterRowsReplaceTheSearchOfBothLabelLists)
{
    TClientDataSet outer;
    outer.FieldDefs().Add(QStringLiteral("UniqueCode"), TFieldType::WideString, 40);
    outer.FieldDefs().Add(QStringLiteral("GoodsNo"), TFieldType::Integer);
    outer.FieldDefs().Add(QStringLiteral("ColorNo"), TFieldType::Integer);
    outer.FieldDefs().Add(QStringLiteral("SizeNo"), TFieldType::Integer);
    outer.FieldDefs().Add(QStringLiteral("Quantity"), TFieldType::Currency);
    outer.CreateDataSet();
    outer.Append();
    outer.FieldByName(u"UniqueCode").SetAsString(QStringLiteral("JC2406000001"));
    outer.FieldByName(u"GoodsNo").SetAsInteger(12);
    outer.FieldByName(u"Quantity").SetAsCurrency(*TCurrency::fromString(u"1.5"));
    outer.Post();

    const auto makeList = [&](const QString &code) {
        TModuleForm *form = nullptr;
        EXPECT_TRUE(ctx().Forms->CreateModuleForm(form, code));
        return std::unique_ptr<TfrmBaseData>(qobject_cast<TfrmBaseData *>(form));
    };
    {
        SCOPED_TRACE("unique codes over outer rows");
        std::unique_ptr<TfrmBaseData> list = makeList(QStringLiteral("frmGoodsUniqueCode"));
        ASSERT_NE(list, nullptr);
        list->UseOutterDataset = true;
        list->OutterDataset = &outer;
        ShowAndSettle(list.get());
        EXPECT_TRUE(list->btnSearch->isHidden());
        EXPECT_TRUE(list->pnlSearch->isHidden());
        EXPECT_EQ(ActionTexts(list->btnPrint->dropDownMenu()), TemplateMenu);
        ASSERT_EQ(list->dtsBaseData->RecordCount(), 1);
        EXPECT_EQ(list->dtsBaseData->FieldByName(u"UniqueCode").AsString(), QStringLiteral("JC2406000001"));
        EXPECT_EQ(list->dtsBaseData->FieldByName(u"PrintingCount").AsInteger(), 2);
    }
    for (const char *code : {"frmGoodsSKU", "frmGoodsUniqueCode"}) {
        SCOPED_TRACE(code);
        std::unique_ptr<TfrmBaseData> list = makeList(QLatin1String(code));
        ASSERT_NE(list, nullptr);
        list->UseOutterDataset = true;
        ShowAndSettle(list.get());
        EXPECT_FALSE(list->btnSearch->isHidden());
        EXPECT_FALSE(list->pnlSearch->isHidden());
        EXPECT_EQ(ActionTexts(list->btnPrint->dropDownMenu()), TemplateMenu);
        const QString table = QLatin1String(code) == u"frmGoodsSKU" ? QStringLiteral("GoodsSKU")
                                                                     : QStringLiteral("GoodsUniqueCode");
        EXPECT_EQ(list->dtsBaseData->RecordCount(), Query(QStringLiteral("select count(*) from ") + table).toInt());
    }
}

// The template menu under a label list's print button: design opens the module's printing
// template (written first when missing), reset writes it anew, the path item shows it in
// its folder; each item with its picture.
TEST_F(PurchaseOrderLabels, TheTemplateMenuDesignsResetsAndShowsThePrintingTemplate)
{
    const TBaseFormServices saved = BaseFormServices();
    QStringList opened;
    BaseFormServices().OpenFile = [&opened](const QString &f) {
        opened << QStringLiteral("open ") + f;
        return true;
    };
    BaseFormServices().ShowFileInFolder = [&opened](const QString &f) {
        opened << QStringLiteral("folder ") + f;
        return true;
    };
    struct TRestore {
        const TBaseFormServices &saved;
        ~TRestore() { BaseFormServices() = saved; }
    } restore{saved};

    TModuleForm *form = nullptr;
    ASSERT_TRUE(ctx().Forms->CreateModuleForm(form, QStringLiteral("frmGoodsSKU")));
    std::unique_ptr<TfrmBaseData> list(qobject_cast<TfrmBaseData *>(form));
    ASSERT_NE(list, nullptr);
    ShowAndSettle(list.get());
    QMenu *menu = list->btnPrint->dropDownMenu();
    ASSERT_EQ(ActionTexts(menu), TemplateMenu);
    QList<int> images;
    for (const QAction *a : menu->actions())
        images << a->property("imageIndex").toInt();
    EXPECT_EQ(images, (QList<int>{312, 20, 72}));

    const QString file = GetPrintingTemplateFileName(ctx(), QStringLiteral("frmGoodsSKU"));
    ASSERT_FALSE(file.isEmpty());
    QFile::remove(file);
    menu->actions().at(0)->trigger();
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(opened, QStringList{QStringLiteral("open ") + file});

    QFile::remove(file);
    opened.clear();
    menu->actions().at(1)->trigger();
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(opened, QStringList());

    menu->actions().at(2)->trigger();
    EXPECT_EQ(opened, QStringList{QStringLiteral("folder ") + file});
    EXPECT_EQ(SeenMessages(), "");
}

} // namespace
