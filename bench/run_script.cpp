// Running a 10,000-statement INSERT script in the SQL window: the real
// TScriptExecutor with the real TfrmSql as its host (editor, status panel,
// history pane, repaints; offscreen), against the command-line client reading
// the same script on the same server.
//
//   bench_run_script [repetitions]      (at least 3; default 9)
//
// Before each run the table is emptied (untimed). The general query log is
// turned off for the timed runs and back on afterwards; an untimed first run
// of each side checks in it that both sent the same statements. The target is
// a median at most 1.5 times the client's; the program exits with 1 when over.

#include "bench_support.h"

#include "app/history_pane.h"
#include "db/connection.h"
#include "sql/sql_editor.h"
#include "sql/sql_window.h"
#include "store/options.h"
#include "store/table_activity.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "ui/prompter.h"

#include "db/waiting.h"
#include "dialogs/wait_window.h"
#include <QAction>

#include <QApplication>
#include <QElapsedTimer>

#include <QLabel>
#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// The script holds one INSERT for each id from 1 to this count, and expectAllRows requires exactly
// this many rows after every run.
constexpr int StatementCount = 10000;
constexpr int MinRepetitions = 3;
// main rejects fewer repetitions than MinRepetitions and uses DefaultRepetitions when no argument
// is given.
constexpr int DefaultRepetitions = 9;
// Upper limit for the window's median wall time divided by the client's; a ratio equal to it still
// passes.
constexpr double Target = 1.5;
const QString DatabaseName = QStringLiteral("bench_script");

// Line i inserts id i, name "item number i" and qty i % 97, so i = 100 gives qty 3. Since id is
// the primary key, the table has to be emptied before each run.
QStringList insertLines()
{
    QStringList lines;
    lines.reserve(StatementCount);
    for (int i = 1; i <= StatementCount; ++i)
        lines << QStringLiteral("insert into items (id, name, qty) values (%1, 'item number %1', %2);")
                     .arg(i)
                     .arg(i % 97);
    return lines;
}

// IF NOT EXISTS makes repeated benchmark runs reuse the database and table rather than fail.
void createDatabase(db::Connection& admin)
{
    admin.execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS `%1`").arg(DatabaseName));
    admin.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS `%1`.items (id INT NOT NULL PRIMARY KEY, "
                                 "name VARCHAR(40) NOT NULL, qty INT NOT NULL) ENGINE=InnoDB")
                      .arg(DatabaseName));
}

// Untimed, and called before every run so that each side inserts into an empty table.
void emptyTable(db::Connection& admin)
{
    admin.execute(QStringLiteral("TRUNCATE TABLE `%1`.items").arg(DatabaseName));
}

void expectAllRows(db::Connection& admin, const char* who)
{
    // The count comes back as text. toInt gives 0 for anything not a number, which also counts as
    // a mismatch and throws with `who` in the message.
    const QString count =
        admin.select(QStringLiteral("select count(*) from `%1`.items").arg(DatabaseName)).text(0, 0);
    if (count.toInt() != StatementCount)
        throw std::runtime_error(std::string(who) + " left " + count.toStdString() + " rows instead of " +
                                 std::to_string(StatementCount));
}

// Messages of a run: any is a failure of the benchmark.
class FailingPrompter final : public ui::Prompter
{
public:
    void information(const QString& text) override { fail(text); }
    void warning(const QString& text) override { fail(text); }
    void error(const QString& text) override { fail(text); }
    // fail throws before the comma's right side is evaluated, so the returned answer only
    // satisfies the signature.
    ui::YesNo askYesNo(const QString& text) override { return fail(text), ui::YesNo::No; }
    ui::OkCancel askOkCancel(const QString& text) override { return fail(text), ui::OkCancel::Cancel; }
    ui::YesNoCancel askYesNoCancel(const QString& text) override { return fail(text), ui::YesNoCancel::Cancel; }
    std::optional<QString> textInput(const QString& c, const QString&, bool) override
    {
        return fail(c), std::nullopt;
    }
    std::optional<QDateTime> dateInput(const QString& c, const QDateTime&) override
    {
        return fail(c), std::nullopt;
    }
    std::optional<QString> openFile(const QString& c, const QString&, const QString&) override
    {
        return fail(c), std::nullopt;
    }
    std::optional<QString> saveFile(const QString& c, const QString&, const QString&) override
    {
        return fail(c), std::nullopt;
    }
    std::optional<QString> chooseFolder(const QString& c, const QString&) override
    {
        return fail(c), std::nullopt;
    }

private:
    // Any question or message from the window during a run becomes a std::runtime_error carrying
    // its display text.
    [[noreturn]] static void fail(const QString& text)
    {
        throw std::runtime_error("the window said: " + ui::displayText(text).toStdString());
    }
};

