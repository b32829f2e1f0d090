// Copy, Paste and Paste structure of the object tree against the sandbox
// server, between two databases with names that need quoting.
#include "admin/table_commands.h"
#include "admin/table_paste.h"
#include "admin_tree.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "store/options.h"
#include "store/table_activity.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"

#include <QMdiArea>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

// Tests Copy, Paste and Paste structure from admin::TableCommands between two databases whose
// names hold quotes, a backtick and a semicolon. The fixture creates a plain table and a
// hostile-named table in the source, each with a default, a secondary key and three rows, then
// lists both tables folders. copy() selects a source table node and runs Copy; paste() selects a
// folder and runs Paste or Paste structure. The checks compare prompts, the server's table lists,
// the label values and the definition bodies. The last test calls RenameInDefinition directly on
// definition texts.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using test::Kind;
using test::Prompt;
using test::quoted;
using tree::TreeNode;

const QString kSource = QStringLiteral("tq 'paste`src;");
const QString kTarget = QStringLiteral("tq paste;tgt");
// A backtick, a single quote, a space and a semicolon.
const QString kHostile = QStringLiteral("we`ird 'na;me");

// Expected Yes/No question text when the pasted name already exists in the target folder.
QString overwriteQuestion(const QString& table)
{
    return "Table with the name [" + table + "] allready exists! Owerwrite?";
}

// Fixture for the paste tests; the tree, navigator and services come from test::TreeWithWindows.
class TablePasteTest : public ::testing::Test, protected test::TreeWithWindows
{
protected:
    void SetUp() override
    {
        saved_ = store::options();
        store::options().HideInactive = 0;
        admin = test::connectSandbox();
        for (const QString& database : {kSource, kTarget}) {
            admin->execute("drop database if exists " + quoted(database));
            admin->execute("create database " + quoted(database));
        }
        // The default and the secondary key make the body comparison cover more than column types.
        for (const QString& table : {QStringLiteral("items"), kHostile}) {
            admin->execute("create table " + in(kSource, table) +
                           " (id int primary key, label varchar(20) not null default 'none',"
                           " key by_label (label)) engine = InnoDB");
            // Labels a, b, c let labels() tell copied rows ("a,b,c") from an empty copy ("").
            admin->execute("insert into " + in(kSource, table) + " values (1, 'a'), (2, 'b'), (3, 'c')");
        }
        serverNode = test::addSandboxServer(tree);
        nav.DoubleClick(serverNode);
        // Both folders are listed up front so their nodes exist for copy() and paste().
        sourceFolder = listFolder(kSource);
        targetFolder = listFolder(kTarget);
        ASSERT_NE(sourceFolder, nullptr);
        ASSERT_NE(targetFolder, nullptr);
    }

    void TearDown() override
    {
        // Both databases are dropped even when a test failed part way.
        for (const QString& database : {kSource, kTarget})
            admin->executeQuiet("drop database if exists " + quoted(database));
        store::options() = saved_;
    }

    static QString in(const QString& database, const QString& table) { return quoted(database) + '.' + quoted(table); }

    TreeNode* listFolder(const QString& database) { return test::listTablesFolder(nav, serverNode, database); }

    // A failed ASSERT leaves only this helper; Copy is then not run.
    void copy(const QString& table)
    {
        TreeNode* node = test::tableNodeNamed(sourceFolder, table);
        ASSERT_NE(node, nullptr) << table.toStdString();
        tree.setCurrentNode(node);
        commands.acCopyExecute();
    }

    void paste(TreeNode* folder, bool withRows)
    {
        tree.setCurrentNode(folder);
        if (withRows)
            commands.acPasteExecute();
        else
            commands.acPasteStructureExecute();
    }

    QStringList serverTables(const QString& database)
    {
        QStringList names;
        const db::ResultSet rows = admin->select("show tables from " + quoted(database));
        for (qsizetype r = 0; r < rows.rowCount(); ++r)
            names << rows.text(r, 0);
        // Sorted, so comparisons do not depend on the order the server lists tables in.
        names.sort();
        return names;
    }

    QString labels(const QString& database, const QString& table)
    {
        const db::ResultSet rows =
            admin->select("select group_concat(label order by id) from " + in(database, table));
        // group_concat gives NULL on an empty table, which becomes an empty QString, so a
        // structure-only copy compares as "".
        return rows.isNull(0, 0) ? QString() : rows.text(0, 0);
    }

