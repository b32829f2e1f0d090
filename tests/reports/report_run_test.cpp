// Running reports against the sandbox server: the report script (what is
// sent, checked in the server's general log), whole runs with scripted
// prompts, the layout made from the template, and "Run after SQL".
#include "reports/report_run.h"
#include "reports/report_script.h"

#include "db/db_error.h"
#include "report_fixture.h"
#include "reports/report_designer.h"
#include "reports/report_host.h"
#include "support/scripted_prompter.h"
#include "support/when_shown.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Tests report runs against a sandbox database. RunReportScript splits a script into statements,
// sends those before the first result statement, and hands that one back. ReportRunner::OpenReport
// asks for every parameter through a scripted prompter before anything is sent, then runs the
// script. DesignReport and ExecuteReport make or check the report's layout file and open the
// designer or preview; the report's "Run after SQL" runs only once that window is closed. Each
// test builds its report through ReportFixture and uses sent() to see what reached the server.
// These PrintTo overloads make gtest print QStrings and case structs readably.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using reports::ReportParam;
using test::Kind;
using test::Prompt;

// The first statement of every run. The backticks are needed because the database name holds a
// hyphen.
const QString Use = QStringLiteral("use `report-run`");
// The message expected when the template can't be copied to the report's layout file, CR LF pairs
// included.
const QString NoTemplate = QStringLiteral("ERROR!\r\n\r\nCan't find report template!");
// The message expected when a run from the tree finds no layout file.
const QString NoLayout = QStringLiteral("ERROR!\r\n\r\nCan't find report file!");

// ---- the report script ----------------------------------------------------------------------------

struct ScriptCase
{
    // The case name that PrintTo writes into gtest's output.
    const char* what;
    // The raw script text, with CR LF line breaks.
    QString script;
    QString result;   // the result statement handed back
    QStringList sent; // what reached the server, in order
    // True when RunReportScript must throw db::DbError; result then stays empty, because the
    // assignment never happens.
    bool fails = false;
};

void PrintTo(const ScriptCase& c, std::ostream* os)
{
    *os << c.what;
}

// Joins the fixture's sandbox database and report helpers with one ScriptCase per instance.
class ReportScriptTest : public test::ReportFixture, public ::testing::WithParamInterface<ScriptCase>
{};

TEST_P(ReportScriptTest, SendsWhatComesBeforeTheResultStatement)
{
    const ScriptCase& c = GetParam();
    // Takes what the fixture already sent, so the later sent() holds only this call's statements.
    sent();
    auto* database = databaseNode->objectAs<tree::TDatabaseNode>();
    QString result;
    bool failed = false;
    try {
        // Throws db::DbError at the first failing statement, so nothing after it is sent.
        result = reports::RunReportScript(*database, c.script);
    } catch (const db::DbError&) {
        failed = true;
    }
    EXPECT_EQ(failed, c.fails);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(sent(), c.sent);
    // No case gets as far as a delete.
    EXPECT_EQ(admin->select("select count(*) from `report-run`.t").text(0, 0), "3");
}

// Traced cases: "set @a=1; select @a" sends the set and returns the select. A quoted semicolon
// still cuts, so "update t set name = 'a" reaches the server and fails. "checksum table t" starts
// with CHECK, so it counts as the result and the delete after it is never sent. With no result
// statement every piece is sent and an empty result comes back.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportScriptTest,
    ::testing::Values(
        ScriptCase{"a variable set before the result", "set @a=1; select @a", "select @a", {Use, "set @a=1"}},
        ScriptCase{"nothing after the result statement is sent",
                   "update t set name = 'x' where id = 1;\r\nselect * from t;\r\ndelete from t",
                   "select * from t",
                   {Use, "update t set name = 'x' where id = 1"}},
        ScriptCase{"lines are joined with spaces and pieces trimmed",
                   "update t\r\nset name = 'y'\r\n\twhere id = 2 ;\r\n;\r\n  SHOW\r\ntables",
                   "SHOW tables",
                   {Use, "update t set name = 'y' \twhere id = 2"}},
        ScriptCase{"comment lines in the first column are dropped",
                   "# delete from t;\r\n// delete from t;\r\nselect 1",
                   "select 1",
                   {Use}},
        ScriptCase{"an indented comment line is sent as it stands",
                   "  # kept;\r\nselect 1",
                   "select 1",
                   {Use, "# kept"}},
        ScriptCase{"a semicolon in quotes cuts all the same",
                   "update t set name = 'a;b' where id = 3; select 1",
                   "",
                   {Use, "update t set name = 'a"},
                   true},
        ScriptCase{"the prefix test takes CHECKSUM for CHECK",
                   "checksum table t; delete from t",
                   "checksum table t",
                   {Use}},
        ScriptCase{"without a result statement everything runs",
                   "update t set name = 'z' where id = 3; set @b = 2",
                   "",
                   {Use, "update t set name = 'z' where id = 3", "set @b = 2"}},
        ScriptCase{"a failing statement stops the script",
                   "update nosuch set x = 1; delete from t; select 1",
                   "",
                   {Use, "update nosuch set x = 1"},
                   true}));

