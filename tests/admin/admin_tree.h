#pragma once

// A tree with the sandbox server in it, as the administration tests list it.
#include "db/connection.h"
#include "store/table_activity.h"
#include "support/sandbox.h"
#include "tables/table_services.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"

#include <QMdiArea>
#include <QString>
#include <QStringList>

namespace test {

// What the administration commands work on: a tree with its navigator, and
// the area their windows open in. Fixtures derive from it next to ::testing::Test.
struct TreeWithWindows
{
    tree::ObjectTree tree;
    db::Connection scratch;
    store::TableActivity activity;
    tree::TreeNavigator nav{tree, scratch, activity};
    QMdiArea area;
    tables::TableWindowServices services{&tree, &area, &scratch, &activity, {}, {}, {}};
};

// `name` quoted as an identifier, written out here so the tests do not lean
// on the code they check.
inline QString quoted(QString name)
{
    return '`' + name.replace('`', "``") + '`';
}

// Adds a server node for the sandbox server under the root.
inline tree::TreeNode* addSandboxServer(tree::ObjectTree& tree, const QString& name = "Sbx")
{
    const SandboxServer& s = sandbox();
    auto [node, server] = tree.addNode<tree::TServerNode>(tree.root(), name);
    server->HostName = name;
    server->HostIP = s.host;
    server->HostPort = QString::number(s.port);
    server->HostUser = s.user;
    server->HostPass = s.password;
    server->HostRegNumber = "Servers/00001";
    return node;
}

inline tree::TreeNode* childWithText(const tree::TreeNode* node, const QString& text)
{
    for (int i = 0; node && i < node->childCount(); ++i) {
        if (node->child(i)->text() == text)
            return node->child(i);
    }
    return nullptr;
}

// The "tables" folder of `database` under a listed server node, listed as the
// user lists it (a double-click on the database, then on the folder); nullptr
// when the database or its folder is not there.
inline tree::TreeNode* listTablesFolder(tree::TreeNavigator& nav, const tree::TreeNode* server,
                                        const QString& database)
{
    tree::TreeNode* databaseNode = childWithText(server, database);
    if (!databaseNode)
        return nullptr;
    nav.DoubleClick(databaseNode);
    tree::TreeNode* folder = childWithText(databaseNode, "tables");
    if (folder)
        nav.DoubleClick(folder);
    return folder;
}

// The names of the table nodes under a "tables" folder, in order.
inline QStringList tableNodeNames(const tree::TreeNode* folder)
{
    QStringList names;
    for (int i = 0; folder && i < folder->childCount(); ++i) {
        if (auto* table = folder->child(i)->objectAs<tree::TTableNode>())
            names << table->Name;
    }
    return names;
}

inline tree::TreeNode* tableNodeNamed(const tree::TreeNode* folder, const QString& name)
{
    for (int i = 0; folder && i < folder->childCount(); ++i) {
        auto* table = folder->child(i)->objectAs<tree::TTableNode>();
        if (table && table->Name == name)
            return folder->child(i);
    }
    return nullptr;
}

} // namespace test
