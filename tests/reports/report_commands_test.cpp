// Listing a "reports" folder and the tree's report commands: New report,
// Assign query (through the navigator's pick mode) and Delete report. Real
// files in the test program's Reports folder; no server.
#include "reports/report_commands.h"
#include "reports/report_list.h"

#include "db/connection.h"
#include "sql/saved_sql.h"
#include "store/ini_file.h"
#include "store/options.h"
#include "store/table_activity.h"
#include "support/scripted_prompter.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMap>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

using tree::TreeNode;
using tree::TReportNode;

// Exact texts the commands show through the prompter; the tests compare them character for
// character with prompter.messages(), so they must match the commands' own strings exactly.
const QString kBadName = "Empty name or illegal character in name!!";
const QString kCantAssign = "Can't assign SQL query to report!";
const QString kProblems = "Problems occured while deleting report!";

// Fixture tree: one server "Srv" holding the databases "shop" and "other", each with "sql",
// "reports" and "tables" folders in that order. Report files go in the real program folder's
// Reports subfolder, which is wiped before and after every test, so each test starts with no such
// folder.
class ReportCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Ends in a slash so file names can be appended directly.
        folder_ = store::programFolder() + "Reports/";
        QDir(folder_).removeRecursively();
        // Expansion requests are recorded instead of reaching a view; AListedFolderOnlyExpands
        // reads this list.
        nav.hooks().expand = [this](TreeNode* node) { expanded.push_back(node); };
        // Routes the navigator's pick click to the commands, so the Assign query tests drive the
        // whole path through nav.Click alone.
        nav.hooks().assignQuery = [this](TreeNode* report, TreeNode* sql) {
            commands.AssignQueryToReport(report, sql);
        };

        // addNode returns a pair; only the tree node is needed here.
        TreeNode* server = tree.addNode<tree::TServerNode>(tree.root(), "Srv").first;
        shop = addDatabase(server, "shop");
        other = addDatabase(server, "other");
        // Looked up by node text, so these stay null if addDatabase stops naming the folder
        // "reports".
        shopReports = childAt(shop, "reports");
        otherReports = childAt(other, "reports");
    }

    void TearDown() override { QDir(folder_).removeRecursively(); }

    // The folders' TreePaths give the prefix of the report files, e.g. "Srv.shop.reports."
    // followed by the report name and a suffix such as "rpt".
    TreeNode* addDatabase(TreeNode* server, const QString& name)
    {
        auto [node, database] = tree.addNode<tree::TDatabaseNode>(server, name);
        database->Name = name;
        auto sqls = std::make_unique<tree::TSQLsNode>();
        sqls->TreePath = "Srv." + name + ".sql";
        tree.addNode(node, "sql", std::move(sqls));
        auto reportsFolder = std::make_unique<tree::TReportsNode>();
        reportsFolder->TreePath = "Srv." + name + ".reports";
        tree.addNode(node, "reports", std::move(reportsFolder));
        tree.addNode<tree::TTablesNode>(node, "tables");
        return node;
    }

    // Searches direct children only; returns nullptr when none has the text.
    static TreeNode* childAt(const TreeNode* node, const QString& text)
    {
        for (int i = 0; i < node->childCount(); ++i) {
            if (node->child(i)->text() == text)
                return node->child(i);
        }
        return nullptr;
    }

    // A failed ASSERT here returns from this helper only, not from the calling test, but the
    // failure is still recorded.
    void write(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(folder_);
        QFile file(folder_ + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // An absent or unreadable file reads as "<missing>", so it never compares equal to an expected
    // empty file.
    QByteArray contents(const QString& name) const
    {
        QFile file(folder_ + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Every entry of the Reports folder with its contents (folders as "<dir>").
    QMap<QString, QByteArray> folderContents() const
    {
        // QMap keeps its keys sorted, so keys() gives a name-ordered list that tests compare
        // directly; hidden entries are included so no leftover file is overlooked.
        QMap<QString, QByteArray> all;
        const QDir dir(folder_);
        for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            all[name] = QFileInfo(dir.filePath(name)).isDir() ? QByteArray("<dir>") : contents(name);
        return all;
    }

    // Assumes every child of the folder carries a TReportNode.
    static QStringList reportNames(const TreeNode* folder)
    {
        QStringList names;
        for (int i = 0; i < folder->childCount(); ++i)
            names << folder->child(i)->objectAs<TReportNode>()->Name;
        return names;
    }

    // Returns ListReports' result; some tests ignore it and check the nodes instead.
    bool list(TreeNode* folder) { return reports::ListReports(tree, nav, folder); }

    // The command acts on the tree's current node, so the folder is made current first.
    void newReport(TreeNode* folder)
    {
        tree.setCurrentNode(folder);
        commands.acNewReportExecute();
    }

    // Holds the answers each test queues and records every prompt and message the commands
    // produce; texts() lists both in order.
    test::ScriptedPrompter prompter;
    tree::ObjectTree tree;
    db::Connection scratch;
    store::TableActivity activity;
    tree::TreeNavigator nav{tree, scratch, activity};
    QStringList closed; // the TreePaths of the reports whose windows the commands closed
    // Called for each report window the commands close; the two delete tests show it runs only for
    // a report whose ReportShown is set.
    reports::ReportCommands commands{tree, nav, [this](tree::TreeNode* node, tree::WindowKind kind) {
                                         EXPECT_EQ(kind, tree::WindowKind::Report);
                                         closed << node->objectAs<tree::TReportNode>()->TreePath;
                                     }};
    std::vector<TreeNode*> expanded;
    TreeNode* shop = nullptr;
    TreeNode* other = nullptr;
    TreeNode* shopReports = nullptr;
    TreeNode* otherReports = nullptr;
    QString folder_;
};

// ---- listing --------------------------------------------------------------------------------

TEST_F(ReportCommandsTest, ListingMakesANodePerReportOfItsOwnDatabase)
{
    // A report name may itself hold dots: "a.b" is taken from the text between the folder prefix
    // and the final ".rpt".
    write("Srv.shop.reports.a.b.rpt", "[GLOBAL]\nCreated=x\n");
    // CRLF line ends are split into lines, and the final line end adds no empty line: this yields
    // {"select *", "from t;"}.
    write("Srv.shop.reports.a.b.sql", "select *\r\nfrom t;\r\n");
    write("Srv.shop.reports.a.b.sqlafter", "drop table tmp;\r\n");
    write("Srv.shop.reports.sales.rpt", ""); // no ".sql": an empty SQL text
    // Files of the other database must not appear in shop's listing.
    write("Srv.other.reports.stock.rpt", "");
    write("Srv.other.reports.stock.sql", "select 2;\r\n");

    EXPECT_TRUE(list(shopReports));

    ASSERT_EQ(reportNames(shopReports), (QStringList{"a.b", "sales"}));
    EXPECT_TRUE(shopReports->objectAs<tree::TReportsNode>()->InitDone);
    const TreeNode* ab = shopReports->child(0);
    const auto* report = ab->objectAs<TReportNode>();
    const QString base = folder_ + "Srv.shop.reports.a.b.";
    EXPECT_EQ(ab->text(), "a.b");
    EXPECT_EQ(ab->imageIndex(), 53);
    // The TreePath drops the "reports" part of the folder's path.
    EXPECT_EQ(report->TreePath, "Srv.shop.a.b");
    EXPECT_EQ(report->SqlFile, base + "sql");
    EXPECT_EQ(report->SqlAfterFile, base + "sqlafter");
    EXPECT_EQ(report->ReportFile, base + "rpt");
    // The .fr3 and .param paths are set even though neither file exists.
    EXPECT_EQ(report->FrfFile, base + "fr3");
    EXPECT_EQ(report->ParamFile, base + "param");
    EXPECT_EQ(report->SqlList, (QStringList{"select *", "from t;"}));
    EXPECT_EQ(report->SqlListAfter, QStringList{"drop table tmp;"});
    // The report is tied to the database above its folder.
    EXPECT_EQ(report->DatabaseNode, shop->objectAs<tree::TDatabaseNode>());

    const auto* sales = shopReports->child(1)->objectAs<TReportNode>();
    EXPECT_TRUE(sales->SqlList.isEmpty());
    EXPECT_TRUE(sales->SqlListAfter.isEmpty());

    EXPECT_TRUE(list(otherReports));
    EXPECT_EQ(reportNames(otherReports), QStringList{"stock"});
    EXPECT_EQ(otherReports->child(0)->objectAs<TReportNode>()->DatabaseNode,
              other->objectAs<tree::TDatabaseNode>());
    EXPECT_TRUE(prompter.texts().isEmpty());
}

// Once a folder is listed (InitDone), a second listing does not read the disk again: "two" gets no
// node and the folder is only expanded.
TEST_F(ReportCommandsTest, AListedFolderOnlyExpands)
{
    write("Srv.shop.reports.one.rpt", "");
    list(shopReports);
    EXPECT_TRUE(expanded.empty());

    write("Srv.shop.reports.two.rpt", "");
    list(shopReports);
    EXPECT_EQ(reportNames(shopReports), QStringList{"one"});
    EXPECT_EQ(expanded, std::vector<TreeNode*>{shopReports});
}

// A report whose SQL file can't be read stops the listing there; the folder
// stays unlisted, and the next listing adds only the missing nodes.
TEST_F(ReportCommandsTest, AFailedNodeSkipsTheRestAndLeavesTheFolderUnlisted)
{
    // Each report has only its .rpt file, so a missing .sql file counts as an empty text, not as a
    // failure.
    for (const char* name : {"a", "b", "c"})
        write(QString("Srv.shop.reports.%1.rpt").arg(name), "");
    // A directory named like b's .sql file makes reading that file fail.
    ASSERT_TRUE(QDir(folder_).mkdir("Srv.shop.reports.b.sql"));

    // a is added, b fails, c is never reached.
    list(shopReports);
    EXPECT_EQ(reportNames(shopReports), QStringList{"a"});
    EXPECT_FALSE(shopReports->objectAs<tree::TReportsNode>()->InitDone);

    // With the obstacle gone, the next listing adds b and c without adding a second node for a.
    ASSERT_TRUE(QDir(folder_).rmdir("Srv.shop.reports.b.sql"));
    list(shopReports);
    EXPECT_EQ(reportNames(shopReports), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(shopReports->objectAs<tree::TReportsNode>()->InitDone);
    EXPECT_TRUE(prompter.texts().isEmpty());
}

// ---- New report -----------------------------------------------------------------------------

TEST_F(ReportCommandsTest, NewReportRefusesEmptyAndForbiddenNamesBeforeTouchingTheDisk)
{
    // Each of these names is refused with the same message before any folder is created.
    for (const char* bad : {"", "a\\b", "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b"}) {
        prompter.clear();
        prompter.answerText(bad);
        newReport(shopReports);
        EXPECT_EQ(prompter.messages(), QStringList{kBadName}) << bad;
    }
    EXPECT_FALSE(QDir(folder_).exists());
    EXPECT_EQ(shopReports->childCount(), 0);

    prompter.clear();
    // Cancelling the name prompt asks nothing more and says nothing.
    prompter.answerCancelInput();
    newReport(shopReports);
    EXPECT_EQ(prompter.prompts(), (std::vector<test::Prompt>{{test::Kind::TextInput, "Enter report name"}}));
    EXPECT_FALSE(QDir(folder_).exists());
}

TEST_F(ReportCommandsTest, NewReportCreatesTheFolderAndTheMarkerAndListsTheNode)
{
    write("Srv.shop.reports.old.rpt", "");
    list(shopReports);
    // The node "old" stays in the tree after its file is gone; only the folder's absence matters
    // here.
    QDir(folder_).removeRecursively(); // the folder is created when missing

    prompter.answerText("a.b");
    newReport(shopReports);

    EXPECT_EQ(prompter.prompts(), (std::vector<test::Prompt>{{test::Kind::TextInput, "Enter report name"}}));
    // Only the .rpt marker is written; no .sql or other file is created.
    EXPECT_EQ(folderContents().keys(), QStringList{"Srv.shop.reports.a.b.rpt"});
    const store::IniFile ini = store::IniFile::load(folder_ + "Srv.shop.reports.a.b.rpt");
    EXPECT_EQ(ini.sections(), QStringList{"GLOBAL"});
    EXPECT_EQ(ini.keys("GLOBAL"), QStringList{"Created"});
    // Created starts with today's date in the system locale's short format, then a space.
    const QString today = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    EXPECT_TRUE(ini.value("GLOBAL", "Created").startsWith(today + " "))
        << ini.value("GLOBAL", "Created").toStdString();
    // the node of the listing before stays; the new one is added once
    EXPECT_EQ(reportNames(shopReports), (QStringList{"old", "a.b"}));
    EXPECT_TRUE(shopReports->objectAs<tree::TReportsNode>()->InitDone);

    // the same name in another database is another report
    prompter.answerText("a.b");
    // File names carry the database's prefix, so the same report name in two databases gives two
    // separate files.
    newReport(otherReports);
    EXPECT_EQ(folderContents().keys(),
              (QStringList{"Srv.other.reports.a.b.rpt", "Srv.shop.reports.a.b.rpt"}));
    EXPECT_EQ(reportNames(otherReports), QStringList{"a.b"});
}

TEST_F(ReportCommandsTest, NewReportOnAnExistingNameRewritesOnlyCreatedWhenConfirmed)
{
    const QByteArray rpt = "[GLOBAL]\nCreated=1/1/01 00:00:00\n\n[Notes]\nowner=ann\n";
    write("Srv.shop.reports.sales.rpt", rpt);
    write("Srv.shop.reports.sales.sql", "select 1;\r\n");
    write("Srv.shop.reports.sales.param", "params");
    list(shopReports);

    // Cancelling the overwrite question leaves the .rpt byte for byte as it was.
    prompter.answerText("sales").answerCancel();
    newReport(shopReports);
    EXPECT_EQ(prompter.prompts(), (std::vector<test::Prompt>{{test::Kind::TextInput, "Enter report name"},
                                                             {test::Kind::OkCancel, "Overwrite existing?"}}));
    EXPECT_EQ(contents("Srv.shop.reports.sales.rpt"), rpt);

    prompter.clear();
    prompter.answerText("sales").answerOk();
    newReport(shopReports);
    EXPECT_TRUE(prompter.messages().isEmpty());
    const store::IniFile ini = store::IniFile::load(folder_ + "Srv.shop.reports.sales.rpt");
    // Confirming replaces only the Created value; other sections of the .rpt and the report's
    // other files are kept.
    EXPECT_NE(ini.value("GLOBAL", "Created"), "1/1/01 00:00:00");
    EXPECT_EQ(ini.value("Notes", "owner"), "ann");
    EXPECT_EQ(contents("Srv.shop.reports.sales.sql"), "select 1;\r\n");
    EXPECT_EQ(contents("Srv.shop.reports.sales.param"), "params");
    // The existing node is reused, not duplicated.
    EXPECT_EQ(reportNames(shopReports), QStringList{"sales"});
}

// A plain file at the Reports path stops the folder from being created; the message is shown and
// no node is added.
TEST_F(ReportCommandsTest, NewReportSaysWhenTheReportsFolderCantBeCreated)
{
    // a file where the folder should be
    QFile blocker(store::programFolder() + "Reports");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    prompter.answerText("sales");
    newReport(shopReports);
    EXPECT_EQ(prompter.messages(), QStringList{"Can't create Reports save folder!!"});
    EXPECT_EQ(shopReports->childCount(), 0);
    // The blocking file is removed here so the next tests can create the folder.
    QFile::remove(store::programFolder() + "Reports");
}

// ---- Assign query ---------------------------------------------------------------------------

class AssignQueryTest : public ReportCommandsTest
{
protected:
    // The report "sales" of shop starts with the SQL "select old;"; the saved SQL "stock" belongs
    // to other, so a successful assign visibly moves the report's database.
    void SetUp() override
    {
        ReportCommandsTest::SetUp();
        write("Srv.shop.reports.sales.rpt", "");
        write("Srv.shop.reports.sales.sql", "select old;\r\n");
        list(shopReports);
        report = shopReports->child(0);
        sqlNode = addSql(childAt(other, "sql"), "stock", {"select *", "from stock;"});
    }

    // AddSqlNode appends, so the new node is taken as the folder's last child.
    TreeNode* addSql(TreeNode* folder, const QString& name, const QStringList& lines)
    {
        EXPECT_TRUE(nav.AddSqlNode(folder, name, lines));
        return folder->child(folder->childCount() - 1);
    }

    // Run on the current report node, the command puts the navigator into pick mode for that
    // report.
    void pickFor(TreeNode* reportNode)
    {
        tree.setCurrentNode(reportNode);
        commands.acAssignQueryExecute();
    }

    TreeNode* report = nullptr;
    TreeNode* sqlNode = nullptr;
};

TEST_F(AssignQueryTest, AClickOnSavedSqlGivesTheReportItsTextAndDatabase)
{
    auto* object = report->objectAs<TReportNode>();
    object->SqlFile.clear(); // set again from the folder and name

    pickFor(report);
    EXPECT_TRUE(nav.PickSqlMode);
    // In pick mode a saved SQL node shows the pointing-hand cursor.
    EXPECT_EQ(nav.CursorOver(sqlNode), tree::TreeNavigator::Cursor::PointingHand);
    nav.Click(sqlNode);

    EXPECT_FALSE(nav.PickSqlMode);
    EXPECT_EQ(object->SqlList, (QStringList{"select *", "from stock;"}));
    EXPECT_EQ(object->DatabaseNode, other->objectAs<tree::TDatabaseNode>());
    EXPECT_EQ(object->SqlFile, folder_ + "Srv.shop.reports.sales.sql");
    // The new text is written to the report's .sql file with CRLF line ends.
    EXPECT_EQ(contents("Srv.shop.reports.sales.sql"), "select *\r\nfrom stock;\r\n");
    EXPECT_TRUE(prompter.texts().isEmpty());
}

TEST_F(AssignQueryTest, AClickOnAnyOtherNodeEndsTheModeAndChangesNothing)
{
    auto* object = report->objectAs<TReportNode>();
    // A tables folder, an sql folder, the report itself and a database: each click ends pick mode
    // without assigning anything.
    for (TreeNode* clicked : {childAt(shop, "tables"), childAt(other, "sql"), report, other}) {
        pickFor(report);
        nav.Click(clicked);
        EXPECT_FALSE(nav.PickSqlMode) << clicked->text().toStdString();
    }
    EXPECT_EQ(object->SqlList, QStringList{"select old;"});
    EXPECT_EQ(object->DatabaseNode, shop->objectAs<tree::TDatabaseNode>());
    EXPECT_EQ(contents("Srv.shop.reports.sales.sql"), "select old;\r\n");
    EXPECT_TRUE(prompter.texts().isEmpty());
}

// A directory in place of the .sql file makes the save fail; the in-memory report keeps its old
// text and database.
TEST_F(AssignQueryTest, AFailedSaveSaysSoAndLeavesTheReportAsItWas)
{
    QFile::remove(folder_ + "Srv.shop.reports.sales.sql");
    ASSERT_TRUE(QDir(folder_).mkdir("Srv.shop.reports.sales.sql"));
    auto* object = report->objectAs<TReportNode>();

    pickFor(report);
    nav.Click(sqlNode);

    EXPECT_EQ(prompter.messages(), QStringList{kCantAssign});
    EXPECT_EQ(object->SqlList, QStringList{"select old;"});
    EXPECT_EQ(object->DatabaseNode, shop->objectAs<tree::TDatabaseNode>());
}

// Deleting the report being picked for clears both PickSqlMode and PickReportNode, so a later
// click on the SQL node assigns nothing and shows no message.
TEST_F(AssignQueryTest, DeletingThePickedReportEndsThePick)
{
    pickFor(report);
    tree.setCurrentNode(report);
    commands.acDeleteReportExecute();
    EXPECT_FALSE(nav.PickSqlMode);
    EXPECT_EQ(nav.PickReportNode, nullptr);
    nav.Click(sqlNode);
    EXPECT_TRUE(prompter.texts().isEmpty());
}

// ---- Delete report --------------------------------------------------------------------------

struct DeleteCase
{
    const char* what;
    QStringList present; // suffixes of the report's files before the delete
    QStringList after;   // suffixes of the report's files afterwards
    // Whether the delete ends with the "Problems" message.
    bool problem;
};

// Used by gtest to print the case's description in failure output.
void PrintTo(const DeleteCase& c, std::ostream* os)
{
    *os << c.what;
}

class DeleteReportTest : public ReportCommandsTest, public ::testing::WithParamInterface<DeleteCase>
{};

// Files are renamed with ".deleted" added, in the order .sql, .sqlafter, .rpt, .fr3; the first
// rename whose target already exists stops the rest. The .param file is never renamed. The node is
// removed and the shown window closed even when a rename fails.
TEST_P(DeleteReportTest, RenamesTheFilesInOrderUntilOneFails)
{
    const DeleteCase& c = GetParam();
    const QString base = "Srv.shop.reports.sales.";
    write(base + "rpt", "");
    for (const QString& suffix : c.present)
        write(base + suffix, suffix.toUtf8());
    // Shares the prefix "sales" but belongs to another report; it must survive the delete.
    write("Srv.shop.reports.salesman.sql", "kept");
    list(shopReports);
    ASSERT_EQ(reportNames(shopReports), QStringList{"sales"});
    // Marks the report's window as shown, so the delete must close it.
    shopReports->child(0)->objectAs<TReportNode>()->ReportShown = true;

    tree.setCurrentNode(shopReports->child(0));
    commands.acDeleteReportExecute();

    QStringList after;
    for (const QString& name : folderContents().keys()) {
        if (name.startsWith(base))
            after << name.mid(base.size());
    }
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(contents("Srv.shop.reports.salesman.sql"), "kept");
    EXPECT_EQ(shopReports->childCount(), 0);
    EXPECT_EQ(closed, QStringList{"Srv.shop.sales"});
    EXPECT_EQ(prompter.messages(), c.problem ? QStringList{kProblems} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteReportTest,
    ::testing::Values(
        DeleteCase{"all files",
                   {"sql", "sqlafter", "fr3", "param"},
                   {"fr3.deleted", "param", "rpt.deleted", "sql.deleted", "sqlafter.deleted"},
                   false},
        DeleteCase{"no sqlafter", {"sql", "fr3"}, {"fr3.deleted", "rpt.deleted", "sql.deleted"}, false},
        // the ".rpt" can't take the name of an earlier delete: it and the
        // ".fr3" after it stay
        DeleteCase{"rpt deleted before",
                   {"sql", "sqlafter", "fr3", "rpt.deleted"},
                   {"fr3", "rpt", "rpt.deleted", "sql.deleted", "sqlafter.deleted"},
                   true},
        DeleteCase{"sql deleted before",
                   {"sql", "sqlafter", "sql.deleted"},
                   {"rpt", "sql", "sql.deleted", "sqlafter"},
                   true}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) {
        // gtest parameter names allow only letters, digits and underscores, so spaces become
        // underscores.
        QString name = info.param.what;
        return name.replace(' ', '_').toStdString();
    });

// With ReportShown unset no close is requested, and a report with only its .rpt leaves just the
// renamed .rpt.
TEST_F(ReportCommandsTest, DeleteLeavesNoWindowToCloseWhenNoneIsOpen)
{
    write("Srv.shop.reports.sales.rpt", "");
    list(shopReports);
    tree.setCurrentNode(shopReports->child(0));
    commands.acDeleteReportExecute();
    EXPECT_TRUE(closed.isEmpty());
    EXPECT_EQ(folderContents().keys(), QStringList{"Srv.shop.reports.sales.rpt.deleted"});
}

} // namespace
