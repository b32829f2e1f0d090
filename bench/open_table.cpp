// Opening a big table in the table data window (the real OpenTableWindow,
// grid and model, offscreen) while its rows stream in, at 1,000,000 and
// 10,000,000 rows of 10 columns, against, in the same run:
//  - the command-line client streaming the same rows
//    (mariadb --quick --batch -e "select * from t"), and
//  - a bare client-library loop that streams every row and touches every
//    cell (the floor).
//
//   bench_open_table [repetitions] [--only-1m]   (default 3)
//   bench_open_table --child TABLE               opens the window once and exits
//   bench_open_table --child-ui                  also times going to the last row and a filter (1M)
//   bench_open_table --child-floor TABLE ROWS    the bare loop; "first" after ROWS rows
//
// Each side runs as a child process, timed by the parent from its start:
// to its first screenful of rows (the window's and the floor's "first" line,
// the client's first row line) and to its exit; its peak resident memory
// comes from wait4. The window also reports, from its own clock, the time
// from the open command to the first screenful painted. Figures are medians.
//
// Targets: first screenful painted within 0.2 s of the open command at both
// sizes; the window's complete time at most 1.1 of the floor's; its peak
// memory at most 1.05 of the compact floor: the cell bytes plus 4 bytes per
// cell plus the empty window's peak (the window opened on a table without
// rows). Tables bench_big.t (1M), bench_big.t10m (10M) and bench_big.t0
// (empty) are made on the first run and reused once complete. Exits 1 when
// a target is missed.

#include "bench_support.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "grid/result_model.h"
#include "store/table_activity.h"
#include "tables/record_navigator.h"
#include "tables/table_grid.h"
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
#include <QHeaderView>
#include <QMdiArea>
#include <QTableView>
#include <QTimer>
#include <QMdiSubWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <mysql.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Measures how fast and how lean the table window opens a large table. It runs the window, the
// command-line client and a bare client-library loop as separate child processes of this same
// program and compares their medians. The parent makes sure the bench tables exist and measures an
// empty-window baseline. For each table it then warms up once and runs the three sides per
// repetition through spawn, which times one output line and the exit and reads peak memory from
// wait4. Children report back only on stdout: "first" marks the first screenful, and a last line
// of figures is picked out by after or sscanf. A final --child-ui run times going to the last row
// and filtering, and the exit code says whether every target held.
extern char** environ;

