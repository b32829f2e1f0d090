/*
 * Builds the main window: the tree view, the child-window area and the history pane side by side
 * in a splitter, plus the menus, the status bar, and the objects that carry out commands on the
 * tree. The constructor's order matters. Actions and panels exist before the registry, the
 * navigator and the command objects are made, because their hooks are lambdas that call back into
 * this window's members, and start-up runs last, once everything is wired. Child windows report
 * their closing through notifications_, which bindNotifications fills during start-up; each
 * handler clears the node's shown flag and drops its Window-menu entry and its record in the tree.
 * Closing the main window first closes every child window, then disconnects the open databases and
 * saves the table activity.
 */
#include "app/main_window.h"

#include "admin/database_commands.h"
#include "admin/saved_sql_commands.h"
#include "admin/server_commands.h"
#include "admin/structure_commands.h"
#include "admin/table_commands.h"
#include "app/about_window.h"
#include "options/options_dialog.h"
#include "reports/report_commands.h"
#include "reports/report_windows.h"
#include "app/context_menu.h"
#include "app/history_pane.h"
#include "app/layout_files.h"
#include "app/object_tree_view.h"
#include "app/progress_window.h"
#include "app/settings_loader.h"
#include "app/splash_window.h"
#include "app/table_activity_file.h"
#include "app/tree_view_controller.h"
#include "designer/design_commands.h"
#include "designer/new_design_dialog.h"
#include "dialogs/add_server_dialog.h"
#include "sql/sql_windows.h"
#include "store/options.h"
#include "store/password_store.h"
#include "tables/table_openers.h"
#include "tree/navigator.h"
#include "tree/object_tree.h"
#include "tree/server_registry.h"
#include "tree/tree_lookups.h"
#include "ui/icons.h"
#include "ui/prompter.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeView>

#include <exception>
#include <stdexcept>

namespace app {

namespace {

// Starting widths in pixels of the tree pane and the history pane; the child-window area takes the
// rest. kFirstPanelWidth is the first status-bar panel, which splitterMoved later keeps as wide as
// the tree.
constexpr int kTreeWidth = 257;
constexpr int kHistoryWidth = 201;
constexpr int kFirstPanelWidth = 252;

// Clears the shown flag of a node whose object is a T; throws for a node of
// another kind.
template <class T> void clearShown(tree::TreeNode* node, bool T::*shown)
{
    // A null objectAs result marks a node of another kind; it becomes the throw that the
    // OnXWindowClose handlers catch.
    auto* object = node->objectAs<T>();
    if (!object)
        throw std::invalid_argument("the node is of another kind");
    // Through the pointer to member, this one template clears TableShown, SQLShown or ReportShown.
    object->*shown = false;
}

// The progress window of the tree's listings.
class ListingProgress final : public tree::Progress
{
public:
    // The progress window is a member, so it is shown exactly as long as the navigator keeps this
    // object.
    ListingProgress(QWidget* owner, const QString& caption, int maximum) : window_(owner)
    {
        window_.setWindowTitle(caption);
        window_.setMaximum(maximum);
        window_.show();
        window_.setPosition(0);
    }
    void setPosition(int position) override { window_.setPosition(position); }

private:
    TfrmProgress window_;
};

} // namespace

// tree_ is created before the body runs because createPanels sets it as the view's model.
TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent), tree_(new tree::ObjectTree(this)), settings_(store::SettingsStore::defaultPath())
{
    setWindowTitle(QStringLiteral("Tornquil"));
    resize(1029, 765);
    // Centres the window on the available area of its screen; with no screen, the window stays
    // where it was placed.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    // Actions are created first because createPanels and createMenus add them, and
    // registerContactMenuActions needs all of them together with history_.
    createActions();
    createPanels();
    createMenus();
    createStatusBar();

    // The registry calls back into this window through these hooks. registry_ is a member, so the
    // captured this pointer outlives it.
    tree::ServerRegistry::Hooks hooks;
    hooks.showSplash = [this] { showSplash(); };
    hooks.closeSplash = [this] { closeSplash(); };
    hooks.closeWindowsWithCaptionPrefix = [this](const QString& prefix) {
        windowMenu_->closeWindowsWithCaptionPrefix(prefix);
    };
    hooks.expandRoot = [this] { expandRoot(); };
    hooks.expandServer = [this](tree::TreeNode* server) { navigator_->ExpandServer(server); };
    registry_ = std::make_unique<tree::ServerRegistry>(*tree_, settings_, store::passwords(), tmpDatabase,
                                                       std::move(hooks));
    tableActivityFile_ = std::make_unique<TableActivityFile>(tableActivity_);
    // Runs after createMenus and createStatusBar, because its hooks use windowMenu_ and it
    // connects to the first status panel.
    createTreeNavigation();
    // Save layout and Load layout on the Window menu; a child of this window.
    new LayoutFiles(*this);

    // Runs last, because it reads through the registry, the table commands and the menus made
    // above. A failure there is reported and does not leave the constructor as an exception.
    startUp();
}

