/*
 * A developer window for looking at one module's metadata. FormCreate builds the controls, loads
 * the module-field table from system data into dtsDetail, sets the grid's columns from that data,
 * and only then fills and connects the module-name box. Typing a number or a code, choosing a
 * name, or using the picker all end in ShowModule, which writes the module's text, SQL and field
 * listing into three memos. The test buttons append other metadata listings to the memos, and
 * ShowModuleInspector keeps one window per context.
 */
#include "devtools/moduleinspector.h"

#include "devtools/modulelistings.h"
#include "devtools/modulepicker.h"
#include "foundation/datasetfunctions.h"
#include "foundation/fieldfunctions.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/core/modulemetadata.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/panel.h"
#include "shell/appcontext.h"
#include "shell/excel/excelfiles.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/shelltext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// The table name requested from the system data to fill dtsDetail.
const QString ModuleFieldTable = QStringLiteral("frmModuleField");

// The grid's columns as designed: field and title.
struct TDesignedColumn {
    const char *field;
    const char16_t *title;
};
// The order here is the order of the grid's columns; SetGridColumns may change a column's field
// name, but it never changes that order.
constexpr TDesignedColumn DesignedColumns[] = {
    {"SerialNo", u"序号"},
    {"FieldName", u"字段名称"},
    {"FieldDataTypeNo", u"数据类型"},
    {"IsUnique", u"唯一"},
    {"FieldCaption", u"字段显示名称"},
    {"FieldUseTypeNo", u"字段用途类型"},
    {"ColumnWidth", u"宽度"},
    {"ReadOnlyFlag", u"只读"},
    {"VisibleFlag", u"可见"},
    {"ReportVisibleFlag", u"报表"},
    {"PrintFlag", u"打印"},
    {"EditFlag", u"编辑"},
    {"RequiredFlag", u"必填"},
    {"BoldFlag", u"粗体"},
    {"IsMainTableField", u"主表"},
    {"GroupByFlag", u"分组"},
    {"SumFlag", u"汇总"},
    {"SearchFlag", u"搜索"},
    {"ControlTypeNo", u"控件类型"},
    {"OperatorTypeNo", u"操作符"},
    {"FinanceFieldFlag", u"财务"},
    {"DefaultValue", u"默认值"},
    {"Hint", u"字段提示"},
    {"IsTempField", u"临时"},
    {"OriFieldName", u"原字段名称"},
    {"KeyFieldNameTableAlias", u"关键字段表别名"},
    {"KeyFieldName", u"关键字段名称"},
    {"RefModuleNo", u"外部模块"},
    {"SourceModuleNo", u"源模块"},
    {"KeyFieldToSourceModule", u"源模块关键字段"},
    {"IsFromParent", u"源于上级"},
    {"SumFromModuleNo", u"从模块汇总"},
    {"IsPercentageField", u"是%字段"},
    {"CopyLastValue", u"复制上一个值"},
    {"CopyLastValueByEmployee", u"复制上一个员工的值"},
};

// Rows of read-only and temporary fields are drawn in the inactive-caption text colour.
const QColor InactiveCaptionText(0x80, 0x80, 0x80);

// Entry i of the list gives key i and pick entry i, so the two lists stay the same length and stay
// aligned.
void FillValueList(const TNumberCodeList &list, TColumnEh &column)
{
    for (int i = 0; i < list.Count(); ++i) {
        column.keyList << list.Item(i).first;
        column.pickList << list.Item(i).second;
    }
}

// The label is moved 3 pixels below `top`, so it sits lower than a 24-high edit placed at the same
// top.
QLabel *AddLabel(QWidget *parent, const QString &caption, int left, int top)
{
    auto *label = new QLabel(caption, parent);
    label->move(left, top + 3);
    return label;
}

// Every button is 25 pixels high; only the width differs from one button to the next.
QPushButton *AddButton(QWidget *parent, const char *name, const QString &caption, int left, int top,
                       int width)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, top, width, 25);
    return button;
}

// Adds a line as a memo's line list does: every line ends with a line break, so an empty
// line added to an empty memo is still a line of its own.
void AddLine(QPlainTextEdit *memo, const QString &line)
{
    QTextCursor cursor(memo->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(line + u'\n');
}

// Without wrapping, a long listing line stays one line and scrolls sideways instead.
QPlainTextEdit *AddMemo(QWidget *parent, const char *name)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(QLatin1String(name));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    return memo;
}

} // namespace

