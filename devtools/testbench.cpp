/*
 * Builds a developer test bench of absolutely placed controls and runs the commands behind them.
 * These open and free modules through the form manager, load dataset files into grids, try module
 * data loading paths, show pictures, and time two ways of the same work against each other.
 * Buttons made through addButton are kept in m_buttons and run their handlers through runGuarded.
 * Memo1 collects results and timings, and Memo2 logs loaded names and handler calls. DataSource1
 * feeds the first grid from ClientDataSet1 until the ADO file command switches it to ADODataSet1.
 * All timing goes through MeasureWay, which the constructor sets to TimeWithClock.
 */
#include "devtools/testbench.h"

#include "devtools/baseimageform.h"
#include "devtools/laboratory.h"
#include "devtools/moduleinspector.h"
#include "devtools/objectpoolform.h"
#include "foundation/datasetfunctions.h"
#include "foundation/objectpool.h"
#include "foundation/recentlog.h"
#include "foundation/recorditeration.h"
#include "foundation/stringhash.h"
#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/cache/basedatacache.h"
#include "metadata/cache/moduledataloader.h"
#include "metadata/cache/referencefiller.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/recordset.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/comboboxeh.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/dbimage.h"
#include "platform/widgets/icontable.h"
#include "platform/widgets/image.h"
#include "platform/widgets/label.h"
#include "shell/appcontext.h"
#include "shell/baseform/baseformservices.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/shelltext.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

namespace {
// The fixed values the loading commands try their paths on: an open sale plan order and an
// open purchase plan order of the demo account set, the day from which purchase plan orders
// are read, the bench's own icon and the company whose logo is shown.
constexpr qint64 TestSalePlanOrderNo = 2406180001;
constexpr qint64 TestPurchasePlanOrderNo = 2406190001;
const QString TestPurchasePlanOrderDate = QStringLiteral("2024-06-15");
constexpr int TestIconIndex = 1004;
const QString LogoModuleCode = QStringLiteral("frmCompany");
const QString LogoKey = QStringLiteral("1");
const QString LogoField = QStringLiteral("CompanyLogo");

// Every control is placed inside this area with 8 pixels to spare. For example, the second grid
// ends at 508 + 492 = 1000 across and 440 + 234 = 674 down.
constexpr int ClientWidth = 1008;
constexpr int ClientHeight = 682;

QString NowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Seconds as a plain decimal number (1500 ms: "1.5").
QString SecondsText(qint64 ms)
{
    // Fifteen significant digits keep every millisecond, so 123456 ms gives "123.456", and no
    // trailing zeros are added.
    return QString::number(double(ms) * 0.001, 'g', 15);
}

// Runs the work cycles times and returns the total elapsed milliseconds, not the time per run. A
// cycle count of zero or less runs nothing and returns close to 0.
qint64 TimeWithClock(const std::function<void()> &work, int cycles)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < cycles; ++i)
        work();
    return clock.elapsed();
}

// These helpers place controls by fixed geometry; the bench uses no layout.
QPlainTextEdit *MakeMemo(QWidget *parent, const QString &name, const QRect &r)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setGeometry(r);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    return memo;
}

QLineEdit *MakeEdit(QWidget *parent, const QString &name, const QRect &r, const QString &text = {})
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(r);
    edit->setText(text);
    return edit;
}

TLabel *MakeLabel(QWidget *parent, const QString &name, const QRect &r)
{
    auto *label = new TLabel(parent);
    label->setObjectName(name);
    label->setGeometry(r);
    return label;
}
} // namespace

TfrmTest::TfrmTest(TAppContext &context, const QString &className, QWidget *parent)
    : TModuleForm(context, className, parent)
{
    setWindowTitle(Tx(u"测试"));
    setAutoFillBackground(true);
    // Set before anything is timed. RunTimingComparison calls MeasureWay rather than TimeWithClock
    // directly.
    MeasureWay = TimeWithClock;
    buildControls();
    // Creation: the module list of the first picker.
    runGuarded([this] { btnRefreshClick(); });
}

TfrmTest::~TfrmTest() = default;

