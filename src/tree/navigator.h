#pragma once

#include "tree/node_windows.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace db {
class Connection;
}
namespace store {
class TableActivity;
}

namespace tree {

class ObjectTree;
class TreeNode;
class TServerNode;

// A progress window for long listings; the caller frees it at the end.
class Progress
{
public:
    virtual ~Progress() = default;
    virtual void setPosition(int position) = 0;
};

// Lists the tree lazily and carries out the tree's own commands: expanding a
// server (its databases), a database (its three folders), the "tables" folder
// (tables with row counts, inactive ones hidden behind "show all") and the
// "sql" folder (saved SQL files), the double-click dispatch, Refresh tables,
// Refresh databases, Disconnect, the two pick modes and closing the windows of
// deleted nodes. What it needs of the window around it comes through Hooks;
// unset hooks do nothing.
class TreeNavigator
{
public:
    struct Hooks
    {
        std::function<void(TreeNode*)> expand; // show the node's children in the view
        // Closes the window that shows a node being deleted.
        CloseNodeWindow closeWindow;
        std::function<std::unique_ptr<Progress>(const QString& caption, int maximum)> startProgress;
        // Windows and commands of other subsystems, registered as they are built.
        std::function<void(TreeNode* table)> openTableWindow;
        std::function<void(TreeNode* sql)> openSavedSql;
        std::function<void(TreeNode* reports)> listReports;
        std::function<void(TreeNode* report)> openReportNode;
        std::function<void(TreeNode* first, TreeNode* second)> compareTables;
        std::function<void(TreeNode* report, TreeNode* sql)> assignQuery;
    };

    TreeNavigator(ObjectTree& tree, db::Connection& scratch, store::TableActivity& activity,
                  Hooks hooks = {});
    ~TreeNavigator();

    Hooks& hooks() { return hooks_; }

    // State of the tree's commands.
    bool ForceShowAll = false;
    bool PickTableMode = false;
    TreeNode* PickFirstNode = nullptr; // the first table of a comparison
    bool PickSqlMode = false;
    TreeNode* PickReportNode = nullptr; // the report a query is being assigned to
    bool DragFlag = false;

    // Double-click on `selected` (nullptr: nothing selected).
    void DoubleClick(TreeNode* selected);
    bool ExpandServer(TreeNode* serverNode);
    bool AddDatabaseNode(TreeNode* serverNode, const QString& name);
    bool ExpandDatabase(TreeNode* databaseNode);
    bool ListTables(TreeNode* tablesNode);
    bool AddTableNode(TreeNode* tablesNode, const QString& name, const QString& count);
    bool IsTableInactive(const QString& key) const;
    // Throws std::runtime_error with the reason when a saved-SQL file can't be read.
    bool ListSqlFolder(TreeNode* sqlsNode);
    bool AddSqlNode(TreeNode* sqlsNode, const QString& name, const QStringList& lines);
    // Counts the table's rows again and shows the count in its node text.
    void ReloadTableCount(TreeNode* tableNode);

    // Commands on the tree's current node.
    void acRefreshTablesExecute();
    void acRefreshDatabasesExecute();
    void acDisconnectExecute();

    // A single click completes a pending pick (comparison or query assignment).
    void Click(TreeNode* selected);
    enum class Cursor
    {
        Unchanged,
        Arrow,
        PointingHand
    };
    // The cursor over `node` (nullptr: empty space) in the current pick mode.
    Cursor CursorOver(const TreeNode* node) const;

    // The selected node's path for the status bar: ancestors' texts and its
    // own, leaving out "Ostrel", "tables", "queries" and "scripts".
    static QString StatusPath(const TreeNode* node);

private:
    void nodeAboutToBeDeleted(TreeNode* node);
    void expand(TreeNode* node);

    ObjectTree& tree_;
    db::Connection& scratch_;
    store::TableActivity& activity_;
    Hooks hooks_;
    QMetaObject::Connection deletion_;
};

// Points the scratch connection at the server (database "mysql") and opens it
// again. A login that may not use "mysql" gets the connection without a
// default database instead. Throws db::DbError when the server can't be
// reached or refuses the login; false when the user cancelled the password.
bool OpenScratchConnection(db::Connection& scratch, TServerNode& server);

} // namespace tree
