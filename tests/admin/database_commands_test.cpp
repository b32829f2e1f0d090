// Create, drop and rename database against the sandbox server, with a real
// object tree and the scripted prompter.
#include "admin/database_commands.h"
#include "admin_tree.h"

#include "db/connection.h"
#include "db/quoting.h"
#include "store/options.h"
#include "store/table_activity.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"
#include "tree/navigator.h"
#include "tree/object_tree.h"
#include "tree/tree_lookups.h"

#include <gtest/gtest.h>

#include <ostream>

// gtest's printer uses this to show QString values in failures as quoted text, not raw bytes.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using test::Prompt;
using tree::TreeNode;

// Counts every child with that text, so duplicate nodes show up: a second create of the same name
// gives 2.
int childrenNamed(const TreeNode* node, const QString& text)
{
    int n = 0;
    for (int i = 0; i < node->childCount(); ++i)
        n += node->child(i)->text() == text ? 1 : 0;
    return n;
}

// The admin connection checks server state apart from the tree's own connection, and options are
// saved so a test may change Idiotic freely.
class DatabaseCommandsTest : public ::testing::Test, protected test::TreeWithWindows
{
protected:
    void SetUp() override
    {
        saved_ = store::options();
        admin = test::connectSandbox();
        server = test::addSandboxServer(tree);
    }

    void TearDown() override
    {
        // Drops every name recorded by forget; "if exists" lets names that a test never created,
        // or already renamed away, pass.
        for (const QString& name : databases_)
            admin->executeQuiet("drop database if exists " + db::quoteIdentifier(name));
        store::options() = saved_;
    }

    // A fresh database (dropped again after the test) with the given tables,
    // each holding as many rows as its position in the list plus one.
    void createDatabase(const QString& name, const QStringList& tables = {})
    {
        forget(name);
        admin->execute("create database " + db::quoteIdentifier(name));
        // Table i gets i+1 rows: for {"a", "b"}, a holds 1 row and b holds 2. That is how the
        // rename tests tell tables apart by their contents.
        for (qsizetype i = 0; i < tables.size(); ++i) {
            const QString table = db::qualifiedName(name, tables[i]);
            admin->execute("create table " + table + " (id int)");
            for (qsizetype r = 0; r <= i; ++r)
                admin->execute("insert into " + table + " values (" + QString::number(r) + ")");
        }
    }

    // Drops `name` now if it exists and again when the test ends.
    void forget(const QString& name)
    {
        admin->execute("drop database if exists " + db::quoteIdentifier(name));
        databases_ << name;
    }

    bool exists(const QString& name)
    {
        // The name is escaped as a LIKE pattern, so a name with % or _ matches only itself, and
        // exactly one row must come back.
        return admin->select("show databases like " + admin->quoteString(db::escapeLikePattern(name)))
                   .rowCount() == 1;
    }

    QStringList tablesOf(const QString& name)
    {
        QStringList out;
        const db::ResultSet rows = admin->select("show tables from " + db::quoteIdentifier(name));
        for (qsizetype r = 0; r < rows.rowCount(); ++r)
            out << rows.text(r, 0);
        return out;
    }

    QString rowCount(const QString& database, const QString& table)
    {
        return admin->select("select count(*) from " + db::qualifiedName(database, table)).text(0, 0);
    }

    // The server listed (again) in the tree, the database's node made current.
    TreeNode* selectDatabase(const QString& name)
    {
        // Marked as not initialised so that ExpandServer lists the databases again, including ones
        // the admin connection just made. A missing node records a failure but returns nullptr;
        // callers assert on it.
        server->objectAs<tree::TServerNode>()->InitDone = false;
        nav.ExpandServer(server);
        TreeNode* node = test::childWithText(server, name);
        EXPECT_NE(node, nullptr) << name.toStdString();
        tree.setCurrentNode(node);
        return node;
    }

    test::ScriptedPrompter prompter;
    // The commands use the fixture's tree, navigator and scratch connection. Scratch stays closed
    // until a command connects, which lets tests prove nothing was sent.
    admin::DatabaseCommands commands{tree, nav, scratch};
    std::unique_ptr<db::Connection> admin;
    TreeNode* server = nullptr;

private:
    store::Options saved_;
    QStringList databases_;
};

