#pragma once

#include "tree/node_windows.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tree {
class ObjectTree;
class TreeNavigator;
} // namespace tree

namespace admin {

// The files the undelete dialog offers for the "sql" folder whose TreePath is
// `folderTreePath`: first the folder's own deleted SQL (folder TreePath + "."
// ... ".sql.deleted"), then every other file of the SQL folder whose name
// holds ".sql." or ends in ".sql". Names without the folder, each group in
// name order; regular files only.
QStringList RestorableSqlFiles(const QString& sqlFolder, const QString& folderTreePath);

// How one offered file comes back into a folder.
struct SqlRestore
{
    bool deleted = false; // a ".deleted" file, moved; any other file is copied
    QString target;       // the file name in the folder: folder TreePath + "." + name + ...
    QString name;         // the saved SQL's name
};

// The restore of the file `fileName` into the folder whose TreePath is given;
// nothing when the name holds no ".sql." or no SQL name after it.
std::optional<SqlRestore> PlanSqlRestore(const QString& fileName, const QString& folderTreePath);

// The saved-SQL commands of the tree's context menu: delete a saved SQL (its
// file is kept under the name + ".deleted") and bring deleted or other
// folders' SQL files back into a "sql" folder. Both act on the tree's current
// node and do nothing on a node of another kind; messages go through
// ui::prompter().
class SavedSqlCommands
{
public:
    // `closeNodeWindow` closes the open SQL editor window of a deleted SQL.
    SavedSqlCommands(tree::ObjectTree& tree, tree::TreeNavigator& navigator,
                     tree::CloseNodeWindow closeNodeWindow);

    // Saved-SQL node.
    void acDeleteSqlExecute();
    // "sql" folder node: shows the undelete dialog and restores the chosen files.
    void acUndeleteSQLExecute();

private:
    tree::ObjectTree& tree_;
    tree::TreeNavigator& navigator_;
    tree::CloseNodeWindow closeNodeWindow_;
};

} // namespace admin
