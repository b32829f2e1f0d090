/*
 * Carries out account administration over the connection opened by open(): listing accounts,
 * reading one mysql.user row into a PrivilegeRecord, and sending the statements built in
 * account_statements for changes, passwords, creation and deletion. Failures are reported to the
 * user through the prompter, and the action returns false instead of throwing. Actions that would
 * weaken or delete the logged-in account first ask for confirmation, checking against
 * CURRENT_USER(). Whether mysql.user has an is_role column is cached per connection and reset on
 * each open().
 */
#include "users/user_accounts.h"

#include "db/db_error.h"
#include "store/options.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "ui/prompter.h"

namespace users {

namespace {

const QString kFlushPrivileges = QStringLiteral("flush privileges");

// The columns come in globalPrivileges() order, and the trailing space lets callers append a where
// clause directly.
QString privilegeQuery()
{
    QStringList columns;
    for (const GlobalPrivilege& privilege : globalPrivileges())
        columns << QLatin1String(privilege.column);
    return QStringLiteral("select Host, User, Password, ") + columns.join(QStringLiteral(", ")) +
           QStringLiteral(", ssl_type, ssl_cipher, x509_issuer, x509_subject,"
                          " max_questions, max_updates, max_connections from mysql.user ");
}

// The server's error when CREATE USER names an account that exists.
constexpr unsigned kCannotUser = 1396;

QString ownAccountText(const QString& user, const QString& host)
{
    return QStringLiteral("the account this program is logged in with ('") + user + QStringLiteral("'@'") +
           host + QStringLiteral("')");
}

QString lockOutQuestion(PrivilegeLoss loss, const QString& user, const QString& host)
{
    if (loss == PrivilegeLoss::AllPrivileges)
        return QStringLiteral("You are going to take every global privilege from ") +
               ownAccountText(user, host) +
               QStringLiteral("!\r\n\r\nIt may no longer be able to administer this server or change its "
                              "accounts.\r\n\r\nAre you sure?");
    return QStringLiteral("You are going to take the grant privilege from ") + ownAccountText(user, host) +
           QStringLiteral("!\r\n\r\nIt will no longer be able to change user accounts.\r\n\r\nAre you sure?");
}

} // namespace

StringQuoter UserAccounts::quoter()
{
    // The lambda captures this, so the quoter must not outlive this object.
    return [this](const QString& value) { return connection_.quoteString(value); };
}

bool UserAccounts::open(tree::TServerNode& server)
{
    // The cached column answer belongs to the previous server, so it is dropped before connecting.
    hasRoleColumn_.reset();
    return tree::OpenScratchConnection(connection_, server);
}

QString UserAccounts::accountsOnly()
{
    if (!hasRoleColumn_) {
        // limit 0 returns no rows but still lists the columns, which tells whether is_role exists.
        const db::ResultSet columns = connection_.query(QStringLiteral("select * from mysql.user limit 0"));
        if (columns.fieldNames().isEmpty())
            return {}; // unreadable: the statement that follows says why
        // The answer is cached only after a readable result, so a failed probe is tried again on
        // the next call.
        hasRoleColumn_ = columns.fieldIndex(QStringLiteral("is_role")) >= 0;
    }
    // Role rows are filtered out only on servers that have the column; otherwise the empty filter
    // adds no where clause.
    return *hasRoleColumn_ ? QStringLiteral("is_role <> 'Y'") : QString();
}

db::ResultSet UserAccounts::loadAccounts()
{
    QString sql = QStringLiteral(
        "select User, Host, IF(Grant_priv = 'Y', 'Administrator', '') as Type from mysql.user ");
    // The filter is appended only when it is non-empty, so an unreadable mysql.user gets the plain
    // select.
    if (const QString filter = accountsOnly(); !filter.isEmpty())
        sql += QStringLiteral("where ") + filter + QLatin1Char(' ');
    return connection_.select(sql);
}

std::optional<bool> UserAccounts::isAdministrator(const QString& login)
{
    QString sql = QStringLiteral("select IF(Grant_priv='Y', 'True', 'False') as Admin from mysql.user "
                                 "where User = ") +
                  connection_.quoteString(login) + QLatin1Char(' ');
    if (const QString filter = accountsOnly(); !filter.isEmpty())
        sql += QStringLiteral("and ") + filter + QLatin1Char(' ');
    const db::ResultSet rows = connection_.query(sql);
    const int column = rows.fieldIndex(QStringLiteral("Admin"));
    if (rows.isEmpty() || column < 0)
        return std::nullopt;
    // Only the first matching row is read, and anything other than False counts as administrator.
    // No row, or no Admin column, gives nullopt. The query matches the user name alone, so when
    // that name exists for several hosts, the first row decides.
    return rows.text(0, column) != QLatin1String("False");
}

std::optional<PrivilegeRecord> UserAccounts::readPrivileges(const QString& user, const QString& host)
{
    const db::ResultSet rows = connection_.select(
        privilegeQuery() + QStringLiteral("where User = ") + connection_.quoteString(user) +
        QStringLiteral(" and Host = ") + connection_.quoteString(host));
    if (rows.isEmpty())
        return std::nullopt;
    // Each field is looked up by column name in the first row.
    const auto text = [&rows](const char* column) {
        return rows.text(0, rows.fieldIndex(QLatin1String(column)));
    };
    PrivilegeRecord record;
    record.host = text("Host");
    record.user = text("User");
    for (size_t i = 0; i < globalPrivileges().size(); ++i)
        record.privileges[i] = text(globalPrivileges()[i].column) == QLatin1String("Y");
    record.sslType = text("ssl_type");
    record.sslCipher = text("ssl_cipher");
    record.x509Issuer = text("x509_issuer");
    record.x509Subject = text("x509_subject");
    record.maxQuestions = text("max_questions");
    record.maxUpdates = text("max_updates");
    record.maxConnections = text("max_connections");
    return record;
}

std::optional<std::pair<QString, QString>> UserAccounts::loggedInAccount()
{
    // CURRENT_USER() gives the account the server matched, in user@host form.
    const db::ResultSet rows = connection_.query(QStringLiteral("select CURRENT_USER()"));
    const QString name = rows.isEmpty() ? QString() : rows.text(0, 0);
    // The split is at the last @, so a@b@localhost gives user a@b and host localhost. No row, or
    // no @, gives nullopt.
    const qsizetype at = name.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return std::nullopt;
    return std::pair{name.left(at), name.mid(at + 1)};
}

bool UserAccounts::isLoggedInAccount(const QString& user, const QString& host)
{
    const auto own = loggedInAccount();
    // Host names are not case sensitive.
    return own && own->first == user && own->second.compare(host, Qt::CaseInsensitive) == 0;
}

bool UserAccounts::sendPrivilegeStatements(const QStringList& statements)
{
    // Statements go out in order, and the first failure stops the rest; the ones already sent stay
    // applied.
    try {
        for (const QString& statement : statements)
            connection_.execute(statement);
        return true;
    } catch (const db::DbError& e) {
        ui::prompter().error(kCantSetPrivileges + e.message());
        return false;
    }
}

bool UserAccounts::apply(const PrivilegeRecord& before, const PrivilegeRecord& after)
{
    try {
        const Statements changes = privilegeChanges(before, after, quoter());
        // A build error is shown with the same prefix as a server error, and nothing is sent.
        if (!changes.error.isEmpty()) {
            ui::prompter().error(kCantSetPrivileges + changes.error);
            return false;
        }
        const PrivilegeLoss loss = privilegeLoss(before, after);
        // The question is asked only when the change takes privileges away and the account is the
        // logged-in one; any answer but Yes cancels everything.
        if (loss != PrivilegeLoss::None && isLoggedInAccount(before.user, before.host) &&
            ui::prompter().askYesNo(lockOutQuestion(loss, before.user, before.host)) != ui::YesNo::Yes)
            return false;
        // FLUSH PRIVILEGES is always sent last, even when there are no changes.
        return sendPrivilegeStatements(changes.statements + QStringList{kFlushPrivileges});
    } catch (const db::DbError& e) { // the connection could not quote
        ui::prompter().error(kCantSetPrivileges + e.message());
        return false;
    }
}

bool UserAccounts::deleteAccount(const QString& user, const QString& host)
{
    // Deleting the logged-in account is asked whatever the setting.
    if (isLoggedInAccount(user, host)) {
        if (ui::prompter().askYesNo(QStringLiteral("You are going to delete ") + ownAccountText(user, host) +
                                    QStringLiteral("!\r\n\r\nThe program will not be able to log in to this "
                                                   "server with it again.\r\n\r\nAre you sure?")) !=
            ui::YesNo::Yes)
            return false;
    } else if (store::options().Idiotic == 1 &&
               ui::prompter().askYesNo(QStringLiteral(
                   "You are going to delete the User from server!\r\n\r\nAre you sure?")) != ui::YesNo::Yes) {
        return false;
    }
    try {
        // Only a fixed message is shown here, not the server's error text.
        connection_.execute(dropUserStatement(user, host, quoter()));
        return true;
    } catch (const db::DbError&) {
        ui::prompter().error(QStringLiteral("Can't delete user!"));
        return false;
    }
}

bool UserAccounts::changePassword(const QString& user, const QString& host)
{
    // Cancelling either prompt returns false without a message.
    const std::optional<QString> password =
        ui::prompter().textInput(QStringLiteral("Input new password"), QString(), true);
    if (!password)
        return false;
    const std::optional<QString> again =
        ui::prompter().textInput(QStringLiteral("Retype password"), QString(), true);
    if (!again)
        return false;
    if (*password != *again) {
        ui::prompter().warning(
            QStringLiteral("Warning!\r\n\r\nYou have to type the same password two times!"));
        return false;
    }
    try {
        connection_.execute(setPasswordStatement(user, host, *password, quoter()));
        // The flush runs only if SET PASSWORD succeeded.
        connection_.execute(kFlushPrivileges);
        return true;
    } catch (const db::DbError& e) {
        ui::prompter().error(QStringLiteral("ERROR!\r\n\r\nCan't set password!\r\n\r\n") + e.message());
        return false;
    }
}

bool UserAccounts::createAccount(const NewUserRequest& request)
{
    // The passwords are compared before anything is built or sent.
    if (request.password != request.passwordAgain) {
        ui::prompter().error(
            QStringLiteral("ERROR!\r\n\r\nPasswords entered in both password fields must be the same!!"));
        return false;
    }
    try {
        const Statements statements = newUserStatements(request, quoter());
        if (!statements.error.isEmpty()) {
            ui::prompter().error(kCantSetPrivileges + statements.error);
            return false;
        }
        // rest holds everything after the CREATE USER; the flush is added only when the
        // grant-option statement is part of it.
        QStringList rest = statements.statements.mid(1);
        if (request.grantOption)
            rest << kFlushPrivileges;
        bool created = false;
        try {
            // CREATE USER is sent on its own first, so an existing account can be recognised by
            // its error code.
            connection_.execute(statements.statements.first());
            created = true;
        } catch (const db::DbError& e) {
            // Any other error is rethrown to the outer catch, which shows it.
            if (e.code() != kCannotUser)
                throw;
            // The account exists: the GRANT changes it, and it stays whatever happens.
        }
        try {
            for (const QString& statement : rest)
                connection_.execute(statement);
            return true;
        } catch (const db::DbError&) {
            // If this call created the account, it is dropped again through executeQuiet. An
            // account that existed before is left as it is.
            if (created)
                connection_.executeQuiet(dropUserStatement(request.user, request.host, quoter()));
            // The original error then reaches the outer catch.
            throw;
        }
    } catch (const db::DbError& e) {
        ui::prompter().error(kCantSetPrivileges + e.message());
        return false;
    }
}

} // namespace users
