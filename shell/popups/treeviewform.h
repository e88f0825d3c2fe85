#pragma once
// The shared tree-view dialog: shows a hierarchy (a bill of materials, say) and, when the
// caller allows it, lets the user pick a node. Callers fill TreeViewBase, show the dialog
// through ShowTreeViewDialogEx and read IsSelected and the tree's current node.
#include <QDialog>
#include <QTreeWidgetItem>

#include <memory>

class QTreeWidget;
class TButton;
class TPanel;

// A node that owns the object the caller attached to it: deleting the node frees it.
class TTreeViewNode final : public QTreeWidgetItem {
public:
    static constexpr int NodeType = QTreeWidgetItem::UserType + 1;
    explicit TTreeViewNode(const QStringList &texts, std::unique_ptr<QObject> data = {});
    QObject *nodeData() const { return m_data.get(); }
    void setNodeData(std::unique_ptr<QObject> data) { m_data = std::move(data); }

private:
    std::unique_ptr<QObject> m_data;
};
// The object attached to a node, null for none (or a plain node).
QObject *TreeNodeData(const QTreeWidgetItem *item);

class TfrmTreeView final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTreeView(QWidget *parent = nullptr);

    QTreeWidget *TreeViewBase = nullptr;
    TPanel *pnlBottom = nullptr;
    TButton *btnOK = nullptr;
    TButton *btnCancel = nullptr;
    bool CanSelect = false;
    bool IsSelected = false;

    // Expands the tree and sets the buttons and the focus for the selection mode.
    void FormShow();
    // Only a shown and enabled OK confirms the node.
    void btnOKClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent *event) override;
};

// The one shared instance ("frmTreeView"), made on first use.
TfrmTreeView *TreeViewForm();
void FreeTreeViewForm();
