/*
 * Edits one employee's rights to modules and operations in a grid. There is one row per module,
 * with an enabled column, an all-operations column and one Boolean column per operation of the
 * cached operation list. The host screen makes the editor on first load. LoadData then picks the
 * employee, builds rows from the module-right table and copies the stored flags into the grid.
 * Ticks go through check delegates and header boxes, and each change enables Save. SaveClick
 * writes the grid back into the two loaded right tables and sends both in one request, closing the
 * screen only on success. Paste loads another employee's flags into the grid alone.
 */
#include "shell/rights/employeerightseditor.h"

#include "foundation/widgets/controlfactory.h"
#include "foundation/widgets/formhotkeys.h"
#include "foundation/widgets/messageroutines.h"
#include "metadata/core/modulefieldfunctions.h"
#include "metadata/core/modulelookups.h"
#include "metadata/core/moduletypes.h"
#include "platform/dataset/clientdataset.h"
#include "platform/dataset/field.h"
#include "platform/widgets/button.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/gridheader.h"
#include "platform/widgets/label.h"
#include "platform/widgets/panel.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/moduleformfactory.h"
#include "shell/rights/rightseditordata.h"
#include "shell/shelltext.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

// Height of the strip under the column captions that holds the header check boxes.
constexpr int HeaderBoxStrip = 20;

// Names shared by the grid's own set and the right tables read from the server, so values are
// matched between them by field name.
const QString ModuleNoField = QStringLiteral("ModuleNo");
const QString ModuleGroupNameField = QStringLiteral("ModuleGroupName");
const QString ModuleNameField = QStringLiteral("ModuleName");
const QString EnabledFlagField = QStringLiteral("EnabledFlag");
const QString EmployeeNoField = QStringLiteral("EmployeeNo");
const QString OperationNoField = QStringLiteral("OperationNo");

// A Boolean cell as a check box: nothing for NULL; a click or the space bar toggles a
// cell that holds a value.
class TRightCheckDelegate final : public QStyledItemDelegate {
public:
    // toggle receives the view row and the column index. The callers treat that column index as a
    // field index of the grid's set.
    TRightCheckDelegate(std::function<void(int row, int field)> toggle, QObject *parent)
        : QStyledItemDelegate(parent), m_toggle(std::move(toggle))
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Draws the normal cell background and selection with the text removed, then a 14 x 14 box
        // centred in the cell from the Qt::UserRole value. A null value leaves the cell blank.
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        cell.text.clear();
        QStyle *style = cell.widget ? cell.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
        const QVariant value = index.data(Qt::UserRole);
        if (value.isNull())
            return;
        QStyleOptionButton box;
        box.rect = QRect(option.rect.center() - QPoint(7, 7), QSize(14, 14));
        box.state = QStyle::State_Enabled | (value.toBool() ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, cell.widget);
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        // A click counts only on a left-button release inside the cell.
        const bool click = event->type() == QEvent::MouseButtonRelease &&
                           static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
                           option.rect.contains(static_cast<QMouseEvent *>(event)->position().toPoint());
        const bool space = event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
        if (event->type() == QEvent::MouseButtonDblClick)
            return true; // no text editor for a check box
        if (!click && !space)
            return false;
        // Null cells swallow the click or key without toggling; they stand for a right the module
        // does not have.
        if (!index.data(Qt::UserRole).isNull())
            m_toggle(index.row(), index.column());
        return true;
    }

    // No editor is ever made, so every change goes through m_toggle.
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return nullptr;
    }

private:
    std::function<void(int, int)> m_toggle;
};

bool isBooleanField(const TField &f)
{
    return f.DataType() == TFieldType::Boolean;
}

// A cell as a right: NULL and false grant nothing.
bool flagAt(const TClientDataSet &ds, int viewPos, int field)
{
    // A missing column, with index -1, also grants nothing.
    return field >= 0 && !ds.IsNullAt(viewPos, field) && ds.ValueAt(viewPos, field).toBool();
}

int textWidth(const QWidget *widget, const QString &text)
{
    return widget->fontMetrics().horizontalAdvance(text);
}

// The part after the group of a two-level title.
QString lowerTitle(const QString &title)
{
    // Example: "Modules|Enabled" gives "Enabled"; a title with no bar comes back whole.
    const qsizetype bar = title.indexOf(u'|');
    return bar < 0 ? title : title.mid(bar + 1);
}

std::function<std::unique_ptr<TRightsEditorData>(TAppContext &)> &dataFactory()
{
    // Empty until SetDataFactory fills it; the host screen then falls back to
    // MakeRightsEditorData.
    static std::function<std::unique_ptr<TRightsEditorData>(TAppContext &)> factory;
    return factory;
}

} // namespace

bool ParseOperationRightField(const QString &fieldName, int &operationNo)
{
    // Example: the prefix followed by "12" sets operationNo to 12 and returns true. A non-numeric
    // rest returns false and leaves operationNo unchanged.
    if (!fieldName.startsWith(OperationRightFieldPrefix))
        return false;
    bool ok = false;
    const int n = fieldName.mid(OperationRightFieldPrefix.size()).toInt(&ok);
    if (ok)
        operationNo = n;
    return ok;
}

