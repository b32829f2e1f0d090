// The table data window in the real main window: opened by a double-click on
// a table node, with its node image, Window-menu entry, RecNum and activity
// row; "Reload table" on the tree; closing. Needs the sandbox server and a
// keyring (the server's password is kept there).
#include "app/context_menu.h"
#include "app/main_window.h"
#include "app/window_menu.h"
#include "app/window_test_support.h"
#include "store/password_store.h"
#include "store/settings_store.h"
#include "support/tree_child.h"
#include "table_test_support.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTreeView>

namespace {

using app::TfrmMain;
using tabletest::qualified;
using tree::TreeNode;

const QString kServerSubkey = QStringLiteral("57321");

using test::child;

class MainWindowTables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile::remove(store::programFolder() + QStringLiteral("Hide.bin"));
        test::startWithSandboxServer(kServerSubkey);
        if (HasFatalFailure())
            return;
        tabletest::copySampleTables({"visit_log"});
    }

    static void doubleClick(TfrmMain& window, const TreeNode* node) { test::doubleClickNode(window, node); }

    test::ScriptedPrompter prompter;
};

TEST_F(MainWindowTables, OpenReloadTableAndClose)
{
    TfrmMain window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TreeNode* server = child(window.objectTree().root(), "Main");
    doubleClick(window, server);
    TreeNode* database = child(server, tabletest::databaseName());
    doubleClick(window, database);
    TreeNode* tables = child(database, "tables");
    doubleClick(window, tables);
    TreeNode* node = child(tables, "visit_log");
    ASSERT_NE(node, nullptr);
    auto* table = node->objectAs<tree::TTableNode>();
    const QString caption = "Main." + tabletest::databaseName() + ".visit_log";
    ASSERT_EQ(table->TreePath, caption);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    doubleClick(window, node);
    QMdiSubWindow* sub = test::windowCaptioned(window, caption);
    ASSERT_NE(sub, nullptr);
    auto* frm = qobject_cast<tables::TfrmTable*>(sub->widget());
    ASSERT_NE(frm, nullptr);
    EXPECT_EQ(frm->statusText(), "4");
    EXPECT_TRUE(table->TableShown);
    EXPECT_EQ(table->RecNum, 4);
    EXPECT_EQ(window.objectTree().indexOf(node).data(tree::ObjectTree::ImageRole).toInt(), 7);
    QStringList entries;
    for (QAction* entry : window.windowMenu().entries())
        entries << app::WindowMenu::captionOf(entry);
    EXPECT_EQ(entries, QStringList{caption});
    const std::optional<QDateTime> visited =
        window.tableActivity().lastShow("Ostrel.Main." + tabletest::databaseName() + ".tables.visit_log");
    ASSERT_TRUE(visited.has_value());
    EXPECT_GE(*visited, before);

    // A second double-click brings the same window back.
    doubleClick(window, node);
    EXPECT_EQ(window.mdiArea()->subWindowList().size(), 1);

    // "New SQL": an editor captioned like the table window, without a Window-menu entry.
    ASSERT_TRUE(frm->acNewSQL->isEnabled());
    frm->acNewSQL->trigger();
    const QList<QMdiSubWindow*> windows = window.mdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[1]->windowTitle(), caption);
    EXPECT_EQ(qobject_cast<tables::TfrmTable*>(windows[1]->widget()), nullptr);
    EXPECT_EQ(window.windowMenu().entries().size(), 1);
    windows[1]->close();

    // "Reload table" counts again into the node text only.
    tabletest::otherClient().execute("insert into " + qualified("visit_log") +
                                     " values ('2024-05-01 12:00:00', '/later', NULL)");
    window.objectTree().setCurrentNode(node);
    QAction* reloadTable = window.contextMenu().action(QLatin1StringView("acReloadTable"));
    ASSERT_NE(reloadTable, nullptr);
    EXPECT_EQ(reloadTable->text(), "Reload table");
    reloadTable->trigger();
    EXPECT_EQ(node->text(), "visit_log  (5)");
    EXPECT_EQ(table->RecNum, 4);
    EXPECT_EQ(frm->model()->rowCount(), 4);

    // Its own Reload reads the new row; closing clears the node's state.
    frm->acReload->trigger();
    EXPECT_EQ(frm->model()->rowCount(), 5);
    EXPECT_EQ(table->RecNum, 5);
    EXPECT_TRUE(sub->close());
    EXPECT_FALSE(table->TableShown);
    EXPECT_EQ(window.objectTree().indexOf(node).data(tree::ObjectTree::ImageRole).toInt(), 2);
    EXPECT_TRUE(window.windowMenu().entries().isEmpty());
    EXPECT_TRUE(prompter.prompts().empty());
}

} // namespace