namespace {

// Also the cutoff for --only-1m: any table with more rows than this is skipped.
constexpr qsizetype RowCount = 1'000'000; // of bench_big.t, the one --child-ui opens
constexpr int ColumnCount = 10;
constexpr double FirstScreenTargetMs = 200;
constexpr double TimeTarget = 1.1;
constexpr double MemoryTarget = 1.05;
// Ceiling in milliseconds for each of the two --child-ui steps, going to the last row and
// filtering.
constexpr double UiTargetMs = 1000;
const QString DatabaseName = QStringLiteral("bench_big");
const QString TableName = QStringLiteral("t");

// A bench table in schema bench_big with the row count it must hold; ids run from 1 to rows, so
// tableComplete can compare both count(*) and max(id) with rows.
struct BenchTable
{
    QString name;
    qsizetype rows;
};
const BenchTable Tables[] = {{QStringLiteral("t"), 1'000'000}, {QStringLiteral("t10m"), 10'000'000}};
// Same ten columns as the others but no rows; opening it gives the window process's memory
// baseline.
const BenchTable EmptyTable{QStringLiteral("t0"), 0};

// ---- the table -------------------------------------------------------------

bool tableComplete(db::Connection& admin, const BenchTable& table)
{
    // Complete means exactly ColumnCount columns, and both count(*) and max(id) equal to
    // table.rows; any other state returns false, so makeTable rebuilds the table. For the empty
    // table, coalesce turns the null max into 0, so 0 rows match.
    const db::ResultSet columns = admin.query(
        QStringLiteral("select count(*) from information_schema.columns "
                       "where table_schema = 'bench_big' and table_name = %1")
            .arg(admin.quoteString(table.name)));
    // A missing table has no columns, so the count is 0 and the table is reported incomplete.
    if (columns.isEmpty() || columns.text(0, 0).toInt() != ColumnCount)
        return false;
    const db::ResultSet rows =
        admin.query(QStringLiteral("select count(*), coalesce(max(id), 0) from bench_big.") + table.name);
    return !rows.isEmpty() && rows.text(0, 0).toLongLong() == table.rows &&
           rows.text(0, 1).toLongLong() == table.rows;
}

// Drops and recreates the table, then fills it in one insert ... select, so an existing partial
// table is always discarded.
void makeTable(db::Connection& admin, const BenchTable& table)
{
    std::fprintf(stderr, "bench_open_table: creating %s.%s (%lld rows)...\n", qPrintable(DatabaseName),
                 qPrintable(table.name), static_cast<long long>(table.rows));
    admin.execute(QStringLiteral("create database if not exists bench_big"));
    // The sequence tables (seq_1_to_N) need a current database.
    admin.execute(QStringLiteral("use bench_big"));
    admin.execute(QStringLiteral("drop table if exists bench_big.") + table.name);
    admin.execute(QStringLiteral("create table bench_big.") + table.name +
                  QStringLiteral(" ("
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
    // The empty table keeps only its definition.
    if (table.rows == 0)
        return;
    // Each column is computed from seq alone, so every build yields the same rows. city cycles
    // through five names by seq % 5, and Porto, the second, is picked when seq % 5 = 1: seq 1, 6,
    // ..., 999996, which is 200,000 of 1,000,000 rows, the count runChild expects after its
    // filter. updated is null on every tenth row.
    admin.execute(QStringLiteral("insert into bench_big.") + table.name + QStringLiteral(
        " select seq, 1 + seq * 7919 % 100000, round((seq * 37 % 100000) / 100, 2), "
        "seq % 1000, (seq % 9973) / 7.0, concat('C', lpad(seq % 10000000, 7, '0')), "
        "concat(elt(1 + seq % 8, 'Ana', 'Bruno', 'Carla', 'Duarte', 'Eva', 'Filipe', 'Greta', 'Hugo'), ' ', "
        "elt(1 + (seq div 8) % 6, 'Silva', 'Moreau', 'Novak', 'Berg', 'Costa', 'Ionescu'), ' ', seq), "
        "elt(1 + seq % 5, 'Lisbon', 'Porto', 'Ghent', 'Brno', 'Turku'), '2020-01-01' + interval seq % 2000 "
        "day, "
        "if(seq % 10 = 0, null, '2024-01-01 00:00:00' + interval seq minute) from seq_1_to_") +
        QString::number(table.rows));
}

// ---- the window side (child) ----------------------------------------------------

struct OpenedTable
{
    // C++ destroys these members in reverse order, so area, with the subwindows it holds, goes
    // before tree.
    tree::ObjectTree tree;
    QMdiArea area;
    store::TableActivity activity;
    tables::TableWindowServices services;
    // Set by openWindow to the table window in the area's first subwindow; not owned here.
    tables::TfrmTable* window = nullptr;
};

// How many rows the grid shows at once.
int screenRows(const tables::TfrmTable& window)
{
    // Rows that fit in the viewport at the default row height, with divisor and result both at
    // least 1; a 690-pixel viewport with 23-pixel rows gives 30.
    const QTableView* grid = window.grid();
    return std::max(1, grid->viewport()->height() / std::max(1, grid->verticalHeader()->defaultSectionSize()));
}

// Opens `tableName`; once the grid has a screenful of rows (or all of them)
// and has painted it, prints "first" and sets `firstMs` from `clock`.
void openWindow(OpenedTable& t, const bench::ServerAddress& server, const QString& tableName,
                qsizetype expectedRows, const QElapsedTimer& clock, double& firstMs)
{
    // Builds the object tree the opener is given: server, database, tables folder, then the table
    // node, labelled with a row count of 0.
    auto [serverNode, serverObject] =
        t.tree.addNode<tree::TServerNode>(t.tree.root(), QStringLiteral("Bench"));
    serverObject->HostName = QStringLiteral("Bench");
    auto [databaseNode, database] = t.tree.addNode<tree::TDatabaseNode>(serverNode, DatabaseName);
    database->Name = DatabaseName;
    // The database node's connection is the one the window will use, so the bench server's address
    // is set on it here.
    db::Connection& c = *database->Database();
    c.setHostName(server.host);
    c.setPort(server.port);
    c.setUser(server.user);
    c.setPassword(server.password);
    c.setDatabase(DatabaseName);
    tree::TreeNode* tablesNode =
        t.tree.addNode<tree::TTablesNode>(databaseNode, QStringLiteral("tables")).first;
    auto [tableNode, table] =
        t.tree.addNode<tree::TTableNode>(tablesNode, tableName + QStringLiteral("  (0)"));
    table->Name = tableName;
    table->TreePath = tree::MakeTreePath(tablesNode, tableName);

    t.area.resize(1200, 800);
    t.area.show();
    t.services.tree = &t.tree;
    t.services.mdiArea = &t.area;
    t.services.activity = &t.activity;

    // Watches for the first screenful while the rows stream in.
    firstMs = -1;
    // Polls every millisecond; it can fire only while OpenTableWindow lets the event loop run
    // during streaming.
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Before OpenTableWindow returns, the window is reached through the area's first
        // subwindow.
        QMdiSubWindow* sub = t.area.subWindowList().value(0);
        auto* window = sub ? qobject_cast<tables::TfrmTable*>(sub->widget()) : nullptr;
        // Acts once: after firstMs is set, later ticks return at once.
        if (firstMs >= 0 || !window)
            return;
        const int rows = window->model()->rowCount();
        // A screenful is min(expected rows, screenRows); for the empty table that is 0, so the
        // first tick that finds the window counts, unless the grid reports isFrozen, which is also
        // waited out.
        if (rows < std::min<qsizetype>(expectedRows, screenRows(*window)) || window->grid()->isFrozen())
            return;
        // The synchronous repaint puts the paint cost inside the measured time.
        window->grid()->viewport()->repaint();
        firstMs = double(clock.nsecsElapsed()) / 1e6;
        // The line the parent times as the window's first screenful; flushed so it leaves the
        // stdout buffer at once.
        std::printf("first\n");
        std::fflush(stdout);
    });
    watch.start();
    tables::OpenTableWindow(t.services, tableNode);
    // Stopped before returning, since the lambda holds references to this frame's arguments.
    watch.stop();
    QMdiSubWindow* sub = t.area.subWindowList().value(0);
    t.window = sub ? qobject_cast<tables::TfrmTable*>(sub->widget()) : nullptr;
    // The run needs every row loaded; a short model or a stopped fetch throws, which the --child
    // handler in main turns into exit code 1.
    if (!t.window || t.window->model()->rowCount() != expectedRows || t.window->fetchStopped())
        throw std::runtime_error("the window did not open with every row");
    if (firstMs < 0) {
        // Everything came before the event loop ran once.
        t.window->grid()->viewport()->repaint();
        firstMs = double(clock.nsecsElapsed()) / 1e6;
        std::printf("first\n");
    }
    // Gives the subwindow a fixed size inside the 1200 x 800 area, and processEvents lets the
    // resize take effect before openWindow returns.
    sub->resize(1100, 700);
    QCoreApplication::processEvents();
}

int runChild(int argc, char** argv, bool withUi)
{
    // --child-ui always opens bench_big.t with RowCount rows; --child takes table and row count
    // from argv[2] and argv[3] and falls back to the same when they are missing.
    const QString tableName = withUi || argc < 3 ? TableName : QString::fromLocal8Bit(argv[2]);
    const qsizetype expected = withUi || argc < 4 ? RowCount : std::atoll(argv[3]);
    QApplication app(argc, argv);
    // Statements wait as they do in the program: off the GUI thread.
    dialogs::InstalledWaitUi waiting;
    const bench::ServerAddress server = bench::serverFromEnvironment();
    OpenedTable t;
    QElapsedTimer clock;
    // The child's own clock starts after QApplication is built, so openMs and firstMs leave out
    // process start-up, which the parent's times include.
    clock.start();
    double firstMs = 0;
    openWindow(t, server, tableName, expected, clock, firstMs);
    const double openMs = double(clock.nsecsElapsed()) / 1e6;
    if (!withUi) {
        // The parent reads the numbers after "open " and "first " from this line; storage is in
        // MiB.
        std::printf("open %.1f first %.1f storage %.1f\n", openMs, firstMs,
                    double(t.window->model()->result().storageBytes()) / 1048576.0);
        return 0;
    }

    clock.restart();
    // Triggered as the navigator's Last action; atLast checks that the current index landed on row
    // RowCount - 1, which is 999,999.
    t.window->navigator()->action(tables::RecordNavigator::Last)->trigger();
    t.window->grid()->viewport()->repaint();
    const double lastMs = double(clock.nsecsElapsed()) / 1e6;
    const bool atLast = t.window->grid()->currentIndex().row() == RowCount - 1;

    clock.restart();
    // Keeps rows whose city equals Porto; with the generated data that is RowCount / 5 = 200,000,
    // and the status text must show the same number.
    t.window->model()->setFilter({QStringLiteral("city"), grid::FilterOp::Equals, QStringLiteral("Porto")});
    t.window->grid()->viewport()->repaint();
    const double filterMs = double(clock.nsecsElapsed()) / 1e6;
    const bool filtered = t.window->model()->rowCount() == RowCount / 5 &&
                          t.window->statusText() == QString::number(RowCount / 5);
    std::printf("open %.1f last %.1f filter %.1f ok %d\n", openMs, lastMs, filterMs,
                atLast && filtered ? 1 : 0);
    // A wrong position or count exits 1, which makes spawn in the parent throw with this output
    // line in its message.
    return atLast && filtered ? 0 : 1;
}

// ---- the floor: the client library's streaming loop, nothing else ----------------

int runFloor(const char* table, long screen)
{
    const bench::ServerAddress server = bench::serverFromEnvironment();
    // Connects to bench_big with utf8mb4; a connect or query error prints the client-library
    // message and exits 1.
    MYSQL* mysql = mysql_init(nullptr);
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(mysql, server.host.toUtf8().constData(), server.user.toUtf8().constData(),
                            server.password.toUtf8().constData(), "bench_big", server.port, nullptr, 0)) {
        std::fprintf(stderr, "bench_open_table --child-floor: %s\n", mysql_error(mysql));
        return 1;
    }
    const std::string sql = std::string("select * from bench_big.") + table;
    if (mysql_real_query(mysql, sql.data(), sql.size()) != 0) {
        std::fprintf(stderr, "bench_open_table --child-floor: %s\n", mysql_error(mysql));
        return 1;
    }
    // mysql_use_result streams rows from the server as they are fetched rather than storing the
    // whole result on the client.
    MYSQL_RES* res = mysql_use_result(mysql);
    const unsigned columns = mysql_num_fields(res);
    unsigned long long rows = 0, bytes = 0, touched = 0;
    // NULL cells have a null pointer and add nothing; the others add their length to bytes and
    // every byte to touched, so each cell's bytes are read.
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* lengths = mysql_fetch_lengths(res);
        for (unsigned i = 0; i < columns; ++i) {
            if (row[i]) {
                bytes += lengths[i];
                for (unsigned long b = 0; b < lengths[i]; ++b)
                    touched += static_cast<unsigned char>(row[i][b]);
            }
        }
        // Prints "first" exactly when the screen-th row arrives; with FloorScreenRows that is the
        // 30th row.
        if (++rows == static_cast<unsigned long long>(screen)) {
            std::printf("first\n");
            std::fflush(stdout);
        }
    }
    // mysql_fetch_row returns null both at the end and on error, so mysql_errno tells them apart.
    const bool failed = mysql_errno(mysql) != 0;
    mysql_free_result(res);
    mysql_close(mysql);
    // A table with fewer rows than a screenful still prints the one "first" line the parent waits
    // for.
    if (rows < static_cast<unsigned long long>(screen))
        std::printf("first\n");
    // The parent builds the compact floor from bytes and cells. For example, 1,000,000 rows of 10
    // columns is 10,000,000 cells, whose 4 bytes each add 40,000,000 bytes, about 38.1 MB.
    std::printf("rows %llu bytes %llu cells %llu touched %llu\n", rows, bytes, rows * columns, touched);
    return failed ? 1 : 0;
}

