// One language at a time, on the demo account set against the real stand-in: the message
// boxes, Qt's own dialogs, the names of the demo's records and the captions follow the
// display language; read-only Boolean cells are check boxes; the log-in dialog offers the
// language switch too.
#include "basedata/basedatalistform.h"
#include "foundation/widgets/captionfit.h"
#include "foundation/widgets/languagetable.h"
#include "foundation/widgets/messagedialog.h"
#include "foundation/widgets/translation.h"
#include "orders/screen/baseorderform.h"
#include "orders/approvals/mypendingauditprocedureorder.h"
#include "orders/approvals/orderauditprocedureaudit.h"
#include "reports/ordersuggestion.h"
#include "shell/fieldcontrols/modulefieldcontrols.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/recordset.h"
#include "platform/inifile.h"
#include "platform/widgets/button.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/radiogroup.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/gridheader.h"
#include "platform/widgets/griddelegates.h"
#include "basedata/basedatalauncher.h"
#include "shell/dialogs/employeelogindialog.h"
#include "shell/dialogs/modifypassworddialog.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/search/fieldcontrolroutines.h"
#include "platform/widgets/comboboxeh.h"
#include "tests/platformwidgets/widgettesting.h"
#include "tests/e2e/demomainwindow.h"
#include "tests/orders/ordereditingtesting.h"
#include "tests/platformwidgets/fixedscreen.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <optional>

namespace {

// A left click as the mouse gives it, in the middle of the widget.
void Click(QWidget *w)
{
    const QPointF at = QRectF(w->rect()).center();
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

template <int Width, int Height>
class DisplayLanguageOf : public TFixedScreenOf<Width, Height>, public TDemoMainWindowE2E {
protected:
    void SetUp() override
    {
        TDemoMainWindowE2E::SetUp();
        // The demo's orders are of June 2024: the stand-in's clock stands there.
        server->Command(QStringLiteral("clock ") + OrderTestServerClock);
        RegisterOrderScreens(*env->context.FormFactory);
    }
    void UseLanguage(int language)
    {
        TIniFile(DataFolders().ConfigIniFileName)
            .writeString(QStringLiteral("Language"), QStringLiteral("LanguageFlag"), QString::number(language));
    }
    TModuleForm *open(const QString &code)
    {
        TModuleClass *module = ctx().Metadata.Modules.GetModuleByCode(code);
        TModuleForm *form = nullptr;
        if (!module || !ctx().Forms->OpenModule(*module, QString(), &form))
            return nullptr;
        return form;
    }
    // Opens every list, order and report screen, the maps and the "Other" screens in turn, lets
    // each settle, hands the visible ones to `look` and closes them; how many were looked at.
    int walkScreens(const std::function<void(QWidget *, const QString &)> &look)
    {
        int screens = 0;
        for (const auto &m : ctx().Metadata.Modules.Items()) {
            if (!m->VisibleFlag || m->ModuleNo <= 9999 ||
                !(m->ModuleTypeCode == u"BaseData" || m->ModuleTypeCode == u"Order" ||
                  m->ModuleTypeCode == u"Report" || m->ModuleTypeCode == u"Map" || m->ModuleTypeCode == u"Other"))
                continue;
            if (!ctx().Forms->HasScreen(m->ModuleCode))
                continue;
            TModuleForm *form = open(m->ModuleCode);
            if (!form)
                continue;
            bool settled = false;
            QTimer::singleShot(2 * TfrmBase::AfterFormShowDelayMs, form, [&settled] { settled = true; });
            RunUntil([&] { return settled; });
            if (form->isVisible()) {
                look(form, m->ModuleCode);
                ++screens;
            }
            form->close();
        }
        return screens;
    }
    TfrmBaseData *openList(const QString &code)
    {
        auto *list = qobject_cast<TfrmBaseData *>(open(code));
        if (list)
            RunUntil([&] { return list->dtsBaseData && list->dtsBaseData->Active(); });
        return list;
    }
    // Walks the English display's captions (see the tests below).
    void WalkEnglishCaptions();
};
using DisplayLanguageE2E = DisplayLanguageOf<1366, 768>;
using DisplayLanguage1920E2E = DisplayLanguageOf<1920, 1080>;

QString Text(const TClientDataSet *ds, const QString &field)
{
    const TField *f = ds ? ds->FindField(field) : nullptr;
    return f ? f->AsString() : QStringLiteral("<none>");
}

bool HasChinese(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff)
            return true;
    return false;
}

// What a box or a dialog showed before the test answered it.
struct TSeenButtons {
    QString ok, cancel;
};

// Tells of every widget of the program as it hides.
class TWatchHides : public QObject {
public:
    explicit TWatchHides(std::function<void(QObject *)> seen) : m_seen(std::move(seen))
    {
        qApp->installEventFilter(this);
    }
    ~TWatchHides() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Hide)
            m_seen(o);
        return false;
    }