TfrmMain::~TfrmMain() = default;

QTreeView* TfrmMain::treeView() const
{
    return tvTree_;
}

// ---- building the window ---------------------------------------------------

QAction* TfrmMain::makeAction(const char* name, const QString& caption, int image)
{
    // The action is parented to the window, which deletes it along with itself.
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    // Only a non-negative image index sets an icon.
    if (image >= 0)
        action->setIcon(ui::imageIcon(image));
    return action;
}

void TfrmMain::createActions()
{
    acAddServer_ = makeAction("acAddServer", QStringLiteral("Add server"), 1);
    acEditServer_ = makeAction("acEditServer", QStringLiteral("Properties"), 17);
    acRemoveServer_ = makeAction("acRemoveServer", QStringLiteral("Remove server"), 14);
    acRefreshTables_ = makeAction("acRefreshTables", QStringLiteral("Refresh tables"), 10);
    acReloadTable_ = makeAction("acReloadTable", QStringLiteral("Reload table"), 10);
    acRefreshDatabases_ = makeAction("acRefreshDatabases", QStringLiteral("Refresh databases"), 10);
    acDisconnect_ = makeAction("acDisconnect", QStringLiteral("Disconnect"), 44);
    acExpandAll_ = makeAction("acExpandAll", QStringLiteral("Expand all"), 40);
    acCollapseAll_ = makeAction("acCollapseAll", QStringLiteral("Collapse all"), 39);
    acExitApp_ = makeAction("acExitApp", QStringLiteral("Exit"), 16);
    acAbout_ = makeAction("acAbout", QStringLiteral("About..."));
    // The designer's menu shows only when the setting ShowDesigner is 1;
    // "Preferences" does nothing.
    acNewDBDesign_ = makeAction("acNewDBDesign", QStringLiteral("New DB design"));
    acOpenDBDesign_ = makeAction("acOpenDBDesign", QStringLiteral("Open DB design"));
    acDesignPreferences_ = makeAction("acDesignPreferences", QStringLiteral("Preferences"));

    // Only these actions are connected here. Refresh, reload, disconnect, expand and collapse are
    // connected in createTreeNavigation, once the navigator and the tree controller exist.
    connect(acAddServer_, &QAction::triggered, this, &TfrmMain::acAddServerExecute);
    connect(acEditServer_, &QAction::triggered, this, &TfrmMain::acEditServerExecute);
    connect(acRemoveServer_, &QAction::triggered, this, &TfrmMain::acRemoveServerExecute);
    connect(acExitApp_, &QAction::triggered, this, &QWidget::close);
    connect(acAbout_, &QAction::triggered, this, &TfrmMain::acAboutExecute);
}