// Qt::Window makes this a window of its own, even though it has a parent. PickModule starts as
// ShowModulePicker; btnSelectModuleClick accepts it being empty.
TfrmTestModule::TfrmTestModule(TAppContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window), PickModule(ShowModulePicker), m_context(context)
{
    setObjectName(QStringLiteral("frmTestModule"));
    setWindowTitle(QStringLiteral("frmTestModule"));
    resize(1304, 642);
    FormCreate();
}

// dtsDetail is made without a Qt parent, so only this destructor frees it; dsDetail is a child but
// is deleted here before it.
TfrmTestModule::~TfrmTestModule()
{
    // The grid and the source go before the rows they show.
    delete dbgTest;
    dbgTest = nullptr;
    delete dsDetail;
    dsDetail = nullptr;
    delete dtsDetail;
}

void TfrmTestModule::CreateControls()
{
    // The 104-high panel goes on top and the grid takes every remaining pixel, through its stretch
    // of 1.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(104);
    layout->addWidget(Panel1);
    auto *top = new QHBoxLayout(Panel1);
    top->setContentsMargins(4, 4, 4, 4);

    auto *controls = new QWidget(Panel1);
    // The edits and buttons keep 612 pixels; the four memos share the rest of the panel equally.
    controls->setFixedWidth(612);
    top->addWidget(controls);
    AddLabel(controls, Tx(u"模块序号"), 4, 4);
    edtModuleNo = new QLineEdit(controls);
    edtModuleNo->setObjectName(QStringLiteral("edtModuleNo"));
    edtModuleNo->setGeometry(60, 4, 80, 24);
    AddLabel(controls, Tx(u"模块编号"), 148, 4);
    edtModuleCode = new QLineEdit(controls);
    edtModuleCode->setObjectName(QStringLiteral("edtModuleCode"));
    edtModuleCode->setGeometry(204, 4, 150, 24);
    AddLabel(controls, Tx(u"模块名称"), 362, 4);
    cbbModuleName = new QComboBox(controls);
    cbbModuleName->setObjectName(QStringLiteral("cbbModuleName"));
    cbbModuleName->setGeometry(418, 4, 160, 24);
    cbbModuleName->setMaxVisibleItems(30);
    btnSelectModule = AddButton(controls, "btnSelectModule", QStringLiteral("..."), 580, 4, 28);

    btnTest3 = AddButton(controls, "btnTest3", Tx(u"获取模块属性"), 4, 36, 100);
    btnTest1 = AddButton(controls, "btnTest1", Tx(u"测试1"), 108, 36, 60);
    btnTest2 = AddButton(controls, "btnTest2", Tx(u"测试2"), 172, 36, 60);
    btnSumFieldWithoutDatatype =
        AddButton(controls, "btnSumFieldWithoutDatatype", Tx(u"获取未设置数据类型的汇总字段"), 236, 36, 220);
    btnClose = AddButton(controls, "btnClose", Tx(u"关闭"), 460, 36, 60);
    ckbGotoBeginningAfterOpen = new QCheckBox(Tx(u"打开后自动跳到第一行"), controls);
    ckbGotoBeginningAfterOpen->setObjectName(QStringLiteral("ckbGotoBeginningAfterOpen"));
    ckbGotoBeginningAfterOpen->setGeometry(4, 68, 220, 24);
    ckbGotoBeginningAfterOpen->setChecked(true);

    Memo1 = AddMemo(Panel1, "Memo1");
    Memo2 = AddMemo(Panel1, "Memo2");
    Memo3 = AddMemo(Panel1, "Memo3");
    Memo4 = AddMemo(Panel1, "Memo4");
    for (QPlainTextEdit *memo : {Memo1, Memo2, Memo3, Memo4}) {
        top->addWidget(memo, 1);
        // Each memo selects its whole text on focus (see eventFilter), ready to be copied.
        memo->installEventFilter(this);
    }
    edtModuleNo->installEventFilter(this);
    edtModuleCode->installEventFilter(this);

    // No parent: the destructor frees it by hand, after the grid and the data source.
    dtsDetail = new TClientDataSet;
    dsDetail = new TDataSource(dtsDetail, this);
    dsDetail->setObjectName(QStringLiteral("dsDetail"));
    dbgTest = new TDBGridEh(this);
    dbgTest->setObjectName(QStringLiteral("dbgTest"));
    dbgTest->setDataSource(dsDetail);
    dbgTest->setReadOnly(false);
    dbgTest->setMultiSelect(true);
    dbgTest->setSearchPanelEnabled(true);
    dbgTest->setAlternatingRowColors(true);
    layout->addWidget(dbgTest, 1);

    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnSelectModule, &QPushButton::clicked, this, [this] { btnSelectModuleClick(); });
    connect(btnSumFieldWithoutDatatype, &QPushButton::clicked, this,
            [this] { btnSumFieldWithoutDatatypeClick(); });
    connect(btnTest1, &QPushButton::clicked, this, [this] { btnTest1Click(); });
    connect(btnTest2, &QPushButton::clicked, this, [this] { btnTest2Click(); });
    connect(btnTest3, &QPushButton::clicked, this, [this] { btnTest3Click(); });
    // textChanged fires on every keystroke, so each change in a box shows a module straight away.
    connect(edtModuleNo, &QLineEdit::textChanged, this, [this] { edtModuleNoChange(); });
    connect(edtModuleCode, &QLineEdit::textChanged, this, [this] { edtModuleCodeChange(); });
}

