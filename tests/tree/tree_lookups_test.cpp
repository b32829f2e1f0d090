// Path forms, lookups and node images of the object tree.
#include "db/connection.h"
#include "support/sandbox.h"
#include "tree/object_tree.h"
#include "tree/tree_lookups.h"

#include <gtest/gtest.h>

using namespace tree;

namespace {

// Ostrel
//   Main            (server)
//     shop          (database)
//       tables
//         orders  (12)
//         order_items  (30)
//       sql
//         daily
//       reports
//     sql           (a database named like a folder)
//       tables
//         t  (1)
//   Main            (a second server of the same name)
//     other
//   Main2
//     shop
class TreeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        main = addServer("Main");
        shop = addDatabase(main, "shop");
        shopTables = tree.addNode<TTablesNode>(shop, "tables").first;
        orders = addTable(shopTables, "orders", 12);
        addTable(shopTables, "order_items", 30);
        shopSql = tree.addNode<TSQLsNode>(shop, "sql").first;
        daily = tree.addNode<TSQLNode>(shopSql, "daily").first;
        shopReports = tree.addNode<TReportsNode>(shop, "reports").first;
        sqlDb = addDatabase(main, "sql");
        TreeNode* sqlTables = tree.addNode<TTablesNode>(sqlDb, "tables").first;
        t = addTable(sqlTables, "t", 1);
        main2nd = addServer("Main");
        addDatabase(main2nd, "other");
        main2 = addServer("Main2");
        addDatabase(main2, "shop");
    }

    TreeNode* addServer(const QString& name)
    {
        auto [node, server] = tree.addNode<TServerNode>(tree.root(), name);
        server->HostName = name;
        return node;
    }
    TreeNode* addDatabase(TreeNode* server, const QString& name)
    {
        auto [node, database] = tree.addNode<TDatabaseNode>(server, name);
        database->Name = name;
        return node;
    }
    TreeNode* addTable(TreeNode* folder, const QString& name, int count)
    {
        auto [node, table] = tree.addNode<TTableNode>(folder, name + "  (" + QString::number(count) + ")");
        table->Name = name;
        table->TreePath = MakeTreePath(folder, name);
        return node;
    }

    ObjectTree tree;
    TreeNode *main = nullptr, *shop = nullptr, *shopTables = nullptr, *orders = nullptr, *shopSql = nullptr,
             *daily = nullptr, *shopReports = nullptr, *sqlDb = nullptr, *t = nullptr, *main2nd = nullptr,
             *main2 = nullptr;
};

