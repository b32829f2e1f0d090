#pragma once

#include "app/window_menu.h"
#include "db/connection.h"
#include "store/settings_store.h"
#include "store/table_activity.h"
#include "tables/table_services.h"
#include "tree/node_windows.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSplitter;
class QTreeView;

namespace reports {
class ReportCommands;
class ReportWindows;
} // namespace reports
namespace designer {
class DesignCommands;
} // namespace designer
namespace admin {
class DatabaseCommands;
class SavedSqlCommands;
class ServerCommands;
class StructureCommands;
class TableCommands;
} // namespace admin
namespace sql {
class SqlWindows;
}
namespace tree {
class ObjectTree;
class ServerRegistry;
class TreeNavigator;
class TreeNode;
} // namespace tree

namespace app {

class ContextMenu;
class HistoryPane;
class ObjectTreeView;
class TableActivityFile;
class TfrmSplash;
class TreeViewController;

// The main window: the object tree on the left, the child windows in the
// middle, the history pane on the right (closed at start), a status bar with
// two panels. It wires its actions to the command classes and runs start-up
// and closing; the commands' own work lives in those classes.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    tree::ObjectTree& objectTree() const { return *tree_; }
    QTreeView* treeView() const;
    QMdiArea* mdiArea() const { return mdiArea_; }
    HistoryPane* historyPane() const { return history_; }
    // Tree, child windows and history pane, in this order.
    QSplitter* splitter() const { return splitter_; }
    QLabel* statusPanel(int i) const { return statusPanels_[i]; }
    WindowMenu& windowMenu() const { return *windowMenu_; }
    QMenu* menuDesigner() const { return menuDesigner_; }
    tree::ServerRegistry& registry() const { return *registry_; }
    tree::TreeNavigator& navigator() const { return *navigator_; }
    designer::DesignCommands& designCommands() const { return *designCommands_; }
    TreeViewController& treeController() const { return *treeController_; }
    // The tree's and the history pane's context menu; commands register
    // their actions with it.
    ContextMenu& contextMenu() const { return *contextMenu_; }
    // When each table was last used ("Hide.bin" in the program folder).
    store::TableActivity& tableActivity() { return tableActivity_; }
    const ChildWindowNotifications& notifications() const { return notifications_; }

    // Opens SQL editor windows (saved SQL, "New SQL", texts of other commands).
    sql::SqlWindows& sqlWindows() const { return *sqlWindows_; }

    // The scratch connection: pointed at one server at a time (database
    // "mysql") to list databases and test server parameters.
    db::Connection tmpDatabase;

    void AppendHistory(const QString& line);

    // What child windows call when they close (bound at start-up).
    void OnTableWindowClose(tree::TreeNode* node);
    void OnSqlWindowClose(tree::TreeNode* node);
    void OnReportWindowClose(tree::TreeNode* node);
    void OnDesignWindowClose(const QString& caption);
    // A designer window closes: its own Window-menu entry goes (two windows
    // may show one design under one caption).
    void OnDesignWindowClose(QMdiSubWindow* window);
    void OnWindowMenuClick(QAction* entry);

    void acAddServerExecute();
    void acEditServerExecute();
    void acRemoveServerExecute();
    void acAboutExecute();

    // Table data windows: what they need from this window, and opening one
    // from a table node (double-click).
    const tables::TableWindowServices& tableWindowServices() const { return tableServices_; }
    bool OpenTableWindow(tree::TreeNode* node);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Building the window.
    QAction* makeAction(const char* name, const QString& caption, int image = -1);
    void createActions();
    void createMenus();
    void createPanels();
    void createStatusBar();
    void createTreeNavigation();
    void registerContextMenuActions();

    // Start-up, in this order; an error in a step skips the steps after it.
    void startUp();
    void loadTableActivity();
    void loadSettings();
    void loadServerList();
    void emptyTableClipboard();
    void bindNotifications();
    void hideDesignerMenu();
    void closeHistorySplitter();

    // Closing, in this order; false when a child window refused to close.
    bool closeChildWindows();
    void closeDatabaseConnections();
    void createTableCommands();
    void createDatabaseCommands();
    void createServerCommands();
    void createSavedSqlCommands();
    void createStructureCommands();
    void createReportCommands();
    void createDesignCommands();
    void saveTableActivity();

    // The registry's hooks.
    void showSplash();
    void closeSplash();
    void expandRoot();

    // The navigator's hooks.
    void expandNode(tree::TreeNode* node);
    // Closes the window that shows `node` as `kind`, found by what it shows.
    void closeNodeWindow(tree::TreeNode* node, tree::WindowKind kind);

    void historyContextMenu(const QPoint& pos);
    void splitterMoved();

    // Removes the Window-menu entry of the closing window that shows `node`
    // as `kind` and shows the tree's images again.
    void windowClosed(tree::TreeNode* node, tree::WindowKind kind);

    tree::ObjectTree* tree_;
    ObjectTreeView* tvTree_ = nullptr;
    QMdiArea* mdiArea_ = nullptr;
    HistoryPane* history_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QLabel* statusPanels_[2] = {};
    WindowMenu* windowMenu_ = nullptr;

    QMenu* menuFile_ = nullptr;
    QMenu* menuDesigner_ = nullptr;
    QMenu* menuWindow_ = nullptr;
    QMenu* menuHelp_ = nullptr;

    QAction* acAddServer_ = nullptr;
    QAction* acEditServer_ = nullptr;
    QAction* acRemoveServer_ = nullptr;
    QAction* acRefreshTables_ = nullptr;
    QAction* acReloadTable_ = nullptr;
    QAction* acRefreshDatabases_ = nullptr;
    QAction* acDisconnect_ = nullptr;
    QAction* acExpandAll_ = nullptr;
    QAction* acCollapseAll_ = nullptr;
    QAction* acExitApp_ = nullptr;
    QAction* acAbout_ = nullptr;
    QAction* acNewDBDesign_ = nullptr;
    QAction* acOpenDBDesign_ = nullptr;
    QAction* acDesignPreferences_ = nullptr;

    store::SettingsStore settings_;
    std::unique_ptr<tree::ServerRegistry> registry_;
    store::TableActivity tableActivity_;
    std::unique_ptr<TableActivityFile> tableActivityFile_;
    std::unique_ptr<tree::TreeNavigator> navigator_;
    std::unique_ptr<ContextMenu> contextMenu_;
    std::unique_ptr<sql::SqlWindows> sqlWindows_;
    std::unique_ptr<admin::TableCommands> tableCommands_;
    std::unique_ptr<admin::DatabaseCommands> databaseCommands_;
    std::unique_ptr<admin::ServerCommands> serverCommands_;
    std::unique_ptr<admin::SavedSqlCommands> savedSqlCommands_;
    std::unique_ptr<admin::StructureCommands> structureCommands_;
    std::unique_ptr<reports::ReportCommands> reportCommands_;
    std::unique_ptr<reports::ReportWindows> reportWindows_;
    std::unique_ptr<designer::DesignCommands> designCommands_;
    TreeViewController* treeController_ = nullptr;
    std::unique_ptr<TfrmSplash> splash_;
    ChildWindowNotifications notifications_;
    tables::TableWindowServices tableServices_;
};

} // namespace app