void TfrmMain::createPanels()
{
    tvTree_ = new ObjectTreeView;
    tvTree_->setObjectName(QStringLiteral("tvTree"));
    tvTree_->setModel(tree_);
    tvTree_->setHeaderHidden(true);
    tvTree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvTree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tvTree_->setDragEnabled(true);
    tvTree_->setDragDropMode(QAbstractItemView::DragOnly);
    // Lets the tree model turn a node's image number into an icon through ui::imageIcon.
    tree_->setIconProvider([](int image) { return QVariant::fromValue(ui::imageIcon(image)); });

    mdiArea_ = new QMdiArea;
    mdiArea_->setObjectName(QStringLiteral("mdiArea"));
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    history_ = new HistoryPane;
    history_->setObjectName(QStringLiteral("mmHistory"));
    history_->setMinimumWidth(1);
    // The pane shows the shared ContextMenu through historyContextMenu instead of the text edit's
    // own menu.
    history_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(history_, &QWidget::customContextMenuRequested, this, &TfrmMain::historyContextMenu);

    splitter_ = new QSplitter(Qt::Horizontal);
    splitter_->addWidget(tvTree_);
    splitter_->addWidget(mdiArea_);
    splitter_->addWidget(history_);
    splitter_->setChildrenCollapsible(false);
    // Only the history pane can shrink to nothing; the tree and the child-window area keep their
    // minimum sizes.
    splitter_->setCollapsible(2, true);
    // Resizing the window resizes the child-window area only.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setStretchFactor(2, 0);
    // Each drag resizes the first status panel to the tree pane's new width.
    connect(splitter_, &QSplitter::splitterMoved, this, &TfrmMain::splitterMoved);
    setCentralWidget(splitter_);
    // Lay the window out at its size first: the splitter spreads later width
    // changes over the panels in proportion, the first one included.
    layout()->activate();
    // For example, at a splitter width of 1000 the child-window area gets 1000 - 257 - 201 = 542.
    splitter_->setSizes({kTreeWidth, splitter_->width() - kTreeWidth - kHistoryWidth, kHistoryWidth});
}

void TfrmMain::createMenus()
{
    menuFile_ = menuBar()->addMenu(QStringLiteral("File"));
    menuFile_->setObjectName(QStringLiteral("menuFile"));
    QAction* acOptions = makeAction("acOptions", QStringLiteral("Options"), 15);
    connect(acOptions, &QAction::triggered, this, [this] { options::ShowOptions(this); });
    menuFile_->addAction(acOptions);
    menuFile_->addAction(acAddServer_);
    menuFile_->addSeparator();
    menuFile_->addAction(acExitApp_);

    menuDesigner_ = menuBar()->addMenu(QStringLiteral("Designer"));
    menuDesigner_->setObjectName(QStringLiteral("menuDesigner"));
    menuDesigner_->addAction(acNewDBDesign_);
    menuDesigner_->addAction(acOpenDBDesign_);
    menuDesigner_->addAction(acDesignPreferences_);
    // Hidden until start-up has read ShowDesigner.
    menuDesigner_->menuAction()->setVisible(false);

    menuWindow_ = menuBar()->addMenu(QStringLiteral("Window"));
    menuWindow_->setObjectName(QStringLiteral("menuWindow"));
    // WindowMenu fills the Window menu; LayoutFiles later takes its save and load actions from it,
    // and the hooks below add and remove its per-window entries.
    windowMenu_ = new WindowMenu(menuWindow_, mdiArea_, this);

    menuHelp_ = menuBar()->addMenu(QStringLiteral("Help"));
    menuHelp_->setObjectName(QStringLiteral("menuHelp"));
    menuHelp_->addAction(acAbout_);
}

void TfrmMain::createStatusBar()
{
    // Every panel gets a sunken frame. Panel 0 is fixed at kFirstPanelWidth and later shows the
    // tree path; panel 1 stretches over the rest of the bar.
    for (QLabel*& panel : statusPanels_) {
        panel = new QLabel;
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
    }
    statusPanels_[0]->setFixedWidth(kFirstPanelWidth);
    statusBar()->addWidget(statusPanels_[0]);
    statusBar()->addWidget(statusPanels_[1], 1);
}

