/*
 * Builds the table data window around one grid and its result model, opens its query and keeps the
 * rows, status panel and tree node in step. openQuery streams the rows in with the commands
 * disabled and the grid frozen until the first screenful arrives. Reload writes pending edits,
 * reopens, updates the node's row count, then passes the grid's filter through a file and fits the
 * columns. Editing switches the model's row writer on and off, and closing is refused while rows
 * stream in or while an edit can't be written. The Frozen guard and countMuted_ keep the status
 * panel on the full count while a whole result is put in place.
 */
#include "tables/table_window.h"

#include "db/db_error.h"
#include "grid/grid_export.h"
#include "grid/result_model.h"
#include "tables/record_navigator.h"
#include "tables/row_mark_delegate.h"
#include "tables/table_commands.h"
#include "tables/table_grid.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "ui/busy_cursor.h"
#include "ui/icons.h"
#include "ui/mdi_placement.h"
#include "ui/menu_button.h"
#include "ui/prompter.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <QScopeGuard>

#include <algorithm>
#include <optional>
#include <utility>

namespace tables {

namespace {

// Fixed width of the status panel's one label, which shows counts such as "1200 rows (stopped)".
constexpr int kStatusPanelWidth = 150;
// The size asked for a new child window; ui::showInside places it within the MDI area.
constexpr QSize kWindowSize(900, 560);

// Freezes the grid and mutes the filtered count for a scope.
class Frozen
{
public:
    // Remembers the earlier mute so that nested scopes restore it: an outer Frozen stays muted
    // after an inner one ends. The grid, though, is unfrozen at the end of every scope.
    Frozen(TableGrid* grid, bool& muted) : grid_(grid), muted_(muted), wasMuted_(muted)
    {
        grid_->setFrozen(true);
        muted_ = true;
    }
    ~Frozen()
    {
        muted_ = wasMuted_;
        grid_->setFrozen(false);
    }
    Frozen(const Frozen&) = delete;
    Frozen& operator=(const Frozen&) = delete;

private:
    TableGrid* grid_;
    bool& muted_;
    bool wasMuted_;
};

// The object name lets the action be found by name; an image below 0 leaves it without an icon.
QAction* makeAction(QObject* parent, const char* name, const QString& caption, const QString& hint,
                    int image = -1)
{
    auto* action = new QAction(caption, parent);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    if (image >= 0)
        action->setIcon(ui::imageIcon(image));
    return action;
}

} // namespace

// The steps run in this order because each uses what the earlier ones made: the grid's menu needs
// pmGrid_ and grid_, the toolbar needs navigator_ and the actions, and the layout reaches the
// status bar as the panel's parent.
TfrmTable::TfrmTable(TableWindowServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("frmTable"));
    createActions();
    createGrid();
    addGridEditCommands();
    createToolBar();
    createStatusBar();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(grid_, 1);
    layout->addWidget(statusPanel_->parentWidget());

    // Lets the window drop its TreeNode and ServerNode pointers before the tree deletes those
    // nodes.
    if (services_.tree)
        connect(services_.tree, &tree::ObjectTree::nodeAboutToBeDeleted, this, &TfrmTable::treeNodeDeleted);
    // Offered once the SQL editor can be opened from here.
    acNewSQL->setEnabled(bool(services_.openNewSql));
}

TfrmTable::~TfrmTable() = default;

