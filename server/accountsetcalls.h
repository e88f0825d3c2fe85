#pragma once
// Wrappers of the account-set, login, system-data and parameter methods. Each runs
// the two-attempt procedure with the version check (servercall.h); what a wrapper
// hands back reaches its caller only when the server answered with our version.
#include "foundation/packing.h"
#include "server/servercallcontext.h"

#include <optional>

class TClientDataSet;

// Opens an account set, proving its password to the server (the password never travels). Empty
// text when the server accepted it; then the account set's
// code, public key and user name are in the context and the three switches as the server
// set them. Otherwise the server's reason, or a text saying the server could not be
// reached (never the empty text of success).
// An account set's proof begun ahead (ServerLogInBegin answered): the nonce of the client's
// first message and the server's first message. With it the check itself is one request, which
// can travel with the reads that need the open account set, behind it.
struct TAccountSetProofBegun {
    QString clientNonce;
    QString serverFirst;
};
// One attempt, no box: nothing when the server could not be asked (the check then begins the
// exchange itself, with its two attempts and its box).
std::optional<TAccountSetProofBegun> CallServerLogInBegin(TServerCallContext &context, const QString &databaseName);
// `begun`: the exchange begun ahead for this name, used by the first attempt.
QString CallServerCheckDatabase(TServerCallContext &context, const QString &databaseName, const QString &password,
                                bool &goodsColorEnabled, bool &goodsSizeEnabled, bool &shelfLifeEnabled,
                                const TAccountSetProofBegun *begun = nullptr);
// Logs the employee in on the open account set, proving the password to the server (it never
// travels). Empty text on success: the context then holds the session's token and the
// employee's number. Otherwise why not: the wrong password's hint, the server's reason, or a
// text saying the server could not be reached. `clientNonce`: the nonce of the proof that
// follows the account set's opening, given by a caller that runs the call twice for one
// request (recorded to travel with other calls, then run): both runs then send the same
// proof. Empty: a random one.
QString CallServerLogIn(TServerCallContext &context, int employeeNo, const QString &password,
                        const QString &clientNonce = {});
// Whether the log-in keys the account set told (CallInterfaceGetUserDatabaseInfo) are those of
// an empty password.
bool EmployeeHasNoPassword(const TServerCallContext &context, int employeeNo);
// Ends the session on the server (program exit, switching employee) and forgets its token.
bool CallServerLogOut(TServerCallContext &context);
// Creates an account set: the server's answer, empty on success; a failure text when the
// server could not be reached.
QString CallServerCreateUserDatabase(TServerCallContext &context, const QString &databaseName,
                                     const QString &password, const QString &userName,
                                     const QString &contactInformation, const QString &channelOfHearingAbout,
                                     bool goodsColorEnabled, bool goodsSizeEnabled, bool shelfLifeEnabled);
bool CallInterface_UserDatabase_IsAllowClientCreate(TServerCallContext &context);
// Password changes: the old password is proved in an exchange of its own (ServerLogInBegin) and
// the new one travels as the keys the server stores, sealed under that exchange's key
// (Scram::SealKeys); neither password crosses the wire. True when the server changed it. While
// the old password may not be proved yet (failed proofs from this place), the server refuses
// with the wait: false, and `waitText`, when given, says it with the seconds left in the
// display's language, as the log-in does (empty for any other outcome).
bool CallInterfaceUserDatabaseModifyPassword(TServerCallContext &context, const QString &databaseName,
                                             const QString &password, const QString &newPassword,
                                             QString *waitText = nullptr);
bool CallInterfaceEmployeeModifyPassword(TServerCallContext &context, int employeeNo, const QString &password,
                                         const QString &newPassword, QString *waitText = nullptr);
// An administrator's reset of another employee's password (the server refuses it to anyone
// else): the new keys sealed under the logged-in session's key. The logged-in employee's own
// password is changed as from no password.
bool CallInterfaceEmployeeResetPassword(TServerCallContext &context, int employeeNo, const QString &newPassword);
// Loads the account set's information into the dataset (not closed first; unchanged on failure).
void CallInterfaceGetUserDatabaseInfo(TServerCallContext &context, TClientDataSet &dataSet);

QString CallInterfaceGetSystemParameter(TServerCallContext &context, const QString &systemParameterCode);
QString GetSystemParameter(TServerCallContext &context, const QString &systemParameterCode);
// The system table at `index` of the shared list, unpacked, and the server's edit counter.
// The packet is Null and the counter unchanged unless the server answered with our version.
void CallInterfaceGetSystemDataByIndex(TServerCallContext &context, int index, qint32 &editCount,
                                       TPacketVariant &packet);
// The system tables at `indexes` in one call: the server's edit counter and, when it differs
// from the one sent, every table unpacked in the order asked (Null for a table the server
// lacks). Nothing changes unless the server answered with our version: true then.
bool CallInterfaceGetSystemDataByIndexList(TServerCallContext &context, const QList<int> &indexes, qint32 &editCount,
                                           std::vector<TPacketVariant> &packets);
qint32 CallInterfaceGetSystemDataEditCount(TServerCallContext &context);
QString CallServerGetBaiduApiAccessToken(TServerCallContext &context);
qint32 CallServerGetHttpPortNo(TServerCallContext &context);
