// The script executor against the sandbox server, driven through a host that
// records what the window would show and sends its statements to a real
// connection.
#include "sql/script_executor.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "db/quoting.h"
#include "support/sandbox.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <vector>

// Drives sql::TScriptExecutor against a sandbox database through RecordingHost. The host records
// every window call the executor makes and sends statements to a second connection that has no
// database selected. Execute parses the editor lines into statements, sends a use for
// DatabaseName, then runs the statements in order, writing history lines and a timed status. A
// breakpoint pauses the run, and the next Execute continues with the statements already parsed,
// without another use. A result statement, a failure or Stop ends the run, and the next Execute
// starts over from the text. This PrintTo makes gtest print QStrings quoted.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

const QString Database = QStringLiteral("exec-test"); // needs quoting in "use"
// What caption() returns; it is the second line of each history header.
const QString Caption = QStringLiteral("srv.exec-test.prices");
// Closes the history lines of each statement.
const QString Separator = QStringLiteral("----------");
// The first header line, so counting it counts how many runs started.
const QString HeaderMark = QStringLiteral("##########");
// Shown once when a result statement has statements after it; those statements are dropped.
const QString Warning = QStringLiteral(
    "WARNING!\r\n\r\nSome SQL statements have not been executed! Multiple SELECT statements!!");
// The server's text for an empty statement.
const QString EmptyQuery = QStringLiteral("Query was empty");

// The window's side: editor, status panel, history pane, buttons and grid
// are recorded; the connection operations go to the server.
class RecordingHost : public sql::ScriptHost
{
public:
    // Keeps only a reference, so the connection must outlive the host; the fixture owns both.
    explicit RecordingHost(db::Connection& connection) : connection_(connection) {}

    // The editor text, one entry per line, as editorLines() hands it out.
    QStringList lines;
    // Line numbers, counted from 0, that hold a breakpoint.
    std::set<int> breakpoints;
    // The status panel text; "ready" shows that a run never touched it.
    QString status = QStringLiteral("ready");

    QStringList history;
    QStringList messages;
    QStringList errors;
    QStringList repainted; // the status text at each repaint
    // Each setContinueEnabled value, in call order.
    std::vector<bool> buttons;
    std::vector<int> executionLines;
    // Each freezeGrid value, in call order.
    std::vector<bool> freezes;
    // Counts showData calls; only a successful result statement makes one.
    int showDataCalls = 0;
    // A failure of the window itself, not of a statement: the n-th repaint throws.
    qsizetype failingRepaint = -1;

    // False until the button was set at least once, otherwise its last state.
    bool buttonsEnabled() const { return !buttons.empty() && buttons.back(); }
    // -1 when setExecutionLine was never called, otherwise its last value.
    int executionLine() const { return executionLines.empty() ? -1 : executionLines.back(); }

    QStringList editorLines() const override { return lines; }
    bool hasBreakpoint(int line) const override { return breakpoints.count(line) > 0; }
    void setBreakpoint(int line, bool on) override
    {
        if (on)
            breakpoints.insert(line);
        else
            breakpoints.erase(line);
    }
    QString caption() const override { return Caption; }
    uint64_t executeStatement(const QString& statement) override { return connection_.execute(statement); }
    // Keeps the rows so that resultRowCount and showData can read them.
    void openResult(const QString& statement) override { result_ = connection_.select(statement); }
    qsizetype resultRowCount() const override { return result_.rowCount(); }
    void closeResult() override { result_ = {}; }

    void appendHistory(const QString& line) override { history << line; }
    QString statusText() const override { return status; }
    void setStatusText(const QString& text) override { status = text; }
    void repaintNow() override
    {
        repainted << status;
        // The count is checked after the append. So failingRepaint 2 throws on the second repaint,
        // and -1 can never match.
        if (repainted.size() == failingRepaint)
            throw std::runtime_error("the window could not paint");
    }
    void showMessage(const QString& text) override { messages << text; }
    void showError(const QString& text) override { errors << text; }
    void setContinueEnabled(bool enabled) override { buttons.push_back(enabled); }
    void setExecutionLine(int line) override { executionLines.push_back(line); }
    void showData() override
    {
        ++showDataCalls;
        // Puts the row count on the status panel; the executor then appends the time, giving for
        // example "12  (time: 00.015)".
        status = QString::number(result_.rowCount());
    }
    void freezeGrid(bool frozen) override { freezes.push_back(frozen); }

private:
    db::Connection& connection_;
    db::ResultSet result_;
};

