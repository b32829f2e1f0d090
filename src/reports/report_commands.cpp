/*
 * Carries out the report actions of the object tree: creating a report file under a reports folder
 * node, binding a saved query to a report, and deleting a report. Binding takes two steps.
 * acAssignQueryExecute only records the report node in the navigator and turns on its pick mode;
 * AssignQueryToReport later receives a report node with the chosen SQL node. The constructor
 * watches node deletion so that a pending pick drops a node that is going away. The destructor
 * cuts that connection because its lambda captures this.
 */
#include "reports/report_commands.h"

#include "reports/report_files.h"
#include "reports/report_list.h"
#include "sql/saved_sql.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "tree/tree_lookups.h"
#include "ui/prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace reports {

namespace {

// Deleted report files are renamed with this suffix, not removed.
const QString kDeletedSuffix = QStringLiteral(".deleted");

// A file is there, even as a link whose target is gone.
bool entryExists(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows a link and is false when the link's target is gone. isSymLink still catches
    // that case, so the overwrite question and the renames both see such an entry.
    return info.exists() || info.isSymLink();
}

} // namespace

ReportCommands::ReportCommands(tree::ObjectTree& tree, tree::TreeNavigator& navigator,
                               tree::CloseNodeWindow closeNodeWindow)
    : tree_(tree), navigator_(navigator), closeNodeWindow_(std::move(closeNodeWindow))
{
    // A report waiting for its query may lose its node before the click
    // comes (Delete report, a refreshed branch): the pick then ends with it.
    deletion_ =
        QObject::connect(&tree_, &tree::ObjectTree::nodeAboutToBeDeleted, [this](tree::TreeNode* node) {
            // Clearing both fields ends pick mode, so a later click has no report to bind.
            if (navigator_.PickReportNode == node) {
                navigator_.PickReportNode = nullptr;
                navigator_.PickSqlMode = false;
            }
        });
}

ReportCommands::~ReportCommands()
{
    // The lambda captures this, so the connection has to end before the object does.
    QObject::disconnect(deletion_);
}

void ReportCommands::acNewReportExecute()
{
    // Acts only when the current node is a reports folder. A cancelled name prompt ends quietly,
    // while an invalid name or a folder that can't be made is reported.
    tree::TreeNode* folderNode = tree_.currentNode();
    auto* folder = folderNode ? folderNode->objectAs<tree::TReportsNode>() : nullptr;
    if (!folder)
        return;

    const std::optional<QString> name =
        ui::prompter().textInput(QStringLiteral("Enter report name"), QStringLiteral("reportname"));
    if (!name)
        return;
    if (!IsValidReportName(*name)) {
        ui::prompter().error(QStringLiteral("Empty name or illegal character in name!!"));
        return;
    }

    const QString reportsFolder = ReportsFolder();
    // QDir::mkdir creates only the last level, so the folder's parent must already exist.
    if (!QDir(reportsFolder).exists() && !QDir().mkdir(reportsFolder)) {
        ui::prompter().error(QStringLiteral("Can't create Reports save folder!!"));
        return;
    }

    const QString file = ReportFiles(ReportBasePath(folder->TreePath, *name)).rpt;
    // An existing file, or a dangling link, is replaced only after the user answers Ok.
    if (entryExists(file) &&
        ui::prompter().askOkCancel(QStringLiteral("Overwrite existing?")) != ui::OkCancel::Ok)
        return;
    if (!WriteReportMarker(file)) {
        ui::prompter().error(QStringLiteral("Can't write the report file!\r\n") + file);
        return;
    }

    // Clearing InitDone marks the folder for reading again before ListReports lists it.
    folder->InitDone = false;
    ListReports(tree_, navigator_, folderNode);
}

void ReportCommands::acAssignQueryExecute()
{
    tree::TreeNode* node = tree_.currentNode();
    if (!node || !node->objectAs<tree::TReportNode>())
        return;
    // Only records the pick; no file or report field changes until AssignQueryToReport runs.
    navigator_.PickSqlMode = true;
    navigator_.PickReportNode = node;
}

void ReportCommands::AssignQueryToReport(tree::TreeNode* reportNode, tree::TreeNode* sqlNode)
{
    const QString failed = QStringLiteral("Can't assign SQL query to report!");
    try {
        // Each node is checked by type. The report's parent must be a reports folder and the query
        // must sit under a database node; otherwise the report stays as it was.
        auto* report = reportNode ? reportNode->objectAs<tree::TReportNode>() : nullptr;
        auto* sqlObject = sqlNode ? sqlNode->objectAs<tree::TSQLNode>() : nullptr;
        tree::TreeNode* folderNode = reportNode ? reportNode->parent() : nullptr;
        auto* folder = folderNode ? folderNode->objectAs<tree::TReportsNode>() : nullptr;
        tree::TreeNode* databaseNode = sqlNode ? tree::FindDatabaseNode(sqlNode) : nullptr;
        auto* database = databaseNode ? databaseNode->objectAs<tree::TDatabaseNode>() : nullptr;
        if (!report || !sqlObject || !folder || !database) {
            ui::prompter().error(failed);
            return;
        }

        const ReportFileNames files = ReportFiles(ReportBasePath(folder->TreePath, report->Name));
        // The file first: a report whose SQL could not be saved keeps its
        // old text and database.
        if (!sql::WriteSqlFile(files.sql, sqlObject->SqlList)) {
            ui::prompter().error(failed);
            return;
        }
        // The report's fields change only after its SQL file is written. The report then points at
        // files named after itself, not at the query's own files.
        report->DatabaseNode = database;
        report->SqlList = sqlObject->SqlList;
        report->ReportFile = files.rpt;
        report->SqlAfterFile = files.sqlAfter;
        report->SqlFile = files.sql;
    } catch (const std::exception&) {
        ui::prompter().error(failed);
    }
}

void ReportCommands::acDeleteReportExecute()
{
    tree::TreeNode* node = tree_.currentNode();
    auto* report = node ? node->objectAs<tree::TReportNode>() : nullptr;
    if (!report)
        return;

    // The files are renamed in the order SQL, after-SQL, report, FRF, skipping empty names and
    // missing entries. The first failed rename stops the rest, yet the window is still closed and
    // the node still removed.
    bool renamed = true;
    try {
        for (const QString& file :
             {report->SqlFile, report->SqlAfterFile, report->ReportFile, report->FrfFile}) {
            if (!renamed)
                break;
            // QFile::rename never replaces an existing file: a ".deleted"
            // file left from an earlier delete makes this one fail.
            if (!file.isEmpty() && entryExists(file))
                renamed = QFile::rename(file, file + kDeletedSuffix);
        }
        // An open report window is closed before its node is deleted.
        if (report->ReportShown && closeNodeWindow_)
            closeNodeWindow_(node, tree::WindowKind::Report);
        tree_.deleteNode(node);
    } catch (const std::exception&) {
        // Anything but a failed rename is not the user's concern.
    }
    // The message appears only for a failed rename, after the node's removal has already been
    // attempted.
    if (!renamed)
        ui::prompter().error(QStringLiteral("Problems occured while deleting report!"));
}

} // namespace reports