// The SQL window as the program opens it on a database node, with the main
// window's history pane beside it.
struct Window
{
    // Builds a server node and a database node in this struct's own tree and opens the database
    // node's connection to the given server. It then creates TfrmSql on that node with the script
    // in its editor.
    explicit Window(const bench::ServerAddress& server, const QStringList& lines)
    {
        auto [serverNode, serverObject] =
            tree.addNode<tree::TServerNode>(tree.root(), QStringLiteral("bench"));
        serverObject->HostName = QStringLiteral("bench");
        auto [databaseNode, database] = tree.addNode<tree::TDatabaseNode>(serverNode, DatabaseName);
        database->Name = DatabaseName;
        db::Connection& connection = *database->Database();
        connection.setHostName(server.host);
        connection.setPort(server.port);
        connection.setUser(server.user);
        connection.setPassword(server.password);
        connection.setDatabase(DatabaseName);
        connection.open();

        sql::SqlWindowServices services;
        services.tree = &tree;
        services.navigator = &navigator;
        // The callback captures this. window is declared after history, so it is destroyed first
        // and can't outlive the pane it appends to.
        services.appendHistory = [this](const QString& line) { history.AppendHistory(line); };
        window = std::make_unique<sql::TfrmSql>(services);
        window->setWindowTitle(QStringLiteral("bench.bench_script.inserts"));
        window->setDatabaseNode(database);
        window->editor()->setLines(lines);
        // The execute action is looked up by its object name, and run() triggers it the way the
        // window's own Execute command would be invoked.
        execute = window->findChild<QAction*>(QStringLiteral("acExecuteSql"));
        history.resize(300, 600);
        history.show();
        window->show();
        // Lets the freshly shown windows lay out and paint before any run is timed.
        QCoreApplication::processEvents();
        // The server thread of the window's connection, used to pick that connection's entries out
        // of the general query log.
        threadId = connection.threadId();
    }

    // Clearing the history and draining events happen before the timer starts, so only the trigger
    // is measured. Success is judged solely by the status text starting with "Done!  (time: ",
    // with two spaces; anything else throws with the status. The second processEvents handles what
    // the run queued, outside the timing.
    bench::Timing run()
    {
        history.acClearHistoryExecute();
        QCoreApplication::processEvents();
        const bench::Timing time = bench::timed([&] { execute->trigger(); });
        if (!window->statusPanel()->text().startsWith(QLatin1String("Done!  (time: ")))
            throw std::runtime_error("the run ended with the status \"" +
                                     window->statusPanel()->text().toStdString() + "\"");
        QCoreApplication::processEvents();
        return time;
    }

    tree::ObjectTree tree;
    db::Connection scratch;
    store::TableActivity activity;
    // Members are built in declaration order, so tree, scratch and activity exist before the
    // navigator takes references to them. In this struct, scratch and activity serve only that
    // constructor.
    tree::TreeNavigator navigator{tree, scratch, activity};
    app::HistoryPane history;
    std::unique_ptr<sql::TfrmSql> window;
    QAction* execute = nullptr;
    unsigned long threadId = 0;
};

// "use" as both sides send it, then the script's statements without ";".
QStringList expectedStatements(const QStringList& lines)
{
    QStringList out{QStringLiteral("use `%1`").arg(DatabaseName)};
    for (const QString& line : lines)
        out << line.left(line.size() - 1);
    return out;
}

