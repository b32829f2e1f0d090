#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tree {
class ObjectTree;
class TreeNavigator;
class TreeNode;
class TSQLNode;
class TSQLsNode;
} // namespace tree

namespace sql {

// What Save reads and changes of an SQL window.
struct SaveTarget
{
    tree::TSQLsNode* folder = nullptr;  // the "sql" folder object the window saves into
    tree::TSQLNode* sql = nullptr;      // the saved SQL the window edits (its own while never saved)
    tree::TreeNode* treeNode = nullptr; // the saved-SQL node of the window; none while never saved
};

// What became of the window after a save.
struct SaveOutcome
{
    QString caption;                    // the folder prefix followed by the name
    tree::TSQLNode* sql = nullptr;      // from now on the window's SQL object
    tree::TreeNode* treeNode = nullptr; // from now on the window's node
};

// Save SQL: asks for the name ("sqlname" for an SQL never saved), writes the
// lines to the SQL folder, keeps the file of a previous name as ".deleted",
// and updates the saved-SQL node of that name in the tree or adds one. Every
// question and message goes through ui::prompter().
class SqlSaver
{
public:
    SqlSaver(tree::ObjectTree& tree, tree::TreeNavigator& navigator);

    // Nothing when nothing was saved (cancelled, refused or failed).
    std::optional<SaveOutcome> Save(const SaveTarget& target, const QStringList& lines);

private:
    tree::TreeNode* folderNode(const tree::TSQLsNode* folder) const;

    tree::ObjectTree& tree_;
    tree::TreeNavigator& navigator_;
};

} // namespace sql
