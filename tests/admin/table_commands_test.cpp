// The table commands of the object tree against the sandbox server, on a real
// tree listed by the navigator: drop, empty, rename, change of storage engine
// and the check windows.
#include "admin/table_commands.h"
#include "admin_tree.h"
#include "db/connection.h"
#include "grid/result_model.h"
#include "store/options.h"
#include "store/password_store.h"
#include "store/table_activity.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"
#include "tables/table_window.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "tree/tree_lookups.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

// Tests drive admin::TableCommands against a throwaway database whose name needs quoting, on a
// tree the navigator really lists. Each test selects a node, scripts the prompter's answers and
// runs one command. It then compares four things: the prompts recorded, what the server holds, the
// tree's node names, and the statements the general log shows for the database node's connection.
// The fixture saves the global options and restores them in TearDown, recreates the database with
// three tables, and lists its tables folder before every test. PrintTo lets gtest print QString
// values in failure messages.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using test::Kind;
using test::Prompt;
using test::childWithText;
using test::quoted;
using tree::TreeNode;

// Needs quoting everywhere it goes.
const QString kDatabase = QStringLiteral("tq tbl`ops");

// Fixture shared by all table command tests; the tree, navigator, services and MDI area come from
// test::TreeWithWindows.
class TableCommandsTest : public ::testing::Test, protected test::TreeWithWindows
{
protected:
    // The options are global, so they are saved before any change and TearDown puts them back
    // whatever a test set, Idiotic included.
    void SetUp() override
    {
        saved_ = store::options();
        store::options().HideInactive = 0;
        store::options().Idiotic = 0;
        admin = test::connectSandbox();
        // Dropping first lets a database left behind by an aborted run not make the create fail.
        admin->execute("drop database if exists " + quoted(kDatabase));
        admin->execute("create database " + quoted(kDatabase));
        // One plain name, one with a space and one with a backtick, so every statement built from
        // them must quote correctly.
        for (const QString& table :
             {QStringLiteral("alpha"), QStringLiteral("be ta"), QStringLiteral("gam`ma")})
            admin->execute("create table " + qualified(table) + " (id int primary key) engine = InnoDB");
        // Only alpha gets rows; the empty test counts them down from 3 to 0.
        admin->execute("insert into " + qualified("alpha") + " values (1), (2), (3)");

        serverNode = test::addSandboxServer(tree);
        // The server node is opened first; the tables folder of kDatabase is then found and listed
        // below it.
        nav.DoubleClick(serverNode);
        tablesNode = test::listTablesFolder(nav, serverNode, kDatabase);
        ASSERT_NE(tablesNode, nullptr);
        // The database node owns the connection whose thread id sent() uses to filter the general
        // log.
        databaseNode = tablesNode->parent();
        // An ASSERT in SetUp stops the test before its body if the listed tree does not match the
        // three tables.
        ASSERT_EQ(tableNames(), (QStringList{"alpha", "be ta", "gam`ma"}));
    }

    void TearDown() override
    {
        // Check windows are closed so none is left in the shared area for the next test's window
        // counts.
        area.closeAllSubWindows();
        admin->executeQuiet("drop database if exists " + quoted(kDatabase));
        store::options() = saved_;
    }

    // Builds `database`.`table` with each part quoted on its own.
    static QString qualified(const QString& table) { return quoted(kDatabase) + '.' + quoted(table); }

    QStringList tableNames() const { return test::tableNodeNames(tablesNode); }
    TreeNode* tableNode(const QString& name) const { return test::tableNodeNamed(tablesNode, name); }

    db::Connection* databaseConnection() const
    {
        // Assumes the node's object is a TDatabaseNode; the commands send their statements on this
        // connection.
        return databaseNode->objectAs<tree::TDatabaseNode>()->Database();
    }

    // What the database node's connection sent that starts with one of `prefixes`.
    QStringList sent(const QStringList& prefixes) const
    {
        // Only this connection's thread appears, so the admin connection's own setup and checks
        // never count.
        QStringList statements;
        for (const QString& statement : test::generalLog(databaseConnection()->threadId())) {
            for (const QString& prefix : prefixes) {
                // A statement is matched case-insensitively and added once, even when several
                // prefixes fit it.
                if (statement.startsWith(prefix, Qt::CaseInsensitive)) {
                    statements << statement;
                    break;
                }
            }
        }
        return statements;
    }