void TfrmTestModule::FormCreate()
{
    CreateControls();
    // Columns are set after the rows load, because SetGridColumns looks at dtsDetail's field types
    // to choose the flag-letter columns.
    LoadFieldRows();
    SetGridColumns();
    const TModuleMetadata &md = m_context.Metadata;
    for (const auto &module : md.Modules.Items())
        cbbModuleName->addItem(module->ModuleName, module->ModuleNo);
    // Adding the first item made item 0 current; -1 leaves the box blank until a module is chosen.
    cbbModuleName->setCurrentIndex(-1);
    // Attached only now: filling the list is no choice of a module.
    connect(cbbModuleName, &QComboBox::currentIndexChanged, this, [this] { cbbModuleNameChange(); });

    // Read-only and temporary fields in grey; the serial numbers of the master's fields bold
    // at 10 points; a black line above the detail table's first field.
    dbgTest->setCellPaintHandler([this](TDBGridEh *grid, const TGridCellPaintArgs &cell,
                                        TGridCellPaint &paint) {
        // Grid row n is read as dataset row n. A missing field gives an invalid QVariant, which
        // reads as false or 0, so the row is neither grey nor marked.
        TClientDataSet &ds = *dtsDetail;
        const auto value = [&](const char *name) {
            const TField *f = ds.FindField(QLatin1String(name));
            return f ? ds.ValueAt(cell.row, f->Index()) : QVariant();
        };
        const bool grey = value("ReadOnlyFlag").toBool() || value("IsTempField").toBool();
        const int tableNo = value("TableNo").toInt();
        const bool serialColumn = grid->columns()
                                      .value(cell.column)
                                      .fieldName.compare(QLatin1String("SerialNo"), Qt::CaseInsensitive) == 0;
        // Bold applies only to the serial-number cell of a master-table row; a line on top marks
        // the row whose serial is 1 in table 2.
        const bool boldSerial = serialColumn && tableNo == 1;
        const bool lineAbove = tableNo == 2 && value("SerialNo").toInt() == 1;
        // With nothing to draw by hand, only the text colour changes and the grid paints the cell
        // itself.
        if (!boldSerial && !lineAbove) {
            if (grey)
                paint.fontColor = InactiveCaptionText;
            return;
        }
        // Grid columns and model columns differ because of the designed column order, so the model
        // index is found through the field.
        const int field = grid->fieldIndexOfColumn(cell.column);
        const QModelIndex index = grid->model()->index(cell.row, field);
        QStyleOptionViewItem opt;
        opt.initFrom(grid->viewport());
        opt.widget = grid;
        opt.rect = cell.rect;
        opt.text = index.data(Qt::DisplayRole).toString();
        opt.features = QStyleOptionViewItem::HasDisplay;
        // Alternate is set on odd rows to match the grid's own alternating colours, so cells drawn
        // by hand look like the ones around them.
        if (cell.row % 2 == 1 && grid->alternatingRowColors())
            opt.features |= QStyleOptionViewItem::Alternate;
        if (cell.selected)
            opt.state |= QStyle::State_Selected;
        // The model's horizontal alignment is kept and vertical centring is forced, as on ordinary
        // cells.
        opt.displayAlignment = Qt::AlignVCenter | Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt() &
                                                                Qt::AlignHorizontal_Mask);
        opt.font = grid->font();
        if (boldSerial) {
            opt.font.setBold(true);
            opt.font.setPointSize(10);
        }
        // The metrics are rebuilt after the font may have changed, so eliding and placement fit
        // the bold 10-point text.
        opt.fontMetrics = QFontMetrics(opt.font);
        if (grey)
            opt.palette.setColor(QPalette::Text, InactiveCaptionText);
        grid->style()->drawControl(QStyle::CE_ItemViewItem, &opt, cell.painter, grid);
        if (lineAbove) {
            cell.painter->save();
            cell.painter->setPen(QPen(Qt::black, 1));
            cell.painter->drawLine(cell.rect.topLeft(), cell.rect.topRight());
            cell.painter->restore();
        }
        // Tells the grid that the cell, the line included, is already painted.
        paint.ownerDrawn = true;
    });
}