void TfrmTable::createActions()
{
    acBestFit =
        makeAction(this, "acBestFit", QStringLiteral("Best fit"), QStringLiteral("Apply best fit"), 9);
    acReload = makeAction(this, "acReload", QStringLiteral("Reload"), QStringLiteral("Reload"), 10);
    acEditEnable =
        makeAction(this, "acEditEnable", QStringLiteral("Edit"), QStringLiteral("Start/Stop Edit"));
    acEditEnable->setCheckable(true);
    acEditEnable->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // Every table window has its own Ctrl+E: it acts in the window that has the focus.
    acEditEnable->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A QAction's shortcut only works once the action is added to a widget; adding it to the
    // window lets Ctrl+E reach it from the grid.
    addAction(acEditEnable);
    acPrint = makeAction(this, "acPrint", QStringLiteral("Print"), QStringLiteral("Print"));
    acExportExcel = makeAction(this, "acExportExcel", QStringLiteral("Excel"), QStringLiteral("Excel"));
    acExportHTML = makeAction(this, "acExportHTML", QStringLiteral("HTML"), QStringLiteral("HTML"));
    acExportXML = makeAction(this, "acExportXML", QStringLiteral("XML"), QStringLiteral("XML"));
    acExportText = makeAction(this, "acExportText", QStringLiteral("Text"), QStringLiteral("Text"));
    acNewSQL = makeAction(this, "acNewSQL", QStringLiteral("New SQL"), QStringLiteral("New SQL"), 4);
    acShowBlob = makeAction(this, "acShowBlob", QStringLiteral("Show BLOB"), QStringLiteral("Show BLOB"));
    acKillProcess =
        makeAction(this, "acKillProcess", QStringLiteral("Kill process"), QStringLiteral("Kill process"), 23);
    acRepairTable = makeAction(this, "acRepairTable", QStringLiteral("Repair table(s)"),
                               QStringLiteral("Repair table(s)"), 26);

    connect(acBestFit, &QAction::triggered, this, &TfrmTable::acBestFitExecute);
    connect(acReload, &QAction::triggered, this, &TfrmTable::acReloadExecute);
    connect(acEditEnable, &QAction::toggled, this, &TfrmTable::setEditing);
    connect(acNewSQL, &QAction::triggered, this, &TfrmTable::acNewSQLExecute);
    connect(acShowBlob, &QAction::triggered, this, &TfrmTable::acShowBlobExecute);
    connect(acKillProcess, &QAction::triggered, this, &TfrmTable::acKillProcessExecute);
    connect(acRepairTable, &QAction::triggered, this, &TfrmTable::acRepairTableExecute);
    connect(acPrint, &QAction::triggered, this, &TfrmTable::acPrintExecute);
    const std::pair<QAction*, grid::ExportFormat> exports[] = {
        {acExportExcel, grid::ExportFormat::Excel},
        {acExportHTML, grid::ExportFormat::Html},
        {acExportXML, grid::ExportFormat::Xml},
        {acExportText, grid::ExportFormat::Text},
    };
    // The init-capture copies each binding's format into its own lambda, so each button exports in
    // its own format.
    for (const auto& [action, format] : exports)
        connect(action, &QAction::triggered, this, [this, format = format] { acExportExecute(format); });

    // The grid's context menu holds both Kill process and Repair; preparePopup shows the one that
    // fits the window's kind.
    pmGrid_ = new QMenu(this);
    pmGrid_->setObjectName(QStringLiteral("pmGrid"));
    pmGrid_->addAction(acKillProcess);
    pmGrid_->addAction(acRepairTable);
}

void TfrmTable::addGridEditCommands()
{
    // Runs after createGrid, since the action belongs to grid_.
    pmGrid_->addAction(grid_->setNullAction());
}

void TfrmTable::createGrid()
{
    model_ = new grid::ResultModel(this);
    grid_ = new TableGrid(this);
    grid_->setObjectName(QStringLiteral("cxGrid"));
    // The window's keyboard focus is the grid's.
    setFocusProxy(grid_);
    grid_->setModel(model_);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Wraps the grid's existing delegate and asks isRowMarked for each row; this is how check
    // results that report a problem get red text.
    grid_->setItemDelegate(new RowMarkDelegate(
        grid_->itemDelegate(), [this](int row) { return isRowMarked(row); }, grid_));
    navigator_ = new RecordNavigator(grid_, this);

    connect(grid_, &QWidget::customContextMenuRequested, this, &TfrmTable::showPopup);
    connect(grid_, &QAbstractItemView::doubleClicked, this, &TfrmTable::cellDoubleClicked);
    // After each post and each delete the rows are read again; once the
    // grid has finished moving to the new row.
    connect(grid_, &TableGrid::rowPosted, this, &TfrmTable::acReloadExecute, Qt::QueuedConnection);
    connect(navigator_, &RecordNavigator::rowsWritten, this, &TfrmTable::acReloadExecute,
            Qt::QueuedConnection);
    // A refresh asked for by the navigator reloads at once rather than queued.
    connect(navigator_, &RecordNavigator::refreshRequested, this, &TfrmTable::acReloadExecute);
    // rowCountChanged gets the number of rows that pass the filter.
    connect(model_, &grid::ResultModel::rowCountChanged, this, &TfrmTable::rowCountChanged);
    // The navigator's buttons follow the current row, the model's edits and the fetch state.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, navigator_,
            &RecordNavigator::updateButtons);
    connect(model_, &QAbstractItemModel::dataChanged, navigator_, &RecordNavigator::updateButtons);
    connect(model_, &grid::ResultModel::fetchingChanged, navigator_, &RecordNavigator::updateButtons);
}