TEmployeeModuleOperationRightClass::TEmployeeModuleOperationRightClass(TAppContext &context, TRightsEditorData &data)
    : m_context(context), m_data(data), m_connections(std::make_unique<QObject>())
{
    // Either may be null when the metadata lacks the module. buildColumns then adds no operation
    // columns, and LoadRights and SaveClick do nothing.
    MPOperation = context.Metadata.Modules.GetModuleByCode(QStringLiteral("frmOperation"));
    MP_EmployeeModuleRight = context.Metadata.Modules.GetModuleByCode(QStringLiteral("frmEmployeeModuleRight"));
}

TEmployeeModuleOperationRightClass::~TEmployeeModuleOperationRightClass() = default;

// Found from the reference on the first key field of MP's table 1, then from any field of that
// table shown for that key. Only after both fail is it looked up by the employee module's code.
int TEmployeeModuleOperationRightClass::EmployeeModuleNo() const
{
    const TModuleMetadata &md = m_context.Metadata;
    if (MP) {
        // Only the first name of a comma-separated key is used.
        const QString first = MP->PrimaryKeyField.section(u',', 0, 0).trimmed();
        if (const TModuleFieldClass *f = md.Fields.GetModuleField(MP->ModuleNo, 1, first); f && f->RefModuleNo > 0)
            return f->RefModuleNo;
        // The key column itself may carry no reference; its shown name field does.
        int cursor = 0;
        TModuleFieldClass *f = nullptr;
        while (md.Fields.NextModuleField(MP->ModuleNo, 1, cursor, f))
            if (f->KeyFieldName.compare(first, Qt::CaseInsensitive) == 0 && f->RefModuleNo > 0)
                return f->RefModuleNo;
    }
    return md.Modules.GetModuleNoByCode(QStringLiteral("frmEmployee"));
}

