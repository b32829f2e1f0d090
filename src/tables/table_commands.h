#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace db {
class Connection;
}

namespace tree {
class TDatabaseNode;
class TServerNode;
class TreeNode;
} // namespace tree

// The table window's rules and commands that need no window: node texts and
// keys, the filter file, the check-result marking, Kill process and Repair.
namespace tables {

// A table node's text: the name, two blanks and the count in parentheses.
QString TableNodeText(const QString& name, qsizetype count);

// The table's key in the table-activity store: NodePath of the "tables"
// folder followed by the bare table name.
QString TableActivityKey(const tree::TreeNode* tablesFolder, const QString& name);

// Where a window keeps its grid filter across a reload: the Layouts folder,
// the caption and ".filter". A caption's '/' can't be part of a file name
// and becomes '_'.
QString FilterFilePath(const QString& caption);

// A check result row whose message (its fourth field) reports a problem.
// The comparison is exact.
bool IsCheckProblem(const QString& message);
constexpr int CheckMessageColumn = 3;

// "repair table " and the checked tables, each as a quoted name, joined by
// ", ". A check result names a table as database.table; the part before the
// first dot is the database. A table named twice is named once. Empty when
// `tables` is.
QString RepairStatement(const QStringList& tables);

// The repair window's caption: "Repair " and the check window's caption
// without its first 6 characters ("Check tables - srv.shop" gives
// "Repair tables - srv.shop").
QString RepairCaption(const QString& checkCaption);

// Kill process: asks first when Idiotic is on, points the scratch connection
// at the server of `node` (FindServerNode; the process list's own server) and
// sends "kill <id>" on it, and reports the outcome. False when the user said
// No (nothing was sent); the caller reloads the list otherwise.
bool KillProcess(tree::TreeNode* node, db::Connection& scratch, qint64 id);

// Repair: the statement for the selected check rows, after the question
// Idiotic asks for. nullopt when nothing is to be repaired or the user said No.
std::optional<QString> PrepareRepair(const QStringList& selectedTables);

// A listing connection: a database node object of its own, not in the tree,
// named "mysql", on `server` with the database "mysql". Opens it. Shows
// "Can't connect to server!" and returns nullptr when it can't be set up or
// opened.
std::unique_ptr<tree::TDatabaseNode> OpenListingConnection(tree::TServerNode& server);

} // namespace tables
