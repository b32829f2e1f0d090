// Opening a table of 1,000,000 rows and 10 columns in the table data window
// (the real OpenTableWindow, grid and model, offscreen) against the
// command-line client reading the same rows buffered
// (mariadb --batch -e "select * from t"), on the same server in the same run.
//
//   bench_open_table [repetitions]     (default 5)
//   bench_open_table --child           opens the window once and exits
//   bench_open_table --child-ui        also times going to the last row and a filter
//
// Each side runs as a child process; the figures are the medians of the
// wall-clock time from start to exit and of the peak resident memory
// (ru_maxrss from wait4). Targets: time at most 0.9 and memory at most 0.85
// of the client's; going to the last row and a one-column filter under a
// second each. The table (bench_big.t) is made on the first run and reused
// once it is complete. Exits 1 when a target is missed.

#include "bench_support.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "grid/result_model.h"
#include "store/table_activity.h"
#include "tables/record_navigator.h"
#include "tables/table_grid.h"
#include "tables/table_openers.h"
#include "tables/table_window.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "tree/tree_lookups.h"

#include <QAction>
#include "dialogs/wait_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr qsizetype RowCount = 1'000'000;
constexpr int ColumnCount = 10;
constexpr double TimeTarget = 0.9;
constexpr double MemoryTarget = 0.85;
constexpr double UiTargetMs = 1000;
const QString DatabaseName = QStringLiteral("bench_big");
const QString TableName = QStringLiteral("t");

// ---- the table -------------------------------------------------------------

bool tableComplete(db::Connection& admin)
{
    const db::ResultSet columns =
        admin.query(QStringLiteral("select count(*) from information_schema.columns "
                                   "where table_schema = 'bench_big' and table_name = 't'"));
    if (columns.isEmpty() || columns.text(0, 0).toInt() != ColumnCount)
        return false;
    const db::ResultSet rows = admin.query(QStringLiteral("select count(*), max(id) from bench_big.t"));
    return !rows.isEmpty() && rows.text(0, 0).toLongLong() == RowCount &&
           rows.text(0, 1).toLongLong() == RowCount;
}

void makeTable(db::Connection& admin)
{
    std::fprintf(stderr, "bench_open_table: creating %s.%s (%lld rows)...\n", qPrintable(DatabaseName),
                 qPrintable(TableName), static_cast<long long>(RowCount));
    admin.execute(QStringLiteral("create database if not exists bench_big"));
    // The sequence tables (seq_1_to_N) need a current database.
    admin.execute(QStringLiteral("use bench_big"));
    admin.execute(QStringLiteral("drop table if exists bench_big.t"));
    admin.execute(QStringLiteral("create table bench_big.t ("
                                 " id int unsigned not null primary key,"
                                 " customer_id int unsigned not null,"
                                 " amount decimal(10,2) not null,"
                                 " quantity smallint not null,"
                                 " ratio double not null,"
                                 " code char(8) not null,"
                                 " name varchar(40) not null,"
                                 " city varchar(20) not null,"
                                 " created date not null,"
                                 " updated datetime null) engine=InnoDB"));
    admin.execute(QStringLiteral(
        "insert into bench_big.t select seq, 1 + seq * 7919 % 100000, round((seq * 37 % 100000) / 100, 2), "
        "seq % 1000, (seq % 9973) / 7.0, concat('C', lpad(seq % 10000000, 7, '0')), "
        "concat(elt(1 + seq % 8, 'Ana', 'Bruno', 'Carla', 'Duarte', 'Eva', 'Filipe', 'Greta', 'Hugo'), ' ', "
        "elt(1 + (seq div 8) % 6, 'Silva', 'Moreau', 'Novak', 'Berg', 'Costa', 'Ionescu'), ' ', seq), "
        "elt(1 + seq % 5, 'Lisbon', 'Porto', 'Ghent', 'Brno', 'Turku'), '2020-01-01' + interval seq % 2000 "
        "day, "
        "if(seq % 10 = 0, null, '2024-01-01 00:00:00' + interval seq minute) from seq_1_to_1000000"));
}

// ---- the window side (child) ----------------------------------------------------

