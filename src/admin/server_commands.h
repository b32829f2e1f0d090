#pragma once

#include "tables/table_services.h"

namespace db {
class Connection;
}
namespace tree {
class ObjectTree;
}

namespace admin {

// The monitoring commands of a server node: the status counters, the
// variables and the process list, each in a table data window on a
// connection of its own that the window keeps, and the two flushes, sent on
// the main window's scratch connection and answered with a message.
class ServerCommands
{
public:
    ServerCommands(tree::ObjectTree& tree, db::Connection& scratch, tables::TableWindowServices services);

    void acShowStatusExecute();
    void acShowVariablesExecute();
    void acShowProcesslistExecute();
    void acFlushPrivilegesExecute();
    void acFlushHostsExecute();

private:
    struct Listing;
    struct Flush;
    void showListing(const Listing& listing);
    void flush(const Flush& flush);

    tree::ObjectTree& tree_;
    db::Connection& scratch_;
    tables::TableWindowServices services_;
};

} // namespace admin