void TfrmMain::createTreeNavigation()
{
    tree::TreeNavigator::Hooks hooks;
    // The navigator reaches the view and the child windows only through these hooks.
    hooks.expand = [this](tree::TreeNode* node) { expandNode(node); };
    hooks.closeWindow = [this](tree::TreeNode* node, tree::WindowKind kind) { closeNodeWindow(node, kind); };
    // Each listing gets its own progress window, which closes when the navigator drops the
    // returned object.
    hooks.startProgress = [this](const QString& caption, int maximum) -> std::unique_ptr<tree::Progress> {
        return std::make_unique<ListingProgress>(this, caption, maximum);
    };
    navigator_ = std::make_unique<tree::TreeNavigator>(*tree_, tmpDatabase, tableActivity_, std::move(hooks));

    // tableServices_ bundles what the table windows need. openNewSql uses sqlWindows_, which is
    // made further down; the lambda reads it only when a window calls it, by which time it exists.
    tableServices_.tree = tree_;
    tableServices_.mdiArea = mdiArea_;
    tableServices_.scratch = &tmpDatabase;
    tableServices_.activity = &tableActivity_;
    tableServices_.addWindowMenuEntry = [this](QMdiSubWindow* window, const QString& caption, int image) {
        windowMenu_->AddWindowMenuEntry(window, caption, image);
    };
    tableServices_.onTableWindowClose = [this](tree::TreeNode* node) {
        ChildWindowNotifications::call(notifications_.OnTableWindowClose, node);
    };
    // A table window's "New SQL": an empty editor on its database's "sql" folder.
    tableServices_.openNewSql = [this](tree::TreeNode* sqlFolder, const QString& caption) {
        sqlWindows_->OpenSqlWindow(tree::FindDatabaseNode(sqlFolder), sqlFolder->objectAs<tree::TSQLsNode>(),
                                   caption);
    };
    // Set after construction through hooks(), so a double-click on a table node opens its window
    // through tableServices_.
    navigator_->hooks().openTableWindow = [this](tree::TreeNode* node) { OpenTableWindow(node); };

    // Made before registerContextMenuActions and before the tree controller, which takes it by
    // reference.
    contextMenu_ = std::make_unique<ContextMenu>();
    registerContextMenuActions();

    // SQL editor windows: a saved SQL opens on double-click, "New SQL" on the
    // "sql" folder's context menu; a closing window sends OnSqlWindowClose.
    sql::SqlWindowServices sqlServices;
    sqlServices.tree = tree_;
    sqlServices.navigator = navigator_.get();
    sqlServices.appendHistory = [this](const QString& lines) { AppendHistory(lines); };
    sqlServices.onSqlWindowClose = [this](tree::TreeNode* node) {
        ChildWindowNotifications::call(notifications_.OnSqlWindowClose, node);
    };
    sqlServices.mainWindowHeight = [this] { return height(); };
    sqlWindows_ = std::make_unique<sql::SqlWindows>(
        mdiArea_, std::move(sqlServices),
        sql::SqlWindows::Hooks{[this](QMdiSubWindow* window, const QString& caption, int image) {
            windowMenu_->AddWindowMenuEntry(window, caption, image);
        }});
    // A double-click on a saved-SQL node opens it in an editor through sqlWindows_.
    navigator_->hooks().openSavedSql = [this](tree::TreeNode* node) { sqlWindows_->OpenSavedSql(node); };
    // Registered here because the action belongs to sqlWindows_, which exists only from the line
    // above.
    contextMenu_->registerAction(QLatin1StringView("acNewSql"), sqlWindows_->acNewSql());
    // The command objects are created before the controller; its tableCopied callback asks
    // tableCommands_.
    createTableCommands();
    createDatabaseCommands();
    createServerCommands();
    createSavedSqlCommands();
    createStructureCommands();
    createReportCommands();

    // The controller takes the view, the tree, the navigator and the context menu by reference, so
    // all of them must exist by now. Its path signal feeds the first status panel.
    treeController_ = new TreeViewController(tvTree_, *tree_, *navigator_, *contextMenu_, this);
    // A callback rather than a value, so the answer reflects the table clipboard at the moment it
    // is asked.
    treeController_->setTableCopied([this] { return tableCommands_->tableCopied(); });
    connect(treeController_, &TreeViewController::statusPathChanged, statusPanels_[0], &QLabel::setText);

    connect(acRefreshTables_, &QAction::triggered, this, [this] { navigator_->acRefreshTablesExecute(); });
    // Acts on the tree's current node at the moment of the click.
    connect(acReloadTable_, &QAction::triggered, this,
            [this] { navigator_->ReloadTableCount(tree_->currentNode()); });
    connect(acRefreshDatabases_, &QAction::triggered, this,
            [this] { navigator_->acRefreshDatabasesExecute(); });
    connect(acDisconnect_, &QAction::triggered, this, [this] { navigator_->acDisconnectExecute(); });
    connect(acExpandAll_, &QAction::triggered, treeController_, &TreeViewController::acExpandAllExecute);
    connect(acCollapseAll_, &QAction::triggered, treeController_, &TreeViewController::acCollapseAllExecute);
    // Created last, because its hooks read treeController_ for the selected node.
    createDesignCommands();
}

