// One database and its tables named with a backtick, a single quote, a blank
// and a semicolon, taken through every tree command that names them: each
// command does exactly what it says to exactly those objects.
#include "admin/database_commands.h"
#include "admin/table_commands.h"
#include "admin_tree.h"
#include "db/connection.h"
#include "grid/result_model.h"
#include "store/options.h"
#include "store/table_activity.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"
#include "tables/table_window.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest show QString values in failed expectations as quoted text instead of raw bytes.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using test::childWithText;
using test::quoted;
using tree::TreeNode;

// Holds a backtick, a single quote, a blank and a semicolon, so every statement built from it must
// quote it.
const QString kDatabase = QStringLiteral("tq `evil'; db");
// Differs from kDatabase only by a trailing "2", so kDatabase is a prefix of it and both match the
// filter in databases().
const QString kRenamedDatabase = QStringLiteral("tq `evil'; db2");
// Same hostile characters as kDatabase; the renamed form changes only the last letter, so both
// stay equally hard to quote.
const QString kTable = QStringLiteral("t`x'; y");
const QString kRenamedTable = QStringLiteral("t`x'; z");

class HostileNamesTest : public ::testing::Test, protected test::TreeWithWindows
{
protected:
    void SetUp() override
    {
        // The whole options block is copied here and written back in TearDown, so the changes on
        // the next lines last only for this test.
        saved_ = store::options();
        store::options().HideInactive = 0;
        store::options().Idiotic = 0;
        admin = test::connectSandbox();
        // Drops both names in case an earlier run stopped before its TearDown, so the create step
        // starts from nothing.
        for (const QString& name : {kDatabase, kRenamedDatabase})
            admin->execute("drop database if exists " + quoted(name));
        server = test::addSandboxServer(tree);
        // Expands the server node so its databases appear as children that childWithText can find.
        nav.DoubleClick(server);
    }

    void TearDown() override
    {
        // Closes the check window before the databases it shows are dropped.
        area.closeAllSubWindows();
        // Runs even when the test stopped early, so either name may or may not exist here.
        for (const QString& name : {kDatabase, kRenamedDatabase})
            admin->executeQuiet("drop database if exists " + quoted(name));
        store::options() = saved_;
    }

    QStringList column(const QString& sql)
    {
        QStringList values;
        // Collects the first field of every row; the helpers below use it for "show" output and
        // single counts.
        const db::ResultSet rows = admin->select(sql);
        for (qsizetype r = 0; r < rows.rowCount(); ++r)
            values << rows.text(r, 0);
        return values;
    }

    static QStringList sorted(QStringList names)
    {
        names.sort();
        return names;
    }
    // The databases this test's names could make, whole or cut at a quote,
    // sorted; other tests create and drop their own meanwhile.
    QStringList databases()
    {
        QStringList names;
        for (const QString& name : column("show databases")) {
            // Keeps names from this test: whole ones, ones cut after the backtick (prefix "tq
            // `evil"), and any prefix of kRenamedDatabase, such as "tq " if a statement was cut at
            // the backtick.
            if (name.startsWith("tq `evil") || kRenamedDatabase.startsWith(name))
                names << name;
        }
        return sorted(names);
    }
    QStringList tablesOf(const QString& database) { return column("show tables from " + quoted(database)); }
    QString rowsOf(const QString& database, const QString& table)
    {
        // QStringList::value(0) returns an empty string when the query gives no rows.
        return column("select count(*) from " + quoted(database) + '.' + quoted(table)).value(0);
    }

    // The "tables" folder of `database`, listed.
    TreeNode* tablesFolder(const QString& database)
    {
        TreeNode* node = childWithText(server, database);
        if (!node)
            return nullptr;
        // Expands the database node so its "tables" folder exists.
        nav.DoubleClick(node);
        TreeNode* folder = childWithText(node, "tables");
        if (folder) {
            // Clearing InitDone before ListTables makes the folder list the server's tables again,
            // so renames and pastes show up.
            folder->objectAs<tree::TTablesNode>()->InitDone = false;
            nav.ListTables(folder);
        }
        return folder;
    }

    test::ScriptedPrompter prompter;
    admin::TableCommands tableCommands{tree, nav, services};
    admin::DatabaseCommands databaseCommands{tree, nav, scratch};
    std::unique_ptr<db::Connection> admin;
    TreeNode* server = nullptr;

private:
    store::Options saved_;
};