void TEmployeeModuleOperationRightClass::buildColumns()
{
    const TModuleMetadata &md = m_context.Metadata;
    const int mpNo = MP ? MP->ModuleNo : 0;
    // These registered fields are looked up only to lend their display properties. A missing one
    // gives a plain field.
    const QString remarkName = MP && !MP->RemarkField.isEmpty() ? MP->RemarkField : QStringLiteral("Remark");
    const TModuleFieldClass *remark = md.Fields.GetModuleField(mpNo, 1, remarkName);
    const TModuleFieldClass *moduleName = md.Fields.GetModuleField(mpNo, 1, ModuleNameField);
    const TModuleFieldClass *enabled = md.Fields.GetModuleField(mpNo, 1, EnabledFlagField);
    const TModuleFieldClass *moduleNo = md.Fields.GetModuleField(mpNo, 1, ModuleNoField);
    const QString moduleListName = GetModuleNameByCode(md, QStringLiteral("frmModule"));
    const QString operationListName = MPOperation ? GetModuleName(md, MPOperation->ModuleNo) : QString();

    // A private descriptor shaped like a registered field (or a plain one without it).
    auto makeField = [&](const TModuleFieldClass *shape, const QString &name, const QString &caption, int width,
                         bool readOnly) -> TModuleFieldClass * {
        // Each descriptor is owned by m_fields, so the addresses kept in column tags live as long
        // as the editor. The copy is then overwritten with its own name, caption, width and edit
        // flags, and its reference is dropped, so no column becomes a lookup.
        auto f = std::make_unique<TModuleFieldClass>();
        if (shape)
            CopyModuleFieldProperties(md, *shape, *f);
        f->ModuleNo = mpNo;
        f->TableNo = 1;
        f->FieldName = name;
        f->FieldCaption = caption;
        f->ColumnWidth = width;
        f->ReadOnlyFlag = readOnly;
        f->EditFlag = !readOnly;
        f->VisibleFlag = true;
        f->RefModuleNo = 0;
        f->KeyFieldName.clear();
        m_fields.push_back(std::move(f));
        return m_fields.back().get();
    };

    // The set is closed and its definitions rebuilt from nothing on each call, in field order:
    // key, group, name, enabled, all-operations, then one field per operation.
    dtsDetail->Close();
    dtsDetail->FieldDefs().Clear();
    dtsDetail->FieldDefs().Add(ModuleNoField, TFieldType::Integer);
    dtsDetail->FieldDefs().Add(ModuleGroupNameField, TFieldType::WideString, 3072);
    dtsDetail->FieldDefs().Add(ModuleNameField, TFieldType::WideString, 3072);
    dtsDetail->FieldDefs().Add(EnabledFlagField, TFieldType::Boolean);
    dtsDetail->FieldDefs().Add(OperationRightAllField, TFieldType::Boolean);

    QList<TColumnEh> columns;
    auto addColumn = [&](TModuleFieldClass *f, bool boolean) {
        int width = f->ColumnWidth;
        // A Boolean column is as wide as its lower caption plus 16 px; the width given to
        // makeField is not used for it.
        if (boolean)
            width = textWidth(dbgRight, lowerTitle(f->FieldCaption)) + 16;
        TColumnEh c = MakeGridColumn(f->FieldName, f->FieldCaption, width);
        c.readOnly = f->ReadOnlyFlag;
        c.tag = intptr_t(f);
        c.hint = lowerTitle(f->FieldCaption);
        columns << c;
    };
    makeField(moduleNo, ModuleNoField, ModuleNoField, 0, true); // the rows' key, no column
    addColumn(makeField(remark, ModuleGroupNameField, moduleListName + u'|' + Tx(u"模块组"), 200, true), false);
    addColumn(makeField(remark, ModuleNameField,
                        moduleListName + u'|' + (moduleName ? TranslateText(moduleName->FieldCaption) : QString()),
                        200, true),
              false);
    addColumn(makeField(enabled, EnabledFlagField,
                        moduleListName + u'|' + (enabled ? TranslateText(enabled->FieldCaption) : QString()), 0,
                        false),
              true);
    // The all-operations column borrows the enabled field's properties, as the operation columns
    // do below.
    addColumn(makeField(enabled, OperationRightAllField, operationListName + u'|' + Tx(u"全选"), 0, false), true);

    // One column per operation of the cached list, in its order.
    if (TClientDataSet *operations = MPOperation ? m_data.CachedTable(MPOperation->ModuleCode) : nullptr) {
        // The key defaults to OperationNo and the name to OperationName when the module names
        // none. A missing key column adds no operation columns.
        const QString keyName = MPOperation->PrimaryKeyField.isEmpty() ? OperationNoField : MPOperation->PrimaryKeyField;
        const int key = operations->FieldDefs().IndexOf(keyName);
        const int name = operations->FieldDefs().IndexOf(
            MPOperation->PrimaryNameField.isEmpty() ? QStringLiteral("OperationName") : MPOperation->PrimaryNameField);
        const int image = operations->FieldDefs().IndexOf(QStringLiteral("ImageIndex"));
        for (int p = 0; key >= 0 && p < operations->ViewCount(); ++p) {
            const QString fieldName = OperationRightFieldPrefix + operations->TextAt(p, key);
            // An operation key seen twice makes one column only.
            if (dtsDetail->FieldDefs().IndexOf(fieldName) >= 0)
                continue;
            dtsDetail->FieldDefs().Add(fieldName, TFieldType::Boolean);
            TModuleFieldClass *f = makeField(enabled, fieldName,
                                             operationListName + u'|' +
                                                 (name >= 0 ? TranslateText(operations->TextAt(p, name)) : QString()),
                                             0, false);
            // A null or missing image gives -1.
            f->ImageIndex = image >= 0 && !operations->IsNullAt(p, image) ? operations->TextAt(p, image).toInt() : -1;
            addColumn(f, true);
        }
    }
    // The set is created only once every definition is known. The grid then takes the columns, and
    // delegates go onto the new Boolean fields.
    dtsDetail->CreateDataSet();
    dbgRight->setColumns(columns);
    installCheckDelegates();
}

void TEmployeeModuleOperationRightClass::installCheckDelegates()
{
    // The field types are read from the open set, so this does nothing before CreateDataSet.
    if (!dbgRight || !dtsDetail->Active())
        return;
    for (int i = 0; i < dtsDetail->FieldCount(); ++i) {
        if (!isBooleanField(dtsDetail->Fields(i)))
            continue;
        // Each delegate goes on the grid column with the same index as its field and is owned by
        // the grid.
        dbgRight->setItemDelegateForColumn(
            i, new TRightCheckDelegate(
                   [this](int row, int field) {
                       // row is a view position, so rows outside the view and null cells are
                       // ignored.
                       if (row < 0 || row >= dtsDetail->ViewCount() || dtsDetail->IsNullAt(row, field))
                           return;
                       // RecNo counts from 1 and row from 0, hence row + 1.
                       dtsDetail->SetRecNo(row + 1);
                       dtsDetail->Edit();
                       TField &f = dtsDetail->Fields(field);
                       f.SetAsBoolean(!f.AsBoolean());
                       dtsDetail->Post();
                   },
                   dbgRight));
    }
}

