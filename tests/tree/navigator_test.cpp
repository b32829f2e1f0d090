// Tree navigation against the sandbox server: listing servers, databases,
// tables (with the hiding of inactive ones) and saved SQL files, the tree's
// own commands, closing the windows of deleted nodes and the pick modes.
#include "db/connection.h"
#include "db/db_error.h"
#include "store/options.h"
#include "store/password_store.h"
#include "store/settings_store.h"
#include "store/table_activity.h"
#include "support/cancel_wait.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"
#include "tree/navigator.h"
#include "tree/object_tree.h"
#include "tree/server_registry.h"
#include "tree/tree_lookups.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>

// Gives googletest a readable form for QString values in failed expectations: the text is written
// as a std::string between double quotes, so a failing EXPECT_EQ on names or paths shows the
// strings themselves.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using tree::TreeNavigator;
using tree::TreeNode;
using tree::WindowKind;

// What a closeWindow hook is asked to close: the kind of window and the
// TreePath of the node it shows.
QString closedWindow(const TreeNode* node, WindowKind kind)
{
    // A table node asked to close as a Table window becomes "table " plus its TreePath.
    // Expectations can then name the node by its dotted path rather than by its shown text, which
    // carries the row count.
    if (auto* table = node->objectAs<tree::TTableNode>(); table && kind == WindowKind::Table)
        return "table " + table->TreePath;
    if (auto* sql = node->objectAs<tree::TSQLNode>(); sql && kind == WindowKind::SavedSql)
        return "sql " + sql->TreePath;
    // Any pairing of node type and window kind other than the two above falls through to "wrong
    // kind". An expectation written as "table …" or "sql …" then fails and shows the offending
    // node's text.
    return "wrong kind " + node->text();
}

// Server name used by most tests. Expected paths are built from it: TreePath values start with it,
// and expanded node paths carry it after the root's text.
const QString kServer = QStringLiteral("Sbx");

// Progress sink that appends every position it is given to a list owned by the fixture. Tests can
// then check the whole sequence a listing reported. It keeps only a reference, so the list must
// outlive it; the fixture's positions member does.
class RecordingProgress : public tree::Progress
{
public:
    explicit RecordingProgress(QList<int>& positions) : positions_(positions) {}
    void setPosition(int position) override { positions_ << position; }

private:
    QList<int>& positions_;
};

// Shown texts of the node's direct children, in tree order. A null node gives an empty list,
// because the loop condition tests the pointer before it counts children.
QStringList childTexts(const TreeNode* node)
{
    QStringList texts;
    for (int i = 0; node && i < node->childCount(); ++i)
        texts << node->child(i)->text();
    return texts;
}

// First direct child whose shown text matches exactly, or null when there is none or the node is
// null. Table nodes show a count suffix, so callers pass the full "name  (n)" text.
TreeNode* childNamed(const TreeNode* node, const QString& text)
{
    for (int i = 0; node && i < node->childCount(); ++i) {
        if (node->child(i)->text() == text)
            return node->child(i);
    }
    return nullptr;
}

// Row count read straight through the given connection, with no navigator involved, so expected
// listings are computed independently. It returns the first column of the first row as text, e.g.
// "25".
QString countOf(db::Connection& connection, const QString& database, const QString& table)
{
    return connection.select("select count(*) from `" + database + "`.`" + table + "`").text(0, 0);
}

// Fixture that connects to the sandbox server. Each test gets a fresh tree, scratch connection,
// activity store and navigator whose hooks record into the string lists below. Members are
// initialised in declaration order, so nav is built only after tree, scratch, activity and the
// recording lists its hook lambdas append to.
class NavigatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The options are global and the tests change them freely. The saved copy lets TearDown
        // put them back for the next test.
        saved_ = store::options();
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs without a
        // folder for saved SQL.
        ASSERT_TRUE(sqlFolder_.isValid());
        // Baseline for every test: no hiding of inactive tables, a one-day period, the sql folder
        // expanded on listing. Saved SQL is looked up in this test's own empty temporary folder,
        // so no other test's files are listed.
        store::options().HideInactive = 0;
        store::options().HidePeriod = 1;
        store::options().ExpandSql = 1;
        store::options().SQLFolder = sqlFolder_.path() + '/';
        // Separate connection used to create, drop and inspect server objects behind the
        // navigator's back.
        admin = test::connectSandbox();
    }

    void TearDown() override
    {
        // Undoes whatever the test created, even after a failed expectation, before the options
        // are restored.
        for (const QString& name : createdDatabases_)
            admin->executeQuiet("drop database if exists " + quoted(name));
        for (const QString& user : createdUsers_)
            admin->executeQuiet("drop user if exists " + user);
        store::options() = saved_;
    }

    // Backquotes an identifier and doubles any backquote inside it, e.g. nav`log becomes
    // `nav``log`. The parameter is taken by value, so replace changes only the copy.
    static QString quoted(QString name) { return '`' + name.replace('`', "``") + '`'; }

    // Every callback only records what it was asked. expand stores the node's path, closeWindow
    // stores the closedWindow text, and the rest append a short event such as "table <text>".
    TreeNavigator::Hooks hooks()
    {
        TreeNavigator::Hooks h;
        h.expand = [this](TreeNode* node) { expanded << tree::NodePath(node); };
        h.closeWindow = [this](TreeNode* node, WindowKind kind) { closed << closedWindow(node, kind); };
        // Logs the caption with its maximum and returns a new recorder each time. Positions of
        // several progress runs therefore pile up in the one positions list.
        h.startProgress = [this](const QString& caption, int maximum) -> std::unique_ptr<tree::Progress> {
            events << caption + " " + QString::number(maximum);
            return std::make_unique<RecordingProgress>(positions);
        };
        h.openTableWindow = [this](TreeNode* node) { events << "table " + node->text(); };
        h.openSavedSql = [this](TreeNode* node) { events << "sql " + node->text(); };
        h.listReports = [this](TreeNode* node) { events << "reports " + tree::NodePath(node); };
        h.openReportNode = [this](TreeNode* node) { events << "report " + node->text(); };
        h.compareTables = [this](TreeNode* first, TreeNode* second) {
            events << "compare " + first->text() + " " + second->text();
        };
        h.assignQuery = [this](TreeNode* report, TreeNode* sql) {
            events << "assign " + report->text() + " " + sql->text();
        };
        return h;
    }

    // Adds a top-level server node pointing at the sandbox. Port 0 means the sandbox port. An
    // empty user means the sandbox user and password, and then the password argument is ignored.
    TreeNode* addServer(const QString& name, unsigned port = 0, const QString& user = {},
                        const QString& password = {})
    {
        const test::SandboxServer& s = test::sandbox();
        auto [node, server] = tree.addNode<tree::TServerNode>(tree.root(), name);
        server->HostName = name;
        server->HostIP = s.host;
        server->HostPort = QString::number(port ? port : s.port);
        server->HostUser = user.isEmpty() ? s.user : user;
        server->HostPass = user.isEmpty() ? s.password : password;
        // Counted after the node was added, so the first server gets "Servers/00001" and the
        // second "Servers/00002".
        server->HostRegNumber = "Servers/0000" + QString::number(tree.root()->childCount());
        return node;
    }

    // A database of our own with the given tables (one int column each).
    void createDatabase(const QString& name, const QStringList& tables)
    {
        // A leftover database from an aborted run would make the create fail, so it is dropped
        // first. The name is recorded only once the create succeeded.
        admin->execute("drop database if exists " + quoted(name));
        admin->execute("create database " + quoted(name));
        createdDatabases_ << name;
        for (const QString& table : tables)
            admin->execute("create table " + quoted(name) + '.' + quoted(table) + " (id int)");
    }

    // Double-clicks the server and the database; the database's node.
    TreeNode* openDatabase(TreeNode* server, const QString& name)
    {
        // EXPECT rather than ASSERT below, because ASSERT can only be used in functions returning
        // void. A database that is not listed returns null, and callers check that themselves.
        nav.DoubleClick(server);
        TreeNode* database = childNamed(server, name);
        EXPECT_NE(database, nullptr) << name.toStdString();
        if (database)
            nav.DoubleClick(database);
        return database;
    }

    TreeNode* openTables(TreeNode* server, const QString& name)
    {
        // childNamed accepts null, so a database that failed to open yields a null tables folder
        // here instead of a crash.
        TreeNode* tables = childNamed(openDatabase(server, name), "tables");
        EXPECT_NE(tables, nullptr);
        if (tables)
            nav.DoubleClick(tables);
        return tables;
    }

    void refreshTables(TreeNode* tables)
    {
        tree.setCurrentNode(tables);
        nav.acRefreshTablesExecute();
    }

    void writeFile(const QString& name, const QByteArray& bytes)
    {
        // The bytes are written unchanged, with no encoding or line-end conversion, which the
        // encoding tests rely on. The file is closed when the QFile goes out of scope.
        QFile file(QDir(sqlFolder_.path()).filePath(name));
        // ASSERT in a void helper only leaves the helper; the calling test carries on and fails on
        // its own expectations.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(bytes);
    }

    test::ScriptedPrompter prompter;
    tree::ObjectTree tree;
    db::Connection scratch;
    store::TableActivity activity;
    QStringList expanded;
    QStringList closed;
    QStringList events;
    QList<int> positions;
    // Built from the members above it, which already exist at this point. admin, by contrast, is
    // only set in SetUp, after nav was constructed.
    TreeNavigator nav{tree, scratch, activity, hooks()};
    std::unique_ptr<db::Connection> admin;
    QStringList createdDatabases_;
    QStringList createdUsers_;