private:
    std::function<void(QObject *)> m_seen;
};

} // namespace

// The Chinese display: the box of a delete asks with "删除 (Enter)" and "取消 (Esc)", and
// Qt's own file dialog, which the import opens, speaks Chinese.
TEST_F(DisplayLanguageE2E, ChineseBoxesAndQtDialogsSpeakChinese)
{
    UseLanguage(0);
    StartMainWindow();
    TfrmBaseData *colors = openList(QStringLiteral("frmColor"));
    ASSERT_NE(colors, nullptr);
    const int colorCount = colors->dtsBaseData->RecordCount();
    ASSERT_GT(colorCount, 0);

    std::optional<TSeenButtons> box;
    QStringList fileDialogTexts;
    QString fileDialogFolder;
    driver.On([&](QWidget *w) {
        if (auto *d = qobject_cast<TfrmMessageDialog *>(w); d && d->DialogType == DialogTypeAsk) {
            box = TSeenButtons{d->btnOK->text(), d->btnCancel->text()};
            Click(d->btnCancel);
            return true;
        }
        if (auto *f = qobject_cast<QFileDialog *>(w)) {
            fileDialogFolder = f->directory().absolutePath();
            for (QLabel *l : f->findChildren<QLabel *>())
                if (!l->text().isEmpty())
                    fileDialogTexts << l->text();
            for (QPushButton *b : f->findChildren<QPushButton *>())
                fileDialogTexts << b->text();
            f->reject();
            return true;
        }
        return false;
    });
    Click(colors->btnDelete);
    ASSERT_TRUE(RunUntil([&] { return box.has_value(); }));
    EXPECT_EQ(box->ok, QStringLiteral("删除 (Enter)"));
    EXPECT_EQ(box->cancel, QStringLiteral("取消 (Esc)"));
    EXPECT_EQ(colors->dtsBaseData->RecordCount(), colorCount); // the cancel deleted nothing

    Click(colors->btnImport);
    ASSERT_TRUE(RunUntil([&] { return !fileDialogTexts.isEmpty(); }));
    // "Look in:", "File name:", "Files of type:", "Open", "Cancel" in Chinese.
    int chinese = 0;
    for (const QString &t : fileDialogTexts)
        chinese += HasChinese(t) ? 1 : 0;
    EXPECT_GE(chinese, 4) << fileDialogTexts.join(u'|').toStdString();
    // It opens in the user's documents (the home folder on a machine without one), not in
    // the program's folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(fileDialogFolder, QFileInfo(documents).isDir() ? QDir(documents).absolutePath() : QDir::homePath());
}