void TEmployeeModuleOperationRightClass::CreateControl()
{
    if (!Form1)
        return;
    // A 44 px top panel holds the title, Save and Paste, and the grid fills the rest.
    pnlMain = CreatePanel(Form1, Form1, 0, 0, Form1->width(), 44, TAlign::Top);
    CreateClientDataSetWithSource(Form1, dtsDetailSource, dtsDetail);
    // The two right tables need no data source; the one handed back is not kept.
    TDataSource *unused = nullptr;
    CreateClientDataSetWithSource(Form1, unused, dtsEmployeeModuleRight);
    CreateClientDataSetWithSource(Form1, unused, dtsEmployeeModuleOperationRight);
    dbgRight = CreateDBGridEh(Form1, Form1, 0, 44, Form1->width(), qMax(0, Form1->height() - 44), dtsDetailSource);
    dbgRight->setObjectName(QStringLiteral("dbgRight"));
    SetControlAlign(dbgRight, TAlign::Client);
    dbgRight->setSearchPanelEnabled(true);
    dbgRight->setTitleHeight(48);
    // The header check boxes get a strip of their own under the captions, which they would
    // otherwise cover.
    if (auto *titles = qobject_cast<TGridTitleHeader *>(dbgRight->horizontalHeader()))
        titles->setControlStrip(HeaderBoxStrip);
    dbgRight->horizontalHeader()->setSectionsMovable(false);
    // The columns are built before the sections are fixed and before the header boxes are made,
    // because a box is made for each built Boolean column.
    buildColumns();
    dbgRight->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The grid sets its cells' painters again whenever it rebuilds its columns.
    QObject::connect(dbgRight->model(), &QAbstractItemModel::modelReset, m_connections.get(), [this] {
        // A rebuilt model loses its delegates, so they are set again and the boxes placed again.
        installCheckDelegates();
        PlaceHeaderCheckBoxes();
    });

    // Example: in a 960 px panel the title starts at (960 - 480) / 2 - 16 = 224, Save at 704 and
    // Paste at 800. PlaceHeaderCheckBoxes repeats this arithmetic after each layout change.
    lblTitle = CreateLabel(Form1, pnlMain, (pnlMain->width() - 480) / 2 - 16, 2, 480, 40, QString(), QString(),
                           Qt::AlignCenter, {}, true);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    // Integer arithmetic gives 16.
    SetFontSize(lblTitle, 40 * 2 / 5);
    btnSave = CreateButton(Form1, pnlMain, lblTitle->x() + lblTitle->width(), 2, 88, 40,
                           Tx(u"保存") + QStringLiteral(" (F6)"), QString(), [this](QObject *) { SaveClick(); }, 12,
                           false);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnPaste = CreateButton(Form1, pnlMain, btnSave->x() + btnSave->width() + 8, 2, 144, 40,
                            Tx(u"粘贴") + QStringLiteral("【") + Tx(u"权限") + QStringLiteral("】") +
                                QStringLiteral(" (F7)"),
                            QString(), [this](QObject *) { PasteClick(); }, 68, false);
    btnPaste->setObjectName(QStringLiteral("btnPaste"));
    // Save stays off until a cell changes, and SaveClick refuses while it is off.
    btnSave->setEnabled(false);

    // A box over the title of each visible Boolean column.
    for (int c = 0; c < dbgRight->gridColumnCount(); ++c) {
        const TColumnEh &column = dbgRight->columns()[c];
        const TField *f = dtsDetail->FindField(column.fieldName);
        if (!column.visible || !f || !isBooleanField(*f))
            continue;
        // The field name is passed as the box's help keyword; PlaceHeaderCheckBoxes and
        // HeaderCheckBoxClick read it back through HelpKeyword to find the field.
        QCheckBox *box = CreateCheckBox(Form1, dbgRight, 0, 0, 16, 16, QVariant(), QString(), column.fieldName,
                                        QString(), false, false, {});
        box->setObjectName(QStringLiteral("chkTitle_") + column.fieldName);
        QObject::connect(box, &QCheckBox::clicked, m_connections.get(), [this, box] { HeaderCheckBoxClick(box); });
        HeaderCheckBoxes << box;
    }
    QHeaderView *header = dbgRight->horizontalHeader();
    // The boxes follow every section resize, every header layout change and every horizontal
    // scroll.
    QObject::connect(header, &QHeaderView::sectionResized, m_connections.get(), [this] { PlaceHeaderCheckBoxes(); });
    QObject::connect(header, &QHeaderView::geometriesChanged, m_connections.get(), [this] { PlaceHeaderCheckBoxes(); });
    QObject::connect(dbgRight->horizontalScrollBar(), &QScrollBar::valueChanged, m_connections.get(),
                     [this] { PlaceHeaderCheckBoxes(); });
    PlaceHeaderCheckBoxes();
}

void TEmployeeModuleOperationRightClass::PlaceHeaderCheckBoxes()
{
    if (!dbgRight)
        return;
    if (pnlMain && lblTitle) {
        // The title and buttons are re-centred here too, since this runs after each resize.
        lblTitle->move((pnlMain->width() - 480) / 2 - 16, lblTitle->y());
        if (btnSave)
            btnSave->move(lblTitle->x() + lblTitle->width(), btnSave->y());
        if (btnSave && btnPaste)
            btnPaste->move(btnSave->x() + btnSave->width() + 8, btnPaste->y());
    }
    const QHeaderView *header = dbgRight->horizontalHeader();
    const QRect titles = header->geometry();
    for (const QPointer<QCheckBox> &box : std::as_const(HeaderCheckBoxes)) {
        if (!box)
            continue;
        // The field index is used as the header's section index.
        const int field = dtsDetail->FieldDefs().IndexOf(HelpKeyword(box));
        if (field < 0 || header->isSectionHidden(field)) {
            box->hide();
            continue;
        }
        const int left = titles.left() + header->sectionViewportPosition(field);
        // Example: a 100 px section starting 40 px into the viewport puts its box at titles.left()
        // + 40 + 42. Its y is titles.top() + height - 20 + 2, so a 48 px header puts the box 30 px
        // down.
        const int x = left + (header->sectionSize(field) - 16) / 2;
        // In the strip under the captions.
        const int y = titles.top() + titles.height() - HeaderBoxStrip + (HeaderBoxStrip - 16) / 2;
        box->move(x, y);
        // A box shows only while it lies wholly inside the header, so a column scrolled out of
        // view hides its box.
        box->setVisible(x >= titles.left() && x + 16 <= titles.right() + 1);
        // Raised above the grid's other children, so the header does not cover it.
        box->raise();
    }
}

