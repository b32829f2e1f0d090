#include "app/main_window.h"

#include "app/about_window.h"
#include "app/history_pane.h"
#include "app/progress_window.h"
#include "app/settings_loader.h"
#include "app/splash_window.h"
#include "dialogs/add_server_dialog.h"
#include "store/options.h"
#include "store/password_store.h"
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
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeView>

#include <exception>
#include <stdexcept>

namespace app {

namespace {

constexpr int kTreeWidth = 257;
constexpr int kHistoryWidth = 201;
constexpr int kFirstPanelWidth = 252;

// Clears the shown flag of a node whose object is a T and gives the node's
// TreePath; throws for a node of another kind.
template <class T> QString clearShown(tree::TreeNode* node, bool T::*shown)
{
    auto* object = node->objectAs<T>();
    if (!object)
        throw std::invalid_argument("the node is of another kind");
    object->*shown = false;
    return object->TreePath;
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent), tree_(new tree::ObjectTree(this)), settings_(store::SettingsStore::defaultPath())
{
    setWindowTitle(QStringLiteral("Tornquil"));
    resize(1029, 765);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    createActions();
    createPanels();
    createMenus();
    createStatusBar();

    tree::ServerRegistry::Hooks hooks;
    hooks.showSplash = [this] { showSplash(); };
    hooks.closeSplash = [this] { closeSplash(); };
    hooks.closeWindowsWithCaptionPrefix = [this](const QString& prefix) {
        windowMenu_->closeWindowsWithCaptionPrefix(prefix);
    };
    hooks.expandRoot = [this] { expandRoot(); };
    registry_ = std::make_unique<tree::ServerRegistry>(*tree_, settings_, store::passwords(), tmpDatabase,
                                                       std::move(hooks));

    startUp();
}

TfrmMain::~TfrmMain() = default;

// ---- building the window ---------------------------------------------------

QAction* TfrmMain::makeAction(const char* name, const QString& caption, int image)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    if (image >= 0)
        action->setIcon(ui::imageIcon(image));
    return action;
}

void TfrmMain::createActions()
{
    acAddServer_ = makeAction("acAddServer", QStringLiteral("Add server"), 1);
    acEditServer_ = makeAction("acEditServer", QStringLiteral("Properties"), 17);
    acRemoveServer_ = makeAction("acRemoveServer", QStringLiteral("Remove server"), 14);
    acExitApp_ = makeAction("acExitApp", QStringLiteral("Exit"), 16);
    acAbout_ = makeAction("acAbout", QStringLiteral("About..."));
    // The designer's menu is never shown; its commands come with the designer.
    acNewDBDesign_ = makeAction("acNewDBDesign", QStringLiteral("New DB design"));
    acOpenDBDesign_ = makeAction("acOpenDBDesign", QStringLiteral("Open DB design"));
    acDesignPreferences_ = makeAction("acDesignPreferences", QStringLiteral("Preferences"));

    connect(acAddServer_, &QAction::triggered, this, &TfrmMain::acAddServerExecute);
    connect(acEditServer_, &QAction::triggered, this, &TfrmMain::acEditServerExecute);
    connect(acRemoveServer_, &QAction::triggered, this, &TfrmMain::acRemoveServerExecute);
    connect(acExitApp_, &QAction::triggered, this, &QWidget::close);
    connect(acAbout_, &QAction::triggered, this, &TfrmMain::acAboutExecute);
}

void TfrmMain::createPanels()
{
    tvTree_ = new QTreeView;
    tvTree_->setObjectName(QStringLiteral("tvTree"));
    tvTree_->setModel(tree_);
    tvTree_->setHeaderHidden(true);
    tvTree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvTree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tvTree_->setDragEnabled(true);
    tvTree_->setDragDropMode(QAbstractItemView::DragOnly);
    tvTree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->setIconProvider([](int image) { return QVariant::fromValue(ui::imageIcon(image)); });
    connect(tvTree_, &QWidget::customContextMenuRequested, this, &TfrmMain::treeContextMenu);
    connect(tvTree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmMain::treeCurrentChanged);

    mdiArea_ = new QMdiArea;
    mdiArea_->setObjectName(QStringLiteral("mdiArea"));
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    history_ = new HistoryPane;
    history_->setObjectName(QStringLiteral("mmHistory"));
    history_->setMinimumWidth(1);

    splitter_ = new QSplitter(Qt::Horizontal);
    splitter_->addWidget(tvTree_);
    splitter_->addWidget(mdiArea_);
    splitter_->addWidget(history_);
    splitter_->setChildrenCollapsible(false);
    splitter_->setCollapsible(2, true);
    // Resizing the window resizes the child-window area only.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setStretchFactor(2, 0);
    connect(splitter_, &QSplitter::splitterMoved, this, &TfrmMain::splitterMoved);
    setCentralWidget(splitter_);
    // Lay the window out at its size first: the splitter spreads later width
    // changes over the panels in proportion, the first one included.
    layout()->activate();
    splitter_->setSizes({kTreeWidth, splitter_->width() - kTreeWidth - kHistoryWidth, kHistoryWidth});
}

void TfrmMain::createMenus()
{
    menuFile_ = menuBar()->addMenu(QStringLiteral("File"));
    menuFile_->setObjectName(QStringLiteral("menuFile"));
    menuFile_->addAction(acAddServer_);
    menuFile_->addSeparator();
    menuFile_->addAction(acExitApp_);

    menuDesigner_ = menuBar()->addMenu(QStringLiteral("Designer"));
    menuDesigner_->setObjectName(QStringLiteral("menuDesigner"));
    menuDesigner_->addAction(acNewDBDesign_);
    menuDesigner_->addAction(acOpenDBDesign_);
    menuDesigner_->addAction(acDesignPreferences_);
    // Never shown; start-up hides it again.
    menuDesigner_->menuAction()->setVisible(false);

    menuWindow_ = menuBar()->addMenu(QStringLiteral("Window"));
    menuWindow_->setObjectName(QStringLiteral("menuWindow"));
    windowMenu_ = new WindowMenu(menuWindow_, mdiArea_, this);

    menuHelp_ = menuBar()->addMenu(QStringLiteral("Help"));
    menuHelp_->setObjectName(QStringLiteral("menuHelp"));
    menuHelp_->addAction(acAbout_);
}

void TfrmMain::createStatusBar()
{
    for (QLabel*& panel : statusPanels_) {
        panel = new QLabel;
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
    }
    statusPanels_[0]->setFixedWidth(kFirstPanelWidth);
    statusBar()->addWidget(statusPanels_[0]);
    statusBar()->addWidget(statusPanels_[1], 1);
}

// ---- start-up --------------------------------------------------------------

void TfrmMain::startUp()
{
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
    // The table-activity store ("Hide.bin") comes with the tree navigation.
}

void TfrmMain::loadSettings()
{
    const QString folder = store::programFolder();
    QDir().mkpath(folder);
    LoadSettings(settings_, store::options(), folder);
}

void TfrmMain::loadServerList()
{
    registry_->LoadServerList();
}

void TfrmMain::emptyTableClipboard()
{
    tableClipboard_ = {};
}

void TfrmMain::bindNotifications()
{
    notifications_.OnTableWindowClose = [this](tree::TreeNode* node) { OnTableWindowClose(node); };
    notifications_.OnSqlWindowClose = [this](tree::TreeNode* node) { OnSqlWindowClose(node); };
    notifications_.OnReportWindowClose = [this](tree::TreeNode* node) { OnReportWindowClose(node); };
    notifications_.OnDesignWindowClose = [this](const QString& caption) { OnDesignWindowClose(caption); };
    notifications_.OnWindowMenuClick = [this](QAction* entry) { OnWindowMenuClick(entry); };
    connect(windowMenu_, &WindowMenu::entryClicked, this, [this](QAction* entry) {
        ChildWindowNotifications::call(notifications_.OnWindowMenuClick, entry);
    });
}

void TfrmMain::hideDesignerMenu()
{
    menuDesigner_->menuAction()->setVisible(false);
}

void TfrmMain::closeHistorySplitter()
{
    QList<int> sizes = splitter_->sizes();
    sizes[1] += sizes[2];
    sizes[2] = 0;
    splitter_->setSizes(sizes);
}

// ---- closing ---------------------------------------------------------------

void TfrmMain::closeEvent(QCloseEvent* event)
{
    closeDatabaseConnections();
    saveTableActivity();
    event->accept();
}

void TfrmMain::closeDatabaseConnections()
{
    TfrmProgress progress(this);
    progress.setWindowTitle(QStringLiteral("Closing application..."));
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
    // Written back to "Hide.bin" once the table-activity store exists.
}

// ---- the registry's hooks ----------------------------------------------------

void TfrmMain::showSplash()
{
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

// ---- commands ----------------------------------------------------------------

void TfrmMain::AppendHistory(const QString& line)
{
    history_->AppendHistory(line);
}

void TfrmMain::acAddServerExecute()
{
    dialogs::QtServerDialog dialog(this);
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

// ---- tree events ---------------------------------------------------------------

void TfrmMain::treeContextMenu(const QPoint& pos)
{
    const QModelIndex index = tvTree_->indexAt(pos);
    tree::TreeNode* node = tree_->nodeAt(index);
    tree_->setCurrentNode(node);
    if (!node)
        return;
    tvTree_->setCurrentIndex(index);

    QMenu menu(this);
    if (node == tree_->root()) {
        menu.addAction(acAddServer_);
    } else if (node->objectAs<tree::TServerNode>()) {
        menu.addAction(acRemoveServer_);
        menu.addAction(acEditServer_);
    }
    if (!menu.isEmpty())
        menu.exec(tvTree_->viewport()->mapToGlobal(pos));
}

void TfrmMain::treeCurrentChanged(const QModelIndex& current)
{
    const tree::TreeNode* node = tree_->nodeAt(current);
    statusPanels_[0]->setText(node ? tree::NodePath(node) : QString());
}

void TfrmMain::splitterMoved()
{
    statusPanels_[0]->setFixedWidth(splitter_->sizes().at(0));
}

// ---- the child windows' notifications -----------------------------------------

void TfrmMain::windowClosed(const QString& caption)
{
    tree_->refreshImages();
    windowMenu_->removeEntry(caption);
}

void TfrmMain::OnTableWindowClose(tree::TreeNode* node)
{
    // Any failure ends this silently, a window without a node among them.
    if (!node)
        return;
    try {
        windowClosed(clearShown(node, &tree::TTableNode::TableShown));
    } catch (const std::exception&) {
    }
}

void TfrmMain::OnSqlWindowClose(tree::TreeNode* node)
{
    if (!node)
        return;
    try {
        windowClosed(clearShown(node, &tree::TSQLNode::SQLShown));
    } catch (const std::exception&) {
        ui::prompter().error(QStringLiteral("Error! Can't close SQL object!"));
    }
}

void TfrmMain::OnReportWindowClose(tree::TreeNode* node)
{
    if (!node)
        return;
    try {
        windowClosed(clearShown(node, &tree::TReportNode::ReportShown));
    } catch (const std::exception&) {
        ui::prompter().error(QStringLiteral("Error! Can't close Report object!"));
    }
}

void TfrmMain::OnDesignWindowClose(const QString& caption)
{
    try {
        windowMenu_->removeEntry(caption);
    } catch (const std::exception&) {
        ui::prompter().error(QStringLiteral("Error! Can't close DB Design object!"));
    }
}

void TfrmMain::OnWindowMenuClick(QAction* entry)
{
    windowMenu_->showWindow(WindowMenu::captionOf(entry));
}

} // namespace app