struct OpenedTable
{
    tree::ObjectTree tree;
    QMdiArea area;
    store::TableActivity activity;
    tables::TableWindowServices services;
    tables::TfrmTable* window = nullptr;
};

void openWindow(OpenedTable& t, const bench::ServerAddress& server)
{
    auto [serverNode, serverObject] =
        t.tree.addNode<tree::TServerNode>(t.tree.root(), QStringLiteral("Bench"));
    serverObject->HostName = QStringLiteral("Bench");
    auto [databaseNode, database] = t.tree.addNode<tree::TDatabaseNode>(serverNode, DatabaseName);
    database->Name = DatabaseName;
    db::Connection& c = *database->Database();
    c.setHostName(server.host);
    c.setPort(server.port);
    c.setUser(server.user);
    c.setPassword(server.password);
    c.setDatabase(DatabaseName);
    tree::TreeNode* tablesNode =
        t.tree.addNode<tree::TTablesNode>(databaseNode, QStringLiteral("tables")).first;
    auto [tableNode, table] =
        t.tree.addNode<tree::TTableNode>(tablesNode, TableName + QStringLiteral("  (0)"));
    table->Name = TableName;
    table->TreePath = tree::MakeTreePath(tablesNode, TableName);

    t.area.resize(1200, 800);
    t.area.show();
    t.services.tree = &t.tree;
    t.services.mdiArea = &t.area;
    t.services.activity = &t.activity;
    tables::OpenTableWindow(t.services, tableNode);
    QMdiSubWindow* sub = t.area.subWindowList().value(0);
    t.window = sub ? qobject_cast<tables::TfrmTable*>(sub->widget()) : nullptr;
    if (!t.window || t.window->model()->rowCount() != RowCount)
        throw std::runtime_error("the window did not open with every row");
    sub->resize(1100, 700);
    QCoreApplication::processEvents();
}

int runChild(int argc, char** argv, bool withUi)
{
    QApplication app(argc, argv);
    // Statements wait as they do in the program: off the GUI thread.
    dialogs::InstalledWaitUi waiting;
    const bench::ServerAddress server = bench::serverFromEnvironment();
    OpenedTable t;
    QElapsedTimer clock;
    clock.start();
    openWindow(t, server);
    const double openMs = double(clock.nsecsElapsed()) / 1e6;
    if (!withUi) {
        std::printf("open %.1f\n", openMs);
        return 0;
    }

    clock.restart();
    t.window->navigator()->action(tables::RecordNavigator::Last)->trigger();
    t.window->grid()->viewport()->repaint();
    const double lastMs = double(clock.nsecsElapsed()) / 1e6;
    const bool atLast = t.window->grid()->currentIndex().row() == RowCount - 1;

    clock.restart();
    t.window->model()->setFilter({QStringLiteral("city"), grid::FilterOp::Equals, QStringLiteral("Porto")});
    t.window->grid()->viewport()->repaint();
    const double filterMs = double(clock.nsecsElapsed()) / 1e6;
    const bool filtered = t.window->model()->rowCount() == RowCount / 5 &&
                          t.window->statusText() == QString::number(RowCount / 5);
    std::printf("open %.1f last %.1f filter %.1f ok %d\n", openMs, lastMs, filterMs,
                atLast && filtered ? 1 : 0);
    return atLast && filtered ? 0 : 1;
}

// ---- the parent -------------------------------------------------------------------

struct ChildRun
{
    double wallMs = 0;
    double peakMb = 0;
    std::string output;
};