// Leaves dtsDetail inactive when there is no system data or the packet is empty; the grid then
// shows the designed columns with no rows.
void TfrmTestModule::LoadFieldRows()
{
    if (!m_context.SystemData)
        return;
    const TPacketVariant packet = m_context.SystemData->GetSystemData(ModuleFieldTable);
    if (!packet || packet->isEmpty())
        return;
    TClientDataSet source;
    source.SetData(*packet);
    // Every column of the table, and beside every Boolean column X a text column X + "Text"
    // shaped like the caption column, for its flag letter.
    QStringList names = source.FieldNames();
    for (int i = 0; i < source.FieldCount(); ++i) {
        if (source.Fields(i).DataType() == TFieldType::Boolean)
            names << QStringLiteral("FieldCaption=") + source.Fields(i).FieldName() + QStringLiteral("Text");
    }
    CopyDataSetStructureList(source, *dtsDetail, names);
    // With the change log off, copying the rows is not recorded as edits.
    dtsDetail->SetLogChanges(false);
    AppendAllRecords(source, *dtsDetail);
    // CheckBrowseMode posts any pending edit, and First moves to row one before FillFlagLetters
    // runs.
    dtsDetail->CheckBrowseMode();
    dtsDetail->First();
    FillFlagLetters(*dtsDetail);
}

// Builds one grid column for each designed entry. For IsUnique stored as Boolean, the column shows
// IsUniqueText, 36 wide, and FieldDataTypeNo gets FieldDataTypeList as its key and pick lists.
void TfrmTestModule::SetGridColumns()
{
    const TSystemCodeLists &lists = m_context.Metadata.CodeLists;
    QList<TColumnEh> columns;
    for (const TDesignedColumn &d : DesignedColumns) {
        TColumnEh c;
        c.fieldName = QLatin1String(d.field);
        c.title = Tx(d.title);
        // A Boolean column shows its flag letter instead.
        if (const TField *f = dtsDetail->Active() ? dtsDetail->FindField(c.fieldName) : nullptr)
            if (f->DataType() == TFieldType::Boolean)
                c.fieldName += QStringLiteral("Text");
        if (c.fieldName == QLatin1String("FieldDataTypeNo"))
            FillValueList(lists.FieldDataTypeList, c);
        else if (c.fieldName == QLatin1String("ControlTypeNo"))
            FillValueList(lists.ControlTypeList, c);
        else if (c.fieldName == QLatin1String("OperatorTypeNo"))
            FillValueList(lists.OperatorTypeList, c);
        else if (c.fieldName == QLatin1String("FieldUseTypeNo"))
            FillValueList(lists.FieldUseTypeList, c);
        else if (c.fieldName == QLatin1String("RefModuleNo") ||
                 c.fieldName == QLatin1String("SourceModuleNo")) {
            // The module columns offer every module: its number as text is the key, and its name
            // is what is shown.
            for (const auto &module : m_context.Metadata.Modules.Items()) {
                c.keyList << QString::number(module->ModuleNo);
                c.pickList << module->ModuleName;
            }
        }
        // Letters and names read from the left; letter columns need little room.
        if (!c.keyList.isEmpty())
            c.alignment = Qt::AlignLeft;
        // The flag-letter columns are 36 wide, the name and caption columns 130, and every other
        // column keeps the grid's default width.
        if (c.fieldName.endsWith(QLatin1String("Text")))
            c.width = 36;
        else if (c.fieldName == QLatin1String("FieldName") || c.fieldName == QLatin1String("FieldCaption"))
            c.width = 130;
        columns << c;
    }
    dbgTest->setColumns(columns);
}

