// The SQL window against the sandbox server, on a real tree: the server's
// node lists its databases, "shop" opens its own connection and lists its
// saved SQL, and the window runs its script on that connection.
#include "db/connection.h"
#include "grid/grid_view.h"
#include "grid/result_model.h"
#include "sql_window_support.h"
#include "support/cancel_wait.h"
#include "support/sandbox.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The editor's marker numbers as the window draws them.
constexpr unsigned kExecutionBack = 1u << 0;
// Marker bits are ORed together by markersAtLine: a breakpoint line reads 2|4 = 6, and the same
// line while the run is paused on it adds 1 and 8 for 15.
constexpr unsigned kBreakpointBack = 1u << 1;
constexpr unsigned kBreakpointDot = 1u << 2;
constexpr unsigned kExecutionArrow = 1u << 3;

// Builds on the shared SQL-window fixture, whose tree, navigator, window manager, window area,
// history list, prompter and Window-menu entries these tests read.
class SqlWindowServerTest : public test::SqlWindowFixture
{
protected:
    void SetUp() override
    {
        SqlWindowFixture::SetUp();
        // Routes a double-click on a saved-SQL node to the window manager, so nav.DoubleClick on
        // such a node opens or raises its window.
        nav.hooks().openSavedSql = [this](tree::TreeNode* node) { windows.OpenSavedSql(node); };
    }

    // Double-clicks the server and "shop", as the user would.
    void openShop()
    {
        // Adds a server node carrying the sandbox's host, port, user and password, then
        // double-clicks it so it connects and lists its databases as children.
        const test::SandboxServer& s = test::sandbox();
        auto [server, object] = tree.addNode<tree::TServerNode>(tree.root(), QStringLiteral("Srv"));
        object->HostName = QStringLiteral("Srv");
        object->HostIP = s.host;
        object->HostPort = QString::number(s.port);
        object->HostUser = s.user;
        object->HostPass = s.password;
        object->HostRegNumber = QStringLiteral("Servers/00001");
        nav.DoubleClick(server);
        // Databases are matched by caption; if "shop" is missing the pointer stays null and the
        // assertion ends the test.
        for (int i = 0; i < server->childCount(); ++i) {
            if (server->child(i)->text() == "shop")
                databaseNode = server->child(i);
        }
        ASSERT_NE(databaseNode, nullptr);
        // Opening "shop" gives it three children; the second must be the saved-SQL folder, checked
        // by its object's type, and the tests open their windows on it.
        nav.DoubleClick(databaseNode);
        ASSERT_EQ(databaseNode->childCount(), 3);
        sqls = databaseNode->child(1);
        ASSERT_NE(sqls->objectAs<tree::TSQLsNode>(), nullptr);
    }

    db::Connection& shopConnection() const
    {
        // The database node's object holds the connection opened for "shop"; tests use it to read
        // the server thread id and to query the same session the window runs on.
        return *databaseNode->objectAs<tree::TDatabaseNode>()->Database();
    }

    sql::TfrmSql* newSqlWith(const QStringList& lines)
    {
        sql::TfrmSql* window = newSql();
        window->editor()->setLines(lines);
        return window;
    }

    static QStringList headers(const sql::TfrmSql* window)
    {
        QStringList captions;
        for (int c = 0; c < window->resultModel()->columnCount(); ++c)
            captions << window->resultModel()->headerData(c, Qt::Horizontal).toString();
        return captions;
    }

    // True only when the status is exactly the given text, two blanks, then "(time: " with two
    // digits, a dot, three digits and ")", as in "2  (time: 01.234)".
    static bool timed(const QString& status, const QString& text)
    {
        return QRegularExpression("^" + QRegularExpression::escape(text) + R"(  \(time: \d\d\.\d\d\d\)$)")
            .match(status)
            .hasMatch();
    }
};

