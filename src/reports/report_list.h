#pragma once

#include <QString>

namespace tree {
class ObjectTree;
class TreeNavigator;
class TreeNode;
} // namespace tree

// The report nodes under a "reports" folder node, made from the ".rpt" files
// of the Reports folder.
namespace reports {

// Fills the "reports" folder node with a node per report of the folder. A
// folder already listed is only expanded (through the navigator's expand
// hook). Reports that already have a node are skipped. After a report node
// could not be made the rest of the listing is skipped and the folder stays
// unlisted. False when `reportsNode` is no "reports" folder.
bool ListReports(tree::ObjectTree& tree, tree::TreeNavigator& navigator, tree::TreeNode* reportsNode);

// Adds one report node named `name` with the files of `basePath` (ending with
// the dot) under the folder node, its SQL and "Run after SQL" texts read from
// the ".sql" and ".sqlafter" files when they exist. The report runs on the
// database of the folder's nearest database node. False, with nothing shown,
// when anything fails.
bool AddReportNode(tree::ObjectTree& tree, tree::TreeNode* reportsNode, const QString& name,
                   const QString& basePath);

} // namespace reports
