// Every command that names a table acts on the database the user picked in the
// tree, although a script in an SQL window of that database made another one
// current on the node's shared connection. Two databases hold tables of the
// same names; after a "use" of the other one on the picked node's connection,
// each command runs on the picked database, and only that one changes.
#include "admin/structure_commands.h"
#include "admin/table_commands.h"
#include "admin/table_structure.h"
#include "admin_tree.h"
#include "db/connection.h"
#include "grid/result_model.h"
#include "store/options.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"
#include "tables/table_openers.h"
#include "tables/table_window.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>

// Lets gtest print QString values in failed expectations as quoted text.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using test::childWithText;
using test::quoted;
using tree::TreeNode;

// Both need quoting.
const QString kPicked = QStringLiteral("tq pick`ed");
// The backtick in each name means any statement that fails to quote it breaks.
const QString kOther = QStringLiteral("tq oth`er");

class PickedDatabaseTest : public ::testing::Test, protected test::TreeWithWindows
{
protected:
    void SetUp() override
    {
        saved_ = store::options();
        store::options().HideInactive = 0;
        store::options().Idiotic = 0;
        // Cleared along with the two settings above; TearDown restores all three from the saved
        // copy.
        store::options().KeyPrefix.clear();
        admin = test::connectSandbox();
        // The databases exist before the server is added, so expanding the server lists them.
        createDatabases();
        TreeNode* server = test::addSandboxServer(tree);
        nav.DoubleClick(server);
        pickedNode = childWithText(server, kPicked);
        otherNode = childWithText(server, kOther);
        ASSERT_NE(pickedNode, nullptr);
        ASSERT_NE(otherNode, nullptr);
        // Expanding both database nodes makes their "tables" folders available below.
        nav.DoubleClick(pickedNode);
        nav.DoubleClick(otherNode);
        pickedFolder = childWithText(pickedNode, "tables");
        otherFolder = childWithText(otherNode, "tables");
        ASSERT_NE(pickedFolder, nullptr);
        ASSERT_NE(otherFolder, nullptr);
        // The area is shown and the test waits until it is exposed before any case opens a window
        // in it.
        area.resize(1000, 700);
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    }

    void TearDown() override
    {
        area.closeAllSubWindows();
        // Runs even if a case failed partway, so either database may be in any state.
        for (const QString& database : {kPicked, kOther})
            admin->executeQuiet("drop database if exists " + quoted(database));
        store::options() = saved_;
    }

    // The same table `t` in both, with other rows; one table of its own in each.
    void createDatabases()
    {
        // Each database is dropped and rebuilt, so reset() gives every case the same starting
        // content.
        for (const QString& database : {kPicked, kOther}) {
            admin->execute("drop database if exists " + quoted(database));
            admin->execute("create database " + quoted(database));
            // The note column and its by_note key exist so the field and key cases have something
            // to drop or rename.
            admin->execute("create table " + in(database, "t") +
                           " (id int primary key, v varchar(20) not null default '', note int,"
                           " key by_note (note)) engine = InnoDB");
        }
        // The picked t holds p1,p2 and the other t holds o1,o2,o3, so the rows a command reads
        // show which database it used.
        admin->execute("insert into " + in(kPicked, "t") + " values (1, 'p1', 10), (2, 'p2', 20)");
        admin->execute("insert into " + in(kOther, "t") +
                       " values (1, 'o1', 10), (2, 'o2', 20), (3, 'o3', 30)");
        // Each database also gets one table the other lacks, so a table list tells the two apart.
        admin->execute("create table " + in(kPicked, "only_p") + " (id int primary key)");
        admin->execute("create table " + in(kOther, "only_o") + " (id int primary key)");
    }

    // Fresh databases, listed again in the tree.
    void reset()
    {
        // Windows from the previous case are closed so windowCaptioned cannot find a stale one.
        area.closeAllSubWindows();
        createDatabases();
        for (TreeNode* folder : {pickedFolder, otherFolder}) {
            // Clearing InitDone makes ListTables read the rebuilt tables again, so nodes from the
            // last case are replaced.
            folder->objectAs<tree::TTablesNode>()->InitDone = false;
            nav.ListTables(folder);
        }
    }

