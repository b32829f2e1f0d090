// SQL windows in the real main window: "New SQL" on the "sql" folder's
// context menu, a saved SQL opened by double-clicks with its Window-menu
// entry and node image, its run echoed to the history pane, and closing.
// Needs the sandbox server and a keyring (the server's password is kept there).
#include "app/context_menu.h"
#include "app/history_pane.h"
#include "app/main_window.h"
#include "app/window_menu.h"
#include "app/window_test_support.h"
#include "sql/saved_sql.h"
#include "sql/sql_editor.h"
#include "sql/sql_window.h"
#include "store/options.h"
#include "store/password_store.h"
#include "store/settings_store.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"
#include "support/tree_child.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTreeView>

namespace {

using app::TfrmMain;
using tree::TreeNode;

const QString kServerSubkey = QStringLiteral("57341");

using test::child;

QStringList captions(const QList<QAction*>& actions)
{
    QStringList out;
    for (const QAction* action : actions) {
        if (!action->isSeparator())
            out << action->text();
    }
    return out;
}

sql::TfrmSql* sqlWindow(TfrmMain& window, const QString& caption)
{
    for (QMdiSubWindow* frame : window.mdiArea()->subWindowList()) {
        if (frame->windowTitle() == caption)
            return qobject_cast<sql::TfrmSql*>(frame->widget());
    }
    return nullptr;
}

class MainWindowSql : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::startWithSandboxServer(kServerSubkey);
        if (HasFatalFailure())
            return;
        // The default SQL folder, which start-up writes into the settings.
        const QString folder = store::programFolder() + QStringLiteral("SQLsave/");
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        ASSERT_TRUE(
            sql::WriteSqlFile(folder + "Main.shop.sql.daily.sql", {"select count(*) as n", "from orders;"}));
    }

    static void doubleClick(TfrmMain& window, const TreeNode* node) { test::doubleClickNode(window, node); }

    test::ScriptedPrompter prompter;
};

TEST_F(MainWindowSql, NewSqlAndSavedSqlWindowsInTheMainWindow)
{
    TfrmMain window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TreeNode* server = child(window.objectTree().root(), "Main");
    doubleClick(window, server);
    TreeNode* shop = child(server, "shop");
    doubleClick(window, shop);
    TreeNode* sqls = child(shop, "sql");
    TreeNode* daily = child(sqls, "daily");
    ASSERT_NE(daily, nullptr);

    // "New SQL" shows on the "sql" folder and opens a window captioned "SQL"
    // without a Window-menu entry.
    QMenu menu;
    window.contextMenu().fill(menu, app::ContextMenu::Target::SqlFolder, false);
    EXPECT_TRUE(captions(menu.actions()).contains("New SQL"));
    window.objectTree().setCurrentNode(sqls);
    window.contextMenu().action(QLatin1StringView("acNewSql"))->trigger();
    sql::TfrmSql* fresh = sqlWindow(window, "SQL");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->DatabaseName(), "shop");
    EXPECT_TRUE(window.windowMenu().entries().isEmpty());

    // A saved SQL: one window however often it is double-clicked.
    doubleClick(window, daily);
    doubleClick(window, daily);
    sql::TfrmSql* saved = sqlWindow(window, "Main.shop.daily");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(window.mdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(saved->editor()->lines(), QStringList({"select count(*) as n", "from orders;"}));
    ASSERT_EQ(window.windowMenu().entries().size(), 1);
    EXPECT_EQ(app::WindowMenu::captionOf(window.windowMenu().entries().first()), "Main.shop.daily");
    EXPECT_EQ(daily->imageIndex(), 11);

    // Its run is echoed to the history pane.
    saved->findChild<QAction*>("acExecuteSql")->trigger();
    const QString history = window.historyPane()->toPlainText();
    EXPECT_TRUE(history.contains(
        "##########\nMain.shop.daily\n \nselect count(*) as n from orders\nRR: 1\n----------"))
        << history.toStdString();
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('|').toStdString();

    // Closing clears the node's open state and the Window-menu entry.
    test::windowCaptioned(window, "Main.shop.daily")->close();
    EXPECT_FALSE(daily->objectAs<tree::TSQLNode>()->SQLShown);
    EXPECT_EQ(daily->imageIndex(), 4);
    EXPECT_TRUE(window.windowMenu().entries().isEmpty());
}

TEST_F(MainWindowSql, NewWindowsStayInsideTheWindowArea)
{
    TfrmMain window;
    window.resize(1280, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TreeNode* server = child(window.objectTree().root(), "Main");
    doubleClick(window, server);
    TreeNode* shop = child(server, "shop");
    doubleClick(window, shop);
    window.objectTree().setCurrentNode(child(shop, "sql"));

    // The area places each new window where it overlaps the others least,
    // which may be partly beyond its right or bottom edge; none may hang
    // over them.
    const QRect room = window.mdiArea()->viewport()->rect();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        window.contextMenu().action(QLatin1StringView("acNewSql"))->trigger();
        QMdiSubWindow* frame = window.mdiArea()->subWindowList().last();
        EXPECT_TRUE(room.contains(frame->geometry()))
            << frame->geometry().x() << "," << frame->geometry().y() << " " << frame->width() << "x"
            << frame->height() << " in " << room.width() << "x" << room.height();
        frame->resize(room.width() / 3, room.height() / 3);
        frame->move(room.width() / 4 + 40 * i, room.height() / 4 + 30 * i);
    }
}

TEST_F(MainWindowSql, DeleteSqlClosesItsWindowAndKeepsTheFileAside)
{
    TfrmMain window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TreeNode* server = child(window.objectTree().root(), "Main");
    doubleClick(window, server);
    TreeNode* shop = child(server, "shop");
    doubleClick(window, shop);
    TreeNode* sqls = child(shop, "sql");
    TreeNode* daily = child(sqls, "daily");
    ASSERT_NE(daily, nullptr);
    doubleClick(window, daily);
    ASSERT_NE(sqlWindow(window, "Main.shop.daily"), nullptr);

    window.objectTree().setCurrentNode(daily);
    window.contextMenu().action(QLatin1StringView("acDeleteSql"))->trigger();
    const QString folder = store::programFolder() + QStringLiteral("SQLsave/");
    EXPECT_FALSE(QFile::exists(folder + "Main.shop.sql.daily.sql"));
    EXPECT_TRUE(QFile::exists(folder + "Main.shop.sql.daily.sql.deleted"));
    for (int i = 0; i < sqls->childCount(); ++i)
        EXPECT_NE(sqls->child(i)->text(), "daily");
    EXPECT_EQ(sqlWindow(window, "Main.shop.daily"), nullptr);
    EXPECT_TRUE(window.windowMenu().entries().isEmpty());
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('|').toStdString();
}

} // namespace