void TfrmTable::createToolBar()
{
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("tbTable"));
    toolBar_->setIconSize(QSize(16, 16));
    // Pictures with their hints; the buttons without a picture show their caption.
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar_->addAction(acBestFit);
    toolBar_->addAction(acReload);
    toolBar_->addSeparator();
    // Edit has its own button so it shows its caption as text while the image buttons show only
    // icons.
    btnEditEnable = new QToolButton(toolBar_);
    btnEditEnable->setObjectName(QStringLiteral("btnEditEnable"));
    btnEditEnable->setDefaultAction(acEditEnable);
    btnEditEnable->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar_->addWidget(btnEditEnable);
    toolBar_->addAction(acPrint);
    // widgetForAction gives the button the toolbar made for Print; acPrint has no image, so the
    // button shows text.
    if (auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(acPrint)))
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar_->addSeparator();
    toolBar_->addActions(navigator_->actions());
    toolBar_->addSeparator();
    auto* exportMenu = new QMenu(QStringLiteral("Export"), toolBar_);
    exportMenu->addActions({acExportExcel, acExportHTML, acExportXML, acExportText});
    auto* btnExport = new QToolButton(toolBar_);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnExport->setText(QStringLiteral("Export"));
    btnExport->setToolTip(QStringLiteral("Export data"));
    btnExport->setMenu(exportMenu);
    btnExport->setPopupMode(QToolButton::InstantPopup);
    btnExport->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ui::enableWithMenu(btnExport);
    toolBar_->addWidget(btnExport);
    toolBar_->addAction(acNewSQL);
    // The toolbar makes these buttons itself, so their object names are set afterwards.
    if (auto* button = toolBar_->widgetForAction(acNewSQL))
        button->setObjectName(QStringLiteral("btnNewSQl"));
    if (auto* button = toolBar_->widgetForAction(acBestFit))
        button->setObjectName(QStringLiteral("btnBestFit"));
    if (auto* button = toolBar_->widgetForAction(acReload))
        button->setObjectName(QStringLiteral("btnReload"));
}

void TfrmTable::createStatusBar()
{
    auto* bar = new QStatusBar(this);
    bar->setSizeGripEnabled(false);
    statusPanel_ = new QLabel(bar);
    statusPanel_->setObjectName(QStringLiteral("statusPanel"));
    statusPanel_->setFixedWidth(kStatusPanelWidth);
    bar->addWidget(statusPanel_);
}

// ---- opening -------------------------------------------------------------------------

void TfrmTable::adoptConnection(std::unique_ptr<tree::TDatabaseNode> listing)
{
    // The window owns the listing, and the query only points at its Database() for as long as the
    // window lives. A null listing leaves the query's connection as it was.
    listing_ = std::move(listing);
    if (listing_)
        ZMySqlQuery.setConnection(listing_->Database());
}

qsizetype TfrmTable::openQuery()
{
    // Held in an optional so that the first rowsArrived call can end the busy cursor early; if no
    // rows arrive, it lasts until the method ends.
    std::optional<ui::BusyCursor> busy(std::in_place);
    // Kept for the whole open, so rowCountChanged can't replace the status panel's running count
    // with filtered counts.
    const Frozen frozen(grid_, countMuted_);
    setFetching(true);
    // If open throws, the guard still enables the commands again. On success the explicit call
    // below has already done that, so the second call finds heldActions_ empty and changes
    // nothing.
    const auto fetched = qScopeGuard([this] { setFetching(false); });
    TableQuery::Streaming streaming;
    // Captures busy by reference, so it may only run during the open call below.
    streaming.rowsArrived = [&](qsizetype rows) {
        if (busy) {
            // The first screenful: the grid shows it, the user may scroll.
            busy.reset();
            grid_->setFrozen(false);
        }
        setStatusText(QString::number(rows));
    };
    // Input reaches only the grid and its children, so the user can scroll while the rest of the
    // window waits.
    streaming.inputTo = [grid = grid_](const QObject* receiver) {
        const auto* widget = qobject_cast<const QWidget*>(receiver);
        return widget && (widget == grid || grid->isAncestorOf(widget));
    };
    // A db::DbError passes straight to the caller, skipping the count, the writer and the buttons
    // below.
    const qsizetype count = ZMySqlQuery.open(*model_, streaming);
    // Ends on the full count, e.g. "5000", or "1200 rows (stopped)" after a cancel.
    setStatusText(countText(count));
    setFetching(false);
    // The new result decides whether editing is possible: Edit stays checked, but a result from no
    // single base table gets no writer.
    applyRowWriter();
    navigator_->updateButtons();
    return count;
}

