#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace users {

// Turns a value into a string literal for the connection the statement goes
// out on (db::Connection::quoteString).
using StringQuoter = std::function<QString(const QString&)>;

// One global privilege of an account: its column in mysql.user, the caption of
// its box in the accounts window and the word GRANT and REVOKE use for it.
struct GlobalPrivilege
{
    const char* column;
    const char* caption;
    const char* word;
};

inline constexpr int kGlobalPrivilegeCount = 21;
// Index of Grant_priv in globalPrivileges().
inline constexpr int kGrantPrivilege = 10;

// The privilege columns in the order the privilege record reads them.
const std::array<GlobalPrivilege, kGlobalPrivilegeCount>& globalPrivileges();

// One account's row of mysql.user as the properties panel shows it. The
// limits stay text: they are checked when they are written.
struct PrivilegeRecord
{
    QString host;
    QString user;
    std::array<bool, kGlobalPrivilegeCount> privileges{};
    QString sslType; // "", "ANY", "X509" or "SPECIFIED"
    QString sslCipher;
    QString x509Issuer;
    QString x509Subject;
    QString maxQuestions;
    QString maxUpdates;
    QString maxConnections;

    bool operator==(const PrivilegeRecord&) const = default;
};

// What the new-user dialog was given.
struct NewUserRequest
{
    QString user;
    QString password;
    QString passwordAgain;
    QString host = QStringLiteral("%");
    QString database;
    QString table;
    bool allPrivileges = false;
    QStringList checkedPrivileges; // captions of the checked boxes, in the panel's order
    bool grantOption = false;
    QString maxQueries;
    QString maxUpdates;
    QString maxConnections;
};

// Statements, or the reason none may go out.
struct Statements
{
    QStringList statements;
    QString error; // set: send nothing and tell the user this
};

// "All", or "Usage" followed by ", " and each checked privilege.
QString privilegeList(bool allPrivileges, const QStringList& checked);
// "*.*", `db`.*, or `db`.`table`; a table without a database is ignored. In
// `db`.* the wildcards '_' and '%' are escaped, so the grant covers that one
// database only.
QString grantScope(const QString& database, const QString& table);
// The account as 'user'@'host'.
QString accountName(const QString& user, const QString& host, const StringQuoter& quote);

// An error text when `value` is set but is no whole number; nullopt when it
// may be written (empty means "not given").
std::optional<QString> checkLimit(const QString& caption, const QString& value);

// The statements that create the account the dialog describes: the CREATE
// USER with the password, the GRANT, and the grant option when asked for. The
// CREATE USER comes first; it fails when the account exists already, and then
// the GRANT alone changes that account.
Statements newUserStatements(const NewUserRequest& request, const StringQuoter& quote);

// The statements that change the account from `before` to `after`: a GRANT or
// REVOKE for each privilege that changed, one ALTER USER for the SSL
// requirement and the limits that changed. Empty when nothing changed.
Statements privilegeChanges(const PrivilegeRecord& before, const PrivilegeRecord& after,
                            const StringQuoter& quote);

// What a change from `before` to `after` takes from an account that matters
// when it is the one the program is logged in with.
enum class PrivilegeLoss
{
    None,
    GrantOption,   // the grant privilege
    AllPrivileges, // every global privilege it held
};
PrivilegeLoss privilegeLoss(const PrivilegeRecord& before, const PrivilegeRecord& after);

QString setPasswordStatement(const QString& user, const QString& host, const QString& password,
                             const StringQuoter& quote);
QString dropUserStatement(const QString& user, const QString& host, const StringQuoter& quote);

} // namespace users
