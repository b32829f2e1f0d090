#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

// What the server benchmarks share: the server's address, the general query
// log, the command-line client to compare against, and the figures.
namespace bench {

struct ServerAddress
{
    QString host;
    unsigned port = 0;
    QString user;
    QString password;
};

// The server named by TORNQUIL_TEST_HOST, _PORT, _USER and _PASSWORD. Prints
// what is missing and ends the program when they are not set.
ServerAddress serverFromEnvironment();

// A new, open connection (throws db::DbError).
std::unique_ptr<db::Connection> connect(const ServerAddress& server, const QString& database = {});

// Turns the server's general query log off for its lifetime and back to what
// it was at the end, so that neither side pays for logging in the timed runs.
class GeneralLogOff
{
public:
    explicit GeneralLogOff(db::Connection& admin);
    ~GeneralLogOff();
    GeneralLogOff(const GeneralLogOff&) = delete;
    GeneralLogOff& operator=(const GeneralLogOff&) = delete;

    // Whether the log was on (and is turned back on at the end).
    bool wasOn() const { return wasOn_; }

private:
    db::Connection& admin_;
    bool wasOn_ = false;
};

// The statements one connection sent, oldest first, as the server's general
// query log table holds them; nullopt when the log is off or can't be read.
std::optional<QStringList> loggedStatements(db::Connection& admin, unsigned long threadId);
// The same for every connection opened after `threadId`.
std::optional<QStringList> loggedStatementsAfter(db::Connection& admin, unsigned long threadId);
// The newest connection the log knows of (0 when none or unreadable).
unsigned long lastLoggedThread(db::Connection& admin);

// The command-line client ("mariadb", else "mysql"); empty when neither is found.
QString clientProgram();

// Wall-clock time, and the processor time (user and system) spent in it.
struct Timing
{
    std::chrono::nanoseconds wall{};
    std::chrono::nanoseconds cpu{};
};

// Runs one client process that reads `scriptPath` as its input, with the
// password in MYSQL_PWD and the output thrown away. Returns the time from
// start to exit and the processor time of the client; throws
// std::runtime_error with the client's error output when it fails.
Timing runClient(const ServerAddress& server, const QString& scriptPath);

// Writes the statements one per line, each ending with ";", to a file in the
// temporary folder; returns its path (throws std::runtime_error).
QString writeScript(const QStringList& statements, const QString& name);

// The processor time this process has used so far.
std::chrono::nanoseconds processCpuTime();

// Times one call.
template <class F> Timing timed(F&& f)
{
    const auto cpu = processCpuTime();
    const auto start = std::chrono::steady_clock::now();
    f();
    return {std::chrono::steady_clock::now() - start, processCpuTime() - cpu};
}

double milliseconds(std::chrono::nanoseconds time);

// Minimum and median wall-clock time and median processor time of a set of
// runs, in milliseconds.
struct Figures
{
    double min = 0;
    double median = 0;
    double cpuMedian = 0;
};
Figures summarize(const std::vector<Timing>& runs);

} // namespace bench
