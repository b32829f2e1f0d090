// The main window's tree against the sandbox server: double-clicks list the
// server, the database and its tables; the status bar, the context menu,
// Expand all / Collapse all, the pick-mode cursors, the table-activity file
// across two starts and the windows of deleted nodes. Needs the sandbox
// server and a keyring (the server's password is kept there).
#include "app/main_window.h"
#include "app/progress_window.h"
#include "db/connection.h"
#include "db/quoting.h"
#include "dialogs/add_server_dialog.h"
#include "store/options.h"
#include "store/password_store.h"
#include "store/settings_store.h"
#include "store/table_activity.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"
#include "support/tree_child.h"
#include "tree/navigator.h"
#include "tree/object_tree.h"
#include "window_test_support.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

// Makes gtest print QStrings as quoted text in failure messages; it is defined in the global
// namespace, where QString lives, so gtest's argument-dependent lookup finds it.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using app::TfrmMain;
using test::Kind;
using test::Prompt;
using tree::TreeNode;

// Other test programs share the keyring and keep their servers under the
// first subkeys; this one keeps out of their way.
const QString kServerSubkey = QStringLiteral("57301");
// The keyring entry for the password uses this key, built from the same subkey the server is
// written under in SetUp.
const QString kServerKey = QStringLiteral("Servers/") + kServerSubkey;

// The table-activity file in the program folder; SetUp deletes it, and any file whose name starts
// with it, before each test.
QString hideBinPath()
{
    return store::programFolder() + QStringLiteral("Hide.bin");
}

// Texts of a node's direct children in tree order, to compare with expected listings.
QStringList childTexts(const TreeNode* node)
{
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i)
        out << node->child(i)->text();
    return out;
}

// The child whose text is `text`, or (for a table) whose text starts with
// `text` and its count.
using test::child;

// Databases the server reports at this moment, read over a separate connection, in the server's
// order.
QStringList serverDatabases()
{
    const db::ResultSet rows = test::connectSandbox()->select(QStringLiteral("show databases"));
    QStringList out;
    for (qsizetype r = 0; r < rows.rowCount(); ++r)
        out << rows.text(r, 0);
    return out;
}

// "name  (count)" of every table of shop, in the server's order.
QStringList shopTableTexts()
{
    // Builds each table's expected text the way the tree shows it: the name, two spaces, then the
    // row count in parentheses, e.g. a table orders with 3 rows gives "orders  (3)".
    auto shop = test::connectSandbox(QStringLiteral("shop"));
    const db::ResultSet tables = shop->select(QStringLiteral("show tables"));
    QStringList out;
    for (qsizetype r = 0; r < tables.rowCount(); ++r) {
        const QString name = tables.text(r, 0);
        const QString count =
            shop->select(QStringLiteral("select count(*) from ") + db::quoteIdentifier(name)).text(0, 0);
        out << name + QStringLiteral("  (") + count + QLatin1Char(')');
    }
    return out;
}

// Other test programs create and drop databases of their own while this one
// runs, some of them again in every test: the listing must hold the server's
// own and the sample databases, which no test drops, in the server's order,
// and nothing the server had neither before nor after it.
void expectDatabasesListed(const QStringList& listed, const QStringList& before, const QStringList& after)
{
    // Databases taken to be present between the two snapshots; any other database may appear or
    // vanish while the tree lists.
    static const QStringList kNeverDropped = {
        QStringLiteral("information_schema"), QStringLiteral("library"), QStringLiteral("mysql"),
        QStringLiteral("performance_schema"), QStringLiteral("shop"), QStringLiteral("sys")};
    // Only names found in both snapshots and in the never-dropped set are required; e.g. if tmp_x
    // is only in the before list, it may or may not be listed.
    QStringList stable;
    for (const QString& name : before) {
        if (after.contains(name) && kNeverDropped.contains(name))
            stable << name;
    }
    QStringList listedStable;
    for (const QString& name : listed) {
        // Every listed name must have existed at one of the two moments, so the tree can't show a
        // database the server never had.
        EXPECT_TRUE(before.contains(name) || after.contains(name)) << name.toStdString();
        if (stable.contains(name))
            listedStable << name;
    }
    // Filtering keeps the listed order, so this also fails when the stable names come out in a
    // different order from the server's.
    EXPECT_EQ(listedStable, stable);
    EXPECT_TRUE(stable.contains(QStringLiteral("shop")));
}