QSize TfrmTest::WindowContentSize() const
{
    return QSize(ClientWidth, ClientHeight);
}

// Every button is 26 pixels high. A null handler leaves the button unconnected, as with btnTest7
// and the tools listed without a handler.
TButton *TfrmTest::addButton(const QString &name, const QString &caption, int left, int top, int width,
                             void (TfrmTest::*handler)())
{
    auto *b = new TButton(caption, this);
    b->setObjectName(name);
    b->setGeometry(left, top, width, 26);
    // A button that takes focus does not become a dialog's default button, so Enter does not press
    // it.
    b->setAutoDefault(false);
    if (handler)
        connect(b, &QPushButton::clicked, this, [this, handler] { runGuarded([&] { (this->*handler)(); }); });
    // Recorded so that Button can find it by name. Buttons created directly with new are not in
    // this list.
    m_buttons << b;
    return b;
}

// Linear search that returns the first button with the object name, or nullptr when none matches.
TButton *TfrmTest::Button(const QString &name) const
{
    for (TButton *b : m_buttons)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

void TfrmTest::buildControls()
{
    resize(ClientWidth, ClientHeight);

    // The module pickers and the open and free commands, left.
    cmbModuleCode = new TComboBoxEh(this);
    cmbModuleCode->setObjectName(QStringLiteral("cmbModuleCode"));
    cmbModuleCode->setGeometry(8, 8, 220, 26);
    cmbModuleCode2 = new TComboBoxEh(this);
    cmbModuleCode2->setObjectName(QStringLiteral("cmbModuleCode2"));
    cmbModuleCode2->setGeometry(8, 40, 220, 26);
    edtModuleCode3 = MakeEdit(this, QStringLiteral("edtModuleCode3"), QRect(8, 72, 220, 26));
    addButton(QStringLiteral("btnRefresh"), Tx(u"刷新"), 236, 8, 75, &TfrmTest::btnRefreshClick);
    addButton(QStringLiteral("btnOpenModule"), Tx(u"打开模块"), 315, 8, 85, &TfrmTest::btnOpenModuleClick);
    addButton(QStringLiteral("btnShowModuleDialog"), Tx(u"打开对话框模块"), 404, 8, 110,
              &TfrmTest::btnShowModuleDialogClick);
    addButton(QStringLiteral("btnCloseModule"), Tx(u"释放模块"), 518, 8, 78, &TfrmTest::btnCloseModuleClick);
    addButton(QStringLiteral("btnOpenModule2"), Tx(u"打开模块2"), 236, 40, 85, &TfrmTest::btnOpenModule2Click);
    addButton(QStringLiteral("btnCloseModule2"), Tx(u"释放模块2"), 325, 40, 85, &TfrmTest::btnCloseModule2Click);
    addButton(QStringLiteral("btnOpenModule3"), Tx(u"打开模块3"), 236, 72, 85, &TfrmTest::btnOpenModule3Click);
    addButton(QStringLiteral("btnCloseModule3"), Tx(u"释放模块3"), 325, 72, 85, &TfrmTest::btnCloseModule3Click);

    // The timing commands with their cycle count.
    edtCycleCount = MakeEdit(this, QStringLiteral("edtCycleCount"), QRect(8, 104, 60, 26), QStringLiteral("1"));
    addButton(QStringLiteral("btnTest5"), Tx(u"测试5"), 76, 104, 75, &TfrmTest::btnTest5Click);
    addButton(QStringLiteral("btnTest6"), Tx(u"测试6"), 155, 104, 75, &TfrmTest::btnTest6Click);
    lblTakeTime1 = MakeLabel(this, QStringLiteral("lblTakeTime1"), QRect(240, 108, 85, 20));
    lblTakeTime2 = MakeLabel(this, QStringLiteral("lblTakeTime2"), QRect(330, 108, 85, 20));
    lblTakeTime3 = MakeLabel(this, QStringLiteral("lblTakeTime3"), QRect(420, 108, 85, 20));
    lblTakeTime4 = MakeLabel(this, QStringLiteral("lblTakeTime4"), QRect(510, 108, 85, 20));

    // Dataset files.
    Edit4 = MakeEdit(this, QStringLiteral("Edit4"), QRect(8, 136, 300, 26));
    addButton(QStringLiteral("btnLoadDataSetFile"), Tx(u"加载数据集文件"), 316, 136, 125,
              &TfrmTest::btnLoadDataSetFileClick);
    addButton(QStringLiteral("btnLoadADODataSetFile"), Tx(u"加载ADO数据集文件"), 445, 136, 151,
              &TfrmTest::btnLoadADODataSetFileClick);

    // "测试8" puts its buttons to the right of "测试7", where the row is left free.
    addButton(QStringLiteral("btnTest7"), Tx(u"测试7"), 8, 168, 75, nullptr);
    RzButtonEdit1 = new TButtonEdit(this);
    RzButtonEdit1->setObjectName(QStringLiteral("RzButtonEdit1"));
    RzButtonEdit1->setGeometry(330, 168, 150, 26);
    // button() may return null. Naming the action lets btnShowOwnerListClick start its parent walk
    // from a named object.
    if (QAction *editButton = RzButtonEdit1->button())
        editButton->setObjectName(QStringLiteral("RzButtonEdit1Button"));
    lblReInitModuleTime = MakeLabel(this, QStringLiteral("lblReInitModuleTime"), QRect(490, 172, 100, 20));

    // The tools, right, three to a row.
    struct TToolButton {
        const char *name;
        const char16_t *caption;
        void (TfrmTest::*handler)();
        int columns = 1;
    };
    const TToolButton tools[] = {
        {"btnFTP", u"FTP", &TfrmTest::btnFTPClick},
        {"btnTestModule", u"测试 Module", &TfrmTest::btnTestModuleClick},
        {"btnLaboratory", u"实验室", &TfrmTest::btnLaboratoryClick},
        {"btnShowObjectPool", u"查看对象池", &TfrmTest::btnShowObjectPoolClick},
        {"btnShowImageList", u"显示图标列表", &TfrmTest::btnShowImageListClick},
        {"btnShowModuleField", u"显示ModuleField", &TfrmTest::btnShowModuleFieldClick},
        {"btnShowOwnerList", u"查看Owner列表", &TfrmTest::btnShowOwnerListClick},
        {"btnShowModuleSQL", u"显示ModuleSQL", nullptr},
        {"btnTest1", u"测试1", &TfrmTest::btnTest1Click},
        {"btnTest2", u"测试2", &TfrmTest::btnTest2Click},
        {"btnTest3", u"测试3", &TfrmTest::btnTest3Click},
        {"btnTest4", u"测试4", &TfrmTest::btnTest4Click},
        {"btnTest8", u"测试8", &TfrmTest::btnTest8Click},
        {"btnTestRecNo", u"测试RecNo", nullptr},
        {"btnTestNetworkSpeed", u"测试网速", &TfrmTest::btnTestNetworkSpeedClick},
        {"btnTestTakeTime", u"测试耗时", &TfrmTest::btnTestTakeTimeClick},
        {"btnReInitSystemData", u"重新初始化系统数据", &TfrmTest::btnReInitSystemDataClick, 2},
        {"btnReInitTaxDataSet", u"重新初始化税务数据集", nullptr, 2},
        {"btnClear", u"清空", &TfrmTest::btnClearClick},
        {"btnExit", u"退出", &TfrmTest::btnExitClick},
    };
    // Tools fill three 132-pixel columns from x = 604, in rows 30 pixels apart, and each takes
    // columns × 132 − 4 pixels of width. A wide button that would run past the third column moves
    // to the start of the next row. For example, btnReInitSystemData reaches slot 16, where 16 % 3
    // + 2 = 3 still fits, so it lands at x = 736, y = 158 with width 260.
    int slot = 0;
    for (const TToolButton &t : tools) {
        if (slot % 3 + t.columns > 3)
            slot += 3 - slot % 3;
        const QString caption = QString::fromUtf16(t.caption);
        // A caption with any character above U+2E80 is passed to TranslateText; a caption such as
        // "FTP" is used as written.
        const bool chinese = std::any_of(caption.begin(), caption.end(), [](QChar c) { return c.unicode() > 0x2E80; });
        addButton(QString::fromLatin1(t.name), chinese ? TranslateText(caption) : caption, 604 + (slot % 3) * 132,
                  8 + (slot / 3) * 30, t.columns * 132 - 4, t.handler);
        slot += t.columns;
    }

    // Pictures, right.
    Image1 = new TImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(872, 260, 128, 52);
    Image1->setCentered(true);
    // m_companyRows is filled only by btnTest3Click. DBImage1 reads its logo field through
    // m_companySource, while DBImageEh1 gets no data source.
    CreateClientDataSetWithSource(this, m_companySource, m_companyRows);
    DBImage1 = new TDBImage(this);
    DBImage1->setObjectName(QStringLiteral("DBImage1"));
    DBImage1->setGeometry(872, 318, 128, 52);
    DBImage1->setDataSource(m_companySource);
    DBImage1->setDataField(LogoField);
    DBImageEh1 = new TDBImage(this);
    DBImageEh1->setObjectName(QStringLiteral("DBImageEh1"));
    DBImageEh1->setGeometry(872, 376, 128, 52);

    // Memos and grids.
    Memo1 = MakeMemo(this, QStringLiteral("Memo1"), QRect(8, 260, 320, 172));
    Memo2 = MakeMemo(this, QStringLiteral("Memo2"), QRect(336, 260, 320, 172));
    Memo3 = MakeMemo(this, QStringLiteral("Memo3"), QRect(664, 260, 200, 172));
    // Only these two memos get the select-all-on-focus filter.
    Memo1->installEventFilter(this);
    Memo3->installEventFilter(this);

    CreateClientDataSetWithSource(this, DataSource1, ClientDataSet1);
    CreateClientDataSetWithSource(this, DataSource2, ClientDataSet2);
    // The ADO dataset's own source is not kept. The ADO file command puts ADODataSet1 on
    // DataSource1 instead.
    TDataSource *adoSource = nullptr;
    CreateADODataSetWithSource(this, adoSource, ADODataSet1);
    DBGridEh1 = new TDBGridEh(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setGeometry(8, 440, 492, 234);
    DBGridEh1->setDataSource(DataSource1);
    DBGridEh2 = new TDBGridEh(this);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setGeometry(508, 440, 492, 234);
    DBGridEh2->setDataSource(DataSource2);
    ClientDataSet1->AfterOpen = [this](TClientDataSet &) { ClientDataSet1AfterOpen(); };

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Once started, each 5 ms tick appends a time-stamped line to Memo1.
    Timer1->setInterval(5);
    connect(Timer1, &QTimer::timeout, this, [this] { runGuarded([this] { Timer1Timer(); }); });
}

// ---- events

void TfrmTest::showEvent(QShowEvent *event)
{
    TModuleForm::showEvent(event);
    // Non-spontaneous shows are the ones the program asks for, not ones such as a restore from the
    // taskbar, and only those refill the second picker.
    if (!event->spontaneous())
        runGuarded([this] { FormShow(); });
}

void TfrmTest::ShowForm()
{
    TModuleForm::ShowForm();
    // Runs after the base ShowForm, so the first picker follows the last recent module whenever
    // the bench is brought forward this way.
    runGuarded([this] { FormActivate(); });
}

void TfrmTest::changeEvent(QEvent *event)
{
    TModuleForm::changeEvent(event);
    // A bench standing alone as a window is activated as windows are.
    if (event->type() == QEvent::ActivationChange && isWindow() && isActiveWindow())
        runGuarded([this] { FormActivate(); });
}

bool TfrmTest::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && (watched == Memo1 || watched == Memo3)) {
        auto *memo = static_cast<QPlainTextEdit *>(watched);
        // After the focus change itself, which may place the caret where it was clicked.
        QTimer::singleShot(0, memo, [memo] { memo->selectAll(); });
        // Selected at once as well, and the zero-delay call repeats the selection. Because the
        // call has the memo as its context, it is dropped if the memo is destroyed first.
        memo->selectAll();
    }
    return TModuleForm::eventFilter(watched, event);
}

