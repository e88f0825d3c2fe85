#pragma once
// A framed group of radio buttons made from a list of item texts, laid out in columns;
// the chosen one is the item index (-1 for none).
#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget *parent = nullptr);

    QStringList items() const { return m_items; }
    void setItems(const QStringList &items);
    int columns() const { return m_columns; }
    void setColumns(int columns);
    int itemIndex() const;
    // Values outside the items select nothing.
    void setItemIndex(int index);
    QRadioButton *buttonAt(int index) const;
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);

signals:
    // The user chose another item.
    void clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();
    QStringList m_items;
    QList<QRadioButton *> m_buttons;
    QButtonGroup m_group;
    int m_columns = 1;
    bool m_readOnly = false;
};