// Turns the store's rows into (key, last-shown) pairs, so two moments can be compared by value.
std::vector<std::pair<QString, QDateTime>> activityRows(const store::TableActivity& activity)
{
    std::vector<std::pair<QString, QDateTime>> out;
    for (const store::TableActivity::Row& row : activity.rows())
        out.emplace_back(row.object, row.lastShow);
    return out;
}

// Adds a bare MDI child with the given caption that deletes itself when closed, so a QPointer to
// it shows whether something closed it.
QMdiSubWindow* addChildWindow(QMdiArea* area, const QString& caption)
{
    auto* window = area->addSubWindow(new QWidget);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(caption);
    window->show();
    return window;
}

// Every test starts with one server "Main" pointing at the sandbox server,
// its password in the keyring, no splash pause and no table-activity file.
class TreeNavigationTest : public ::testing::Test
{
protected:
    // Clears everything an earlier test could leave behind, namely the settings file, the activity
    // files and the global options, and only then writes the one server, so every TfrmMain in the
    // test starts from the same state.
    void SetUp() override
    {
        const test::SandboxServer& server = test::sandbox();
        QFile::remove(store::SettingsStore::defaultPath());
        QDir program(store::programFolder());
        for (const QString& name : program.entryList({QStringLiteral("Hide.bin*")}, QDir::Files))
            program.remove(name);
        // Resets the process-wide options, so values loaded by an earlier test don't carry over.
        store::options() = store::Options{};
        store::SettingsStore settings(store::SettingsStore::defaultPath());
        ASSERT_TRUE(settings.writeInt(QStringLiteral("Options"), QStringLiteral("SplashPeriod"), 0));
        test::writeServer(settings, kServerSubkey, QStringLiteral("Main"), server.host, server.port,
                          server.user);
        // A failed write reports the keyring's own error, so a missing keyring can be told apart
        // from a real test failure.
        ASSERT_TRUE(store::passwords().write(kServerKey, server.password))
            << "no keyring: " << store::passwords().lastError().toStdString();
    }

