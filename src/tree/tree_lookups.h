#pragma once

#include <QString>

namespace tree {

class ObjectTree;
class TreeNode;
class TDatabaseNode;

// Folder texts left out of a TreePath, whatever their level.
bool IsPathFolderText(const QString& text);

// The texts of the node and its ancestors up to the root, outermost first,
// each followed by ".".
QString NodePath(const TreeNode* node);
// The TreePath of a node named `name` created under `parent`.
QString MakeTreePath(const TreeNode* parent, const QString& name);
// The node reached from the root along a dotted path; count suffixes
// ("  (12)") are ignored on both sides. nullptr when the path can't be followed.
TreeNode* FindNodeByPath(const ObjectTree& tree, const QString& path);

// The nearest node, from `node` itself upwards, whose object has the class.
TreeNode* FindAncestorOfClass(TreeNode* node, const QString& className);
TreeNode* FindDatabaseNode(TreeNode* node);
TreeNode* FindServerNode(TreeNode* node);
bool HasChildWithText(const TreeNode* node, const QString& text);

// The image number the node's state calls for (the node's own for nodes
// whose image never changes).
int UpdateNodeImage(const TreeNode* node);
// A child database node of the server node has an open connection.
bool HasConnectedDatabase(const TreeNode* serverNode);

// Opens the database's connection when needed and sends `statement`; the
// affected-row count, or 0 without a word on any failure.
int ExecuteOnDatabase(TDatabaseNode* database, const QString& statement);
// Closes the database's connection; false when that failed.
bool DisconnectDatabase(TDatabaseNode* database);

} // namespace tree