TEST_F(SqlWindowServerTest, ExecuteRunsTheScriptAsWrittenAndFillsTheGrid)
{
    openShop();
    // Traced into the history below: each statement loses its ;, the insert's two lines join with
    // a blank so the kept indent gives three blanks before "(2,'b')", the line starting with #
    // does not appear, the create and insert report affected rows as AR and the select its rows as
    // RR.
    sql::TfrmSql* window = newSqlWith({
        "create temporary table t_sqlwin (id int primary key, name varchar(20));",
        "insert into t_sqlwin values (1,'a'),",
        "  (2,'b');",
        "# a comment line",
        "select id, name AS label from t_sqlwin order by id;",
    });
    EXPECT_EQ(window->DatabaseName(), "shop");

    trigger(window, "acExecuteSql");

    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('|').toStdString();
    EXPECT_EQ(
        history,
        QStringList({"##########", "SQL", " ",
                     "create temporary table t_sqlwin (id int primary key, name varchar(20))", "AR: 0",
                     "----------", "insert into t_sqlwin values (1,'a'),   (2,'b')", "AR: 2", "----------",
                     "select id, name AS label from t_sqlwin order by id", "RR: 2", "----------"}));
    EXPECT_TRUE(timed(window->statusPanel()->text(), "2")) << window->statusPanel()->text().toStdString();
    EXPECT_EQ(window->resultModel()->rowCount(), 2);
    EXPECT_EQ(headers(window), QStringList({"id", "label"}));
    // The key field is the primary-key column "id", found though the other column is shown under
    // its alias "label".
    EXPECT_EQ(window->resultModel()->keyField(), "id");
    EXPECT_EQ(window->resultModel()->data(window->resultModel()->index(1, 1)).toString(), "b");
    EXPECT_FALSE(window->grid()->isFrozen());

    // The user's own SQL reached the server as written (only the line ends
    // became blanks).
    const QStringList log = test::generalLog(shopConnection().threadId());
    // The general log of the window's connection thread holds the insert exactly as the history
    // shows it.
    EXPECT_TRUE(log.contains("insert into t_sqlwin values (1,'a'),   (2,'b')"))
        << log.join('\n').toStdString();

    // A table with a primary key: the key field and every row.
    history.clear();
    window->editor()->setLines({"select * from products"});
    trigger(window, "acExecuteSql");
    EXPECT_TRUE(timed(window->statusPanel()->text(), "200")) << window->statusPanel()->text().toStdString();
    EXPECT_EQ(window->resultModel()->rowCount(), 200);
    EXPECT_EQ(headers(window), QStringList({"id", "sku", "name", "category", "price", "stock"}));
    EXPECT_EQ(window->resultModel()->keyField(), "id");

    // No primary key: no key field.
    window->editor()->setLines({"select 1 as one, 'x' as two"});
    trigger(window, "acExecuteSql");
    // A result with no primary key leaves the key field empty.
    EXPECT_EQ(window->resultModel()->keyField(), "");
    EXPECT_EQ(headers(window), QStringList({"one", "two"}));
}

TEST_F(SqlWindowServerTest, TheExecutorsMessagesReachTheUser)
{
    openShop();
    // A failing select is reported under "Query", a failing delete under "Transaction", and a
    // script holding two selects gets the warning that some statements were not run.
    const struct
    {
        QStringList lines;
        QString message;
    } cases[] = {
        {{"select * from no_such_table"}, "Query: ERROR!\r\n\r\nTable 'shop.no_such_table' doesn't exist"},
        {{"delete from no_such_table"},
         "Transaction: ERROR!\r\n\r\nTable 'shop.no_such_table' doesn't exist"},
        {{"select 1;", "select 2;"},
         "WARNING!\r\n\r\nSome SQL statements have not been executed! Multiple SELECT statements!!"},
    };
    sql::TfrmSql* window = newSql();
    for (const auto& c : cases) {
        // The prompter is cleared before each case and one window reused, so each check sees only
        // its own run's message.
        prompter.clear();
        window->editor()->setLines(c.lines);
        trigger(window, "acExecuteSql");
        EXPECT_EQ(prompter.messages(), QStringList{c.message}) << c.lines.join(' ').toStdString();
    }
}