// The English display: the demo's English copies of the names in the log-in list, the
// title, the order screen, the goods categories; the user's own caption in English; the
// box buttons in English; the Hide empty inputs box shows its whole caption.
TEST_F(DisplayLanguageE2E, EnglishShowsTheDemosEnglishNamesAndCaptions)
{
    UseLanguage(1);
    QStringList loginItems;
    driver.On([&](QWidget *w) {
        if (auto *login = qobject_cast<TfrmEmployeeLogin *>(w); login && loginItems.isEmpty())
            for (int i = 0; i < login->cbbEmployee->count(); ++i)
                loginItems << login->cbbEmployee->itemText(i);
        return false; // the log-in confirms itself
    });
    StartMainWindow();
    // Employees of the demo and their English copies (seed: 0001 系统管理员 / Administrator).
    ASSERT_FALSE(loginItems.isEmpty());
    EXPECT_EQ(loginItems.first(), QStringLiteral("0001 | Administrator"));
    for (const QString &item : loginItems)
        EXPECT_FALSE(HasChinese(item)) << item.toStdString();
    auto *employee = main->findChild<QLabel *>(QStringLiteral("lblTitle_当前登陆员工"));
    ASSERT_NE(employee, nullptr);
    EXPECT_EQ(employee->text(), QStringLiteral("Administrator"));
    EXPECT_TRUE(main->windowTitle().startsWith(QStringLiteral("Hangzhou Jincheng Apparel Co., Ltd. ")))
        << main->windowTitle().toStdString();

    // The first sale order of June not audited yet: customer C002 苏州美衣服饰商行, its
    // first row the goods G005 加绒连帽卫衣.
    auto *order = qobject_cast<TfrmBaseOrder *>(open(QStringLiteral("frmSaleOrder")));
    ASSERT_NE(order, nullptr);
    ASSERT_TRUE(RunUntil([&] { return order->dtsMain && order->dtsMain->Active(); }));
    EXPECT_EQ(Text(order->dtsMain, QStringLiteral("CustomerName")), QStringLiteral("Suzhou Meiyi Clothing Store"));
    order->dtsDetail->First();
    EXPECT_EQ(Text(order->dtsDetail, QStringLiteral("GoodsName")), QStringLiteral("Fleece hoodie"));
    ASSERT_TRUE(order->dtsOrderList && order->dtsOrderList->Active());
    for (order->dtsOrderList->First(); !order->dtsOrderList->Eof(); order->dtsOrderList->Next())
        EXPECT_FALSE(HasChinese(Text(order->dtsOrderList, QStringLiteral("CustomerName"))));

    // Goods: the category tree and the rows' category in English, the English name column
    // shown beside the name.
    TfrmBaseData *goods = openList(QStringLiteral("frmGoods"));
    ASSERT_NE(goods, nullptr);
    ASSERT_NE(goods->TreeViewType, nullptr);
    ASSERT_GT(goods->TreeViewType->topLevelItemCount(), 0);
    QTreeWidgetItem *top = goods->TreeViewType->topLevelItem(0);
    ASSERT_GT(top->childCount(), 0);
    EXPECT_EQ(top->child(0)->text(0), QStringLiteral("01 | Tops"));
    goods->dtsBaseData->First();
    EXPECT_FALSE(HasChinese(Text(goods->dtsBaseData, QStringLiteral("GoodsTypeName"))));
    const TModuleFieldClass *englishName = ctx().Metadata.Fields.GetModuleField(
        goods->MP->ModuleNo, 1, QStringLiteral("GoodsName_English"));
    ASSERT_NE(englishName, nullptr);
    EXPECT_TRUE(englishName->VisibleFlag);

    // The user's caption of the customer's sales person, with its English entry.
    TfrmBaseData *customers = openList(QStringLiteral("frmCustomer"));
    ASSERT_NE(customers, nullptr);
    const int salesPerson = customers->dbgDetail->findColumn(QStringLiteral("SalesPersonName"));
    ASSERT_GE(salesPerson, 0);
    EXPECT_EQ(customers->dbgDetail->columnTitle(salesPerson), QStringLiteral("Account manager"));

    // Hide empty inputs: the whole caption fits the box.
    ASSERT_NE(customers->ckbHideEmptyInput, nullptr);
    EXPECT_EQ(customers->ckbHideEmptyInput->text(), QStringLiteral("Hide empty inputs"));
    EXPECT_GE(customers->ckbHideEmptyInput->width(), customers->ckbHideEmptyInput->sizeHint().width());

    std::optional<TSeenButtons> box;
    driver.On([&](QWidget *w) {
        if (auto *d = qobject_cast<TfrmMessageDialog *>(w); d && d->DialogType == DialogTypeAsk) {
            box = TSeenButtons{d->btnOK->text(), d->btnCancel->text()};
            Click(d->btnCancel);
            return true;
        }
        return false;
    });
    Click(customers->btnDelete);
    ASSERT_TRUE(RunUntil([&] { return box.has_value(); }));
    EXPECT_EQ(box->ok, QStringLiteral("Delete (Enter)"));
    EXPECT_EQ(box->cancel, QStringLiteral("Cancel (Esc)"));
}