    // Reads the server's own list on the admin connection, independent of what the tree shows; the
    // order is the server's.
    QStringList serverTables()
    {
        QStringList names;
        const db::ResultSet rows = admin->select("show tables from " + quoted(kDatabase));
        for (qsizetype r = 0; r < rows.rowCount(); ++r)
            names << rows.text(r, 0);
        return names;
    }

    QString engineOf(const QString& table)
    {
        // The names are compared as string literals, so they are quoted as strings, not as
        // identifiers; row 0 column 0 holds the engine.
        return admin
            ->select("select engine from information_schema.tables where table_schema = " +
                     admin->quoteString(kDatabase) + " and table_name = " + admin->quoteString(table))
            .text(0, 0);
    }

    void select(const QString& table)
    {
        // A failed ASSERT here returns only from this helper; the test itself goes on with the
        // previous current node.
        TreeNode* node = tableNode(table);
        ASSERT_NE(node, nullptr) << table.toStdString();
        tree.setCurrentNode(node);
    }

    tables::TfrmTable* windowCaptioned(const QString& caption) const
    {
        // The first sub-window whose title matches exactly wins; null comes back if none matches
        // or its widget is not a TfrmTable.
        for (QMdiSubWindow* sub : area.subWindowList()) {
            if (sub->windowTitle() == caption)
                return qobject_cast<tables::TfrmTable*>(sub->widget());
        }
        return nullptr;
    }

    static QString cell(const tables::TfrmTable* window, int row, const QString& column)
    {
        const grid::ResultModel* model = window->model();
        // Columns are found by header text, so the test does not depend on their position in the
        // model.
        for (int c = 0; c < model->columnCount(); ++c) {
            if (model->headerData(c, Qt::Horizontal).toString() == column)
                return model->data(model->index(row, c)).toString();
        }
        // A marker string instead of an empty one makes a missing column show up plainly in the
        // failed comparison.
        return "<no column " + column + ">";
    }

    test::ScriptedPrompter prompter;
    admin::TableCommands commands{tree, nav, services};
    std::unique_ptr<db::Connection> admin;
    TreeNode* serverNode = nullptr;
    TreeNode* databaseNode = nullptr;
    TreeNode* tablesNode = nullptr;

private:
    store::Options saved_;
};

// Expected texts of the Yes/No questions asked before drop and empty.
const QString kDropQuestion = "You are going to drop the table! Are you sure?";
const QString kEmptyQuestion = "You are going to empty the table! Are you sure?";

// ---- drop ------------------------------------------------------------------------

TEST_F(TableCommandsTest, DropAsksOnlyInConfirmationModeAndNoKeepsTheTable)
{
    struct Case
    {
        int idiotic;
        std::optional<bool> answerYes; // nothing: no question expected
        bool dropped;
    };
    // With Idiotic 0 the table is dropped unasked; with 1 a Yes drops it and a No keeps it.
    const Case cases[] = {
        {0, std::nullopt, true},
        {1, true, true},
        {1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Idiotic " << c.idiotic << " answer "
                                        << (c.answerYes ? (*c.answerYes ? "Yes" : "No") : "none"));
        // The "if not exists" recreates victim after a case dropped it and leaves it alone after
        // the No case kept it.
        admin->execute("create table if not exists " + qualified("victim") + " (id int)");
        tree.setCurrentNode(tablesNode);
        // Refreshing the folder gives the new table a node that select() can find.
        nav.acRefreshTablesExecute();
        select("victim");
        store::options().Idiotic = c.idiotic;
        prompter.clear();
        if (c.answerYes)
            *c.answerYes ? prompter.answerYes() : prompter.answerNo();

        commands.acDropTableExecute();

        std::vector<Prompt> expected;
        if (c.answerYes)
            expected.push_back({Kind::YesNo, kDropQuestion});
        // An empty expected list when no answer is scripted checks that no question was asked at
        // all.
        EXPECT_EQ(prompter.prompts(), expected);
        EXPECT_EQ(serverTables().contains("victim"), !c.dropped);
        EXPECT_EQ(tableNames().contains("victim"), !c.dropped);
    }
    // Exactly two drops reach the server, one for each case that dropped; the No case sends
    // nothing.
    EXPECT_EQ(sent({"drop table"}), QStringList(2, "drop table if exists " + qualified("victim")));
}

