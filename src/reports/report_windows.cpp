/*
 * Opens a report node's edit window inside the MDI area, or hands the node to the shared
 * ReportRunner to design or execute it. The node comes from the tree's current node or from a
 * double-click. Each open edit window is registered with the tree's window list under its node,
 * and the report's ReportShown flag marks that one is open. EditReport reuses that window, and the
 * constructor's handler closes it when its node is about to be deleted.
 */
#include "reports/report_windows.h"

#include "reports/report_edit_window.h"
#include "store/options.h"
#include "tree/node_objects.h"
#include "tree/node_windows.h"
#include "tree/object_tree.h"
#include "ui/icons.h"
#include "ui/mdi_placement.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <exception>

namespace reports {

namespace {

// Image number of the report icon, used for the frame's icon and for its Window-menu entry.
constexpr int kReportImage = 53;

tree::TReportNode* reportOf(tree::TreeNode* node)
{
    // Null for a null node or for a node whose object is not a report, so every caller tests one
    // pointer.
    return node ? node->objectAs<tree::TReportNode>() : nullptr;
}

} // namespace

ReportWindows::ReportWindows(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
    // The window of a report whose node goes (its branch refreshed or
    // disconnected) closes with it, as it would show a report no longer
    // in the tree.
    if (services_.tree)
        connect(services_.tree, &tree::ObjectTree::nodeAboutToBeDeleted, this, [this](tree::TreeNode* node) {
            tree::TReportNode* report = reportOf(node);
            // ReportShown is checked first, so reports with no open window skip the window lookup.
            if (!report || !report->ReportShown)
                return;
            if (auto* frame =
                    qobject_cast<QWidget*>(services_.tree->windows().find(node, tree::WindowKind::Report)))
                frame->close();
        });
}

void ReportWindows::acEditReportExecute()
{
    EditReport(services_.tree ? services_.tree->currentNode() : nullptr);
}

void ReportWindows::acDesignReportExecute()
{
    DesignReport(services_.tree ? services_.tree->currentNode() : nullptr);
}

void ReportWindows::acExecuteReportExecute()
{
    ExecuteReport(services_.tree ? services_.tree->currentNode() : nullptr);
}

TfrmReportEdit* ReportWindows::EditReport(tree::TreeNode* node)
{
    tree::TReportNode* report = reportOf(node);
    if (!report || !services_.mdiArea)
        return nullptr;
    // With ReportShown set, the registered frame is reused; if no frame is found under the node, a
    // new window is opened below.
    if (report->ReportShown && services_.tree) {
        if (auto* open = qobject_cast<QMdiSubWindow*>(
                services_.tree->windows().find(node, tree::WindowKind::Report))) {
            ui::bringToFront(services_.mdiArea, open);
            return qobject_cast<TfrmReportEdit*>(open->widget());
        }
    }

    try {
        ReportEditServices editServices;
        editServices.runner = &runner_;
        editServices.mainWindow = services_.mainWindow;
        editServices.onReportWindowClose = services_.onReportWindowClose;
        auto* window = new TfrmReportEdit(std::move(editServices));
        window->setWindowTitle(report->TreePath);
        // The editor's own size is read before it is put into a frame, and is handed to
        // showInside.
        const QSize size = window->size();
        QMdiSubWindow* frame = services_.mdiArea->addSubWindow(window);
        // Closing the frame deletes it and the editor inside it.
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->setWindowIcon(ui::imageIcon(kReportImage));
        if (services_.tree)
            services_.tree->windows().add(frame, node, tree::WindowKind::Report);
        window->setReport(node);
        // ReportShown is set only after setReport has returned; if setReport throws, the catch
        // below returns nullptr and the flag stays false.
        report->ReportShown = true;
        ui::showInside(services_.mdiArea, frame, size);
        if (services_.tree)
            services_.tree->refreshImages();
        if (services_.addWindowMenuEntry)
            services_.addWindowMenuEntry(frame, report->TreePath, kReportImage);
        return window;
    } catch (const std::exception&) {
        return nullptr; // opening the window is silent when it fails
    }
}

void ReportWindows::DesignReport(tree::TreeNode* node)
{
    if (tree::TReportNode* report = reportOf(node))
        runner_.DesignReport(*report, services_.mainWindow);
}

void ReportWindows::ExecuteReport(tree::TreeNode* node)
{
    if (tree::TReportNode* report = reportOf(node))
        runner_.ExecuteReport(*report, services_.mainWindow, false);
}

void ReportWindows::OpenReportNode(tree::TreeNode* node)
{
    switch (store::options().FireReport) {
    case 1:
        EditReport(node);
        break;
    case 2:
        DesignReport(node);
        break;
    case 3:
        ExecuteReport(node);
        break;
    default:
        break;
    }
}

} // namespace reports
