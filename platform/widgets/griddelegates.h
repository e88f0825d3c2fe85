#pragma once
// Cell painters of the grids beyond plain text.
//  - TImageCellDelegate: a column whose value is an icon number shows that icon (16 x 16,
//    centred); a Boolean column shows a chosen icon for true and nothing for false.
//  - TEditButtonDelegate: the cell's text with a small ellipsis button at its right end;
//    a click on the button reports the cell (the grid opens a picker for it).
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

// A delegate that draws a cell's content itself over the view's background, selection and
// focus.
class TOwnDrawnCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The cell as the view draws it, without its text; the style that drew it.
    QStyle *drawCellWithoutText(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
};

class TImageCellDelegate : public TOwnDrawnCellDelegate {
    Q_OBJECT
public:
    // trueIcon: the icon shown for a true Boolean; -1 shows numbers as icon numbers only.
    explicit TImageCellDelegate(int trueIcon = -1, QObject *parent = nullptr);
    // The icon number a value shows, -1 for none.
    int iconFor(const QVariant &value) const;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_trueIcon;
};

// A Boolean cell the user may change: a check box in the middle of the cell, turned by a
// click on it or by the space key; the row goes into editing as when a value is typed.
// `canChange` answers whether the cell may be changed now (the grid's and the column's
// read-only state). `ownerPaint`, when given, paints over the cell's background first and
// answers whether it drew the whole cell (an icon in place of the box, say): then no box.
class TCheckBoxCellDelegate : public TOwnDrawnCellDelegate {
    Q_OBJECT
public:
    using OwnerPaint = std::function<bool(QPainter *, const QStyleOptionViewItem &, const QModelIndex &)>;
    explicit TCheckBoxCellDelegate(std::function<bool(const QModelIndex &)> canChange, QObject *parent = nullptr,
                                   OwnerPaint ownerPaint = {});
    // The box's rectangle inside a cell rectangle.
    static QRect boxRect(const QRect &cell);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // No text editor: the box is the editor.
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override { return nullptr; }

private:
    std::function<bool(const QModelIndex &)> m_canChange;
    OwnerPaint m_ownerPaint;
};

class TEditButtonDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TEditButtonDelegate(QObject *parent = nullptr);
    // The button's rectangle inside a cell rectangle.
    static QRect buttonRect(const QRect &cell);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void buttonClicked(const QModelIndex &index);
};

// The editor of a column with a value list: a drop-down of the pick-list texts; the chosen
// text goes to the model, which writes its key. Cells are painted by the view's delegate of
// the moment (`painter`), so a grid's cell-paint hook reaches these columns too.
class TPickListCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TPickListCellDelegate(const QStringList &pickList, std::function<QAbstractItemDelegate *()> painter,
                          QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QStringList m_pickList;
    std::function<QAbstractItemDelegate *()> m_painter;
};
