// Listing the "tables" folder of a database with 2,000 tables: the real
// TreeNavigator::ListTables against the command-line client sending the same
// statements ("use", "show tables;", one count per table) on the same server.
//
//   bench_list_tables [repetitions]      (at least 5; default 11)
//
// Two listings are timed: the first one (empty folder, every table gets a
// node) and a refresh (InitDone cleared, every node kept and re-counted), with
// a progress object that does nothing; each is also run once with the real
// progress window on the offscreen platform and reported beside. The target
// is a median at most 1.5 times the client's for both listings; the program
// exits with 1 when either is over it.

#include "bench_support.h"

#include "app/progress_window.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "store/options.h"
#include "store/table_activity.h"
#include "tree/navigator.h"
#include "tree/object_tree.h"

#include "dialogs/wait_window.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>

namespace {

constexpr int TableCount = 2000;
constexpr int RowsPerTable = 3;
constexpr int MinRepetitions = 5;
constexpr int DefaultRepetitions = 11;
constexpr double Target = 1.5;
const QString DatabaseName = QStringLiteral("bench_tables");

QString tableName(int i)
{
    return QStringLiteral("t%1").arg(i, 4, 10, QLatin1Char('0'));
}

// ---- the database ---------------------------------------------------------

bool databaseComplete(db::Connection& admin)
{
    const db::ResultSet tables = admin.query(
        QStringLiteral("select count(*), coalesce(sum(table_name regexp '^t[0-9]{4}$' and table_name between "
                       "'t0001' and 't%1'), 0) from information_schema.tables where table_schema = '%2'")
            .arg(TableCount)
            .arg(DatabaseName));
    if (tables.rowCount() != 1 || tables.text(0, 0).toInt() != TableCount ||
        tables.text(0, 1).toInt() != TableCount)
        return false;
    // The last table is filled last: its rows say the creation ran to the end.
    const db::ResultSet last = admin.query(
        QStringLiteral("select count(*) from `%1`.`%2`").arg(DatabaseName, tableName(TableCount)));
    return last.rowCount() == 1 && last.text(0, 0).toInt() == RowsPerTable;
}

void createDatabase(const bench::ServerAddress& server, db::Connection& admin)
{
    admin.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(DatabaseName));
    admin.execute(QStringLiteral("CREATE DATABASE `%1`").arg(DatabaseName));
    auto c = bench::connect(server, DatabaseName);
    for (int i = 1; i <= TableCount; ++i) {
        const QString name = tableName(i);
        c->execute(
            QStringLiteral("CREATE TABLE `%1` (id INT NOT NULL PRIMARY KEY, name VARCHAR(32) NOT NULL)")
                .arg(name));
        QString insert = QStringLiteral("INSERT INTO `%1` VALUES ").arg(name);
        for (int r = 1; r <= RowsPerTable; ++r)
            insert += QStringLiteral("%1(%2, 'row %2 of %3')")
                          .arg(r > 1 ? QStringLiteral(", ") : QString())
                          .arg(r)
                          .arg(name);
        c->execute(insert);
    }
}

// ---- the tree, as the program builds it ------------------------------------

enum class Listing
{
    First,  // empty folder: every table is added
    Refresh // InitDone cleared, nodes kept: every table is counted again
};

const char* label(Listing kind)
{
    return kind == Listing::First ? "first listing (empty folder)" : "refresh (InitDone cleared, nodes kept)";
}

// What ListTables sends on the database node's connection.
QStringList expectedStatements(Listing kind)
{
    const QString use = QStringLiteral("use `%1`").arg(DatabaseName);
    QStringList s{use, QStringLiteral("show tables;")};
    for (int i = 1; i <= TableCount; ++i) {
        if (kind == Listing::Refresh)
            s << use;
        s << QStringLiteral("select COUNT(*) from `%1`").arg(tableName(i));
    }
    return s;
}

class SilentProgress final : public tree::Progress
{
public:
    void setPosition(int) override {}
};

class WindowProgress final : public tree::Progress
{
public:
    WindowProgress(const QString& caption, int maximum)
    {
        window_.setWindowTitle(caption);
        window_.setMaximum(maximum);
        window_.show();
    }
    void setPosition(int position) override { window_.setPosition(position); }

private:
    app::TfrmProgress window_{nullptr};
};

struct Folder
{
    explicit Folder(const bench::ServerAddress& address)
    {
        store::options().HideInactive = 0;
        useSilentProgress();

        auto [serverNode, server] = tree.addNode<tree::TServerNode>(tree.root(), QStringLiteral("bench"));
        server->HostName = QStringLiteral("bench");
        server->HostIP = address.host;
        server->HostPort = QString::number(address.port);
        server->HostUser = address.user;
        server->HostPass = address.password;
        server->PasswordKnown = true;
        if (!navigator.AddDatabaseNode(serverNode, DatabaseName))
            throw std::runtime_error("AddDatabaseNode failed");
        databaseNode = serverNode->child(serverNode->childCount() - 1);
        database = databaseNode->objectAs<tree::TDatabaseNode>();
        // Database expansion opens the connection and adds the folder.
        database->Database()->open();
        std::tie(tablesNode, tables) =
            tree.addNode<tree::TTablesNode>(databaseNode, QStringLiteral("tables"));
        database->InitDone = true;
    }