// The "Designer" menu's commands and the designer windows they open.
void TfrmMain::createDesignCommands()
{
    designer::DesignCommands::Hooks hooks;
    hooks.area = mdiArea_;
    hooks.addWindowMenuEntry = [this](QMdiSubWindow* window, const QString& caption, int image) {
        windowMenu_->AddWindowMenuEntry(window, caption, image);
    };
    hooks.removeWindowMenuEntry = [this](QMdiSubWindow* window) { windowMenu_->removeEntry(window); };
    hooks.askNewDesign = [this] {
        return designer::TfrmNewDBDesignInput::ask(this, QStringLiteral("New DBDesign"),
                                                   {{}, {}, {}, {}, {}, QStringLiteral("3306")});
    };
    hooks.services.navigator = navigator_.get();
    // Read when a design command runs, so it gives the selection at that moment.
    hooks.services.selectedTreeNode = [this] { return treeController_->selectedNode(); };
    hooks.services.onDesignWindowClose = [this](QMdiSubWindow* window) { OnDesignWindowClose(window); };
    hooks.services.editProperties = [this](const designer::DesignValues& current) {
        return designer::TfrmNewDBDesignInput::ask(this, QStringLiteral("DB design properties"), current);
    };
    designCommands_ = std::make_unique<designer::DesignCommands>(std::move(hooks));
    connect(acNewDBDesign_, &QAction::triggered, this, [this] { designCommands_->acNewDBDesignExecute(); });
    connect(acOpenDBDesign_, &QAction::triggered, this, [this] { designCommands_->acOpenDBDesignExecute(); });
}

void TfrmMain::registerContextMenuActions()
{
    // Each name matches an entry's action in ContextMenu; an entry shows in the menu only once its
    // action is registered here.
    const std::pair<const char*, QAction*> actions[] = {
        {"acAddServer", acAddServer_},
        {"acEditServer", acEditServer_},
        {"acRemoveServer", acRemoveServer_},
        {"acRefreshTables", acRefreshTables_},
        {"acRefreshDatabases", acRefreshDatabases_},
        {"acDisconnect", acDisconnect_},
        {"acExpandAll", acExpandAll_},
        {"acCollapseAll", acCollapseAll_},
        {"acClearHistory", history_->acClearHistory()},
    };
    for (const auto& [name, action] : actions)
        contextMenu_->registerAction(QLatin1StringView(name), action);
    contextMenu_->registerAction(QLatin1StringView("acReloadTable"), acReloadTable_);
}

// ---- start-up --------------------------------------------------------------

void TfrmMain::startUp()
{
    // One try covers every step, so the first failure skips the rest. For example, a settings
    // error leaves the server list unloaded, the designer menu hidden and the history pane open.
    try {
        loadTableActivity();
        loadSettings();
        loadServerList();
        emptyTableClipboard();
        bindNotifications();
        // The Window menu is built with its fixed items only, so there is no
        // initial entry to delete.
        hideDesignerMenu();
        closeHistorySplitter();
    } catch (const SettingsError& e) {
        ui::prompter().error(e.text());
    } catch (const std::exception& e) {
        ui::prompter().error(QString::fromUtf8(e.what()));
    }
}

void TfrmMain::loadTableActivity()
{
    tableActivityFile_->load();
}

void TfrmMain::loadSettings()
{
    const QString folder = store::programFolder();
    // Creates the program folder if it is missing, before the settings are read from it.
    QDir().mkpath(folder);
    ReportUnreadableSettings(settings_);
    LoadSettings(settings_, store::options(), folder);
}

