#pragma once
// Checks the code-built dialogs run on their inputs before they act.
class QLineEdit;

// Trims the edit's text in place; when it is then empty, shows "【" + the edit's hint + "】"
// + "不能为空。", puts the focus on it and answers false.
bool CheckRequiredEdit(QLineEdit *edit);
