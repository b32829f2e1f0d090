#pragma once

#include <QString>

#include <functional>

class QMdiArea;
class QMdiSubWindow;

namespace db {
class Connection;
}
namespace store {
class TableActivity;
}
namespace tree {
class ObjectTree;
class TreeNode;
} // namespace tree

namespace tables {

// What the table windows need from the main window. The main window fills
// one of these and passes it to every table window it opens; a window keeps
// a copy. Unset functions do nothing.
struct TableWindowServices
{
    tree::ObjectTree* tree = nullptr;  // node texts, images and the current node
    QMdiArea* mdiArea = nullptr;       // where the windows live
    db::Connection* scratch = nullptr; // the main window's scratch connection (Kill process)
    store::TableActivity* activity = nullptr;

    // AddWindowMenuEntry of the Window menu, for the window `window`.
    std::function<void(QMdiSubWindow* window, const QString& caption, int image)> addWindowMenuEntry;
    // The main window's OnTableWindowClose.
    std::function<void(tree::TreeNode* node)> onTableWindowClose;
    // Opens an empty SQL editor captioned `caption` on the database of the
    // "sql" folder `sqlFolder`; it has no node and no Window-menu entry.
    std::function<void(tree::TreeNode* sqlFolder, const QString& caption)> openNewSql;
};

} // namespace tables
