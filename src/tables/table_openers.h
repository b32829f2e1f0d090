#pragma once

#include "tables/table_services.h"

#include <QString>

#include <memory>

namespace db {
class Connection;
}
namespace tree {
class TDatabaseNode;
class TreeNode;
} // namespace tree

namespace tables {

class TfrmTable;

// Opens the data window of the table node `node` (its grandparent is the
// database node), or brings its open window to the front. Any failure after
// the window exists shows "Can't open table!" and leaves the window as far as
// it got. Returns true.
bool OpenTableWindow(const TableWindowServices& services, tree::TreeNode* node);

// A result window: a server listing, the process list, a check result or a
// repair result.
struct ResultWindowSpec
{
    QString caption;
    // The connection the statement runs on: `listing` when set (the window
    // keeps it), else `connection`.
    std::unique_ptr<tree::TDatabaseNode> listing;
    db::Connection* connection = nullptr;
    QString statement;
    bool systemCheck = false;
    bool systemProcesslist = false;
    // The server the rows come from (the window's ServerNode). Unset: the
    // server of the tree's current node, the node the opening command acts on.
    tree::TreeNode* serverNode = nullptr;
    // Check and repair results: Best fit after opening, editing switched off.
    bool fitAndReadOnly = false;
    // Shown when the statement fails (the window stays).
    QString failureMessage;
};

// Creates the window with the caption and flags, opens the statement with
// the grid frozen and shows the window; the window has no node and no
// Window-menu entry. Returns the window (also when the statement failed).
TfrmTable* OpenResultWindow(const TableWindowServices& services, ResultWindowSpec spec);

} // namespace tables