QString firstDifference(const char* who, const QStringList& expected,
                        const std::optional<QStringList>& logged)
{
    // An empty optional means there is no log to compare, which is reported as no difference.
    if (!logged)
        return {};
    // Running to the longer list, with "(nothing)" standing in for absent entries, shows a missing
    // statement at the end as well as an extra one. For example, a 10000-entry log against 10001
    // expected statements reports statement 10001.
    for (qsizetype i = 0; i < std::max(expected.size(), logged->size()); ++i) {
        QString got = logged->value(i, QStringLiteral("(nothing)"));
        // The client's script has "use" glued to the name ("use `name`" would be
        // the client's own command: a SELECT DATABASE() and a change of database).
        if (got.startsWith(QLatin1String("use`")))
            got.insert(3, QLatin1Char(' '));
        if (got != expected.value(i, QStringLiteral("(nothing)")))
            return QStringLiteral("%1, statement %2: \"%3\" where \"%4\" was expected")
                .arg(QLatin1String(who))
                .arg(i + 1)
                .arg(got, expected.value(i, QStringLiteral("(nothing)")));
    }
    return {};
}

// What the waiting helper adds to one statement: the same short statements
// run through it (worker thread, GUI thread waiting) and called right here.
void measureWaitingHelper(const bench::ServerAddress& server)
{
    // Removes and restores the installed wait UI around alternating batches and keeps the best of
    // three for each. The difference is only printed and does not enter the pass or fail decision.
    constexpr int Count = 5000;
    auto connection = bench::connect(server);
    auto timeStatements = [&] {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < Count; ++i)
            connection->execute(QStringLiteral("do 0"));
        // Nanoseconds divided by 1000 and by Count give microseconds per statement: 250,000,000 ns
        // over 5000 statements is 50.0 us.
        return double(timer.nsecsElapsed()) / 1000.0 / Count;
    };
    db::WaitUi* installed = db::waitUi();
    // Starting this high makes the first round's figure the minimum.
    double with = 1e9;
    double without = 1e9;
    for (int round = 0; round < 3; ++round) {
        db::setWaitUi(nullptr);
        without = std::min(without, timeStatements());
        // Reinstalling after each direct batch leaves the helper installed when the function
        // returns, as the window's runs rely on.
        db::setWaitUi(installed);
        with = std::min(with, timeStatements());
    }
    std::printf("waiting helper: %.1f us per statement through it, %.1f us called directly: %.1f us per "
                "statement (best of 3 x %d \"do 0\")\n",
                with, without, with - without, Count);
}