    // Builds "`db`.`table`" with each part quoted separately.
    static QString in(const QString& database, const QString& table)
    {
        return quoted(database) + '.' + quoted(table);
    }

    tree::TDatabaseNode* picked() const { return pickedNode->objectAs<tree::TDatabaseNode>(); }
    TreeNode* pickedTable(const QString& name) const { return test::tableNodeNamed(pickedFolder, name); }

    // An ASSERT in a void helper returns only from the helper, so on a null node the failure is
    // recorded and the current node stays as it was.
    void select(TreeNode* node)
    {
        ASSERT_NE(node, nullptr);
        tree.setCurrentNode(node);
    }

    QStringList serverTables(const QString& database)
    {
        QStringList names;
        const db::ResultSet rows = admin->select("show tables from " + quoted(database));
        for (qsizetype r = 0; r < rows.rowCount(); ++r)
            names << rows.text(r, 0);
        names.sort();
        return names;
    }

    // Empty when there is no such table.
    QString showCreate(const QString& database, const QString& table)
    {
        // Column 1 of "show create table" holds the CREATE statement; a result with no rows gives
        // an empty string.
        const db::ResultSet rows = admin->query("show create table " + in(database, table));
        return rows.rowCount() > 0 ? rows.text(0, 1) : QString();
    }

    // The v column of a table in id order; "-" for no rows.
    QString values(const QString& database, const QString& table)
    {
        // group_concat returns one row even for an empty table, with a NULL value, which becomes
        // "-"; a result with no rows means the table is missing.
        const db::ResultSet rows =
            admin->query("select group_concat(v order by id) from " + in(database, table));
        if (rows.rowCount() == 0)
            return "<no table " + table + ">";
        return rows.isNull(0, 0) ? "-" : rows.text(0, 0);
    }

    // Everything a database holds: each table's definition and rows.
    QStringList contents(const QString& database)
    {
        QStringList all;
        // Per table: its name, its CREATE statement, then one line per row such as "1|p1|10", with
        // NULL cells written as "NULL".
        for (const QString& table : serverTables(database)) {
            all << table << showCreate(database, table);
            // Ordering by the first column keeps row lines in a stable order, so two snapshots
            // compare equal when nothing changed.
            const db::ResultSet rows = admin->select("select * from " + in(database, table) + " order by 1");
            for (qsizetype r = 0; r < rows.rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < rows.fieldCount(); ++c)
                    cells << (rows.isNull(r, c) ? "NULL" : rows.text(r, c));
                all << cells.join('|');
            }
        }
        return all;
    }

    tables::TfrmTable* windowCaptioned(const QString& caption) const
    {
        // Matches the exact title and returns the first such window, or null if it is not a
        // TfrmTable.
        for (QMdiSubWindow* sub : area.subWindowList()) {
            if (sub->windowTitle() == caption)
                return qobject_cast<tables::TfrmTable*>(sub->widget());
        }
        return nullptr;
    }

    // The distinct texts of a column of a window's grid, sorted.
    static QStringList column(const tables::TfrmTable* window, const QString& field)
    {
        // Marker strings instead of an empty list make a failed comparison show why the column
        // could not be read.
        if (!window)
            return {"<no window>"};
        const grid::ResultModel& model = *window->model();
        const int c = model.result().fieldIndex(field);
        if (c < 0)
            return {"<no column " + field + ">"};
        // The std::set removes duplicates and sorts, so the result does not depend on grid row
        // order.
        std::set<QString> texts;
        for (int r = 0; r < model.rowCount(); ++r)
            texts.insert(model.cellText(r, c));
        return QStringList(texts.begin(), texts.end());
    }

    // Returns -1 when there is no id column or no row with that id.
    static int rowWithId(const tables::TfrmTable* window, const QString& id)
    {
        const grid::ResultModel& model = *window->model();
        const int c = model.result().fieldIndex("id");
        for (int r = 0; c >= 0 && r < model.rowCount(); ++r) {
            if (model.cellText(r, c) == id)
                return r;
        }
        return -1;
    }

    tables::TfrmTable* openPickedTable()
    {
        // EXPECT rather than ASSERT because gtest's ASSERT macros need a void function and this
        // one returns a pointer.
        TreeNode* node = pickedTable("t");
        EXPECT_NE(node, nullptr);
        if (!node)
            return nullptr;
        tables::OpenTableWindow(services, node);
        // The window is looked up by the caption it takes from the node's TreePath.
        return windowCaptioned(node->objectAs<tree::TTableNode>()->TreePath);
    }

    admin::TableStructureCommands structureOfT() const
    {
        // A fresh command object for the picked database and its table t; each call reads the
        // current nodes.
        return admin::TableStructureCommands(*picked(), *pickedTable("t")->objectAs<tree::TTableNode>());
    }

    static admin::StructureField fieldNamed(const admin::TableStructure& structure, const QString& name)
    {
        const int row = structure.fieldIndex(name);
        EXPECT_GE(row, 0) << name.toStdString();
        // On a miss a default field is returned, so the caller goes on after the recorded failure.
        return row < 0 ? admin::StructureField{} : structure.fields[size_t(row)];
    }

    test::ScriptedPrompter prompter;
    admin::TableCommands commands{tree, nav, services};
    std::unique_ptr<db::Connection> admin;
    TreeNode* pickedNode = nullptr;
    TreeNode* otherNode = nullptr;
    TreeNode* pickedFolder = nullptr;
    TreeNode* otherFolder = nullptr;

