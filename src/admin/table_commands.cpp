/*
 * Carries out the table commands of the tree's context menu on the table or folder under the
 * current node. Drop, empty, rename and change engine send a statement through the database node's
 * connection. The three checks open a read-only result window on a "check table" statement, and
 * copy and paste move a table into another tables folder. Copy and paste share copied_ and
 * copiedFlag_, which are kept apart so a copied node that left the tree can be told from nothing
 * copied. Destructive commands ask first only when confirmation mode is on.
 */
#include "admin/table_commands.h"

#include "admin/table_paste.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "db/quoting.h"
#include "store/options.h"
#include "tables/table_openers.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "tree/server_registry.h"
#include "tree/tree_lookups.h"
#include "ui/prompter.h"

#include <exception>
#include <memory>
#include <optional>

namespace admin {

namespace {

using tree::TreeNode;

// Only the option value 1 turns confirmations on; any other value lets the commands go ahead
// without asking.
bool confirmationOn()
{
    return store::options().Idiotic == 1;
}

// Asks `question` when confirmation mode is on; false when the user said No.
bool confirmed(const QString& question)
{
    return !confirmationOn() || ui::prompter().askYesNo(question) == ui::YesNo::Yes;
}

// A DbError contributes its own message; any other exception contributes its what() text, decoded
// in the local 8-bit encoding.
QString errorText(const std::exception& e)
{
    if (const auto* dbError = dynamic_cast<const db::DbError*>(&e))
        return QStringLiteral("ERROR!\r\n\r\n") + dbError->message();
    return QStringLiteral("ERROR!\r\n\r\n") + QString::fromLocal8Bit(e.what());
}

// The table node under the current node with its database; both null when
// the current node is no table.
struct TableContext
{
    // All three are set together or all stay null, so callers test only table.
    TreeNode* node = nullptr;
    tree::TTableNode* table = nullptr;
    tree::TDatabaseNode* database = nullptr;
};

TableContext currentTable(const tree::ObjectTree& tree)
{
    TreeNode* node = tree.currentNode();
    auto* table = node ? node->objectAs<tree::TTableNode>() : nullptr;
    TreeNode* databaseNode = table ? tree::FindDatabaseNode(node) : nullptr;
    auto* database = databaseNode ? databaseNode->objectAs<tree::TDatabaseNode>() : nullptr;
    // The context is also empty when the table has no database ancestor or that database has no
    // connection.
    if (!database || !database->Database())
        return {};
    return {node, table, database};
}

QString useStatement(const tree::TDatabaseNode& database)
{
    return QStringLiteral("use ") + db::quoteIdentifier(database.Name);
}

// The table as a statement names it: with its database, since a script in an
// SQL window may have made another one current on the node's connection.
QString tableReference(const TableContext& t)
{
    return db::qualifiedName(t.database->Name, t.table->Name);
}

} // namespace

TableCommands::TableCommands(tree::ObjectTree& tree, tree::TreeNavigator& navigator,
                             tables::TableWindowServices services)
    : tree_(tree), navigator_(navigator), services_(std::move(services))
{
    // Deleting the copied node clears copied_ but leaves copiedFlag_ set, so a later paste warns
    // instead of using a destroyed node.
    copiedWatch_ = QObject::connect(&tree_, &tree::ObjectTree::nodeAboutToBeDeleted, &tree_,
                                    [this](TreeNode* node) {
                                        if (node == copied_)
                                            copied_ = nullptr;
                                    });
}

TableCommands::~TableCommands()
{
    // The lambda captures this, so the watch ends here; a later deletion in the tree then no
    // longer reaches these commands.
    QObject::disconnect(copiedWatch_);
}

bool TableCommands::IsLegalTableName(const QString& name)
{
    // Refuses the empty name and any name holding one of these characters: "orders" passes, while
    // "my%table" or "a/b" does not.
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|%");
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        if (forbidden.contains(c))
            return false;
    }
    return true;
}

void TableCommands::acDropTableExecute()
{
    const TableContext t = currentTable(tree_);
    if (!t.table)
        return;
    if (!confirmed(QStringLiteral("You are going to drop the table! Are you sure?")))
        return;
    // The parent is taken before the drop because the folder is marked not initialised and listed
    // again whether or not the statement threw.
    TreeNode* tablesNode = t.node->parent();
    try {
        tree::ExecuteOnDatabase(t.database, QStringLiteral("drop table if exists ") + tableReference(t));
    } catch (const std::exception& e) {
        ui::prompter().error(errorText(e));
    }
    if (auto* folder = tablesNode ? tablesNode->objectAs<tree::TTablesNode>() : nullptr) {
        folder->InitDone = false;
        navigator_.ListTables(tablesNode);
    }
}