private:
    store::Options saved_;
    // Removed together with its contents when the fixture is destroyed, taking every written saved
    // SQL file with it.
    QTemporaryDir sqlFolder_;
};

// ---- servers ------------------------------------------------------------------

TEST_F(NavigatorTest, AServerListsItsDatabasesAndRefreshAppendsNewOnesKeepingDroppedOnes)
{
    // Created before the first listing so that it is listed, then dropped later to show that a
    // refresh keeps nodes of databases that no longer exist.
    createDatabase("nav_gone", {});
    TreeNode* server = addServer(kServer);

    nav.DoubleClick(server);

    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_TRUE(server->objectAs<tree::TServerNode>()->InitDone);
    EXPECT_EQ(tree.currentNode(), server);
    // Expanded paths are the root's text, the server name and a trailing dot.
    EXPECT_EQ(expanded, QStringList{"Ostrel." + kServer + "."});
    // The server's own order, as far as the databases that no other test
    // creates or drops meanwhile go.
    const QStringList stable = {"information_schema", "library", "mysql", "nav_gone",
                                "performance_schema", "shop"};
    // The order is compared only over databases that concurrent tests leave alone. Both the
    // server's "show databases" and the listed names are filtered down to that set before
    // comparing.
    QStringList serverOrder;
    const db::ResultSet shown = admin->select("show databases");
    for (qsizetype r = 0; r < shown.rowCount(); ++r) {
        if (stable.contains(shown.text(r, 0)))
            serverOrder << shown.text(r, 0);
    }
    const QStringList listed = childTexts(server);
    QStringList listedStable;
    for (const QString& name : listed) {
        if (stable.contains(name))
            listedStable << name;
    }
    EXPECT_EQ(listedStable, serverOrder);
    EXPECT_TRUE(listed.contains("shop") && listed.contains("library"));

    // Each database node has its own closed connection to the server with the database selected.
    TreeNode* shop = childNamed(server, "shop");
    // ASSERT here, since the checks below dereference the node's object.
    ASSERT_NE(shop, nullptr);
    auto* shopObject = shop->objectAs<tree::TDatabaseNode>();
    ASSERT_NE(shopObject, nullptr);
    EXPECT_EQ(shopObject->Name, "shop");
    EXPECT_FALSE(shopObject->Database()->isOpen());
    EXPECT_EQ(shopObject->Database()->database(), "shop");
    EXPECT_EQ(shopObject->Database()->hostName(), test::sandbox().host);
    EXPECT_EQ(shopObject->Database()->port(), test::sandbox().port);
    EXPECT_EQ(shopObject->Database()->user(), test::sandbox().user);
    EXPECT_EQ(shop->imageIndex(), 3);

    // Listed once: a second double-click only expands.
    scratch.close();
    // With scratch closed beforehand, staying closed afterwards shows that the second double-click
    // did not list again. The expand hook still fires, raising the count to two.
    nav.DoubleClick(server);
    EXPECT_FALSE(scratch.isOpen());
    EXPECT_EQ(childTexts(server), listed);
    EXPECT_EQ(expanded.size(), 2);

    createDatabase("nav_new", {});
    admin->execute("drop database nav_gone");
    tree.setCurrentNode(server);
    // Works on the current node, so the server is selected first.
    nav.acRefreshDatabasesExecute();

    const QStringList after = childTexts(server);
    ASSERT_GT(after.size(), listed.size());
    // The old children are kept as an unchanged prefix and only names not yet shown are appended,
    // so nav_new comes after the earlier list whatever its alphabetical place.
    EXPECT_EQ(after.mid(0, listed.size()), listed); // nodes stay, nothing re-sorted
    EXPECT_TRUE(after.mid(listed.size()).contains("nav_new"));
    EXPECT_TRUE(after.contains("nav_gone"));
    EXPECT_EQ(after.count("shop"), 1);
    EXPECT_TRUE(server->objectAs<tree::TServerNode>()->InitDone);
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(NavigatorTest, AnUnreachableServerSaysSoAndALaterDoubleClickWorks)
{
    QString driverText;
    {
        // Port 1 is expected to refuse connections. The driver's own error text is captured so the
        // navigator's message can be compared exactly; the probe is closed at the end of the
        // block.
        db::Connection probe;
        probe.setHostName(test::sandbox().host);
        probe.setPort(1);
        probe.setUser(test::sandbox().user);
        probe.setPassword(test::sandbox().password);
        probe.setDatabase("mysql");
        try {
            probe.open();
        } catch (const db::DbError& e) {
            driverText = e.message();
        }
    }
    ASSERT_FALSE(driverText.isEmpty());
    // The full text expected in the error prompt: a fixed header, blank lines as CRLF pairs, then
    // the driver text.
    const QString message = "ERROR!\r\n\r\nCan't connect to server!\r\n\r\n" + driverText;

    TreeNode* server = addServer(kServer, 1);
    auto* object = server->objectAs<tree::TServerNode>();
    nav.DoubleClick(server);

    EXPECT_EQ(prompter.messages(), QStringList{message});
    EXPECT_EQ(prompter.prompts().front().kind, test::Kind::Error);
    EXPECT_FALSE(object->InitDone);
    EXPECT_EQ(server->childCount(), 0);
    // The node is expanded even though the listing failed.
    EXPECT_EQ(expanded, QStringList{"Ostrel." + kServer + "."});

    // The failure left InitDone false, so after the port is repaired the next double-click lists
    // the server again.
    object->HostPort = QString::number(test::sandbox().port);
    prompter.clear();
    nav.DoubleClick(server);
    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_TRUE(object->InitDone);
    const QStringList listed = childTexts(server);
    EXPECT_TRUE(listed.contains("shop"));

    // Gone again: Refresh databases says so and keeps what was listed.
    object->HostPort = "1";
    // Port 1 again; the refresh is expected to give the same message, drop InitDone and keep the
    // nodes already listed.
    tree.setCurrentNode(server);
    nav.acRefreshDatabasesExecute();
    EXPECT_EQ(prompter.messages(), QStringList{message});
    EXPECT_FALSE(object->InitDone);
    EXPECT_EQ(childTexts(server), listed);
}

TEST_F(NavigatorTest, ALoginThatMaySeeOneDatabaseListsIt)
{
    createDatabase("nav_only", {"t"});
    // A login whose grants cover only nav_only. It is recorded so TearDown drops it even if the
    // test fails.
    admin->execute("drop user if exists 'nav_one'@'127.0.0.1'");
    admin->execute("create user 'nav_one'@'127.0.0.1' identified by 'nav-one-pw'");
    createdUsers_ << "'nav_one'@'127.0.0.1'";
    admin->execute("grant all on nav_only.* to 'nav_one'@'127.0.0.1'");

    TreeNode* server = addServer(kServer, 0, "nav_one", "nav-one-pw");
    TreeNode* tables = openTables(server, "nav_only");

    EXPECT_TRUE(prompter.prompts().empty()) << prompter.texts().join(" | ").toStdString();
    EXPECT_TRUE(server->objectAs<tree::TServerNode>()->InitDone);
    EXPECT_TRUE(childTexts(server).contains("nav_only"));
    EXPECT_FALSE(childTexts(server).contains("shop"));
    EXPECT_TRUE(scratch.isOpen());
    // With this login the scratch connection is expected to stay without a default database, while
    // the tables of nav_only still list, e.g. the one empty table "t" as "t  (0)".
    EXPECT_EQ(scratch.database(), "");
    EXPECT_EQ(childTexts(tables), QStringList{"t  (0)"});

    // The server registry's connection test goes the same way.
    store::SettingsStore settings(QDir(QDir::tempPath()).filePath("nav-test-unused.conf"));
    store::PasswordStore passwords(QStringLiteral("TornquilNavigatorTest"));
    tree::ServerRegistry registry(tree, settings, passwords, scratch);
    // Closed first so that the registry's test must open scratch itself for isOpen to become true.
    scratch.close();
    EXPECT_TRUE(registry.TestServerConnection(server->objectAs<tree::TServerNode>()));
    EXPECT_TRUE(scratch.isOpen());
    // A login with rights on "mysql" keeps it as its database.
    EXPECT_TRUE(tree::OpenScratchConnection(scratch, *addServer("Full")->objectAs<tree::TServerNode>()));
    EXPECT_EQ(scratch.query("select database()").text(0, 0), "mysql");
}

// ---- databases -------------------------------------------------------------------

TEST_F(NavigatorTest, ADatabaseGetsItsThreeFoldersAndConnects)
{
    TreeNode* server = addServer(kServer);
    // Double-clicks the server and then shop, which is expected to add the three folders, read the
    // saved SQL folder and list reports once.
    TreeNode* shop = openDatabase(server, "shop");
    ASSERT_NE(shop, nullptr);
    auto* object = shop->objectAs<tree::TDatabaseNode>();

    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_EQ(childTexts(shop), QStringList({"tables", "sql", "reports"}));
    EXPECT_NE(shop->child(0)->objectAs<tree::TTablesNode>(), nullptr);
    ASSERT_NE(shop->child(1)->objectAs<tree::TSQLsNode>(), nullptr);
    ASSERT_NE(shop->child(2)->objectAs<tree::TReportsNode>(), nullptr);
    // The folder paths are the server, the database and the folder name, without the root's text.
    EXPECT_EQ(shop->child(1)->objectAs<tree::TSQLsNode>()->TreePath, kServer + ".shop.sql");
    EXPECT_EQ(shop->child(2)->objectAs<tree::TReportsNode>()->TreePath, kServer + ".shop.reports");
    EXPECT_TRUE(shop->child(1)->objectAs<tree::TSQLsNode>()->InitDone);
    EXPECT_TRUE(object->InitDone);
    EXPECT_EQ(events, QStringList{"reports Ostrel." + kServer + ".shop.reports."});
    EXPECT_TRUE(object->Database()->isOpen());
    EXPECT_EQ(shop->imageIndex(), 43);
    EXPECT_EQ(server->imageIndex(), 42);
    EXPECT_EQ(expanded.last(), "Ostrel." + kServer + ".shop.");

    // Listed once: the folders are not added again.
    nav.DoubleClick(shop);
    // A repeated double-click adds no folders, and the single "reports" event shows listReports
    // was not called again.
    EXPECT_EQ(childTexts(shop), QStringList({"tables", "sql", "reports"}));
    EXPECT_EQ(events.size(), 1);

    // Disconnect on the database closes its connection only.
    tree.setCurrentNode(shop);
    // Works on the current node. The image indexes checked below are compared with fixed values
    // only; both nodes are expected to change back from their connected values.
    nav.acDisconnectExecute();
    EXPECT_FALSE(object->Database()->isOpen());
    EXPECT_TRUE(scratch.isOpen());
    EXPECT_EQ(shop->imageIndex(), 3);
    EXPECT_EQ(server->imageIndex(), 6);
    EXPECT_EQ(childTexts(shop), QStringList({"tables", "sql", "reports"}));
}

TEST_F(NavigatorTest, ADatabaseThatCantBeOpenedGetsNoFolders)
{
    TreeNode* server = addServer(kServer);
    nav.DoubleClick(server);
    // Adds a database node by name without it existing on the server, so opening it must fail.
    ASSERT_TRUE(nav.AddDatabaseNode(server, "nav_missing"));
    TreeNode* missing = childNamed(server, "nav_missing");
    ASSERT_NE(missing, nullptr);

    nav.DoubleClick(missing);

    EXPECT_EQ(prompter.messages(), QStringList{"Can't connect to the database! [nav_missing]"});
    EXPECT_EQ(missing->childCount(), 0);
    EXPECT_FALSE(missing->objectAs<tree::TDatabaseNode>()->InitDone);
    // As with servers, the node is expanded even when opening fails.
    EXPECT_EQ(expanded.last(), "Ostrel." + kServer + ".nav_missing.");
}

TEST_F(NavigatorTest, DisconnectOnAServerClosesItsDatabasesOnly)
{
    TreeNode* server = addServer(kServer);
    TreeNode* never = addServer("Never");
    TreeNode* shop = openDatabase(server, "shop");
    TreeNode* library = openDatabase(server, "library");
    ASSERT_TRUE(shop && library);
    auto* shopDb = shop->objectAs<tree::TDatabaseNode>()->Database();
    auto* libraryDb = library->objectAs<tree::TDatabaseNode>()->Database();
    ASSERT_TRUE(shopDb->isOpen() && libraryDb->isOpen());

    // A server never listed: nothing changes.
    tree.setCurrentNode(never);
    // Disconnecting a server that was never listed should touch neither its own empty node nor any
    // other server's connections.
    nav.acDisconnectExecute();
    EXPECT_TRUE(shopDb->isOpen() && libraryDb->isOpen() && scratch.isOpen());
    EXPECT_EQ(never->childCount(), 0);

    tree.setCurrentNode(server);
    nav.acDisconnectExecute();
    EXPECT_FALSE(shopDb->isOpen());
    EXPECT_FALSE(libraryDb->isOpen());
    EXPECT_TRUE(scratch.isOpen());
    EXPECT_EQ(server->imageIndex(), 6);
    // InitDone stays true, so the server is not listed again; only the database connections were
    // closed.
    EXPECT_TRUE(server->objectAs<tree::TServerNode>()->InitDone);
    EXPECT_EQ(childTexts(shop), QStringList({"tables", "sql", "reports"}));

    // The next listing opens the connection again.
    TreeNode* tables = childNamed(shop, "tables");
    // The stored connection is expected to reopen on demand when a listing needs it; the "order
    // archive" table's 25 rows come from the sandbox's own data.
    nav.DoubleClick(tables);
    EXPECT_TRUE(shopDb->isOpen());
    EXPECT_TRUE(childTexts(tables).contains("order archive  (25)"));
    EXPECT_TRUE(prompter.prompts().empty());
}

// ---- tables ---------------------------------------------------------------------------

TEST_F(NavigatorTest, TablesAreListedWithTheirRowCounts)
{
    TreeNode* server = addServer(kServer);
    TreeNode* tables = openTables(server, "shop");
    ASSERT_NE(tables, nullptr);

    // Expected texts come from the admin connection: each table in "show tables" order, two
    // blanks, then its count in parentheses, e.g. "order archive  (25)".
    QStringList expected;
    const db::ResultSet shown = admin->select("show tables from shop");
    for (qsizetype r = 0; r < shown.rowCount(); ++r)
        expected << shown.text(r, 0) + "  (" + countOf(*admin, "shop", shown.text(r, 0)) + ")";
    EXPECT_EQ(childTexts(tables), expected);
    EXPECT_TRUE(expected.contains("order archive  (25)"));
    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_TRUE(tables->objectAs<tree::TTablesNode>()->InitDone);
    EXPECT_EQ(expanded.last(), "Ostrel." + kServer + ".shop.tables.");

    TreeNode* archive = childNamed(tables, "order archive  (25)");
    ASSERT_NE(archive, nullptr);
    auto* table = archive->objectAs<tree::TTableNode>();
    EXPECT_EQ(table->Name, "order archive");
    EXPECT_EQ(table->TreePath, kServer + ".shop.order archive");
    EXPECT_EQ(archive->imageIndex(), 2);

    // Each table is in the activity store from its first listing on.
    const std::optional<QDateTime> listedAt =
        activity.lastShow("Ostrel." + kServer + ".shop.tables.order archive");
    // Activity keys are the node path without the trailing dot: the root's text, server, database,
    // the tables folder and the bare table name, with no count suffix.
    ASSERT_TRUE(listedAt.has_value());
    // A minute of slack in either direction covers a slow run.
    EXPECT_LE(std::abs(listedAt->secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_EQ(int(activity.rows().size()), expected.size());

    // The progress window ran from the first row to the last.
    EXPECT_EQ(events.filter("Init tables...").size(), 1);
    EXPECT_EQ(events.filter("Init tables...").first(), "Init tables... " + QString::number(expected.size()));
    QList<int> steps;
    for (int i = 1; i <= expected.size(); ++i)
        steps << i;
    EXPECT_EQ(positions, steps);
}

TEST_F(NavigatorTest, AListingSendsUseShowTablesAndOneCountPerTable)
{
    // A backquote in both the database and a table name checks quoting in every statement sent.
    // odd`name gets two rows so its count differs from the empty tables.
    const QString database = "nav`log";
    createDatabase(database, {"plain", "odd`name", "with blank"});
    admin->execute("insert into `nav``log`.`odd``name` values (1), (2)");
    TreeNode* server = addServer(kServer);
    TreeNode* databaseNode = openDatabase(server, database);
    ASSERT_NE(databaseNode, nullptr);
    db::Connection* connection = databaseNode->objectAs<tree::TDatabaseNode>()->Database();
    ASSERT_TRUE(connection->isOpen());
    // The server's general log is filtered by this thread id, so only statements from the database
    // node's own connection are compared.
    const unsigned long thread = connection->threadId();

    QStringList names;
    const db::ResultSet shown = admin->select("show tables from `nav``log`");
    for (qsizetype r = 0; r < shown.rowCount(); ++r)
        names << shown.text(r, 0);
    ASSERT_EQ(names.size(), 3);

    TreeNode* tables = childNamed(databaseNode, "tables");
    nav.DoubleClick(tables);
    // The server logs a statement without its final ";".
    QStringList expected = {"use `nav``log`", "show tables"};
    // One count per table, in the order the server lists them, each name backquoted with inner
    // backquotes doubled.
    for (const QString& name : names)
        expected << "select COUNT(*) from `nav``log`." + quoted(name);
    EXPECT_EQ(test::generalLog(thread), expected);
    EXPECT_TRUE(childTexts(tables).contains("odd`name  (2)"));

    // Refresh tables counts each listed table again, each after its own "use".
    refreshTables(tables);
    // The refresh repeats "use" and "show tables", then issues a separate "use" before each count.
    expected << "use `nav``log`"
             << "show tables";
    for (const QString& name : names)
        expected << "use `nav``log`"
                 << "select COUNT(*) from `nav``log`." + quoted(name);
    EXPECT_EQ(test::generalLog(thread), expected);
}

TEST_F(NavigatorTest, InactiveTablesHideBehindShowAll)
{
    // With hiding on and a one-day period, a table whose last recorded show is a day or more old
    // is dropped from the listing.
    store::options().HideInactive = 1;
    store::options().HidePeriod = 1;
    createDatabase("nav_hide", {"a", "b", "c"});
    TreeNode* server = addServer(kServer);
    TreeNode* tables = openTables(server, "nav_hide");
    ASSERT_NE(tables, nullptr);
    // The first listing shows all three, since none had an activity row older than the period.
    EXPECT_EQ(childTexts(tables), QStringList({"a  (0)", "b  (0)", "c  (0)"}));

    // b was first listed two days ago and never opened since.
    const QString keyB = "Ostrel." + kServer + ".nav_hide.tables.b";
    const QDateTime twoDaysAgo = QDateTime::currentDateTime().addDays(-2);
    // Back-dates b's row to two days ago, beyond the one-day period.
    activity.touch(keyB, twoDaysAgo);

    refreshTables(tables);
    // b is hidden and a "show all" node is appended after the visible tables.
    EXPECT_EQ(childTexts(tables), QStringList({"a  (0)", "c  (0)", "show all"}));
    TreeNode* showAll = tables->child(2);
    ASSERT_NE(showAll->objectAs<tree::TForceShow>(), nullptr);
    EXPECT_EQ(showAll->objectAs<tree::TForceShow>()->Tip, "Table");
    EXPECT_EQ(showAll->imageIndex(), 31);

    nav.DoubleClick(showAll);
    // The force-show lists the hidden table after the visible ones and removes the "show all"
    // node. The ForceShowAll flag is expected back to false afterwards.
    EXPECT_EQ(childTexts(tables), QStringList({"a  (0)", "c  (0)", "b  (0)"}));
    EXPECT_FALSE(nav.ForceShowAll);
    // The listing never renews a row.
    EXPECT_EQ(activity.lastShow(keyB), twoDaysAgo);

    // Because the flag was reset and the row not renewed, a plain refresh hides b again.
    refreshTables(tables);
    EXPECT_EQ(childTexts(tables), QStringList({"a  (0)", "c  (0)", "show all"}));

    // Opened a moment ago (its data window renews the row): shown again.
    activity.touch(keyB, QDateTime::currentDateTime());
    // A fresh row puts b back in its listed place between a and c, with no "show all" node.
    refreshTables(tables);
    EXPECT_EQ(childTexts(tables), QStringList({"a  (0)", "c  (0)", "b  (0)"}));
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(NavigatorTest, RefreshAddsNewTablesAtTheEndAndRemovesDroppedOnes)
{
    createDatabase("nav_change", {"m", "n", "o"});
    TreeNode* server = addServer(kServer);
    TreeNode* tables = openTables(server, "nav_change");
    ASSERT_NE(tables, nullptr);
    ASSERT_EQ(childTexts(tables), QStringList({"m  (0)", "n  (0)", "o  (0)"}));
    TreeNode* m = tables->child(0);
    // A value no listing would set. Finding it unchanged after the refresh shows m's node object
    // was kept rather than rebuilt.
    m->objectAs<tree::TTableNode>()->RecNum = 7;
    // Only n is marked as having an open window, so dropping n and o must ask to close a window
    // for n alone.
    tables->child(1)->objectAs<tree::TTableNode>()->TableShown = true; // n's window is open

    admin->execute("create table nav_change.a_new (id int)");
    admin->execute("insert into nav_change.m values (1), (2), (3)");
    admin->execute("drop table nav_change.n, nav_change.o");
    refreshTables(tables);

    // The kept table shows its new count, the new table is appended after it despite sorting
    // first, and n and o are gone.
    EXPECT_EQ(childTexts(tables), QStringList({"m  (3)", "a_new  (0)"}));
    EXPECT_EQ(closed, QStringList{"table " + kServer + ".nav_change.n"});
    EXPECT_EQ(tree.currentNode(), m); // the last table counted again
    EXPECT_EQ(m->objectAs<tree::TTableNode>()->RecNum, 7);
    EXPECT_EQ(tables->child(1)->objectAs<tree::TTableNode>()->TreePath, kServer + ".nav_change.a_new");
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(NavigatorTest, ARefreshWhoseListingFailsKeepsTheTablesAndSaysWhy)
{
    struct Case
    {
        const char* what;
        std::function<void(db::Connection&)> breakIt;
        const char* reason;
    } cases[] = {
        {"the server can't be reached", [](db::Connection& c) { c.setPort(1); },
         "Can't connect to server on '127.0.0.1'"},
        {"another client dropped the database",
         [this](db::Connection&) { admin->execute("drop database nav_gone"); },
         "Unknown database 'nav_gone'"},
    };
    // Each case rebuilds nav_gone and a fresh server node, then deletes that node at the end. The
    // next iteration therefore finds new nodes, not the ones left from the previous case.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        createDatabase("nav_gone", {"a", "b"});
        TreeNode* server = addServer(kServer);
        TreeNode* tables = openTables(server, "nav_gone");
        ASSERT_NE(tables, nullptr);
        ASSERT_EQ(childTexts(tables), QStringList({"a  (0)", "b  (0)"}));
        prompter.clear();

        // breakIt gets the database node's own connection: the first case moves its port, the
        // second drops the database through admin.
        k.breakIt(*tables->parent()->objectAs<tree::TDatabaseNode>()->Database());
        refreshTables(tables);

        EXPECT_EQ(childTexts(tables), QStringList({"a  (0)", "b  (0)"}));
        // Exactly one prompt, starting with a fixed header and containing the server's reason; the
        // already listed tables stay as they were.
        ASSERT_EQ(prompter.prompts().size(), 1u) << prompter.texts().join('|').toStdString();
        const QString text = prompter.prompts()[0].text;
        EXPECT_TRUE(text.startsWith("Can't list the tables of [nav_gone]!\r\n\r\n")) << text.toStdString();
        EXPECT_TRUE(text.contains(k.reason)) << text.toStdString();
        tree.deleteNode(server);
    }
}

TEST_F(NavigatorTest, CancelWhileCountingListsTheRestWithoutCounts)
{
    createDatabase("nav_lock", {"a", "b", "c"});
    admin->execute("insert into nav_lock.a values (1)");
    TreeNode* server = addServer(kServer);
    TreeNode* database = openDatabase(server, "nav_lock");
    ASSERT_NE(database, nullptr);
    TreeNode* tables = childNamed(database, "tables");
    ASSERT_NE(tables, nullptr);

    // Another client holds "b": counting it waits until the user cancels.
    const std::unique_ptr<db::Connection> holder = test::connectSandbox();
    // A write lock held by another session makes counting b block until the wait is cancelled.
    holder->execute("lock tables nav_lock.b write");
    {
        test::CancelWhenWaiting user;
        nav.DoubleClick(tables);
        // The wait dialog is cancelled exactly once, and its text names the database being
        // counted.
        EXPECT_EQ(user.clicks, 1);
        EXPECT_TRUE(user.shown.startsWith("Counting the rows of the tables of nav_lock"))
            << user.shown.toStdString();
    }
    // Unlocked only after the listing returned, so the cancel alone ended the wait.
    holder->execute("unlock tables");
    // a keeps its count, while b (cancelled) and c (never counted) show empty parentheses.
    EXPECT_EQ(childTexts(tables), QStringList({"a  (1)", "b  ()", "c  ()"}));
    const QStringList sent =
        test::generalLog(database->objectAs<tree::TDatabaseNode>()->Database()->threadId());
    // No count statement for c reached the server after the cancel.
    EXPECT_TRUE(sent.filter("nav_lock`.`c").isEmpty()) << sent.join('\n').toStdString();
}

TEST_F(NavigatorTest, RefreshKeepsOneNodePerTableWhateverDotsTheNamesHold)
{
    // Dots in the server, database or table name split a dotted path; the
    // listing must still recognise the tables it already shows.
    createDatabase("nav.dots", {"plain", "v1.2", "x  (y"});
    // The server name, the database name and the table names carry dots, and "x  (y" even imitates
    // the count suffix.
    TreeNode* server = addServer("db.example.org");
    TreeNode* tables = openTables(server, "nav.dots");
    ASSERT_NE(tables, nullptr);
    const QStringList first = childTexts(tables);
    ASSERT_EQ(first, QStringList({"plain  (0)", "v1.2  (0)", "x  (y  (0)"}));

    admin->execute("insert into `nav.dots`.`v1.2` values (1)");
    // Two refreshes in a row must neither duplicate nor drop nodes; only v1.2's count changes.
    refreshTables(tables);
    refreshTables(tables);
    EXPECT_EQ(childTexts(tables), QStringList({"plain  (0)", "v1.2  (1)", "x  (y  (0)"}));

    admin->execute("drop table `nav.dots`.`v1.2`");
    refreshTables(tables);
    EXPECT_EQ(childTexts(tables), QStringList({"plain  (0)", "x  (y  (0)"}));
}

TEST_F(NavigatorTest, IsTableInactiveWeighsDaysWithFractions)
{
    const QString key = "Ostrel.Sbx.shop.tables.orders";
    const struct
    {
        const char* name;
        int hideInactive;
        int hidePeriod;
        std::optional<double> ageDays; // nullopt: never listed
        bool inactive;
    } cases[] = {
        {"hiding off", 0, 1, 30.0, false},
        {"never listed", 1, 1, std::nullopt, false},
        {"two days, period one", 1, 1, 2.0, true},
        {"one and a half days, period one", 1, 1, 1.5, true},
        {"half a day, period one", 1, 1, 0.5, false},
        {"one and a half days, period two", 1, 2, 1.5, false},
        {"a minute, period zero", 1, 0, 1.0 / 1440, true},
        {"just now, period zero", 1, 0, 0.0, true},
        {"just now, negative period", 1, -3, 0.0, true},
    };
    // Each case builds its own activity store and navigator without hooks. Options are set after
    // construction, so the expectations rely on them being read at call time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store::TableActivity fresh;
        // The age is turned into milliseconds: 1.5 days goes back 129,600,000 ms.
        if (c.ageDays)
            fresh.touch(key, QDateTime::currentDateTime().addMSecs(-qint64(*c.ageDays * 86400000.0)));
        TreeNavigator navigator(tree, scratch, fresh);
        store::options().HideInactive = c.hideInactive;
        store::options().HidePeriod = c.hidePeriod;
        // The cases match an age in fractional days at or beyond the period: 1.5 against 1 is
        // inactive, 0.5 against 1 is not, 1.5 against 2 is not. A period of 0 or below makes even
        // a just-touched table inactive. A table never listed, or hiding switched off, is never
        // inactive.
        EXPECT_EQ(navigator.IsTableInactive(key), c.inactive);
    }
}

// ---- saved SQL ------------------------------------------------------------------------

TEST_F(NavigatorTest, SavedSqlFilesOfTheFolderAreListed)
{
    const struct
    {
        QString file;
        QString node; // empty: not listed
    } cases[] = {
        {"Sbx.shop.sql.daily.sql", "daily"}, {"Sbx.shop.sql.my.report.sql", "my.report"},
        {"Sbx.shop.sql.x.sql.sql", "x.sql"}, {"Sbx.shop.sql.old.sql.deleted", ""},
        {"Sbx.library.sql.books.sql", ""},   {"Sbx.shop.sqlite.sql", ""},
        {"Sbx.shop.sql.notes.txt", ""},      {"Other.shop.sql.daily.sql", ""},
        {"Sbx.shop.reports.daily.sql", ""},
    };
    // Only files named server, database, "sql", a name and ".sql", all for this database, are
    // listed. Only the last ".sql" is stripped, so "x.sql.sql" shows as "x.sql", and dots inside
    // the name stay.
    QStringList expected = {"lines"};
    for (const auto& c : cases) {
        writeFile(c.file, "select 1;\n");
        if (!c.node.isEmpty())
            expected << c.node;
    }
    // Written apart from the cases to check splitting: CRLF line ends, an empty line and a last
    // line without a line end.
    writeFile("Sbx.shop.sql.lines.sql", "select 'ação';\r\nselect 2;\r\n\r\n-- end");

    TreeNode* server = addServer(kServer);
    TreeNode* shop = openDatabase(server, "shop");
    TreeNode* sql = childNamed(shop, "sql");
    ASSERT_NE(sql, nullptr);

    EXPECT_TRUE(prompter.prompts().empty());
    QStringList listed = childTexts(sql);
    // Both lists are sorted, since the order of the folder's entries is not what is checked here.
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);

    TreeNode* lines = childNamed(sql, "lines");
    ASSERT_NE(lines, nullptr);
    auto* object = lines->objectAs<tree::TSQLNode>();
    EXPECT_EQ(object->Name, "lines");
    // The saved SQL path leaves out the "sql" folder: server, database, name.
    EXPECT_EQ(object->TreePath, kServer + ".shop.lines");
    // Line ends are removed, the empty line is kept and the last line without a line end is kept
    // too.
    EXPECT_EQ(object->SqlList, QStringList({"select 'ação';", "select 2;", "", "-- end"}));
    EXPECT_EQ(lines->imageIndex(), 4);
    EXPECT_EQ(childNamed(sql, "my.report")->objectAs<tree::TSQLNode>()->SqlList, QStringList{"select 1;"});
}

TEST_F(NavigatorTest, SavedSqlFilesAreReadAsTheEditorReadsThemWhateverTheirEncodingAndLineEnds)
{
    const struct
    {
        QString name;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"latin1", "select 'a\xe7\xe3o';\r\n-- fim\r\n", {"select 'ação';", "-- fim"}},
        {"utf8bom", "\xef\xbb\xbfselect 'ação';\nselect 2;", {"select 'ação';", "select 2;"}},
        {"mixed", "a\rb\r\nc\n\nd\r", {"a", "b", "c", "", "d"}},
    };
    // Every case is read during the one database opening below, so all three files must exist
    // before it.
    for (const auto& c : cases)
        writeFile("Sbx.shop.sql." + c.name + ".sql", c.bytes);

    TreeNode* server = addServer(kServer);
    TreeNode* sql = childNamed(openDatabase(server, "shop"), "sql");
    ASSERT_NE(sql, nullptr);
    EXPECT_TRUE(prompter.prompts().empty());
    // Bytes that are not valid UTF-8 are read as Latin-1 and a UTF-8 BOM is dropped. In "mixed",
    // CR, CRLF and LF each end a line, and a final CR adds no empty line: "a\rb\r\nc\n\nd\r" gives
    // a, b, c, "", d.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TreeNode* node = childNamed(sql, c.name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->objectAs<tree::TSQLNode>()->SqlList, c.lines);
    }
}

