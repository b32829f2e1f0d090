/*
 * Supplies the helpers that the server benchmarks share. It reads the server's address from the
 * environment and opens connections. It turns the general query log off for the lifetime of a
 * guard object and reads logged statements back from the mysql.general_log table. It runs the
 * mariadb or mysql client as a child process with a script file as its input, and times it. The
 * timing and summary helpers give wall-clock and processor time for both a client run and an
 * in-process call, so the two sides can be compared.
 */
#include "bench_support.h"

#include "db/connection.h"
#include "db/db_error.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

// The client's environment is built from this process's own environment, so the client inherits
// everything except the password variable, which is replaced.
extern char** environ;

namespace bench {

ServerAddress serverFromEnvironment()
{
    ServerAddress s;
    s.host = qEnvironmentVariable("TORNQUIL_TEST_HOST");
    s.port = qEnvironmentVariable("TORNQUIL_TEST_PORT").toUInt();
    s.user = qEnvironmentVariable("TORNQUIL_TEST_USER");
    s.password = qEnvironmentVariable("TORNQUIL_TEST_PASSWORD");
    // The password is only tested with IsSet, so an empty password is accepted as long as the
    // variable exists. A port that toUInt can't parse becomes 0 and is rejected here.
    if (s.host.isEmpty() || s.port == 0 || s.user.isEmpty() ||
        !qEnvironmentVariableIsSet("TORNQUIL_TEST_PASSWORD")) {
        std::fprintf(stderr,
                     "No server to measure against: set TORNQUIL_TEST_HOST, TORNQUIL_TEST_PORT, "
                     "TORNQUIL_TEST_USER and TORNQUIL_TEST_PASSWORD, for example with\n"
                     "  scripts/sandbox-server.sh start build/bench-server && . build/bench-server/env\n");
        std::exit(2);
    }
    return s;
}

std::unique_ptr<db::Connection> connect(const ServerAddress& server, const QString& database)
{
    auto c = std::make_unique<db::Connection>();
    c->setHostName(server.host);
    c->setPort(server.port);
    c->setUser(server.user);
    c->setPassword(server.password);
    c->setDatabase(database);
    c->open();
    return c;
}

GeneralLogOff::GeneralLogOff(db::Connection& admin) : admin_(admin)
{
    const db::ResultSet on = admin_.select(QStringLiteral("select @@global.general_log"));
    // Only a single row reading "1" counts as on. In every other case nothing is changed, and the
    // destructor does nothing either.
    wasOn_ = on.rowCount() == 1 && on.text(0, 0) == QLatin1String("1");
    if (wasOn_)
        admin_.execute(QStringLiteral("SET GLOBAL general_log=0"));
}

GeneralLogOff::~GeneralLogOff()
{
    if (wasOn_)
        admin_.executeQuiet(QStringLiteral("SET GLOBAL general_log=1"));
}

namespace {

std::optional<QStringList> statementsWhere(db::Connection& admin, const QString& condition)
{
    try {
        const db::ResultSet state =
            admin.select(QStringLiteral("select @@global.general_log, @@global.log_output"));
        // The log table is only filled when the log is on and log_output includes TABLE (for
        // example "FILE,TABLE"). In any other state there is nothing to read.
        if (state.rowCount() != 1 || state.text(0, 0) != QLatin1String("1") ||
            !state.text(0, 1).contains(QLatin1String("TABLE")))
            return std::nullopt;
        // `condition` is spliced in as it is. Keeping only Query and Init DB entries drops the
        // other command types the log records for a connection.
        const db::ResultSet rows =
            admin.select(QStringLiteral("select argument from mysql.general_log where %1 and "
                                        "command_type in ('Query', 'Init DB')")
                             .arg(condition));
        QStringList out;
        out.reserve(rows.rowCount());
        for (qsizetype r = 0; r < rows.rowCount(); ++r)
            out << rows.text(r, 0);
        return out;
    } catch (const db::DbError&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<QStringList> loggedStatements(db::Connection& admin, unsigned long threadId)
{
    return statementsWhere(admin, QStringLiteral("thread_id = %1").arg(threadId));
}

std::optional<QStringList> loggedStatementsAfter(db::Connection& admin, unsigned long threadId)
{
    // This takes every thread id above the given one, so it catches the client's connection only
    // if it gets a larger id than the last one logged before it started.
    return statementsWhere(admin, QStringLiteral("thread_id > %1").arg(threadId));
}

unsigned long lastLoggedThread(db::Connection& admin)
{
    // coalesce turns an empty log table into a single "0" row instead of NULL.
    const db::ResultSet last =
        admin.query(QStringLiteral("select coalesce(max(thread_id), 0) from mysql.general_log"));
    return last.rowCount() == 1 ? last.text(0, 0).toULong() : 0;
}

QString clientProgram()
{
    // mariadb is tried first. findExecutable searches PATH and returns an absolute path, which
    // posix_spawn needs below because it doesn't search PATH.
    for (const char* name : {"mariadb", "mysql"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

namespace {

std::chrono::nanoseconds cpuTime(const rusage& usage)
{
    using std::chrono::microseconds;
    using std::chrono::seconds;
    // Seconds and microseconds are added separately, so a microsecond sum above one million
    // carries correctly. For example, 1.7 s user plus 0.6 s system gives 1 s plus 1,300,000 µs,
    // which is 2.3 s.
    return seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// posix_spawn wants writable strings; these stay alive until the child started.
struct Argv
{
    std::vector<QByteArray> owned;
    std::vector<char*> pointers;

    void add(const QByteArray& text) { owned.push_back(text); }
    // The pointer array is rebuilt on each call and ends with a null, as exec expects. The
    // pointers stay valid only while `owned` is left unchanged.
    char** finish()
    {
        pointers.clear();
        for (QByteArray& s : owned)
            pointers.push_back(s.data());
        pointers.push_back(nullptr);
        return pointers.data();
    }
};

} // namespace

Timing runClient(const ServerAddress& server, const QString& scriptPath)
{
    const QString program = clientProgram();
    if (program.isEmpty())
        throw std::runtime_error("the command-line client (mariadb or mysql) is not installed");

    Argv args;
    args.add(program.toLocal8Bit());
    args.add("--no-defaults");
    args.add("-h");
    args.add(server.host.toUtf8());
    args.add("-P");
    args.add(QByteArray::number(server.port));
    args.add("-u");
    args.add(server.user.toUtf8());

    // The password goes through the environment, never the command line.
    Argv env;
    for (char** e = environ; *e; ++e) {
        // Any MYSQL_PWD already set is dropped, so the child sees exactly one: the one added next.
        if (std::strncmp(*e, "MYSQL_PWD=", 10) != 0)
            env.add(QByteArray(*e));
    }
    env.add("MYSQL_PWD=" + server.password.toUtf8());

    // The client's error output goes to this file so that a failure can quote it. QTemporaryFile
    // deletes the file when it goes out of scope.
    QTemporaryFile errors(QDir::tempPath() + QStringLiteral("/bench-client-XXXXXX.err"));
    if (!errors.open())
        throw std::runtime_error("can't create a file for the client's error output");
    const QByteArray script = QFile::encodeName(scriptPath);
    const QByteArray errorPath = QFile::encodeName(errors.fileName());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 0, 1 and 2 become the script, /dev/null and the truncated error file. Descriptor
    // 2 is opened again by its path, not through `errors`.
    posix_spawn_file_actions_addopen(&actions, 0, script.constData(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.constData(), O_WRONLY | O_TRUNC, 0);

    char** argv = args.finish();
    char** envp = env.finish();
    pid_t pid = 0;
    int status = 0;
    rusage usage{};
    // The clock starts before the spawn, so process start-up and exec are part of the wall time.
    const auto start = std::chrono::steady_clock::now();
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp) != 0)
        pid = -1;
    else
        wait4(pid, &status, 0, &usage);
    const Timing time{std::chrono::steady_clock::now() - start, cpuTime(usage)};
    posix_spawn_file_actions_destroy(&actions);

    if (pid < 0)
        throw std::runtime_error("can't start " + program.toStdString());
    // A client killed by a signal is also a failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        QFile err(errors.fileName());
        const QByteArray text = err.open(QIODevice::ReadOnly) ? err.readAll().trimmed() : QByteArray();
        throw std::runtime_error("the client failed on " + scriptPath.toStdString() + ": " +
                                 text.toStdString());
    }
    return time;
}

QString writeScript(const QStringList& statements, const QString& name)
{
    // The name is fixed inside the temporary folder, so each call with the same name overwrites
    // the previous script. QSaveFile only replaces it on a successful commit.
    const QString path = QDir::tempPath() + QLatin1Char('/') + name;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("can't write " + path.toStdString());
    for (const QString& statement : statements) {
        QByteArray line = statement.toUtf8();
        // A semicolon is only added when one is missing, so "show tables;" keeps a single one.
        if (!line.endsWith(';'))
            line += ';';
        line += '\n';
        file.write(line);
    }
    if (!file.commit())
        throw std::runtime_error("can't write " + path.toStdString());
    return path;
}

std::chrono::nanoseconds processCpuTime()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuTime(usage);
}

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // With an even count, the two middle values are averaged. For example, {3,1,4,2} sorts to
    // 1,2,3,4 and gives (2+3)/2 = 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

Figures summarize(const std::vector<Timing>& runs)
{
    Figures f;
    // With no runs, all three figures are 0.
    if (runs.empty())
        return f;
    std::vector<double> wall, cpu;
    for (const Timing& t : runs) {
        wall.push_back(milliseconds(t.wall));
        cpu.push_back(milliseconds(t.cpu));
    }
    // The minimum is taken over wall-clock times only; processor time gets just a median.
    f.min = *std::min_element(wall.begin(), wall.end());
    f.median = median(wall);
    f.cpuMedian = median(cpu);
    return f;
}

double milliseconds(std::chrono::nanoseconds time)
{
    return std::chrono::duration<double, std::milli>(time).count();
}

} // namespace bench
