/*
 * Builds, keeps and frees the one shared recycle-bin window, and finds its grids, its buttons and
 * the data set behind a grid. A single static state holds the window through a QPointer, so a
 * deleted window reads as null rather than as a dangling pointer. CreateDataRecycleBinForm frees
 * any earlier window before it makes a new one. The two buttons call the TDataRecycleBinClass
 * handlers with the context captured by reference, so that context must outlive the window. Every
 * lookup returns null for a null window.
 */
#include "basedata/datarecyclebinform.h"

#include "basedata/datarecyclebin.h"
#include "foundation/widgets/controlfactory.h"
#include "platform/dataset/clientdataset.h"
#include "platform/widgets/alignlayout.h"
#include "platform/widgets/button.h"
#include "platform/widgets/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/ownerlist.h"
#include "platform/widgets/panel.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/mainwindow/mainwindow.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace {

// One instance for the whole process, reached only through FormState.
struct TRecycleBinFormState {
    QPointer<QWidget> Form;
    // Set once the aboutToQuit connection exists, so that rebuilding the window never connects a
    // second one.
    bool QuitHooked = false;
};

TRecycleBinFormState &FormState()
{
    static TRecycleBinFormState state;
    return state;
}

TDBGridEh *MakeGrid(QWidget *form, const QString &name, int height, TAlign align)
{
    // Each grid gets its own data source, which GridDataSet later follows back to the grid's data
    // set.
    TDataSource *source = CreateClientDataSource(form);
    TDBGridEh *grid = CreateDBGridEh(form, form, 0, 0, form->width(), height, source);
    SetComponentName(grid, name);
    grid->setObjectName(name);
    grid->setTitleHeight(DataRecycleBinLayout::GridTitleHeight);
    SetControlAlign(grid, align);
    return grid;
}

} // namespace

QWidget *DataRecycleBinForm()
{
    return FormState().Form.data();
}

void FreeDataRecycleBinForm()
{
    TRecycleBinFormState &state = FormState();
    // Deleting a null pointer does nothing, so this also works after the window is gone; clear
    // then drops the guarded pointer.
    delete state.Form.data();
    state.Form.clear();
}

void CreateDataRecycleBinForm(TAppContext &context)
{
    namespace L = DataRecycleBinLayout;
    // A second call replaces the window, and the old window's buttons and grids go with it.
    FreeDataRecycleBinForm();
    TRecycleBinFormState &state = FormState();
    // A window of the application: no parent, freed when the application quits.
    auto *form = new QWidget(nullptr, Qt::Window);
    form->setObjectName(DataRecycleBinFormName);
    state.Form = form;
    if (!state.QuitHooked && QCoreApplication::instance()) {
        state.QuitHooked = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         [] { FreeDataRecycleBinForm(); });
    }
    // Translated once, by InitGeneralForm below.
    form->setWindowTitle(QStringLiteral("回收站"));
    // At start-up the tab area may not have its working size yet; Show resizes the window again
    // whenever it is shown anew.
    if (TfrmMain *main = context.MainWindow)
        form->resize(main->TabFormWidth, main->TabFormHeight);
    else
        form->resize(0, 0);

    TPanel *top = CreatePanel(form, form, 0, 0, form->width(), L::PanelHeight, TAlign::Top);
    top->setBevel(false);
    top->setFrameShape(QFrame::NoFrame);
    TButton *restore = CreateButton(form, top, L::RestoreLeft, L::ButtonTop, L::ButtonWidth, L::ButtonHeight,
                                    QStringLiteral("还原"), QString(),
                                    [&context](QObject *sender) { TDataRecycleBinClass::Restore(context, sender); },
                                    L::RestoreImage, false);
    SetComponentName(restore, DataRecycleBinRestoreButtonName);
    TButton *remove = CreateButton(form, top, L::DeleteLeft, L::ButtonTop, L::ButtonWidth, L::ButtonHeight,
                                   QStringLiteral("彻底删除"), QString(),
                                   [&context](QObject *sender) { TDataRecycleBinClass::Delete(context, sender); },
                                   L::DeleteImage, false);
    SetComponentName(remove, DataRecycleBinDeleteButtonName);

    // The master grid fills the space that the top panel and the bottom detail grid leave, and the
    // detail grid keeps its fixed height.
    MakeGrid(form, DataRecycleBinMasterGridName, form->height(), TAlign::Client);
    MakeGrid(form, DataRecycleBinDetailGridName, L::DetailGridHeight, TAlign::Bottom);
    InitGeneralForm(form);
}

TDBGridEh *DataRecycleBinMasterGrid(const QWidget *form)
{
    return form ? FindOwnedComponentAs<TDBGridEh>(form, DataRecycleBinMasterGridName) : nullptr;
}

TDBGridEh *DataRecycleBinDetailGrid(const QWidget *form)
{
    return form ? FindOwnedComponentAs<TDBGridEh>(form, DataRecycleBinDetailGridName) : nullptr;
}

TButton *DataRecycleBinButton(const QWidget *form, const QString &name)
{
    return form ? FindOwnedComponentAs<TButton>(form, name) : nullptr;
}

TClientDataSet *GridDataSet(const TDBGridEh *grid)
{
    // Returns null for a missing grid or a grid without a data source, so callers test a single
    // pointer.
    return grid && grid->dataSource() ? grid->dataSource()->dataSet() : nullptr;
}
