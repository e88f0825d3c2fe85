#pragma once
// Opening module screens by module code: map modules as windows of their own, every other
// module in a tab of the main window; an open screen of the same name is reused, otherwise
// one is made through the screen factory (the class "T" + code when registered, else the
// generic screen of the module's type). Keeps every screen made, in creation order, as the
// list the names are looked up in.
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;
class TAppContext;
class TModuleForm;
struct TModuleClass;

// Places a screen shown as a window of its own before it shows (its size is known by then).
using TPlaceWindow = std::function<void(TModuleForm &form)>;

// What a control that waits for a screen not built yet says (its tool tip).
QString NoScreenYetText();

class TModuleForms {
public:
    explicit TModuleForms(TAppContext &context);
    ~TModuleForms();
    TModuleForms(const TModuleForms &) = delete;
    TModuleForms &operator=(const TModuleForms &) = delete;

    // The screens alive, in creation order.
    QList<TModuleForm *> Forms() const;
    // The first screen whose name equals the name exactly.
    TModuleForm *FindFormByName(const QString &name) const;
    // 1 for a screen named exactly name, n for one named name + "_n", -1 for name + "_"
    // + anything else; the largest over all screens, 0 when none.
    int GetFormNameMaxSuffix(const QString &name) const;
    QString MakeUniqueFormName(const QString &name) const;

    // A map opens as a window of its own, placed by `place` (centred over the main window
    // when none is given and it is not on screen already); any other module in a tab.
    bool OpenModule(const TModuleClass &module, const QString &keyValue, TModuleForm **form = nullptr,
                    const TPlaceWindow &place = {});
    bool OpenModuleForm(const TModuleClass &module, const QString &keyValue);
    // A module code, or the name of a registered screen that is no module ("frmTest").
    bool OpenModuleByCode(const QString &code, const QString &keyValue);
    bool OpenModuleFormByNo(int moduleNo, const QString &keyValue);
    bool OpenFormInMainTab(const QString &formName, const QString &keyValue, TModuleForm **form = nullptr);
    bool ShowModuleFormWindow(const QString &formName, TModuleForm **form = nullptr, const TPlaceWindow &place = {});
    bool ActivateModuleForm(const QString &formName, const QString &keyValue, bool modal,
                            TModuleForm **form = nullptr);
    // Whether opening the module (or registered screen name) makes a real screen: false
    // while its screen kind is still a placeholder or unknown. Controls that would open
    // such a screen are disabled until it exists.
    bool HasScreen(const QString &name) const;
    // Makes a screen named MakeUniqueFormName(name); false (the error box shown when making
    // it raised) when the name is neither a registered class nor a module of a known type.
    bool CreateModuleForm(TModuleForm *&form, const QString &name);
    // A module screen shown modally as a dialog and freed afterwards.
    void ShowModuleDialog(const QString &formName, bool checkRight);
    // Frees the module's screen and its companion screen (code + "_63"), giving up their
    // tabs, and closes the module's cached table, so that the next opening builds both
    // afresh. The home map keeps its screen, as it keeps its tab. Always true.
    bool CloseModuleForms(const QString &moduleCode);

    // Caption and hint := the translated name of the form's module; false when the name is
    // no module code.
    bool SetFormCaptionFromModule(QWidget *form, TModuleClass **module = nullptr) const;
    // The screen's icon: shared icon n (nothing for n < 0).
    static void SetFormIconFromImageList(QWidget *form, int imageIndex);

private:
    // Prepares and places a screen that is a window of its own (see OpenModule).
    void placeWindow(TModuleForm &form, const TPlaceWindow &place) const;
    QString screenClassOf(const QString &name) const;

    TAppContext &m_context;
    QList<QPointer<TModuleForm>> m_forms;
};