void TfrmMain::loadServerList()
{
    registry_->LoadServerList();
}

void TfrmMain::emptyTableClipboard()
{
    // tableCommands_ was created in createTreeNavigation, which the constructor ran before
    // start-up.
    tableCommands_->emptyClipboard();
}

void TfrmMain::bindNotifications()
{
    // The services built in createTreeNavigation call through notifications_ when a window closes,
    // so these bindings apply to every close from here on.
    notifications_.OnTableWindowClose = [this](tree::TreeNode* node) { OnTableWindowClose(node); };
    notifications_.OnSqlWindowClose = [this](tree::TreeNode* node) { OnSqlWindowClose(node); };
    notifications_.OnReportWindowClose = [this](tree::TreeNode* node) { OnReportWindowClose(node); };
    notifications_.OnDesignWindowClose = [this](const QString& caption) { OnDesignWindowClose(caption); };
    notifications_.OnWindowMenuClick = [this](QAction* entry) { OnWindowMenuClick(entry); };
    // Clicks on Window-menu entries reach showWindow through the same notification table.
    connect(windowMenu_, &WindowMenu::entryClicked, this, [this](QAction* entry) {
        ChildWindowNotifications::call(notifications_.OnWindowMenuClick, entry);
    });
}

void TfrmMain::hideDesignerMenu()
{
    // Sets the menu's visibility from ShowDesigner: shown for 1, hidden for any other value.
    menuDesigner_->menuAction()->setVisible(store::options().ShowDesigner == 1);
}

void TfrmMain::closeHistorySplitter()
{
    // Hands the history pane's width to the child-window area. For example, sizes 257, 542, 201
    // become 257, 743, 0.
    QList<int> sizes = splitter_->sizes();
    sizes[1] += sizes[2];
    sizes[2] = 0;
    splitter_->setSizes(sizes);
}

// ---- closing ---------------------------------------------------------------

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // Every child window closes through its own close first: a table window
    // writes its pending row edit. One that could not has said why and stays;
    // the program then stays open with its connections.
    if (!closeChildWindows()) {
        event->ignore();
        return;
    }
    // Reached only once every child window has closed.
    closeDatabaseConnections();
    saveTableActivity();
    event->accept();
}

bool TfrmMain::closeChildWindows()
{
    // A window's close handler may close or delete other windows.
    const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList();
    // QPointer becomes null when an earlier window's close deleted this one, which is then
    // skipped. The loop stops at the first window that refuses to close.
    for (QPointer<QMdiSubWindow> window : windows) {
        if (window && !window->close())
            return false;
    }
    return true;
}

void TfrmMain::closeDatabaseConnections()
{
    TfrmProgress progress(this);
    progress.setWindowTitle(QStringLiteral("Closing application..."));
    // The maximum counts every node, not just databases, to match the position set once per node
    // below.
    progress.setMaximum(tree_->nodeCount());
    progress.show();

    const std::vector<tree::TreeNode*> nodes = tree_->nodesInOrder();
    for (size_t i = 0; i < nodes.size(); ++i) {
        progress.setPosition(int(i) + 1);
        auto* database = nodes[i]->objectAs<tree::TDatabaseNode>();
        // A connection that fails to close never stops the exit.
        if (database && database->Database()->isOpen())
            tree::DisconnectDatabase(database);
    }
}

void TfrmMain::saveTableActivity()
{
    tableActivityFile_->save();
}

// ---- the registry's hooks ----------------------------------------------------

void TfrmMain::showSplash()
{
    // A second call replaces the first splash, which is destroyed along with the old pointer.
    splash_ = std::make_unique<TfrmSplash>();
    splash_->showAndPaint();
}

void TfrmMain::closeSplash()
{
    splash_.reset();
}

void TfrmMain::expandRoot()
{
    tvTree_->expand(tree_->indexOf(tree_->root()));
}

// ---- the navigator's hooks -----------------------------------------------------

void TfrmMain::expandNode(tree::TreeNode* node)
{
    tvTree_->expand(tree_->indexOf(node));
}

