#pragma once

#include "reports/report_run.h"

#include <QObject>

#include <functional>

class QMdiArea;
class QMdiSubWindow;

namespace tree {
class ObjectTree;
class TreeNode;
} // namespace tree

namespace reports {

class TfrmReportEdit;

// Edit report, Design report and Execute report on the tree's report nodes,
// and the double-click on one (by the FireReport setting). One edit window
// per report node, registered with the tree's windows by its node.
class ReportWindows : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        tree::ObjectTree* tree = nullptr;
        QMdiArea* mdiArea = nullptr;
        // Owner of the designer and preview started from the tree.
        QWidget* mainWindow = nullptr;
        // A Window-menu entry for `window` with `caption` and image number `image`.
        std::function<void(QMdiSubWindow* window, const QString& caption, int image)> addWindowMenuEntry;
        // Told with the report's node when its edit window closes.
        std::function<void(tree::TreeNode*)> onReportWindowClose;
    };

    explicit ReportWindows(Services services, QObject* parent = nullptr);

    ReportRunner& runner() { return runner_; }

    // On the tree's current node; nothing on a node that is no report.
    void acEditReportExecute();
    void acDesignReportExecute();
    void acExecuteReportExecute();

    // Brings the report's open edit window to the front (restored when
    // minimised) or opens one; nullptr when it could not be opened (silent).
    TfrmReportEdit* EditReport(tree::TreeNode* node);
    void DesignReport(tree::TreeNode* node);
    void ExecuteReport(tree::TreeNode* node);
    // The double-click: FireReport 1 edits, 2 designs, 3 executes the
    // report; any other value does nothing.
    void OpenReportNode(tree::TreeNode* node);

private:
    Services services_;
    ReportRunner runner_;
};

} // namespace reports