// The three lines that start each run's history; the third is a single blank.
QStringList header()
{
    return {HeaderMark, Caption, QStringLiteral(" ")};
}

// `status` is `text` followed by the time suffix.
::testing::AssertionResult timed(const QString& status, const QString& text)
{
    // Two blanks, then the time. Hours and minutes are optional, so "12  (time: 01:15.250)"
    // matches the text "12".
    const QRegularExpression form("^" + QRegularExpression::escape(text) +
                                  R"(  \(time: (\d+:)?(\d\d:)?\d\d\.\d\d\d\)$)");
    if (form.match(status).hasMatch())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << '"' << status.toStdString() << "\" is not \"" << text.toStdString() << "\" with the time";
}

// The milliseconds that the time suffix of `status` shows (under an hour), or -1.
qint64 shownTime(const QString& status)
{
    // The minutes are optional: "01:15.250" gives (1*60+15)*1000+250 = 75250. Only the end of the
    // text is anchored.
    static const QRegularExpression form(R"(\(time: (?:(\d\d):)?(\d\d)\.(\d\d\d)\)$)");
    const QRegularExpressionMatch m = form.match(status);
    if (!m.hasMatch())
        return -1;
    return (m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 1000 + m.captured(3).toLongLong();
}

class ScriptExecutorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        admin = test::connectSandbox();
        // Dropping first keeps a database left over from an aborted run from failing the create.
        admin->execute("drop database if exists " + db::quoteIdentifier(Database));
        admin->execute("create database " + db::quoteIdentifier(Database));
        admin->execute("use " + db::quoteIdentifier(Database));
        // The scratch data: 12 items, each with qty 0, and an empty log.
        admin->execute("create table items (id int primary key, qty int)");
        for (int id = 1; id <= 12; ++id)
            admin->execute(QStringLiteral("insert into items values (%1, 0)").arg(id));
        admin->execute("create table log (v int)");
        // No database selected: only the executor's "use" points it at the scratch one.
        connection = test::connectSandbox();
        // The host and executor are made only once the connection exists, since the host keeps a
        // reference to it.
        restart();
    }
    void TearDown() override
    {
        admin->executeQuiet("drop database if exists " + db::quoteIdentifier(Database));
    }

    // A new window on the same connection.
    void restart()
    {
        // Gives fresh window state, with empty history, buttons and breakpoints, on the same
        // server connection.
        host = std::make_unique<RecordingHost>(*connection);
        executor = std::make_unique<sql::TScriptExecutor>(*host);
        executor->DatabaseName = Database;
    }

    // The first column of every row, as text.
    QStringList column(const QString& sql)
    {
        const db::ResultSet rows = admin->select(sql);
        QStringList out;
        for (qsizetype r = 0; r < rows.rowCount(); ++r)
            out << rows.text(r, 0);
        return out;
    }
    QStringList logged() { return column("select v from log order by v"); }
    // The statements this connection sent, read from the server's general log by its thread id.
    QStringList serverLog() { return test::generalLog(connection->threadId()); }

    // Runs the statement on admin to get the server's exact error text, so expectations don't
    // hard-code it.
    QString serverError(const QString& statement)
    {
        try {
            admin->execute(statement);
        } catch (const db::DbError& e) {
            return e.message();
        }
        ADD_FAILURE() << "no error from " << statement.toStdString();
        return {};
    }

    std::unique_ptr<db::Connection> admin;
    std::unique_ptr<db::Connection> connection;
    std::unique_ptr<RecordingHost> host;
    std::unique_ptr<sql::TScriptExecutor> executor;
};