bool TfrmTable::isFetching() const
{
    return model_->isFetching();
}

QString TfrmTable::countText(qsizetype count) const
{
    // Only a stopped fetch says so, since its count covers just the rows that arrived.
    return ZMySqlQuery.stopped() ? QStringLiteral("%1 rows (stopped)").arg(count) : QString::number(count);
}

void TfrmTable::setFetching(bool fetching)
{
    // Only the first call records states. Without this check a second setFetching(true) would
    // store every action as disabled, and all of them would stay disabled afterwards.
    if (fetching && heldActions_.isEmpty()) {
        for (QAction* action : {acBestFit, acReload, acEditEnable, acPrint, acExportExcel, acExportHTML,
                                acExportXML, acExportText, acNewSQL, acShowBlob, acKillProcess, acRepairTable}) {
            heldActions_.append({action, action->isEnabled()});
            action->setEnabled(false);
        }
    } else if (!fetching) {
        // Each action gets back the state it had before; e.g. an acKillProcess that was disabled
        // before the open stays disabled.
        for (const auto& [action, enabled] : std::as_const(heldActions_))
            action->setEnabled(enabled);
        heldActions_.clear();
    }
}

QMdiSubWindow* TfrmTable::showInArea()
{
    QMdiSubWindow* sub = subWindow();
    // There are three cases: a window already in a frame is just shown, a window with no area is
    // shown as a top-level widget, and otherwise a new child window is made.
    if (!sub && services_.mdiArea) {
        sub = services_.mdiArea->addSubWindow(this);
        // Closing the frame deletes it, and with it this window as its child.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowIcon(ui::imageIcon(2));
        // Room for the toolbar and a screenful of rows, within the area.
        ui::showInside(services_.mdiArea, sub, kWindowSize);
    } else if (sub)
        sub->show();
    else
        show();
    return sub;
}

QMdiSubWindow* TfrmTable::subWindow() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

QString TfrmTable::statusText() const
{
    return statusPanel_->text();
}

void TfrmTable::setStatusText(const QString& text)
{
    statusPanel_->setText(text);
}

void TfrmTable::rowCountChanged(qsizetype shown)
{
    // Filter changed: the rows that pass it.
    if (!countMuted_)
        setStatusText(QString::number(shown));
    navigator_->updateButtons();
}

QList<TfrmTable*> TfrmTable::repairWindows() const
{
    QList<TfrmTable*> out;
    // A QPointer turns null once its repair window is deleted, so closed windows drop out of the
    // list.
    for (const QPointer<TfrmTable>& window : repairWindows_) {
        if (window)
            out << window.data();
    }
    return out;
}

// ---- commands ------------------------------------------------------------------------

void TfrmTable::acBestFitExecute()
{
    grid_->bestFit();
}

bool TfrmTable::writePendingEdits()
{
    // Ends any cell edit in progress before the model is asked about pending edits.
    grid_->finishEditing(true);
    // Nothing pending counts as success; otherwise all pending edits go in one submitAll, and if
    // it fails its error text is shown.
    if (!model_->hasPendingEdits() || model_->submitAll())
        return true;
    ui::prompter().error(model_->lastError());
    return false;
}

void TfrmTable::acReloadExecute()
{
    // An edit not written yet would be lost with the old rows.
    if (!writePendingEdits())
        return;
    // Remembers the cell so it can be made current again after the reload if the new result still
    // has that row; e.g. row 40 is not restored when the result now has 30 rows.
    const QModelIndex current = grid_->currentIndex();
    qsizetype count = 0;
    try {
        // On a failed open the message is shown and nothing after it runs: no node count, no
        // filter rebuild and no reloaded signal.
        count = openQuery();
    } catch (const db::DbError& e) {
        ui::prompter().error(e.message());
        return;
    }
    // A stopped fetch did not count the table's rows.
    if (!fetchStopped())
        updateNodeCount(count);
    rebuildKeepingFilter(count);
    if (current.isValid() && current.row() < model_->rowCount())
        grid_->setCurrentIndex(model_->index(current.row(), current.column()));
    navigator_->updateButtons();
    emit reloaded();
}

