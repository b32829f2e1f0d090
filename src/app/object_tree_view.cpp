/*
 * A tree view that emits dragStarted just before the base class starts the drag.
 */
#include "app/object_tree_view.h"

namespace app {

ObjectTreeView::ObjectTreeView(QWidget* parent) : QTreeView(parent) {}

void ObjectTreeView::startDrag(Qt::DropActions supportedActions)
{
    emit dragStarted();
    QTreeView::startDrag(supportedActions);
}

} // namespace app
