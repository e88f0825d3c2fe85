#pragma once
// Cell painters of the grids beyond plain text.
//  - TImageCellDelegate: a column whose value is an icon number shows that icon (16 x 16,
//    centred); a Boolean column shows a chosen icon for true and nothing for false.
//  - TEditButtonDelegate: the cell's text with a small ellipsis button at its right end;
//    a click on the button reports the cell (the grid opens a picker for it).
#include <QStyledItemDelegate>

class TImageCellDelegate : public QStyledItemDelegate {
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