void TfrmMain::closeNodeWindow(tree::TreeNode* node, tree::WindowKind kind)
{
    // With no window of that kind for the node, nothing happens.
    if (auto* window = qobject_cast<QWidget*>(tree_->windows().find(node, kind)))
        window->close();
}

// ---- commands ----------------------------------------------------------------

void TfrmMain::AppendHistory(const QString& line)
{
    history_->AppendHistory(line);
}

void TfrmMain::acAddServerExecute()
{
    dialogs::QtServerDialog dialog(this);
    // The dialog lives on the stack for the length of the call, and the registry drives it.
    registry_->acAddServerExecute(dialog);
}

void TfrmMain::acEditServerExecute()
{
    dialogs::QtServerDialog dialog(this);
    registry_->acEditServerExecute(dialog);
}

void TfrmMain::acRemoveServerExecute()
{
    registry_->acRemoveServerExecute();
}

void TfrmMain::acAboutExecute()
{
    TfrmAbout about(this);
    about.exec();
}

bool TfrmMain::OpenTableWindow(tree::TreeNode* node)
{
    return tables::OpenTableWindow(tableServices_, node);
}

// ---- panels ------------------------------------------------------------------

void TfrmMain::historyContextMenu(const QPoint& pos)
{
    // "Clear" is offered while the pane has the keyboard focus (a right-click
    // gives it the focus).
    if (history_->hasFocus())
        contextMenu_->exec(ContextMenu::Target::HistoryPane, false, history_->viewport()->mapToGlobal(pos),
                           history_);
}

void TfrmMain::splitterMoved()
{
    // Keeps the first status panel as wide as the tree pane.
    statusPanels_[0]->setFixedWidth(splitter_->sizes().at(0));
}

// ---- the child windows' notifications -----------------------------------------

void TfrmMain::windowClosed(tree::TreeNode* node, tree::WindowKind kind)
{
    // Refreshes the tree's images, then drops the window's Window-menu entry and its record in the
    // tree's window list.
    tree_->refreshImages();
    QObject* window = tree_->windows().find(node, kind);
    windowMenu_->removeEntry(qobject_cast<QMdiSubWindow*>(window));
    tree_->windows().remove(window);
}

void TfrmMain::OnTableWindowClose(tree::TreeNode* node)
{
    // Any failure ends this silently, a window without a node among them.
    if (!node)
        return;
    try {
        // Throws for a node that is not a table, which also skips windowClosed.
        clearShown(node, &tree::TTableNode::TableShown);
        windowClosed(node, tree::WindowKind::Table);
    } catch (const std::exception&) {
    }
}

void TfrmMain::OnSqlWindowClose(tree::TreeNode* node)
{
    if (!node)
        return;
    try {
        // Unlike the table handler, a failure here is reported to the user.
        clearShown(node, &tree::TSQLNode::SQLShown);
        windowClosed(node, tree::WindowKind::SavedSql);
    } catch (const std::exception&) {
        ui::prompter().error(QStringLiteral("Error! Can't close SQL object!"));
    }
}

void TfrmMain::OnReportWindowClose(tree::TreeNode* node)
{
    if (!node)
        return;
    try {
        clearShown(node, &tree::TReportNode::ReportShown);
        windowClosed(node, tree::WindowKind::Report);
    } catch (const std::exception&) {
        ui::prompter().error(QStringLiteral("Error! Can't close Report object!"));
    }
}

void TfrmMain::OnDesignWindowClose(const QString& caption)
{
    try {
        // There are two overloads: this one takes a caption and serves the notification table,
        // while the other takes the window and serves the designer's own hook.
        windowMenu_->removeEntry(caption);
    } catch (const std::exception&) {
        ui::prompter().error(QStringLiteral("Error! Can't close DB Design object!"));
    }
}

void TfrmMain::OnDesignWindowClose(QMdiSubWindow* window)
{
    try {
        windowMenu_->removeEntry(window);
    } catch (const std::exception&) {
        ui::prompter().error(QStringLiteral("Error! Can't close DB Design object!"));
    }
}

void TfrmMain::OnWindowMenuClick(QAction* entry)
{
    windowMenu_->showWindow(entry);
}

} // namespace app