const Prompt kCreatePrompt{test::Kind::TextInput, "Input database name"};
const Prompt kRenamePrompt{test::Kind::TextInput, "Input new database name"};

// ---- create -------------------------------------------------------------------

TEST_F(DatabaseCommandsTest, CreateMakesTheDatabaseAndAddsANodeEachTimeWithoutAMessage)
{
    // Names are quoted in the statement: a blank, a backtick and a percent sign all pass.
    for (const QString& name : QStringList{"dbops_new", "dbops `odd` 100%"}) {
        SCOPED_TRACE(name.toStdString());
        // Drops leftovers from earlier runs and records the name for TearDown.
        forget(name);
        prompter.clear();
        tree.setCurrentNode(server);
        prompter.answerText(name);
        commands.acCreateDatabaseExecute();
        EXPECT_TRUE(exists(name));
        // Assert: the next line dereferences the node that childWithText finds.
        ASSERT_EQ(childrenNamed(server, name), 1);
        auto* object = test::childWithText(server, name)->objectAs<tree::TDatabaseNode>();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->Name, name);
        EXPECT_EQ(object->Database()->database(), name);

        // The same name again: the server keeps its database, the tree gets a second node.
        prompter.answerText(name);
        // Creating an existing name again shows no message; the server keeps one database, while
        // the tree gains a second node.
        commands.acCreateDatabaseExecute();
        EXPECT_EQ(childrenNamed(server, name), 2);
        // Both creates went through the same prompt, and no other question or message came up
        // between them.
        EXPECT_EQ(prompter.prompts(), (std::vector<Prompt>{kCreatePrompt, kCreatePrompt}));
    }
}

TEST_F(DatabaseCommandsTest, CreateRefusesAnEmptyNameOrAForbiddenCharacterBeforeConnecting)
{
    for (const QString& name :
         QStringList{"", "a\\b", "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b"}) {
        SCOPED_TRACE(name.toStdString());
        prompter.clear();
        tree.setCurrentNode(server);
        prompter.answerText(name);
        commands.acCreateDatabaseExecute();
        EXPECT_EQ(prompter.messages(), QStringList{"Empty name or illegal character in name!!"});
        // A closed scratch connection shows the name was refused before anything reached the
        // server.
        EXPECT_FALSE(scratch.isOpen()); // nothing was sent
        EXPECT_EQ(server->childCount(), 0);
    }
}

TEST_F(DatabaseCommandsTest, CreateCancelledOrUnreachableServer)
{
    tree.setCurrentNode(server);
    // Cancel gives neither a message nor a connection.
    prompter.answerCancelInput();
    commands.acCreateDatabaseExecute();
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_FALSE(scratch.isOpen());

    // Nothing listens on port 1, so the connect fails and one connection message comes back.
    server->objectAs<tree::TServerNode>()->HostPort = "1"; // nobody listens there
    prompter.answerText("dbops_unreached");
    commands.acCreateDatabaseExecute();
    EXPECT_EQ(prompter.messages(), QStringList{"Can't connect to mysql database!"});
    EXPECT_EQ(server->childCount(), 0);
}

// ---- drop ---------------------------------------------------------------------

TEST_F(DatabaseCommandsTest, DropAsksOnlyInConfirmationModeAndNoKeepsTheDatabase)
{
    const QString question = "You are going to drop the database! Are you sure?";
    struct Case
    {
        int idiotic;
        std::optional<bool> answerYes; // no question expected when empty
        bool dropped;
    };
    // Only 1 turns confirmation on, as for every other command: a hand-edited 2 asks nothing.
    for (const Case& c : {Case{0, std::nullopt, true}, Case{2, std::nullopt, true}, Case{1, false, false},
                          Case{1, true, true}}) {
        SCOPED_TRACE(c.idiotic);
        // Made fresh each round, because the round before may or may not have dropped it.
        createDatabase("dbops_drop", {"t"});
        store::options().Idiotic = c.idiotic;
        prompter.clear();
        TreeNode* node = selectDatabase("dbops_drop");
        ASSERT_NE(node, nullptr);
        // An answer is queued only when a question is expected; prompts are compared in full, so
        // any extra question fails the case.
        if (c.answerYes)
            *c.answerYes ? prompter.answerYes() : prompter.answerNo();
        commands.acDropDatabaseExecute();

        const std::vector<Prompt> expected =
            c.answerYes ? std::vector<Prompt>{{test::Kind::YesNo, question}} : std::vector<Prompt>{};
        EXPECT_EQ(prompter.prompts(), expected);
        EXPECT_EQ(exists("dbops_drop"), !c.dropped);
        EXPECT_EQ(childrenNamed(server, "dbops_drop"), c.dropped ? 0 : 1);
    }
}

