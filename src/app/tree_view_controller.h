#pragma once

#include <QObject>

#include <functional>

class QPoint;
class QWidget;

namespace tree {
class ObjectTree;
class TreeNavigator;
class TreeNode;
} // namespace tree

namespace app {

class ContextMenu;
class ObjectTreeView;

// Passes the tree view's events to the tree navigation: a double-click lists
// or opens the selected node, a click completes a pending pick, the mouse
// shows the pick mode's cursor, a drag raises the drag flag, and the context
// menu opens for the node under the mouse. Carries out Expand all and
// Collapse all, which touch the view only.
class TreeViewController : public QObject
{
    Q_OBJECT
public:
    TreeViewController(ObjectTreeView* view, tree::ObjectTree& tree, tree::TreeNavigator& navigator,
                       const ContextMenu& menu, QObject* parent = nullptr);

    // Whether a table waits to be pasted (its entries show on "tables").
    void setTableCopied(std::function<bool()> tableCopied) { tableCopied_ = std::move(tableCopied); }
    // The node of the selected row; nullptr when none is selected.
    tree::TreeNode* selectedNode() const;

    // Expand (collapse) the current node's parent and every node below it.
    // Only nodes that exist are shown: nothing is listed.
    void acExpandAllExecute();
    void acCollapseAllExecute();

signals:
    // The selected node's path for the status bar.
    void statusPathChanged(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void doubleClicked();
    void currentChanged();
    void clicked();
    void mouseMoved(const QPoint& pos);
    // The context menu at `pos` (viewport coordinates): the node there
    // becomes the current and selected node; nothing opens on empty space.
    void contextMenuRequested(const QPoint& pos);
    void setExpandedBelowParent(bool expanded);

    ObjectTreeView* view_;
    QWidget* viewport_;
    tree::ObjectTree& tree_;
    tree::TreeNavigator& navigator_;
    const ContextMenu& menu_;
    std::function<bool()> tableCopied_;
};

} // namespace app