// In English the customer list's name column shows the English name stored beside the
// Chinese one (seed: C002 苏州美衣服饰商行 / Suzhou Meiyi Clothing Store); the stored name is
// the Chinese one still.
TEST_F(DisplayLanguageE2E, InEnglishTheListsNameColumnShowsTheEnglishName)
{
    UseLanguage(1);
    StartMainWindow();
    TfrmBaseData *customers = openList(QStringLiteral("frmCustomer"));
    ASSERT_NE(customers, nullptr);
    TClientDataSet *rows = customers->dtsBaseData;
    ASSERT_TRUE(rows->Locate(QStringLiteral("CustomerCode"), QStringLiteral("C002")));
    const TField *name = rows->FindField(QStringLiteral("CustomerName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->AsString(), QStringLiteral("苏州美衣服饰商行")); // what is stored
    TDBGridEh *grid = customers->dbgDetail;
    ASSERT_GE(grid->findColumn(QStringLiteral("CustomerName")), 0);
    const QModelIndex cell = grid->model()->index(rows->CurrentViewPos(), name->Index());
    EXPECT_EQ(grid->model()->data(cell, Qt::DisplayRole).toString(), QStringLiteral("Suzhou Meiyi Clothing Store"));
    EXPECT_EQ(grid->model()->data(cell, Qt::EditRole).toString(), QStringLiteral("苏州美衣服饰商行"));
}

// In English the balloons over the sale order's sub-order buttons read "Sub-order 1" and
// "Sub-order 2", one sub-order each, as "下级单据 1" and "下级单据 2" do in Chinese.
TEST_F(DisplayLanguageE2E, TheSubOrderBalloonsNameOneSubOrderEachInEnglish)
{
    UseLanguage(1);
    StartMainWindow();
    QStringList balloons;
    SetMessageWindows(std::make_unique<TFloatMessageRecorder>(balloons));
    struct TRestore {
        ~TRestore() { SetMessageWindows(nullptr); }
    } restore;
    auto *order = qobject_cast<TfrmBaseOrder *>(open(QStringLiteral("frmSaleOrder")));
    ASSERT_NE(order, nullptr);
    ASSERT_TRUE(RunUntil([&] { return order->FormIsShowed; }));
    ASSERT_EQ(order->GotoSubOrderControlList.size(), 2);
    EXPECT_EQ(balloons.filter(QStringLiteral("Sub-")),
              (QStringList{QStringLiteral(" Sub-order 1 "), QStringLiteral(" Sub-order 2 ")}));
}

// Read-only Boolean cells read as check boxes, not "True"/"False": the employees' system
// administrator flag; a click on one changes nothing.
TEST_F(DisplayLanguageE2E, ReadOnlyBooleanCellsAreCheckBoxes)
{
    StartMainWindow();
    TfrmBaseData *employees = openList(QStringLiteral("frmEmployee"));
    ASSERT_NE(employees, nullptr);
    TDBGridEh *grid = employees->dbgDetail;
    const TField *flag = employees->dtsBaseData->FindField(QStringLiteral("SystemFlag"));
    ASSERT_NE(flag, nullptr);
    EXPECT_NE(qobject_cast<TCheckBoxCellDelegate *>(grid->itemDelegateForColumn(flag->Index())), nullptr);
    employees->dtsBaseData->First();
    const bool before = flag->AsBoolean();
    const QRect cell = grid->visualRect(grid->model()->index(0, flag->Index()));
    const QPoint at = TCheckBoxCellDelegate::boxRect(cell).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &release);
    employees->dtsBaseData->First();
    EXPECT_EQ(flag->AsBoolean(), before);
}

// The log-in dialog offers the display language: choosing English there builds the dialog
// again in English with the English names, stores the choice and the program goes on in
// English.
TEST_F(DisplayLanguageE2E, TheLogInDialogSwitchesTheLanguage)
{
    UseLanguage(0);
    WriteAutoLoginConfig(server->Host(), server->Port(), 1, QStringLiteral("admin"), false);
    int logins = 0;
    QString secondTitle, secondFirstItem;
    driver.On([&](QWidget *w) {
        auto *login = qobject_cast<TfrmEmployeeLogin *>(w);
        if (!login)
            return false;
        ++logins;
        if (logins == 1) {
            EXPECT_EQ(login->windowTitle(), QStringLiteral("员工登陆"));
            EXPECT_EQ(login->cmbLanguage->currentText(), QStringLiteral("中文"));
            login->cmbLanguage->setFocus();
            PressKey(login->cmbLanguage, Qt::Key_Down);
        } else {
            secondTitle = login->windowTitle();
            secondFirstItem = login->cbbEmployee->itemText(0);
            Click(login->btnOK);
        }
        return true;
    });
    StartMainWindow();
    EXPECT_EQ(logins, 2);
    EXPECT_EQ(secondTitle, QStringLiteral("Employee log-in"));
    EXPECT_EQ(secondFirstItem, QStringLiteral("0001 | Administrator"));
    EXPECT_EQ(CurrentLanguageFlag(), 1);
    EXPECT_EQ(TIniFile(DataFolders().ConfigIniFileName).readString(QStringLiteral("Language"),
                                                                   QStringLiteral("LanguageFlag")),
              QStringLiteral("1"));
    auto *employee = main->findChild<QLabel *>(QStringLiteral("lblTitle_当前登陆员工"));
    ASSERT_NE(employee, nullptr);
    EXPECT_EQ(employee->text(), QStringLiteral("Administrator"));
    // The name fields' English copies are the visible ones now.
    const TModuleClass *goods = ctx().Metadata.Modules.GetModuleByCode(QStringLiteral("frmGoods"));
    const TModuleFieldClass *englishName =
        ctx().Metadata.Fields.GetModuleField(goods->ModuleNo, 1, QStringLiteral("GoodsName_English"));
    ASSERT_NE(englishName, nullptr);
    EXPECT_TRUE(englishName->VisibleFlag);
}

// The captions under the root that are cut, one line each: each label, button, check and radio
// box the program places itself (a caption in a layout or a picture is sized by Qt) narrower than
// its text needs on one line; and each that wraps its text (the field captions, the OK/Cancel
// buttons) whose lines at its width are taller than it is, or with a word wider than it.
void LookForCutCaptions(QWidget *root, const QString &where, QStringList &cut)
{
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root))
            continue;
        const auto *label = qobject_cast<QLabel *>(w);
        const auto *button = qobject_cast<QAbstractButton *>(w);
        const QString text = label ? label->text() : button ? button->text() : w->objectName();
        const int needed = CaptionWidthNeeded(w);
        if (needed > w->width())
            cut << QStringLiteral("%1: \"%2\" %3 < %4 px").arg(where, text).arg(w->width()).arg(needed);
        const TWrappedCaptionFit fit = WrappedCaptionFit(w, w->size());
        if (!fit.Whole(w->height()))
            cut << QStringLiteral("%1: \"%2\" %3 x %4 px, its lines %5 px high%6")
                       .arg(where, text)
                       .arg(w->width())
                       .arg(w->height())
                       .arg(fit.heightNeeded)
                       .arg(fit.wordTooWide ? QStringLiteral(", a word wider than it") : QString());
    }
}