TEST_F(ScriptExecutorTest, UpdateThenSelectWritesNineHistoryLinesAndShowsTheRows)
{
    host->lines = {"update items set qty = qty + 1 where id <= 5;", "select * from items"};
    executor->Execute();

    // The header, then for each statement its text, "AR: n" or "RR: n", and the separator: 3 + 3 +
    // 3 = 9 lines.
    EXPECT_EQ(host->history, (header() + QStringList{"update items set qty = qty + 1 where id <= 5", "AR: 5",
                                                     Separator, "select * from items", "RR: 12", Separator}));
    // showData set the status to the row count, 12, and the time was appended to it.
    EXPECT_TRUE(timed(host->status, "12"));
    // Each statement is on the status panel when the window repaints before it runs.
    EXPECT_EQ(host->repainted,
              (QStringList{"update items set qty = qty + 1 where id <= 5", "select * from items"}));
    EXPECT_EQ(host->freezes, (std::vector<bool>{true, false}));
    EXPECT_EQ(host->showDataCalls, 1);
    EXPECT_TRUE(host->messages.isEmpty());
    EXPECT_FALSE(executor->Running);
    EXPECT_EQ(host->executionLine(), -1);
    EXPECT_FALSE(host->buttonsEnabled());
    // Five rows each went from 0 to 1.
    EXPECT_EQ(column("select sum(qty) from items"), QStringList{"5"});

    const QStringList sent = serverLog();
    ASSERT_FALSE(sent.isEmpty());
    // The use comes first and quotes the hyphenated name.
    EXPECT_EQ(sent.first(), "use `exec-test`");
}

// A blank follows each joined line, so "insert into log values" + " " + "  (1), (2)" + " " gives
// the first case's statement, trailing blank included. An indented # or a -- is sent along, and
// the server treats the rest of that statement as a comment, so only 1 and 3 are logged. The
// marker case logs 34, the length of its 18 + 16 character string, which shows the text went
// through unchanged.
TEST_F(ScriptExecutorTest, ScriptIsJoinedAndSplitAtEverySemicolon)
{
    // The server's error for the cut-off text that the quoted-semicolon case sends.
    const QString quoteError = serverError("insert into log values (length('a");
    struct Case
    {
        const char* name;
        QStringList lines;
        QStringList history; // after the header
        QStringList messages;
        QStringList logged;
    } cases[] = {
        {"no semicolon: one statement, lines joined by blanks",
         {"insert into log values", "  (1), (2)"},
         {"insert into log values   (1), (2) ", "AR: 2", Separator},
         {},
         {"1", "2"}},
        {"a trailing semicolon, blanks and empty lines add no statement",
         {"insert into log values (1);", "insert into log values (2);  ", "", "   ", ""},
         {"insert into log values (1)", "AR: 1", Separator, "insert into log values (2)", "AR: 1", Separator},
         {},
         {"1", "2"}},
        {"comment lines go; an indented one stays and hides the rest of its statement",
         {"# first", "// second", "insert into log values (1)", "  # hides the rest", "  , (2);",
          "insert into log values (3) -- three", ", (4)"},
         {"insert into log values (1)   # hides the rest   , (2)", "AR: 1", Separator,
          "insert into log values (3) -- three , (4)", "AR: 1", Separator},
         {},
         {"1", "3"}},
        {"only comments: one empty statement",
         {"# a", "// b"},
         {"", "ERROR: " + EmptyQuery, Separator},
         {"Transaction: ERROR!\r\n\r\n" + EmptyQuery},
         {}},
        {"an empty editor: one empty statement",
         {""},
         {"", "ERROR: " + EmptyQuery, Separator},
         {"Transaction: ERROR!\r\n\r\n" + EmptyQuery},
         {}},
        {"a semicolon inside quotes splits there",
         {"insert into log values (length('a;b'))"},
         {"insert into log values (length('a", "ERROR: " + quoteError, Separator},
         {"Transaction: ERROR!\r\n\r\n" + quoteError},
         {}},
        {"the marker's prefix in the SQL itself is left alone",
         {"insert into log values (length('<PW_breakpoint_12> is not a marker'))"},
         {"insert into log values (length('<PW_breakpoint_12> is not a marker')) ", "AR: 1", Separator},
         {},
         {"34"}},
    };
    // Each case starts with an empty log and a new host and executor, so history holds exactly one
    // run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin->execute("truncate table log");
        restart();
        host->lines = c.lines;
        executor->Execute();
        EXPECT_EQ(host->history, header() + c.history);
        EXPECT_EQ(host->messages, c.messages);
        EXPECT_EQ(logged(), c.logged);
        EXPECT_FALSE(executor->Running);
    }
}