void TEmployeeModuleOperationRightClass::HeaderCheckBoxClick(QCheckBox *box)
{
    // The header box sets its column in every row that holds a value; null cells stay null.
    const int field = box ? dtsDetail->FieldDefs().IndexOf(HelpKeyword(box)) : -1;
    if (field < 0 || !dtsDetail->Active())
        return;
    const bool checked = box->isChecked();
    // A pending edit is posted first, so that each Edit in the loop starts from browse mode.
    dtsDetail->CheckBrowseMode();
    // The current row is restored after the loop, and the grid is not redrawn while it runs.
    const TBookmark here = dtsDetail->GetBookmark();
    dtsDetail->DisableControls();
    for (dtsDetail->First(); !dtsDetail->Eof(); dtsDetail->Next()) {
        TField &f = dtsDetail->Fields(field);
        if (f.IsNull())
            continue;
        dtsDetail->Edit();
        f.SetAsBoolean(checked);
        dtsDetail->Post();
    }
    if (dtsDetail->BookmarkValid(here))
        dtsDetail->GotoBookmark(here);
    dtsDetail->EnableControls();
}

void TEmployeeModuleOperationRightClass::buildRows(TClientDataSet &moduleRights, int employeeNo)
{
    const TModuleMetadata &md = m_context.Metadata;
    // A table without EmployeeNo is taken to hold only this employee's rows.
    const int employee = moduleRights.FieldDefs().IndexOf(EmployeeNoField);
    const int module = moduleRights.FieldDefs().IndexOf(ModuleNoField);
    if (module < 0)
        return;
    for (int p = 0; p < moduleRights.ViewCount(); ++p) {
        if (employee >= 0 && moduleRights.TextAt(p, employee) != QString::number(employeeNo))
            continue;
        const int no = moduleRights.TextAt(p, module).toInt();
        const TModuleClass *m = md.Modules.GetModuleByNo(no);
        // Map modules get no row, nor do colour or size modules while their switches are off.
        if (!m || IsMapModule(*m) || (IsColorModule(*m) && !md.Switches.GoodsColorEnabled) ||
            (IsSizeModule(*m) && !md.Switches.GoodsSizeEnabled))
            continue;
        // A module gets one row even when several right rows name it.
        if (dtsDetail->FindRecord(ModuleNoField, {no}) >= 0)
            continue;
        // The group is the hundreds module when one exists, else the thousands. Example: 1234
        // gives 1200 if module 1200 exists, else 1000.
        const int group = md.Modules.GetModuleByNo(no / 100 * 100) ? no / 100 * 100 : no / 1000 * 1000;
        dtsDetail->Append();
        dtsDetail->FieldByName(ModuleNoField).SetAsInteger(no);
        dtsDetail->FieldByName(ModuleNameField).SetAsString(GetModuleName(md, no));
        dtsDetail->FieldByName(ModuleGroupNameField).SetAsString(GetModuleName(md, group));
        // Only the all-operations cell starts as false. The enabled and operation cells stay null
        // until LoadRights fills them, and a null cell cannot be ticked.
        dtsDetail->FieldByName(OperationRightAllField).SetAsBoolean(false);
        dtsDetail->Post();
    }
    // Merging the change log makes the built rows the baseline, so they are not pending edits.
    dtsDetail->MergeChangeLog();
}

// Called right after the rows are first built. Each Boolean field reports its own name on change.
void TEmployeeModuleOperationRightClass::attachChangeHandlers()
{
    for (int i = 0; i < dtsDetail->FieldCount(); ++i) {
        TField &f = dtsDetail->Fields(i);
        if (isBooleanField(f))
            f.OnChange = [this, name = f.FieldName()](TField &) { cellChanged(name); };
    }
}

