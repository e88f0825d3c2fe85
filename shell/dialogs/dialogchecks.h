#pragma once
// Checks the code-built dialogs run on their inputs before they act, and the way they save
// what they remember in Config.ini.
#include <functional>

class QLineEdit;

// Trims the edit's text in place; when it is then empty, shows "【" + the edit's hint + "】"
// + "不能为空。", puts the focus on it and answers false.
bool CheckRequiredEdit(QLineEdit *edit);

// Runs a dialog's Config.ini writes. A write the file system refuses (a full disk, a file
// another user owns) must not stop the log-in: it becomes a warning "设置未能保存。" with the
// file and the system's reason, and the caller goes on with the values entered. Answers
// whether every write went through.
bool SaveDialogSettings(const std::function<void()> &writes);
