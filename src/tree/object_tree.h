#pragma once

#include "tree/node_objects.h"
#include "tree/node_windows.h"

#include <QAbstractItemModel>

#include <functional>
#include <memory>
#include <vector>

namespace tree {

class ObjectTree;

// One node of the object tree: a text, an image number and the node object.
// Only the root has no node object.
class TreeNode
{
public:
    const QString& text() const { return text_; }
    int imageIndex() const { return image_; }
    TreeNode* parent() const { return parent_; }
    int childCount() const { return int(children_.size()); }
    TreeNode* child(int i) const { return children_.at(size_t(i)).get(); }
    // Position among the parent's children; 0 for the root.
    int row() const;
    TNodeObject* object() const { return object_; }
    template <class T> T* objectAs() const { return dynamic_cast<T*>(object_); }
    QString className() const { return object_ ? object_->className() : QString(); }

private:
    friend class ObjectTree;
    QString text_;
    int image_ = 0;
    TreeNode* parent_ = nullptr;
    TNodeObject* object_ = nullptr;
    std::vector<std::unique_ptr<TreeNode>> children_;
};

// The tree of servers, databases, folders, tables, saved SQL and reports, as a
// model for the tree view. The tree owns every node object for the life of
// the program: deleting a node does not free its object (windows and
// connections may still refer to it), but closes a database node's connection.
class ObjectTree : public QAbstractItemModel
{
    Q_OBJECT
public:
    static constexpr int ImageRole = Qt::UserRole + 1;
    static inline const QString RootText = QStringLiteral("Ostrel");

    explicit ObjectTree(QObject* parent = nullptr);
    ~ObjectTree() override;

    TreeNode* root() const { return root_.get(); }

    // Appends a node as the last child of `parent`. The tree takes the
    // object. The image is chosen from the object's state when `image` < 0.
    TreeNode* addNode(TreeNode* parent, const QString& text, std::unique_ptr<TNodeObject> object,
                      int image = -1);
    template <class T> std::pair<TreeNode*, T*> addNode(TreeNode* parent, const QString& text)
    {
        auto object = std::make_unique<T>();
        T* raw = object.get();
        return {addNode(parent, text, std::move(object)), raw};
    }
    // Deletes the node with everything below it; nodeAboutToBeDeleted is
    // emitted for each of them first, deepest first, and the connection of
    // each database node among them is closed after its signal.
    void deleteNode(TreeNode* node);
    void deleteChildren(TreeNode* node);
    void setText(TreeNode* node, const QString& text);
    // Asks every node for its image again (the state of its object changed).
    void refreshImages();

    // Every node after the root, in tree order.
    std::vector<TreeNode*> nodesInOrder() const;
    int nodeCount() const;

    // The child windows that show nodes of this tree, by node object and kind.
    NodeWindows& windows() const { return *windows_; }

    // The node the context-menu commands and the double-click act on.
    TreeNode* currentNode() const { return current_; }
    void setCurrentNode(TreeNode* node) { current_ = node; }

    // The picture for an image number, for the view (decoration role).
    void setIconProvider(std::function<QVariant(int)> provider) { iconProvider_ = std::move(provider); }

    QModelIndex indexOf(const TreeNode* node) const;
    TreeNode* nodeAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

signals:
    void nodeAboutToBeDeleted(tree::TreeNode* node);

private:
    void announceDeletion(TreeNode* node);

    std::unique_ptr<TreeNode> root_;
    std::vector<std::unique_ptr<TNodeObject>> objects_;
    TreeNode* current_ = nullptr;
    NodeWindows* windows_;
    std::function<QVariant(int)> iconProvider_;
};

} // namespace tree