void TEmployeeModuleOperationRightClass::cellChanged(const QString &fieldName)
{
    // Changing the all-operations cell copies its value into every non-null operation cell of the
    // current row. m_applyingRow keeps a nested run from starting while the copy is in progress.
    if (fieldName == OperationRightAllField && !m_applyingRow) {
        m_applyingRow = true;
        const bool value = dtsDetail->FieldByName(OperationRightAllField).AsBoolean();
        int operationNo = 0;
        for (int i = 0; i < dtsDetail->FieldCount(); ++i) {
            TField &f = dtsDetail->Fields(i);
            if (ParseOperationRightField(f.FieldName(), operationNo) && !f.IsNull())
                f.SetAsBoolean(value);
        }
        m_applyingRow = false;
    }
    // Every change, the copied ones included, enables Save.
    if (btnSave)
        btnSave->setEnabled(true);
}

void TEmployeeModuleOperationRightClass::LoadRights(int employeeNo, TClientDataSet &operationRights,
                                                    TClientDataSet &moduleRights)
{
    // Needs both right modules and an open grid set, that is, buildColumns has run.
    if (!MP || !MP_EmployeeModuleRight || !dtsDetail->Active())
        return;
    const QString where = QStringLiteral("EmployeeNo=") + QString::number(employeeNo);
    const QString employeeText = QString::number(employeeNo);
    dtsDetail->CheckBrowseMode();
    dtsDetail->DisableControls();
    // Rows are built only into an empty grid. LoadData empties the grid for a new employee, while
    // Paste, with rows present, only overwrites values.
    m_data.LoadTable(moduleRights, MP_EmployeeModuleRight->ModuleNo, where);
    if (dtsDetail->RecordCount() == 0 && moduleRights.Active()) {
        buildRows(moduleRights, employeeNo);
        attachChangeHandlers();
    }
    // A row counts only for this employee and its own module: whatever else the server
    // returns never lands on another module's row.
    auto applyRows = [&](TClientDataSet &rows, const std::function<QString(int)> &columnOf) {
        if (!rows.Active())
            return;
        const int employee = rows.FieldDefs().IndexOf(EmployeeNoField);
        const int module = rows.FieldDefs().IndexOf(ModuleNoField);
        const int enabled = rows.FieldDefs().IndexOf(EnabledFlagField);
        if (module < 0 || enabled < 0)
            return;
        for (int p = 0; p < rows.ViewCount(); ++p) {
            if (employee >= 0 && rows.TextAt(p, employee) != employeeText)
                continue;
            const QString column = columnOf(p);
            if (column.isEmpty() || !dtsDetail->FindField(column))
                continue;
            // Right rows whose module has no grid row are skipped.
            if (!dtsDetail->Locate(ModuleNoField, rows.TextAt(p, module).toInt()))
                continue;
            dtsDetail->Edit();
            dtsDetail->FieldByName(column).SetAsVariant(rows.ValueAt(p, enabled));
            dtsDetail->Post();
        }
    };
    // Module rights fill the enabled column. Operation rights fill the column named after their
    // OperationNo, and only when that column exists.
    applyRows(moduleRights, [](int) { return EnabledFlagField; });
    m_data.LoadTable(operationRights, MP->ModuleNo, where);
    const int operation = operationRights.Active() ? operationRights.FieldDefs().IndexOf(OperationNoField) : -1;
    if (operation >= 0)
        applyRows(operationRights, [&](int p) { return OperationRightFieldPrefix + operationRights.TextAt(p, operation); });
    // The loaded values become the change log's baseline, and the grid goes back to its first row.
    dtsDetail->MergeChangeLog();
    dtsDetail->First();
    dtsDetail->EnableControls();
}

bool TEmployeeModuleOperationRightClass::SelectEmployeeForRights(int &employeeNo)
{
    // Offers only employees that may log in and whose system flag is null or 0.
    const QString condition = QStringLiteral("(SystemFlag=null") + QStringLiteral(" and CanLoginSystem=1") +
                              QStringLiteral(") or (SystemFlag=0") + QStringLiteral(" and CanLoginSystem=1") +
                              QStringLiteral(")");
    QString key;
    if (!m_data.SelectKey(EmployeeModuleNo(), key, condition))
        return false;
    bool ok = false;
    // A key that is not a number counts as no choice.
    const int n = key.trimmed().toInt(&ok);
    if (!ok)
        return false;
    employeeNo = n;
    return true;
}

bool TEmployeeModuleOperationRightClass::LoadData(const QString &employeeKeyText)
{
    bool ok = false;
    // An empty or non-numeric key asks the user to pick an employee. If the user cancels, LoadData
    // fails, and the host screen then closes.
    int employeeNo = employeeKeyText.trimmed().toInt(&ok);
    if (!ok && !SelectEmployeeForRights(employeeNo))
        return false;
    EmployeeNo = employeeNo;
    if (lblTitle)
        lblTitle->setText(QStringLiteral("【") +
                          m_data.CachedName(EmployeeModuleNo(), QString::number(employeeNo)) +
                          QStringLiteral("】") + (MP ? GetModuleName(m_context.Metadata, MP->ModuleNo) : QString()));
    m_data.InsertMissingRights(employeeNo);
    // Another employee's rows never stay: the grid is made again from this one's rows.
    if (dtsDetail && dtsDetail->Active()) {
        dtsDetail->CheckBrowseMode();
        dtsDetail->EmptyDataSet();
    }
    LoadRights(employeeNo, *dtsEmployeeModuleOperationRight, *dtsEmployeeModuleRight);
    // The header boxes and Save start cleared for each employee.
    for (const QPointer<QCheckBox> &box : std::as_const(HeaderCheckBoxes))
        if (box)
            box->setChecked(false);
    if (btnSave)
        btnSave->setEnabled(false);
    return true;
}