void TableCommands::acEmptyTableExecute()
{
    const TableContext t = currentTable(tree_);
    if (!t.table)
        return;
    if (!confirmed(QStringLiteral("You are going to empty the table! Are you sure?")))
        return;
    try {
        tree::ExecuteOnDatabase(t.database, QStringLiteral("delete from ") + tableReference(t));
        // The count is reloaded only when the delete did not throw.
        navigator_.ReloadTableCount(t.node);
    } catch (const std::exception& e) {
        ui::prompter().error(errorText(e));
    }
}

void TableCommands::acRenameTableExecute()
{
    const TableContext t = currentTable(tree_);
    if (!t.table)
        return;
    try {
        // The use statement goes first: when it throws, the name is never asked for and the rename
        // message is shown.
        tree::ExecuteOnDatabase(t.database, useStatement(*t.database));
        const std::optional<QString> name =
            ui::prompter().textInput(QStringLiteral("Input new name"), t.table->Name);
        // Cancelling the input leaves the table as it is.
        if (!name)
            return;
        if (!IsLegalTableName(*name)) {
            ui::prompter().error(QStringLiteral("Empty name or illegal character in the name!!"));
            return;
        }
        TreeNode* tablesNode = t.node->parent();
        // Both names are qualified with the node's database, so the table stays in that database
        // under the new name.
        tree::ExecuteOnDatabase(t.database, QStringLiteral("rename table ") + tableReference(t) +
                                                QStringLiteral(" to ") +
                                                db::qualifiedName(t.database->Name, *name));
        if (auto* folder = tablesNode ? tablesNode->objectAs<tree::TTablesNode>() : nullptr) {
            folder->InitDone = false;
            navigator_.ListTables(tablesNode);
        }
    } catch (const std::exception&) {
        ui::prompter().error(QStringLiteral("Can't rename table!"));
    }
}

void TableCommands::acChangeTableTypeExecute(const QString& engine)
{
    // An empty engine name is ignored before any node is looked at.
    if (engine.isEmpty())
        return;
    const TableContext t = currentTable(tree_);
    if (!t.table)
        return;
    try {
        tree::ExecuteOnDatabase(t.database, useStatement(*t.database));
        // Sent strictly: a server that does not know the engine (today's
        // servers have no ISAM or BDB) must not look like a success.
        t.database->Database()->execute(QStringLiteral("alter table ") + tableReference(t) +
                                        QStringLiteral(" ENGINE = ") + engine);
    } catch (const std::exception&) {
        ui::prompter().error(QStringLiteral("Can't change table type!"));
    }
}

void TableCommands::acCheckTableExecute()
{
    const TableContext t = currentTable(tree_);
    if (!t.table)
        return;
    tables::ResultWindowSpec spec;
    spec.caption = QStringLiteral("Check table - ") + t.table->TreePath;
    // Runs on the node's own connection; the server-wide check instead hands over a connection of
    // its own through listing.
    spec.connection = t.database->Database();
    spec.statement = QStringLiteral("check table ") + tableReference(t);
    spec.systemCheck = true;
    spec.fitAndReadOnly = true;
    spec.failureMessage = QStringLiteral("Can't check table!");
    tables::OpenResultWindow(services_, std::move(spec));
}

void TableCommands::acCheckTablesExecute()
{
    TreeNode* node = tree_.currentNode();
    if (!node || !node->objectAs<tree::TTablesNode>())
        return;
    TreeNode* databaseNode = tree::FindDatabaseNode(node);
    TreeNode* serverNode = tree::FindServerNode(node);
    auto* database = databaseNode ? databaseNode->objectAs<tree::TDatabaseNode>() : nullptr;
    auto* server = serverNode ? serverNode->objectAs<tree::TServerNode>() : nullptr;
    if (!database || !database->Database() || !server)
        return;
    if (!confirmed(QStringLiteral("You are going to check all tables in database!\r\n\r\nAre you sure?")))
        return;

    // Uses the tables as the server lists them, not the tree's nodes. For example, database shop
    // with tables a and b gives "check table" followed by a and b, each qualified with shop and
    // joined by ", ".
    const db::ResultSet rows = database->Database()->query(QStringLiteral("show tables from ") +
                                                           db::quoteIdentifier(database->Name));
    QStringList entries;
    for (qsizetype r = 0; r < rows.rowCount(); ++r)
        entries << db::qualifiedName(database->Name, rows.text(r, 0));

    tables::ResultWindowSpec spec;
    spec.caption = QStringLiteral("Check tables - ") + server->HostName + '.' + database->Name;
    spec.connection = database->Database();
    spec.statement = QStringLiteral("check table ") + entries.join(QStringLiteral(", "));
    spec.systemCheck = true;
    spec.fitAndReadOnly = true;
    spec.failureMessage = QStringLiteral("Can't check tables!");
    tables::OpenResultWindow(services_, std::move(spec));
}

