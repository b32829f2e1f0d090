/*
 * Finds and describes nodes of the object tree by their texts and by the class of their objects.
 * NodePath and MakeTreePath build dotted texts by climbing parent links, and FindNodeByPath goes
 * the other way, matching one segment per level from the root while ignoring count suffixes. The
 * ancestor lookups climb until a node's object has the wanted class, and stop at the first node
 * that has no object. UpdateNodeImage picks an image number from the dynamic type and open state
 * of the node's object. The last two helpers act on a database node's connection.
 */
#include "tree/tree_lookups.h"

#include "db/connection.h"
#include "tree/object_tree.h"

#include <QStringList>

namespace tree {

namespace {

// Separates a node's name from the count appended to it, as in "users  (12)".
const QString CountMarker = QStringLiteral("  (");

QStringView cutAtCount(QStringView text)
{
    // The text before the first marker, or the whole text when there is none: "users  (12)" gives
    // "users".
    const qsizetype at = text.indexOf(CountMarker);
    return at < 0 ? text : text.left(at);
}

} // namespace

bool IsPathFolderText(const QString& text)
{
    static const QStringList folders = {ObjectTree::RootText,      QStringLiteral("tables"),
                                        QStringLiteral("queries"), QStringLiteral("scripts"),
                                        QStringLiteral("sql"),     QStringLiteral("reports")};
    return folders.contains(text);
}

QString NodePath(const TreeNode* node)
{
    QString path;
    // Each step prepends, so the outermost text comes first and every text is followed by "."; "t"
    // under "db" under root "R" gives "R.db.t.", and nullptr gives an empty string.
    for (const TreeNode* n = node; n; n = n->parent())
        path = n->text() + QLatin1Char('.') + path;
    return path;
}

QString MakeTreePath(const TreeNode* parent, const QString& name)
{
    QString path;
    for (const TreeNode* n = parent; n; n = n->parent()) {
        // Folder texts are dropped at every level, the root's included, and `name` gets no
        // trailing dot: a new name under "tables" under "shop" under "local" gives "local.shop." +
        // name.
        if (!IsPathFolderText(n->text()))
            path = n->text() + QLatin1Char('.') + path;
    }
    return path + name;
}

TreeNode* FindNodeByPath(const ObjectTree& tree, const QString& path)
{
    QString rest = path;
    // A leading root segment is optional; it is dropped when present, and the walk always starts
    // at the root.
    const QString rootPrefix = ObjectTree::RootText + QLatin1Char('.');
    if (rest.startsWith(rootPrefix))
        rest.remove(0, rootPrefix.size());
    // The added dot lets the loop take the last segment like the others: "db.t" becomes "db.t.",
    // yielding "db" and then "t".
    rest += QLatin1Char('.');
    TreeNode* node = tree.root();
    while (rest.contains(QLatin1Char('.'))) {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        const QStringView segment = cutAtCount(QStringView(rest).left(dot));
        TreeNode* match = nullptr;
        // An empty segment, from ".." or a dot at the end of `path`, matches nothing, so the
        // lookup fails.
        if (!segment.isEmpty()) {
            // The first child in order whose cut text equals the segment wins; later children with
            // the same name are never reached.
            for (int i = 0; i < node->childCount() && !match; ++i) {
                if (cutAtCount(node->child(i)->text()) == segment)
                    match = node->child(i);
            }
        }
        if (!match)
            return nullptr;
        node = match;
        rest.remove(0, dot + 1);
    }
    return node == tree.root() ? nullptr : node;
}

TreeNode* FindAncestorOfClass(TreeNode* node, const QString& className)
{
    for (TreeNode* n = node; n; n = n->parent()) {
        // The climb stops at the first node without an object, so a matching class above such a
        // node is not found.
        if (!n->object())
            return nullptr;
        if (n->object()->className() == className)
            return n;
    }
    return nullptr;
}

TreeNode* FindDatabaseNode(TreeNode* node)
{
    return FindAncestorOfClass(node, QStringLiteral("TDatabaseNode"));
}

TreeNode* FindServerNode(TreeNode* node)
{
    return FindAncestorOfClass(node, QStringLiteral("TServerNode"));
}

bool HasChildWithText(const TreeNode* node, const QString& text)
{
    for (int i = 0; node && i < node->childCount(); ++i) {
        if (node->child(i)->text() == text)
            return true;
    }
    return false;
}

int UpdateNodeImage(const TreeNode* node)
{
    const TNodeObject* object = node->object();
    if (!object)
        return node->imageIndex();
    if (auto* table = dynamic_cast<const TTableNode*>(object))
        return table->TableShown ? 7 : 2;
    if (auto* sql = dynamic_cast<const TSQLNode*>(object))
        return sql->SQLShown ? 11 : 4;
    // A server's picture follows whether any of its direct child databases has an open connection.
    if (dynamic_cast<const TServerNode*>(object))
        return HasConnectedDatabase(node) ? 42 : 6;
    if (auto* database = dynamic_cast<const TDatabaseNode*>(object))
        return database->Database()->isOpen() ? 43 : 3;
    if (dynamic_cast<const TForceShow*>(object))
        return 31;
    if (dynamic_cast<const TReportNode*>(object))
        return 53;
    if (dynamic_cast<const TTablesNode*>(object) || dynamic_cast<const TSQLsNode*>(object) ||
        dynamic_cast<const TReportsNode*>(object))
        return 0;
    // Objects of other classes keep the image the node already has.
    return node->imageIndex();
}

bool HasConnectedDatabase(const TreeNode* serverNode)
{
    for (int i = 0; serverNode && i < serverNode->childCount(); ++i) {
        // Children whose object is not a TDatabaseNode are skipped.
        if (auto* database = serverNode->child(i)->objectAs<TDatabaseNode>()) {
            if (database->Database()->isOpen())
                return true;
        }
    }
    return false;
}

int ExecuteOnDatabase(TDatabaseNode* database, const QString& statement)
{
    // A null database counts as zero rows affected.
    if (!database)
        return 0;
    return int(database->Database()->executeQuiet(statement));
}

bool DisconnectDatabase(TDatabaseNode* database)
{
    if (!database)
        return false;
    // Any exception from close is caught and shows only as a false result.
    try {
        database->Database()->close();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace tree
