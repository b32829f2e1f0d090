// The commands of the tree's context menu (administration, accounts, saved SQL,
// structure, reports), each made and wired to its menu entry.
#include "admin/database_commands.h"
#include "admin/saved_sql_commands.h"
#include "admin/server_commands.h"
#include "admin/structure_commands.h"
#include "admin/table_commands.h"
#include "admin/table_structure_window.h"
#include "app/command_actions.h"
#include "app/context_menu.h"
#include "app/main_window.h"
#include "reports/report_commands.h"
#include "reports/report_list.h"
#include "reports/report_windows.h"
#include "users/users_window.h"
#include "sql/sql_windows.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"

#include <QMenu>

namespace app {

// The table commands of the tree; "Change table type" carries the engines'
// submenu and does nothing itself.
void TfrmMain::createTableCommands()
{
    // The lambdas below keep this raw pointer, so tableCommands_ must keep holding this object
    // while the actions can fire; creating the commands again would delete the object they point
    // at.
    tableCommands_ = std::make_unique<admin::TableCommands>(*tree_, *navigator_, tableServices_);
    admin::TableCommands* commands = tableCommands_.get();
    // Each entry pairs an action's object name and menu text with the TableCommands member that
    // runs it.
    const CommandEntry<admin::TableCommands> actions[] = {
        {"acDropTable", "Drop table", &admin::TableCommands::acDropTableExecute},
        {"acEmptyTable", "Empty table", &admin::TableCommands::acEmptyTableExecute},
        {"acRenameTable", "Rename table", &admin::TableCommands::acRenameTableExecute},
        {"acCheckTable", "Check table", &admin::TableCommands::acCheckTableExecute},
        {"acCheckTables", "Check tables", &admin::TableCommands::acCheckTablesExecute},
        {"acCheckTablesAll", "Check ALL tables", &admin::TableCommands::acCheckTablesAllExecute},
        {"acCopy", "Copy", &admin::TableCommands::acCopyExecute},
        {"acPaste", "Paste", &admin::TableCommands::acPasteExecute},
        {"acPasteStructure", "Paste structure", &admin::TableCommands::acPasteStructureExecute},
    };
    registerCommands(this, *contextMenu_, commands, actions);
    // Change table type is built by hand because it carries a submenu and takes an engine name as
    // an argument.
    auto* changeType = new QAction(QStringLiteral("Change table type"), this);
    changeType->setObjectName(QStringLiteral("acChangeTableType"));
    auto* engines = new QMenu(this);
    engines->setObjectName(QStringLiteral("Changetabletype1"));
    // One submenu item per engine name. Each item's object name is the engine name with '1'
    // appended, so the MyISAM item is named MyISAM1.
    for (const char* engine : {"InnoDB", "MyISAM", "Memory", "MERGE", "ISAM", "BDB"}) {
        QAction* item = engines->addAction(QLatin1StringView(engine));
        item->setObjectName(QLatin1StringView(engine) + QLatin1Char('1'));
        // The engine name is captured as a QString, so a click on the Memory item calls
        // acChangeTableTypeExecute("Memory").
        connect(item, &QAction::triggered, this, [commands, engine = QString::fromLatin1(engine)] {
            commands->acChangeTableTypeExecute(engine);
        });
    }
    changeType->setMenu(engines);
    // A direct trigger of the parent entry passes an empty engine name rather than one of the six.
    connect(changeType, &QAction::triggered, this,
            [commands] { commands->acChangeTableTypeExecute(QString()); });
    // The registration key is the same text as the action's object name.
    contextMenu_->registerAction(QLatin1StringView("acChangeTableType"), changeType);

    auto* showStructure = new QAction(QStringLiteral("Show structure"), this);
    showStructure->setObjectName(QStringLiteral("acShowStructure"));
    // Show structure goes to admin::OpenTableStructure with the tree's current node as it is when
    // the action fires, not through tableCommands_.
    connect(showStructure, &QAction::triggered, this,
            [this] { admin::OpenTableStructure(tableServices_, tree_->currentNode()); });
    contextMenu_->registerAction(QLatin1StringView("acShowStructure"), showStructure);
}

// The database commands of the tree.
void TfrmMain::createDatabaseCommands()
{
    // The database commands get the tree, the navigator and tmpDatabase, and are wired like the
    // table commands.
    databaseCommands_ = std::make_unique<admin::DatabaseCommands>(*tree_, *navigator_, tmpDatabase);
    admin::DatabaseCommands* commands = databaseCommands_.get();
    const CommandEntry<admin::DatabaseCommands> actions[] = {
        {"acCreateDatabase", "Create database", &admin::DatabaseCommands::acCreateDatabaseExecute},
        {"acDropDatabase", "Drop database", &admin::DatabaseCommands::acDropDatabaseExecute},
        {"acRenameDatabase", "Rename database", &admin::DatabaseCommands::acRenameDatabaseExecute},
    };
    // Only the three entries above are registered; there are no hand-built actions here.
    registerCommands(this, *contextMenu_, commands, actions);
}

// The monitoring commands of a server node.
void TfrmMain::createServerCommands()
{
    // This command object is the only one here built without the navigator; it gets tmpDatabase
    // and the table services instead.
    serverCommands_ = std::make_unique<admin::ServerCommands>(*tree_, tmpDatabase, tableServices_);
    const CommandEntry<admin::ServerCommands> actions[] = {
        {"acShowStatus", "Show status", &admin::ServerCommands::acShowStatusExecute},
        {"acShowVariables", "Show variables", &admin::ServerCommands::acShowVariablesExecute},
        {"acShowProcesslist", "Show processlist", &admin::ServerCommands::acShowProcesslistExecute},
        {"acFlushPrivileges", "Flush privileges", &admin::ServerCommands::acFlushPrivilegesExecute},
        {"acFlushHosts", "Flush hosts", &admin::ServerCommands::acFlushHostsExecute},
    };
    registerCommands(this, *contextMenu_, serverCommands_.get(), actions);

    // User accounts opens through users::OpenUserAccounts on the current node at trigger time,
    // outside serverCommands_.
    auto* manageUsers = new QAction(QStringLiteral("User accounts"), this);
    manageUsers->setObjectName(QStringLiteral("acManageUsers"));
    connect(manageUsers, &QAction::triggered, this,
            [this] { users::OpenUserAccounts(tableServices_, tree_->currentNode()); });
    contextMenu_->registerAction(QLatin1StringView("acManageUsers"), manageUsers);
}

// Deleting saved SQL and bringing it back.
void TfrmMain::createSavedSqlCommands()
{
    // The commands get closeNodeWindow as a callback, so they can close a node's window of a given
    // kind without holding the main window.
    savedSqlCommands_ = std::make_unique<admin::SavedSqlCommands>(
        *tree_, *navigator_,
        [this](tree::TreeNode* node, tree::WindowKind kind) { closeNodeWindow(node, kind); });
    const CommandEntry<admin::SavedSqlCommands> actions[] = {
        {"acDeleteSql", "Delete SQL", &admin::SavedSqlCommands::acDeleteSqlExecute},
        {"acUndeleteSQL", "Undelete SQL", &admin::SavedSqlCommands::acUndeleteSQLExecute},
    };
    registerCommands(this, *contextMenu_, savedSqlCommands_.get(), actions);
}

// Extracting table definitions into SQL windows, and comparing tables.
void TfrmMain::createStructureCommands()
{
    // Adapts the structure commands' (database node, folder, caption, text) call to
    // sqlWindows_->OpenSqlText. A folder goes on as its TSQLsNode object and a null folder as
    // nullptr, and the last argument is always false.
    auto openSqlText = [this](tree::TreeNode* databaseNode, tree::TreeNode* folder, const QString& caption,
                              const QString& text) {
        sqlWindows_->OpenSqlText(databaseNode, folder ? folder->objectAs<tree::TSQLsNode>() : nullptr, caption,
                                 text, false);
    };
    structureCommands_ = std::make_unique<admin::StructureCommands>(*tree_, *navigator_, openSqlText, this);
    const CommandEntry<admin::StructureCommands> actions[] = {
        {"acExtractStructure", "Extract structure", &admin::StructureCommands::acExtractStructureExecute},
        {"acExtractStructures", "Extract structures", &admin::StructureCommands::acExtractStructuresExecute},
        {"acCompareTable", "Compare table", &admin::StructureCommands::acCompareTableExecute},
    };
    registerCommands(this, *contextMenu_, structureCommands_.get(), actions);
    // The navigator reaches table comparison through this hook. It forwards to the same
    // StructureCommands object that the Compare table action uses, so that object must exist
    // before the hook can fire.
    navigator_->hooks().compareTables = [this](tree::TreeNode* first, tree::TreeNode* second) {
        structureCommands_->compareTables(first, second);
    };
}

// The report definitions of the "reports" folders.
void TfrmMain::createReportCommands()
{
    // Report commands receive the same closeNodeWindow callback as the saved-SQL commands.
    reportCommands_ = std::make_unique<reports::ReportCommands>(
        *tree_, *navigator_,
        [this](tree::TreeNode* node, tree::WindowKind kind) { closeNodeWindow(node, kind); });
    const CommandEntry<reports::ReportCommands> actions[] = {
        {"acNewReport", "New report", &reports::ReportCommands::acNewReportExecute},
        {"acAssignQuery", "Assign query", &reports::ReportCommands::acAssignQueryExecute},
        {"acDeleteReport", "Delete report", &reports::ReportCommands::acDeleteReportExecute},
    };
    registerCommands(this, *contextMenu_, reportCommands_.get(), actions);
    // Listing a reports folder from the navigator goes to reports::ListReports with the tree and
    // navigator.
    navigator_->hooks().listReports = [this](tree::TreeNode* folder) {
        reports::ListReports(*tree_, *navigator_, folder);
    };
    // Assigning a query to a report from the navigator goes to the same reportCommands_ object the
    // menu entries use.
    navigator_->hooks().assignQuery = [this](tree::TreeNode* report, tree::TreeNode* sql) {
        reportCommands_->AssignQueryToReport(report, sql);
    };

    // Editing, designing and running reports; edit windows send OnReportWindowClose.
    reports::ReportWindows::Services services;
    // Every service is filled in before the ReportWindows object is built, since the whole struct
    // is moved into it.
    services.tree = tree_;
    services.mdiArea = mdiArea_;
    services.mainWindow = this;
    // Report windows add their own Window-menu entries through windowMenu_, passing the caption
    // and image index.
    services.addWindowMenuEntry = [this](QMdiSubWindow* window, const QString& caption, int image) {
        windowMenu_->AddWindowMenuEntry(window, caption, image);
    };
    // ChildWindowNotifications::call skips an unbound OnReportWindowClose, so a close before
    // binding does nothing.
    services.onReportWindowClose = [this](tree::TreeNode* node) {
        ChildWindowNotifications::call(notifications_.OnReportWindowClose, node);
    };
    reportWindows_ = std::make_unique<reports::ReportWindows>(std::move(services));
    // Edit, design and execute run on reportWindows_, not on reportCommands_.
    const CommandEntry<reports::ReportWindows> runs[] = {
        {"acEditReport", "Edit report", &reports::ReportWindows::acEditReportExecute},
        {"acDesignReport", "Design report", &reports::ReportWindows::acDesignReportExecute},
        {"acExecuteReport", "Execute report", &reports::ReportWindows::acExecuteReportExecute},
    };
    registerCommands(this, *contextMenu_, reportWindows_.get(), runs);
    // Opening a report node from the navigator uses the same ReportWindows object as the three
    // actions above.
    navigator_->hooks().openReportNode = [this](tree::TreeNode* node) { reportWindows_->OpenReportNode(node); };
}

} // namespace app