// ---- rename -------------------------------------------------------------------

TEST_F(DatabaseCommandsTest, RenameMovesEveryTableAndDropsTheOldDatabase)
{
    struct Case
    {
        QString newName;
        QStringList tables;
    };
    for (const Case& c : {Case{"dbops_renamed", {"alpha", "with blank", "zeta"}},
                          Case{"dbops `moved` too", {"only"}}, Case{"dbops_empty_new", {}}}) {
        SCOPED_TRACE(c.newName.toStdString());
        // Each case makes dbops_old anew, since the case before renamed it away.
        createDatabase("dbops_old", c.tables);
        forget(c.newName);
        prompter.clear();
        selectDatabase("dbops_old");
        prompter.answerText(c.newName);
        commands.acRenameDatabaseExecute();

        EXPECT_EQ(prompter.prompts(), std::vector<Prompt>{kRenamePrompt});
        EXPECT_FALSE(exists("dbops_old"));
        ASSERT_TRUE(exists(c.newName));
        EXPECT_EQ(tablesOf(c.newName), c.tables);
        for (qsizetype i = 0; i < c.tables.size(); ++i)
            EXPECT_EQ(rowCount(c.newName, c.tables[i]), QString::number(i + 1));
        EXPECT_EQ(childrenNamed(server, "dbops_old"), 0);
        EXPECT_EQ(childrenNamed(server, c.newName), 1);
    }
}

TEST_F(DatabaseCommandsTest, RenameRefusesBadNamesAndExistingDatabasesSendingNothing)
{
    const QString illegal = "Empty name or illegal character in the name!!";
    const QString taken = "Database with the name you entered already exists! Can't rename database!";
    createDatabase("dbops_keep", {"t"});
    createDatabase("dbops_other");
    struct Case
    {
        QString newName;
        QString message;
    };
    // "a%b" is refused here, though % is not among the create test's names; two existing names
    // check the "already exists" path.
    for (const Case& c : {Case{"", illegal}, Case{"a%b", illegal}, Case{"a/b", illegal}, Case{"a|b", illegal},
                          Case{"dbops_keep", taken}, Case{"dbops_other", taken}}) {
        SCOPED_TRACE(c.newName.toStdString());
        prompter.clear();
        TreeNode* node = selectDatabase("dbops_keep");
        ASSERT_NE(node, nullptr);
        prompter.answerText(c.newName);
        commands.acRenameDatabaseExecute();
        EXPECT_EQ(prompter.messages(), QStringList{c.message});
        // The source keeps its table and dbops_other stays empty, so a refused rename moved
        // nothing.
        EXPECT_EQ(tablesOf("dbops_keep"), QStringList{"t"});
        EXPECT_EQ(tablesOf("dbops_other"), QStringList{});
        EXPECT_EQ(childrenNamed(server, "dbops_keep"), 1);
    }
    // The refused name with % left no database behind.
    EXPECT_FALSE(exists("a%b"));
}