// Every window the English display shows, at the screen's size, with its captions whole:
// - the start-up's dialogs (the server, the account set, the employee's log-in);
// - every module a user can open (the visible base-data, order, report, map and other
//   modules: the OCR screens and the invoice check among them), after each screen's delayed
//   show step;
// - the dialogs a clerk meets from them (the table below).
// Every modal window that shows during the walk is looked at once it has had its show step,
// then closed. Before the captions were sized to their text, 51 were cut at 1366 × 768
// (every order screen's "Show【Detail rows】" among them); before the captions that wrap their
// text were fitted, 191 more were (the search panels' field captions as "Material warehouses
// Name", the customer form's "Our code in the partner's system", the colour/size table's "Goods
// code", buttons with a picture as "Manufacturing").
template <int Width, int Height> void DisplayLanguageOf<Width, Height>::WalkEnglishCaptions()
{
    UseLanguage(1);
    // The log-in dialog waits for its OK, so that it is looked at.
    WriteAutoLoginConfig(server->Host(), server->Port(), 1, QStringLiteral("admin"), false);
    QStringList cut, looked;
    bool closeAfterLook = false;
    QPointer<QWidget> pending;
    QElapsedTimer pendingSince;
    QSet<QWidget *> done;
    // Closed as its user would leave it: a dialog cancelled, a window closed.
    const auto leave = [](QWidget *w) {
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
        else
            w->close();
    };
    driver.On([&](QWidget *w) {
        if (qobject_cast<TfrmMessageDialog *>(w))
            return false;
        if (done.contains(w)) {
            // Still up after it was left: left again.
            if (closeAfterLook)
                leave(w);
            return closeAfterLook;
        }
        if (pending != w) {
            pending = w;
            pendingSince.start();
            return true;
        }
        if (pendingSince.elapsed() < 3 * TfrmBase::AfterFormShowDelayMs)
            return true;
        done.insert(w);
        const QString where = QString::fromLatin1(w->metaObject()->className()) + u' ' + w->windowTitle();
        LookForCutCaptions(w, where, cut);
        looked << where;
        if (auto *login = qobject_cast<TfrmEmployeeLogin *>(w))
            Click(login->btnOK);
        else if (!closeAfterLook)
            return false; // the start-up's dialogs confirm themselves
        else
            leave(w);
        return true;
    });
    StartMainWindow(true);
    closeAfterLook = true;
    EXPECT_TRUE(looked.join(u'|').contains(QStringLiteral("TfrmEmployeeLogin"))) << looked.join(u'|').toStdString();

    const auto settle = [](QWidget *on) {
        bool settled = false;
        QTimer::singleShot(2 * TfrmBase::AfterFormShowDelayMs, on, [&settled] { settled = true; });
        RunUntil([&] { return settled; });
    };
    LookForCutCaptions(main.get(), QStringLiteral("main window"), cut);
    const int screens =
        walkScreens([&](QWidget *form, const QString &code) { LookForCutCaptions(form, code, cut); });
    EXPECT_GT(screens, 55);

    // The dialogs a clerk meets, each opened as the clerk opens it; the driver above looks at
    // each modal one. A case's name tells which window it meant to show.
    const int lookedBefore = looked.size();
    const struct {
        const char *name;
        std::function<void()> open;
    } dialogs[] = {
        {"password change",
         [] {
             QString password, newPassword;
             ShowModifyPasswordDialog(false, password, newPassword);
         }},
        {"module search (picker)",
         [&] {
             if (TfrmBaseMap *home = map(QStringLiteral("frmMapSystemNavigation")))
                 home->btnSearchClick();
         }},
        {"customer edit form",
         [&] {
             if (TfrmBaseData *list = openList(QStringLiteral("frmCustomer"))) {
                 QString key = Text(list->dtsBaseData, QStringLiteral("CustomerNo")), error;
                 ShowBaseDataEditForm(*list, 2, key, {}, false, error);
                 list->close();
             }
         }},
        {"goods edit form",
         [&] {
             if (TfrmBaseData *list = openList(QStringLiteral("frmGoods"))) {
                 QString key, error;
                 ShowBaseDataEditForm(*list, 1, key, {}, false, error);
                 list->close();
             }
         }},
        {"colour/size table",
         [&] {
             auto *order = qobject_cast<TfrmBaseOrder *>(open(QStringLiteral("frmSaleOrder")));
             if (!order || !order->btnAdd || !order->btnColorSizeGroup)
                 return;
             settle(order);
             order->btnAdd->click();
             // The buttons of a new order (Cancel, Save, the colour/size table) show only now.
             LookForCutCaptions(order, QStringLiteral("frmSaleOrder, a new order"), cut);
             order->rdoCodeType->setItemIndex(0);
             order->edtQuantity->setText(QStringLiteral("1"));
             order->edtDetailItem->setFocus();
             order->edtDetailItem->setText(QStringLiteral("G001-01-S"));
             PressKey(order->edtDetailItem, Qt::Key_Return);
             order->dtsDetail->First();
             order->btnColorSizeGroup->click();
             order->btnCancel->click();
             order->close();
         }},
    };
    for (const auto &c : dialogs) {
        const int before = looked.size();
        c.open();
        RunUntil([&] { return !QApplication::activeModalWidget(); });
        EXPECT_GT(looked.size(), before) << c.name << ": no window looked at";
    }
    EXPECT_EQ(looked.size() - lookedBefore, int(std::size(dialogs))) << looked.join(u'\n').toStdString();
    EXPECT_TRUE(cut.isEmpty()) << cut.size() << " cut captions:\n" << cut.join(u'\n').toStdString();
    // Boxes some screens show as they open (an empty list's notice) are no part of this test.
    driver.Messages.clear();
}