// Only a statement starting with select, show, describe, check or explain gives RR, in any letter
// case and after blank lines. desc and a parenthesised select run as actions with 0 affected rows.
TEST_F(ScriptExecutorTest, OnlyTheFiveResultPrefixesMakeResultStatements)
{
    struct Case
    {
        QStringList lines;
        const char* outcome;
    } cases[] = {
        {{"select count(*) from items"}, "RR: 1"},
        {{"", "  ", "   SeLeCt id from items"}, "RR: 12"},
        {{"SHOW tables"}, "RR: 2"},
        {{"describe items"}, "RR: 2"},
        {{"check table items"}, "RR: 1"},
        {{"Explain select * from items"}, "RR: 1"},
        {{"desc items"}, "AR: 0"},
        {{"(select id from items)"}, "AR: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.join('|').toStdString());
        restart();
        host->lines = c.lines;
        executor->Execute();
        // The header, the statement, its outcome and the separator, so the outcome sits at index
        // 4.
        ASSERT_EQ(host->history.size(), 6);
        EXPECT_EQ(host->history[4], c.outcome);
        EXPECT_TRUE(host->messages.isEmpty());
        const bool result = host->history[4].startsWith("RR: ");
        EXPECT_EQ(host->showDataCalls, result ? 1 : 0);
        // A result leaves its row count on the status; an action leaves "Done!".
        EXPECT_TRUE(timed(host->status, result ? host->history[4].mid(4) : "Done!"));
        EXPECT_FALSE(executor->Running);
    }
}

TEST_F(ScriptExecutorTest, ResultStatementEndsTheRunAndWarnsAboutTheRest)
{
    host->lines = {"select * from items;", "insert into log values (1);", "insert into log values (2)"};
    executor->Execute();
    EXPECT_EQ(host->history, (header() + QStringList{"select * from items", "RR: 12", Separator}));
    EXPECT_EQ(host->messages, QStringList{Warning});
    EXPECT_TRUE(timed(host->status, "12"));
    EXPECT_FALSE(executor->Running);

    // The rest was dropped, not kept for later: the next Execute starts over.
    executor->Execute();
    // A second header shows a fresh parse. Both runs warn, and no insert ever reached the server.
    EXPECT_EQ(host->history.count(HeaderMark), 2);
    EXPECT_EQ(host->messages, (QStringList{Warning, Warning}));
    EXPECT_TRUE(logged().isEmpty());
    for (const QString& statement : serverLog())
        EXPECT_FALSE(statement.startsWith("insert")) << statement.toStdString();
}

TEST_F(ScriptExecutorTest, TwoBreakpointsInOneStatementPauseOnceAtTheFirst)
{
    host->lines = {"insert into log values (1);", "insert into log", "values", "(2);",
                   "insert into log values (3)"};
    host->breakpoints = {1, 3};
    // Pauses before the second statement, marked at its first line, 1, with the run still Running
    // and Continue enabled.
    executor->Execute();
    EXPECT_EQ(host->history, (header() + QStringList{"insert into log values (1)", "AR: 1", Separator}));
    EXPECT_TRUE(executor->Running);
    EXPECT_TRUE(host->buttonsEnabled());
    EXPECT_EQ(host->executionLine(), 1);
    // While paused, the status shows "Done!" with the time so far.
    EXPECT_TRUE(timed(host->status, "Done!"));
    EXPECT_EQ(logged(), QStringList{"1"});

    // Edits made while paused don't reach the paused run.
    host->lines = {"drop table log"};
    // Continues with the statements parsed at the first Execute, ignoring the new editor text.
    executor->Execute();
    EXPECT_EQ(host->history, (header() + QStringList{"insert into log values (1)", "AR: 1", Separator,
                                                     "insert into log values (2)", "AR: 1", Separator,
                                                     "insert into log values (3)", "AR: 1", Separator}));
    EXPECT_FALSE(executor->Running);
    EXPECT_FALSE(host->buttonsEnabled());
    EXPECT_EQ(host->executionLine(), -1);
    EXPECT_EQ(logged(), (QStringList{"1", "2", "3"}));
    // Pausing doesn't clear the breakpoints it hit.
    EXPECT_EQ(host->breakpoints, (std::set<int>{1, 3}));
}

TEST_F(ScriptExecutorTest, ContinuedRunIsTimedFromTheContinue)
{
    host->lines = {"do sleep(0.4);", "insert into log values (1)"};
    host->breakpoints = {1};
    executor->Execute();
    ASSERT_TRUE(executor->Running);
    EXPECT_TRUE(timed(host->status, "Done!"));
    // The first part took at least 400 ms.
    EXPECT_GE(shownTime(host->status), 400) << host->status.toStdString();

    executor->Execute();
    EXPECT_TRUE(timed(host->status, "Done!"));
    // The continued part is timed on its own, so its time stays under 400 ms.
    EXPECT_LT(shownTime(host->status), 400) << host->status.toStdString();
}

TEST_F(ScriptExecutorTest, BreakpointOnACommentLineIsCleared)
{
    host->lines = {"# note", "insert into log values (1);", "// more", "  # indented"};
    host->breakpoints = {0, 2, 3};
    executor->Execute();
    // The indented line is not a comment line: its breakpoint pauses before
    // the statement it holds.
    EXPECT_EQ(host->breakpoints, std::set<int>{3});
    EXPECT_EQ(host->history, (header() + QStringList{"insert into log values (1)", "AR: 1", Separator}));
    EXPECT_TRUE(executor->Running);
    EXPECT_EQ(host->executionLine(), 3);
}

TEST_F(ScriptExecutorTest, BreakpointOnTheFirstStatementPausesBeforeAnythingRuns)
{
    host->lines = {"insert into log values (1);", "insert into log values (2)"};
    // A breakpoint on the first statement, so only the use is sent before the pause.
    host->breakpoints = {0};
    host->status = "previous";
    executor->Execute();
    EXPECT_EQ(host->history, header());
    // The earlier status text is kept, and only a zero time is appended to it.
    EXPECT_EQ(host->status, "previous  (time: 00.000)");
    EXPECT_TRUE(executor->Running);
    EXPECT_TRUE(host->buttonsEnabled());
    EXPECT_EQ(host->executionLine(), 0);
    EXPECT_TRUE(logged().isEmpty());
    EXPECT_EQ(serverLog(), QStringList{"use `exec-test`"});

    executor->Execute();
    EXPECT_EQ(host->history, (header() + QStringList{"insert into log values (1)", "AR: 1", Separator,
                                                     "insert into log values (2)", "AR: 1", Separator}));
    EXPECT_TRUE(timed(host->status, "Done!"));
    EXPECT_FALSE(executor->Running);
    EXPECT_FALSE(host->buttonsEnabled());
    EXPECT_EQ(host->executionLine(), -1);
    // Continuing doesn't send the use again.
    EXPECT_EQ(serverLog().count("use `exec-test`"), 1);
}

TEST_F(ScriptExecutorTest, BreakpointOnAnEmptyLastLinePausesAtAnEmptyStatement)
{
    // The empty line after the semicolon becomes a statement of its own because it holds a
    // breakpoint.
    host->lines = {"insert into log values (1);", ""};
    host->breakpoints = {1};
    executor->Execute();
    EXPECT_TRUE(executor->Running);
    EXPECT_EQ(host->executionLine(), 1);
    EXPECT_EQ(logged(), QStringList{"1"});

    executor->Execute();
    // Skips the header and the first statement's three lines.
    EXPECT_EQ(host->history.mid(6), (QStringList{"", "ERROR: " + EmptyQuery, Separator}));
    EXPECT_EQ(host->messages, QStringList{"Transaction: ERROR!\r\n\r\n" + EmptyQuery});
    EXPECT_FALSE(executor->Running);
    EXPECT_EQ(host->executionLine(), -1);
}

TEST_F(ScriptExecutorTest, StopThenExecuteParsesTheTextAgain)
{
    host->lines = {"insert into log values (1);", "insert into log values (2)"};
    host->breakpoints = {1};
    executor->Execute();
    ASSERT_TRUE(executor->Running);

    // Stop ends a paused run without running the rest.
    executor->Stop();
    EXPECT_FALSE(executor->Running);
    EXPECT_FALSE(host->buttonsEnabled());
    EXPECT_EQ(host->executionLine(), -1);

    host->lines[1] = "insert into log values (3)";
    executor->Execute();
    EXPECT_EQ(host->history.count(HeaderMark), 2);
    EXPECT_EQ(serverLog().count("use `exec-test`"), 2);
    EXPECT_TRUE(executor->Running);
    EXPECT_EQ(host->executionLine(), 1);
    // 1 is logged once by each start; 2 never ran.
    EXPECT_EQ(logged(), (QStringList{"1", "1"}));

    executor->Execute();
    EXPECT_EQ(logged(), (QStringList{"1", "1", "3"}));
    EXPECT_FALSE(executor->Running);
}

TEST_F(ScriptExecutorTest, FailingActionStatementEndsTheRunAndTheNextStartsOver)
{
    host->lines = {"insert into log values (1);", "insert into missing values (2);",
                   "insert into log values (3)"};
    // The server's text for a missing table, quoted in both the history and the message.
    const QString error = "Table 'exec-test.missing' doesn't exist";
    executor->Execute();
    EXPECT_EQ(host->history,
              (header() + QStringList{"insert into log values (1)", "AR: 1", Separator,
                                      "insert into missing values (2)", "ERROR: " + error, Separator}));
    EXPECT_EQ(host->messages, QStringList{"Transaction: ERROR!\r\n\r\n" + error});
    // The status keeps the failing statement, with the time appended.
    EXPECT_TRUE(timed(host->status, "insert into missing values (2)"));
    EXPECT_FALSE(executor->Running);
    EXPECT_EQ(host->executionLine(), -1);
    EXPECT_EQ(logged(), QStringList{"1"});

    admin->execute("create table missing (v int)");
    // Runs the whole script again from its first line: 1 is logged twice, 3 once, and 2 goes into
    // the new table.
    executor->Execute();
    EXPECT_EQ(host->history.count(HeaderMark), 2);
    EXPECT_EQ(logged(), (QStringList{"1", "1", "3"}));
    EXPECT_EQ(column("select v from missing"), QStringList{"2"});
    // The successful rerun adds no message.
    EXPECT_EQ(host->messages.size(), 1);
}

TEST_F(ScriptExecutorTest, FailingResultStatementReportsAQueryError)
{
    host->lines = {"insert into log values (1);", "select * from missing;", "insert into log values (3)"};
    const QString error = "Table 'exec-test.missing' doesn't exist";
    executor->Execute();
    EXPECT_EQ(host->history.mid(6), (QStringList{"select * from missing", "ERROR: " + error, Separator}));
    // A failed result statement is reported as "Query", not "Transaction".
    EXPECT_EQ(host->messages, QStringList{"Query: ERROR!\r\n\r\n" + error});
    EXPECT_EQ(host->freezes, (std::vector<bool>{true, false}));
    // No data is shown for a failed result, and the statement after it never runs.
    EXPECT_EQ(host->showDataCalls, 0);
    EXPECT_FALSE(executor->Running);
    EXPECT_EQ(host->executionLine(), -1);
    EXPECT_EQ(logged(), QStringList{"1"});
}

TEST_F(ScriptExecutorTest, FailingUseShowsTheServerErrorAndStaysIdle)
{
    // Drops the scratch database so that the executor's use fails.
    admin->execute("drop database " + db::quoteIdentifier(Database));
    host->lines = {"insert into log values (1)"};
    host->breakpoints = {0};
    executor->Execute();
    EXPECT_EQ(host->errors, QStringList{"Unknown database 'exec-test'"});
    EXPECT_TRUE(host->history.isEmpty());
    EXPECT_TRUE(host->messages.isEmpty());
    // Nothing in the window changes besides the error.
    EXPECT_EQ(host->status, "ready");
    EXPECT_FALSE(executor->Running);
    EXPECT_TRUE(host->buttons.empty());
    EXPECT_TRUE(host->executionLines.empty());
    EXPECT_EQ(serverLog(), QStringList{"use `exec-test`"});
}

TEST_F(ScriptExecutorTest, WindowFailureStillWritesTheTimeAndEndsTheRun)
{
    host->lines = {"insert into log values (1);", "insert into log values (2)"};
    // The second repaint, just before the second insert, throws.
    host->failingRepaint = 2;
    EXPECT_THROW(executor->Execute(), std::runtime_error);
    // Execute throws, yet the time is still added to the status.
    EXPECT_TRUE(timed(host->status, "insert into log values (2)"));
    EXPECT_FALSE(executor->Running);
    EXPECT_EQ(host->executionLine(), -1);
    EXPECT_EQ(logged(), QStringList{"1"});

    // Not continued where it broke off: the script runs from its start.
    host->failingRepaint = -1;
    executor->Execute();
    EXPECT_EQ(host->history.count(HeaderMark), 2);
    // The rerun starts over: 1 again, then 2.
    EXPECT_EQ(logged(), (QStringList{"1", "1", "2"}));
}

TEST_F(ScriptExecutorTest, ToggleBreakpointInvertsTextLinesAndClearsEmptyOnes)
{
    struct Case
    {
        QString text;
        bool before;
        bool after;
    } cases[] = {
        {"select 1", false, true},
        {"select 1", true, false},
        {"  \t ", true, false},
        {"", false, false},
        {QString::fromLatin1("\x01\x1f\x7f"), true, false},
    };
    // Text lines invert their breakpoint. Whitespace-only and control-character-only lines count
    // as empty: a toggle there clears the breakpoint and never sets one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        host->lines = {"insert into log values (1);", c.text};
        host->breakpoints.clear();
        if (c.before)
            host->breakpoints.insert(1);
        executor->ToggleBreakpoint(1);
        EXPECT_EQ(host->hasBreakpoint(1), c.after);
    }

    // Nothing changes while a run is paused.
    host->lines = {"insert into log values (1);", "insert into log values (2)"};
    host->breakpoints = {1};
    executor->Execute();
    ASSERT_TRUE(executor->Running);
    executor->ToggleBreakpoint(0);
    executor->ToggleBreakpoint(1);
    EXPECT_EQ(host->breakpoints, std::set<int>{1});
    executor->Stop();
    // After Stop, toggling works again.
    executor->ToggleBreakpoint(1);
    EXPECT_TRUE(host->breakpoints.empty());
}

TEST(FormatElapsedTest, MinutesAndHoursAppearOnlyWhenNotZero)
{
    struct Case
    {
        qint64 milliseconds;
        const char* text;
    } cases[] = {
        {0, "00.000"},
        {500, "00.500"},
        {59999, "59.999"},
        {60000, "01:00.000"},
        {75250, "01:15.250"},
        {3599999, "59:59.999"},
        {3600000, "1:00:00.000"},
        {3725000, "1:02:05.000"},
        {36000000 + 61001, "10:01:01.001"},
        {90000000, "25:00:00.000"},
    };
    // Seconds always have two digits and milliseconds three. Minutes appear from 60000 ms on, and
    // hours from 3600000, unpadded and with no day rollover, so 90000000 gives "25:00:00.000".
    for (const Case& c : cases)
        EXPECT_EQ(sql::TScriptExecutor::FormatElapsed(c.milliseconds), c.text) << c.milliseconds;
}

} // namespace
