#pragma once

#include "tables/table_services.h"

#include <QMetaObject>
#include <QString>

namespace tree {
class ObjectTree;
class TreeNavigator;
} // namespace tree

namespace admin {

// The table commands of the tree's context menu: drop, empty and rename a
// table, change its storage engine and check one table, the tables of a
// database or every table of a server. Each acts on the tree's current node
// and does nothing on a node of another kind; messages and questions go
// through ui::prompter(). The check commands open their result in a table
// data window in check mode.
class TableCommands
{
public:
    TableCommands(tree::ObjectTree& tree, tree::TreeNavigator& navigator,
                  tables::TableWindowServices services);
    ~TableCommands();
    TableCommands(const TableCommands&) = delete;
    TableCommands& operator=(const TableCommands&) = delete;

    // Table node.
    void acDropTableExecute();
    void acEmptyTableExecute();
    void acRenameTableExecute();
    // `engine` is the caption of the chosen submenu item; empty does nothing.
    void acChangeTableTypeExecute(const QString& engine);
    void acCheckTableExecute();
    // "tables" folder node.
    void acCheckTablesExecute();
    // Server node.
    void acCheckTablesAllExecute();
    // Table node: remembers it for the paste commands.
    void acCopyExecute();
    // "tables" folder node: copies the remembered table into its database,
    // with its rows or without.
    void acPasteExecute();
    void acPasteStructureExecute();
    // Whether a table was copied (the paste commands are offered then).
    bool tableCopied() const { return copiedFlag_; }
    void emptyClipboard();

    // The characters a new table name may not hold.
    static bool IsLegalTableName(const QString& name);

private:
    void paste(bool withRows);

    tree::ObjectTree& tree_;
    tree::TreeNavigator& navigator_;
    tables::TableWindowServices services_;
    // The copied table node; cleared when the tree deletes it.
    tree::TreeNode* copied_ = nullptr;
    bool copiedFlag_ = false;
    QMetaObject::Connection copiedWatch_;
};

} // namespace admin
