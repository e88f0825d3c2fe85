/*
 * Builds the services that the recent-use log is started with, and the list it lets the user pick
 * from. SelectRecentItem shows each "<icon number>=<caption>" entry as a row in a modal dialog and
 * returns the picked row. MakeRecentLogServices bundles that picker with the data folder, the
 * module lookup, the translation and a callback that opens a module screen by number through the
 * context's screens. ShowRecentModules hands those services to the recent-module list.
 */
#include "shell/mainwindow/recentmodulesdialog.h"

#include "foundation/modulelookup.h"
#include "foundation/widgets/baseimage.h"
#include "foundation/widgets/translation.h"
#include "metadata/datafolders.h"
#include "shell/appcontext.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/mainwindow/moduleforms.h"
#include "shell/shelltext.h"

#include <QDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

int SelectRecentItem(const TStringList &items)
{
    if (items.Count() == 0)
        return -1;
    QDialog dialog(FindMainForm());
    dialog.setWindowTitle(Tx(u"选择"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *list = new QListWidget(&dialog);
    layout->addWidget(list);
    for (int i = 0; i < items.Count(); ++i) {
        const QString item = items.Strings(i);
        const int eq = item.indexOf(u'=');
        // For "5=Orders" the row gets base image 5 and the caption "Orders"; an icon number below
        // 0 leaves the row without an icon.
        const int image = item.left(eq).toInt();
        auto *row = new QListWidgetItem(item.mid(eq + 1), list);
        if (image >= 0)
            row->setIcon(QIcon(GetBaseImage(image)));
    }
    list->setCurrentRow(0);
    int picked = -1;
    QObject::connect(list, &QListWidget::itemActivated, &dialog, [&](QListWidgetItem *item) {
        picked = list->row(item);
        dialog.accept();
    });
    dialog.resize(320, 360);
    InitGeneralForm(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    // Enter or a double click sets picked through itemActivated; an accept reached any other way
    // returns the current row, which starts at 0.
    return picked >= 0 ? picked : list->currentRow();
}

TRecentLogServices MakeRecentLogServices(TAppContext &context)
{
    TRecentLogServices s;
    s.softwareDataFolder = DataFolders().SoftwareDataFolder;
    s.lookup = ModuleLookup();
    s.translate = [](const QString &text) { return TranslateText(text); };
    s.selectItem = SelectRecentItem;
    // The callback keeps the context by reference, so these services must not be used after the
    // context is gone.
    s.openModuleForm = [&context](int moduleNo) { context.Forms->OpenModuleFormByNo(moduleNo, QString()); };
    return s;
}

void ShowRecentModules(TAppContext &context)
{
    ShowRecentModuleList(MakeRecentLogServices(context));
}