private:
    store::Options saved_;
};

TEST_F(PickedDatabaseTest, AfterAUseOfAnotherDatabaseEveryCommandChangesOnlyThePickedOne)
{
    // For each case, before() runs, then the snapshots are taken, then the "use", then run(), then
    // check().
    struct Case
    {
        const char* name;
        bool writes;                  // false: the picked database stays as it is too
        std::function<void()> before; // runs before the "use"; may be empty
        std::function<void()> run;
        std::function<void()> check; // what the picked database shows after it
    };
    // Shared by reference with the lambdas, so a window opened in before() is still there in run()
    // and check().
    tables::TfrmTable* window = nullptr;
    QString extracted;
    const Case cases[] = {
        {"Drop table",
         true,
         {},
         [&] {
             select(pickedTable("t"));
             // Drops the table from the picked database only, which is why other's t survives and
             // contents(kOther) stays equal.
             commands.acDropTableExecute();
         },
         [&] {
             EXPECT_EQ(serverTables(kPicked), QStringList{"only_p"});
             EXPECT_EQ(test::tableNodeNames(pickedFolder), QStringList{"only_p"});
         }},
        {"Empty table",
         true,
         {},
         [&] {
             select(pickedTable("t"));
             commands.acEmptyTableExecute();
         },
         [&] {
             EXPECT_EQ(values(kPicked, "t"), "-");
             // The node text carries the row count, which must read 0 after emptying.
             EXPECT_EQ(pickedTable("t")->text(), "t  (0)");
         }},
        {"Rename table",
         true,
         {},
         [&] {
             select(pickedTable("t"));
             prompter.answerText("t_new");
             commands.acRenameTableExecute();
         },
         [&] {
             EXPECT_EQ(serverTables(kPicked), (QStringList{"only_p", "t_new"}));
         }},
        {"Change table type",
         true,
         {},
         [&] {
             select(pickedTable("t"));
             // Only the picked t may become MyISAM; other's t must stay InnoDB.
             commands.acChangeTableTypeExecute("MyISAM");
         },
         [&] { EXPECT_TRUE(showCreate(kPicked, "t").contains("ENGINE=MyISAM")); }},
        {"Check table",
         false,
         {},
         [&] {
             select(pickedTable("t"));
             commands.acCheckTableExecute();
         },
         [&] {
             // The check window's caption is "Check table - " followed by the table node's
             // TreePath.
             const QString caption =
                 "Check table - " + pickedTable("t")->objectAs<tree::TTableNode>()->TreePath;
             // The checked table must be the picked one, named with its database.
             EXPECT_EQ(column(windowCaptioned(caption), "Table"), QStringList{kPicked + ".t"});
         }},
        {"Check tables",
         false,
         {},
         [&] {
             select(pickedFolder);
             commands.acCheckTablesExecute();
         },
         [&] {
             // Both tables of the picked database are checked, none of the other's.
             EXPECT_EQ(column(windowCaptioned("Check tables - Sbx." + kPicked), "Table"),
                       (QStringList{kPicked + ".only_p", kPicked + ".t"}));
         }},
        {"Paste into its own database",
         true,
         {},
         [&] {
             select(pickedTable("t"));
             commands.acCopyExecute();
             select(pickedFolder);
             // Answering Yes here gives a copy named t_1 whose rows are the picked t's p1,p2, not
             // the other's.
             prompter.answerYes();
             commands.acPasteExecute();
         },
         [&] {
             EXPECT_EQ(serverTables(kPicked), (QStringList{"only_p", "t", "t_1"}));
             EXPECT_EQ(values(kPicked, "t_1"), "p1,p2");
         }},
        {"Paste over a table from the other database",
         true,
         {},
         [&] {
             select(test::tableNodeNamed(otherFolder, "t"));
             commands.acCopyExecute();
             select(pickedFolder);
             // Answering Yes replaces the picked t with the copied one, so t now holds o1,o2,o3.
             prompter.answerYes();
             commands.acPasteExecute();
         },
         [&] {
             EXPECT_EQ(serverTables(kPicked), (QStringList{"only_p", "t"}));
             EXPECT_EQ(values(kPicked, "t"), "o1,o2,o3");
         }},
        {"Paste structure of a table the picked database lacks",
         true,
         {},
         [&] {
             select(test::tableNodeNamed(otherFolder, "only_o"));
             commands.acCopyExecute();
             select(pickedFolder);
             // Creates the other database's only_o in the picked one; the source database must
             // stay unchanged.
             commands.acPasteStructureExecute();
         },
         [&] {
             EXPECT_EQ(serverTables(kPicked), (QStringList{"only_o", "only_p", "t"}));
         }},
        {"Extract structures",
         false,
         {},
         [&] {
             // The callback keeps the extracted text instead of showing it, so check() can read
             // it.
             admin::StructureCommands structure(
                 tree, nav,
                 [&](TreeNode*, TreeNode*, const QString&, const QString& text) { extracted = text; });
             select(pickedFolder);
             structure.acExtractStructuresExecute();
         },
         [&] {
             // Only the picked database's tables may appear in the extracted text.
             EXPECT_TRUE(extracted.contains("only_p")) << extracted.toStdString();
             EXPECT_FALSE(extracted.contains("only_o")) << extracted.toStdString();
         }},
        {"Open table",
         false,
         {},
         [&] { window = openPickedTable(); },
         [&] {
             // The grid shows the picked rows, not o1,o2,o3.
             EXPECT_EQ(column(window, "v"), (QStringList{"p1", "p2"}));
         }},
        {"Reload", false, [&] { window = openPickedTable(); },
         [&] {
             // The window was opened in before(), so the reload happens after the "use".
             ASSERT_NE(window, nullptr);
             window->acReloadExecute();
         },
         [&] {
             EXPECT_EQ(column(window, "v"), (QStringList{"p1", "p2"}));
         }},
        {"Write a row after a reload", true,
         [&] {
             window = openPickedTable();
             ASSERT_NE(window, nullptr);
             // Editing is switched on before the snapshot, so only the write done in run() counts
             // as a change.
             window->acEditEnable->trigger();
         },
         [&] {
             ASSERT_NE(window, nullptr);
             window->acReloadExecute();
             const int row = rowWithId(window, "1");
             ASSERT_GE(row, 0);
             const grid::ResultModel& model = *window->model();
             ASSERT_TRUE(
                 window->model()->setData(model.index(row, model.result().fieldIndex("v")), "edited"));
             // A reload writes the pending edit first.
             window->acReloadExecute();
         },
         [&] { EXPECT_EQ(values(kPicked, "t"), "edited,p2"); }},
        {"Structure: Drop field",
         true,
         {},
         [&] { structureOfT().dropField("note"); },
         [&] { EXPECT_FALSE(showCreate(kPicked, "t").contains("`note`")); }},
        {"Structure: Add field",
         true,
         {},
         [&] {
             // Adds column "added" of type int with default "5" to the picked t.
             structureOfT().addField({"added", "int", false, "5", ""});
         },
         [&] { EXPECT_TRUE(showCreate(kPicked, "t").contains("`added` int")); }},
        {"Structure: Rename field",
         true,
         {},
         [&] {
             admin::TableStructureCommands structure = structureOfT();
             prompter.answerText("remark");
             // The prompter gives the new name; the field passed in comes from the structure
             // loaded from the server.
             structure.renameField("note", fieldNamed(structure.load(), "note"));
         },
         [&] { EXPECT_TRUE(showCreate(kPicked, "t").contains("`remark` int")); }},
        {"Structure: Change field type",
         true,
         {},
         [&] {
             admin::TableStructureCommands structure = structureOfT();
             prompter.answerText("varchar(40)");
             // The prompter gives the new type for column v.
             structure.changeType(fieldNamed(structure.load(), "v"));
         },
         [&] { EXPECT_TRUE(showCreate(kPicked, "t").contains("`v` varchar(40)")); }},
        {"Structure: Change default value",
         true,
         {},
         [&] {
             admin::TableStructureCommands structure = structureOfT();
             prompter.answerText("zz");
             // The prompter gives the new default value, which shows up quoted in the CREATE
             // statement.
             structure.changeDefault(fieldNamed(structure.load(), "v"));
         },
         [&] { EXPECT_TRUE(showCreate(kPicked, "t").contains("DEFAULT 'zz'")); }},
        {"Structure: Add Key",
         true,
         {},
         [&] {
             prompter.answerText("ix_v");
             // The prompter gives the key's name; the key covers column v.
             structureOfT().addKey(QStringLiteral("v"));
         },
         [&] { EXPECT_TRUE(showCreate(kPicked, "t").contains("KEY `ix_v`")); }},
        {"Structure: Add Unique key",
         true,
         {},
         [&] {
             prompter.answerText("uq_v");
             // Same as the key case above, but a unique key, named uq_v by the prompter.
             structureOfT().addKey(admin::NewKey::Unique, {"v"});
         },
         [&] { EXPECT_TRUE(showCreate(kPicked, "t").contains("UNIQUE KEY `uq_v`")); }},
        {"Structure: Drop Key",
         true,
         {},
         [&] { structureOfT().dropKey("by_note"); },
         [&] { EXPECT_FALSE(showCreate(kPicked, "t").contains("`by_note`")); }},
        {"Structure: Drop Primary key",
         true,
         {},
         [&] { structureOfT().dropPrimaryKey(); },
         [&] { EXPECT_FALSE(showCreate(kPicked, "t").contains("PRIMARY KEY")); }},
    };
    // Each case starts from rebuilt databases, a fresh tree listing and no windows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // Cleared so a case without before() never reuses a window closed by reset().
        window = nullptr;
        // Drops leftover scripted answers and recorded messages from the previous case.
        prompter.clear();
        if (c.before)
            c.before();
        // Snapshots come after before() so its setup is not counted as the command's write.
        const QStringList pickedBefore = contents(kPicked);
        const QStringList otherBefore = contents(kOther);
        // What a script's "use" in an SQL window of the picked database does.
        picked()->Database()->execute("use " + quoted(kOther));

        // Runs after the "use" has made kOther current on the picked node's connection.
        c.run();

        // Any message means a command reported an error or a warning instead of doing its job
        // quietly.
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('\n').toStdString();
        // The other database must be unchanged in every case, including its table definitions and
        // rows.
        EXPECT_EQ(contents(kOther), otherBefore);
        c.check();
        // Write cases must change the picked database; read-only cases must leave it exactly as it
        // was.
        EXPECT_EQ(contents(kPicked) != pickedBefore, c.writes);
    }
}

} // namespace
