#include "users/user_accounts.h"

#include "db/db_error.h"
#include "store/options.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "ui/prompter.h"

namespace users {

namespace {

const QString kFlushPrivileges = QStringLiteral("flush privileges");

QString privilegeQuery()
{
    QStringList columns;
    for (const GlobalPrivilege& privilege : globalPrivileges())
        columns << QLatin1String(privilege.column);
    return QStringLiteral("select Host, User, Password, ") + columns.join(QStringLiteral(", ")) +
           QStringLiteral(", ssl_type, ssl_cipher, x509_issuer, x509_subject,"
                          " max_questions, max_updates, max_connections from mysql.user ");
}

} // namespace

StringQuoter UserAccounts::quoter()
{
    return [this](const QString& value) { return connection_.quoteString(value); };
}

bool UserAccounts::open(tree::TServerNode& server)
{
    return tree::OpenScratchConnection(connection_, server);
}

db::ResultSet UserAccounts::loadAccounts()
{
    return connection_.select(QStringLiteral(
        "select User, Host, IF(Grant_priv = 'Y', 'Administrator', '') as Type from mysql.user "));
}

std::optional<bool> UserAccounts::isAdministrator(const QString& login)
{
    const db::ResultSet rows = connection_.query(
        QStringLiteral("select IF(Grant_priv='Y', 'True', 'False') as Admin from mysql.user "
                       "where User = ") +
        connection_.quoteString(login) + QLatin1Char(' '));
    const int column = rows.fieldIndex(QStringLiteral("Admin"));
    if (rows.isEmpty() || column < 0)
        return std::nullopt;
    return rows.text(0, column) != QLatin1String("False");
}

std::optional<PrivilegeRecord> UserAccounts::readPrivileges(const QString& user, const QString& host)
{
    const db::ResultSet rows = connection_.select(
        privilegeQuery() + QStringLiteral("where User = ") + connection_.quoteString(user) +
        QStringLiteral(" and Host = ") + connection_.quoteString(host));
    if (rows.isEmpty())
        return std::nullopt;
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

bool UserAccounts::sendPrivilegeStatements(const QStringList& statements)
{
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
        if (!changes.error.isEmpty()) {
            ui::prompter().error(kCantSetPrivileges + changes.error);
            return false;
        }
        return sendPrivilegeStatements(changes.statements + QStringList{kFlushPrivileges});
    } catch (const db::DbError& e) { // the connection could not quote
        ui::prompter().error(kCantSetPrivileges + e.message());
        return false;
    }
}

bool UserAccounts::deleteAccount(const QString& user, const QString& host)
{
    if (store::options().Idiotic == 1 &&
        ui::prompter().askYesNo(QStringLiteral(
            "You are going to delete the User from server!\r\n\r\nAre you sure?")) != ui::YesNo::Yes)
        return false;
    try {
        connection_.execute(dropUserStatement(user, host, quoter()));
        return true;
    } catch (const db::DbError&) {
        ui::prompter().error(QStringLiteral("Can't delete user!"));
        return false;
    }
}

bool UserAccounts::changePassword(const QString& user, const QString& host)
{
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
        connection_.execute(kFlushPrivileges);
        return true;
    } catch (const db::DbError& e) {
        ui::prompter().error(QStringLiteral("ERROR!\r\n\r\nCan't set password!\r\n\r\n") + e.message());
        return false;
    }
}

bool UserAccounts::createAccount(const NewUserRequest& request)
{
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
        QStringList all = statements.statements;
        if (request.grantOption)
            all << kFlushPrivileges;
        return sendPrivilegeStatements(all);
    } catch (const db::DbError& e) {
        ui::prompter().error(kCantSetPrivileges + e.message());
        return false;
    }
}

} // namespace users