// Runs `args` with `env`, output to a pipe (read) or /dev/null.
ChildRun spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, bool keepOutput)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int out[2] = {-1, -1};
    if (keepOutput && pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (keepOutput) {
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error(std::string("can't start ") + args[0]);
    ChildRun run;
    if (keepOutput) {
        close(out[1]);
        char buffer[512];
        ssize_t n = 0;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0)
            run.output.append(buffer, size_t(n));
        close(out[0]);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        throw std::runtime_error("wait4 failed");
    run.wallMs = double(clock.nsecsElapsed()) / 1e6;
    run.peakMb = double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed: " + run.output);
    return run;
}

std::vector<std::string> environment(const bench::ServerAddress& server)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "MYSQL_PWD=", 10) != 0 && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
            env.emplace_back(*e);
    }
    env.push_back("MYSQL_PWD=" + server.password.toStdString());
    env.emplace_back("QT_QPA_PLATFORM=offscreen");
    return env;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--child") == 0 || std::strcmp(argv[1], "--child-ui") == 0)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        try {
            return runChild(argc, argv, std::strcmp(argv[1], "--child-ui") == 0);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_open_table --child: %s\n", e.what());
            return 1;
        }
    }

    const int repetitions = argc > 1 ? std::max(3, std::atoi(argv[1])) : 5;
    const bench::ServerAddress server = bench::serverFromEnvironment();
    try {
        std::unique_ptr<db::Connection> admin = bench::connect(server);
        bench::GeneralLogOff logOff(*admin);
        if (!tableComplete(*admin))
            makeTable(*admin);

        const QString client = bench::clientProgram();
        if (client.isEmpty())
            throw std::runtime_error("the command-line client (mariadb or mysql) is not installed");
        const std::vector<std::string> clientArgs = {client.toStdString(),
                                                     "--no-defaults",
                                                     "--batch",
                                                     "-h",
                                                     server.host.toStdString(),
                                                     "-P",
                                                     std::to_string(server.port),
                                                     "-u",
                                                     server.user.toStdString(),
                                                     DatabaseName.toStdString(),
                                                     "-e",
                                                     "select * from t"};
        const std::vector<std::string> env = environment(server);
        char path[4096] = {};
        const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        const std::string exe = length > 0 ? std::string(path, size_t(length)) : std::string(argv[0]);

        // One untimed run each warms the server's buffer pool and the file cache.
        spawn(clientArgs, env, false);
        spawn({exe, "--child"}, env, true);

        std::vector<double> clientMs, clientMb, windowMs, windowMb, openMs;
        for (int i = 0; i < repetitions; ++i) {
            const ChildRun c = spawn(clientArgs, env, false);
            const ChildRun w = spawn({exe, "--child"}, env, true);
            clientMs.push_back(c.wallMs);
            clientMb.push_back(c.peakMb);
            windowMs.push_back(w.wallMs);
            windowMb.push_back(w.peakMb);
            openMs.push_back(std::atof(w.output.c_str() + w.output.find(' ')));
        }
        const ChildRun ui = spawn({exe, "--child-ui"}, env, true);
        double uiOpen = 0, uiLast = 0, uiFilter = 0;
        int uiOk = 0;
        std::sscanf(ui.output.c_str(), "open %lf last %lf filter %lf ok %d", &uiOpen, &uiLast, &uiFilter,
                    &uiOk);

        const double timeRatio = median(windowMs) / median(clientMs);
        const double memoryRatio = median(windowMb) / median(clientMb);
        std::printf("bench_open_table: %lld rows x %d columns, %d runs each (medians)\n",
                    static_cast<long long>(RowCount), ColumnCount, repetitions);
        std::printf("  client  %s --batch: %8.0f ms  %7.1f MB peak\n", qPrintable(client), median(clientMs),
                    median(clientMb));
        std::printf("  table window (process): %8.0f ms  %7.1f MB peak   (OpenTableWindow itself %.0f ms)\n",
                    median(windowMs), median(windowMb), median(openMs));
        std::printf("  time ratio   %.2f (target <= %.2f)\n", timeRatio, TimeTarget);
        std::printf("  memory ratio %.2f (target <= %.2f)\n", memoryRatio, MemoryTarget);
        std::printf("  to the last row %.1f ms, filter city = 'Porto' %.1f ms (target < %.0f ms each)%s\n",
                    uiLast, uiFilter, UiTargetMs, uiOk ? "" : "  -- WRONG RESULT");
        const bool met = timeRatio <= TimeTarget && memoryRatio <= MemoryTarget && uiLast < UiTargetMs &&
                         uiFilter < UiTargetMs && uiOk;
        std::printf("  %s\n", met ? "all targets met" : "TARGET MISSED");
        return met ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_open_table: %s\n", e.what());
        return 2;
    }
}
