#pragma once

#include <QString>

namespace db {
class Connection;
}
namespace tree {
class ObjectTree;
class TreeNavigator;
} // namespace tree

namespace admin {

// The object tree's database commands: Create database (on a server node),
// Drop database and Rename database (on a database node). Each acts on the
// tree's current node; messages and questions go through ui::prompter().
class DatabaseCommands
{
public:
    DatabaseCommands(tree::ObjectTree& tree, tree::TreeNavigator& navigator, db::Connection& scratch);

    void acCreateDatabaseExecute();
    void acDropDatabaseExecute();
    // Creates the new database, moves the tables one by one and drops the old
    // database only when every table has moved. When a step fails nothing
    // further is moved or dropped, and the message tells which tables are in
    // which database.
    void acRenameDatabaseExecute();

    // A name the commands refuse before anything is sent: empty, or holding
    // one of \ / : * ? " < > | (rename also refuses %).
    static bool IsValidCreateName(const QString& name);
    static bool IsValidRenameName(const QString& name);

private:
    tree::ObjectTree& tree_;
    tree::TreeNavigator& navigator_;
    db::Connection& scratch_;
};

} // namespace admin
