/*
 * Each database object owns a connection from the start, and each report owns a database object
 * that DatabaseNode points at until the report commands change it.
 */
#include "tree/node_objects.h"

#include "db/connection.h"

namespace tree {

TDatabaseNode::TDatabaseNode() : database_(std::make_unique<db::Connection>()) {}

TDatabaseNode::~TDatabaseNode() = default;

void TDatabaseNode::setDatabase(std::unique_ptr<db::Connection> connection)
{
    if (connection)
        database_ = std::move(connection);
}

TReportNode::TReportNode() : ownDatabase_(std::make_unique<TDatabaseNode>())
{
    DatabaseNode = ownDatabase_.get();
}

TReportNode::~TReportNode() = default;

} // namespace tree
