#pragma once

#include "db/connection.h"
#include "users/account_statements.h"

#include <QString>

#include <optional>
#include <utility>

namespace db {
class ResultSet;
}
namespace tree {
class TServerNode;
}

namespace users {

// The commands of the accounts window, on a connection of its own to one
// server. Reads go to mysql.user; changes go out as account statements, each
// followed by "flush privileges" where the window expects it. Every message
// goes through the prompter.
class UserAccounts
{
public:
    UserAccounts() = default;

    db::Connection& connection() { return connection_; }

    // Points the connection at the server and opens it. Throws db::DbError;
    // false when the password question was cancelled.
    bool open(tree::TServerNode& server);

    // User, Host and Type ("Administrator" or empty) of every account; roles,
    // which MariaDB keeps in mysql.user too, are left out. Throws db::DbError.
    db::ResultSet loadAccounts();
    // Whether `login`'s own row holds the grant privilege; nullopt when no row
    // says (none of that name, or unreadable).
    std::optional<bool> isAdministrator(const QString& login);
    // The account's row; nullopt when it is gone. Throws db::DbError.
    std::optional<PrivilegeRecord> readPrivileges(const QString& user, const QString& host);

    // User and host of the account the connection is logged in with
    // (CURRENT_USER()); nullopt when the server does not say.
    std::optional<std::pair<QString, QString>> loggedInAccount();

    // Writes the changes from `before` to `after`, then flushes the privileges.
    // Taking the grant privilege or every privilege from the logged-in account
    // is asked first. False after a message or a No.
    bool apply(const PrivilegeRecord& before, const PrivilegeRecord& after);
    // Asks first when the confirmation setting is on, and always when it is the
    // logged-in account. True when the account was dropped.
    bool deleteAccount(const QString& user, const QString& host);
    // Asks for the new password twice. True when it was set.
    bool changePassword(const QString& user, const QString& host);
    // Creates the account the new-user dialog describes. When a step after the
    // CREATE USER fails, the account it created is dropped again. False after a
    // message.
    bool createAccount(const NewUserRequest& request);

private:
    StringQuoter quoter();
    // The condition "is_role <> 'Y'" where mysql.user has that column (MariaDB
    // lists its roles there), else empty.
    QString accountsOnly();
    bool isLoggedInAccount(const QString& user, const QString& host);
    // Sends each statement in turn; the first failure shows "Can't set user
    // privileges!" with the server's text and stops.
    bool sendPrivilegeStatements(const QStringList& statements);

    db::Connection connection_;
    std::optional<bool> hasRoleColumn_;
};

// The first lines of the messages of this window.
inline constexpr QLatin1StringView kCantSetPrivileges("ERROR!\r\n\r\nCan't set user privileges!\r\n\r\n");

} // namespace users
