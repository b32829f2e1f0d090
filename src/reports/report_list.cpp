/*
 * Builds report nodes in the object tree for a "reports" folder node from the ".rpt" files of the
 * Reports folder. ListReports walks ListReportFiles, skips names that already have a child node
 * and hands each new one to AddReportNode. AddReportNode fills a TReportNode with the five file
 * paths and both SQL texts, then attaches it. The folder's InitDone flag makes a later call only
 * expand the node.
 */
#include "reports/report_list.h"

#include "reports/report_files.h"
#include "sql/saved_sql.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "tree/tree_lookups.h"

#include <QFileInfo>

#include <exception>
#include <memory>

namespace reports {

namespace {

constexpr int kReportImage = 53;

// Linear scan of the folder's direct children; children that are not report nodes are ignored.
bool hasReportNamed(const tree::TreeNode* folder, const QString& name)
{
    for (int i = 0; i < folder->childCount(); ++i) {
        auto* report = folder->child(i)->objectAs<tree::TReportNode>();
        if (report && report->Name == name)
            return true;
    }
    return false;
}

// The file's lines; empty when it does not exist, nothing when it exists but
// can't be read.
std::optional<QStringList> linesIfPresent(const QString& path)
{
    // A missing file is no error: the report just has no text for it. An unreadable file, by
    // contrast, fails the node.
    if (!QFileInfo::exists(path))
        return QStringList();
    return sql::ReadSqlFile(path);
}

} // namespace

bool ListReports(tree::ObjectTree& tree, tree::TreeNavigator& navigator, tree::TreeNode* reportsNode)
{
    auto* folder = reportsNode ? reportsNode->objectAs<tree::TReportsNode>() : nullptr;
    if (!folder)
        return false;
    if (folder->InitDone) {
        if (navigator.hooks().expand)
            navigator.hooks().expand(reportsNode);
        return true;
    }

    const QString reportsFolder = ReportsFolder();
    bool ok = true;
    for (const QString& file : ListReportFiles(reportsFolder, folder->TreePath)) {
        const QString name = ReportNameFromFile(file, folder->TreePath);
        if (hasReportNamed(reportsNode, name))
            continue;
        // The base path keeps the dot before "rpt".
        ok = AddReportNode(tree, reportsNode, name, reportsFolder + file.chopped(3));
        if (!ok)
            break;
    }
    // After a failure InitDone stays false, so the next call lists again, and hasReportNamed keeps
    // the nodes already added from being made twice. The result is still true because the folder
    // itself was valid.
    folder->InitDone = ok;
    return true;
}

bool AddReportNode(tree::ObjectTree& tree, tree::TreeNode* reportsNode, const QString& name,
                   const QString& basePath)
{
    try {
        tree::TreeNode* databaseNode = reportsNode ? tree::FindDatabaseNode(reportsNode) : nullptr;
        auto* database = databaseNode ? databaseNode->objectAs<tree::TDatabaseNode>() : nullptr;
        if (!database)
            return false;

        auto report = std::make_unique<tree::TReportNode>();
        report->DatabaseNode = database;
        const ReportFileNames files = ReportFiles(basePath);
        report->SqlFile = files.sql;
        report->SqlAfterFile = files.sqlAfter;
        report->ReportFile = files.rpt;
        report->FrfFile = files.frf;
        report->ParamFile = files.param;

        const std::optional<QStringList> sqlLines = linesIfPresent(files.sql);
        const std::optional<QStringList> afterLines = linesIfPresent(files.sqlAfter);
        // Both texts are read before anything is added, so a read failure leaves the tree
        // unchanged and the unique_ptr frees the half-made node.
        if (!sqlLines || !afterLines)
            return false;
        report->SqlList = *sqlLines;
        report->SqlListAfter = *afterLines;

        report->Name = name;
        report->TreePath = tree::MakeTreePath(reportsNode, name);
        // Ownership of the node object passes to the tree here.
        tree.addNode(reportsNode, name, std::move(report), kReportImage);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace reports