    void useSilentProgress()
    {
        navigator.hooks().startProgress = [](const QString&, int) {
            return std::make_unique<SilentProgress>();
        };
    }
    void useProgressWindow()
    {
        navigator.hooks().startProgress = [](const QString& caption, int maximum) {
            return std::make_unique<WindowProgress>(caption, maximum);
        };
    }

    void prepare(Listing kind)
    {
        if (kind == Listing::First) {
            tree.deleteChildren(tablesNode);
            activity = store::TableActivity();
        }
        tables->InitDone = false;
    }

    bench::Timing list()
    {
        const bench::Timing time = bench::timed([&] { navigator.ListTables(tablesNode); });
        if (!tables->InitDone || tablesNode->childCount() != TableCount)
            throw std::runtime_error("ListTables listed " + std::to_string(tablesNode->childCount()) +
                                     " of " + std::to_string(TableCount) + " tables");
        return time;
    }

    tree::ObjectTree tree;
    db::Connection scratch;
    store::TableActivity activity;
    tree::TreeNavigator navigator{tree, scratch, activity};
    tree::TreeNode* databaseNode = nullptr;
    tree::TDatabaseNode* database = nullptr;
    tree::TreeNode* tablesNode = nullptr;
    tree::TTablesNode* tables = nullptr;
};

// A statement as the client script carries it and as the server logs it:
// without the final ";", and "use" glued to the name. The client runs a
// "use name" line itself (a "SELECT DATABASE()" and a change of database, two
// round trips); "use`name`" is not one of its commands and goes to the server
// as the statement ListTables sends.
QString asSent(QString statement)
{
    if (statement.endsWith(QLatin1Char(';')))
        statement.chop(1);
    if (statement.startsWith(QLatin1String("use `")))
        statement.remove(3, 1);
    return statement;
}

QStringList clientScript(Listing kind)
{
    QStringList script = expectedStatements(kind);
    for (QString& statement : script)
        statement = asSent(statement);
    return script;
}

// Empty when `logged` holds the statements of `kind`, else where they differ.
QString difference(const char* who, Listing kind, const std::optional<QStringList>& logged)
{
    const QStringList expected = clientScript(kind);
    const QStringList sent = logged.value_or(QStringList());
    for (qsizetype i = 0; i < std::max(sent.size(), expected.size()); ++i) {
        const QString a = i < sent.size() ? asSent(sent[i]) : QStringLiteral("(nothing)");
        const QString b = i < expected.size() ? expected[i] : QStringLiteral("(nothing)");
        if (a != b)
            return QStringLiteral("%1, %2, statement %3: \"%4\" where \"%5\" was expected")
                .arg(QString::fromLatin1(who), QString::fromLatin1(label(kind)))
                .arg(i + 1)
                .arg(a, b);
    }
    return {};
}

// Runs each listing once on both sides, untimed (it warms both up), and
// checks in the general query log that both sent the same statements. Empty
// when they did; `checked` is false when the log could not be read.
QString checkStatements(Folder& folder, db::Connection& admin, const bench::ServerAddress& server,
                        const QString (&scripts)[2], bool& checked)
{
    const unsigned long thread = folder.database->Database()->threadId();
    checked = bench::loggedStatements(admin, thread).has_value();
    for (Listing kind : {Listing::First, Listing::Refresh}) {
        const auto before = bench::loggedStatements(admin, thread);
        folder.prepare(kind);
        folder.list();
        const auto after = bench::loggedStatements(admin, thread);

        const unsigned long lastThread = bench::lastLoggedThread(admin);
        bench::runClient(server, scripts[int(kind)]);
        if (!checked || !before || !after)
            continue;
        if (QString d = difference("ListTables", kind, after->mid(before->size())); !d.isEmpty())
            return d;
        if (QString d = difference("the client", kind, bench::loggedStatementsAfter(admin, lastThread));
            !d.isEmpty())
            return d;
    }
    return {};
}

// ---- reporting -------------------------------------------------------------

QString machine()
{
    QString model;
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (cpuinfo.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : cpuinfo.readAll().split('\n')) {
            if (line.startsWith("model name")) {
                model = QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
                break;
            }
        }
    }
    return QStringLiteral("%1 CPUs%2")
        .arg(std::thread::hardware_concurrency())
        .arg(model.isEmpty() ? QString() : ", " + model);
}

void printRow(const char* what, const bench::Figures& f)
{
    std::printf("  %-40s %9.1f ms %9.1f ms %9.1f ms\n", what, f.min, f.median, f.cpuMedian);
}

