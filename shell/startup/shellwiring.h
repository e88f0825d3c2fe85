#pragma once
// Joins the lower layers to the windows of the running client: the call layer and the
// metadata layer report through message boxes, the translation routine translates their
// texts, the language table loads from the system data, the program clock asks the
// server, a waiting call shows its busy sign and waiting box, and the form key handler
// knows the shell's own keys.
#include "metadata/metadataui.h"
#include "server/servercallcontext.h"

class TAppContext;

// The call layer's boxes as error messages; the end of the program through the context.
class TShellCallUi final : public TCallUi {
public:
    explicit TShellCallUi(TAppContext &context) : m_context(context) {}
    void ShowErrorMessage(TCallBox kind, const QString &text) override;
    void RequestProgramEnd() override;

private:
    TAppContext &m_context;
};

// Plain message boxes and the pooled progress bar.
class TShellMetadataUi final : public TMetadataUi {
public:
    void ShowSystemMessage(const QString &text) override;
    void ProgressStart(const QString &title, int maximum) override;
    void ProgressStep(const QString &text) override;
    void ProgressEnd() override;

private:
    class TProgressWindow *m_window = nullptr;
    unsigned m_steps = 0;
};

// Wires every hook above for the context (its call-context UI object is kept by the
// context's call state until UnwireShell).
void WireShell(TAppContext &context);
void UnwireShell(TAppContext &context);
