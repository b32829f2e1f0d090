// The table window's commands: Kill process, Repair, New SQL, the blob
// viewer, printing, export and the grid's context menu.
#include "tables/table_window.h"

#include "grid/grid_export.h"
#include "grid/grid_print.h"
#include "grid/result_model.h"
#include "tables/blob_window.h"
#include "tables/table_commands.h"
#include "tables/table_grid.h"
#include "tables/table_openers.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "tree/tree_lookups.h"
#include "ui/prompter.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace tables {

void TfrmTable::acKillProcessExecute()
{
    // The process id comes from the first column of the current row; a cell that is not a whole
    // number does nothing.
    const QModelIndex current = grid_->currentIndex();
    if (!current.isValid() || !services_.scratch)
        return;
    bool isNumber = false;
    const qint64 id = model_->cellText(current.row(), 0).toLongLong(&isNumber);
    if (!isNumber)
        return;
    // The kill runs on the main window's scratch connection against ServerNode, and the list is
    // reloaded only when it succeeds.
    if (KillProcess(ServerNode, *services_.scratch, id))
        acReloadExecute();
}

void TfrmTable::acRepairTableExecute()
{
    // The server is found from ServerNode, not from the tree's current node.
    tree::TreeNode* serverNode = tree::FindAncestorOfClass(ServerNode, QStringLiteral("TServerNode"));
    QStringList tables;
    // Each selected row's first column is taken as a table name; when PrepareRepair gives no
    // statement, nothing opens.
    for (int row : grid_->selectedRows())
        tables << model_->cellText(row, 0);
    const std::optional<QString> statement = PrepareRepair(tables);
    if (!statement)
        return;
    auto* server = serverNode ? serverNode->objectAs<tree::TServerNode>() : nullptr;
    if (!server) {
        ui::prompter().error(QStringLiteral("Can't connect to server!"));
        return;
    }
    // The repair window gets a connection of its own, which it then owns; if that connection fails
    // to open, nothing more happens.
    std::unique_ptr<tree::TDatabaseNode> listing = OpenListingConnection(*server);
    if (!listing)
        return;
    ResultWindowSpec spec;
    spec.caption = RepairCaption(windowTitle());
    spec.listing = std::move(listing);
    spec.statement = *statement;
    spec.serverNode = serverNode;
    spec.fitAndReadOnly = true;
    spec.failureMessage = QStringLiteral("Can't repair table!");
    // Kept so that closing this check window also closes its repair windows.
    if (TfrmTable* repair = OpenResultWindow(services_, std::move(spec)))
        repairWindows_ << repair;
}

void TfrmTable::acNewSQLExecute()
{
    if (!TreeNode || !services_.openNewSql)
        return;
    const tree::TreeNode* database = tree::FindDatabaseNode(TreeNode);
    // Uses the first "sql" folder (TSQLsNode) under the table's database; if there is none,
    // nothing opens.
    for (int i = 0; database && i < database->childCount(); ++i) {
        if (database->child(i)->className() == QLatin1String("TSQLsNode")) {
            services_.openNewSql(database->child(i), windowTitle());
            return;
        }
    }
}

void TfrmTable::acShowBlobExecute()
{
    const QModelIndex current = grid_->currentIndex();
    // Needs a current row and a column caption set by a double-click.
    if (!current.isValid() || BlobFieldName.isEmpty())
        return;
    TfrmBlob::showBlob(model_, current.row(), BlobFieldName, this);
}

grid::PrintJob TfrmTable::printJob() const
{
    grid::PrintJob job;
    job.documentName = QStringLiteral("Table");
    job.header = windowTitle();
    job.footer = grid::printFooter(ZMySqlQuery.connection());
    job.logo = grid::printLogo();
    job.grid = grid::printGridOf(*grid_);
    return job;
}

void TfrmTable::acPrintExecute()
{
    // Ends any cell edit before the grid is previewed.
    grid_->finishEditing(true);
    grid::previewPrint(printJob(), this);
}

void TfrmTable::acExportExecute(grid::ExportFormat format)
{
    grid_->finishEditing(true);
    // Windows without a table node export with an empty table name.
    const auto* table = TreeNode ? TreeNode->objectAs<tree::TTableNode>() : nullptr;
    grid::exportGrid(*grid_, format, grid::ExportSource::Table, table ? table->Name : QString(),
                     windowTitle());
}

void TfrmTable::cellDoubleClicked(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // The column's caption is kept for the viewer. The click goes through the action, so while the
    // action is disabled during a fetch, nothing opens.
    BlobFieldName = model_->headerData(index.column(), Qt::Horizontal).toString();
    acShowBlob->trigger();
}

bool TfrmTable::isRowMarked(int row) const
{
    // The column check covers results that have fewer columns than the check message column needs.
    return SystemCheck && model_->columnCount() > CheckMessageColumn &&
           IsCheckProblem(model_->cellText(row, CheckMessageColumn));
}

// ---- context menu --------------------------------------------------------------------

void TfrmTable::preparePopup()
{
    // Both are hidden first, so at most one shows: Kill process for process lists, Repair for
    // check results.
    acKillProcess->setVisible(false);
    acRepairTable->setVisible(false);
    if (SystemProcesslist)
        acKillProcess->setVisible(true);
    else if (SystemCheck)
        acRepairTable->setVisible(true);
}

QMenu* TfrmTable::gridMenu()
{
    preparePopup();
    return pmGrid_;
}

void TfrmTable::showPopup(const QPoint& pos)
{
    preparePopup();
    const QList<QAction*> entries = pmGrid_->actions();
    // The menu opens only if some entry is visible, the grid's set-null entry included.
    if (std::any_of(entries.begin(), entries.end(), [](const QAction* a) { return a->isVisible(); }))
        pmGrid_->exec(grid_->viewport()->mapToGlobal(pos));
}

} // namespace tables
