#pragma once

#include "tables/table_query.h"
#include "tables/table_services.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QToolButton;

namespace grid {
enum class ExportFormat;
struct PrintJob;
class ResultModel;
} // namespace grid
namespace tree {
class TDatabaseNode;
class TreeNode;
} // namespace tree

namespace tables {

class RecordNavigator;
class TableGrid;

// The table data window: one result set in a grid. It serves a table from
// the tree, a server listing, the process list (SystemProcesslist), a check
// result (SystemCheck) and a repair result; its opener (table_openers.h)
// says which. The window reloads its rows keeping the grid's filter, switches
// editing on and off (Ctrl+E), kills a process, repairs checked tables, opens
// the blob viewer on a double-clicked cell and a new SQL editor on the
// table's database.
class TfrmTable : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmTable(TableWindowServices services, QWidget* parent = nullptr);
    ~TfrmTable() override;

    // What the opener sets.
    tree::TreeNode* TreeNode = nullptr; // the table's node; none for the other kinds
    // The server node the rows come from (process lists, check results):
    // Kill process and Repair act on it, whatever node the tree has current.
    tree::TreeNode* ServerNode = nullptr;
    bool SystemCheck = false;
    bool SystemProcesslist = false;
    QString BlobFieldName; // the caption of the column last double-clicked
    TableQuery ZMySqlQuery;

    // Keeps a connection made for this window alone (listings, repair
    // results) as long as the window lives, and runs the query on it.
    void adoptConnection(std::unique_ptr<tree::TDatabaseNode> listing);

    // Opens the query: the rows, the row count in the status panel, the key
    // field and the columns. The first screenful shows as soon as it
    // arrives; while the rest streams in the grid scrolls, the status panel
    // counts the rows, and the window's commands (Best fit, Reload, Edit,
    // Print, Export, ...) are disabled; closing the window is refused.
    // Cancel in the waiting window stops the fetch: the rows that arrived
    // stay and the status panel says "N rows (stopped)". Returns the row
    // count; throws db::DbError with the server's text.
    qsizetype openQuery();
    // The last open was stopped by the user: the rows are not the whole result.
    bool fetchStopped() const { return ZMySqlQuery.stopped(); }
    bool isFetching() const;
    // Puts the window among the main window's child windows and shows it.
    QMdiSubWindow* showInArea();
    QMdiSubWindow* subWindow() const;

    TableGrid* grid() const { return grid_; }
    grid::ResultModel* model() const { return model_; }
    RecordNavigator* navigator() const { return navigator_; }
    QToolBar* toolBar() const { return toolBar_; }
    QString statusText() const;
    void setStatusText(const QString& text);
    // The grid's context menu, as it would open now.
    QMenu* gridMenu();
    bool isEditing() const;
    // Check results: the row's message reports a problem, so its text is red.
    bool isRowMarked(int row) const;
    // The repair windows opened from this check window that are still open.
    QList<TfrmTable*> repairWindows() const;

    QAction* acBestFit = nullptr;
    QAction* acReload = nullptr;
    QAction* acEditEnable = nullptr; // behind btnEditEnable: checkable, Ctrl+E
    QToolButton* btnEditEnable = nullptr;
    QAction* acPrint = nullptr;
    QAction* acExportExcel = nullptr;
    QAction* acExportHTML = nullptr;
    QAction* acExportXML = nullptr;
    QAction* acExportText = nullptr;
    QAction* acNewSQL = nullptr;
    QAction* acShowBlob = nullptr;
    QAction* acKillProcess = nullptr;
    QAction* acRepairTable = nullptr;

    void acBestFitExecute();
    void acReloadExecute();
    void setEditing(bool on);
    void acKillProcessExecute();
    void acRepairTableExecute();
    void acNewSQLExecute();
    void acShowBlobExecute();
    // Print previews the grid; Export writes its rows to a file.
    void acPrintExecute();
    void acExportExecute(grid::ExportFormat format);
    // What Print hands to the preview: the caption as page header, the
    // window connection's login and host in the footer.
    grid::PrintJob printJob() const;

signals:
    // A reload finished (rows, columns and filter in place).
    void reloaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createActions();
    void createToolBar();
    void createGrid();
    void addGridEditCommands();
    void createStatusBar();
    void showPopup(const QPoint& pos);
    void preparePopup();
    void cellDoubleClicked(const QModelIndex& index);
    void rowCountChanged(qsizetype shown);
    // Disables the commands that need the whole result, and enables them again.
    void setFetching(bool fetching);
    // The status panel's text for the rows the last open brought.
    QString countText(qsizetype count) const;
    void applyRowWriter();
    // Step 2 of Reload: the node's text and RecNum follow a new count.
    void updateNodeCount(qsizetype count);
    // Step 3 of Reload: the filter through its file, columns, Best fit.
    void rebuildKeepingFilter(qsizetype count);
    // Writes the edits not written yet; false (and the message shown) when one fails.
    bool writePendingEdits();
    void treeNodeDeleted(tree::TreeNode* node);

    TableWindowServices services_;
    std::unique_ptr<tree::TDatabaseNode> listing_;
    grid::ResultModel* model_ = nullptr;
    TableGrid* grid_ = nullptr;
    RecordNavigator* navigator_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QLabel* statusPanel_ = nullptr;
    QMenu* pmGrid_ = nullptr;
    QList<QPointer<TfrmTable>> repairWindows_;
    bool countMuted_ = false; // the status panel shows the full count (open, reload)
    QList<QPair<QAction*, bool>> heldActions_; // disabled while fetching, with their state before
};

} // namespace tables