TEST_F(SqlWindowServerTest, BreakpointsFollowTogglesAndTheRunPausesOnTheirLine)
{
    openShop();
    // Editor lines count from zero here: 0 creates, 1 and 3 insert, 2 is empty and 4 selects.
    sql::TfrmSql* window = newSqlWith({
        "create temporary table t_bp (id int primary key);",
        "insert into t_bp values (1);",
        "",
        "insert into t_bp values (2);",
        "select * from t_bp;",
    });
    sql::SqlEditor* editor = window->editor();

    // Gutter clicks and F5 go through the executor's toggle.
    emit editor->breakpointToggleRequested(3);
    EXPECT_EQ(editor->markersAtLine(3), kBreakpointBack | kBreakpointDot);
    // A second toggle on the same line clears both of its markers.
    emit editor->breakpointToggleRequested(3);
    EXPECT_EQ(editor->markersAtLine(3), 0u);
    emit editor->breakpointToggleRequested(2); // empty: none
    EXPECT_EQ(editor->markersAtLine(2), 0u);
    // Set again so the run below pauses here; F9 and Stop stay disabled until a run pauses.
    emit editor->breakpointToggleRequested(3);
    EXPECT_FALSE(window->btnF9()->isEnabled());
    EXPECT_FALSE(window->btnStop()->isEnabled());

    trigger(window, "acExecuteSql");
    // Paused before line 3: its insert has not gone out.
    EXPECT_EQ(editor->executionLine(), 3);
    EXPECT_EQ(editor->markersAtLine(3), kBreakpointBack | kBreakpointDot | kExecutionBack | kExecutionArrow);
    EXPECT_TRUE(window->btnF9()->isEnabled());
    EXPECT_TRUE(window->btnStop()->isEnabled());
    // Only the first insert has gone out, and the same connection answers this count while the run
    // waits.
    EXPECT_EQ(shopConnection().select("select count(*) from t_bp").text(0, 0), "1");
    // While paused the toggles do nothing.
    emit editor->breakpointToggleRequested(1);
    EXPECT_FALSE(editor->hasBreakpoint(1));

    // F9 runs the rest, the paused insert and the select, so the grid holds two rows and only the
    // breakpoint markers remain.
    window->btnF9()->click();
    EXPECT_EQ(editor->executionLine(), -1);
    EXPECT_EQ(editor->markersAtLine(3), kBreakpointBack | kBreakpointDot);
    EXPECT_EQ(window->resultModel()->rowCount(), 2);
    EXPECT_FALSE(window->btnF9()->isEnabled());

    // Paused again, then stopped: the mark goes, nothing more runs.
    editor->setLines({"insert into t_bp values (3);", "insert into t_bp values (4);"});
    window->setBreakpoint(1, true);
    trigger(window, "acExecuteSql");
    EXPECT_EQ(editor->executionLine(), 1);
    window->btnStop()->click();
    EXPECT_EQ(editor->executionLine(), -1);
    EXPECT_FALSE(window->btnStop()->isEnabled());
    EXPECT_EQ(shopConnection().select("select count(*) from t_bp").text(0, 0), "3");
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('|').toStdString();
}

TEST_F(SqlWindowServerTest, AWindowOpenedWithATextRunsItAtOnceWhenAsked)
{
    openShop();
    tree.setCurrentNode(sqls);
    // The last argument chooses whether the text runs at once; without it the window only shows
    // the text and its grid has no columns.
    sql::TfrmSql* idle = windows.OpenNewSql("select 1 as one", "Extracted", false);
    EXPECT_EQ(idle->resultModel()->columnCount(), 0);
    EXPECT_EQ(idle->focusWidget(), idle->editor()) << "the keys go to the new window's editor";
    // The CR LF text is split into editor lines; of its two selects the grid shows the first one's
    // column.
    sql::TfrmSql* run = windows.OpenNewSql("select 1 as one;\r\nselect 2;", "Extracted", true);
    EXPECT_EQ(run->windowTitle(), "Extracted");
    EXPECT_EQ(run->editor()->lines(), QStringList({"select 1 as one;", "select 2;"}));
    EXPECT_EQ(headers(run), QStringList{"one"});
    // A window opened from text gets no Window-menu entry and no tree node.
    EXPECT_TRUE(menuEntries.isEmpty());
    EXPECT_EQ(run->TreeNode(), nullptr);
}

