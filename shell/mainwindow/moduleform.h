#pragma once
// Base of every module screen. A screen is named after its module code (further instances
// code + "_2", "_3", ...), lives in the main window's work area under its tab (or as a
// window of its own for map modules), and is hidden, not destroyed, when it closes, so the
// next opening of the same name reuses it. Its help keyword holds its name while it
// belongs to a tab.
#include <QString>
#include <QWidget>

class TAppContext;
class TLabel;

class TModuleForm : public QWidget {
    Q_OBJECT
public:
    TModuleForm(TAppContext &context, const QString &className, QWidget *parent = nullptr);

    TAppContext &Context() const { return m_context; }
    // The class the factory made it as ("TfrmBaseData", "TfrmGoodsEdit", ...).
    const QString &ClassName() const { return m_className; }

    // Brings the screen to the front: the current page of the work area, or the active
    // window when it stands alone.
    virtual void ShowForm();
    // Opens the record with that key value in the screen (screens that show records).
    virtual void OpenRecord(const QString &keyValue);

    // Order screens: whether an order is being edited (its save button shown and enabled),
    // and its save; true when the order was saved.
    virtual bool HasUnsavedOrder() const { return false; }
    virtual bool SaveUnsavedOrder() { return true; }

    // A screen shown as a window of its own: builds now what its first showing would build,
    // so that its size is known before it is placed.
    virtual void PrepareWindow() {}
    // The size the screen wants as a window of its own, and the width a vertical scroll bar
    // takes when it gets less height than that (0: it does not scroll).
    virtual QSize WindowContentSize() const { return size(); }
    virtual int ScrollBarExtent() const { return 0; }

protected:
    // A screen that closes gives up its tab and stays for reuse.
    void closeEvent(QCloseEvent *event) override;

private:
    TAppContext &m_context;
    QString m_className;
};

// Puts the focus into the shown screen when it is outside it: on the control that last had
// it there, else on the first control the Tab key reaches, else on the screen itself.
void FocusIntoScreen(QWidget *screen);

// Stands in for a generic screen that does not exist yet: it names the module and its
// type, so that opening, tabs, reuse and closing all work before the screen is built.
class TfrmPlaceholderScreen : public TModuleForm {
    Q_OBJECT
public:
    TfrmPlaceholderScreen(TAppContext &context, const QString &className, QWidget *parent = nullptr);

    TLabel *lblTitle;
    TLabel *lblType;
    TLabel *lblKeyValue;
    QString LastKeyValue;

    void ShowForm() override;
    void OpenRecord(const QString &keyValue) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateTitle();
};
