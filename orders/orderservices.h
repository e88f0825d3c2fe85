#pragma once
// What the order screens offer the shell: installed into the application context by the
// program (and by tests that need them).
class TAppContext;

// Sets the context's pending-approvals service: the one pending-approvals window of the
// context, made on first use and kept until the context ends.
void InstallOrderServices(TAppContext &context);