void TfrmTestModule::ShowModule(int moduleNo)
{
    // A number of 0 or below, which is also what an unreadable entry becomes, leaves all the memos
    // as they were.
    if (moduleNo <= 0)
        return;
    const TModuleMetadata &md = m_context.Metadata;
    // A memo holds lines: the listings' CR LF separate them.
    const auto lines = [](QString text) {
        // Turns CR LF into LF so each listing line becomes one memo line. Memo4 is never written
        // here.
        return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    };
    Memo1->setPlainText(lines(GetModuleText(md, moduleNo)));
    Memo2->setPlainText(lines(GetModuleSQLText(md, moduleNo)));
    Memo3->setPlainText(lines(GetModuleFieldListText(md, moduleNo, *dtsDetail)));
    // Only an active dataset can move, so nothing happens here when no rows were loaded.
    if (ckbGotoBeginningAfterOpen->isChecked() && dtsDetail->Active())
        dtsDetail->First();
}

void TfrmTestModule::edtModuleNoChange()
{
    bool ok = false;
    // Leading and trailing blanks are ignored: " 12 " shows module 12, while "12a" fails and shows
    // nothing.
    const int no = edtModuleNo->text().trimmed().toInt(&ok);
    ShowModule(ok ? no : 0);
}

void TfrmTestModule::edtModuleCodeChange()
{
    const QString code = edtModuleCode->text();
    // Nothing typed yet names nothing: no message for the empty box.
    if (code.isEmpty())
        return;
    TModuleClass *module = nullptr;
    // Because this runs on each keystroke, a code typed one letter at a time can raise the message
    // for an unfinished prefix.
    if (!m_context.Metadata.Modules.FindModuleByCode(code, module)) {
        ShowPlainMessage(QStringLiteral("【") + code + QStringLiteral("】") + Tx(u"：不存在该模块。"));
        return;
    }
    ShowModule(module->ModuleNo);
}

void TfrmTestModule::cbbModuleNameChange()
{
    // At index -1 the data is invalid, so the blank box shows nothing.
    const QVariant no = cbbModuleName->currentData();
    if (no.isValid())
        ShowModule(no.toInt());
}

void TfrmTestModule::btnTest3Click()
{
    bool ok = false;
    const int no = edtModuleNo->text().trimmed().toInt(&ok);
    // Unlike typing into the box, a click reports a bad number, an empty box included.
    if (!ok) {
        ShowErrorMessage(QStringLiteral("【") + edtModuleNo->text() + QStringLiteral("】") +
                         Tx(u"不是有效的整数。"));
        return;
    }
    ShowModule(no);
}

void TfrmTestModule::btnSelectModuleClick()
{
    // With no picker set the result is 0, and nothing is selected.
    const int no = PickModule ? PickModule(m_context) : 0;
    const int index = cbbModuleName->findData(no);
    if (no <= 0 || index < 0)
        return;
    {
        // The blocker stops currentIndexChanged from firing; the explicit call after it then shows
        // the module exactly once, even when that module was already chosen.
        const QSignalBlocker quiet(cbbModuleName);
        cbbModuleName->setCurrentIndex(index);
    }
    cbbModuleNameChange();
}