// ---- the parent -------------------------------------------------------------------

struct ChildRun
{
    // Milliseconds from just before posix_spawn to the return of wait4.
    double wallMs = 0;
    double firstMs = -1; // when output line `timedLine` arrived
    // The child's peak resident set in MiB, from ru_maxrss.
    double peakMb = 0;
    std::string output;  // the lines after the timed one (window and floor)
};

// Runs `args` with `env`, reading its output; times the arrival of output
// line `timedLine` (0: the first). With `keepOutput` false the output is
// read and dropped.
ChildRun spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, bool keepOutput,
               int timedLine = 0)
{
    // The pointers borrow the strings in args and env, which outlive the posix_spawn call.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    // The child's stdout is the pipe's write end; the read end is closed in the child.
    int out[2] = {-1, -1};
    if (pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Started before posix_spawn, so all times include process start-up.
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    // posix_spawn runs argv[0] as a path; it does not search PATH.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error(std::string("can't start ") + args[0]);
    ChildRun run;
    // The parent drops its copy of the write end, so read sees end of file once the child exits.
    close(out[1]);
    std::vector<char> buffer(size_t(1) << 16);
    ssize_t n = 0;
    int lines = 0;
    // Reads until end of file, draining the pipe so the child never blocks on a full pipe.
    while ((n = read(out[0], buffer.data(), buffer.size())) > 0) {
        if (run.firstMs < 0) {
            for (ssize_t i = 0; i < n; ++i) {
                // lines counts newlines seen. timedLine 1 times the second line, which for the
                // client in --batch mode is the first row after the column-name header. Once
                // found, the rest of that chunk is kept and scanning stops.
                if (buffer[size_t(i)] == '\n' && lines++ == timedLine) {
                    run.firstMs = double(clock.nsecsElapsed()) / 1e6;
                    if (keepOutput)
                        run.output.append(buffer.data() + i + 1, size_t(n - i - 1));
                    break;
                }
            }
        } else if (keepOutput) {
            run.output.append(buffer.data(), size_t(n));
        }
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    // wait4 reaps this child and reports its own resource use.
    if (wait4(pid, &status, 0, &usage) != pid)
        throw std::runtime_error("wait4 failed");
    run.wallMs = double(clock.nsecsElapsed()) / 1e6;
    run.peakMb = double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    // A signal or a nonzero exit throws, with whatever output was kept as the message.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed: " + run.output);
    return run;
}

// Passes the parent's environment on, replacing MYSQL_PWD with the server password, which the
// command-line client reads instead of a password argument, and forcing the offscreen Qt platform.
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

// Sorts a copy. With an even count it returns the upper of the two middle values, so {4, 1, 3, 2}
// gives 3. Needs at least one value.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double after(const std::string& text, const char* key)
{
    const size_t at = text.find(key);
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + std::strlen(key));
}

// Rows the floor counts as a screenful: the window's grid shows about this many.
constexpr long FloorScreenRows = 30;

} // namespace