void TfrmTable::updateNodeCount(qsizetype count)
{
    // Only table nodes keep a row count, and an unchanged count leaves the node's text alone.
    auto* table = TreeNode ? TreeNode->objectAs<tree::TTableNode>() : nullptr;
    if (!table || count == table->RecNum)
        return;
    // RecNum is an int, so the count is narrowed.
    table->RecNum = int(count);
    if (services_.tree)
        services_.tree->setText(TreeNode, TableNodeText(table->Name, count));
}

void TfrmTable::rebuildKeepingFilter(qsizetype count)
{
    // Muted so that loading the filter below can't replace the full count with the filtered one.
    const Frozen frozen(grid_, countMuted_);
    // The file is named from the window caption; its directory is created first so the save has
    // somewhere to write.
    const QString path = FilterFilePath(windowTitle());
    QDir().mkpath(QFileInfo(path).absolutePath());
    // When the save fails, the status, the filter and the column widths stay as they were.
    if (!model_->saveFilter(path)) {
        ui::prompter().error(
            QStringLiteral("ERROR while showing data!\r\n\r\n") +
            QStringLiteral("Can't write the filter file %1.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    setStatusText(countText(count));
    if (QFile file(path); file.open(QIODevice::ReadOnly)) {
        // Loading the filter the grid already has would only filter again.
        const QByteArray saved = file.readAll();
        // E.g. an unchanged filter reads back byte for byte equal and is not set again.
        if (saved != model_->filterData())
            model_->setFilterData(saved);
    }
    grid_->bestFit();
}

void TfrmTable::applyRowWriter()
{
    const bool editing = acEditEnable->isChecked();
    // The writer is made from the current result, so it has to be set again after every open; with
    // Edit off the model gets none.
    model_->setRowWriter(editing ? ZMySqlQuery.makeRowWriter(model_->result()) : nullptr);
    // Rows that come from no single table (listings) stay read-only.
    model_->setEditable(editing && model_->rowWriter());
}

void TfrmTable::setEditing(bool on)
{
    // Switching off first writes pending edits. When that fails the button is checked again
    // without calling this method again, and editing stays on.
    if (!on && !writePendingEdits()) {
        const QSignalBlocker block(acEditEnable);
        acEditEnable->setChecked(true);
        return;
    }
    // When this is called directly rather than from the toggle, the button is brought into line
    // without firing a second toggled signal.
    if (acEditEnable->isChecked() != on) {
        const QSignalBlocker block(acEditEnable);
        acEditEnable->setChecked(on);
    }
    applyRowWriter();
    navigator_->updateButtons();
}

bool TfrmTable::isEditing() const
{
    // Reads the model, so a checked Edit on a listing still reports false.
    return model_->isEditable();
}

// ---- closing -------------------------------------------------------------------------

void TfrmTable::treeNodeDeleted(tree::TreeNode* node)
{
    // Both pointers are cleared so Kill process, Repair and the close callback never reach a
    // deleted node.
    if (node == TreeNode)
        TreeNode = nullptr;
    if (node == ServerNode)
        ServerNode = nullptr;
}

void TfrmTable::closeEvent(QCloseEvent* event)
{
    // Rows are still coming into the grid; Cancel in the waiting window stops them.
    if (isFetching()) {
        event->ignore();
        return;
    }
    // A row that can't be written keeps the window open with the edit in it.
    if (!writePendingEdits()) {
        event->ignore();
        return;
    }
    // Repair windows opened from here close with this one; those in a frame are closed through the
    // frame.
    for (TfrmTable* repair : repairWindows()) {
        if (QMdiSubWindow* sub = repair->subWindow())
            sub->close();
        else
            repair->close();
    }
    // TreeNode is cleared before the callback runs, so the window no longer points at the node,
    // whatever the callback does with it.
    tree::TreeNode* node = TreeNode;
    TreeNode = nullptr;
    if (services_.onTableWindowClose)
        services_.onTableWindowClose(node);
    // A closed window no longer shows its node, though its frame goes later.
    if (services_.tree)
        services_.tree->windows().remove(subWindow());
    event->accept();
}

} // namespace tables
