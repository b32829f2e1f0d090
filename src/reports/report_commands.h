#pragma once

#include "tree/node_windows.h"

#include <QMetaObject>
#include <QString>

#include <functional>

namespace tree {
class ObjectTree;
class TreeNavigator;
class TreeNode;
} // namespace tree

namespace reports {

// The report commands of the tree's context menu: New report on a "reports"
// folder node, Assign query and Delete report on a report node. Each acts on
// the tree's current node and does nothing on a node of another kind;
// messages go through ui::prompter().
class ReportCommands
{
public:
    // `closeNodeWindow` closes the open edit window of a deleted report.
    ReportCommands(tree::ObjectTree& tree, tree::TreeNavigator& navigator,
                   tree::CloseNodeWindow closeNodeWindow);
    ~ReportCommands();

    ReportCommands(const ReportCommands&) = delete;
    ReportCommands& operator=(const ReportCommands&) = delete;

    // Asks for a name and creates the report's ".rpt" file, then lists the
    // folder again.
    void acNewReportExecute();
    // Puts the tree into assign mode for the current report node: the next
    // click on a saved-SQL node assigns that SQL (navigator's Click).
    void acAssignQueryExecute();
    // Gives the report the saved SQL's text and database and writes the text
    // to the report's ".sql" file. On failure the report is left as it was.
    void AssignQueryToReport(tree::TreeNode* reportNode, tree::TreeNode* sqlNode);
    // Renames the report's files to their names + ".deleted" (the ".param"
    // file stays), closes its open edit window and removes its node.
    void acDeleteReportExecute();

private:
    tree::ObjectTree& tree_;
    tree::TreeNavigator& navigator_;
    tree::CloseNodeWindow closeNodeWindow_;
    QMetaObject::Connection deletion_;
};

} // namespace reports