void TfrmTest::FormShow()
{
    const TModuleRegistry &modules = Context().Metadata.Modules;
    // Blocking signals keeps the clear and the refill from firing selection changes for every
    // item.
    const QSignalBlocker quiet(cmbModuleCode2);
    // The module chosen before stays chosen: the list is refilled each time the bench comes
    // to the front, and a developer going back to it means the same module.
    const QString chosen = cmbModuleCode2->selectedKey();
    cmbModuleCode2->clearItems();
    // Modules whose number is a multiple of 100 come first, then the rest, each group in registry
    // order. For example, 1200 is listed before 1201 even if 1201 is registered earlier.
    for (const bool hundreds : {true, false})
        for (const auto &m : modules.Items())
            if ((m->ModuleNo % 100 == 0) == hundreds)
                cmbModuleCode2->addKeyedItem(m->ModuleName, m->ModuleCode);
    if (!chosen.isEmpty())
        cmbModuleCode2->selectKey(chosen);
}

void TfrmTest::FormActivate()
{
    const QString last = GetLastRecentModule();
    if (last.isEmpty())
        return;
    // The last recent module is stored as text and read as a module number. The picker changes
    // only when that number maps to a code.
    const QString code = Context().Metadata.Modules.GetModuleCodeByNo(last.toInt());
    if (!code.isEmpty())
        cmbModuleCode->selectKey(code);
}

