/*
 * Fills the object tree lazily and runs the tree's own commands. DoubleClick picks an action from
 * the node object's className(). A server is listed over the shared scratch connection. A database
 * opens its own connection and gets its tables, sql and reports folders. A tables folder is listed
 * with row counts, and an sql folder is read from the saved-SQL directory. Each node object's
 * InitDone flag stops a second fetch: the refresh commands clear it and list again. Window actions
 * go through the hooks, and a connection to the tree's deletion signal closes the windows of nodes
 * that are removed.
 */
#include "tree/navigator.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "db/quoting.h"
#include "db/waiting.h"
#include "store/options.h"
#include "store/table_activity.h"
#include "store/text_lines.h"
#include "tree/object_tree.h"
#include "tree/server_registry.h"
#include "tree/tree_lookups.h"
#include "ui/prompter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>

#include <optional>
#include <stdexcept>

namespace tree {

namespace {

// The server's "access denied to database" (ER_DBACCESS_DENIED_ERROR).
constexpr unsigned kDatabaseAccessDenied = 1044;

// Table node text is the name, two spaces and the count in parentheses: tableText("orders", "42")
// gives "orders  (42)", and an empty count gives "orders  ()".
const QString kCountOpen = QStringLiteral("  (");
const QString kShowAll = QStringLiteral("show all");
const QString kSqlSuffix = QStringLiteral(".sql");
// Divides a millisecond age to get days for the inactivity check.
constexpr double kMillisecondsPerDay = 24.0 * 60 * 60 * 1000;

QString tableText(const QString& name, const QString& count)
{
    return name + kCountOpen + count + QLatin1Char(')');
}

// The first column of the first row of "select COUNT(*) from <db>.<table>";
// empty when the statement failed.
QString countRows(db::Connection& connection, const QString& database, const QString& table)
{
    // The table is named with its database, so the count does not rely on the connection's current
    // database.
    const db::ResultSet rows =
        connection.query(QStringLiteral("select COUNT(*) from ") + db::qualifiedName(database, table));
    // An empty result or one with no columns yields an empty count, shown as "()".
    return rows.isEmpty() || rows.fieldCount() == 0 ? QString() : rows.text(0, 0);
}

QString useStatement(const db::Connection& connection)
{
    // Selects whatever database the connection itself is set to.
    return QStringLiteral("use ") + db::quoteIdentifier(connection.database());
}

// The lines of a saved-SQL file, read as the SQL editor reads it.
QStringList readLines(const QString& path)
{
    QString error;
    // The error text is folded into a std::runtime_error with the native path; DoubleClick shows
    // it, while ExpandDatabase reports only a general failure.
    std::optional<QStringList> lines = store::ReadTextLines(path, &error);
    if (!lines)
        throw std::runtime_error(
            QStringLiteral("Can't read \"%1\": %2").arg(QDir::toNativeSeparators(path), error).toStdString());
    return *std::move(lines);
}

// The saved SQL's name in a file called prefix + "." + name + ".sql"; empty
// when the file is not one of the folder's (another folder's, a ".deleted"
// copy, anything else).
QString savedSqlName(const QString& fileName, const QString& prefix)
{
    // With prefix "p", "p.monthly.sql" gives "monthly"; "p..sql" has no room for a name (6 <= 2 +
    // 4) and is skipped, as is "p.x.sql.deleted", which does not end in ".sql".
    const QString head = prefix + QLatin1Char('.');
    if (!fileName.startsWith(head) || !fileName.endsWith(kSqlSuffix) ||
        fileName.size() <= head.size() + kSqlSuffix.size())
        return {};
    return fileName.mid(head.size(), fileName.size() - head.size() - kSqlSuffix.size());
}

// The first table node of the folder whose table is `name`. Looked up by the
// node's table name rather than by path, so that names with a dot (of the
// table, its database or its server) are found too.
TreeNode* tableChild(TreeNode* tablesNode, const QString& name)
{
    // Linear scan returning the first match, so with duplicate names the earliest node in tree
    // order is found.
    for (int i = 0; i < tablesNode->childCount(); ++i) {
        auto* table = tablesNode->child(i)->objectAs<TTableNode>();
        if (table && table->Name == name)
            return tablesNode->child(i);
    }
    return nullptr;
}

} // namespace

TreeNavigator::TreeNavigator(ObjectTree& tree, db::Connection& scratch, store::TableActivity& activity,
                             Hooks hooks)
    : tree_(tree), scratch_(scratch), activity_(activity), hooks_(std::move(hooks))
{
    // The lambda captures this, so the connection must not outlive the navigator.
    deletion_ = QObject::connect(&tree_, &ObjectTree::nodeAboutToBeDeleted,
                                 [this](TreeNode* node) { nodeAboutToBeDeleted(node); });
}

TreeNavigator::~TreeNavigator()
{
    // Stops the tree from calling nodeAboutToBeDeleted on a navigator that no longer exists.
    QObject::disconnect(deletion_);
}

void TreeNavigator::expand(TreeNode* node)
{
    // An unset hook or a null node does nothing.
    if (hooks_.expand && node)
        hooks_.expand(node);
}

// ---- double-click -----------------------------------------------------------

void TreeNavigator::DoubleClick(TreeNode* selected)
{
    // The root carries no node object, so there is nothing to dispatch on.
    if (!selected || selected == tree_.root())
        return;
    // The current node is what the refresh commands work on, so it is set before any dispatch.
    tree_.setCurrentNode(selected);

    // Dispatch is by the class name string; a kind not listed here (fields, compared tables) does
    // nothing.
    const QString kind = selected->className();
    if (kind == QLatin1String("TServerNode")) {
        ExpandServer(selected);
    } else if (kind == QLatin1String("TDatabaseNode")) {
        ExpandDatabase(selected);
    } else if (kind == QLatin1String("TTablesNode")) {
        ListTables(selected);
    } else if (kind == QLatin1String("TSQLsNode")) {
        // Nobody else catches an unreadable file here: its own text is shown.
        try {
            // Only this folder kind is wrapped, because ListSqlFolder throws when a file can't be
            // read.
            ListSqlFolder(selected);
        } catch (const std::exception& e) {
            ui::prompter().error(QString::fromUtf8(e.what()));
        }
    } else if (kind == QLatin1String("TTableNode")) {
        if (hooks_.openTableWindow)
            hooks_.openTableWindow(selected);
    } else if (kind == QLatin1String("TSQLNode")) {
        if (hooks_.openSavedSql)
            hooks_.openSavedSql(selected);
    } else if (kind == QLatin1String("TReportsNode")) {
        if (hooks_.listReports)
            hooks_.listReports(selected);
    } else if (kind == QLatin1String("TReportNode")) {
        if (hooks_.openReportNode)
            hooks_.openReportNode(selected);
    } else if (kind == QLatin1String("TForceShow")) {
        // One-shot flag: the relisting ignores inactivity, and ListTables clears it when it
        // finishes.
        ForceShowAll = true;
        tree_.setCurrentNode(selected);
        // Finds the placeholder's tables folder from the current node, clears its InitDone and
        // lists it again; the placeholder itself is deleted during that listing.
        acRefreshTablesExecute();
    }
}

// ---- servers and databases ----------------------------------------------------

bool TreeNavigator::ExpandServer(TreeNode* serverNode)
{
    auto* server = serverNode ? serverNode->objectAs<TServerNode>() : nullptr;
    if (!server)
        return false;
    // Already listed: only shows the children, with no query.
    if (server->InitDone) {
        expand(serverNode);
        return true;
    }

    bool ok = true;
    try {
        // A false result means the password question was cancelled; no error is shown.
        if (!OpenScratchConnection(scratch_, *server)) {
            ok = false; // the password question was cancelled
        } else {
            const db::ResultSet rows = scratch_.select(QStringLiteral("show databases;"));
            const QString reached = scratch_.transportDescription();
            // An empty transport description is recorded as plain TCP.
            server->ReachedAs = reached.isEmpty() ? QStringLiteral("TCP") : reached;
            for (qsizetype r = 0; r < rows.rowCount(); ++r) {
                const QString name = rows.text(r, 0);
                // Databases already in the tree are skipped, so a refresh adds only new ones and
                // never removes nodes. After one add fails, `ok` stops any further adds.
                if (!HasChildWithText(serverNode, name) && ok)
                    ok = AddDatabaseNode(serverNode, name);
            }
        }
    } catch (const db::DbError& e) {
        // Catches errors from connecting as well as from the query.
        ui::prompter().error(QStringLiteral("ERROR!\r\n\r\nCan't connect to server!\r\n\r\n") + e.message());
        ok = false;
    }

    // Left false after an error or a cancel, so the next double-click tries again. The function
    // still returns true.
    server->InitDone = ok;
    expand(serverNode);
    return true;
}

bool TreeNavigator::AddDatabaseNode(TreeNode* serverNode, const QString& name)
{
    try {
        auto* server = serverNode ? serverNode->objectAs<TServerNode>() : nullptr;
        if (!server)
            return false;
        auto database = std::make_unique<TDatabaseNode>();
        database->Name = name;
        // Points the node's own connection at the server with this database before the node
        // exists, so a failure leaves the tree untouched.
        if (!ApplyServerLogin(*database->Database(), *server, name))
            return false;
        tree_.addNode(serverNode, name, std::move(database), 3);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TreeNavigator::ExpandDatabase(TreeNode* databaseNode)
{
    auto* database = databaseNode ? databaseNode->objectAs<TDatabaseNode>() : nullptr;
    if (!database)
        return false;

    // Only the first expansion connects and creates the folders; later ones just expand.
    if (!database->InitDone) {
        bool connected = true;
        try {
            TreeNode* serverNode = FindServerNode(databaseNode);
            auto* server = serverNode ? serverNode->objectAs<TServerNode>() : nullptr;
            // Without a server ancestor, the connection is opened with whatever settings it holds,
            // and the comma expression yields true. A false result from OpenServerConnection adds
            // no folders.
            connected = server ? OpenServerConnection(*database->Database(), *server)
                               : (database->Database()->open(), true);
        } catch (const db::DbError&) {
            ui::prompter().error(QStringLiteral("Can't connect to the database! [") + database->Name +
                                 QLatin1Char(']'));
            // Stays false so the next double-click retries the connection.
            database->InitDone = false;
            connected = false;
        }

        if (connected) {
            try {
                auto sqls = std::make_unique<TSQLsNode>();
                // TreePath must be set before ListSqlFolder runs, because ListSqlFolder uses it as
                // the file-name prefix.
                sqls->TreePath = MakeTreePath(databaseNode, QStringLiteral("sql"));
                auto reports = std::make_unique<TReportsNode>();
                reports->TreePath = MakeTreePath(databaseNode, QStringLiteral("reports"));

                // The folders appear in the order tables, sql, reports.
                tree_.addNode(databaseNode, QStringLiteral("tables"), std::make_unique<TTablesNode>());
                TreeNode* sqlNode = tree_.addNode(databaseNode, QStringLiteral("sql"), std::move(sqls));
                TreeNode* reportsNode =
                    tree_.addNode(databaseNode, QStringLiteral("reports"), std::move(reports));
                // A file that can't be read throws here. The message shown is the general one
                // below, and the folders already added stay while InitDone remains false.
                ListSqlFolder(sqlNode);
                if (hooks_.listReports)
                    hooks_.listReports(reportsNode);
                database->InitDone = true;
            } catch (const std::exception&) {
                ui::prompter().error(QStringLiteral("Can't create database objects!"));
                database->InitDone = false;
            }
        }
    }

    expand(databaseNode);
    tree_.refreshImages();
    // True only once the three folders were created.
    return database->InitDone;
}

// ---- tables ----------------------------------------------------------------------

bool TreeNavigator::ListTables(TreeNode* tablesNode)
{
    auto* folder = tablesNode ? tablesNode->objectAs<TTablesNode>() : nullptr;
    TreeNode* databaseNode = FindDatabaseNode(tablesNode);
    auto* database = databaseNode ? databaseNode->objectAs<TDatabaseNode>() : nullptr;
    // The folder must lie under a database node, whose connection is used.
    if (!folder || !database)
        return false;
    if (folder->InitDone) {
        expand(tablesNode);
        return true;
    }

    db::Connection& connection = *database->Database();
    db::ResultSet rows;
    try {
        // Selects the database on the node's own connection before "show tables", which lists the
        // current database.
        connection.execute(useStatement(connection));
        rows = connection.select(QStringLiteral("show tables;"));
    } catch (const db::DbError& e) {
        // What the tree showed stays: an empty list would say the database is empty.
        ui::prompter().error(QStringLiteral("Can't list the tables of [") + database->Name +
                             QStringLiteral("]!\r\n\r\n") + e.message());
        expand(tablesNode);
        return false;
    }
    // Counting every table may take long: Cancel leaves the rest uncounted.
    const db::LongOperation counting(QStringLiteral("Counting the rows of the tables of ") + database->Name);

    // The placeholder goes; the names of the nodes there were are kept, so
    // that those whose tables are gone (or now hidden) can be removed.
    // `shown` finds a listed table's node by its table name (the first node
    // of a name wins); a node found again is taken out of `gone`.
    QHash<QString, TreeNode*> shown;
    QStringList before;
    std::vector<TreeNode*> placeholders;
    for (int i = 0; i < tablesNode->childCount(); ++i) {
        TreeNode* child = tablesNode->child(i);
        // Placeholders are only collected here and deleted after the scan, so deleting them does
        // not shift the child indices being walked.
        if (child->objectAs<TForceShow>()) {
            placeholders.push_back(child);
        } else if (auto* table = child->objectAs<TTableNode>()) {
            before << table->Name;
            if (!shown.contains(table->Name))
                shown.insert(table->Name, child);
        }
    }
    QHash<QString, int> gone; // name -> how many of its nodes are still unaccounted for
    // Counts nodes per name. Take two "a" nodes and one "b" node, with a listing that returns only
    // "a": gone starts as {a:2, b:1} and the listing lowers it to {a:1, b:1}. Cleanup then deletes
    // one "a" node (the first that tableChild finds) and the "b" node, so one "a" node is left.
    for (const QString& name : std::as_const(before))
        ++gone[name];
    for (TreeNode* placeholder : placeholders)
        tree_.deleteNode(placeholder);

    std::unique_ptr<Progress> progress;
    // The progress runs from 1 to the number of listed tables.
    if (hooks_.startProgress)
        progress = hooks_.startProgress(QStringLiteral("Init tables..."), int(rows.rowCount()));

    // The folder path plus the table name is the activity key, the same key AddTableNode
    // registers.
    const QString folderPath = NodePath(tablesNode);
    bool hidden = false;
    bool ok = true;
    for (qsizetype r = 0; r < rows.rowCount(); ++r) {
        if (progress)
            progress->setPosition(int(r + 1));
        const QString name = rows.text(r, 0);
        const QString key = folderPath + name;

        // A hidden table is neither counted nor added. Its existing node is not taken out of
        // `gone`, so it is removed below.
        if (!ForceShowAll && IsTableInactive(key)) {
            hidden = true;
        } else if (TreeNode* node = shown.value(name)) {
            tree_.setCurrentNode(node);
            if (--gone[name] == 0)
                gone.remove(name);
            // After Cancel, existing nodes keep the count text they had.
            if (!counting.cancelled())
                ReloadTableCount(node);
        } else {
            const QString count =
                counting.cancelled() ? QString() : countRows(connection, database->Name, name);
            // After the first failed add, no more nodes are added and the folder stays not
            // initialised.
            if (ok)
                ok = AddTableNode(tablesNode, name, count);
        }
    }

    try {
        // The names left, in tree order, once for each node still unaccounted for.
        for (const QString& name : std::as_const(before)) {
            auto it = gone.find(name);
            if (it == gone.end())
                continue;
            if (--*it == 0)
                gone.erase(it);
            // Deleting a node fires nodeAboutToBeDeleted, which closes a window that shows it.
            if (TreeNode* node = tableChild(tablesNode, name))
                tree_.deleteNode(node);
        }
    } catch (const std::exception&) {
        // Nodes that could not be removed stay until the next listing.
    }

    // The "show all" placeholder goes at the end of the folder, and only when at least one table
    // was hidden.
    if (hidden) {
        auto placeholder = std::make_unique<TForceShow>();
        placeholder->Tip = QStringLiteral("Table");
        tree_.addNode(tablesNode, kShowAll, std::move(placeholder), 31);
    }

    progress.reset();
    // A failed add leaves InitDone false, so the next double-click lists again. The function still
    // returns true; only a failed listing returns false.
    folder->InitDone = ok;
    expand(tablesNode);
    ForceShowAll = false;
    tree_.refreshImages();
    return true;
}

bool TreeNavigator::AddTableNode(TreeNode* tablesNode, const QString& name, const QString& count)
{
    try {
        if (!tablesNode)
            return false;
        auto table = std::make_unique<TTableNode>();
        table->Name = name;
        table->TreePath = MakeTreePath(tablesNode, name);
        tree_.addNode(tablesNode, tableText(name, count), std::move(table), 2);
        // The first time a table is seen counts as its last show, so a new table becomes hidden
        // once the hide period passes without it being shown.
        activity_.addIfMissing(NodePath(tablesNode) + name, QDateTime::currentDateTime());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TreeNavigator::IsTableInactive(const QString& key) const
{
    const store::Options& options = store::options();
    // A HideInactive of zero turns hiding off.
    if (options.HideInactive == 0)
        return false;
    const std::optional<QDateTime> lastShow = activity_.lastShow(key);
    // A table with no recorded show is never hidden.
    if (!lastShow)
        return false;
    // A period of no days hides whatever was listed before, even a moment ago.
    if (options.HidePeriod <= 0)
        return true;
    // A last show 36 hours ago gives 1.5 days, which is hidden with HidePeriod 1 and shown with
    // HidePeriod 2. A last show in the future gives a negative age and is never hidden.
    const double days = double(lastShow->msecsTo(QDateTime::currentDateTime())) / kMillisecondsPerDay;
    return days > double(options.HidePeriod);
}

void TreeNavigator::ReloadTableCount(TreeNode* tableNode)
{
    auto* table = tableNode ? tableNode->objectAs<TTableNode>() : nullptr;
    TreeNode* databaseNode = FindDatabaseNode(tableNode);
    auto* database = databaseNode ? databaseNode->objectAs<TDatabaseNode>() : nullptr;
    if (!table || !database)
        return;
    db::Connection& connection = *database->Database();
    // Selects the database through the node before counting on the same connection.
    ExecuteOnDatabase(database, useStatement(connection));
    // When the count fails, the node text becomes "name  ()".
    tree_.setText(tableNode, tableText(table->Name, countRows(connection, database->Name, table->Name)));
}

// ---- saved SQL -----------------------------------------------------------------------

bool TreeNavigator::ListSqlFolder(TreeNode* sqlsNode)
{
    auto* folder = sqlsNode ? sqlsNode->objectAs<TSQLsNode>() : nullptr;
    if (!folder)
        return false;
    if (folder->InitDone) {
        expand(sqlsNode);
        return true;
    }

    const QDir dir(store::options().SQLFolder);
    // Name order, so the listing does not depend on how the file system
    // happens to keep its entries. No FIFOs or devices: reading one could block.
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    bool ok = true;
    for (const QString& file : files) {
        // Only files whose names start with this folder's TreePath and a dot belong to it.
        const QString name = savedSqlName(file, folder->TreePath);
        if (name.isEmpty())
            continue;
        // A read failure throws out of the loop, so later files are not listed and InitDone stays
        // false.
        const QStringList lines = readLines(dir.filePath(file));
        // After a failed add, files are still read but no longer added.
        if (ok)
            ok = AddSqlNode(sqlsNode, name, lines);
    }

    folder->InitDone = ok;
    // The folder is expanded only when the ExpandSql option is 1; otherwise it stays collapsed
    // after listing.
    if (store::options().ExpandSql == 1)
        expand(sqlsNode);
    return true;
}

bool TreeNavigator::AddSqlNode(TreeNode* sqlsNode, const QString& name, const QStringList& lines)
{
    try {
        if (!sqlsNode)
            return false;
        auto sql = std::make_unique<TSQLNode>();
        sql->Name = name;
        // Only the lines are stored; Sql is left as it was.
        sql->SqlList = lines;
        sql->TreePath = MakeTreePath(sqlsNode, name);
        tree_.addNode(sqlsNode, name, std::move(sql), 4);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- commands ---------------------------------------------------------------------------

void TreeNavigator::acRefreshTablesExecute()
{
    TreeNode* tablesNode = FindAncestorOfClass(tree_.currentNode(), QStringLiteral("TTablesNode"));
    auto* folder = tablesNode ? tablesNode->objectAs<TTablesNode>() : nullptr;
    if (!folder)
        return;
    // Forces a new listing. Existing nodes are kept and updated, and only vanished or hidden ones
    // are removed.
    folder->InitDone = false;
    ListTables(tablesNode);
}

void TreeNavigator::acRefreshDatabasesExecute()
{
    TreeNode* node = tree_.currentNode();
    auto* server = node ? node->objectAs<TServerNode>() : nullptr;
    if (!server)
        return;
    // Works only when the current node is a server. Databases already shown stay, and only new
    // ones are added.
    server->InitDone = false;
    ExpandServer(node);
}

void TreeNavigator::acDisconnectExecute()
{
    TreeNode* node = tree_.currentNode();
    if (!node)
        return;
    if (auto* server = node->objectAs<TServerNode>()) {
        // Databases are disconnected only for a server whose list has been fetched.
        if (server->InitDone) {
            for (int i = 0; i < node->childCount(); ++i)
                DisconnectDatabase(node->child(i)->objectAs<TDatabaseNode>());
        }
    } else if (auto* database = node->objectAs<TDatabaseNode>()) {
        DisconnectDatabase(database);
    }
    tree_.refreshImages();
}

void TreeNavigator::nodeAboutToBeDeleted(TreeNode* node)
{
    // Without a closeWindow hook, deletions are ignored.
    if (!node || !hooks_.closeWindow)
        return;
    if (auto* table = node->objectAs<TTableNode>()) {
        // Only a node whose window is marked as shown gets a close request.
        if (table->TableShown)
            hooks_.closeWindow(node, WindowKind::Table);
    } else if (auto* sql = node->objectAs<TSQLNode>()) {
        if (sql->SQLShown)
            hooks_.closeWindow(node, WindowKind::SavedSql);
    }
}

// ---- pick modes and the status bar -----------------------------------------------------------

void TreeNavigator::Click(TreeNode* selected)
{
    if (PickTableMode) {
        // Any click ends the pick, so clicking a node of the wrong kind, or empty space, cancels
        // it.
        PickTableMode = false;
        // A tables folder is also accepted as the second side of a comparison.
        if (selected && (selected->objectAs<TTableNode>() || selected->objectAs<TTablesNode>()) &&
            hooks_.compareTables)
            hooks_.compareTables(PickFirstNode, selected);
    }
    if (PickSqlMode) {
        PickSqlMode = false;
        if (selected && selected->objectAs<TSQLNode>() && hooks_.assignQuery)
            hooks_.assignQuery(PickReportNode, selected);
    }
}

TreeNavigator::Cursor TreeNavigator::CursorOver(const TreeNode* node) const
{
    // Empty space leaves the cursor as it is, even during a pick.
    if (!node)
        return Cursor::Unchanged;
    if (PickTableMode)
        return node->objectAs<TTableNode>() || node->objectAs<TTablesNode>() ? Cursor::PointingHand
                                                                             : Cursor::Arrow;
    if (PickSqlMode)
        return node->objectAs<TSQLNode>() ? Cursor::PointingHand : Cursor::Arrow;
    return Cursor::Unchanged;
}

QString TreeNavigator::StatusPath(const TreeNode* node)
{
    if (!node)
        return {};
    // Root > "local" > "shop" > "sql" > "monthly" gives "local.shop.sql.monthly": "sql" and
    // "reports" folders are kept. An ancestor whose text matches one of these words is dropped
    // wherever it sits in the path.
    static const QStringList leftOut = {ObjectTree::RootText, QStringLiteral("tables"),
                                        QStringLiteral("queries"), QStringLiteral("scripts")};
    QString path = node->text();
    for (const TreeNode* n = node->parent(); n; n = n->parent()) {
        if (!leftOut.contains(n->text()))
            path = n->text() + QLatin1Char('.') + path;
    }
    return path;
}

// ---- the scratch connection ----------------------------------------------------------------

bool OpenScratchConnection(db::Connection& scratch, TServerNode& server)
{
    // False here means the password question was cancelled; nothing has been opened.
    if (!ApplyServerLogin(scratch, server, QStringLiteral("mysql")))
        return false;
    // Closed so that the next open uses the settings just applied.
    scratch.close();
    try {
        return OpenServerConnection(scratch, server);
    } catch (const db::DbError& e) {
        // Any other error goes to the caller; ExpandServer reports it as a failed connection.
        if (e.code() != kDatabaseAccessDenied)
            throw;
        // Today's servers refuse "mysql" to a login without rights on it;
        // the connection needs no default database for what it is used for.
        scratch.setDatabase(QString());
        // An error on this second attempt also goes to the caller.
        return OpenServerConnection(scratch, server);
    }
}

} // namespace tree