// ---- whole runs -------------------------------------------------------------------------------------

class ReportRunTest : public test::ReportFixture
{
protected:
    // One runner per test, since gtest makes a fresh fixture for each TEST_F.
    reports::ReportRunner runner;
};

TEST_F(ReportRunTest, ADateParameterSelectsTheRowsOfThatDay)
{
    // The answer replaces <P>d<\P> in the SQL; the date below becomes '2005-01-31', which the
    // expectations show matches rows 1 and 3.
    TreeNode* node = addReport("byday", {"select id from t", "where day = '<P>d<\\P>' order by id"},
                               {ReportParam{1, "d", "Date", "", "Which day?"}});
    test::ScriptedPrompter prompter;
    prompter.answerDate(QDateTime(QDate(2005, 1, 31), QTime(0, 0)));
    sent();
    // An empty optional is what a cancelled or failed run gives.
    const std::optional<db::ResultSet> rows = runner.OpenReport(*reportOf(node));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->text(0, 0), "1");
    EXPECT_EQ(rows->text(1, 0), "3");
    // (The key columns of the result's table are looked up after it.)
    EXPECT_EQ(sent().first(2), (QStringList{Use, "select id from t where day = '2005-01-31' order by id"}));
    EXPECT_EQ(prompter.prompts(), (std::vector<Prompt>{{Kind::DateInput, "Which day?"}}));
}

TEST_F(ReportRunTest, StatementsBeforeTheResultAreSeenByIt)
{
    // The set runs on the same connection before the select, so @a is 1 there and n comes back as
    // 2.
    TreeNode* node = addReport("var", {"set @a=1;", "select @a + 1 as n"});
    test::ScriptedPrompter prompter;
    const std::optional<db::ResultSet> rows = runner.OpenReport(*reportOf(node));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->text(0, 0), "2");
}

TEST_F(ReportRunTest, RowsOfAnEarlierRunStayWhenTheParamFileGoes)
{
    TreeNode* node = addReport("kept", {"select name from t where id = <P>id<\\P>"},
                               {ReportParam{1, "id", "Number", "", "Id"}});
    test::ScriptedPrompter prompter;
    // One answer per run: the first run gets "1", the second "2".
    prompter.answerText("1").answerText("2");
    ASSERT_TRUE(runner.OpenReport(*reportOf(node)));
    // With the parameter file gone, the second run still prompts again and returns the row for its
    // own answer, id 2.
    ASSERT_TRUE(QFile::remove(reportOf(node)->ParamFile));
    const std::optional<db::ResultSet> rows = runner.OpenReport(*reportOf(node));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->text(0, 0), "two");
    EXPECT_EQ(prompter.texts(), (QStringList{"Id", "Id"}));
}

TEST_F(ReportRunTest, CancelOnTheSecondOfThreePromptsSendsNothing)
{
    // The first statement is a delete, so the row count checked at the end shows whether anything
    // ran.
    TreeNode* node = addReport("three",
                               {"delete from t where id = <P>a<\\P> or name = '<P>b<\\P>';",
                                "select * from t where day = '<P>c<\\P>'"},
                               {ReportParam{1, "a", "Number", "", "A"}, ReportParam{2, "b", "Text", "", "B"},
                                ReportParam{3, "c", "Date", "", "C"}});
    test::ScriptedPrompter prompter;
    // Cancels at prompt B, so C is never asked. Because every prompt comes before any statement,
    // not even the use is sent.
    prompter.answerText("1").answerCancelInput();
    sent();
    EXPECT_FALSE(runner.OpenReport(*reportOf(node)));
    EXPECT_EQ(sent(), QStringList());
    EXPECT_EQ(prompter.prompts(), (std::vector<Prompt>{{Kind::TextInput, "A"}, {Kind::TextInput, "B"}}));
    EXPECT_EQ(admin->select("select count(*) from `report-run`.t").text(0, 0), "3");
}

