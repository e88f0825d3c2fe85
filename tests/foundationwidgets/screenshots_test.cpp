// Pictures of the window foundation for people to look at: every kind of message, the
// quick date-range picker and a form built with the control factory, written as PNG files
// to <build folder>/screenshots/. Best run on a real X display with the CJK font installed
// (see README), but any display renders them.
#include "foundation/daterange.h"
#include "foundation/widgets/baseimage.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/datecalendarpicker.h"
#include "foundation/widgets/messagedialog.h"
#include "foundation/widgets/messageroutines.h"
#include "foundation/widgets/quickselectdate.h"
#include "platform/stringlist.h"
#include "platform/widgets/button.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/datetimeediteh.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/image.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "tests/foundation/testdatasets.h"
#include "tests/platformwidgets/screenshottesting.h"
#include "tests/platformwidgets/widgettesting.h"

#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

// All shots share the application from TWithApp; each test builds its own windows.
class ScreenshotsTest : public TWithApp, public ::testing::Test {};

} // namespace

// Each dialog is set up through its members instead of the routines, so a picture can show any
// state, such as the remember strip or a countdown.
TEST_F(ScreenshotsTest, MessageDialogOfEveryKind)
{
    // Detail rows in "number=text" form, used only by the warning shot.
    TStringList rows;
    rows.Add(QStringLiteral("1056=商品【螺丝 M6】库存不足，还差 120 个"));
    rows.Add(QStringLiteral("224=已自动生成采购建议"));
    struct Shot {
        const char *name;
        int kind;
        const char16_t *caption, *title, *detail, *ok;
        int okImage;
        bool remember;
        const TStringList *rows;
        int countdown;
    } shots[] = {
        {"message_hint", DialogTypeHint, u"提示", u"保存成功。", u"", u"", -1, false, nullptr, 0},
        {"message_ask", DialogTypeAsk, u"询问", u"是否删除选中的 3 条记录？", u"", u"删除", 8, true, nullptr, 0},
        {"message_three_way", DialogTypeAskThreeWay, u"询问", u"数据未保存。\r\n是否要保存？", u"", u"保存", 12, false,
         nullptr, 0},
        {"message_warning", DialogTypeWarn, u"提示", u"单据已审核，不能修改。", u"", u"", -1, false, &rows, 0},
        {"message_error", DialogTypeError, u"错误",
         u"无法连接到服务器。\r\n请检查网络连接和服务器地址。\r\n\r\nConnection refused",
         u"at TServerMethodsBase.InterfaceGetModuleDataAndRefData\r\nserver 127.0.0.1:605\r\nattempt 2 of 2", u"", -1,
         false, nullptr, 0},
        {"message_input", DialogTypeEdit, u"输入", u"请输入新的数量：", u"120", u"", -1, false, nullptr, 0},
        {"message_countdown", DialogTypeHint, u"确定", u"登陆失败，系统将退出。", u"", u"", -1, false, nullptr, 3},
    };
    // A new dialog is built for each shot and destroyed at the end of the iteration.
    for (const Shot &s : shots) {
        SCOPED_TRACE(s.name);
        TfrmMessageDialog dlg;
        dlg.SecondsCountdown = s.countdown;
        dlg.setWindowTitle(QString::fromUtf16(s.caption));
        dlg.DialogType = s.kind;
        dlg.setTitle(QString::fromUtf16(s.title), TColors::WindowText);
        dlg.txtDetail->setPlainText(QString::fromUtf16(s.detail));
        dlg.btnOK->setText(QString::fromUtf16(s.ok));
        dlg.btnOK->setImageIndex(s.okImage);
        // Only the ask shot shows the remember strip.
        dlg.pnlSetting->setVisible(s.remember);
        // Holds a pointer to `rows`, which outlives every dialog in the loop.
        dlg.TitleDetailList = s.rows;
        dlg.show();
        // One tick is run by hand, so the countdown label changes without waiting for the timer.
        if (s.countdown)
            dlg.Timer1Timer(); // "OK (2s)"
        SaveScreenshot(&dlg, QString::fromLatin1(s.name));
        // Stopped before the dialog is hidden, so the countdown cannot tick again before the
        // dialog is destroyed.
        dlg.Timer1->stop();
        dlg.hide();
    }
}

TEST_F(ScreenshotsTest, QuickDateRangePicker)
{
    // The ranges are registered before the form is taken, as in the picker's own tests.
    RegisterDateRanges();
    TfrmQuickSelectDate *form = QuickSelectDateForm(true);
    form->show();
    SaveScreenshot(form, QStringLiteral("quick_date_range"));
    form->hide();
}