void TfrmTestModule::btnSumFieldWithoutDatatypeClick()
{
    // Each entry is written as "module-code table-number field-name": a summed field that has no
    // data type code.
    Memo3->clear();
    const TModuleMetadata &md = m_context.Metadata;
    for (int i = 0; i < md.Fields.Count(); ++i) {
        const TModuleFieldClass *field = md.Fields.At(i);
        TModuleClass *module = nullptr;
        if (!md.Modules.FindModuleByNo(field->ModuleNo, module))
            break;
        if (field->SumFlag && field->FieldDataTypeCode.isEmpty())
            AddLine(Memo3,
                    module->ModuleCode + u' ' + QString::number(field->TableNo) + u' ' + field->FieldName);
    }
}

void TfrmTestModule::btnTest1Click()
{
    // Lists each module whose use type code is "Account" and that is marked foreign, with its
    // ManufactureEmployeeNoField value.
    Memo1->clear();
    for (const auto &module : m_context.Metadata.Modules.Items()) {
        if (module->ModuleUseTypeCode == QLatin1String("Account") && module->IsForeign)
            AddLine(Memo1, module->ModuleCode + u' ' + module->ManufactureEmployeeNoField);
    }
}

void TfrmTestModule::btnTest2Click()
{
    const auto &modules = m_context.Metadata.Modules.Items();
    // Each heading starts with an empty line. The memos are not cleared first, so repeated clicks
    // keep appending below the earlier results.
    const auto heading = [](QPlainTextEdit *memo, const char *name) {
        AddLine(memo, QString());
        AddLine(memo, QStringLiteral("----------") + QLatin1String(name) + QStringLiteral("---------"));
    };
    heading(Memo1, "SumAmountDiscountRateField");
    heading(Memo2, "SumAmountAfterDiscountField");
    heading(Memo3, "OrderTotalAmountField");
    for (const auto &m : modules) {
        if (!m->SumAmountDiscountRateField.isEmpty())
            AddLine(Memo1, m->ModuleCode);
        if (!m->OrderTotalAmountField.isEmpty())
            AddLine(Memo3, m->ModuleCode);
    }
    heading(Memo1, "PayOnTrade");
    heading(Memo2, "IsTrade");
    heading(Memo3, "NeedDelivery");
    // A second pass, so each memo lists its first heading's modules before the second heading
    // starts.
    for (const auto &m : modules) {
        if (m->PayOnTrade)
            AddLine(Memo1, m->ModuleCode);
        if (m->IsTrade)
            AddLine(Memo2, m->ModuleCode);
        if (m->NeedDelivery)
            AddLine(Memo3, m->ModuleCode);
    }
}

void TfrmTestModule::btnCloseClick()
{
    // No delete-on-close is set, so closing only hides the window; ShowModuleInspector can show
    // the same one again.
    close();
}

void TfrmTestModule::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    edtModuleNo->setFocus();
    // Maximised once the window is on the screen, as a posted system command would.
    QMetaObject::invokeMethod(
        this, [this] { setWindowState(windowState() | Qt::WindowMaximized); }, Qt::QueuedConnection);
}

void TfrmTestModule::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the window from any child that passes the key on.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TfrmTestModule::eventFilter(QObject *watched, QEvent *event)
{
    // Memos select all on focus; the two edits take focus and select all as soon as the mouse
    // enters them.
    if (event->type() == QEvent::FocusIn) {
        if (auto *memo = qobject_cast<QPlainTextEdit *>(watched))
            memo->selectAll();
    } else if (event->type() == QEvent::Enter) {
        if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
            edit->setFocus();
            edit->selectAll();
        }
    }
    // The base class returns false, so every event still reaches the watched widget.
    return QWidget::eventFilter(watched, event);
}

TfrmTestModule *ShowModuleInspector(TAppContext &context)
{
    // One window for the program's context; a new context (a test's next run) gets its own.
    static QPointer<TfrmTestModule> inspector;
    // A window made for another context is deleted and replaced; a window deleted by its parent
    // leaves the pointer null, and a new one is made.
    if (inspector && &inspector->Context() != &context)
        delete inspector.data();
    if (!inspector)
        inspector = new TfrmTestModule(context, context.MainWindow);
    // show, raise and activateWindow bring a hidden or covered window to the front.
    inspector->show();
    inspector->raise();
    inspector->activateWindow();
    return inspector;
}
