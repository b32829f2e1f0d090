/*
 * Opens table windows and result windows in the MDI area. OpenTableWindow reuses the open window
 * of a shown table. Otherwise it creates one, registers it with the tree, points its query at the
 * table through the database node above it and fetches. It then updates the node's flags, the tree
 * images, the Window menu and the activity store. OpenResultWindow runs any statement in a window
 * with no tree node, taking the connection and server from the spec.
 */
#include "tables/table_openers.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "store/table_activity.h"
#include "tables/table_commands.h"
#include "tables/table_window.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "tree/tree_lookups.h"
#include "ui/mdi_placement.h"
#include "ui/prompter.h"

#include <QDateTime>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>

#include <exception>
#include <stdexcept>

namespace tables {

bool OpenTableWindow(const TableWindowServices& services, tree::TreeNode* node)
{
    // A missing node, or one that is not a table, is ignored and still reports true.
    auto* table = node ? node->objectAs<tree::TTableNode>() : nullptr;
    if (!table)
        return true;
    // The registry is searched only when TableShown is set; if no window is found, a new one is
    // opened.
    if (table->TableShown && services.tree) {
        if (auto* open =
                qobject_cast<QMdiSubWindow*>(services.tree->windows().find(node, tree::WindowKind::Table))) {
            ui::bringToFront(services.mdiArea, open);
            return true;
        }
    }

    auto* window = new TfrmTable(services);
    try {
        window->TreeNode = node;
        window->setWindowTitle(table->TreePath);
        window->setWhatsThis(table->TreePath);
        // The window is shown and registered before the query runs, so a failure below has a frame
        // to close.
        QMdiSubWindow* frame = window->showInArea();
        if (services.tree)
            services.tree->windows().add(frame, node, tree::WindowKind::Table);

        tree::TreeNode* databaseNode = tree::FindDatabaseNode(node);
        auto* database = databaseNode ? databaseNode->objectAs<tree::TDatabaseNode>() : nullptr;
        if (!database)
            throw std::runtime_error("the table has no database node");
        window->ZMySqlQuery.setConnection(database->Database());
        window->ZMySqlQuery.setTable(database->Name, table->Name);
        const qsizetype count = window->openQuery();

        table->TableShown = true;
        // Only a complete fetch counts the table's rows.
        if (!window->fetchStopped())
            table->RecNum = int(count);
        if (services.tree)
            services.tree->refreshImages();
        if (services.addWindowMenuEntry)
            services.addWindowMenuEntry(frame, table->TreePath, 2);
        if (services.activity)
            services.activity->touch(TableActivityKey(node->parent(), table->Name),
                                     QDateTime::currentDateTime());
    } catch (const std::exception& e) {
        // Say why, and leave no empty window behind.
        const auto* failure = dynamic_cast<const db::DbError*>(&e);
        ui::prompter().error(failure ? QStringLiteral("Can't open table!\r\n\r\n") + failure->message()
                                     : QStringLiteral("Can't open table!"));
        window->TreeNode = nullptr;
        // Closing the sub-window takes the MDI frame with it; the bare window is closed only when
        // it has no frame.
        if (QMdiSubWindow* sub = window->subWindow())
            sub->close();
        else
            window->close();
    }
    return true;
}

TfrmTable* OpenResultWindow(const TableWindowServices& services, ResultWindowSpec spec)
{
    auto* window = new TfrmTable(services);
    window->setWindowTitle(spec.caption);
    window->SystemCheck = spec.systemCheck;
    window->SystemProcesslist = spec.systemProcesslist;
    // The spec's server comes first, then the server above the tree's current node, else none.
    window->ServerNode = spec.serverNode ? spec.serverNode
                         : services.tree ? tree::FindServerNode(services.tree->currentNode())
                                         : nullptr;
    if (spec.listing)
        window->adoptConnection(std::move(spec.listing));
    else
        window->ZMySqlQuery.setConnection(spec.connection);
    window->ZMySqlQuery.setStatement(spec.statement);
    window->showInArea();
    // A failed statement only shows failureMessage; the window stays open and is still returned.
    try {
        window->openQuery();
    } catch (const std::exception&) {
        ui::prompter().error(spec.failureMessage);
    }
    // Applied even when the statement failed.
    if (spec.fitAndReadOnly) {
        window->acBestFitExecute();
        window->btnEditEnable->setEnabled(false);
        window->acEditEnable->setEnabled(false);
    }
    return window;
}

} // namespace tables