// Dispatches to a child mode by argv[1], otherwise runs as the parent; exits 0 when every target
// is met, 1 when one is missed, 2 on any error.
int main(int argc, char** argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--child") == 0 || std::strcmp(argv[1], "--child-ui") == 0)) {
        // Set here too, so a child started by hand also runs offscreen.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        try {
            return runChild(argc, argv, std::strcmp(argv[1], "--child-ui") == 0);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_open_table --child: %s\n", e.what());
            return 1;
        }
    }
    // The floor needs both TABLE and ROWS; with fewer arguments it falls through to the parent.
    if (argc > 3 && std::strcmp(argv[1], "--child-floor") == 0)
        return runFloor(argv[2], std::atol(argv[3]));

    // A leading number sets the repetitions, at least 1. --only-1m counts only as the last
    // argument, so "bench_open_table 5 --only-1m" runs five repetitions on bench_big.t alone,
    // while "--only-1m" alone keeps the default 3.
    const int repetitions = argc > 1 && argv[1][0] != '-' ? std::max(1, std::atoi(argv[1])) : 3;
    const bool only1m = argc > 1 && std::strcmp(argv[argc - 1], "--only-1m") == 0;
    const bench::ServerAddress server = bench::serverFromEnvironment();
    try {
        std::unique_ptr<db::Connection> admin = bench::connect(server);
        bench::GeneralLogOff logOff(*admin);
        // Tables are checked, and built only when incomplete, before any timing.
        for (const BenchTable& table : Tables) {
            if (!tableComplete(*admin, table))
                makeTable(*admin, table);
        }
        if (!tableComplete(*admin, EmptyTable))
            makeTable(*admin, EmptyTable);

        const QString client = bench::clientProgram();
        if (client.isEmpty())
            throw std::runtime_error("the command-line client (mariadb or mysql) is not installed");
        // --no-defaults keeps option files out of the client's run; the password reaches it
        // through MYSQL_PWD in env.
        auto clientArgs = [&](const QString& table) {
            return std::vector<std::string>{client.toStdString(),
                                            "--no-defaults",
                                            "--quick",
                                            "--batch",
                                            "-h",
                                            server.host.toStdString(),
                                            "-P",
                                            std::to_string(server.port),
                                            "-u",
                                            server.user.toStdString(),
                                            DatabaseName.toStdString(),
                                            "-e",
                                            "select * from " + table.toStdString()};
        };
        const std::vector<std::string> env = environment(server);
        char path[4096] = {};
        // The children are this same program; /proc/self/exe gives its full path, with argv[0] as
        // fallback.
        const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        const std::string exe = length > 0 ? std::string(path, size_t(length)) : std::string(argv[0]);

        // The empty window: the process's baseline.
        std::vector<double> emptyMb;
        // Always three runs, whatever the repetition count.
        for (int i = 0; i < 3; ++i)
            emptyMb.push_back(spawn({exe, "--child", EmptyTable.name.toStdString(), "0"}, env, true).peakMb);
        const double baselineMb = median(emptyMb);
        std::printf("bench_open_table: %d columns, %d runs each (medians); empty window %.1f MB peak\n",
                    ColumnCount, repetitions, baselineMb);

        bool met = true;
        for (const BenchTable& table : Tables) {
            if (only1m && table.rows > RowCount)
                continue;
            const std::string name = table.name.toStdString();
            const std::string rows = std::to_string(table.rows);
            // One untimed run each warms the server's buffer pool and the file cache.
            spawn(clientArgs(table.name), env, false, 1);
            spawn({exe, "--child-floor", name, std::to_string(FloorScreenRows)}, env, true);

            std::vector<double> cFirst, cAll, cMb, fFirst, fAll, fMb, wFirst, wAll, wMb, wOpen, wPaint;
            double cellMb = 0;
            // Each repetition runs client, floor and window in turn, one at a time.
            for (int i = 0; i < repetitions; ++i) {
                const ChildRun c = spawn(clientArgs(table.name), env, false, 1);
                const ChildRun f = spawn({exe, "--child-floor", name, std::to_string(FloorScreenRows)}, env, true);
                const ChildRun w = spawn({exe, "--child", name, rows}, env, true);
                cFirst.push_back(c.firstMs);
                cAll.push_back(c.wallMs);
                cMb.push_back(c.peakMb);
                fFirst.push_back(f.firstMs);
                fAll.push_back(f.wallMs);
                fMb.push_back(f.peakMb);
                wFirst.push_back(w.firstMs);
                wAll.push_back(w.wallMs);
                wMb.push_back(w.peakMb);
                wOpen.push_back(after(w.output, "open "));
                wPaint.push_back(after(w.output, "first "));
                // Overwritten in each repetition, so the last floor run's bytes and cells are
                // used.
                cellMb = (after(f.output, "bytes ") + 4 * after(f.output, "cells ")) / 1048576.0;
            }
            const double compactMb = baselineMb + cellMb;
            // A ratio of medians: a window taking 1,100 ms against a floor of 1,000 ms gives 1.10,
            // exactly at TimeTarget.
            const double timeRatio = median(wAll) / median(fAll);
            const double memoryRatio = median(wMb) / compactMb;
            // The first-screenful target is judged on the window's own clock, not on the parent's
            // process timing.
            const double paint = median(wPaint);
            std::printf("%lld rows (bench_big.%s)          first screenful   complete    peak memory\n",
                        static_cast<long long>(table.rows), name.c_str());
            std::printf("  %s --quick --batch  %10.0f ms %10.0f ms %9.1f MB\n", qPrintable(client),
                        median(cFirst), median(cAll), median(cMb));
            std::printf("  floor (bare loop)          %10.0f ms %10.0f ms %9.1f MB\n", median(fFirst),
                        median(fAll), median(fMb));
            std::printf("  table window (process)     %10.0f ms %10.0f ms %9.1f MB\n", median(wFirst),
                        median(wAll), median(wMb));
            std::printf("  table window, from the open command: first screenful painted %.0f ms, all rows %.0f ms\n",
                        paint, median(wOpen));
            std::printf("  compact floor: %.1f MB cells and offsets + %.1f MB empty window = %.1f MB\n", cellMb,
                        baselineMb, compactMb);
            std::printf("  first screenful %.0f ms (target <= %.0f), complete / floor %.2f (target <= %.2f), "
                        "memory / compact floor %.2f (target <= %.2f)\n",
                        paint, FirstScreenTargetMs, timeRatio, TimeTarget, memoryRatio, MemoryTarget);
            met = met && paint <= FirstScreenTargetMs && timeRatio <= TimeTarget && memoryRatio <= MemoryTarget;
        }

        // Run once, not repeated, and always on the 1M table.
        const ChildRun ui = spawn({exe, "--child-ui"}, env, true);
        double uiOpen = 0, uiLast = 0, uiFilter = 0;
        int uiOk = 0;
        // If the line can't be parsed, the fields not filled keep their initial values; uiOk at 0
        // makes the check fail.
        std::sscanf(ui.output.c_str(), "open %lf last %lf filter %lf ok %d", &uiOpen, &uiLast, &uiFilter,
                    &uiOk);
        std::printf("  1M rows: to the last row %.1f ms, filter city = 'Porto' %.1f ms (target < %.0f ms each)%s\n",
                    uiLast, uiFilter, UiTargetMs, uiOk ? "" : "  -- WRONG RESULT");
        met = met && uiLast < UiTargetMs && uiFilter < UiTargetMs && uiOk;
        std::printf("  %s\n", met ? "all targets met" : "TARGET MISSED");
        return met ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_open_table: %s\n", e.what());
        return 2;
    }
}