TEST_F(SqlWindowServerTest, ASavedSqlOpensFromItsNodeAndRuns)
{
    // The file is written before openShop so listing the saved-SQL folder finds it as the folder's
    // only child.
    QDir().mkpath(sqlFolder());
    ASSERT_TRUE(
        sql::WriteSqlFile(sqlFile("cities"), {"select distinct city", "from customers order by city;"}));
    openShop();
    ASSERT_EQ(sqls->childCount(), 1);
    tree::TreeNode* node = sqls->child(0);

    // The second double-click leaves one window, captioned server, database and name joined by
    // dots.
    nav.DoubleClick(node);
    nav.DoubleClick(node);
    ASSERT_EQ(area.subWindowList().size(), 1);
    sql::TfrmSql* window = windowOf(area.subWindowList().first());
    EXPECT_EQ(window->windowTitle(), "Srv.shop.cities");
    EXPECT_EQ(menuEntries, QStringList{"Srv.shop.cities 4"});

    trigger(window, "acExecuteSql");
    // The history's second line, after the separator, is the window's caption.
    EXPECT_EQ(history.value(1), "Srv.shop.cities");
    EXPECT_TRUE(timed(window->statusPanel()->text(), "5")) << window->statusPanel()->text().toStdString();
    EXPECT_EQ(headers(window), QStringList{"city"});
}

} // namespace

TEST_F(SqlWindowServerTest, CancelEndsALongScriptAfterTheStatementThatRuns)
{
    openShop();
    // Forty inserts each sleeping 0.05 seconds make a run of about two seconds, long enough for
    // the wait dialog to show and be cancelled once.
    QStringList lines = {"create temporary table t_cancel (id int);"};
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("insert into t_cancel select sleep(0.05);");
    sql::TfrmSql* window = newSqlWith(lines);
    {
        test::CancelWhenWaiting user;
        trigger(window, "acExecuteSql");
        EXPECT_EQ(user.clicks, 1);
        EXPECT_TRUE(user.shown.startsWith("Running the script")) << user.shown.toStdString();
    }
    // Cancel came between two statements, or interrupted the one that ran.
    EXPECT_TRUE(history.contains("Cancelled: the statements left were not run.") ||
                history.contains("ERROR: Query execution was interrupted"))
        << history.join('\n').toStdString();
    // ran counts AR lines, the create's included; more than one means at least one insert
    // finished, fewer than 41 means not every statement ran.
    const int ran = int(history.filter("AR: ").size());
    EXPECT_GT(ran, 1);
    EXPECT_LT(ran, 41);
    EXPECT_FALSE(window->executor().Running);
    // The connection is in step and the next run starts afresh.
    window->editor()->setLines({"select count(*) as n from t_cancel"});
    trigger(window, "acExecuteSql");
    // The table holds at most ran rows, since ran also counts the create, which added none.
    EXPECT_LE(window->resultModel()->data(window->resultModel()->index(0, 0)).toInt(), ran);
}

TEST_F(SqlWindowServerTest, CancelStopsAResultThatStreamsInAndKeepsItsRows)
{
    openShop();
    // The first few thousand rows come at once, then one a second.
    sql::TfrmSql* window = newSqlWith({"select seq, if(seq > 5000, sleep(1), 0) as pause from seq_1_to_5100"});
    grid::ResultModel* model = window->resultModel();
    // While rows come in, the status panel counts them.
    int rowsWhileFetching = -1;
    QString statusWhileFetching;
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (rowsWhileFetching < 0 && model->isFetching() && model->rowCount() > 0) {
            rowsWhileFetching = model->rowCount();
            statusWhileFetching = window->statusPanel()->text();
        }
    });
    look.start();
    {
        test::CancelWhenWaiting user;
        trigger(window, "acExecuteSql");
        EXPECT_EQ(user.clicks, 1);
    }
    look.stop();
    EXPECT_EQ(statusWhileFetching, QString::number(rowsWhileFetching));
    const int rows = model->rowCount();
    ASSERT_GT(rows, 0);
    // Cancel lands while the slow rows stream, so at most the 5000 quick rows are kept; the last
    // kept row's seq equals the row count, so the kept rows run from 1 without gaps.
    EXPECT_LE(rows, 5000);
    EXPECT_FALSE(model->isFetching());
    EXPECT_EQ(model->cellText(rows - 1, 0), QString::number(rows));
    // The status and the history both report the kept count.
    EXPECT_TRUE(window->statusPanel()->text().startsWith(QStringLiteral("%1 rows (stopped)").arg(rows)))
        << window->statusPanel()->text().toStdString();
    EXPECT_TRUE(history.contains(QStringLiteral("RR: %1").arg(rows))) << history.join('\n').toStdString();
    EXPECT_FALSE(window->executor().Running);
    // The connection is in step: the next run reads its whole result.
    window->editor()->setLines({"select seq from seq_1_to_3"});
    trigger(window, "acExecuteSql");
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_TRUE(window->statusPanel()->text().startsWith("3")) << window->statusPanel()->text().toStdString();
}