TEST_F(DisplayLanguageE2E, EveryEnglishScreenShowsItsCaptionsWhole)
{
    WalkEnglishCaptions();
}

TEST_F(DisplayLanguage1920E2E, EveryEnglishScreenShowsItsCaptionsWhole)
{
    WalkEnglishCaptions();
}

// Every visible column title of every grid of every screen shows whole, in Chinese and in
// English: its text, wrapped at the column's width, fits its header cell (3 px in from the
// sides, 1 px from top and bottom, as the header draws it) in width and height. The sale
// out order's "销售出库审核标志" column (48 px wide in the demo, under a 32 px list header)
// wrapped onto three lines with its top cut; the lists, the order lists and the reports show it.
class GridTitlesE2E : public DisplayLanguageE2E {
protected:
    void checkEveryTitle(int language)
    {
        UseLanguage(language);
        StartMainWindow(true);
        QStringList cut;
        int columns = 0;
        bool saleOutFlagSeen = false;
        const auto look = [&](QWidget *screen, const QString &where) {
            for (TDBGridEh *grid : screen->findChildren<TDBGridEh *>()) {
                if (!grid->isVisibleTo(screen) || !grid->titleHeader())
                    continue;
                const TGridTitleHeader *header = grid->titleHeader();
                const QFontMetrics metrics = header->fontMetrics();
                for (int logical = 0; logical < header->count(); ++logical) {
                    if (header->isSectionHidden(logical) || header->sectionSize(logical) <= 0)
                        continue;
                    const QStringList parts = TGridTitleHeader::splitTitle(header->titleOf(logical));
                    for (int level = 0; level < int(parts.size()); ++level) {
                        const QRect text = header->cellRect(logical, level).adjusted(3, 1, -3, -1);
                        const QRect need = metrics.boundingRect(QRect(0, 0, std::max(text.width(), 1), 1 << 20),
                                                                Qt::AlignCenter | Qt::TextWordWrap, parts[level]);
                        ++columns;
                        if (parts[level] == QStringLiteral("销售出库审核标志"))
                            saleOutFlagSeen = true;
                        if (need.width() > text.width() || need.height() > text.height())
                            cut << QStringLiteral("%1 %2: \"%3\" needs %4x%5 px, has %6x%7 (%8 lines of %9 px)")
                                       .arg(where, grid->objectName(), parts[level])
                                       .arg(need.width())
                                       .arg(need.height())
                                       .arg(text.width())
                                       .arg(text.height())
                                       .arg(need.height() / std::max(metrics.lineSpacing(), 1))
                                       .arg(metrics.lineSpacing());
                    }
                }
            }
        };
        EXPECT_GT(walkScreens(look), 50);
        EXPECT_GT(columns, 500);
        if (language == 0)
            EXPECT_TRUE(saleOutFlagSeen);
        EXPECT_TRUE(cut.isEmpty()) << cut.size() << " cut column titles:\n" << cut.join(u'\n').toStdString();
        driver.Messages.clear();
    }
};