// Returns 0 on a pass, 1 when over the target, and 3 when the logged statements differ; other
// failures throw to main.
int run(const bench::ServerAddress& server, int repetitions)
{
    auto admin = bench::connect(server);
    std::printf(
        "bench_run_script: %d INSERT statements into `%s`.items on %s:%u (server %s), %d repetitions\n",
        StatementCount, qPrintable(DatabaseName), qPrintable(server.host), server.port,
        qPrintable(admin->serverVersion()), repetitions);
    createDatabase(*admin);
    measureWaitingHelper(server);

    const QStringList lines = insertLines();
    // The use line is written with no space before the name; firstDifference inserts the space
    // again when it compares the client's log.
    const QString script =
        bench::writeScript(QStringList{QStringLiteral("use`%1`").arg(DatabaseName)} + lines,
                           QStringLiteral("bench_run_script.sql"));
    Window window(server, lines);

    // One untimed run of each side, with the general log on.
    const QStringList expected = expectedStatements(lines);
    emptyTable(*admin);
    // The window's own statements are the entries logged after these, taken with
    // mid(before->size()). If either snapshot is missing, the log is off or unreadable and the
    // comparison is skipped.
    const auto before = bench::loggedStatements(*admin, window.threadId);
    window.run();
    expectAllRows(*admin, "the SQL window");
    const auto after = bench::loggedStatements(*admin, window.threadId);
    emptyTable(*admin);
    // The last logged thread before the client starts; loggedStatementsAfter uses it to read what
    // came after.
    const unsigned long lastThread = bench::lastLoggedThread(*admin);
    bench::runClient(server, script);
    expectAllRows(*admin, "the client");
    if (before && after) {
        // The client is compared only when the window matched, so at most one difference is
        // reported.
        QString problem = firstDifference("the SQL window", expected, after->mid(before->size()));
        if (problem.isEmpty())
            problem =
                firstDifference("the client", expected, bench::loggedStatementsAfter(*admin, lastThread));
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "The two sides do not send the same statements:\n  %s\n",
                         qPrintable(problem));
            return 3;
        }
        std::printf("statements: the same on both sides (checked in the general query log)\n");
    } else {
        std::printf("statements: not checked: the general query log is off or unreadable\n");
    }

    std::vector<bench::Timing> ours, client;
    bool logWasOn = false;
    {
        // The block bounds quiet's lifetime, so the log is off only for the timed runs inside it.
        // wasOn tells the summary whether it had been on.
        bench::GeneralLogOff quiet(*admin);
        logWasOn = quiet.wasOn();
        // The order alternates, so that a drift of the machine's load weighs
        // on both sides alike.
        auto runOurs = [&] {
            emptyTable(*admin);
            ours.push_back(window.run());
            expectAllRows(*admin, "the SQL window");
        };
        auto runClient = [&] {
            emptyTable(*admin);
            client.push_back(bench::runClient(server, script));
            expectAllRows(*admin, "the client");
        };
        // Even rounds start with the window and odd rounds with the client; with 9 repetitions, 5
        // rounds start with the window and 4 with the client.
        for (int r = 0; r < repetitions; ++r) {
            if (r % 2 == 0) {
                runOurs();
                runClient();
            } else {
                runClient();
                runOurs();
            }
        }
    }
    std::printf("general query log: %s\n", logWasOn
                                               ? "turned off for the timed runs (SET GLOBAL general_log=0) "
                                                 "and back on at the end, for both sides"
                                               : "was off; left off");

    std::printf("runs (ms, window / client):");
    // Each round appends once to both vectors, so index i pairs the two runs of one round.
    for (size_t i = 0; i < ours.size(); ++i)
        std::printf(" %.0f/%.0f", bench::milliseconds(ours[i].wall), bench::milliseconds(client[i].wall));
    std::printf("\n");
    const bench::Figures o = bench::summarize(ours);
    const bench::Figures c = bench::summarize(client);
    std::printf("\n  %-44s %12s %12s %12s\n", "", "min", "median", "cpu (median)");
    std::printf("  %-44s %9.1f ms %9.1f ms %9.1f ms\n", "SQL window (executor + TfrmSql, offscreen)", o.min,
                o.median, o.cpuMedian);
    std::printf("  %-44s %9.1f ms %9.1f ms %9.1f ms\n", "mariadb client, same script", c.min, c.median,
                c.cpuMedian);
    // Example: medians of 1200 ms and 900 ms give 1.33 and pass; 1400 ms against 900 ms gives 1.56
    // and makes the program return 1.
    const double ratio = o.median / c.median;
    const bool ok = ratio <= Target;
    std::printf("  ratio window / client (median) %.2f   (min %.2f)   target <= %.1f   %s\n", ratio,
                o.min / c.min, Target, ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}

} // namespace

// Exit codes are 0 for a pass, 1 for over the target, 2 for bad arguments, and 3 for a failure or
// a statement mismatch.
int main(int argc, char** argv)
{
    int repetitions = DefaultRepetitions;
    // The assignment runs only when exactly one argument is given. atoi returns 0 for text that is
    // not a number, which is below the minimum, so such an argument also prints the usage.
    if (argc > 2 || (argc == 2 && (repetitions = std::atoi(argv[1])) < MinRepetitions)) {
        std::fprintf(stderr, "usage: %s [repetitions, at least %d]\n", argv[0], MinRepetitions);
        return 2;
    }
    // Line buffering makes each printed line appear at once, even when stdout is a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bench::ServerAddress server = bench::serverFromEnvironment();
    // Set before QApplication is constructed, because Qt reads the platform then; a value the
    // caller already set is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    store::options().SyntaxHighlight = 1; // the editor as it is with highlighting on
    FailingPrompter prompter;
    // Installed before any window exists, and it lives until main returns, which covers every run.
    ui::setPrompter(&prompter);
    // Statements wait as they do in the program: off the GUI thread.
    dialogs::InstalledWaitUi waiting;
    try {
        return run(server, repetitions);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_run_script: %s\n", e.what());
        return 3;
    }
}
