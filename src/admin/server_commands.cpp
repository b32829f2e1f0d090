/*
 * Runs a server node's monitoring commands. The three listings each open a connection of their own
 * and hand it, with a statement, to a result window. The two flushes send one statement on the
 * shared scratch connection and report the outcome in a message. Each public command only fills a
 * Listing or Flush with fixed texts and passes it to showListing or flush, and both of those do
 * nothing unless the current node is a server.
 */
#include "admin/server_commands.h"

#include "db/connection.h"
#include "tables/table_openers.h"
#include "tables/table_window.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "ui/prompter.h"

#include <exception>
#include <memory>

namespace admin {

// What one listing command differs in: the statement, the text added to the node's caption, the
// message on failure, and whether the window shows a process list.
struct ServerCommands::Listing
{
    const char* statement;
    const char* captionSuffix;
    const char* failure;
    bool processlist;
};

// The statement of one flush, with the messages shown after it succeeds or fails.
struct ServerCommands::Flush
{
    const char* statement;
    const char* success;
    const char* failure;
};

ServerCommands::ServerCommands(tree::ObjectTree& tree, db::Connection& scratch,
                               tables::TableWindowServices services)
    : tree_(tree), scratch_(scratch), services_(std::move(services))
{}

void ServerCommands::acShowStatusExecute()
{
    showListing({"show status;", " status", "Can't show status!", false});
}

void ServerCommands::acShowVariablesExecute()
{
    showListing({"show variables;", " variables", "Can't show status!", false});
}

void ServerCommands::acShowProcesslistExecute()
{
    showListing({"show processlist;", " processlist", "Can't show processlist!", true});
}

void ServerCommands::acFlushPrivilegesExecute()
{
    flush({"flush privileges;", "Privileges have been flushed!", "Can't flush privileges!"});
}

void ServerCommands::acFlushHostsExecute()
{
    flush({"flush hosts;", "Hosts have been flushed!", "Can't flush hosts!"});
}

void ServerCommands::showListing(const Listing& listing)
{
    tree::TreeNode* node = tree_.currentNode();
    auto* server = node ? node->objectAs<tree::TServerNode>() : nullptr;
    if (!server)
        return;

    // The window's own connection; the window keeps it while it lives.
    auto connection = std::make_unique<tree::TDatabaseNode>();
    connection->Name = QStringLiteral("mysql");
    try {
        if (!tree::OpenScratchConnection(*connection->Database(), *server))
            return; // the password question was cancelled
    } catch (const std::exception&) {
        ui::prompter().error(QStringLiteral("Can't connect to server!"));
        return;
    }

    tables::ResultWindowSpec spec;
    // The caption is the node's text plus the suffix, so a node shown as myserver gets "myserver
    // status".
    spec.caption = node->text() + QLatin1StringView(listing.captionSuffix);
    spec.listing = std::move(connection);
    spec.statement = QLatin1StringView(listing.statement);
    spec.systemProcesslist = listing.processlist;
    spec.failureMessage = QLatin1StringView(listing.failure);
    tables::OpenResultWindow(services_, std::move(spec));
}

void ServerCommands::flush(const Flush& flush)
{
    tree::TreeNode* node = tree_.currentNode();
    auto* server = node ? node->objectAs<tree::TServerNode>() : nullptr;
    if (!server)
        return;
    try {
        // A cancelled password question returns without a message; an exception from connecting or
        // from the statement shows the failure text instead.
        if (!tree::OpenScratchConnection(scratch_, *server))
            return;
        scratch_.execute(QLatin1StringView(flush.statement));
    } catch (const std::exception&) {
        ui::prompter().error(QLatin1StringView(flush.failure));
        return;
    }
    // Reached only when the statement ran without throwing.
    ui::prompter().information(QLatin1StringView(flush.success));
}

} // namespace admin