TEST_F(DatabaseCommandsTest, RenameOfADatabaseWithMoreThanTablesNamesThemAndMovesNothing)
{
    struct Case
    {
        const char* name;
        QStringList create; // in the old database, after its tables
        QString holds;      // the lines of the message that name them
    };
    // Lines come as views, triggers, stored routines, events; routines appear as function before
    // procedure, then by name.
    const Case cases[] = {
        {"view",
         {"create view `v two` as select 1 as x", "create view v1 as select id from a"},
         "Views: `v two`, `v1`\r\n"},
        {"trigger",
         {"create trigger tr before insert on a for each row set new.id = new.id + 1"},
         "Triggers: `tr`\r\n"},
        {"routines",
         {"create procedure p() select 1", "create function f() returns int return 1",
          "create procedure f() select 2"},
         "Stored routines: function `f`, procedure `f`, procedure `p`\r\n"},
        {"event", {"create event ev on schedule every 1 day disable do delete from a"}, "Events: `ev`\r\n"},
        {"all",
         {"create view v as select 1 as x",
          "create trigger tr before insert on a for each row set new.id = 1", "create procedure p() select 1",
          "create event ev on schedule every 1 day disable do select 1"},
         "Views: `v`\r\nTriggers: `tr`\r\nStored routines: procedure `p`\r\nEvents: `ev`\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        createDatabase("dbops_more", {"a", "b"});
        forget("dbops_more_new");
        // Makes the unqualified names in the create statements land in dbops_more.
        admin->execute("use dbops_more");
        for (const QString& statement : c.create)
            admin->execute(statement);
        prompter.clear();
        selectDatabase("dbops_more");
        prompter.answerText("dbops_more_new");
        commands.acRenameDatabaseExecute();

        EXPECT_EQ(
            prompter.messages(),
            QStringList{"Can't rename database!\r\n\r\nDatabase `dbops_more` holds objects that can't be "
                        "moved with its tables:\r\n" +
                        c.holds + "\r\nNothing was moved."});
        EXPECT_FALSE(exists("dbops_more_new"));
        const QStringList tables = tablesOf("dbops_more");
        // Checked with contains, not equality, because a view also shows up in SHOW TABLES.
        EXPECT_TRUE(tables.contains("a") && tables.contains("b")) << tables.join(',').toStdString();
        // Table b still holds its 2 rows.
        EXPECT_EQ(rowCount("dbops_more", "b"), "2");
        EXPECT_EQ(childrenNamed(server, "dbops_more"), 1);
    }
}

TEST_F(DatabaseCommandsTest, RenameStopsAtTheFirstTableThatCannotMoveAndKeepsBothDatabases)
{
    // Another client holds a lock on the second table, so its move gives up.
    createDatabase("dbops_half", {"a table", "z_table"});
    forget("dbops_half_new");
    std::unique_ptr<db::Connection> locker = test::connectSandbox();
    // A write lock from another session blocks the move of z_table only.
    locker->execute("lock tables `dbops_half`.`z_table` write");

    TreeNode* node = selectDatabase("dbops_half");
    ASSERT_NE(node, nullptr);
    // Sets the lock wait on the database node's connection, so the blocked move gives up after 1
    // second instead of waiting.
    tree::ExecuteOnDatabase(node->objectAs<tree::TDatabaseNode>(), "set session lock_wait_timeout = 1");
    prompter.answerText("dbops_half_new");
    commands.acRenameDatabaseExecute();
    // Unlocked once the command returns, so that TearDown can drop both databases.
    locker->execute("unlock tables");

    // "a table" comes first and has moved; z_table stopped the rename and stays where it was.
    EXPECT_EQ(tablesOf("dbops_half_new"), QStringList{"a table"});
    EXPECT_EQ(tablesOf("dbops_half"), QStringList{"z_table"});
    EXPECT_EQ(rowCount("dbops_half_new", "a table"), "1");
    EXPECT_EQ(rowCount("dbops_half", "z_table"), "2");
    ASSERT_EQ(prompter.messages().size(), 1);
    const QString message = prompter.messages().first();
    // Only the start and the end are checked, because the server's reason in the middle can vary.
    EXPECT_TRUE(message.startsWith("Can't rename database!\r\n\r\nTable `z_table` could not be moved: "))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith("\r\n\r\nMoved to `dbops_half_new`: `a table`\r\n"
                                 "Still in `dbops_half`: `z_table`\r\n\r\nBoth databases are kept."))
        << message.toStdString();
    // Both databases are in the tree.
    EXPECT_EQ(childrenNamed(server, "dbops_half"), 1);
    EXPECT_EQ(childrenNamed(server, "dbops_half_new"), 1);
}

} // namespace