TEST_F(GridTitlesE2E, EveryColumnTitleShowsWholeInChinese)
{
    checkEveryTitle(0);
}

TEST_F(GridTitlesE2E, EveryColumnTitleShowsWholeInEnglish)
{
    checkEveryTitle(1);
}

// Wording as an English user writes it: the list's age of its last search reads
// "... 2 seconds ago" (was "2 Second Earlier"), a finish flag's choices read "Not finished" and
// "Finished" (the scan message's "【Scanned】: Open" read as if the scan were open).
TEST_F(DisplayLanguageE2E, EnglishWordingReadsAsEnglish)
{
    UseLanguage(1);
    StartMainWindow(true);
    TfrmBaseData *customers = openList(QStringLiteral("frmCustomer"));
    ASSERT_NE(customers, nullptr);
    ASSERT_NE(customers->pnlSearch, nullptr);
    bool waited = false;
    QTimer::singleShot(2100, customers, [&waited] { waited = true; });
    ASSERT_TRUE(RunUntil([&] { return waited; }));
    const QString age = customers->pnlSearch->caption();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Last【Refresh】: \\d+ seconds ago$")).match(age).hasMatch())
        << age.toStdString();
    EXPECT_EQ(TranslateText(QStringLiteral("未完成")), QStringLiteral("Not finished"));
    EXPECT_EQ(TranslateText(QStringLiteral("已完成")), QStringLiteral("Finished"));
}

// 搜索【模块】 (Ctrl+F) in English lists the modules by their English names and finds them by
// what an English user types: "Business" finds 名片识别 (module 20009, "Business card
// recognition" in the language table), and no row listed is named in Chinese.
TEST_F(DisplayLanguageE2E, TheModuleSearchListsAndMatchesEnglishNames)
{
    UseLanguage(1);
    StartMainWindow(true);
    TfrmBaseMap *home = map(QStringLiteral("frmMapSystemNavigation"));
    ASSERT_NE(home, nullptr);
    QStringList all, found;
    bool served = false;
    driver.On([&](QWidget *w) {
        auto *dialog = qobject_cast<QDialog *>(w);
        auto *list = dialog ? dialog->findChild<TfrmBaseData *>() : nullptr;
        if (!list || served || !list->windowTitle().startsWith(QStringLiteral("Select")))
            return false;
        served = true;
        TClientDataSet &rows = *list->dtsBaseData;
        for (rows.First(); !rows.Eof(); rows.Next())
            all << Text(&rows, QStringLiteral("ModuleName")) << Text(&rows, QStringLiteral("ModuleShortName"));
        // Typed into the module name's own search box, not the code's (whose codes are
        // English anyway).
        const TModuleFieldClass *name =
            list->MP ? ctx().Metadata.Fields.GetModuleField(list->MP->ModuleNo, 1, QStringLiteral("ModuleName"))
                     : nullptr;
        auto *box = name ? qobject_cast<QLineEdit *>(FindModuleFieldControl(list, *name)) : nullptr;
        EXPECT_NE(box, nullptr) << "no search box of the module name";
        if (box) {
            box->setText(QStringLiteral("Business"));
            list->EditControlChange();
            for (rows.First(); !rows.Eof(); rows.Next())
                found << Text(&rows, QStringLiteral("ModuleName"));
        }
        dialog->reject();
        return true;
    });
    home->btnSearchClick();
    ASSERT_TRUE(served);
    ASSERT_FALSE(all.isEmpty());
    for (const QString &name : all)
        EXPECT_FALSE(HasChinese(name)) << name.toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("Business card recognition"))) << found.join(u',').toStdString();
    for (const QString &name : found)
        EXPECT_TRUE(name.contains(QStringLiteral("Business"), Qt::CaseInsensitive)) << name.toStdString();
}