TEST_F(HostileNamesTest, CreateRenameCopyCheckAndDropDoExactlyThat)
{
    // Taken first so later checks compare against whatever other databases exist, not against a
    // fixed list.
    const QStringList others = databases();

    // Create.
    tree.setCurrentNode(server);
    // The scripted answer is the name the create command asks for.
    prompter.answerText(kDatabase);
    databaseCommands.acCreateDatabaseExecute();
    ASSERT_EQ(databases(), sorted(QStringList(others) << kDatabase));
    // The table is made through the admin connection, not the tree, so only the commands under
    // test touch it through the tree.
    admin->execute("create table " + quoted(kDatabase) + '.' + quoted(kTable) + " (id int primary key)");
    admin->execute("insert into " + quoted(kDatabase) + '.' + quoted(kTable) + " values (1), (2)");

    // Rename the table.
    TreeNode* folder = tablesFolder(kDatabase);
    ASSERT_NE(folder, nullptr);
    tree.setCurrentNode(test::tableNodeNamed(folder, kTable));
    prompter.answerText(kRenamedTable);
    tableCommands.acRenameTableExecute();
    EXPECT_EQ(tablesOf(kDatabase), QStringList{kRenamedTable});
    // The tree node is renamed too, not just the server table.
    EXPECT_EQ(test::tableNodeNames(folder), QStringList{kRenamedTable});

    // Copy it into its own database: No to the question gives the next free name.
    tree.setCurrentNode(test::tableNodeNamed(folder, kRenamedTable));
    tableCommands.acCopyExecute();
    tree.setCurrentNode(folder);
    // With No, the paste picks a free name: kRenamedTable "t`x'; z" becomes "t`x'; z_1".
    prompter.answerNo();
    tableCommands.acPasteExecute();
    EXPECT_EQ(tablesOf(kDatabase), (QStringList{kRenamedTable, kRenamedTable + "_1"}));
    // Both inserted rows, ids 1 and 2, were copied.
    EXPECT_EQ(rowsOf(kDatabase, kRenamedTable + "_1"), "2");

    // Check both.
    tree.setCurrentNode(folder);
    tableCommands.acCheckTablesExecute();
    ASSERT_FALSE(area.subWindowList().isEmpty());
    // The check window is taken as the last sub-window opened in the area.
    auto* check = qobject_cast<tables::TfrmTable*>(area.subWindowList().last()->widget());
    ASSERT_NE(check, nullptr);
    const grid::ResultModel* model = check->model();
    ASSERT_EQ(model->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        // Column 0 is "database.table" with the raw names; row 0 is the renamed table and row 1
        // its "_1" copy, and column 3 holds each check status.
        EXPECT_EQ(model->cellText(row, 0), kDatabase + '.' + (row == 0 ? kRenamedTable : kRenamedTable + "_1"));
        EXPECT_EQ(model->cellText(row, 3), "OK");
    }

    // Rename the database: both tables move, the old one goes.
    tree.setCurrentNode(childWithText(server, kDatabase));
    prompter.answerText(kRenamedDatabase);
    databaseCommands.acRenameDatabaseExecute();
    EXPECT_EQ(tablesOf(kRenamedDatabase), (QStringList{kRenamedTable, kRenamedTable + "_1"}));
    EXPECT_EQ(databases(), sorted(QStringList(others) << kRenamedDatabase));

    // Drop one table, then the database.
    folder = tablesFolder(kRenamedDatabase);
    ASSERT_NE(folder, nullptr);
    tree.setCurrentNode(test::tableNodeNamed(folder, kRenamedTable + "_1"));
    tableCommands.acDropTableExecute();
    EXPECT_EQ(tablesOf(kRenamedDatabase), QStringList{kRenamedTable});
    EXPECT_EQ(rowsOf(kRenamedDatabase, kRenamedTable), "2");

    tree.setCurrentNode(childWithText(server, kRenamedDatabase));
    databaseCommands.acDropDatabaseExecute();
    // Exactly the list from before the test: neither hostile name is left.
    EXPECT_EQ(databases(), others);
    // No command raised a message, error or otherwise, through the prompter.
    EXPECT_EQ(prompter.messages(), QStringList{});
}

} // namespace