TEST_F(TableCommandsTest, DroppingATableAnotherClientDroppedRefreshesTheFolder)
{
    // The table is gone on the server but its node remains; the "if exists" drop still succeeds
    // and the folder is listed again without it.
    select("gam`ma");
    admin->execute("drop table " + qualified("gam`ma"));
    commands.acDropTableExecute();
    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_EQ(sent({"drop table"}), QStringList{"drop table if exists " + qualified("gam`ma")});
    EXPECT_EQ(tableNames(), (QStringList{"alpha", "be ta"}));
}

// ---- empty -----------------------------------------------------------------------

TEST_F(TableCommandsTest, EmptyDeletesEveryRowAndRecountsTheNode)
{
    // The cases run in order on the same table: the No keeps all 3 rows, then the Yes leaves 0.
    struct Case
    {
        int idiotic;
        std::optional<bool> answerYes;
        QString rowsLeft;
    };
    const Case cases[] = {
        {1, false, "3"},
        {1, true, "0"},
    };
    for (const Case& c : cases) {
        // The dereference relies on every case here having an answer.
        SCOPED_TRACE(testing::Message() << "answer " << (*c.answerYes ? "Yes" : "No"));
        select("alpha");
        store::options().Idiotic = c.idiotic;
        prompter.clear();
        *c.answerYes ? prompter.answerYes() : prompter.answerNo();
        commands.acEmptyTableExecute();
        EXPECT_EQ(prompter.prompts(), (std::vector<Prompt>{{Kind::YesNo, kEmptyQuestion}}));
        EXPECT_EQ(admin->select("select count(*) from " + qualified("alpha")).text(0, 0), c.rowsLeft);
    }
    // A single delete proves the No answer sent none.
    EXPECT_EQ(sent({"delete"}), QStringList{"delete from " + qualified("alpha")});
    // The node's text carries the row count, so "(0)" shows the node was recounted after the
    // delete.
    EXPECT_TRUE(tableNode("alpha")->text().contains("(0)")) << tableNode("alpha")->text().toStdString();

    // Without confirmation mode nothing is asked.
    admin->execute("insert into " + qualified("be ta") + " values (7)");
    select("be ta");
    store::options().Idiotic = 0;
    prompter.clear();
    commands.acEmptyTableExecute();
    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_EQ(admin->select("select count(*) from " + qualified("be ta")).text(0, 0), "0");
}

// ---- rename ----------------------------------------------------------------------

TEST_F(TableCommandsTest, RenameRefusesEmptyNamesAndForbiddenCharactersBeforeSendingIt)
{
    const QString refused = "Empty name or illegal character in the name!!";
    // The empty name, then each refused character on its own between two letters.
    const QString names[] = {"", "a\\b", "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "a%b"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        select("alpha");
        prompter.clear();
        prompter.answerText(name);
        commands.acRenameTableExecute();
        // Every refused name gets the text prompt followed by the error, and the loop then
        // confirms nothing was renamed.
        EXPECT_EQ(prompter.prompts(),
                  (std::vector<Prompt>{{Kind::TextInput, "Input new name"}, {Kind::Error, refused}}));
    }
    EXPECT_TRUE(sent({"rename"}).isEmpty());
    EXPECT_EQ(serverTables(), (QStringList{"alpha", "be ta", "gam`ma"}));
}

