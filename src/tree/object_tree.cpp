/*
 * Holds the object tree as nodes owned by their parents and presents it to a view as a one-column
 * item model whose single top-level row is the root. Node objects are kept apart in objects_, so
 * removing a node frees the node but not its object. addNode and deleteNode wrap each change in
 * the model's begin/end calls, and deletion first announces every node below, deepest first. Each
 * index carries the node pointer itself, which nodeAt casts back.
 */
#include "tree/object_tree.h"

#include "tree/tree_lookups.h"

namespace tree {

int TreeNode::row() const
{
    if (!parent_)
        return 0;
    const auto& siblings = parent_->children_;
    for (size_t i = 0; i < siblings.size(); ++i) {
        // Linear search by identity; a node not found among its parent's children also yields 0.
        if (siblings[i].get() == this)
            return int(i);
    }
    return 0;
}

ObjectTree::ObjectTree(QObject* parent)
    : QAbstractItemModel(parent), root_(std::make_unique<TreeNode>()), windows_(new NodeWindows(this))
{
    root_->text_ = RootText;
    root_->image_ = 0;
}

ObjectTree::~ObjectTree() = default;

TreeNode* ObjectTree::addNode(TreeNode* parent, const QString& text, std::unique_ptr<TNodeObject> object,
                              int image)
{
    Q_ASSERT(parent);
    auto node = std::make_unique<TreeNode>();
    node->text_ = text;
    node->parent_ = parent;
    node->object_ = object.get();
    if (object)
        objects_.push_back(std::move(object));
    TreeNode* raw = node.get();
    const int row = parent->childCount();
    // The new row is the old child count (3 children give row 3), announced before the push so
    // that attached views see a consistent insert.
    beginInsertRows(indexOf(parent), row, row);
    parent->children_.push_back(std::move(node));
    endInsertRows();
    // The image is chosen only once the node is in place under its parent.
    raw->image_ = image >= 0 ? image : UpdateNodeImage(raw);
    return raw;
}

void ObjectTree::announceDeletion(TreeNode* node)
{
    // Children go last to first and before the node itself, so listeners hear about leaves before
    // their ancestors.
    for (int i = node->childCount() - 1; i >= 0; --i)
        announceDeletion(node->child(i));
    emit nodeAboutToBeDeleted(node);
    // The object outlives its node, its connection does not: once the
    // node's windows are closed nothing in the tree can reach it any more.
    if (auto* database = node->objectAs<TDatabaseNode>())
        DisconnectDatabase(database);
    // Forgets the current node so that commands do not act on a freed one.
    if (current_ == node)
        current_ = nullptr;
}

void ObjectTree::deleteNode(TreeNode* node)
{
    if (!node || node == root_.get())
        return;
    announceDeletion(node);
    TreeNode* parent = node->parent_;
    const int row = node->row();
    beginRemoveRows(indexOf(parent), row, row);
    // Erasing the owning pointer frees the node and its whole subtree; their objects stay in
    // objects_.
    parent->children_.erase(parent->children_.begin() + row);
    endRemoveRows();
}

void ObjectTree::deleteChildren(TreeNode* node)
{
    // Deleting the last child each time leaves the rows of the remaining children unchanged.
    while (node && node->childCount() > 0)
        deleteNode(node->child(node->childCount() - 1));
}

void ObjectTree::setText(TreeNode* node, const QString& text)
{
    node->text_ = text;
    const QModelIndex i = indexOf(node);
    emit dataChanged(i, i, {Qt::DisplayRole});
}

void ObjectTree::refreshImages()
{
    for (TreeNode* node : nodesInOrder()) {
        const int before = node->image_;
        node->image_ = UpdateNodeImage(node);
        // Only nodes whose image number changed are reported to the view.
        if (node->image_ != before) {
            const QModelIndex i = indexOf(node);
            emit dataChanged(i, i, {Qt::DecorationRole, ImageRole});
        }
    }
}

namespace {
// Pre-order walk: each child is pushed before its own children, which gives tree order.
void collect(TreeNode* node, std::vector<TreeNode*>& out)
{
    for (int i = 0; i < node->childCount(); ++i) {
        out.push_back(node->child(i));
        collect(node->child(i), out);
    }
}
} // namespace

std::vector<TreeNode*> ObjectTree::nodesInOrder() const
{
    std::vector<TreeNode*> out;
    collect(root_.get(), out);
    return out;
}

int ObjectTree::nodeCount() const
{
    // The extra one counts the root, which nodesInOrder leaves out.
    return int(nodesInOrder().size()) + 1;
}

QModelIndex ObjectTree::indexOf(const TreeNode* node) const
{
    if (!node)
        return {};
    return createIndex(node->row(), 0, const_cast<TreeNode*>(node));
}

TreeNode* ObjectTree::nodeAt(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<TreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex ObjectTree::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    // Without a parent only row 0 exists, and it is the root.
    if (!parent.isValid())
        return row == 0 ? createIndex(0, 0, root_.get()) : QModelIndex();
    TreeNode* p = nodeAt(parent);
    if (row >= p->childCount())
        return {};
    return createIndex(row, 0, p->child(row));
}

QModelIndex ObjectTree::parent(const QModelIndex& child) const
{
    TreeNode* node = nodeAt(child);
    if (!node || !node->parent_)
        return {};
    return indexOf(node->parent_);
}

int ObjectTree::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    if (!parent.isValid())
        return 1;
    return nodeAt(parent)->childCount();
}

int ObjectTree::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant ObjectTree::data(const QModelIndex& index, int role) const
{
    TreeNode* node = nodeAt(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return node->text_;
    case ImageRole:
        return node->image_;
    case Qt::DecorationRole:
        // The image is recomputed each time the view asks for the icon and is cached for
        // ImageRole.
        node->image_ = UpdateNodeImage(node);
        return iconProvider_ ? iconProvider_(node->image_) : QVariant();
    case Qt::ToolTipRole:
        // How a connected server is reached ("TLS 1.3, via SSH host").
        if (const auto* server = node->objectAs<TServerNode>(); server && !server->ReachedAs.isEmpty())
            return server->HostName + QStringLiteral(": ") + server->ReachedAs;
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags ObjectTree::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

} // namespace tree
