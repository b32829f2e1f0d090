/*
 * Keeps a list of child windows keyed by the node object they show and their kind, so that a
 * window can be found again from a tree node. add replaces any earlier entry for the same window
 * and removes it again when the window is destroyed. find and shows compare node objects, not
 * nodes or captions.
 */
#include "tree/node_windows.h"

#include "tree/object_tree.h"

#include <algorithm>

namespace tree {

bool WindowKindOf(const TreeNode* node, WindowKind* kind)
{
    if (!node)
        return false;
    // The first matching type wins; on false `*kind` is left untouched.
    if (node->objectAs<TTableNode>())
        *kind = WindowKind::Table;
    else if (node->objectAs<TSQLNode>())
        *kind = WindowKind::SavedSql;
    else if (node->objectAs<TReportNode>())
        *kind = WindowKind::Report;
    else
        return false;
    return true;
}

void NodeWindows::add(QObject* window, const TreeNode* node, WindowKind kind)
{
    if (!window || !node || !node->object())
        return;
    // Dropping the old entry first keeps one entry per window, so registering a window again moves
    // it to the new node.
    remove(window);
    entries_.push_back({window, node->object(), kind});
    connect(window, &QObject::destroyed, this, [this, window] { remove(window); });
}

void NodeWindows::remove(const QObject* window)
{
    // Also sweeps out entries whose window is already gone.
    std::erase_if(entries_, [window](const Entry& e) { return e.window.isNull() || e.window == window; });
}

QObject* NodeWindows::find(const TreeNode* node, WindowKind kind) const
{
    if (!node || !node->object())
        return nullptr;
    for (const Entry& e : entries_) {
        if (e.window && e.object == node->object() && e.kind == kind)
            return e.window;
    }
    return nullptr;
}

QObject* NodeWindows::find(const TreeNode* node) const
{
    WindowKind kind{};
    return WindowKindOf(node, &kind) ? find(node, kind) : nullptr;
}

bool NodeWindows::shows(const QObject* window, const TreeNode* node) const
{
    return window && node && node->object() &&
           std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.window == window && e.object == node->object(); });
}

} // namespace tree