// Failures reach the user with the server's text; nothing that ended a run
// quietly says a word.
struct FailureCase
{
    const char* what;
    // The report's SQL lines; an empty list gives a report with no SQL at all.
    QStringList sql;
    QString message; // the start of the one error shown; empty: none
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.what;
}

class ReportRunFailureTest : public test::ReportFixture, public ::testing::WithParamInterface<FailureCase>
{};

TEST_P(ReportRunFailureTest, TellsTheServersMessageOrNothing)
{
    const FailureCase& c = GetParam();
    TreeNode* node = addReport("failing", c.sql);
    test::ScriptedPrompter prompter;
    reports::ReportRunner runner;
    // Every case fails, so OpenReport hands back nothing.
    EXPECT_FALSE(runner.OpenReport(*reportOf(node)));
    if (c.message.isEmpty()) {
        EXPECT_EQ(prompter.messages(), QStringList());
    } else {
        // Exactly one message is allowed; if there are more, they are joined with | in the failure
        // output.
        ASSERT_EQ(prompter.messages().size(), 1) << prompter.messages().join('|').toStdString();
        EXPECT_TRUE(prompter.messages()[0].startsWith(c.message)) << prompter.messages()[0].toStdString();
    }
}

// The server's own text is matched by its start: "Unknown table" for the dropped table, the full
// "doesn't exist" text for the result's table, and "Empty Query" when only a set is given. An
// empty SQL list ends without any message.
INSTANTIATE_TEST_SUITE_P(Cases, ReportRunFailureTest,
                         ::testing::Values(FailureCase{"no result statement", {"set @x = 1"}, "Empty Query"},
                                           FailureCase{"a statement before the result fails",
                                                       {"drop table nosuch; select 1"},
                                                       "Unknown table"},
                                           FailureCase{"the result statement fails",
                                                       {"select * from nosuch"},
                                                       "Table 'report-run.nosuch' doesn't exist"},
                                           FailureCase{"an empty report SQL", {}, ""}));

// ---- the layout, the designer and the preview -----------------------------------------------------------

enum class Command
{
    // Runs DesignReport.
    Design,
    // Runs ExecuteReport with false as its last argument; this run needs an existing layout.
    ExecuteFromTree,
    // Runs ExecuteReport with true; this run copies the template when the layout is missing.
    ExecuteFromEditWindow
};

enum class Layout
{
    // No layout file, which the fixture's contents() reads back as "<missing>".
    Missing,
    // The text that putTemplate() wrote.
    Template,
    // The ownLayout() text written before the run.
    Own
};

struct LayoutCase
{
    const char* what;
    Command command;
    bool hasLayout;     // the report's ".fr3" file is there before
    bool layoutMissing; // the template can't be copied to the report's ".fr3" (no such folder)
    // The prompter messages expected, in order.
    QStringList messages;
    // Whether the preview window must open.
    bool previewShown;
    Layout layoutAfter; // the ".fr3" file afterwards
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.what;
}

class ReportLayoutTest : public test::ReportFixture, public ::testing::WithParamInterface<LayoutCase>
{};