void TfrmTest::ClientDataSet1AfterOpen()
{
    QList<TColumnEh> columns;
    for (int i = 0; i < ClientDataSet1->FieldCount(); ++i) {
        const TField &f = ClientDataSet1->Fields(i);
        if (!f.Visible())
            continue;
        TColumnEh c;
        c.fieldName = f.FieldName();
        // Hidden fields get no column. SerialNo is 32 pixels wide and every other visible field is
        // 72.
        c.width = f.FieldName() == u"SerialNo" ? 32 : 72;
        columns << c;
    }
    // After the ADO file command, DataSource1 shows ADODataSet1, and opening ClientDataSet1 then
    // leaves the grid's columns alone.
    if (DataSource1->dataSet() == ClientDataSet1)
        DBGridEh1->setColumns(columns);
}

void TfrmTest::Timer1Timer()
{
    Memo1->appendPlainText(QStringLiteral("Timer1Timer: ") + NowText());
}

// ---- module commands

bool TfrmTest::skipsRightCheck() const
{
    // When this is true, ShowModuleDialog is told not to check the user's rights.
    return InDevelopmentMode() || Context().State.CurrentEmployeeIsSystem;
}

void TfrmTest::btnRefreshClick()
{
    const QSignalBlocker quiet(cmbModuleCode);
    cmbModuleCode->clearItems();
    TShellDataServices *services = Context().DataServices.get();
    // With no data services, an inactive dataset, or a missing ModuleCode or ModuleName field, the
    // picker stays empty. Otherwise each row becomes one item, with its name as the text and its
    // code as the key.
    TClientDataSet *rows = services ? services->RefreshCachedBaseDataSet(QStringLiteral("frmModule")) : nullptr;
    if (!rows || !rows->Active())
        return;
    const TField *code = rows->FindField(QStringLiteral("ModuleCode"));
    const TField *name = rows->FindField(QStringLiteral("ModuleName"));
    if (!code || !name)
        return;
    for (int pos = 0; pos < rows->RecordCount(); ++pos)
        cmbModuleCode->addKeyedItem(rows->ValueAt(pos, name->Index()).toString(),
                                    rows->ValueAt(pos, code->Index()).toString());
}