TEST_F(NavigatorTest, TheSqlFolderIsExpandedOnlyWhenExpandSqlIsOne)
{
    // Each pass uses a new tree and navigator, so nothing listed in the first pass carries over.
    // The tree is declared before the navigator, so it outlives it.
    for (int expandSql : {0, 1}) {
        SCOPED_TRACE(expandSql);
        store::options().ExpandSql = expandSql;
        writeFile("Sbx.shop.sql.daily.sql", "select 1;\n");
        tree::ObjectTree ownTree;
        expanded.clear();
        TreeNavigator navigator(ownTree, scratch, activity, hooks());
        auto [server, object] = ownTree.addNode<tree::TServerNode>(ownTree.root(), kServer);
        object->HostIP = test::sandbox().host;
        object->HostPort = QString::number(test::sandbox().port);
        object->HostUser = test::sandbox().user;
        object->HostPass = test::sandbox().password;
        navigator.DoubleClick(server);
        TreeNode* shop = childNamed(server, "shop");
        ASSERT_NE(shop, nullptr);
        navigator.DoubleClick(shop);

        const QString sqlPath = "Ostrel." + kServer + ".shop.sql.";
        TreeNode* sql = childNamed(shop, "sql");
        EXPECT_EQ(childTexts(sql), QStringList{"daily"});
        // The folder is listed in both passes; only the expand call depends on the option.
        EXPECT_EQ(expanded.contains(sqlPath), expandSql == 1);

        // A double-click expands it without reading the folder again.
        writeFile("Sbx.shop.sql.later.sql", "select 2;\n");
        // The file written just before is not listed, so the double-click only expands the folder,
        // in both passes.
        navigator.DoubleClick(sql);
        EXPECT_EQ(expanded.last(), sqlPath);
        EXPECT_EQ(childTexts(sql), QStringList{"daily"});
        // Removed so the second pass again finds only "daily".
        QFile::remove(QDir(store::options().SQLFolder).filePath("Sbx.shop.sql.later.sql"));
    }
}

