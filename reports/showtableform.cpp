/*
 * Keeps one cross-table dialog for the whole program in a guarded pointer, made under the main
 * window and freed when the application quits. ShowCrossTable sets the data set and the row,
 * column and value field names on it, then runs it modally. The non-spontaneous show event calls
 * FormShow, which titles the window with the value caption and fills the grid's model from those
 * fields. The data set pointer is cleared once the dialog closes, so the fields must be set before
 * every show.
 */
#include "reports/showtableform.h"

#include "foundation/widgets/controlfactory.h"
#include "platform/dataset/clientdataset.h"
#include "platform/widgets/fixeddialog.h"
#include "platform/widgets/panel.h"
#include "reports/crosstable.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/mainwindow/moduleforms.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPointer>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int ClientWidth = 794;
constexpr int ClientHeight = 372;
// A string grid's default cell size.
constexpr int DefaultColWidth = 64;
constexpr int DefaultRowHeight = 24;
constexpr int FormIcon = 220;

// A QPointer turns null when the dialog is deleted, also together with its parent, so the next
// request makes it anew.
QPointer<TfrmShowTable> &sharedForm()
{
    static QPointer<TfrmShowTable> form;
    return form;
}

} // namespace

TfrmShowTable::TfrmShowTable(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmShowTable"));
    setWindowTitle(QStringLiteral("frmShowTable"));
    // A dialog border: the size is the form's own, not the user's.
    SetFixedDialogSize(this, ClientWidth, ClientHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Panel4 = CreatePanel(this, this, 0, 0, ClientWidth, ClientHeight, TAlign::Client);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    layout->addWidget(Panel4, 1);
    auto *inner = new QVBoxLayout(Panel4);
    inner->setContentsMargins(0, 0, 0, 0);
    // The grid's cells: a model owned by the dialog, filled by FillCrossTable on each show.
    GridCells = new TCrossTableModel(this);
    StringGrid1 = new QTableView(Panel4);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setModel(GridCells);
    StringGrid1->setShowGrid(true);
    StringGrid1->setWordWrap(false);
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    QHeaderView *top = StringGrid1->horizontalHeader();
    top->setDefaultSectionSize(DefaultColWidth);
    top->setSectionResizeMode(QHeaderView::Interactive);
    top->setDefaultAlignment(Qt::AlignCenter);
    // The title row is a row of the grid, as tall as the others.
    top->setFixedHeight(DefaultRowHeight + 1);
    QHeaderView *left = StringGrid1->verticalHeader();
    left->setDefaultSectionSize(DefaultRowHeight);
    left->setSectionResizeMode(QHeaderView::Interactive);
    left->setDefaultAlignment(Qt::AlignCenter);
    inner->addWidget(StringGrid1, 1);
    FormCreate();
}

void TfrmShowTable::FormCreate()
{
    TModuleForms::SetFormIconFromImageList(this, FormIcon);
    InitGeneralForm(this);
}

void TfrmShowTable::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Shows that come from the window system, such as restoring from minimised, do not refill the
    // grid.
    if (!event->spontaneous())
        FormShow();
}

void TfrmShowTable::FormShow()
{
    setWindowTitle(QuantityFieldCaption);
    if (TableData)
        FillCrossTable(*TableData, *GridCells, TableKeyFieldName_Left, TableKeyFieldName_Top,
                       QuantityFieldName, true);
}

TfrmShowTable *ShowTableForm()
{
    // Made on first use under the main form; the quit connection has the form as its context, so
    // it goes away with the form.
    QPointer<TfrmShowTable> &form = sharedForm();
    if (!form) {
        form = new TfrmShowTable(FindMainForm());
        if (QCoreApplication::instance())
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, form,
                             [] { FreeShowTableForm(); });
    }
    return form;
}

TfrmShowTable *ExistingShowTableForm()
{
    return sharedForm();
}

void FreeShowTableForm()
{
    QPointer<TfrmShowTable> &form = sharedForm();
    // Deleting through a null pointer does nothing, so a second free has no effect.
    delete form.data();
    form = nullptr;
}

// ---- the entry points of the report screen and the start-up -----------------------------------

bool ShowCrossTable(TClientDataSet &dataSet, const QString &rowKeyField, const QString &columnKeyField,
                    const QString &valueField, const QString &valueCaption)
{
    TfrmShowTable *form = ShowTableForm();
    form->TableData = &dataSet;
    form->TableKeyFieldName_Left = rowKeyField;
    form->TableKeyFieldName_Top = columnKeyField;
    form->QuantityFieldName = valueField;
    form->QuantityFieldCaption = valueCaption;
    // A visible dialog is hidden first so that exec's show is a new one and fires the show event
    // that refills the grid.
    if (form->isVisible())
        form->hide();
    form->exec();
    // The rows belong to the caller and may go before the next show.
    form->TableData = nullptr;
    return true;
}

void CreateShowTableForm(QWidget *mainWindow)
{
    QPointer<TfrmShowTable> &form = sharedForm();
    // Kept when it already belongs to this main window; otherwise the old one is freed and a new
    // one made under it.
    if (form && form->parentWidget() == mainWindow)
        return;
    FreeShowTableForm();
    form = new TfrmShowTable(mainWindow);
    if (QCoreApplication::instance())
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, form,
                         [] { FreeShowTableForm(); });
}
