/*
 * Builds the shared tree dialog: a tree filling the client area above a bottom strip whose OK and
 * Close buttons keep to the right. Each showing resets IsSelected and sets the buttons and focus
 * for CanSelect. OK sets IsSelected only while it is shown and enabled, so a caller reads
 * IsSelected once exec has returned. TTreeViewNode items carry an owned object, which TreeNodeData
 * returns after checking the item's type.
 */
#include "shell/popups/treeviewform.h"

#include "foundation/widgets/controlfactory.h"
#include "platform/widgets/alignlayout.h"
#include "platform/widgets/button.h"
#include "platform/widgets/controlprops.h"
#include "platform/widgets/panel.h"
#include "platform/widgets/sharedform.h"
#include "shell/mainwindow/generalformobject.h"
#include "shell/shelltext.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScreen>
#include <QTreeWidget>

TTreeViewNode::TTreeViewNode(const QStringList &texts, std::unique_ptr<QObject> data)
    : QTreeWidgetItem(texts, NodeType), m_data(std::move(data))
{
}

QObject *TreeNodeData(const QTreeWidgetItem *item)
{
    // Only items built with NodeType are cast to a node. Any other item, or null, has no data.
    if (!item || item->type() != TTreeViewNode::NodeType)
        return nullptr;
    return static_cast<const TTreeViewNode *>(item)->nodeData();
}

static void setBoldPixelFont(TButton *button, int pixels)
{
    QFont f = button->font();
    f.setBold(true);
    f.setPixelSize(pixels);
    button->setFont(f);
}

TfrmTreeView::TfrmTreeView(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTreeView"));
    setWindowTitle(Tx(u"树状图"));
    resize(584, 362);

    pnlBottom = CreatePanel(this, this, 0, 302, 584, 60, TAlign::Bottom);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    TreeViewBase = CreateTreeView(this, this, TAlign::Client);
    TreeViewBase->setObjectName(QStringLiteral("TreeViewBase"));
    TreeViewBase->setIndentation(19);

    btnOK = CreateButton(this, pnlBottom, 0, 6, 160, 48, QStringLiteral("OK (Enter)"), QString(),
                         [this](QObject *) { btnOKClick(); }, -1, true);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setImageIndex(16);
    btnOK->setHotImageIndex(17);
    SetHint(btnOK, QStringLiteral("Enter"));
    setBoldPixelFont(btnOK, 19);
    btnOK->setFixedSize(160, 48);

    btnCancel = CreateButton(this, pnlBottom, 0, 6, 112, 48, Tx(u"关闭") + QStringLiteral(" (Esc)"), QString(),
                             [this](QObject *) { btnCancelClick(); }, 48, true);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    SetHint(btnCancel, QStringLiteral("Esc"));
    setBoldPixelFont(btnCancel, 16);
    btnCancel->setFixedSize(112, 48);

    // The buttons keep to the right edge when the dialog is resized.
    auto *row = new QHBoxLayout(pnlBottom);
    row->setContentsMargins(8, 6, 8, 6);
    row->addStretch(1);
    row->addWidget(btnOK);
    row->addWidget(btnCancel);

    InitGeneralForm(this);
    // The dialog is centred on the primary screen's work area here at construction only; showings
    // do not move it.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TfrmTreeView::FormShow()
{
    IsSelected = false;
    // The tree is expanded again on every showing, since callers refill it between showings.
    TreeViewBase->expandAll();
    // Without selection OK is hidden, and btnOKClick refuses a hidden OK, so IsSelected stays
    // false and focus goes to Close.
    btnOK->setVisible(CanSelect);
    if (CanSelect)
        TreeViewBase->setFocus();
    else
        btnCancel->setFocus();
}

void TfrmTreeView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs after the base show handling on every showing, each exec included, so the focus lands
    // on widgets that are already shown.
    FormShow();
}

void TfrmTreeView::btnOKClick()
{
    // Guards the OK handler wherever it is triggered from, so a hidden or disabled OK never
    // confirms a node.
    if (btnOK->isHidden() || !btnOK->isEnabled())
        return;
    IsSelected = true;
    accept();
}

void TfrmTreeView::btnCancelClick()
{
    reject();
}

static TSharedForm<TfrmTreeView> treeViewForm;

TfrmTreeView *TreeViewForm()
{
    return treeViewForm.Get();
}

void FreeTreeViewForm()
{
    treeViewForm.Free();
}