    static void showAndWait(TfrmMain& window)
    {
        window.show();
        // Row positions and mouse events only make sense once the window is actually on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    static QPoint centreOf(TfrmMain& window, const TreeNode* node)
    {
        QTreeView* view = window.treeView();
        const QModelIndex index = window.objectTree().indexOf(node);
        // Scrolls first, because the centre of a row outside the viewport is not a point the mouse
        // can hit.
        view->scrollTo(index);
        return view->visualRect(index).center();
    }

    static void click(TfrmMain& window, const TreeNode* node)
    {
        // No modifiers; the click lands at the row's centre, in viewport coordinates.
        QTest::mouseClick(window.treeView()->viewport(), Qt::LeftButton, {}, centreOf(window, node));
    }

    // Presses once, then double-clicks, as a user's double-click arrives.
    static void doubleClick(TfrmMain& window, const TreeNode* node) { test::doubleClickNode(window, node); }

    // Opens the context menu at `at` in the tree's viewport; `onMenu` sees
    // the open menu (nullptr when none opened) and the menu closes after it.
    static void contextMenuAt(TfrmMain& window, const QPoint& at, const std::function<void(QMenu*)>& onMenu)
    {
        QWidget* viewport = window.treeView()->viewport();
        bool seen = false;
        // Queued before the event is sent: a menu shown modally runs its own event loop, which
        // fires this timer while the menu is open. Closing the menu there lets the send below
        // return.
        QTimer::singleShot(0, [&] {
            seen = true;
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            onMenu(menu);
            if (menu)
                menu->close();
        });
        // The local position is for the viewport, and the global one places the menu.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
        // With no menu open, the check runs here instead.
        if (!seen)
            QCoreApplication::processEvents();
        // Fails if the callback never ran, whether through the menu's loop or the processEvents
        // above.
        ASSERT_TRUE(seen);
    }

    // Lists Main, its database shop and shop's tables by double-clicks.
    static TreeNode* listShopTables(TfrmMain& window)
    {
        // Each double-click lists a node's children before the next child() lookup needs them, so
        // the three steps must run in this order.
        TreeNode* server = child(window.objectTree().root(), QStringLiteral("Main"));
        doubleClick(window, server);
        TreeNode* shop = child(server, QStringLiteral("shop"));
        doubleClick(window, shop);
        TreeNode* tables = child(shop, QStringLiteral("tables"));
        doubleClick(window, tables);
        return tables;
    }

    // A fixture member, so it stays alive for the whole test and collects every prompt the window
    // shows.
    test::ScriptedPrompter prompter;
};

TEST_F(TreeNavigationTest, DoubleClicksListTheServerTheDatabaseAndItsTables)
{
    TfrmMain window;
    showAndWait(window);
    tree::ObjectTree& tree = window.objectTree();
    QTreeView* view = window.treeView();

    TreeNode* server = child(tree.root(), QStringLiteral("Main"));
    // Snapshots are taken before and after the listing, because other programs change the set of
    // databases at the same time.
    const QStringList before = serverDatabases();
    doubleClick(window, server);
    expectDatabasesListed(childTexts(server), before, serverDatabases());
    EXPECT_TRUE(view->isExpanded(tree.indexOf(server)));
    // The double-clicked node also becomes the current one.
    EXPECT_EQ(tree.currentNode(), server);

    TreeNode* shop = child(server, QStringLiteral("shop"));
    doubleClick(window, shop);
    EXPECT_EQ(childTexts(shop), QStringList({"tables", "sql", "reports"}));
    EXPECT_TRUE(view->isExpanded(tree.indexOf(shop)));

    QStringList progressCaptions;
    QList<int> progressMaxima;
    // Records each progress window's caption and bar maximum while it is shown, since the window
    // is gone once the listing finishes.
    test::ShowWatcher<app::TfrmProgress> progress([&](app::TfrmProgress* window) {
        progressCaptions << window->windowTitle();
        progressMaxima << window->progressBar()->maximum();
    });
    const QStringList expectedTables = shopTableTexts();
    TreeNode* tables = child(shop, QStringLiteral("tables"));
    doubleClick(window, tables);
    EXPECT_EQ(childTexts(tables), expectedTables);
    EXPECT_TRUE(view->isExpanded(tree.indexOf(tables)));
    EXPECT_EQ(progressCaptions, QStringList({"Init tables..."}));
    // The bar's maximum equals the number of tables, one step per table.
    EXPECT_EQ(progressMaxima, QList<int>({int(expectedTables.size())}));
    // No progress window is left open after the listing.
    EXPECT_EQ(test::liveTopLevels<app::TfrmProgress>(), 0);

    // Each listed table got its row in the table-activity store.
    QStringList keys;
    for (const auto& [object, when] : activityRows(window.tableActivity()))
        keys << object;
    QStringList expectedKeys;
    // Each key is the root's text, then the server, the database, the tables node and the table
    // name with its count cut off, joined by dots; e.g. "orders  (3)" gives the last part
    // "orders".
    for (const QString& text : expectedTables)
        expectedKeys << QStringLiteral("Ostrel.Main.shop.tables.") +
                            text.left(text.indexOf(QStringLiteral("  (")));
    EXPECT_EQ(keys, expectedKeys);

    // Double-clicking the root does nothing.
    doubleClick(window, tree.root());
    // The current node stays on the tables node.
    EXPECT_EQ(tree.currentNode(), tables);
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(TreeNavigationTest, StatusPanelShowsTheSelectedNodesPath)
{
    TfrmMain window;
    showAndWait(window);
    TreeNode* tables = listShopTables(window);
    TreeNode* shop = tables->parent();
    TreeNode* orders = child(tables, QStringLiteral("orders"));

    // Each node's expected status text: its path below the root joined by dots, with the root
    // showing just its own text.
    const struct
    {
        TreeNode* node;
        QString path;
    } cases[] = {
        {window.objectTree().root(), "Ostrel"},
        {shop->parent(), "Main"},
        {shop, "Main.shop"},
        {tables, "Main.shop.tables"},
        // The count stays; "tables" is left out above a table.
        {orders, "Main.shop." + orders->text()},
        {child(shop, QStringLiteral("sql")), "Main.shop.sql"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Clicking selects the node, and that updates status panel 0.
        click(window, c.node);
        EXPECT_EQ(window.statusPanel(0)->text(), c.path);
    }
}

TEST_F(TreeNavigationTest, ContextMenuOnADatabaseThenExpandAllAndCollapseAll)
{
    TfrmMain window;
    showAndWait(window);
    tree::ObjectTree& tree = window.objectTree();
    QTreeView* view = window.treeView();
    TreeNode* tables = listShopTables(window);
    TreeNode* shop = tables->parent();
    TreeNode* server = shop->parent();
    // Listed so that library gets a tables node whose contents are never opened.
    TreeNode* library = child(server, QStringLiteral("library"));
    doubleClick(window, library);
    TreeNode* libraryTables = child(library, QStringLiteral("tables"));

    // Starts from a known state, with only the root and the server expanded, whatever the earlier
    // double-clicks opened.
    view->collapseAll();
    view->expand(tree.indexOf(tree.root()));
    view->expand(tree.indexOf(server));

    const auto expanded = [&](const TreeNode* node) { return view->isExpanded(tree.indexOf(node)); };
    const std::vector<TreeNode*> belowServer = {server, shop, tables, library};

    QStringList shown;
    contextMenuAt(window, centreOf(window, shop), [&](QMenu* menu) {
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            shown << action->text();
        // The node under the mouse is current and selected while the menu is open.
        EXPECT_EQ(tree.currentNode(), shop);
        EXPECT_EQ(window.statusPanel(0)->text(), "Main.shop");
        for (QAction* action : menu->actions()) {
            // Triggered inside the callback while the menu is still open, as a user's choice would
            // be.
            if (action->text() == QLatin1String("Expand all"))
                action->trigger();
        }
    });
    EXPECT_EQ(shown,
              QStringList({"Disconnect", "Rename database", "Drop database", "Expand all", "Collapse all"}));
    for (const TreeNode* node : belowServer)
        EXPECT_TRUE(expanded(node)) << node->text().toStdString();
    // Nothing was listed: library's tables were never opened.
    EXPECT_EQ(libraryTables->childCount(), 0);
    // InitDone false shows that Expand all did not fetch library's tables.
    EXPECT_FALSE(libraryTables->objectAs<tree::TTablesNode>()->InitDone);
    EXPECT_FALSE(expanded(libraryTables));

    // The window action collapses everything below the root but leaves the root itself expanded.
    window.findChild<QAction*>(QStringLiteral("acCollapseAll"))->trigger();
    for (const TreeNode* node : belowServer)
        EXPECT_FALSE(expanded(node)) << node->text().toStdString();
    EXPECT_TRUE(expanded(tree.root()));

    // Empty space: no menu, and no current node.
    contextMenuAt(window, QPoint(5, view->viewport()->height() - 3),
                  [](QMenu* menu) { EXPECT_EQ(menu, nullptr); });
    EXPECT_EQ(tree.currentNode(), nullptr);
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(TreeNavigationTest, CopyOnATableOffersPasteOnTablesFolders)
{
    // Database names containing a backtick and a semicolon, so copying and pasting only works if
    // identifiers are quoted properly.
    const QString source = QStringLiteral("tq menu`copy");
    const QString target = QStringLiteral("tq menu;paste");
    auto admin = test::connectSandbox();
    // Dropped first, so a leftover from an aborted run can't make the create fail.
    for (const QString& name : {source, target}) {
        admin->execute("drop database if exists " + db::quoteIdentifier(name));
        admin->execute("create database " + db::quoteIdentifier(name));
    }
    admin->execute("create table " + db::qualifiedName(source, "t") + " (id int)");
    admin->execute("insert into " + db::qualifiedName(source, "t") + " values (1), (2)");

    TfrmMain window;
    showAndWait(window);
    TreeNode* server = listShopTables(window)->parent()->parent();
    std::vector<TreeNode*> folders;
    for (const QString& name : {source, target}) {
        TreeNode* database = child(server, name);
        doubleClick(window, database);
        folders.push_back(child(database, QStringLiteral("tables")));
        doubleClick(window, folders.back());
    }
    // Opens the node's context menu, returns the text of every entry, and triggers the entry whose
    // text equals run.
    const auto entries = [&](const TreeNode* node, const QString& run = {}) {
        QStringList shown;
        contextMenuAt(window, centreOf(window, node), [&](QMenu* menu) {
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions()) {
                shown << action->text();
                if (action->text() == run)
                    action->trigger();
            }
        });
        return shown;
    };

    // Before any Copy, the target's tables folder offers no Paste.
    EXPECT_FALSE(entries(folders[1]).contains("Paste"));
    // Copy on the source table t, whose text includes its two rows.
    entries(child(folders[0], QStringLiteral("t  (2)")), QStringLiteral("Copy"));
    const QStringList shown = entries(folders[1], QStringLiteral("Paste"));
    EXPECT_TRUE(shown.contains("Paste") && shown.contains("Paste structure")) << shown.join(", ").toStdString();
    // The paste copied the data as well: both rows are in the target table.
    EXPECT_EQ(admin->select("select count(*) from " + db::qualifiedName(target, "t")).text(0, 0), "2");
    // The target's tables folder now lists the pasted table with its count.
    EXPECT_NE(child(folders[1], QStringLiteral("t  (2)")), nullptr);
    EXPECT_TRUE(prompter.prompts().empty());
    for (const QString& name : {source, target})
        admin->executeQuiet("drop database if exists " + db::quoteIdentifier(name));
}

TEST_F(TreeNavigationTest, PickModesSetTheCursorAndAClickCompletesThePick)
{
    // The file name joins the server, the database, sql and the entry name, and the test expects
    // shop's sql node to list it as daily.
    const QString sqlFolder = store::programFolder() + QStringLiteral("SQLsave/");
    QDir().mkpath(sqlFolder);
    QFile file(sqlFolder + QStringLiteral("Main.shop.sql.daily.sql"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("select 1;\n");
    file.close();

    TfrmMain window;
    showAndWait(window);
    tree::TreeNavigator& navigator = window.navigator();
    QWidget* viewport = window.treeView()->viewport();
    TreeNode* tables = listShopTables(window);
    TreeNode* shop = tables->parent();
    TreeNode* orders = child(tables, QStringLiteral("orders"));
    TreeNode* daily = child(child(shop, QStringLiteral("sql")), QStringLiteral("daily"));
    const QPoint emptySpace(5, viewport->height() - 3);
    // Guards the empty-space steps: if this point hit a row, those steps would be testing a node
    // instead.
    ASSERT_FALSE(window.treeView()->indexAt(emptySpace).isValid());

    enum class Mode
    {
        None,
        Table,
        Sql
    };
    const struct
    {
        const char* step;
        Mode mode;
        TreeNode* over; // nullptr: empty space
        Qt::CursorShape cursor;
    } steps[] = {
        {"table pick over a table", Mode::Table, orders, Qt::PointingHandCursor},
        {"table pick over empty space keeps it", Mode::Table, nullptr, Qt::PointingHandCursor},
        {"table pick over a database", Mode::Table, shop, Qt::ArrowCursor},
        {"table pick over the root", Mode::Table, window.objectTree().root(), Qt::ArrowCursor},
        {"table pick over a tables folder", Mode::Table, tables, Qt::PointingHandCursor},
        {"sql pick over a table", Mode::Sql, orders, Qt::ArrowCursor},
        {"sql pick over a saved SQL", Mode::Sql, daily, Qt::PointingHandCursor},
        {"no pick leaves the cursor as it is", Mode::None, orders, Qt::PointingHandCursor},
    };
    // The steps run in order and the cursor carries over, so the empty-space and no-pick steps
    // expect whatever cursor the step before left.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        navigator.PickTableMode = s.mode == Mode::Table;
        navigator.PickSqlMode = s.mode == Mode::Sql;
        QTest::mouseMove(viewport, s.over ? centreOf(window, s.over) : emptySpace);
        EXPECT_EQ(viewport->cursor().shape(), s.cursor);
    }

    // Leaving the tree restores the arrow; the pick mode stays.
    navigator.PickTableMode = true;
    // Sent directly, as the viewport would get it when the mouse leaves.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(viewport, &leave);
    EXPECT_EQ(viewport->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(navigator.PickTableMode);

    // The next click on the tree completes the pick with the node clicked.
    std::vector<std::pair<TreeNode*, TreeNode*>> compared;
    // Replaces the compare action with a recorder, so completing the pick only logs the two nodes.
    navigator.hooks().compareTables = [&](TreeNode* first, TreeNode* second) {
        compared.emplace_back(first, second);
    };
    // Set directly, as if a first table had already been picked.
    navigator.PickFirstNode = orders;
    // Moved over tables first, so the click arrives as a user's would, with the pointer already
    // there.
    QTest::mouseMove(viewport, centreOf(window, tables));
    click(window, tables);
    EXPECT_FALSE(navigator.PickTableMode);
    EXPECT_EQ(viewport->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(compared, (std::vector<std::pair<TreeNode*, TreeNode*>>{{orders, tables}}));

    // A click elsewhere ends the pick silently.
    navigator.PickTableMode = true;
    // shop is not a node the table pick accepts, so the pick ends without a compare.
    click(window, shop);
    EXPECT_FALSE(navigator.PickTableMode);
    EXPECT_EQ(compared.size(), 1u);
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(TreeNavigationTest, TableActivityIsSavedAtExitAndReadAtTheNextStart)
{
    std::vector<std::pair<QString, QDateTime>> saved;
    // A table's key, given a last-shown time two days ago so that the next start leaves that table
    // out of the listing.
    const QString staleKey = QStringLiteral("Ostrel.Main.shop.tables.visit_log");
    {
        TfrmMain window;
        showAndWait(window);
        // The store is not open until something has been listed.
        EXPECT_FALSE(window.tableActivity().isOpen());
        listShopTables(window);
        // As if visit_log had been listed first two days ago.
        window.tableActivity().touch(staleKey, QDateTime::currentDateTime().addDays(-2));
        saved = activityRows(window.tableActivity());
        ASSERT_FALSE(saved.empty());
        // Closing the window saves the activity file, which must then exist.
        EXPECT_TRUE(window.close());
    }
    ASSERT_TRUE(QFile::exists(hideBinPath()));

    TfrmMain window;
    showAndWait(window);
    EXPECT_TRUE(window.tableActivity().isOpen());
    // The second start reads the file back with the same rows and times, before anything is
    // listed.
    EXPECT_EQ(activityRows(window.tableActivity()), saved);

    // The stale table is left out of the listing, behind "show all".
    TreeNode* tables = listShopTables(window);
    QStringList expected = shopTableTexts();
    // The stale table drops out, and a "show all" entry closes the listing.
    expected.removeIf([](const QString& text) { return text.startsWith(QStringLiteral("visit_log  (")); });
    expected << QStringLiteral("show all");
    EXPECT_EQ(childTexts(tables), expected);
    // Listing again changes no row, not even the stale table's time.
    EXPECT_EQ(activityRows(window.tableActivity()), saved);
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(TreeNavigationTest, DamagedActivityFileIsKeptAsideWithOneMessage)
{
    // Given an explicit length, because the bytes are not plain text.
    const QByteArray garbage("\x07not a table at all\xff\xfe", 21);
    {
        QFile file(hideBinPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }

    // Constructed but not shown: the damaged file is found during construction, and holding it in
    // a unique_ptr lets the test destroy the window at a chosen point.
    auto window = std::make_unique<TfrmMain>();
    const QString kept = window->tableActivity().damagedPath();
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(
        prompter.prompts(),
        std::vector<Prompt>(
            {{Kind::Warning, "The table activity file was damaged and has been kept as " +
                                 QDir::toNativeSeparators(kept) + ". Tables start as recently used."}}));
    QFile keptFile(kept);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), garbage);
    // The damaged file was moved away, not left at the activity path.
    EXPECT_FALSE(QFile::exists(hideBinPath()));
    // Start-up went on: the server list is there.
    EXPECT_EQ(childTexts(window->objectTree().root()), QStringList({"Main"}));

    // A listing opens the store again; closing writes a sound file and
    // leaves the damaged one where it was kept.
    showAndWait(*window);
    listShopTables(*window);
    EXPECT_TRUE(window->close());
    // Destroyed before the file is read back below.
    window.reset();
    store::TableActivity reread;
    EXPECT_EQ(reread.load(hideBinPath()), store::TableActivity::LoadResult::Loaded);
    EXPECT_FALSE(reread.rows().empty());
    EXPECT_TRUE(QFile::exists(kept));
    // Still only the one warning from start-up.
    EXPECT_EQ(prompter.prompts().size(), 1u);
}

TEST_F(TreeNavigationTest, DeletingATableNodeClosesTheWindowThatShowsIt)
{
    TfrmMain window;
    showAndWait(window);
    QMdiArea* area = window.mdiArea();
    TreeNode* tables = listShopTables(window);

    TreeNode* orders = child(tables, QStringLiteral("orders"));
    auto* ordersObject = orders->objectAs<tree::TTableNode>();
    ASSERT_EQ(ordersObject->TreePath, "Main.shop.orders");
    // Marked as shown, so deleting the node looks for its window; customers stays unmarked.
    ordersObject->TableShown = true;
    // Windows that carry its caption (a saved SQL of the same name) come
    // before the one that shows it.
    QPointer<QMdiSubWindow> first = addChildWindow(area, QStringLiteral("Main.shop.orders"));
    QPointer<QMdiSubWindow> otherCase = addChildWindow(area, QStringLiteral("main.shop.orders"));
    QPointer<QMdiSubWindow> shown = addChildWindow(area, QStringLiteral("Main.shop.orders"));
    // Only this window is registered to the node, as a table window; the other windows merely
    // share its caption.
    window.objectTree().windows().add(shown, orders, tree::WindowKind::Table);
    // A table whose window is not open closes nothing, even a window that
    // happens to carry its caption.
    TreeNode* customers = child(tables, QStringLiteral("customers"));
    ASSERT_FALSE(customers->objectAs<tree::TTableNode>()->TableShown);
    QPointer<QMdiSubWindow> unrelated = addChildWindow(area, QStringLiteral("Main.shop.customers"));

    window.objectTree().deleteNode(orders);
    window.objectTree().deleteNode(customers);
    // Subwindows with WA_DeleteOnClose are deleted later, so pending deletions are run before the
    // pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Only the registered window closed; a matching caption, in any case, is not enough.
    EXPECT_TRUE(shown.isNull());
    EXPECT_FALSE(first.isNull());
    EXPECT_FALSE(otherCase.isNull());
    EXPECT_FALSE(unrelated.isNull());
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(TreeNavigationTest, ChangedServerPropertiesListTheDatabasesAgain)
{
    TfrmMain window;
    showAndWait(window);
    tree::ObjectTree& tree = window.objectTree();
    TreeNode* server = child(tree.root(), QStringLiteral("Main"));
    doubleClick(window, server);
    ASSERT_TRUE(childTexts(server).contains(QStringLiteral("shop")));

    // When the edit dialog appears, the callback renames the server and accepts, so no user input
    // is needed.
    test::whenShown<dialogs::TfrmAddServer>([](dialogs::TfrmAddServer* dialog) {
        dialog->edName()->setText(QStringLiteral("Primary"));
        dialog->accept();
    });
    // Made current before the edit action is triggered.
    tree.setCurrentNode(server);
    const QStringList before = serverDatabases();
    window.findChild<QAction*>(QStringLiteral("acEditServer"))->trigger();

    expectDatabasesListed(childTexts(server), before, serverDatabases());
    // After the edit, the server's databases were listed again, and InitDone is set.
    EXPECT_TRUE(server->objectAs<tree::TServerNode>()->InitDone);
    EXPECT_TRUE(prompter.prompts().empty());
}

} // namespace