void TfrmTest::openInTab(const QString &moduleCode)
{
    // An empty code or a missing form manager does nothing; freeModule follows the same rule.
    if (!moduleCode.isEmpty() && Context().Forms)
        Context().Forms->OpenFormInMainTab(moduleCode, QString());
}

void TfrmTest::freeModule(const QString &moduleCode)
{
    if (!moduleCode.isEmpty() && Context().Forms)
        Context().Forms->CloseModuleForms(moduleCode);
}

void TfrmTest::btnOpenModuleClick()
{
    openInTab(cmbModuleCode->selectedKey());
}

void TfrmTest::btnOpenModule2Click()
{
    openInTab(cmbModuleCode2->selectedKey());
}

void TfrmTest::btnOpenModule3Click()
{
    // Only the third picker is free text, so surrounding blanks are dropped before use.
    openInTab(edtModuleCode3->text().trimmed());
}

void TfrmTest::btnShowModuleDialogClick()
{
    const QString code = cmbModuleCode->selectedKey();
    if (!code.isEmpty() && Context().Forms)
        Context().Forms->ShowModuleDialog(code, !skipsRightCheck());
}

void TfrmTest::btnCloseModuleClick()
{
    freeModule(cmbModuleCode->selectedKey());
}

void TfrmTest::btnCloseModule2Click()
{
    freeModule(cmbModuleCode2->selectedKey());
}