void TableCommands::acCheckTablesAllExecute()
{
    TreeNode* node = tree_.currentNode();
    auto* server = node ? node->objectAs<tree::TServerNode>() : nullptr;
    if (!server)
        return;
    if (!confirmed(QStringLiteral("You are going to check ALL tables on server [") + server->HostName +
                   QStringLiteral("]!") + QStringLiteral("\r\n\r\n") + QStringLiteral("Are you sure?")))
        return;

    try {
        // The command's own connection; the check window keeps it. The login
        // is the server's, with its password asked for when none is known.
        auto serverConnection = std::make_unique<tree::TDatabaseNode>();
        serverConnection->Name = QStringLiteral("mysql");
        db::Connection& own = *serverConnection->Database();
        try {
            // The window's connection logs in to the mysql database; a cancelled login or password
            // question ends the command without a window.
            if (!tree::ApplyServerLogin(own, *server, QStringLiteral("mysql")) ||
                !tree::OpenServerConnection(own, *server))
                return;
        } catch (const std::exception&) {
            ui::prompter().error(QStringLiteral("Can't connect to server!"));
            return;
        }

        db::Connection ownScratch;
        // Each database's tables are listed on a scratch connection: the services' one when given,
        // otherwise a local one that ends with this block.
        db::Connection& scratch = services_.scratch ? *services_.scratch : ownScratch;
        QString statement = QStringLiteral("check table ");
        const db::ResultSet databases = own.query(QStringLiteral("show databases"));
        for (qsizetype d = 0; d < databases.rowCount(); ++d) {
            const QString databaseName = databases.text(d, 0);
            try {
                // For each database the login is set to it, and the connection is closed and
                // opened again so that the plain "show tables" lists that database's tables. A
                // connect failure skips that database with a message, while a cancel ends the
                // whole command.
                if (!tree::ApplyServerLogin(scratch, *server, databaseName))
                    return;
                scratch.close();
                if (!tree::OpenServerConnection(scratch, *server))
                    return;
            } catch (const std::exception&) {
                ui::prompter().error(QStringLiteral("Can't connect to server!"));
                continue;
            }
            const db::ResultSet tableRows = scratch.query(QStringLiteral("show tables"));
            for (qsizetype r = 0; r < tableRows.rowCount(); ++r)
                statement += db::qualifiedName(databaseName, tableRows.text(r, 0)) + QStringLiteral(", ");
        }
        // Removes the ", " after the last table.
        statement.chop(2);

        tables::ResultWindowSpec spec;
        spec.caption = QStringLiteral("Check tables - ") + server->HostName;
        // The window keeps the server connection opened above.
        spec.listing = std::move(serverConnection);
        spec.statement = statement;
        spec.systemCheck = true;
        spec.fitAndReadOnly = true;
        spec.failureMessage = QStringLiteral("Can't check tables!");
        tables::OpenResultWindow(services_, std::move(spec));
    } catch (const std::exception&) {
        ui::prompter().error(QStringLiteral("Can't connect to server!"));
    }
}

void TableCommands::acCopyExecute()
{
    TreeNode* node = tree_.currentNode();
    if (!node || !node->objectAs<tree::TTableNode>())
        return;
    // Only table nodes can be copied; a second copy replaces the first.
    copiedFlag_ = true;
    copied_ = node;
}

void TableCommands::emptyClipboard()
{
    // After this, both paste commands do nothing and show no warning.
    copiedFlag_ = false;
    copied_ = nullptr;
}

void TableCommands::acPasteExecute()
{
    paste(true);
}

void TableCommands::acPasteStructureExecute()
{
    paste(false);
}

void TableCommands::paste(bool withRows)
{
    TreeNode* folder = tree_.currentNode();
    // Nothing happens without a prior copy or when the current node is not a tables folder.
    if (!copiedFlag_ || !folder || !folder->objectAs<tree::TTablesNode>())
        return;
    if (!copied_) {
        ui::prompter().warning(QStringLiteral("The copied table is no longer in the tree (it was dropped, "
                                              "or its folder was listed again). Copy it again to paste it."));
        return;
    }
    // copied_ is not cleared here, so the same table can be pasted into further folders.
    PasteTable(copied_, folder, withRows ? PasteMode::Rows : PasteMode::Structure, navigator_);
}

} // namespace admin
