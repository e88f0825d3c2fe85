#pragma once
// A base-data edit screen that follows a script instead of a user, for tests of whatever
// opens edit screens (the record launcher, the list's commands, the import, the recycle
// bin's restore). Registered in the screen factory under an edit-screen class name, it is
// found and made by name like the real one. Each modal show takes the next step of the
// process-wide script: save under a key (optionally with the "continue" box ticked and a
// text about preset values that were not applied) or cancel; an empty script cancels.
// Every launch is recorded with what the launcher set.
#include "basedata/basedataeditlink.h"
#include "shell/mainwindow/moduleform.h"
#include "shell/mainwindow/moduleformfactory.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

struct TScriptedEditStep {
    bool save = false;
    QString key;
    bool continueTicked = false;
    QString fieldValueError;

    static TScriptedEditStep Save(const QString &key, bool continueTicked = false, const QString &error = {})
    {
        return {true, key, continueTicked, error};
    }
    static TScriptedEditStep Cancel() { return {}; }
};

struct TScriptedEditScript {
    std::deque<TScriptedEditStep> steps;
    // Decides a step from the launch when set (for example saving through the server);
    // otherwise the queue is used.
    std::function<TScriptedEditStep(const TBaseDataEditLaunch &launch)> react;
    // The screen says it is showing already (a second launch must do nothing).
    bool showing = false;
    // What each show was given, in order, and the name of the screen that showed it.
    std::vector<TBaseDataEditLaunch> launches;
    QStringList shownBy;

    void Reset() { *this = TScriptedEditScript(); }
};

inline TScriptedEditScript &ScriptedEditScript()
{
    static TScriptedEditScript script;
    return script;
}

class TScriptedEditForm final : public TModuleForm, public TBaseDataEditLink {
public:
    TScriptedEditForm(TAppContext &context, const QString &className) : TModuleForm(context, className) {}

    void PrepareLaunch(const TBaseDataEditLaunch &launch) override { m_launch = launch; }
    void ShowModalEdit() override
    {
        TScriptedEditScript &script = ScriptedEditScript();
        script.launches.push_back(m_launch);
        script.shownBy << objectName();
        if (script.react) {
            m_step = script.react(m_launch);
        } else if (!script.steps.empty()) {
            m_step = script.steps.front();
            script.steps.pop_front();
        } else {
            m_step = TScriptedEditStep::Cancel();
        }
    }
    bool EditScreenIsShowing() const override { return ScriptedEditScript().showing; }
    bool IsOk() const override { return m_step.save; }
    QString SavedKeyText() const override { return m_step.save ? m_step.key : m_launch.keyText; }
    QString FieldValueListError() const override { return m_step.fieldValueError; }
    bool ContinueEditTicked() const override { return m_step.continueTicked; }

private:
    TBaseDataEditLaunch m_launch;
    TScriptedEditStep m_step;
};

// Registers the scripted screen as the generic edit screen of base-data modules (or under
// another edit-screen class name) and empties the script.
inline void RegisterScriptedEditForm(TModuleFormFactory &factory,
                                     const QString &className = QStringLiteral("TfrmBaseDataEdit"))
{
    ScriptedEditScript().Reset();
    factory.RegisterClass(
        className,
        [](TAppContext &context, const QString &name) -> TModuleForm * { return new TScriptedEditForm(context, name); },
        {QStringLiteral("TfrmBase")});
}
