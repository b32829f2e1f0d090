/*
 * Builds the structure commands on the object tree. Extraction reads CREATE TABLE text through the
 * database node's connection and hands it, with the database's "sql" folder, to the OpenSqlText
 * callback. Comparison takes two steps: acCompareTableExecute stores the first node on the
 * navigator in pick mode, and compareTables later reads both sides, matches them and shows the
 * modal window. The navigator's PickFirstNode is shared with the tree, so the constructor watches
 * node deletion and the destructor ends that watch.
 */
#include "admin/structure_commands.h"

#include "admin/table_definition.h"
#include "db/connection.h"
#include "db/quoting.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "tree/tree_lookups.h"
#include "ui/prompter.h"

namespace admin {

namespace {

using tree::TDatabaseNode;
using tree::TreeNode;

// Null unless the node has a database ancestor whose object has a connection, so callers can query
// through Database() without further checks.
TDatabaseNode* databaseAbove(TreeNode* node)
{
    TreeNode* databaseNode = node ? tree::FindDatabaseNode(node) : nullptr;
    auto* database = databaseNode ? databaseNode->objectAs<TDatabaseNode>() : nullptr;
    return database && database->Database() ? database : nullptr;
}

// The database's "sql" folder: the node after its "tables" folder.
TreeNode* sqlFolderAfter(TreeNode* tablesFolder)
{
    TreeNode* databaseNode = tablesFolder ? tablesFolder->parent() : nullptr;
    const int next = tablesFolder ? tablesFolder->row() + 1 : 0;
    // For example, a tables folder at row 0 of a database with two children gives next = 1, and
    // that child counts only when it is an "sql" folder; a tables folder in the last row gives
    // none.
    if (!databaseNode || next >= databaseNode->childCount())
        return nullptr;
    TreeNode* folder = databaseNode->child(next);
    return folder->objectAs<tree::TSQLsNode>() ? folder : nullptr;
}

bool isComparable(const TreeNode* node)
{
    return node && (node->objectAs<tree::TTableNode>() || node->objectAs<tree::TTablesNode>());
}

// The table names of the database as "show tables" lists them; none when
// the list can't be read. Named, since a script may have made another
// database current on the node's connection.
QStringList listedTables(TDatabaseNode& database)
{
    const db::ResultSet rows =
        database.Database()->query(QStringLiteral("show tables from ") + db::quoteIdentifier(database.Name));
    QStringList names;
    for (qsizetype r = 0; r < rows.rowCount(); ++r)
        names << rows.text(r, 0);
    return names;
}

} // namespace

StructureCommands::StructureCommands(tree::ObjectTree& tree, tree::TreeNavigator& navigator,
                                     OpenSqlText openSqlText, QWidget* dialogParent)
    : tree_(tree), navigator_(navigator), openSqlText_(std::move(openSqlText)), dialogParent_(dialogParent)
{
    // A first node deleted before the second is picked ends the comparison
    // without one.
    pickWatch_ = QObject::connect(&tree_, &tree::ObjectTree::nodeAboutToBeDeleted, [this](TreeNode* node) {
        if (navigator_.PickFirstNode == node)
            navigator_.PickFirstNode = nullptr;
    });
}

StructureCommands::~StructureCommands()
{
    // The lambda captures this and has no context object, so without this disconnect a deletion
    // after the commands are gone would run on a destroyed object.
    QObject::disconnect(pickWatch_);
}

void StructureCommands::acExtractStructureExecute()
{
    TreeNode* node = tree_.currentNode();
    auto* table = node ? node->objectAs<tree::TTableNode>() : nullptr;
    TDatabaseNode* database = databaseAbove(node);
    if (!table || !database)
        return;
    TreeNode* sqlFolder = sqlFolderAfter(tree::FindAncestorOfClass(node, QStringLiteral("TTablesNode")));
    if (!sqlFolder)
        return;
    // The new window's caption is the table's TreePath.
    const QString definition = ReadTableDefinition(*database, table->Name);
    if (openSqlText_)
        openSqlText_(tree::FindDatabaseNode(node), sqlFolder, table->TreePath, definition);
}

void StructureCommands::acExtractStructuresExecute()
{
    TreeNode* folder = tree_.currentNode();
    TDatabaseNode* database = databaseAbove(folder);
    TreeNode* sqlFolder = sqlFolderAfter(folder);
    if (!folder || !folder->objectAs<tree::TTablesNode>() || !database || !sqlFolder)
        return;
    QString script;
    {
        // Held only while the definitions are read; the block ends it before the window opens.
        const UnquotedDefinitions unquoted(*database);
        for (const QString& table : listedTables(*database)) {
            const QString definition = ShowCreateTable(*database, table);
            // Tables whose definition comes back empty are left out of the script.
            if (!definition.isEmpty())
                script += definition + QStringLiteral(";\r\n\r\n\r\n");
        }
    }
    if (openSqlText_)
        openSqlText_(tree::FindDatabaseNode(folder), sqlFolder, tree::NodePath(sqlFolder), script);
}

void StructureCommands::acCompareTableExecute()
{
    TreeNode* node = tree_.currentNode();
    if (!isComparable(node))
        return;
    navigator_.PickTableMode = true;
    navigator_.PickFirstNode = node;
}

void StructureCommands::compareTables(TreeNode* first, TreeNode* second)
{
    if (!first || !second)
        return;
    // A table against a tables folder gets the message. Two nodes of the same other class, such as
    // two servers, pass this test and end silently below.
    if (first->className() != second->className()) {
        ui::prompter().error(QStringLiteral("Can't compare apples and krushkas!!"));
        return;
    }
    if (!isComparable(first))
        return;
    ComparedSide left = ReadComparedSide(first);
    ComparedSide right = ReadComparedSide(second);
    MatchSides(left, right);
    TfrmCompare window(dialogParent_);
    window.ShowComparison(CompareLabel(first), left, CompareLabel(second), right);
    window.exec();
}

ComparedSide StructureCommands::ReadComparedSide(TreeNode* node)
{
    TDatabaseNode* database = databaseAbove(node);
    // A node with no database or no connection above it gives an empty side.
    if (!database)
        return {};
    QStringList tables;
    if (auto* table = node->objectAs<tree::TTableNode>()) {
        tables << table->Name;
    } else if (node->objectAs<tree::TTablesNode>()) {
        // The folder's database is made current on its connection before its tables are listed.
        tree::ExecuteOnDatabase(database, QStringLiteral("use ") + db::quoteIdentifier(database->Name));
        tables = listedTables(*database);
    }
    ComparedSide side;
    for (const QString& table : tables)
        side.push_back(MakeComparedTable(table, ReadTableDefinition(*database, table)));
    return side;
}

QString StructureCommands::CompareLabel(const TreeNode* node)
{
    QString path = tree::NodePath(node);
    // For example, "local.shop.tables.orders" becomes "local.shop". A tables folder's own path
    // ends in ".tables" with no trailing dot, so it is kept whole.
    const qsizetype cut = path.indexOf(QStringLiteral(".tables."));
    if (cut >= 0)
        path.truncate(cut);
    return path;
}

} // namespace admin