void TfrmTest::btnCloseModule3Click()
{
    freeModule(edtModuleCode3->text().trimmed());
}

void TfrmTest::btnFTPClick()
{
    if (Context().Forms)
        Context().Forms->ShowModuleDialog(QStringLiteral("frmSimpleFTP"), !skipsRightCheck());
}

void TfrmTest::btnTestModuleClick()
{
    ShowModuleInspector(Context());
}

void TfrmTest::btnLaboratoryClick()
{
    ShowLaboratory(Context());
}

void TfrmTest::btnShowObjectPoolClick()
{
    ShowObjectPoolForm();
}

void TfrmTest::btnShowImageListClick()
{
    ShowBaseImageForm();
}

void TfrmTest::btnShowModuleFieldClick()
{
    Memo1->clear();
}

void TfrmTest::btnShowOwnerListClick()
{
    Memo1->clear();
    // Walks from the edit's button action up through every parent to the top. Each line holds an
    // object name and its class name.
    for (QObject *o = RzButtonEdit1->button(); o; o = o->parent())
        Memo1->appendPlainText(o->objectName() + QStringLiteral(", ") + QString::fromLatin1(o->metaObject()->className()));
}

// ---- dataset files

void TfrmTest::btnLoadDataSetFileClick()
{
    // A file that does not decode leaves the dataset as it was and says why.
    try {
        ClientDataSet1->LoadFromFile(Edit4->text().trimmed());
    } catch (const std::exception &) {
        const TErrorText text = DescribeException(std::current_exception());
        ShowErrorMessage(text.message, text.detail);
    }
}

void TfrmTest::btnLoadADODataSetFileClick()
{
    // The switch is kept even when the load fails. From then on the first grid shows the ADO
    // dataset.
    DataSource1->setDataSet(ADODataSet1);
    DBGridEh1->setDataSource(DataSource1);
    try {
        ADODataSet1->LoadFromFile(Edit4->text().trimmed());
    } catch (const std::exception &) {
        const TErrorText text = DescribeException(std::current_exception());
        ShowErrorMessage(text.message, text.detail);
        return;
    }
    // The grid shows every field of the record set.
    QList<TColumnEh> columns;
    for (int i = 0; i < ADODataSet1->FieldCount(); ++i)
        if (ADODataSet1->Fields(i).Visible())
            columns << MakeGridColumn(ADODataSet1->Fields(i).FieldName(), QString(), 0);
    DBGridEh1->setColumns(columns);
}

// ---- loading paths

void TfrmTest::btnTest1Click()
{
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    const TModuleClass *module = Context().Metadata.Modules.GetModuleByCode(QStringLiteral("frmSalePlanOrder"));
    if (!cache || !module)
        return;
    // The master query filters part 1 on "OrderNo=2406180001". The detail query filters part 2 on
    // the module's detail reference key, prefixed with "b.", against the same number.
    const QString orderNo = QString::number(TestSalePlanOrderNo);
    TPooled<TClientDataSet> master = GetPooledClientDataSetHandle();
    TPooled<TClientDataSet> detail = GetPooledClientDataSetHandle();
    TModuleDataLoader loader(*cache);
    loader.QueryModuleDataIntoDataSet(*master, module->ModuleNo, 1, QStringLiteral("OrderNo=") + orderNo, QString());
    loader.QueryModuleDataIntoDataSet(*detail, module->ModuleNo, 2,
                                      QStringLiteral("b.") + module->DetailTableRefKeyField + u'=' + orderNo, QString());
}