TEST_F(TreeFixture, PathForms)
{
    EXPECT_EQ(NodePath(orders), QStringLiteral("Ostrel.Main.shop.tables.orders  (12)."));
    EXPECT_EQ(NodePath(tree.root()), QStringLiteral("Ostrel."));
    // The table-activity key: the folder's NodePath and the bare name.
    EXPECT_EQ(NodePath(shopTables) + "orders", QStringLiteral("Ostrel.Main.shop.tables.orders"));

    const struct
    {
        TreeNode* parent;
        const char* name;
        const char* treePath;
    } cases[] = {
        {shopTables, "orders", "Main.shop.orders"},
        {shopSql, "daily", "Main.shop.daily"},
        {shop, "sql", "Main.shop.sql"},
        {shop, "reports", "Main.shop.reports"},
        {sqlDb->child(0), "t", "Main.t"}, // a database named "sql" is left out
        {tree.root(), "Main", "Main"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeTreePath(c.parent, c.name), QString::fromUtf8(c.treePath)) << c.treePath;
}

TEST_F(TreeFixture, FindNodeByPath)
{
    const struct
    {
        const char* path;
        TreeNode* expected;
    } cases[] = {
        {"Main.shop.tables.orders", orders},
        {"Ostrel.Main.shop.tables.orders  (99)", orders},   // both sides cut at the count
        {"Ostrel.Main.shop.tables.orders  (12).", nullptr}, // a NodePath keeps its final dot: empty segment
        {"Main.shop.sql", shopSql},                         // a folder's TreePath
        {"Main.shop.sql.daily", daily},
        {"Main.other", nullptr}, // the first "Main" in tree order is followed
        {"Main2.shop", main2->child(0)},
        {"Main.shop.", nullptr},
        {"Main..shop", nullptr},
        {"", nullptr},
        {"Ostrel", nullptr},    // the root itself is never returned
        {"main.shop", nullptr}, // case-sensitive
        {"Main.shop.tables.order", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindNodeByPath(tree, QString::fromUtf8(c.path)), c.expected) << c.path;

    // A name with a dot can't be followed: it splits into two segments.
    TreeNode* dotted = addDatabase(main, "my.db");
    EXPECT_EQ(FindNodeByPath(tree, "Main.my.db"), nullptr);
    EXPECT_NE(dotted, nullptr);
}

TEST_F(TreeFixture, AncestorLookups)
{
    EXPECT_EQ(FindDatabaseNode(orders), shop);
    EXPECT_EQ(FindDatabaseNode(shop), shop);
    EXPECT_EQ(FindDatabaseNode(main), nullptr);
    EXPECT_EQ(FindDatabaseNode(tree.root()), nullptr);
    EXPECT_EQ(FindServerNode(daily), main);
    EXPECT_EQ(FindAncestorOfClass(orders, "TTablesNode"), shopTables);
    EXPECT_EQ(FindAncestorOfClass(orders, "TTableNode"), orders);
    EXPECT_EQ(FindAncestorOfClass(daily, "TTablesNode"), nullptr);

    EXPECT_TRUE(HasChildWithText(shopTables, "orders  (12)"));
    EXPECT_FALSE(HasChildWithText(shopTables, "orders")); // suffixes are not stripped
    EXPECT_FALSE(HasChildWithText(main, "Shop"));
}

TEST_F(TreeFixture, ImagesFollowTheState)
{
    EXPECT_EQ(UpdateNodeImage(tree.root()), 0);
    EXPECT_EQ(UpdateNodeImage(shopTables), 0);
    EXPECT_EQ(UpdateNodeImage(shopSql), 0);
    EXPECT_EQ(UpdateNodeImage(shopReports), 0);
    EXPECT_EQ(UpdateNodeImage(orders), 2);
    orders->objectAs<TTableNode>()->TableShown = true;
    EXPECT_EQ(UpdateNodeImage(orders), 7);
    EXPECT_EQ(UpdateNodeImage(daily), 4);
    daily->objectAs<TSQLNode>()->SQLShown = true;
    EXPECT_EQ(UpdateNodeImage(daily), 11);
    EXPECT_EQ(tree.addNode<TForceShow>(shopTables, "show all").first->imageIndex(), 31);
    EXPECT_EQ(tree.addNode<TReportNode>(shopReports, "r").first->imageIndex(), 53);

    // Server and database follow the database connection.
    EXPECT_EQ(UpdateNodeImage(main), 6);
    EXPECT_EQ(UpdateNodeImage(shop), 3);
    EXPECT_FALSE(HasConnectedDatabase(main));
    auto* database = shop->objectAs<TDatabaseNode>();
    database->setDatabase(test::connectSandbox("shop"));
    EXPECT_EQ(UpdateNodeImage(shop), 43);
    EXPECT_EQ(UpdateNodeImage(main), 42);
    EXPECT_TRUE(HasConnectedDatabase(main));
    EXPECT_FALSE(HasConnectedDatabase(main2));

    // The model reports the refreshed image.
    EXPECT_TRUE(DisconnectDatabase(database));
    tree.refreshImages();
    EXPECT_EQ(tree.data(tree.indexOf(main), ObjectTree::ImageRole).toInt(), 6);
}

TEST_F(TreeFixture, ExecuteOnDatabaseIsQuiet)
{
    const test::SandboxServer& s = test::sandbox();
    auto* database = shop->objectAs<TDatabaseNode>();
    db::Connection* c = database->Database();
    c->setHostName(s.host);
    c->setPort(s.port);
    c->setUser(s.user);
    c->setPassword(s.password);
    c->setDatabase("shop");
    ASSERT_FALSE(c->isOpen());

    // Opens the connection when needed, reports affected rows, 0 on failure.
    EXPECT_EQ(ExecuteOnDatabase(database, "create temporary table tmp_x (id int)"), 0);
    EXPECT_TRUE(c->isOpen());
    EXPECT_EQ(ExecuteOnDatabase(database, "insert into tmp_x values (1), (2), (3)"), 3);
    EXPECT_EQ(ExecuteOnDatabase(database, "insert into no_such_table values (1)"), 0);
    EXPECT_TRUE(c->isOpen());
    EXPECT_EQ(ExecuteOnDatabase(database, "delete from tmp_x"),
              3); // same session: the temporary table is there

    c->setPort(1); // nothing listens there
    EXPECT_EQ(ExecuteOnDatabase(database, "select 1"), 0);
    EXPECT_FALSE(c->isOpen());
    EXPECT_EQ(ExecuteOnDatabase(nullptr, "select 1"), 0);
}

TEST_F(TreeFixture, DeletingANodeAnnouncesItsSubtreeAndKeepsObjects)
{
    QStringList announced;
    QObject::connect(&tree, &ObjectTree::nodeAboutToBeDeleted, [&](TreeNode* n) { announced << n->text(); });
    TSQLNode* dailyObject = daily->objectAs<TSQLNode>();
    tree.setCurrentNode(daily);
    tree.deleteNode(shop);
    // Children before their parent: windows of the subtree close first.
    EXPECT_EQ(announced.last(), QStringLiteral("shop"));
    EXPECT_LT(announced.indexOf("orders  (12)"), announced.indexOf("tables"));
    EXPECT_EQ(announced.size(), 7);
    EXPECT_EQ(tree.currentNode(), nullptr);
    dailyObject->Name = "still alive"; // node objects outlive their nodes
    EXPECT_EQ(FindNodeByPath(tree, "Main.shop"), nullptr);
    EXPECT_EQ(FindNodeByPath(tree, "Main.sql.tables.t"), t);
}

} // namespace