TEST_F(SqlWindowServerTest, AScriptOnAConnectionOpenedAgainIsToldItsSessionWent)
{
    openShop();
    sql::TfrmSql* window = newSqlWith({"set @kept = 1;"});
    trigger(window, "acExecuteSql");
    // A second sandbox connection kills the shop session after @kept was set on it.
    test::connectSandbox()->execute("KILL CONNECTION " + QString::number(shopConnection().threadId()));

    history.clear();
    window->editor()->setLines({"select @kept as kept"});
    // The window reopens the connection and notes it once in the history rather than in a message;
    // the select runs on the new session, where @kept is unset and reads as NULL.
    trigger(window, "acExecuteSql");
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('|').toStdString();
    EXPECT_EQ(history.filter("The server had closed the connection; it was opened again").size(), 1)
        << history.join('\n').toStdString();
    ASSERT_EQ(window->resultModel()->rowCount(), 1);
    EXPECT_TRUE(window->resultModel()->isNull(0, 0));
}

TEST_F(SqlWindowServerTest, TheStatementThatRunsIsOnScreenWhileItRuns)
{
    // The third statement waits for a lock that a second connection holds
    // until the window has been seen while that statement runs; the ones
    // before it are quick, so the window painted only a moment before.
    openShop();
    // The statement the run will block on; status and history are compared with it, without its ;.
    const QString waiting = QStringLiteral("do get_lock('tq_on_screen', 60)");
    std::unique_ptr<db::Connection> holder = test::connectSandbox();
    // The holder takes the lock first, so the window's get_lock waits until the releaser frees it.
    ASSERT_EQ(holder->select("select get_lock('tq_on_screen', 10)").text(0, 0), "1");
    sql::TfrmSql* window = newSqlWith({"do 1;", "do 2;", waiting + ";", "do release_lock('tq_on_screen')"});

    // Flags shared between the releaser thread and the GUI timer, hence atomic.
    std::atomic<bool> running = false;
    std::atomic<bool> seen = false;
    std::thread releaser([&] {
        // Off the GUI thread the connection's calls block right here.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const QString waiters = "select count(*) from information_schema.processlist "
                                "where info = 'do get_lock(''tq_on_screen'', 60)'";
        while (!running && std::chrono::steady_clock::now() < giveUp) {
            running = holder->select(waiters).text(0, 0) == "1";
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        while (!seen && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        holder->execute("do release_lock('tq_on_screen')");
    });
    QString statusWhileRunning;
    QStringList historyWhileRunning;
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        // Status and history are taken only once, and only after the releaser has seen the
        // statement running.
        if (!running || seen)
            return;
        statusWhileRunning = window->statusPanel()->text();
        historyWhileRunning = history;
        seen = true;
    });
    look.start();
    trigger(window, "acExecuteSql");
    look.stop();
    // Joined before the checks so the thread has finished with its flags and holder before they go
    // out of scope.
    releaser.join();

    ASSERT_TRUE(seen);
    // While blocked, the status panel and the last history line both show the waiting statement;
    // once the lock is released the run ends with Done! and its time.
    EXPECT_EQ(statusWhileRunning, waiting);
    EXPECT_EQ(historyWhileRunning.value(historyWhileRunning.size() - 1), waiting)
        << historyWhileRunning.join('\n').toStdString();
    EXPECT_TRUE(timed(window->statusPanel()->text(), "Done!")) << window->statusPanel()->text().toStdString();
}