void TfrmTest::btnTest2Click()
{
    auto label = std::make_unique<TLabel>();
    label->setObjectName(QStringLiteral("strCaption"));
    label->setText(QStringLiteral("strCaption"));
    label->move(x() + 200, label->y());
    // Kept in m_looseLabels, the label has no parent and lives until the form is destroyed.
    m_looseLabels.push_back(std::move(label));
}

void TfrmTest::btnTest3Click()
{
    // The demo has no module numbered 16040; the company's logo is the cached picture shown.
    Memo1->appendPlainText(LogoModuleCode + u'[' + LogoKey + QStringLiteral("].") + LogoField);
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    const TModuleClass *module = Context().Metadata.Modules.GetModuleByCode(LogoModuleCode);
    if (!cache || !module)
        return;
    cache->CopyCachedBaseDataSet(*m_companyRows, module->ModuleNo);
    // If the copy is inactive, lacks the logo field, or has no row whose primary key is "1",
    // Image1 is cleared. Otherwise, after Locate the current row is that company's row.
    if (!m_companyRows->Active() || !m_companyRows->FindField(LogoField) ||
        !m_companyRows->Locate(module->PrimaryKeyField, LogoKey)) {
        Image1->setPicture(QPixmap());
        return;
    }
    Image1->setPictureData(m_companyRows->FieldByName(LogoField).AsBytes());
}

void TfrmTest::btnTest4Click()
{
    Image1->setPicture(BaseIcons().pixmap(TestIconIndex));
}

void TfrmTest::RunTimingComparison(const std::function<void()> &firstWay, const std::function<void()> &secondWay)
{
    Memo1->clear();
    bool ok = false;
    // A count that is not a number becomes 0, so both ways run zero times and show about 0
    // seconds.
    int cycles = edtCycleCount->text().trimmed().toInt(&ok);
    if (!ok)
        cycles = 0;
    const qint64 first = MeasureWay(firstWay, cycles);
    Memo1->appendPlainText(SecondsText(first) + QStringLiteral(" 秒"));
    const qint64 second = MeasureWay(secondWay, cycles);
    Memo1->appendPlainText(SecondsText(second) + QStringLiteral(" 秒"));
    // The second time as a percentage of the first, skipped when the first is 0. For example, 200
    // ms and 150 ms give "75.00 %".
    if (first > 0)
        Memo1->appendPlainText(QString::number(double(second) / double(first) * 100.0, 'f', 2) + QStringLiteral(" %"));
    QPalette palette = Memo1->palette();
    QColor colour = palette.color(QPalette::WindowText);
    // The text turns red when the second way was slower and green when it was faster. Equal times
    // keep the palette's window text colour.
    if (first < second)
        colour = Qt::red;
    else if (second < first)
        colour = Qt::green;
    palette.setColor(QPalette::Text, colour);
    Memo1->setPalette(palette);
}

void TfrmTest::btnTest5Click()
{
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    const TModuleClass *module =
        Context().Metadata.Modules.GetModuleByCode(QStringLiteral("frmReportPurchasePlanOrder"));
    // The order number and date constants fill %1 and %2, so rows match either that order or any
    // order from that day on.
    const QString where = QStringLiteral("(a.OrderNo=%1 or a.OrderDate>='%2')")
                              .arg(TestPurchasePlanOrderNo)
                              .arg(TestPurchasePlanOrderDate);
    TPooled<TClientDataSet> rows = GetPooledClientDataSetHandle();
    // After each way the reference columns are filled and the first row's names shown.
    const auto fillAndShow = [&] {
        QString emptyFields;
        TReferenceFiller(*cache).FillDataSetReferenceFieldsAndList(*module, 1, *rows, emptyFields);
        if (!rows->Active() || rows->IsEmpty())
            return;
        rows->First();
        Memo2->appendPlainText(GetFieldText(*rows, QStringLiteral("SupplierName")) + u'|' +
                               GetFieldText(*rows, QStringLiteral("GoodsName")));
    };
    const auto simple = [&] {
        if (!cache || !module)
            return;
        TModuleDataLoader(*cache).QueryModuleDataSimple(*rows, module->ModuleNo, 1, where, QString());
        cache->RefreshCachedRefTables(module->ModuleNo, 1);
        fillAndShow();
    };
    const auto combined = [&] {
        if (!cache || !module)
            return;
        TModuleDataLoader(*cache).FetchModuleDataAndRefData(*rows, module->ModuleNo, where, QString(), QString(),
                                                            QString());
        fillAndShow();
    };
    // The percentage shown is therefore the combined fetch as a share of the simple query plus its
    // reference table refresh.
    RunTimingComparison(simple, combined);
}

