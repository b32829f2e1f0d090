/*
 * Routes the object tree view's mouse input and signals to the navigator and the context menu. The
 * constructor turns off the view's own expanding, filters viewport events (moves, left-button
 * releases, leave) and connects double-click, current-change, context-menu and drag-start signals.
 * Clicks and double-clicks act on the selected node, while the cursor and the context menu act on
 * the node under the mouse. Expand all and Collapse all walk only the children already present in
 * the tree.
 */
#include "app/tree_view_controller.h"

#include "app/context_menu.h"
#include "app/object_tree_view.h"
#include "tree/navigator.h"
#include "tree/object_tree.h"

#include <QEvent>
#include <QMouseEvent>

namespace app {

TreeViewController::TreeViewController(ObjectTreeView* view, tree::ObjectTree& tree,
                                       tree::TreeNavigator& navigator, const ContextMenu& menu,
                                       QObject* parent)
    : QObject(parent), view_(view), viewport_(view->viewport()), tree_(tree), navigator_(navigator),
      menu_(menu)
{
    // The view lists and expands through the navigator, never by itself.
    view_->setExpandsOnDoubleClick(false);
    // With the custom policy the view emits customContextMenuRequested with the position in
    // viewport coordinates instead of showing a menu of its own.
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Tracking makes MouseMove arrive with no button held, which the pick-mode cursor needs.
    viewport_->setMouseTracking(true);
    viewport_->installEventFilter(this);

    connect(view_, &QAbstractItemView::doubleClicked, this, &TreeViewController::doubleClicked);
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TreeViewController::currentChanged);
    connect(view_, &QWidget::customContextMenuRequested, this, &TreeViewController::contextMenuRequested);
    // The drag only sets the navigator's flag; the navigator decides what it means.
    connect(view_, &ObjectTreeView::dragStarted, this, [this] { navigator_.DragFlag = true; });
}

tree::TreeNode* TreeViewController::selectedNode() const
{
    const QModelIndexList selected = view_->selectionModel()->selectedIndexes();
    // Only the first selected index counts.
    return selected.isEmpty() ? nullptr : tree_.nodeAt(selected.first());
}

bool TreeViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Compared with the viewport kept at the start: the view may be half
    // destroyed when its last events arrive.
    if (watched == viewport_) {
        switch (event->type()) {
        case QEvent::MouseMove:
            mouseMoved(static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                clicked();
            break;
        case QEvent::Leave:
            viewport_->unsetCursor();
            break;
        default:
            break;
        }
    }
    // Events always go on to the default handling: the filter watches but never consumes.
    return QObject::eventFilter(watched, event);
}

void TreeViewController::doubleClicked()
{
    navigator_.DoubleClick(selectedNode());
}

void TreeViewController::currentChanged()
{
    emit statusPathChanged(tree::TreeNavigator::StatusPath(tree_.nodeAt(view_->currentIndex())));
}

void TreeViewController::clicked()
{
    // Read before Click, since completing the pick can clear these modes; the cursor is reset only
    // when a pick was pending.
    const bool picking = navigator_.PickTableMode || navigator_.PickSqlMode;
    navigator_.Click(selectedNode());
    if (picking)
        viewport_->unsetCursor();
}

void TreeViewController::mouseMoved(const QPoint& pos)
{
    // The navigator chooses the cursor for the node under the mouse, or for nullptr on empty
    // space. Unchanged leaves whatever cursor is set.
    switch (navigator_.CursorOver(tree_.nodeAt(view_->indexAt(pos)))) {
    case tree::TreeNavigator::Cursor::Unchanged:
        break;
    case tree::TreeNavigator::Cursor::Arrow:
        viewport_->unsetCursor();
        break;
    case tree::TreeNavigator::Cursor::PointingHand:
        viewport_->setCursor(Qt::PointingHandCursor);
        break;
    }
}

void TreeViewController::contextMenuRequested(const QPoint& pos)
{
    const QModelIndex index = view_->indexAt(pos);
    tree::TreeNode* node = tree_.nodeAt(index);
    // The current node is set even when it is null, so a right-click on empty space clears it.
    tree_.setCurrentNode(node);
    if (!node)
        return;
    view_->setCurrentIndex(index);
    // Paste entries depend on tableCopied_, which counts as false while unset.
    menu_.exec(ContextMenu::targetOf(node), tableCopied_ && tableCopied_(), viewport_->mapToGlobal(pos),
               view_);
}

void TreeViewController::acExpandAllExecute()
{
    setExpandedBelowParent(true);
}

void TreeViewController::acCollapseAllExecute()
{
    setExpandedBelowParent(false);
}

void TreeViewController::setExpandedBelowParent(bool expanded)
{
    tree::TreeNode* current = tree_.currentNode();
    if (!current)
        return;
    // The walk starts one level up, or at the node itself when it has no parent. Example: with a
    // table current under a database, the database and every descendant that has children is
    // expanded.
    tree::TreeNode* top = current->parent() ? current->parent() : current;
    // A generic lambda cannot name itself, so it receives itself as `self` to recurse.
    const auto visit = [&](const auto& self, tree::TreeNode* node) -> void {
        // A node without children stays as it is: expanding it now would
        // show it open once a listing fills it later.
        if (node->childCount() == 0)
            return;
        view_->setExpanded(tree_.indexOf(node), expanded);
        for (int i = 0; i < node->childCount(); ++i)
            self(self, node->child(i));
    };
    visit(visit, top);
}

} // namespace app
