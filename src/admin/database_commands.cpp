/*
 * Carries out the create, drop and rename database commands for the tree's current node. Create
 * and drop run their statement on the shared scratch connection after openScratch points it at the
 * node's server. Rename runs on the database's own Transact() connection: it moves each table into
 * a new database with RENAME TABLE and drops the old database only once all have moved. After a
 * change the tree is brought in line: a new node is added, a dropped node is disconnected and
 * deleted, or the server is relisted after a rename. Each failure is shown through ui::prompter()
 * and ends the command.
 */
#include "admin/database_commands.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "db/quoting.h"
#include "store/options.h"
#include "tree/navigator.h"
#include "tree/object_tree.h"
#include "tree/tree_lookups.h"
#include "ui/prompter.h"

#include <QStringList>

#include <exception>

namespace admin {

namespace {

// Shown whenever opening the scratch connection throws a DbError.
const QString kCantConnect = QStringLiteral("Can't connect to mysql database!");
const QString kCantRename = QStringLiteral("Can't rename database!");

bool hasForbiddenCharacter(const QString& name, const QString& forbidden)
{
    for (const QChar c : name) {
        if (forbidden.contains(c))
            return true;
    }
    return false;
}

// Used only in the rename failure message. An empty list prints "(none)", as on the "Moved to"
// side when the first table fails.
QString nameList(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted << db::quoteIdentifier(name);
    return quoted.isEmpty() ? QStringLiteral("(none)") : quoted.join(QStringLiteral(", "));
}

// What of `database` a move of its tables leaves behind, or fails on: views,
// triggers, stored routines and events, one line per kind that it holds;
// empty when it holds none. Throws DbError when the catalogue can't be read.
QString objectsThatStay(db::Connection& connection, const QString& database)
{
    // The database name enters each catalogue query through quoteString, in a WHERE comparison
    // against the schema column.
    const QString schema = connection.quoteString(database);
    const struct
    {
        const char* label;
        QString statement;
    } kinds[] = {
        {"Views", QStringLiteral("select TABLE_NAME from information_schema.TABLES where TABLE_SCHEMA = ") +
                      schema + QStringLiteral(" and TABLE_TYPE = 'VIEW' order by 1")},
        {"Triggers", QStringLiteral("select TRIGGER_NAME from information_schema.TRIGGERS "
                                    "where TRIGGER_SCHEMA = ") +
                         schema + QStringLiteral(" order by 1")},
        {"Stored routines", QStringLiteral("select ROUTINE_NAME, lower(ROUTINE_TYPE) "
                                           "from information_schema.ROUTINES where ROUTINE_SCHEMA = ") +
                                schema + QStringLiteral(" order by ROUTINE_NAME, ROUTINE_TYPE")},
        {"Events", QStringLiteral("select EVENT_NAME from information_schema.EVENTS where EVENT_SCHEMA = ") +
                       schema + QStringLiteral(" order by 1")},
    };
    QString found;
    // The queries run one after another, and the first DbError leaves the loop and propagates. A
    // kind with no rows adds no line, so two views and one event give a "Views" line and an
    // "Events" line, each ended by "\r\n".
    for (const auto& kind : kinds) {
        const db::ResultSet rows = connection.select(kind.statement);
        QStringList names;
        // A routine's kind goes before its name: a function and a procedure
        // may share one.
        for (qsizetype r = 0; r < rows.rowCount(); ++r)
            names << (rows.fieldCount() > 1 ? rows.text(r, 1) + QLatin1Char(' ') : QString()) +
                         db::quoteIdentifier(rows.text(r, 0));
        if (!names.isEmpty())
            found += QLatin1String(kind.label) + QStringLiteral(": ") + names.join(QStringLiteral(", ")) +
                     QStringLiteral("\r\n");
    }
    return found;
}

// Points the scratch connection at the server of `serverNode`; false (after
// telling the user when it failed) when it can't be used.
bool openScratch(db::Connection& scratch, tree::TreeNode* serverNode)
{
    // A null node, or one whose object is not a server, returns false without a message. Only a
    // DbError thrown while opening is shown to the user.
    auto* server = serverNode ? serverNode->objectAs<tree::TServerNode>() : nullptr;
    if (!server)
        return false;
    try {
        return tree::OpenScratchConnection(scratch, *server);
    } catch (const db::DbError&) {
        ui::prompter().error(kCantConnect);
        return false;
    }
}

} // namespace

DatabaseCommands::DatabaseCommands(tree::ObjectTree& tree, tree::TreeNavigator& navigator,
                                   db::Connection& scratch)
    : tree_(tree), navigator_(navigator), scratch_(scratch)
{}

bool DatabaseCommands::IsValidCreateName(const QString& name)
{
    return !name.isEmpty() && !hasForbiddenCharacter(name, QStringLiteral("\\/:*?\"<>|"));
}

bool DatabaseCommands::IsValidRenameName(const QString& name)
{
    // Same as the create check except that '%' is also refused.
    return !name.isEmpty() && !hasForbiddenCharacter(name, QStringLiteral("\\/:*?\"<>|%"));
}

void DatabaseCommands::acCreateDatabaseExecute()
{
    tree::TreeNode* serverNode = tree_.currentNode();
    // The command acts only when the current node is a server node, and otherwise returns
    // silently.
    if (!serverNode || !serverNode->objectAs<tree::TServerNode>())
        return;

    const std::optional<QString> name =
        ui::prompter().textInput(QStringLiteral("Input database name"), QStringLiteral("databasename"));
    if (!name)
        return;
    // The name is checked before the connection is opened, so an invalid name never reaches the
    // server.
    if (!IsValidCreateName(*name)) {
        ui::prompter().error(QStringLiteral("Empty name or illegal character in name!!"));
        return;
    }
    if (!openScratch(scratch_, serverNode))
        return;
    try {
        scratch_.execute(QStringLiteral("create database if not exists ") + db::quoteIdentifier(*name));
    } catch (const db::DbError& e) {
        ui::prompter().error(QStringLiteral("ERROR!\r\n\r\n") + e.message());
        return;
    }
    // The node is added only after the statement succeeds. Because of "if not exists", an already
    // existing database also reaches AddDatabaseNode.
    navigator_.AddDatabaseNode(serverNode, *name);
}

void DatabaseCommands::acDropDatabaseExecute()
{
    tree::TreeNode* databaseNode = tree_.currentNode();
    auto* database = databaseNode ? databaseNode->objectAs<tree::TDatabaseNode>() : nullptr;
    if (!database)
        return;

    // Confirmation is asked only when the option Idiotic is exactly 1; any other value drops
    // without asking.
    if (store::options().Idiotic == 1 &&
        ui::prompter().askYesNo(QStringLiteral("You are going to drop the database! Are you sure?")) !=
            ui::YesNo::Yes)
        return;

    if (!openScratch(scratch_, tree::FindServerNode(databaseNode)))
        return;
    try {
        scratch_.execute(QStringLiteral("drop database if exists ") + db::quoteIdentifier(database->Name));
    } catch (const db::DbError& e) {
        ui::prompter().error(QStringLiteral("ERROR!\r\n\r\n") + e.message());
        return;
    }
    // Reached only after a successful drop; on an error the node stays in the tree.
    tree::DisconnectDatabase(database);
    tree_.deleteNode(databaseNode);
}

void DatabaseCommands::acRenameDatabaseExecute()
{
    tree::TreeNode* databaseNode = tree::FindDatabaseNode(tree_.currentNode());
    auto* database = databaseNode ? databaseNode->objectAs<tree::TDatabaseNode>() : nullptr;
    if (!database)
        return;
    tree::TreeNode* serverNode = tree::FindServerNode(databaseNode);
    auto* server = serverNode ? serverNode->objectAs<tree::TServerNode>() : nullptr;

    // Lists the server's databases again, so that whatever the rename left
    // behind (the new database, the old one) shows in the tree.
    const auto relistServer = [&] {
        // Without a server object there is nothing to relist. Clearing InitDone comes before
        // ExpandServer in each call.
        if (!server)
            return;
        server->InitDone = false;
        navigator_.ExpandServer(serverNode);
    };

    try {
        const QString oldName = database->Name;
        // The use statement runs before the user is asked for a name. If it throws, the outer
        // catch shows kCantRename and nothing has been changed.
        tree::ExecuteOnDatabase(database, QStringLiteral("use ") + db::quoteIdentifier(oldName));

        const std::optional<QString> entered =
            ui::prompter().textInput(QStringLiteral("Input new database name"), oldName);
        if (!entered)
            return;
        const QString newName = *entered;
        if (!IsValidRenameName(newName)) {
            ui::prompter().error(QStringLiteral("Empty name or illegal character in the name!!"));
            return;
        }

        // All rename statements from here on run on this connection, not on scratch_.
        db::Connection& connection = database->Transact();
        const QString oldQuoted = db::quoteIdentifier(oldName);
        const QString newQuoted = db::quoteIdentifier(newName);

        // Up to the first table move nothing has changed but, at most, an
        // empty new database.
        QStringList tables;
        try {
            const db::ResultSet databases = connection.select(QStringLiteral("show databases;"));
            for (qsizetype r = 0; r < databases.rowCount(); ++r) {
                if (databases.text(r, 0) == newName) {
                    ui::prompter().error(QStringLiteral(
                        "Database with the name you entered already exists! Can't rename database!"));
                    return;
                }
            }
            // Only tables move; dropping the old database would take the
            // rest with it.
            const QString staying = objectsThatStay(connection, oldName);
            // The refusal comes before anything is created, so in this case the server is left
            // untouched.
            if (!staying.isEmpty()) {
                ui::prompter().error(
                    kCantRename + QStringLiteral("\r\n\r\nDatabase ") + oldQuoted +
                    QStringLiteral(" holds objects that can't be moved with its tables:\r\n") + staying +
                    QStringLiteral("\r\nNothing was moved."));
                return;
            }
            // From this statement on, an empty new database may exist, which is why the catch
            // below relists the server.
            connection.execute(QStringLiteral("create database if not exists ") + newQuoted);
            const db::ResultSet listed = connection.select(QStringLiteral("show tables from ") + oldQuoted);
            for (qsizetype r = 0; r < listed.rowCount(); ++r)
                tables << listed.text(r, 0);
        } catch (const db::DbError& e) {
            ui::prompter().error(kCantRename + QStringLiteral("\r\n\r\n") + e.message() +
                                 QStringLiteral("\r\n\r\nNo table was moved; database ") + oldQuoted +
                                 QStringLiteral(" is unchanged."));
            relistServer();
            return;
        }

        // One table per statement; the first failure stops the rename with
        // both databases kept.
        for (qsizetype i = 0; i < tables.size(); ++i) {
            // Example: tables a, b and c where b fails. The message lists a as moved, b and c as
            // still in the old database, and keeps both databases.
            try {
                connection.execute(QStringLiteral("rename table ") + db::qualifiedName(oldName, tables[i]) +
                                   QStringLiteral(" to ") + db::qualifiedName(newName, tables[i]));
            } catch (const db::DbError& e) {
                ui::prompter().error(kCantRename + QStringLiteral("\r\n\r\nTable ") +
                                     db::quoteIdentifier(tables[i]) +
                                     QStringLiteral(" could not be moved: ") + e.message() +
                                     QStringLiteral("\r\n\r\nMoved to ") + newQuoted + QStringLiteral(": ") +
                                     nameList(tables.mid(0, i)) + QStringLiteral("\r\nStill in ") +
                                     oldQuoted + QStringLiteral(": ") + nameList(tables.mid(i)) +
                                     QStringLiteral("\r\n\r\nBoth databases are kept."));
                relistServer();
                return;
            }
        }

        try {
            // Reached only when every rename succeeded. A database with no tables skips the loop
            // and is dropped straight away.
            connection.execute(QStringLiteral("drop database if exists ") + oldQuoted);
        } catch (const db::DbError& e) {
            ui::prompter().error(kCantRename + QStringLiteral("\r\n\r\nEvery table was moved to ") +
                                 newQuoted + QStringLiteral(", but database ") + oldQuoted +
                                 QStringLiteral(" could not be dropped: ") + e.message());
            relistServer();
            return;
        }

        // The old node goes away, and relistServer brings in the node of the new database.
        tree::DisconnectDatabase(database);
        tree_.deleteNode(databaseNode);
        relistServer();
    } catch (const std::exception&) {
        // Catches any std::exception that the inner DbError handlers did not, including failures
        // of the use statement before the user is asked. This message carries no detail.
        ui::prompter().error(kCantRename);
    }
}

} // namespace admin