TEST_F(TableCommandsTest, RenameQuotesBothNamesAndListsTheFolderAgain)
{
    struct Case
    {
        QString from;
        QString to;
        QString statement;
    };
    // A backtick and a semicolon in the new name: both names quoted makes "zeta; drop table x" one
    // identifier, not a second statement.
    const Case cases[] = {
        {"alpha", "new `one", "rename table " + qualified("alpha") + " to " + qualified("new `one")},
        {"be ta", "zeta; drop table x",
         "rename table " + qualified("be ta") + " to " + qualified("zeta; drop table x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to.toStdString());
        select(c.from);
        prompter.clear();
        prompter.answerText(c.to);
        commands.acRenameTableExecute();
        EXPECT_EQ(prompter.prompts(), (std::vector<Prompt>{{Kind::TextInput, "Input new name"}}));
        EXPECT_TRUE(tableNames().contains(c.to));
        EXPECT_FALSE(tableNames().contains(c.from));
        EXPECT_TRUE(serverTables().contains(c.to));
        // The ASSERT keeps last() from being called on an empty list.
        ASSERT_FALSE(sent({"rename"}).isEmpty());
        EXPECT_EQ(sent({"rename"}).last(), c.statement);
    }

    // Cancel sends only the "use".
    select("gam`ma");
    // Counting both prefixes before and after isolates what this single cancelled rename sent,
    // since earlier renames also sent "use" statements.
    const int before = int(sent({"rename", "use"}).size());
    prompter.clear();
    prompter.answerCancelInput();
    commands.acRenameTableExecute();
    const QStringList after = sent({"rename", "use"});
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.last(), "use " + quoted(kDatabase));
}

// ---- change table type -------------------------------------------------------------

TEST_F(TableCommandsTest, ChangeTableType)
{
    struct Case
    {
        QString engine;
        QString engineAfter;
        QStringList messages;
    };
    // The cases run in order on "be ta", so the engine after each case starts from the one before.
    const Case cases[] = {
        {"MyISAM", "MyISAM", {}},
        {"InnoDB", "InnoDB", {}},
        // Today's servers know no ISAM or BDB engines.
        {"ISAM", "InnoDB", {"Can't change table type!"}},
        {"BDB", "InnoDB", {"Can't change table type!"}},
        // The submenu's own entry: nothing chosen, nothing sent.
        {"", "InnoDB", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine.toStdString());
        select("be ta");
        prompter.clear();
        commands.acChangeTableTypeExecute(c.engine);
        // Only message texts are compared; a rejected engine gives exactly one message and leaves
        // the engine at InnoDB.
        EXPECT_EQ(prompter.texts(), c.messages);
        EXPECT_EQ(engineOf("be ta"), c.engineAfter);
    }
    const QString alter = "alter table " + qualified("be ta");
    // Four alters in case order: the refused engines were still sent, the empty choice sent
    // nothing.
    EXPECT_EQ(sent({"alter"}), (QStringList{alter + " ENGINE = MyISAM", alter + " ENGINE = InnoDB",
                                            alter + " ENGINE = ISAM", alter + " ENGINE = BDB"}));
}

// ---- check -----------------------------------------------------------------------

TEST_F(TableCommandsTest, CheckTableOpensACheckWindowWithTheServersAnswer)
{
    select("gam`ma");
    // The window caption is built from the table node's TreePath.
    const QString caption = "Check table - " + tableNode("gam`ma")->objectAs<tree::TTableNode>()->TreePath;
    commands.acCheckTableExecute();
    EXPECT_TRUE(prompter.prompts().empty());
    tables::TfrmTable* window = windowCaptioned(caption);
    ASSERT_NE(window, nullptr) << caption.toStdString();
    // A check window is flagged SystemCheck and its edit button is disabled.
    EXPECT_TRUE(window->SystemCheck);
    EXPECT_FALSE(window->btnEditEnable->isEnabled());
    EXPECT_EQ(sent({"check"}), QStringList{"check table " + qualified("gam`ma")});
    ASSERT_GE(window->model()->rowCount(), 1);
    // The server names the table as database.table without quoting.
    EXPECT_EQ(cell(window, 0, "Table"), kDatabase + ".gam`ma");
    EXPECT_EQ(cell(window, 0, "Op"), "check");
    // The status row is taken as the last one, since rows before it may carry other message types.
    EXPECT_EQ(cell(window, window->model()->rowCount() - 1, "Msg_text"), "OK");
}

TEST_F(TableCommandsTest, CheckTablesListsEveryTableOfTheDatabase)
{
    tree.setCurrentNode(tablesNode);
    store::options().Idiotic = 1;
    // Answering No to the confirmation opens no window.
    prompter.answerNo();
    commands.acCheckTablesExecute();
    EXPECT_EQ(prompter.texts(),
              QStringList{"You are going to check all tables in database!\r\n\r\nAre you sure?"});
    EXPECT_TRUE(area.subWindowList().isEmpty());

    store::options().Idiotic = 0;
    prompter.clear();
    commands.acCheckTablesExecute();
    EXPECT_TRUE(prompter.prompts().empty());
    tables::TfrmTable* window = windowCaptioned("Check tables - Sbx." + kDatabase);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->SystemCheck);
    const QString q = quoted(kDatabase);
    // One statement lists every table, each quoted, with the backtick in gam`ma doubled.
    EXPECT_EQ(sent({"check"}),
              QStringList{"check table " + q + ".`alpha`, " + q + ".`be ta`, " + q + ".`gam``ma`"});
    // One result row per table: 3.
    EXPECT_EQ(window->model()->rowCount(), 3);

    // A database without tables: the bare statement fails and the window stays.
    for (const QString& table : {QStringLiteral("alpha"), QStringLiteral("be ta"), QStringLiteral("gam`ma")})
        admin->execute("drop table " + qualified(table));
    prompter.clear();
    commands.acCheckTablesExecute();
    EXPECT_EQ(prompter.texts(), QStringList{"Can't check tables!"});
    // Two windows: the one from the successful check and the one opened for the failing statement,
    // which stays after the error.
    EXPECT_EQ(area.subWindowList().size(), 2);
}