    // The definition without its first line, which names the table.
    QString body(const QString& database, const QString& table)
    {
        const QString create = admin->select("show create table " + in(database, table)).text(0, 1);
        // Everything from the first newline on, the newline included: "CREATE TABLE `x` (\n  `id`
        // int" becomes "\n  `id` int", so differently named tables compare equal.
        return create.mid(create.indexOf('\n'));
    }

    test::ScriptedPrompter prompter;
    admin::TableCommands commands{tree, nav, services};
    std::unique_ptr<db::Connection> admin;
    TreeNode* serverNode = nullptr;
    TreeNode* sourceFolder = nullptr;
    TreeNode* targetFolder = nullptr;

private:
    store::Options saved_;
};

// ---- into another database -------------------------------------------------------

TEST_F(TablePasteTest, PasteIntoAnotherDatabaseCopiesTheDefinitionAndTheRowsOrNot)
{
    struct Case
    {
        QString table;
        bool withRows;
        QString labels;
    };
    // Each name with and without rows: "a,b,c" is expected after Paste, "" after Paste structure.
    for (const Case& c : {Case{"items", true, "a,b,c"}, Case{"items", false, ""}, Case{kHostile, true, "a,b,c"},
                          Case{kHostile, false, ""}}) {
        SCOPED_TRACE(c.table.toStdString() + (c.withRows ? " rows" : " structure"));
        // The target table is dropped first so no overwrite question comes up.
        admin->execute("drop table if exists " + in(kTarget, c.table));
        copy(c.table);
        paste(targetFolder, c.withRows);

        EXPECT_EQ(prompter.prompts(), std::vector<Prompt>{});
        EXPECT_EQ(labels(kTarget, c.table), c.labels);
        EXPECT_EQ(body(kTarget, c.table), body(kSource, c.table));
        EXPECT_TRUE(test::tableNodeNames(targetFolder).contains(c.table));
        // The source keeps its rows after every paste.
        EXPECT_EQ(labels(kSource, c.table), "a,b,c");
    }
    // Nothing but the two tables: the hostile name made no statement of its own.
    EXPECT_EQ(serverTables(kTarget), (QStringList{"items", kHostile}));
    EXPECT_EQ(serverTables(kSource), (QStringList{"items", kHostile}));
}

