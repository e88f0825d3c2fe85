#pragma once
// Handlers of edit controls that belong to no form: a double click on an edit opens its
// long text in the shared text dialog.
class QObject;

class TEditControlClass {
public:
    // For a plain or data-aware edit: shows its text in the shared text dialog, read-only
    // when the edit is read-only or disabled; a confirmed text goes back into the edit, or
    // for a data-aware edit into its field (the data set put in edit state and posted).
    static void EditControlDblClick(QObject *sender);
};