void TfrmTest::btnTest6Click()
{
    TBaseDataCache *cache = BaseFormCacheOf(Context());
    const TModuleClass *module = Context().Metadata.Modules.GetModuleByCode(QStringLiteral("frmGoods"));
    TPooled<TClientDataSet> goods = GetPooledClientDataSetHandle();
    QString keyList;
    if (cache && module) {
        cache->CopyCachedBaseDataSet(*goods, module->ModuleNo);
        keyList = module->PrimaryKeyField;
        // Sorting by the primary key comes before the timing, so both hash builds walk the same
        // row order.
        try {
            SortDataSet(*goods, keyList);
        } catch (const std::exception &) {
            // The hashes are still built, over the unsorted rows.
            ShowErrorMessage(DescribeException(std::current_exception()).message);
        }
    }
    // Without an active dataset or a key field, both timed ways do nothing and only the loop
    // itself is timed.
    const bool usable = goods->Active() && !keyList.isEmpty();
    TStringHash hash;
    RunTimingComparison(
        [&] {
            if (usable) {
                // Each cycle clears the hash first, so every run builds it from empty.
                hash.Clear();
                BuildRecordHash(*goods, keyList, hash);
            }
        },
        [&] {
            if (usable) {
                hash.Clear();
                BuildRecordHashNoControls(*goods, keyList, hash);
            }
        });
}

// ---- the rest

void TfrmTest::btnTest8Click()
{
    TButton *test7 = Button(QStringLiteral("btnTest7"));
    // Without btnTest7, the geometry it was created with is used instead.
    const QRect anchor = test7 ? test7->geometry() : QRect(8, 168, 75, 26);
    for (int i = 0; i < 3; ++i) {
        auto *b = new TButton(QStringLiteral("strCaption"), this);
        b->setObjectName(QStringLiteral("strCaption"));
        // QRect::right() is left + width − 1. With the anchor at 8 and width 75 it is 82, so the
        // three buttons start at x = 86, 165 and 244.
        b->setGeometry(anchor.right() + 4 + i * (anchor.width() + 4), anchor.top(), anchor.width(), anchor.height());
        // The first and third buttons get an 8-point font, and the middle one keeps its own.
        if (i != 1) {
            QFont f = b->font();
            f.setPointSize(8);
            b->setFont(f);
        }
        b->show();
        // After the loop, ButtonForTest refers to the third button. Each click adds three more
        // buttons at the same places.
        ButtonForTest = b;
    }
    QFont f = QApplication::font();
    f.setPointSize(8);
    // The application font itself is changed, which affects every widget that uses it.
    QApplication::setFont(f);
}

void TfrmTest::addMemo2Line(const QString &handlerName)
{
    // Each call logs the time and the handler's name as one line.
    Memo2->appendPlainText(NowText() + u' ' + handlerName);
}

void TfrmTest::btnTestNetworkSpeedClick()
{
    addMemo2Line(QStringLiteral("btnTestNetworkSpeedClick"));
}

void TfrmTest::btnTestTakeTimeClick()
{
    addMemo2Line(QStringLiteral("btnTestTakeTimeClick"));
}

void TfrmTest::btnReInitSystemDataClick()
{
    QElapsedTimer clock;
    clock.start();
    lblReInitModuleTime->setText(QStringLiteral(" + ") + QString::number(clock.elapsed()));
}

void TfrmTest::btnClearClick()
{
    Memo1->clear();
}

void TfrmTest::btnExitClick()
{
    close();
}