bool TEmployeeModuleOperationRightClass::MapHasEnabledSubModule(int mapModuleNo)
{
    const TModuleMetadata &md = m_context.Metadata;
    const TModuleClass *details = md.Modules.GetModuleByCode(QStringLiteral("frmModuleMapDetail"));
    TClientDataSet *items = details ? m_data.CachedTable(details->ModuleCode) : nullptr;
    if (!items)
        return false;
    // Detail rows of the cached map table, where ModuleNo names the map and SubModuleNo an item in
    // it.
    const int map = items->FieldDefs().IndexOf(ModuleNoField);
    const int sub = items->FieldDefs().IndexOf(QStringLiteral("SubModuleNo"));
    const int enabled = dtsDetail->FieldDefs().IndexOf(EnabledFlagField);
    if (map < 0 || sub < 0)
        return false;
    // A map opens the way to the modules of its sub-maps too: it is enabled when one of its
    // items is enabled in the grid or is a map enabled by the same rule. Maps have no grid
    // row of their own. A map met again (a map among its own items, further down) adds
    // nothing: its items are looked at where it was met first.
    QSet<int> seen;
    std::function<bool(int)> mapEnabled = [&](int mapNo) {
        if (seen.contains(mapNo))
            return false;
        seen.insert(mapNo);
        for (int p = 0; p < items->ViewCount(); ++p) {
            if (items->TextAt(p, map).toInt() != mapNo || items->IsNullAt(p, sub))
                continue;
            const int subNo = items->TextAt(p, sub).toInt();
            const TModuleClass *m = md.Modules.GetModuleByNo(subNo);
            if (!m)
                continue;
            if (IsMapModule(*m)) {
                if (mapEnabled(subNo))
                    return true;
                continue;
            }
            // A plain item counts when its grid row holds a true enabled flag.
            const int row = dtsDetail->FindRecord(ModuleNoField, {subNo});
            if (row >= 0 && flagAt(*dtsDetail, row, enabled))
                return true;
        }
        return false;
    };
    return mapEnabled(mapModuleNo);
}

void TEmployeeModuleOperationRightClass::SaveClick()
{
    // The Save button's state serves as the dirty flag: with Save disabled, nothing is written.
    if (!btnSave || !btnSave->isEnabled() || !dtsDetail->Active() || !MP || !MP_EmployeeModuleRight)
        return;
    dtsDetail->CheckBrowseMode();
    dtsDetail->SetFiltered(false);
    dtsDetail->DisableControls();
    const QString employeeText = QString::number(EmployeeNo);
    const int enabled = dtsDetail->FieldDefs().IndexOf(EnabledFlagField);
    // Writes the value into the current row of the set when it differs.
    auto write = [](TClientDataSet &rows, bool value) {
        TField &f = rows.FieldByName(EnabledFlagField);
        // An equal value is not written again, so only real differences enter the tables' change
        // logs. A null flag is always written.
        if (!f.IsNull() && f.AsBoolean() == value)
            return;
        rows.Edit();
        f.SetAsBoolean(value);
        rows.Post();
    };
    TClientDataSet &moduleRights = *dtsEmployeeModuleRight;
    if (moduleRights.Active()) {
        for (moduleRights.First(); !moduleRights.Eof(); moduleRights.Next()) {
            if (moduleRights.FieldByName(EmployeeNoField).AsString() != employeeText)
                continue;
            const int moduleNo = moduleRights.FieldByName(ModuleNoField).AsString().toInt();
            const int row = dtsDetail->FindRecord(ModuleNoField, {moduleNo});
            if (row >= 0) {
                // A module with a grid row takes that row's enabled flag. A map, which has no row,
                // is enabled when MapHasEnabledSubModule finds an enabled item. Any other row
                // without a grid row is left as loaded.
                write(moduleRights, flagAt(*dtsDetail, row, enabled));
            } else if (const TModuleClass *m = m_context.Metadata.Modules.GetModuleByNo(moduleNo);
                       m && IsMapModule(*m)) {
                write(moduleRights, MapHasEnabledSubModule(moduleNo));
            }
        }
    }
    TClientDataSet &operationRights = *dtsEmployeeModuleOperationRight;
    if (operationRights.Active() && operationRights.FindField(OperationNoField)) {
        for (operationRights.First(); !operationRights.Eof(); operationRights.Next()) {
            if (operationRights.FieldByName(EmployeeNoField).AsString() != employeeText)
                continue;
            const int row =
                dtsDetail->FindRecord(ModuleNoField, {operationRights.FieldByName(ModuleNoField).AsString().toInt()});
            const int cell = dtsDetail->FieldDefs().IndexOf(OperationRightFieldPrefix +
                                                             operationRights.FieldByName(OperationNoField).AsString());
            // An operation right whose module, column or cell is missing or null is left as
            // loaded.
            if (row < 0 || cell < 0 || dtsDetail->IsNullAt(row, cell))
                continue;
            write(operationRights, flagAt(*dtsDetail, row, cell));
        }
    }
    dtsDetail->EnableControls();
    // Both tables in one request, which the server stores whole or not at all. A refusal or
    // a failed call (the wrappers have shown why) keeps the screen open with the user's
    // ticks for another try; only a save the server applied closes it.
    if (m_data.SaveRights(moduleRights, MP_EmployeeModuleRight->ModuleNo, operationRights, MP->ModuleNo) != 0)
        return;
    ShowFloatMessage(QStringLiteral("【") + Tx(u"保存") + QStringLiteral("】：") + LineSeparator + Tx(u"成功。"));
    if (Form1)
        Form1->close();
}

