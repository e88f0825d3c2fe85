#pragma once
// A pick list whose entries each carry a key beside the shown text (a record key, a flag
// value), with an optional edit button inside its right end (the refresh of a pick list
// loaded from base data).
#include <QAction>
#include <QComboBox>
#include <QPixmap>
#include <QStringList>
#include <QToolButton>

class TComboBoxEh : public QComboBox {
    Q_OBJECT
public:
    explicit TComboBoxEh(QWidget *parent = nullptr);

    // Entries: shown text and key.
    void addKeyedItem(const QString &text, const QString &key);
    void clearItems();
    QStringList keyItems() const;
    QString keyAt(int index) const;
    // Index of the entry with that key (exact match), -1 when none.
    int findKey(const QString &key) const;
    // The key of the selected entry; empty when nothing is selected.
    QString selectedKey() const;
    // Selects the entry of the key; false (and the selection kept) when no entry has it.
    bool selectKey(const QString &key);

    // Rows shown by the open list.
    int dropDownRows() const { return maxVisibleItems(); }
    void setDropDownRows(int rows) { setMaxVisibleItems(rows); }

    QToolButton *editButton() const { return m_editButton; }
    QToolButton *addEditButton(const QPixmap &glyph, const QString &hint);
    void setEditButtonVisible(bool on);

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);

signals:
    void editButtonClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showPopup() override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void placeEditButton();
    int editButtonWidth() const;
    QToolButton *m_editButton = nullptr;
    bool m_readOnly = false;
};