TEST_F(TablePasteTest, AnExistingTableIsOverwrittenOnlyAfterYes)
{
    struct Case
    {
        // Yes replaces the target's "items" with the source definition; No keeps it and copies
        // under the next free name, items_1.
        ui::YesNo answer;
        bool withRows;
        QStringList tables;    // the target's tables afterwards
        QString kept;          // the labels of the target's own "items"
        QString copiedAs;      // where the source's rows went
        QString copiedLabels;
    };
    const Case cases[] = {
        {ui::YesNo::Yes, true, {"items"}, "a,b,c", "items", "a,b,c"},
        {ui::YesNo::Yes, false, {"items"}, "", "items", ""},
        {ui::YesNo::No, true, {"items", "items_1"}, "own", "items_1", "a,b,c"},
        {ui::YesNo::No, false, {"items", "items_1"}, "own", "items_1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.answer == ui::YesNo::Yes ? "Yes" : "No") + (c.withRows ? " rows" : " structure"));
        // The target is emptied of tables each case, so items_1 from a No case cannot push the
        // next copy to items_2.
        for (const QString& table : serverTables(kTarget))
            admin->execute("drop table " + in(kTarget, table));
        // The target's own "items" differs in columns and holds one row labelled "own".
        admin->execute("create table " + in(kTarget, "items") + " (id int, label text, extra int)");
        admin->execute("insert into " + in(kTarget, "items") + " values (9, 'own', 0)");
        prompter.clear();
        c.answer == ui::YesNo::Yes ? prompter.answerYes() : prompter.answerNo();
        copy("items");
        paste(targetFolder, c.withRows);

        EXPECT_EQ(prompter.prompts(), (std::vector<Prompt>{{Kind::YesNo, overwriteQuestion("items")}}));
        EXPECT_EQ(serverTables(kTarget), c.tables);
        // The kept labels are checked only after No, since a Yes replaced that table.
        if (c.answer == ui::YesNo::No) {
            EXPECT_EQ(labels(kTarget, "items"), c.kept);
        }
        EXPECT_EQ(labels(kTarget, c.copiedAs), c.copiedLabels);
        EXPECT_EQ(body(kTarget, c.copiedAs), body(kSource, "items"));
        EXPECT_EQ(test::tableNodeNames(targetFolder), c.tables);
    }
}

TEST_F(TablePasteTest, TheExistenceTestTakesWildcardsLiterally)
{
    // "items" is free in the target even though "i_ems" and "itemsX" would
    // match a LIKE pattern; copying under "a_b" meets "axb" the same way.
    admin->execute("create table " + in(kTarget, "itemsX") + " (id int)");
    admin->execute("create table " + in(kSource, "a_b") + " (id int)");
    admin->execute("insert into " + in(kSource, "a_b") + " values (7)");
    admin->execute("create table " + in(kTarget, "axb") + " (id int)");
    admin->execute("insert into " + in(kTarget, "axb") + " values (1)");
    // Resetting InitDone before listing again gives the new a_b a node that copy() can find.
    sourceFolder->objectAs<tree::TTablesNode>()->InitDone = false;
    nav.ListTables(sourceFolder);

    copy("a_b");
    paste(targetFolder, true);
    EXPECT_EQ(prompter.prompts(), std::vector<Prompt>{});
    // axb still holds its one row, so it was neither taken for a_b nor overwritten.
    EXPECT_EQ(admin->select("select count(*) from " + in(kTarget, "axb")).text(0, 0), "1");
    EXPECT_EQ(admin->select("select id from " + in(kTarget, "a_b")).text(0, 0), "7");

    // The free name is exact too: "a_b_1" is taken, "a_bx2" is not "a_b_2".
    admin->execute("create table " + in(kTarget, "a_b_1") + " (id int)");
    admin->execute("create table " + in(kTarget, "a_bx2") + " (id int)");
    // The No leads to the next free suffix: a_b is taken, a_b_1 is taken, so the copy goes to
    // a_b_2.
    prompter.answerNo();
    paste(targetFolder, true);
    EXPECT_EQ(admin->select("select id from " + in(kTarget, "a_b_2")).text(0, 0), "7");
}

TEST_F(TablePasteTest, ASourceThatCantBeReadLeavesTheTargetAndSaysWhy)
{
    // Another client dropped the source after Copy; its node is still there.
    copy("items");
    admin->execute("drop table " + in(kSource, "items"));
    std::optional<QString> reason;
    try {
        // The server's own error for the missing source becomes part of the expected error text.
        admin->select("show create table " + in(kSource, "items"));
    } catch (const db::DbError& e) {
        reason = e.message();
    }
    ASSERT_TRUE(reason.has_value());

    struct Case
    {
        bool targetExists;
        bool withRows;
    };
    for (const Case& c : {Case{true, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(std::string(c.targetExists ? "over a table" : "new") +
                     (c.withRows ? " rows" : " structure"));
        admin->execute("drop table if exists " + in(kTarget, "items"));
        std::vector<Prompt> prompts;
        if (c.targetExists) {
            admin->execute("create table " + in(kTarget, "items") + " (id int, label text)");
            admin->execute("insert into " + in(kTarget, "items") + " values (9, 'own')");
            // The target folder is listed again so the tree shows the table just created there.
            targetFolder->objectAs<tree::TTablesNode>()->InitDone = false;
            nav.ListTables(targetFolder);
            prompts.push_back({Kind::YesNo, overwriteQuestion("items")});
        }
        prompts.push_back({Kind::Error, "Can't copy table!\r\n\r\n" + *reason});
        prompter.clear();
        if (c.targetExists)
            prompter.answerYes();
        paste(targetFolder, c.withRows);

        EXPECT_EQ(prompter.prompts(), prompts);
        // Even after a Yes the target table keeps its row "own", and with no target table nothing
        // is created.
        EXPECT_EQ(serverTables(kTarget), c.targetExists ? QStringList{"items"} : QStringList{});
        if (c.targetExists) {
            EXPECT_EQ(labels(kTarget, "items"), "own");
        }
    }
}

// ---- into the source's own database ---------------------------------------------

TEST_F(TablePasteTest, InItsOwnDatabaseTheSourceIsNeverDropped)
{
    // In its own database the pasted name always exists, so both answers lead to the question and
    // a copy named with _1.
    for (ui::YesNo answer : {ui::YesNo::Yes, ui::YesNo::No}) {
        for (const QString& table : {QStringLiteral("items"), kHostile}) {
            SCOPED_TRACE(table.toStdString() + (answer == ui::YesNo::Yes ? " Yes" : " No"));
            // The _1 copy from the previous iteration is dropped so each iteration meets the same
            // free name.
            admin->executeQuiet("drop table if exists " + in(kSource, table + "_1"));
            prompter.clear();
            answer == ui::YesNo::Yes ? prompter.answerYes() : prompter.answerNo();
            copy(table);
            paste(sourceFolder, true);

            EXPECT_EQ(prompter.prompts(), (std::vector<Prompt>{{Kind::YesNo, overwriteQuestion(table)}}));
            EXPECT_EQ(labels(kSource, table), "a,b,c");
            EXPECT_EQ(labels(kSource, table + "_1"), "a,b,c");
            EXPECT_EQ(body(kSource, table + "_1"), body(kSource, table));
            EXPECT_TRUE(test::tableNodeNames(sourceFolder).contains(table + "_1"));
        }
    }
}

// ---- nothing to paste ------------------------------------------------------------

TEST_F(TablePasteTest, PasteWithoutACopiedTableDoesNothing)
{
    paste(targetFolder, true);
    paste(targetFolder, false);
    EXPECT_EQ(prompter.prompts(), std::vector<Prompt>{});
    EXPECT_EQ(serverTables(kTarget), QStringList{});
}

TEST_F(TablePasteTest, ACopiedNodeThatWasDeletedIsNotUsed)
{
    copy("items");
    // The copied node is deleted from the tree after Copy; Paste warns instead of using it.
    tree.deleteNode(test::tableNodeNamed(sourceFolder, "items"));
    paste(targetFolder, true);

    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].kind, Kind::Warning);
    EXPECT_TRUE(prompter.prompts()[0].text.contains("Copy it again"));
    EXPECT_EQ(serverTables(kTarget), QStringList{});
}

TEST_F(TablePasteTest, AnotherServerIsRefused)
{
    // A second server at another port: nothing is read or sent there.
    auto [otherServer, server] = tree.addNode<tree::TServerNode>(tree.root(), "Other");
    server->HostIP = test::sandbox().host;
    auto [otherDatabase, database] = tree.addNode<tree::TDatabaseNode>(otherServer, kTarget);
    database->Name = kTarget;
    database->setDatabase(std::make_unique<db::Connection>());
    database->Database()->setHostName(test::sandbox().host);
    database->Database()->setPort(test::sandbox().port + 1);
    database->Database()->setDatabase(kTarget);
    auto [otherFolder, folder] = tree.addNode<tree::TTablesNode>(otherDatabase, "tables");
    (void)folder;

    copy("items");
    paste(otherFolder, true);
    EXPECT_EQ(prompter.prompts(),
              (std::vector<Prompt>{{Kind::Error, "Different servers! Not implemented yet! Sorry!"}}));
    EXPECT_EQ(serverTables(kTarget), QStringList{});
    // No table node was added to the other server's folder.
    EXPECT_EQ(otherFolder->childCount(), 0);
}

// ---- the definition text ---------------------------------------------------------

TEST(RenameInDefinition, ReplacesTheNameWhateverItHolds)
{
    struct Case
    {
        QString create;
        QString expected;
    };
    // Bare, backtick-quoted and parenthesis-adjacent names are all replaced by the quoted
    // database.name, with the backtick in "sh`op" doubled; a view definition gives an empty
    // string.
    const Case cases[] = {
        {"CREATE TABLE items (\n  id int)", "CREATE TABLE `sh``op`.`items_1` (\n  id int)"},
        {"CREATE TABLE `a (b``c` (\n  id int)", "CREATE TABLE `sh``op`.`items_1` (\n  id int)"},
        {"CREATE TABLE items(id int)", "CREATE TABLE `sh``op`.`items_1`(id int)"},
        {"CREATE ALGORITHM=UNDEFINED VIEW v AS select 1", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(admin::RenameInDefinition(c.create, "sh`op", "items_1"), c.expected)
            << c.create.toStdString();
}

} // namespace
