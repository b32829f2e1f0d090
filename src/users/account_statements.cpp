/*
 * Builds the SQL text for account administration from plain records: new accounts, privilege and
 * limit changes between two snapshots of a mysql.user row, password changes and drops. Nothing
 * here talks to the server. String values become literals through the caller's StringQuoter,
 * identifiers go through the db quoting helpers, and each builder returns either statements or an
 * error text in Statements. The global privilege table fixes the index order that
 * PrivilegeRecord::privileges, privilegeChanges and privilegeLoss share.
 */
#include "users/account_statements.h"

#include "db/quoting.h"

#include <algorithm>

namespace users {

namespace {

// An empty limit is no limit, which the server stores as 0.
QString limitValue(const QString& text)
{
    // Trimming comes first, so "  " also becomes "0". As a result "" and "0" compare equal in
    // privilegeChanges, and clearing a field that held 0 produces no change.
    const QString value = text.trimmed();
    return value.isEmpty() ? QStringLiteral("0") : value;
}

// The REQUIRE clause for the record's SSL settings, or an error text.
Statements requireClause(const PrivilegeRecord& record, const StringQuoter& quote)
{
    // The type is compared trimmed and upper-cased, but the unknown-type error quotes
    // record.sslType as it was given.
    const QString type = record.sslType.trimmed().toUpper();
    // detailed is true as soon as any of the three certificate fields is non-empty; whitespace
    // alone counts as content here.
    const bool detailed =
        !record.sslCipher.isEmpty() || !record.x509Issuer.isEmpty() || !record.x509Subject.isEmpty();
    // This check runs before the per-type branches, so an empty type together with a cipher is an
    // error, not REQUIRE NONE.
    if (type != QLatin1String("SPECIFIED") && detailed)
        return {
            {},
            QStringLiteral("SSL Cipher, X509 Issuer and X509 Subject go with the SSL type SPECIFIED only!")};
    // An empty type means no requirement, and ANY is written as REQUIRE SSL.
    if (type.isEmpty())
        return {{QStringLiteral("REQUIRE NONE")}, {}};
    if (type == QLatin1String("ANY"))
        return {{QStringLiteral("REQUIRE SSL")}, {}};
    if (type == QLatin1String("X509"))
        return {{QStringLiteral("REQUIRE X509")}, {}};
    if (type != QLatin1String("SPECIFIED"))
        return {{}, QStringLiteral("Unknown SSL type: ") + record.sslType};
    if (!detailed)
        return {{}, QStringLiteral("The SSL type SPECIFIED needs a cipher, an issuer or a subject!")};
    // Parts come in the fixed order cipher, issuer, subject. For example, a cipher and a subject
    // give REQUIRE CIPHER <quoted cipher> AND SUBJECT <quoted subject>.
    QStringList parts;
    if (!record.sslCipher.isEmpty())
        parts << QStringLiteral("CIPHER ") + quote(record.sslCipher);
    if (!record.x509Issuer.isEmpty())
        parts << QStringLiteral("ISSUER ") + quote(record.x509Issuer);
    if (!record.x509Subject.isEmpty())
        parts << QStringLiteral("SUBJECT ") + quote(record.x509Subject);
    return {{QStringLiteral("REQUIRE ") + parts.join(QStringLiteral(" AND "))}, {}};
}

} // namespace

const std::array<GlobalPrivilege, kGlobalPrivilegeCount>& globalPrivileges()
{
    // The function-local static is built once, on the first call. Grant_priv must stay at index
    // kGrantPrivilege (10), because privilegeLoss reads that index of PrivilegeRecord::privileges.
    static const std::array<GlobalPrivilege, kGlobalPrivilegeCount> table{{
        {"Select_priv", "Select privilege", "SELECT"},
        {"Insert_priv", "Insert privilege", "INSERT"},
        {"Update_priv", "Update privilege", "UPDATE"},
        {"Delete_priv", "Delete privilege", "DELETE"},
        {"Create_priv", "Create privilege", "CREATE"},
        {"Drop_priv", "Drop privilege", "DROP"},
        {"Reload_priv", "Reload privilege", "RELOAD"},
        {"Shutdown_priv", "Shutdown privilege", "SHUTDOWN"},
        {"Process_priv", "Process privilege", "PROCESS"},
        {"File_priv", "File privilege", "FILE"},
        {"Grant_priv", "Grant privilege", "GRANT OPTION"},
        {"References_priv", "References privilege", "REFERENCES"},
        {"Index_priv", "Index privilege", "INDEX"},
        {"Alter_priv", "Alter privilege", "ALTER"},
        {"Show_db_priv", "Show DB privilege", "SHOW DATABASES"},
        {"Super_priv", "Super privilege", "SUPER"},
        {"Create_tmp_table_priv", "Create tmp table privilege", "CREATE TEMPORARY TABLES"},
        {"Lock_tables_priv", "Lock tables privilege", "LOCK TABLES"},
        {"Execute_priv", "Execute privilege", "EXECUTE"},
        {"Repl_slave_priv", "Replication slave privilege", "REPLICATION SLAVE"},
        {"Repl_client_priv", "Replication client privilege", "REPLICATION CLIENT"},
    }};
    return table;
}

QString privilegeList(bool allPrivileges, const QStringList& checked)
{
    // All ignores the checked list. Otherwise Usage always leads, so an empty list still gives a
    // valid privilege list; for example {"Select", "Insert"} gives "Usage, Select, Insert".
    if (allPrivileges)
        return QStringLiteral("All");
    QString list = QStringLiteral("Usage");
    for (const QString& privilege : checked)
        list += QStringLiteral(", ") + privilege;
    return list;
}

QString grantScope(const QString& database, const QString& table)
{
    // No database means a global grant, and any table name is then ignored.
    if (database.isEmpty())
        return QStringLiteral("*.*");
    // At database level the server reads '_' and '%' in the name as wildcards.
    if (table.isEmpty())
        return db::quoteIdentifier(db::escapeLikePattern(database)) + QStringLiteral(".*");
    // With both names given, the grant is at table level.
    return db::qualifiedName(database, table);
}

QString accountName(const QString& user, const QString& host, const StringQuoter& quote)
{
    // Both parts go through the quoter; for example, bob and % give 'bob'@'%' with a quoter that
    // uses single quotes.
    return quote(user) + QLatin1Char('@') + quote(host);
}

std::optional<QString> checkLimit(const QString& caption, const QString& value)
{
    const QString text = value.trimmed();
    // An empty or all-whitespace value passes because the loop never runs. Signs, decimal points
    // and inner spaces fail.
    bool digitsOnly = true;
    for (const QChar c : text)
        digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (digitsOnly)
        return std::nullopt;
    // The message quotes the untrimmed value as typed.
    return caption + QStringLiteral(" must be a whole number, not \"") + value + QStringLiteral("\"!");
}

Statements newUserStatements(const NewUserRequest& request, const StringQuoter& quote)
{
    if (request.user.isEmpty())
        return {{}, QStringLiteral("Empty user name!")};
    // The entries hold references into request, so the table is only valid during this call.
    const struct
    {
        const char* caption;
        const char* option;
        const QString& value;
    } limits[] = {
        {"Max queries", "MAX_QUERIES_PER_HOUR", request.maxQueries},
        {"Max updates", "MAX_UPDATES_PER_HOUR", request.maxUpdates},
        {"Max connections", "MAX_CONNECTIONS_PER_HOUR", request.maxConnections},
    };
    QString with;
    for (const auto& limit : limits) {
        // The first bad limit aborts with its error, and later limits are not checked.
        if (auto error = checkLimit(QString::fromLatin1(limit.caption), limit.value))
            return {{}, *error};
        // For example, maxQueries " 10 " appends " MAX_QUERIES_PER_HOUR 10 "; the spaces on both
        // sides keep neighbouring options apart.
        if (!limit.value.trimmed().isEmpty())
            with += QStringLiteral(" ") + QLatin1String(limit.option) + QStringLiteral(" ") +
                    limit.value.trimmed() + QStringLiteral(" ");
    }

    const QString account = accountName(request.user, request.host, quote);
    QString create = QStringLiteral("CREATE USER ") + account;
    // Without a password, the CREATE USER has no IDENTIFIED BY clause.
    if (!request.password.isEmpty())
        create += QStringLiteral(" IDENTIFIED BY ") + quote(request.password);
    // On an account that exists already the GRANT sets the password.
    QString grant = QStringLiteral("GRANT ") +
                    privilegeList(request.allPrivileges, request.checkedPrivileges) + QStringLiteral(" ON ") +
                    grantScope(request.database, request.table) + QStringLiteral(" TO ") + account;
    if (!request.password.isEmpty())
        grant += QStringLiteral(" IDENTIFIED BY ") + quote(request.password) + QStringLiteral(" ");
    if (!with.isEmpty())
        grant += QStringLiteral(" WITH ") + with;

    // The order is CREATE USER, GRANT, then the optional grant-option statement; createAccount
    // relies on the CREATE being first.
    Statements result;
    result.statements << create << grant;
    // The grant option goes out as its own GRANT USAGE ON *.*, whatever the scope of the main
    // grant.
    if (request.grantOption)
        result.statements << QStringLiteral("GRANT USAGE ON *.* TO ") + account +
                                 QStringLiteral(" WITH GRANT OPTION");
    return result;
}

Statements privilegeChanges(const PrivilegeRecord& before, const PrivilegeRecord& after,
                            const StringQuoter& quote)
{
    const struct
    {
        const char* caption;
        const char* option;
        const QString& was;
        const QString& is;
    } limits[] = {
        {"MAX Questions", "MAX_QUERIES_PER_HOUR", before.maxQuestions, after.maxQuestions},
        {"MAX Updates", "MAX_UPDATES_PER_HOUR", before.maxUpdates, after.maxUpdates},
        {"MAX Connections", "MAX_CONNECTIONS_PER_HOUR", before.maxConnections, after.maxConnections},
    };
    QStringList with;
    for (const auto& limit : limits) {
        // Only the new values are validated; the old ones were read from the server.
        if (auto error = checkLimit(QString::fromLatin1(limit.caption), limit.is))
            return {{}, *error};
        // Both sides go through limitValue before they are compared, so a cleared field is written
        // as 0 only when the old value was not already 0.
        if (limitValue(limit.was) != limitValue(limit.is))
            with << QLatin1String(limit.option) + QLatin1Char(' ') + limitValue(limit.is);
    }
    QString require;
    // The REQUIRE clause is rebuilt only when one of the four SSL fields differs. The raw values
    // are compared, so a change in letter case alone still rebuilds it.
    if (before.sslType != after.sslType || before.sslCipher != after.sslCipher ||
        before.x509Issuer != after.x509Issuer || before.x509Subject != after.x509Subject) {
        Statements clause = requireClause(after, quote);
        if (!clause.error.isEmpty())
            return clause;
        // On success, requireClause returns exactly one statement, which value(0) takes.
        require = clause.statements.value(0);
    }

    // The account is named from before, so user or host edits in after are not applied by these
    // statements.
    const QString account = accountName(before.user, before.host, quote);
    Statements result;
    // Privileges are compared index by index in table order. Each changed one gets its own GRANT
    // or REVOKE ON *.*.
    for (size_t i = 0; i < globalPrivileges().size(); ++i) {
        if (before.privileges[i] == after.privileges[i])
            continue;
        const QString word = QLatin1String(globalPrivileges()[i].word);
        result.statements << (after.privileges[i]
                                  ? QStringLiteral("GRANT ") + word + QStringLiteral(" ON *.* TO ") + account
                                  : QStringLiteral("REVOKE ") + word + QStringLiteral(" ON *.* FROM ") +
                                        account);
    }
    // One ALTER USER carries both the REQUIRE clause and the limits and comes after the privilege
    // statements. When nothing changed, the result is empty and has no error.
    if (!require.isEmpty() || !with.isEmpty()) {
        QString alter = QStringLiteral("ALTER USER ") + account;
        if (!require.isEmpty())
            alter += QLatin1Char(' ') + require;
        if (!with.isEmpty())
            alter += QStringLiteral(" WITH ") + with.join(QLatin1Char(' '));
        result.statements << alter;
    }
    return result;
}

PrivilegeLoss privilegeLoss(const PrivilegeRecord& before, const PrivilegeRecord& after)
{
    const auto none = [](const PrivilegeRecord& r) {
        return std::none_of(r.privileges.begin(), r.privileges.end(), [](bool held) { return held; });
    };
    // Losing every privilege is checked first and wins over losing only the grant privilege. An
    // account that held none before counts as losing nothing.
    if (none(after) && !none(before))
        return PrivilegeLoss::AllPrivileges;
    if (before.privileges[kGrantPrivilege] && !after.privileges[kGrantPrivilege])
        return PrivilegeLoss::GrantOption;
    return PrivilegeLoss::None;
}

QString setPasswordStatement(const QString& user, const QString& host, const QString& password,
                             const StringQuoter& quote)
{
    // The password goes through the quoter and then through the server's PASSWORD() function.
    return QStringLiteral("SET PASSWORD FOR ") + accountName(user, host, quote) +
           QStringLiteral(" = PASSWORD(") + quote(password) + QStringLiteral(")");
}

QString dropUserStatement(const QString& user, const QString& host, const StringQuoter& quote)
{
    return QStringLiteral("DROP USER ") + accountName(user, host, quote);
}

} // namespace users