TEST_F(NavigatorTest, AnUnreadableSavedSqlFileStopsTheListing)
{
    writeFile("Sbx.shop.sql.aa.sql", "select 1;\n");
    // Reading this one fails with an I/O error, whoever runs the test.
    ASSERT_TRUE(
        QFile::link("/proc/self/mem", QDir(store::options().SQLFolder).filePath("Sbx.shop.sql.zz.sql")));

    // The test expects "aa" to be read and listed before "zz" stops the listing.
    TreeNode* server = addServer(kServer);
    TreeNode* shop = openDatabase(server, "shop");
    ASSERT_NE(shop, nullptr);

    // Opening the database shows a generic message, leaves InitDone false and never calls
    // listReports, yet the three folders are already there.
    EXPECT_EQ(prompter.messages(), QStringList{"Can't create database objects!"});
    EXPECT_FALSE(shop->objectAs<tree::TDatabaseNode>()->InitDone);
    EXPECT_EQ(childTexts(shop), QStringList({"tables", "sql", "reports"}));
    TreeNode* sql = childNamed(shop, "sql");
    EXPECT_EQ(childTexts(sql), QStringList{"aa"});
    EXPECT_FALSE(sql->objectAs<tree::TSQLsNode>()->InitDone);
    EXPECT_TRUE(events.filter("reports ").isEmpty());

    // Double-clicking the folder shows the error's own text.
    prompter.clear();
    // A second reading of the folder through the double-click is expected to report the read error
    // itself, naming the file.
    nav.DoubleClick(sql);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.prompts().front().kind, test::Kind::Error);
    EXPECT_TRUE(prompter.messages().front().contains("Sbx.shop.sql.zz.sql"));
    EXPECT_NE(prompter.messages().front(), "Can't create database objects!");
    EXPECT_FALSE(sql->objectAs<tree::TSQLsNode>()->InitDone);
}

