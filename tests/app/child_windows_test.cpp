// Child windows in the real main window against the sandbox server: a table
// window and a saved-SQL editor that share one caption are told apart by the
// node each shows, and Exit closes every child window through its own close
// before any connection goes. Needs the sandbox server and a keyring (the
// server's password is kept there).
#include "app/context_menu.h"
#include "app/main_window.h"
#include "app/window_menu.h"
#include "db/connection.h"
#include "db/quoting.h"
#include "grid/result_model.h"
#include "sql/saved_sql.h"
#include "sql/sql_editor.h"
#include "sql/sql_window.h"
#include "store/options.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"
#include "support/tree_child.h"
#include "tables/table_grid.h"
#include "tables/table_window.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "window_test_support.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using app::TfrmMain;
using test::Kind;
using test::Prompt;
using tree::TreeNode;

// Other test programs share the keyring and the server: this one keeps a
// subkey and a database of its own.
const QString kServerSubkey = QStringLiteral("57391");
const QString kDatabase = QStringLiteral("child_windows_db");
// The caption of both the table window and the saved-SQL window.
const QString kDaily = QStringLiteral("Main.child_windows_db.daily");

QString programFile(const QString& name)
{
    return store::programFolder() + name;
}

using test::child;

// A server "Main" on the sandbox whose database holds the table daily (two
// rows) and the saved SQL daily.
class ChildWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::startWithSandboxServer(kServerSubkey);
        if (HasFatalFailure())
            return;
        // Every table counts as used recently: no table is hidden.
        QFile::remove(programFile("Hide.bin"));
        admin_ = test::connectSandbox();
        admin_->execute("drop database if exists " + db::quoteIdentifier(kDatabase));
        admin_->execute("create database " + db::quoteIdentifier(kDatabase));
        createTable();
        const QString sqlFolder = programFile("SQLsave/");
        QDir().mkpath(sqlFolder);
        ASSERT_TRUE(sql::WriteSqlFile(sqlFolder + "Main." + kDatabase + ".sql.daily.sql", {"select 1;"}));
    }

    void createTable()
    {
        admin_->execute("drop table if exists " + table());
        admin_->execute("create table " + table() + " (id int primary key, name varchar(10) not null)");
        admin_->execute("insert into " + table() + " values (1, 'one'), (2, 'two')");
    }

    static QString table() { return db::qualifiedName(kDatabase, QStringLiteral("daily")); }

    QString nameOfRow1()
    {
        return admin_->select("select name from " + table() + " where id = 1").text(0, 0);
    }

    static void show(TfrmMain& window)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Double-clicks down to the database and lists its tables.
    static TreeNode* openDatabase(TfrmMain& window)
    {
        TreeNode* server = child(window.objectTree().root(), "Main");
        test::doubleClickNode(window, server);
        TreeNode* database = child(server, kDatabase);
        test::doubleClickNode(window, database);
        test::doubleClickNode(window, child(database, "tables"));
        return database;
    }

    // The frame of the window that shows `node`, opened by a double-click.
    static QMdiSubWindow* open(TfrmMain& window, TreeNode* node)
    {
        test::doubleClickNode(window, node);
        return qobject_cast<QMdiSubWindow*>(window.objectTree().windows().find(node));
    }

    static void triggerTreeCommand(TfrmMain& window, TreeNode* node, const char* name)
    {
        window.objectTree().setCurrentNode(node);
        QAction* action = window.contextMenu().action(QLatin1StringView(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }

    static void exitProgram(TfrmMain& window)
    {
        auto* acExitApp = window.findChild<QAction*>(QStringLiteral("acExitApp"));
        ASSERT_NE(acExitApp, nullptr);
        acExitApp->trigger();
    }

    test::ScriptedPrompter prompter;
    std::unique_ptr<db::Connection> admin_;
};

TEST_F(ChildWindowsTest, DeletingATableNodeClosesItsWindowNotTheSqlWindowOfTheSameCaption)
{
    const struct
    {
        const char* name;
        std::function<void(TfrmMain&, TreeNode* tableNode)> deleteNode;
    } cases[] = {
        {"Drop table",
         [](TfrmMain& window, TreeNode* tableNode) { triggerTreeCommand(window, tableNode, "acDropTable"); }},
        {"Refresh tables after the table went on the server",
         [this](TfrmMain& window, TreeNode* tableNode) {
             admin_->execute("drop table " + table());
             triggerTreeCommand(window, tableNode->parent(), "acRefreshTables");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        createTable();
        prompter.clear();
        TfrmMain window;
        show(window);
        TreeNode* database = openDatabase(window);
        TreeNode* sqlNode = child(child(database, "sql"), "daily");
        TreeNode* tableNode = child(child(database, "tables"), "daily");
        ASSERT_TRUE(sqlNode && tableNode);

        // The editor opens first, so it is also the first window captioned kDaily.
        QPointer<QMdiSubWindow> sqlFrame = open(window, sqlNode);
        ASSERT_NE(sqlFrame, nullptr);
        auto* editor = qobject_cast<sql::TfrmSql*>(sqlFrame->widget())->editor();
        editor->setLines({"select name", "from daily;"});
        QPointer<QMdiSubWindow> tableFrame = open(window, tableNode);
        ASSERT_NE(tableFrame, nullptr);
        ASSERT_EQ(sqlFrame->windowTitle(), kDaily);
        ASSERT_EQ(tableFrame->windowTitle(), kDaily);
        ASSERT_EQ(window.windowMenu().entries().size(), 2);

        c.deleteNode(window, tableNode);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_TRUE(tableFrame.isNull());
        ASSERT_FALSE(sqlFrame.isNull());
        EXPECT_EQ(window.mdiArea()->subWindowList(), QList<QMdiSubWindow*>{sqlFrame.data()});
        EXPECT_EQ(editor->lines(), QStringList({"select name", "from daily;"}));
        EXPECT_TRUE(sqlNode->objectAs<tree::TSQLNode>()->SQLShown);
        const QList<QAction*> entries = window.windowMenu().entries();
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(app::WindowMenu::captionOf(entries[0]), kDaily);
        EXPECT_EQ(window.windowMenu().windowOf(entries[0]), sqlFrame.data());
        EXPECT_TRUE(prompter.prompts().empty());
    }
}

TEST_F(ChildWindowsTest, ExitWritesAPendingRowEditOrStaysOpenWithTheServersMessage)
{
    const struct
    {
        const char* name;
        const char* field; // the field of row 1 the user changed and left unwritten
        const char* value;
        bool exits;
        QString nameOnServer; // row 1's name afterwards
        std::vector<Prompt> prompts;
    } cases[] = {
        {"written", "name", "uno", true, "uno", {}},
        {"rejected", "id", "2", false, "one", {{Kind::Error, "Duplicate entry '2' for key 'PRIMARY'"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        createTable();
        QFile::remove(programFile("Hide.bin"));
        prompter.clear();
        TfrmMain window;
        show(window);
        TreeNode* database = openDatabase(window);
        QMdiSubWindow* frame = open(window, child(child(database, "tables"), "daily"));
        ASSERT_NE(frame, nullptr);
        auto* table = qobject_cast<tables::TfrmTable*>(frame->widget());
        table->acEditEnable->trigger();
        ASSERT_TRUE(table->isEditing());
        grid::ResultModel* model = table->model();
        const QModelIndex cell = model->index(0, model->result().fieldIndex(QString::fromUtf8(c.field)));
        table->grid()->setCurrentIndex(cell);
        ASSERT_TRUE(model->setData(cell, QString::fromUtf8(c.value)));
        ASSERT_TRUE(model->hasPendingEdits());

        exitProgram(window);

        EXPECT_EQ(nameOfRow1(), c.nameOnServer);
        EXPECT_EQ(prompter.prompts(), c.prompts);
        EXPECT_EQ(window.isVisible(), !c.exits);
        // Refused: the window keeps the edit, the connection stays open and
        // the table-activity file is not written yet.
        const bool connected = database->objectAs<tree::TDatabaseNode>()->Database()->isOpen();
        EXPECT_EQ(connected, !c.exits);
        EXPECT_EQ(QFile::exists(programFile("Hide.bin")), c.exits);
        if (!c.exits) {
            EXPECT_EQ(window.mdiArea()->subWindowList(), QList<QMdiSubWindow*>{frame});
            EXPECT_TRUE(model->hasPendingEdits());
        }
    }
}

} // namespace