// The approval view of the demo's purchase plan order 2406190001 in English: step 1 of type
// 1 (部门审批 / "Department approval") approved, step 2 of type 2 (财务审批 / "Finance
// approval") waiting for the administrator, who is logged in. The steps, the pending step's
// type box and the approve button read the types' English names.
TEST_F(DisplayLanguageE2E, TheApprovalStepsShowTheirEnglishTypeNames)
{
    UseLanguage(1);
    StartMainWindow();
    auto *order = qobject_cast<TfrmBaseOrder *>(open(QStringLiteral("frmPurchasePlanOrder")));
    ASSERT_NE(order, nullptr);
    order->OpenOrderNo(QStringLiteral("2406190001"));
    ASSERT_NE(order->btnAuditProcedure, nullptr);
    order->btnAuditProcedure->click();
    TfrmOrderAuditProcedureAudit *view = ExistingOrderAuditProcedureView();
    ASSERT_TRUE(view && view->isVisible());
    QStringList types;
    TClientDataSet &steps = *view->DatasetAuditProcedure;
    for (steps.First(); !steps.Eof(); steps.Next())
        types << Text(&steps, QStringLiteral("AuditProcedureTypeName"));
    EXPECT_EQ(types.join(u'|').toStdString(), "Department approval|Finance approval");
    EXPECT_EQ(view->AuditProcedureTypeControl->text().toStdString(), "Finance approval");
    EXPECT_EQ(view->btnApprove->text().toStdString(), "Finance approval");
    FreeOrderAuditProcedureForms();

    // The pending-approvals window lists the order under its waiting step's type.
    TfrmMyPendingAuditProcedureOrder *pending = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TfrmMyPendingAuditProcedureOrder *>(top))
            pending = f;
    ASSERT_NE(pending, nullptr);
    pending->btnRefreshClick();
    TClientDataSet &rows = *pending->DatasetAuditProcedurePending;
    QString pendingType = QStringLiteral("<not listed>");
    for (rows.First(); !rows.Eof(); rows.Next())
        if (Text(&rows, QStringLiteral("OrderNo")) == u"2406190001")
            pendingType = Text(&rows, QStringLiteral("AuditProcedureTypeName"));
    EXPECT_EQ(pendingType.toStdString(), "Finance approval");
}

// A purchase plan order made from the purchase suggestion in English: the window it is
// completed in shows the warehouse WH01 成品仓 as "Finished goods store" and the supplier
// S001 as "Shaoxing Keqiao Huafang Textiles Co., Ltd.", their English names in the seed.
TEST_F(DisplayLanguageE2E, AnOrderMadeFromASuggestionShowsItsWarehouseInEnglish)
{
    UseLanguage(1);
    StartMainWindow();
    const TModuleClass *report =
        ctx().Metadata.Modules.GetModuleByCode(QStringLiteral("frmReportInventoryChangeAndPurchaseSuggestion"));
    ASSERT_NE(report, nullptr);
    QWidget form;
    auto *panel = new QWidget(&form);
    panel->resize(1200, 200);
    CreateModuleSearchPanel(ctx(), &form, panel, report->ModuleNo, {}, false, true, 1, {});
    for (const QString name : {QStringLiteral("LastDays"), QStringLiteral("TransportationDays")}) {
        TModuleFieldClass *f = ctx().Metadata.Fields.GetModuleField(report->ModuleNo, 1, name);
        ASSERT_NE(f, nullptr);
        auto *edit = qobject_cast<QLineEdit *>(FindModuleFieldControl(&form, *f));
        ASSERT_NE(edit, nullptr);
        edit->setText(QStringLiteral("30"));
    }
    TClientDataSet rows;
    ASSERT_TRUE(SearchOrderSuggestion(ctx(), *report, panel, rows));
    bool ticked = false;
    for (rows.First(); !rows.Eof() && !ticked; rows.Next())
        if (rows.FieldByName(QStringLiteral("WarehouseNo")).AsInteger() == 1 &&
            rows.FieldByName(QStringLiteral("SupplierNo")).AsInteger() == 1) {
            rows.Edit();
            rows.FieldByName(QStringLiteral("CheckedFlag")).SetAsBoolean(true);
            rows.Post();
            ticked = true;
        }
    ASSERT_TRUE(ticked);

    // What the completion window showed as it closed on the saved order.
    QString warehouse = QStringLiteral("<not shown>"), supplier;
    TWatchHides watch([&](QObject *o) {
        auto *screen = qobject_cast<TfrmBaseOrder *>(o);
        if (screen && qobject_cast<QDialog *>(screen->window()) && screen->dtsMain && screen->dtsMain->Active()) {
            warehouse = Text(screen->dtsMain, QStringLiteral("WarehouseName"));
            supplier = Text(screen->dtsMain, QStringLiteral("SupplierName"));
        }
    });
    driver.On([&](QWidget *w) {
        if (auto *d = qobject_cast<TfrmMessageDialog *>(w); d && d->DialogType == DialogTypeAsk) {
            d->btnOK->click();
            return true;
        }
        return false;
    });
    CreateOrdersFromSuggestion(ctx(), *report, rows);
    EXPECT_EQ(warehouse.toStdString(), "Finished goods store");
    EXPECT_EQ(supplier.toStdString(), "Shaoxing Keqiao Huafang Textiles Co., Ltd.");
}