// ---- the tree without a server: dispatch, deletion, picks, status path ----------------

// Ostrel
//   Main
//     shop
//       tables
//         orders  (12)
//         show all
//       sql
//         daily
//       reports
//         monthly
class OfflineTree : public ::testing::Test
{
protected:
    // Builds the tree drawn above with no server connection. Only the table and saved SQL nodes
    // get a Name and a TreePath, and the server node only a HostName.
    void SetUp() override
    {
        auto [serverNode, server] = tree.addNode<tree::TServerNode>(tree.root(), "Main");
        server->HostName = "Main";
        main = serverNode;
        shop = tree.addNode<tree::TDatabaseNode>(main, "shop").first;
        tables = tree.addNode<tree::TTablesNode>(shop, "tables").first;
        auto [ordersNode, ordersObject] = tree.addNode<tree::TTableNode>(tables, "orders  (12)");
        ordersObject->Name = "orders";
        ordersObject->TreePath = "Main.shop.orders";
        orders = ordersNode;
        showAll = tree.addNode<tree::TForceShow>(tables, "show all").first;
        sqls = tree.addNode<tree::TSQLsNode>(shop, "sql").first;
        auto [dailyNode, dailyObject] = tree.addNode<tree::TSQLNode>(sqls, "daily");
        dailyObject->Name = "daily";
        dailyObject->TreePath = "Main.shop.daily";
        daily = dailyNode;
        reports = tree.addNode<tree::TReportsNode>(shop, "reports").first;
        monthly = tree.addNode<tree::TReportNode>(reports, "monthly").first;
    }

