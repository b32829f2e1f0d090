#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace tree {

class TNodeObject;
class TreeNode;

// What a child window shows of its node.
enum class WindowKind
{
    Table,    // a table's data window
    SavedSql, // the SQL editor of a saved SQL
    Report,   // a report's window
};

// The kind of window that shows `node` (a table, saved-SQL or report node);
// false for any other node.
bool WindowKindOf(const TreeNode* node, WindowKind* kind);

// The child windows that show tree nodes, each registered with the node
// object it shows and its kind. This is how a window is found again: two
// windows may share a caption. A node object outlives its node, so a window
// whose node was deleted stays registered with the object until it goes.
// Windows are plain objects here (the frames in the child-window area); a
// window leaves the list when it is destroyed or removed.
class NodeWindows : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Registers `window` as showing `node` as `kind`; a window shows one node.
    void add(QObject* window, const TreeNode* node, WindowKind kind);
    void remove(const QObject* window);

    // The window that shows `node` as `kind`; nullptr when there is none.
    QObject* find(const TreeNode* node, WindowKind kind) const;
    // The window that shows `node` as the kind its node object calls for.
    QObject* find(const TreeNode* node) const;
    // Whether `window` is registered as showing `node`'s object.
    bool shows(const QObject* window, const TreeNode* node) const;

private:
    struct Entry
    {
        QPointer<QObject> window;
        const TNodeObject* object;
        WindowKind kind;
    };
    std::vector<Entry> entries_;
};

// Closes the window of `node` of `kind`, as the commands that delete a node
// ask for it.
using CloseNodeWindow = std::function<void(TreeNode* node, WindowKind kind)>;

} // namespace tree