TEST_F(TableCommandsTest, CheckAllTablesUsesItsOwnConnection)
{
    // Started from the server node, so it checks every database on the server, not only kDatabase.
    tree.setCurrentNode(serverNode);
    store::options().Idiotic = 1;
    prompter.answerYes();
    commands.acCheckTablesAllExecute();
    EXPECT_EQ(prompter.texts(),
              QStringList{"You are going to check ALL tables on server [Sbx]!\r\n\r\nAre you sure?"});
    tables::TfrmTable* window = windowCaptioned("Check tables - Sbx");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->SystemCheck);
    QStringList checked;
    for (int r = 0; r < window->model()->rowCount(); ++r)
        checked << cell(window, r, "Table");
    // Rows come from the whole server, so the three tables are only required to be among them.
    for (const QString& table : {QStringLiteral("alpha"), QStringLiteral("be ta"), QStringLiteral("gam`ma")})
        EXPECT_TRUE(checked.contains(kDatabase + '.' + table)) << table.toStdString();
}

TEST_F(TableCommandsTest, CheckAllTablesAsksForAnUnknownPasswordAndAgainWhenTheServerRefusesIt)
{
    const test::SandboxServer& s = test::sandbox();
    auto* server = serverNode->objectAs<tree::TServerNode>();
    // Clearing the stored password and its known flag forces the command to ask for one.
    server->HostPass.clear();
    server->PasswordKnown = false;
    tree.setCurrentNode(serverNode);
    // The wrong answer is refused by the server and leads to the same question a second time; the
    // second answer is accepted.
    prompter.answerText("wrong-password").answerText(s.password);
    commands.acCheckTablesAllExecute();
    // The accepted password is removed from the password store under the server's number, so none
    // stays there for later tests.
    store::passwords().remove(server->HostRegNumber);

    const Prompt question{Kind::TextInput, "Password for " + s.user + "@" + s.host + " (Sbx)"};
    EXPECT_EQ(prompter.prompts(), (std::vector<Prompt>{question, question}));
    EXPECT_EQ(server->HostPass, s.password);
    tables::TfrmTable* window = windowCaptioned("Check tables - Sbx");
    ASSERT_NE(window, nullptr);
    QStringList checked;
    for (int r = 0; r < window->model()->rowCount(); ++r)
        checked << cell(window, r, "Table");
    EXPECT_TRUE(checked.contains(kDatabase + ".alpha")) << checked.join(", ").toStdString();
}

} // namespace