    // Unlike the server fixture, there are no expand or startProgress hooks, and pairs are logged
    // with " / " between them.
    TreeNavigator::Hooks hooks()
    {
        TreeNavigator::Hooks h;
        h.closeWindow = [this](TreeNode* node, WindowKind kind) {
            events << "close " + closedWindow(node, kind);
        };
        h.openTableWindow = [this](TreeNode* node) { events << "table " + node->text(); };
        h.openSavedSql = [this](TreeNode* node) { events << "sql " + node->text(); };
        h.listReports = [this](TreeNode* node) { events << "reports " + node->text(); };
        h.openReportNode = [this](TreeNode* node) { events << "report " + node->text(); };
        h.compareTables = [this](TreeNode* first, TreeNode* second) {
            events << "compare " + first->text() + " / " + second->text();
        };
        h.assignQuery = [this](TreeNode* report, TreeNode* sql) {
            events << "assign " + report->text() + " / " + sql->text();
        };
        return h;
    }

    test::ScriptedPrompter prompter;
    tree::ObjectTree tree;
    db::Connection scratch;
    store::TableActivity activity;
    QStringList events;
    TreeNavigator nav{tree, scratch, activity, hooks()};
    // Set in SetUp, so they are null while nav is constructed.
    TreeNode *main = nullptr, *shop = nullptr, *tables = nullptr, *orders = nullptr, *showAll = nullptr,
             *sqls = nullptr, *daily = nullptr, *reports = nullptr, *monthly = nullptr;
};