TEST_P(ReportLayoutTest, MakesTheLayoutFromTheTemplateWhereItShould)
{
    const LayoutCase& c = GetParam();
    // Keeps the template text to compare with the layout file afterwards.
    const QByteArray templateText = putTemplate();
    TreeNode* node =
        addReport("layout", {"select * from t"}, {}, {"update t set name = 'after' where id = 1"});
    tree::TReportNode* report = reportOf(node);
    if (c.layoutMissing)
        report->FrfFile = reports::ReportsFolder() + "nosuchfolder/layout.fr3";
    if (c.hasLayout) {
        QFile file(report->FrfFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ownLayout());
    }

    test::ScriptedPrompter prompter;
    reports::ReportRunner runner;
    bool shown = false;
    if (c.previewShown) {
        // The handler is registered before the run starts. reject() closes the preview, after
        // which the "Run after SQL" may run.
        test::whenShown<reports::ReportPreviewWindow>([&](reports::ReportPreviewWindow* preview) {
            shown = true;
            // "Run after SQL" waits for the preview to close.
            EXPECT_EQ(admin->select("select name from `report-run`.t where id = 1").text(0, 0), "one");
            preview->reject();
        });
    }
    // The designer opens on the layout, modal, with the report's data; it
    // is closed unchanged.
    const bool designs = c.command == Command::Design && !c.layoutMissing;
    bool designed = false;
    if (designs) {
        test::whenShown<reports::ReportDesignerWindow>([&](reports::ReportDesignerWindow* designer) {
            designed = true;
            EXPECT_TRUE(designer->isModal());
            EXPECT_EQ(designer->fieldPanel()->topLevelItem(0)->childCount(), 3) << "id, name, day";
            // The "Run after SQL" has not run yet while the designer is open.
            EXPECT_EQ(admin->select("select name from `report-run`.t where id = 1").text(0, 0), "one");
            designer->reject();
        });
    }
    switch (c.command) {
    case Command::Design:
        runner.DesignReport(*report, nullptr);
        break;
    case Command::ExecuteFromTree:
        runner.ExecuteReport(*report, nullptr, false);
        break;
    case Command::ExecuteFromEditWindow:
        runner.ExecuteReport(*report, nullptr, true);
        break;
    }
    EXPECT_EQ(shown, c.previewShown);
    EXPECT_EQ(designed, designs);
    EXPECT_EQ(prompter.messages(), c.messages);
    // Maps the expected layout state to the bytes the file must hold.
    const QByteArray expected = c.layoutAfter == Layout::Template ? templateText
                                : c.layoutAfter == Layout::Own    ? ownLayout()
                                                                  : QByteArray("<missing>");
    EXPECT_EQ(contents(report->FrfFile), expected);
    // The report's data was open, so "Run after SQL" ran in every case.
    EXPECT_EQ(admin->select("select name from `report-run`.t where id = 1").text(0, 0), "after");
}

// Design and the edit window copy the template when no layout exists, and show NoTemplate when
// they can't. The tree run instead shows NoLayout and opens nothing. An existing own layout is
// left unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportLayoutTest,
    ::testing::Values(
        LayoutCase{"design copies the template", Command::Design, false, false, {}, false, Layout::Template},
        LayoutCase{"design keeps an own layout", Command::Design, true, false, {}, false, Layout::Own},
        LayoutCase{"design without a way to copy",
                   Command::Design,
                   false,
                   true,
                   {NoTemplate},
                   false,
                   Layout::Missing},
        LayoutCase{"execute from the tree needs a layout",
                   Command::ExecuteFromTree,
                   false,
                   false,
                   {NoLayout},
                   false,
                   Layout::Missing},
        LayoutCase{"execute from the tree shows the layout",
                   Command::ExecuteFromTree,
                   true,
                   false,
                   {},
                   true,
                   Layout::Own},
        LayoutCase{"execute from the edit window copies the template",
                   Command::ExecuteFromEditWindow,
                   false,
                   false,
                   {},
                   true,
                   Layout::Template},
        LayoutCase{"execute from the edit window without a way to copy",
                   Command::ExecuteFromEditWindow,
                   false,
                   true,
                   {NoTemplate},
                   false,
                   Layout::Missing}));

TEST_F(ReportRunTest, AFailingRunAfterSqlIsToldAndStops)
{
    // The comment line is dropped, the update of nosuch fails, and the third statement is never
    // sent, so row 1 keeps its name.
    TreeNode* node =
        addReport("after", {"select 1"}, {},
                  {"# cleanup", "update nosuch set x = 1;", "update t set name = 'no' where id = 1"});
    putTemplate();
    test::ScriptedPrompter prompter;
    test::whenShown<reports::ReportDesignerWindow>(
        [](reports::ReportDesignerWindow* designer) { designer->reject(); });
    // The "Run after SQL" runs once the designer is rejected, and its failure becomes the one
    // message.
    runner.DesignReport(*reportOf(node), nullptr);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].contains("nosuch")) << prompter.messages()[0].toStdString();
    EXPECT_EQ(admin->select("select name from `report-run`.t where id = 1").text(0, 0), "one");
}

} // namespace