void TEmployeeModuleOperationRightClass::PasteClick()
{
    if (!btnPaste || !btnPaste->isEnabled())
        return;
    int other = 0;
    // A cancelled choice pastes nothing.
    if (!SelectEmployeeForRights(other))
        return;
    // The other employee's rows only set the grid's values; the editor's own sets keep this
    // employee's rows, so that a save writes the pasted values to him.
    TClientDataSet operations, modules;
    // The grid already has rows, so LoadRights builds none and only overwrites the cells the other
    // employee's rows match. The two local sets go away on return.
    LoadRights(other, operations, modules);
}

// ---- the host screen ---------------------------------------------------------------

TfrmEmployeeModuleOperationRight::TfrmEmployeeModuleOperationRight(TAppContext &context, const QString &className,
                                                                   QWidget *parent)
    : TfrmBaseOther(context, className, parent)
{
    // A factory set through SetDataFactory comes first.
    m_data = dataFactory() ? dataFactory()(context) : MakeRightsEditorData(context);
    resize(960, 600);
}

TfrmEmployeeModuleOperationRight::~TfrmEmployeeModuleOperationRight() = default;

void TfrmEmployeeModuleOperationRight::SetDataFactory(
    std::function<std::unique_ptr<TRightsEditorData>(TAppContext &)> factory)
{
    dataFactory() = std::move(factory);
}

void TfrmEmployeeModuleOperationRight::InitForm()
{
    TfrmBaseOther::InitForm();
    // The editor is made once; later InitForm calls keep it.
    if (m_editor)
        return;
    m_editor = std::make_unique<TEmployeeModuleOperationRightClass>(Context(), *m_data);
    m_editor->Form1 = this;
    // A screen made outside the module screens' list knows its module by its class.
    m_editor->MP = MP ? MP : Context().Metadata.Modules.GetModuleByCode(ClassName().mid(1));
    m_editor->CreateControl();
}

void TfrmEmployeeModuleOperationRight::showEvent(QShowEvent *event)
{
    // The base form sets the screen up on its first showing and runs the load shortly after
    // every showing; showings close together load once.
    if (!event->spontaneous())
        m_loadPending = true;
    // Only showings made by the program mark a load; a showing caused by the window system does
    // not.
    TfrmBaseOther::showEvent(event);
}

void TfrmEmployeeModuleOperationRight::resizeEvent(QResizeEvent *event)
{
    TfrmBaseOther::resizeEvent(event);
    // Deferred to the next event-loop pass, so the boxes are placed after the header has taken its
    // new geometry.
    if (m_editor)
        QTimer::singleShot(0, this, [this] { m_editor->PlaceHeaderCheckBoxes(); });
}

void TfrmEmployeeModuleOperationRight::OpenRecord(const QString &keyValue)
{
    strBasePrivateKeyFieldValue = keyValue;
    // A shown screen loads the new key at once. A hidden one, or one with a load already pending,
    // keeps the key for that load.
    if (!m_loadPending && isVisible()) {
        m_loadPending = true;
        AfterFormShow();
    }
}

void TfrmEmployeeModuleOperationRight::AfterFormShow(QObject *)
{
    if (!m_loadPending)
        return;
    m_loadPending = false;
    // The screen is set up on the first load only.
    if (!FormIsInitialized) {
        InitForm();
        FormIsInitialized = true;
    }
    // The key serves one load: the next showing without one asks for an employee.
    const QString key = strBasePrivateKeyFieldValue;
    strBasePrivateKeyFieldValue.clear();
    // A failed load, for example one where no employee was chosen, closes the screen.
    if (!m_editor->LoadData(key))
        close();
}

void RegisterRightsEditorScreens(TModuleFormFactory &factory)
{
    factory.RegisterClass(
        QStringLiteral("TfrmEmployeeModuleOperationRight"),
        [](TAppContext &context, const QString &className) -> TModuleForm * {
            return new TfrmEmployeeModuleOperationRight(context, className);
        },
        {QStringLiteral("TfrmBase"), QStringLiteral("TfrmBaseOther")});
}
