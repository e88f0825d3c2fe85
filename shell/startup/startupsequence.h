#pragma once
// The log-in sequence the main window runs after its first show: the server dialog, the
// version check, the account-set dialog, the metadata and caches of the account set, the
// employee login, and what the logged-in state needs before the main window is built.
#include <QString>

#include <functional>

class TAppContext;

// False when one of the dialogs was cancelled or the version did not match: the program
// has then been asked to end. The replies it read ahead end with it, unless
// `keepReadsAheadAfterLogIn`: then, when it answers true, the replies sent behind the
// employee's proof for the main window's first steps (its menu badges and the pending
// approvals) stay until the caller ends them with EndReadsAhead.
bool InitApplicationAndLogin(TAppContext &context, bool keepReadsAheadAfterLogIn = false);
void EndReadsAhead(TAppContext &context);

// Told the name of each step of the log-in sequence as it begins ("Done" after the last);
// empty by default. Lets a test see the steps in order among the server calls they make.
using TStartupStepObserver = std::function<void(const QString &step)>;
void SetStartupStepObserver(TStartupStepObserver observer);

// The account set's information: manufacturing on or off. True.
bool LoadUserDatabaseInfo(TAppContext &context);
// The company's name and taxpayer number from the cached company table; its logo becomes
// the application's icon. True.
bool LoadCompanyInfo(TAppContext &context);
// Company + " " + the application type's name + " v653".
QString MainFormCaption(const TAppContext &context);