bool offscreenAvailable()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return true;
    const QString plugin =
        QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqoffscreen.so");
    if (!QFileInfo::exists(plugin))
        return false;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}

int run(const bench::ServerAddress& server, int repetitions, bool withWindow)
{
    auto admin = bench::connect(server);

    std::printf("bench_list_tables: %d tables in `%s` on %s:%u (server %s), %d repetitions\n", TableCount,
                qPrintable(DatabaseName), qPrintable(server.host), server.port,
                qPrintable(admin->serverVersion()), repetitions);
    std::printf("machine: %s\n", qPrintable(machine()));

    if (databaseComplete(*admin)) {
        std::printf("database: reused (already complete)\n");
    } else {
        bench::GeneralLogOff quiet(*admin);
        const bench::Timing time = bench::timed([&] { createDatabase(server, *admin); });
        std::printf("database: created in %.1f s\n", bench::milliseconds(time.wall) / 1000);
    }

    Folder folder(server);
    const QString scripts[] = {
        bench::writeScript(clientScript(Listing::First), QStringLiteral("bench_list_tables_first.sql")),
        bench::writeScript(clientScript(Listing::Refresh), QStringLiteral("bench_list_tables_refresh.sql"))};
    bool checked = false;
    const QString problem = checkStatements(folder, *admin, server, scripts, checked);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "The two sides do not send the same statements:\n  %s\n", qPrintable(problem));
        return 3;
    }
    std::printf("statements: %s\n", checked ? "the same on both sides (checked in the general query log)"
                                            : "not checked: the general query log is off or unreadable");

    std::vector<bench::Timing> ours[2], client[2];
    bench::Timing window[2];
    bool logWasOn = false;
    {
        bench::GeneralLogOff quiet(*admin);
        logWasOn = quiet.wasOn();
        for (int r = 0; r < repetitions; ++r) {
            for (Listing kind : {Listing::First, Listing::Refresh}) {
                const int k = int(kind);
                folder.prepare(kind);
                ours[k].push_back(folder.list());
                client[k].push_back(bench::runClient(server, scripts[k]));
            }
        }
        if (withWindow) {
            folder.useProgressWindow();
            for (Listing kind : {Listing::First, Listing::Refresh}) {
                folder.prepare(kind);
                window[int(kind)] = folder.list();
            }
            folder.useSilentProgress();
        }
    }
    std::printf("general query log: %s\n", logWasOn
                                               ? "turned off for the timed runs (SET GLOBAL general_log=0) "
                                                 "and back on at the end, for both sides"
                                               : "was off; left off");

    bool pass = true;
    for (Listing kind : {Listing::First, Listing::Refresh}) {
        const int k = int(kind);
        const bench::Figures o = bench::summarize(ours[k]);
        const bench::Figures c = bench::summarize(client[k]);
        std::printf("\n%s\n  %-40s %12s %12s %12s\n", label(kind), "", "min", "median", "cpu (median)");
        printRow("ListTables, progress object doing nothing", o);
        if (withWindow) {
            const double w = bench::milliseconds(window[k].wall);
            std::printf("  %-40s %12s %9.1f ms %9.1f ms   one run: ratio %.2f\n",
                        "ListTables, offscreen progress window", "", w, bench::milliseconds(window[k].cpu),
                        w / c.median);
        }
        printRow("mariadb client, same statements", c);
        const double ratio = o.median / c.median;
        const bool ok = ratio <= Target;
        pass = pass && ok;
        std::printf("  ratio ours / client (median) %.2f   (min %.2f)   target <= %.1f   %s\n", ratio,
                    o.min / c.min, Target, ok ? "PASS" : "FAIL");
    }
    if (!withWindow)
        std::printf("\nprogress window: not measured (no Qt platform to show it on)\n");
    return pass ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    int repetitions = DefaultRepetitions;
    if (argc > 2 || (argc == 2 && (repetitions = std::atoi(argv[1])) < MinRepetitions)) {
        std::fprintf(stderr, "usage: %s [repetitions, at least %d]\n", argv[0], MinRepetitions);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bench::ServerAddress server = bench::serverFromEnvironment();
    const bool withWindow = offscreenAvailable();
    std::unique_ptr<QCoreApplication> application = withWindow
                                                        ? std::make_unique<QApplication>(argc, argv)
                                                        : std::make_unique<QCoreApplication>(argc, argv);
    // Statements wait as they do in the program: off the GUI thread.
    std::unique_ptr<dialogs::InstalledWaitUi> waiting;
    if (withWindow)
        waiting = std::make_unique<dialogs::InstalledWaitUi>();
    try {
        return run(server, repetitions, withWindow);
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "bench_list_tables: server error: %s\n", qPrintable(e.message()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_list_tables: %s\n", e.what());
    }
    return 2;
}
