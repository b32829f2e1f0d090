#pragma once

#include "admin/compare_window.h"

#include <QMetaObject>
#include <QString>

#include <functional>

class QWidget;

namespace tree {
class ObjectTree;
class TreeNavigator;
class TreeNode;
} // namespace tree

namespace admin {

// The structure commands of the tree's context menu: Extract structure (one
// table's CREATE TABLE text) and Extract structures (every table of a
// database as one script) put the text into a new SQL window; Compare table
// and Compare tables pick two tables or two databases and show their
// definitions side by side, line by line. Each acts on the tree's current
// node and does nothing on a node of another kind.
class StructureCommands
{
public:
    // Opens an SQL window on the database node's connection that saves into
    // `sqlFolder` (the database's "sql" folder node), with `caption` and
    // `text`, and does not run the text.
    using OpenSqlText = std::function<void(tree::TreeNode* databaseNode, tree::TreeNode* sqlFolder,
                                           const QString& caption, const QString& text)>;

    // `dialogParent` is the parent of the modal comparison window.
    StructureCommands(tree::ObjectTree& tree, tree::TreeNavigator& navigator, OpenSqlText openSqlText,
                      QWidget* dialogParent = nullptr);
    ~StructureCommands();
    StructureCommands(const StructureCommands&) = delete;
    StructureCommands& operator=(const StructureCommands&) = delete;

    // Table node.
    void acExtractStructureExecute();
    // "tables" folder node.
    void acExtractStructuresExecute();
    // Table or "tables" folder node: the next click on the tree picks the
    // node to compare it with.
    void acCompareTableExecute();
    // Compares two table nodes, or two "tables" folder nodes, in a modal
    // window; nodes of different kinds get a message instead.
    void compareTables(tree::TreeNode* first, tree::TreeNode* second);

    // The tables and definition lines below a table node (that table) or a
    // "tables" folder node (every table of its database, as the server lists
    // them), not yet matched.
    static ComparedSide ReadComparedSide(tree::TreeNode* node);
    // The path of a compared node down to its database.
    static QString CompareLabel(const tree::TreeNode* node);

private:
    tree::ObjectTree& tree_;
    tree::TreeNavigator& navigator_;
    OpenSqlText openSqlText_;
    QWidget* dialogParent_;
    QMetaObject::Connection pickWatch_;
};

} // namespace admin
