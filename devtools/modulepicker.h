#pragma once
// The full-screen module picker: every loaded module in groups of list boxes.
class TAppContext;

// The chosen module's number, 0 when the dialog closed without a choice.
int ShowModulePicker(TAppContext &context);