TEST_F(OfflineTree, DoubleClickOpensTheWindowsOfTheOtherSubsystems)
{
    const struct
    {
        TreeNode* node;
        QString event;
    } cases[] = {
        {orders, "table orders  (12)"},
        {daily, "sql daily"},
        {reports, "reports reports"},
        {monthly, "report monthly"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event.toStdString());
        events.clear();
        // Each node type is routed to its own hook with the node itself, and the node becomes
        // current.
        nav.DoubleClick(c.node);
        EXPECT_EQ(events, QStringList{c.event});
        EXPECT_EQ(tree.currentNode(), c.node);
    }

    // The root, or nothing selected: nothing happens.
    tree.setCurrentNode(daily);
    events.clear();
    // The root and a null node reach no hook and leave the current node as it was.
    nav.DoubleClick(tree.root());
    nav.DoubleClick(nullptr);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(tree.currentNode(), daily);
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(OfflineTree, DeletingANodeClosesTheWindowsThatShowIt)
{
    // Both windows are marked open, so deleting shop must close a table window and a saved SQL
    // window for nodes two and three levels below it.
    orders->objectAs<tree::TTableNode>()->TableShown = true;
    daily->objectAs<tree::TSQLNode>()->SQLShown = true;
    auto [other, otherObject] = tree.addNode<tree::TTableNode>(tables, "other  (1)");
    otherObject->TreePath = "Main.shop.other"; // its window is not open

    tree.deleteNode(shop);
    // Sorted because only the set of closes is checked, not their order; "other" has no open
    // window and is absent.
    events.sort();
    EXPECT_EQ(events, QStringList({"close sql Main.shop.daily", "close table Main.shop.orders"}));

    // A navigator gone no longer hears of deletions.
    {
        // Built and destroyed at once. Had it stayed subscribed to deletions, the deletion below
        // would log a second close event.
        TreeNavigator shortLived(tree, scratch, activity, hooks());
    }
    auto [again, againObject] = tree.addNode<tree::TTableNode>(main, "again");
    againObject->TableShown = true;
    againObject->TreePath = "Main.again";
    events.clear();
    tree.deleteNode(again);
    EXPECT_EQ(events, QStringList{"close table Main.again"}); // from nav only
}

TEST_F(OfflineTree, TheCursorShowsWhatAPickWouldTake)
{
    using Cursor = TreeNavigator::Cursor;
    // A table pick accepts a table or the tables folder, a SQL pick only a saved SQL. Any other
    // node, the root included, shows the arrow, and empty space leaves the cursor unchanged.
    const struct
    {
        bool tableMode;
        bool sqlMode;
        const TreeNode* node;
        Cursor cursor;
    } cases[] = {
        {true, false, orders, Cursor::PointingHand}, {true, false, tables, Cursor::PointingHand},
        {true, false, shop, Cursor::Arrow},          {true, false, daily, Cursor::Arrow},
        {true, false, tree.root(), Cursor::Arrow},   {true, false, nullptr, Cursor::Unchanged},
        {false, true, daily, Cursor::PointingHand},  {false, true, sqls, Cursor::Arrow},
        {false, true, orders, Cursor::Arrow},        {false, true, tree.root(), Cursor::Arrow},
        {false, true, nullptr, Cursor::Unchanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node ? c.node->text().toStdString() : "empty space");
        SCOPED_TRACE(c.tableMode ? "table pick" : "sql pick");
        nav.PickTableMode = c.tableMode;
        nav.PickSqlMode = c.sqlMode;
        EXPECT_EQ(nav.CursorOver(c.node), c.cursor);
    }
}

TEST_F(OfflineTree, AClickCompletesOrEndsThePick)
{
    const struct
    {
        const char* name;
        bool tableMode;
        bool sqlMode;
        TreeNode* clicked;
        QStringList events;
    } cases[] = {
        {"table pick on a table", true, false, orders, {"compare orders  (12) / orders  (12)"}},
        {"table pick on a folder", true, false, tables, {"compare orders  (12) / tables"}},
        {"table pick elsewhere", true, false, daily, {}},
        {"table pick on nothing", true, false, nullptr, {}},
        {"sql pick on a saved SQL", false, true, daily, {"assign monthly / daily"}},
        {"sql pick elsewhere", false, true, orders, {}},
        {"no pick", false, false, orders, {}},
    };
    // Every click ends both pick modes, whether it completed a pick or not. A table pick passes
    // PickFirstNode first and the clicked node second, even when they are the same table. A SQL
    // pick passes the report and then the clicked saved SQL.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        nav.PickTableMode = c.tableMode;
        nav.PickFirstNode = orders;
        nav.PickSqlMode = c.sqlMode;
        nav.PickReportNode = monthly;
        nav.Click(c.clicked);
        EXPECT_EQ(events, c.events);
        EXPECT_FALSE(nav.PickTableMode);
        EXPECT_FALSE(nav.PickSqlMode);
    }
}

TEST_F(OfflineTree, StatusPathLeavesOutTheRootAndTheTablesFolder)
{
    const struct
    {
        const TreeNode* node;
        QString path;
    } cases[] = {
        {tree.root(), "Ostrel"},
        {main, "Main"},
        {shop, "Main.shop"},
        {tables, "Main.shop.tables"},
        {orders, "Main.shop.orders  (12)"},
        {showAll, "Main.shop.show all"},
        {sqls, "Main.shop.sql"},
        {daily, "Main.shop.sql.daily"},
        {monthly, "Main.shop.reports.monthly"},
    };
    // The root alone gives its own text. The root never heads a longer path, and the tables folder
    // is left out below itself, so table and "show all" nodes sit directly under the database. The
    // sql and reports folders stay in their children's paths, and a table's path keeps its count
    // suffix.
    for (const auto& c : cases)
        EXPECT_EQ(TreeNavigator::StatusPath(c.node), c.path);
    // A null node gives an empty string.
    EXPECT_EQ(TreeNavigator::StatusPath(nullptr), "");
}

} // namespace