// A small order-entry form made only with factory routines.
TEST_F(ScreenshotsTest, FactoryBuiltForm)
{
    QWidget form;
    form.setWindowTitle(QStringLiteral("采购订单"));
    form.resize(760, 480);
    // The BtnFace colour is painted only because autoFillBackground is turned on below.
    QPalette pal = form.palette();
    pal.setColor(QPalette::Window, ToQColor(TColors::BtnFace));
    form.setPalette(pal);
    form.setAutoFillBackground(true);

    TPanel *top = CreateGradientPanel(&form, &form, 0, 0, 760, 44, TAlign::Top);
    TLabel *title = CreateImageWithLabel(&form, top, 8, 6, 300, 32, 760, QStringLiteral("采购订单"), QString(),
                                         QString(), TColors::White, true, {});
    SetFontSize(title, 14);
    TImage *logo = CreateImage(&form, top, 686, 6, 64, 32, QString(), QString());
    logo->setPicture(ImageTesmora());

    // `ds` is declared before `source`, so the data source is destroyed first and never points at
    // a destroyed dataset.
    TClientDataSet ds;
    defineFields(ds, {{"GoodsName", TFieldType::WideString},
                      {"Price", TFieldType::Currency},
                      {"Qty", TFieldType::Integer},
                      {"Amount", TFieldType::Currency},
                      {"Audited", TFieldType::Boolean}});
    // Amount is Price times Qty, for example 0.35 × 1200 = 420.
    appendRows(ds, {{QStringLiteral("螺丝 M6×20"), QStringLiteral("0.35"), 1200, QStringLiteral("420"), true},
                    {QStringLiteral("六角螺母 M6"), QStringLiteral("0.12"), 1200, QStringLiteral("144"), true},
                    {QStringLiteral("平垫片 Φ6"), QStringLiteral("0.05"), 2400, QStringLiteral("120"), false},
                    {QStringLiteral("弹簧垫圈 Φ6"), QStringLiteral("0.06"), 2400, QStringLiteral("144"), false}});
    // The cursor is moved to the first row before the data source and grid are bound to the
    // dataset.
    ds.First();
    TDataSource source(&ds);

    CreateLabeledEdit(&form, &form, 8, 56, 96, 200, 24, 8, 0, QStringLiteral("lblOrderNo"), QStringLiteral("edtOrderNo"),
                      QStringLiteral("单号"), QString(), QStringLiteral("自动生成"), QChar(), TColors::WindowText, false,
                      true, false, {}, QStringLiteral("CG20220823001"));
    TComboBoxEh *supplier = CreateLabeledDBComboBoxEh(&form, &form, 8, 88, 96, 200, 24, 8, 0, QStringLiteral("供应商"),
                                                      QStringLiteral("SupplierNo"), QStringLiteral("请选择"),
                                                      TColors::Red, true, {});
    supplier->addKeyedItem(QStringLiteral("华东五金有限公司"), QStringLiteral("1"));
    supplier->selectKey(QStringLiteral("1"));
    CreateLabel(&form, &form, 320, 56, 96, 24, QStringLiteral("订单日期"), QString(), Qt::AlignRight, {}, false);
    // Both edits bind OrderDate, one with ">=" and one with "<=", as the two ends of a range. The
    // first ends at 424 + 130 = 554, the "~" label fills 556 to 578, and the second starts at 580.
    TDateTimeEditEh *from = CreateDBDateEdit(&form, &form, 424, 56, 130, 24, 0, QStringLiteral("dynamicOrderDate"),
                                             QStringLiteral("OrderDate"), QString(), QStringLiteral(">="), {}, false);
    TDateTimeEditEh *to = CreateDBDateEdit(&form, &form, 580, 56, 130, 24, 0, QStringLiteral("dynamicOrderDate_2"),
                                           QStringLiteral("OrderDate"), QString(), QStringLiteral("<="), {}, false);
    CreateLabel(&form, &form, 556, 56, 22, 24, QStringLiteral("~"), QString(), Qt::AlignHCenter, {}, false);
    from->setValue(QDateTime(QDate(2022, 8, 1), QTime()));
    to->setValue(QDateTime(QDate(2022, 8, 31), QTime()));
    to->addButton(GetBaseImage(1000), QStringLiteral("时间段"));
    CreateCheckBox(&form, &form, 424, 88, 160, 24, 0, QStringLiteral("含已审核单据"), QString(), QString(), true, true, {});

    TDBGridEh *grid = CreateDBGridEh(&form, &form, 8, 124, 744, 260, &source);
    // Three captions share the text before "|". Qty and Amount get sum footers and Audited gets a
    // count footer. The widths add up to 580 inside the 744-wide grid.
    grid->setColumns({MakeGridColumn(QStringLiteral("GoodsName"), QStringLiteral("商品名称"), 200),
                      MakeGridColumn(QStringLiteral("Price"), QStringLiteral("商品金额|单价"), 100),
                      MakeGridColumn(QStringLiteral("Qty"), QStringLiteral("商品金额|数量"), 100, TFooterValueType::Sum),
                      MakeGridColumn(QStringLiteral("Amount"), QStringLiteral("商品金额|金额"), 120, TFooterValueType::Sum),
                      MakeGridColumn(QStringLiteral("Audited"), QStringLiteral("审核"), 60, TFooterValueType::Count, 684)});
    grid->column(0).editButton = true;
    // Called after the edit button is set on column 0, so that setting is part of what gets
    // applied.
    grid->applyColumns();
    CreateOKCancelButtons(&form, &form, 240, 404, {}, {});
    form.show();
    SaveScreenshot(&form, QStringLiteral("factory_form"));
}

TEST_F(ScreenshotsTest, DateCalendarPicker)
{
    // The computer clock is replaced with a fixed day so the calendar always renders the same
    // month, and the saved function is put back at the end.
    const auto saved = DateServices().computerNow;
    DateServices().computerNow = [] { return EncodeDateTime(2024, 5, 15, 10, 0, 0); };
    TfrmDateCalendarPicker *form = DateCalendarPickerForm(true);
    form->OrigDateValue = QStringLiteral("2024-05-15");
    form->show();
    SaveScreenshot(form, QStringLiteral("date_calendar_picker"));
    form->hide();
    DateServices().computerNow = saved;
}
