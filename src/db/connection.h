#pragma once

#include "db/result_set.h"
#include "db/waiting.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QObject;
struct st_mysql;
struct st_mysql_res;

namespace db {

// What a statement sent with Connection::run brought back.
struct StatementResult
{
    bool hasRows = false;      // the statement returned a result set (SELECT, SHOW, DESC, ...)
    uint64_t affectedRows = 0; // rows changed by a statement without a result set
    ResultSet rows;
};

// How a streaming read (Connection::stream) ended.
struct StreamEnd
{
    qsizetype rows = 0;  // rows handed over
    bool stopped = false; // the user cancelled before the last row arrived
    // The source table's primary-key columns, for results with a primary-key
    // column (as ResultSet::primaryKeyColumns after run()).
    QStringList primaryKey;
};

// One index of a table as SHOW INDEX describes it; columns in key order.
struct IndexInfo
{
    QString name;
    bool primary = false;
    bool unique = false;
    QStringList columns;
};

// How a connection protects its traffic with TLS.
enum class TlsMode
{
    Off,            // clear text
    Preferred,      // TLS when the server offers it, clear text otherwise
    Required,       // TLS or no connection; the certificate is not checked
    VerifyCa,       // TLS with a certificate signed by the CA in caFile
    VerifyIdentity, // as VerifyCa, and the certificate names the host connected to
};

struct TlsSettings
{
    TlsMode mode = TlsMode::Off;
    QString caFile;   // the CA the verifying modes check the server's certificate against
    QString certFile; // the client's own certificate and key, when the server asks for one
    QString keyFile;
    bool operator==(const TlsSettings&) const = default;
};

// Where a connection goes when it does not go straight to its host and port:
// something (an SSH tunnel) that leads to them, opened when the connection
// needs it. `hold` keeps it open; `via` says how the server is reached;
// `alive`, when set, tells whether it still leads anywhere (a tunnel whose
// process died is opened anew before the next statement).
struct Route
{
    QString host;
    unsigned port = 0;
    QString via;
    std::shared_ptr<void> hold;
    std::function<bool()> alive;
};
using RouteSource = std::function<Route()>;

// A connection to one server, optionally with a default database.
//
// Statements go out one of three ways:
//  - strict: execute() / run() / select() throw DbError with the server's text;
//  - quiet: executeQuiet() opens the connection when needed and returns the
//    affected-row count, or 0 on any failure, without a word;
//  - row query: query() never throws; a failed statement reads as an empty
//    result. The whole result is in memory when it returns.
//
// Multi-statements are never enabled; the character set on the wire is utf8mb4.
//
// Every call that waits on the server goes through db::runBlocking, so the
// program keeps painting and the user can cancel a long statement (KILL QUERY
// on a side connection). A statement returning several result sets is read to
// its end; the first result set is the one kept.
//
// A connection the server has closed while it was idle (a restart, its
// wait_timeout, a KILL) is opened again before the next statement, with the
// same login and the database it was in, and the statement goes out once.
// One lost while a statement ran is closed, and the statement is never sent
// again: the caller gets the error. Quiet and row-query statements that could
// not reach the server are told to the user through the waiting UI.
class Connection
{
public:
    // At most this many characters of each parameter reach the driver.
    static constexpr int MaxParameterLength = 255;
    static constexpr unsigned DefaultPort = 3306;

    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Changing a parameter of an open connection closes it.
    void setHostName(const QString& host);
    void setPort(unsigned port);
    void setUser(const QString& user);
    void setPassword(const QString& password);
    void setDatabase(const QString& database);

    const QString& hostName() const { return host_; }
    unsigned port() const { return port_; }
    const QString& user() const { return user_; }
    const QString& password() const { return password_; }
    const QString& database() const { return database_; }

    void setTls(const TlsSettings& tls);
    const TlsSettings& tls() const { return tls_; }
    // A local socket of the server, used instead of host and port (empty: none).
    void setSocketPath(const QString& path);
    const QString& socketPath() const { return socketPath_; }
    // Connects through what `source` opens (on the calling thread, before the
    // first statement needs it) instead of straight to host and port; an
    // empty source goes straight there. `key` names the route: a different
    // one closes the connection. What the source opened is let go when the
    // connection is closed or ends; it throws DbError when it can't be opened.
    void setRoute(const QString& key, RouteSource source);
    // How the open connection reaches its server: "TLS 1.3", "via SSH host",
    // "socket", joined by ", "; empty for clear TCP (or when closed).
    QString transportDescription() const;

    // Throws DbError when the server can't be reached or refuses the login.
    void open();
    void close();
    bool isOpen() const { return handle_ != nullptr; }

    // Strict: sends `sql`; result rows, if any, are read and dropped. Returns
    // the affected-row count. Opens the connection when needed.
    uint64_t execute(const QString& sql);
    // Strict: sends `sql` and reads whatever it returns.
    StatementResult run(const QString& sql);
    // Strict: sends `sql`, which must return rows.
    ResultSet select(const QString& sql);

    // Strict, streaming: sends `sql` and reads its rows as the server sends
    // them (the client library's streaming read, off the GUI thread), handing
    // them to `take` on the calling thread in blocks, in order. The first
    // block carries the fields and comes with the first FirstBlockRows rows
    // (or sooner when rows come slowly, or at the end); every later block
    // has rows. A statement without rows hands over one empty block without
    // fields. While it runs the user's input goes on to the receivers
    // `inputTo` lets through (nothing else); the waiting window's Cancel ends
    // the fetch (KILL QUERY): the rows handed over stay, the result says
    // stopped, and the connection is ready for the next statement. Other
    // failures throw DbError as run() does, after some rows may have been
    // handed over. A block shares the storage the reading goes on writing
    // into, so appending the blocks to one result (ResultSet::append)
    // copies no cell.
    using TakeRows = std::function<void(ResultSet&& block)>;
    StreamEnd stream(const QString& sql, const TakeRows& take,
                     const std::function<bool(const QObject*)>& inputTo = {});
    static constexpr qsizetype FirstBlockRows = 100;
    static constexpr qsizetype BlockRows = 16384;

    // Quiet.
    uint64_t executeQuiet(const QString& sql) noexcept;
    // Row query.
    ResultSet query(const QString& sql) noexcept;

    // `value` as a string literal in quotes, escaped for this connection's
    // character set (the connection is opened when needed).
    QString quoteString(const QString& value);
    // Binary `value` as a hexadecimal literal (X'...'), byte for byte.
    static QString quoteBytes(const QByteArray& value);

    // The server's index descriptions for a table, in the server's order.
    std::vector<IndexInfo> indexes(const QString& database, const QString& table);
    QStringList primaryKeyColumns(const QString& database, const QString& table);

    uint64_t lastInsertId() const;
    // The server's note on the last statement (mysql_info), e.g. "Rows matched: 1
    // Changed: 0  Warnings: 0" after an UPDATE; empty when it sent none.
    QString lastInfo() const;
    unsigned long threadId() const;
    // How often the connection was opened again after the server had closed
    // it; the session's state (temporary tables, variables, a transaction)
    // went each time.
    unsigned reconnections() const { return reconnections_; }
    QString serverVersion() const;
    // The text and code of the last failure on this connection.
    const QString& lastError() const { return lastError_; }
    unsigned lastErrorCode() const { return lastErrorCode_; }

    // Live facts of the open connection, for an interrupt from another thread.
    struct Live
    {
        std::atomic<unsigned long> threadId = 0;
        std::atomic<int> socket = -1;
        InterruptGate gate;
    };

private:
    // The blocking halves, run by runBlocking (on a worker thread in the program).
    void openNow(const QString& database);
    // Sets the TLS options on a handle before it connects.
    void applyTls(st_mysql* mysql) const;
    // Opens the route, when there is one and it is not open yet.
    void acquireRoute();
    StatementResult runNow(const QString& sql);
    std::vector<IndexInfo> indexesNow(const QString& database, const QString& table);
    void sendNow(const QString& sql);
    ResultSet readResult();
    static std::vector<Field> readFields(st_mysql_res* res);
    class Handover;
    StreamEnd streamNow(const QString& sql, Handover& handover, const std::atomic<bool>& cancelled);
    QStringList primaryKeyOf(const ResultSet& header);
    // Reads what is left of the statement's results, so the connection stays in step.
    void drainResults();
    void reopenNow();
    bool closedByServer() const;
    QString currentSchema() const;
    // Runs `work` through runBlocking, one call at a time on this connection.
    // With `inputTo`, the user's input to those receivers goes on meanwhile;
    // a Cancel sets `cancelled` before it interrupts the statement.
    void blocking(const QString& what, const std::function<void()>& work,
                  const std::function<bool(const QObject*)>& inputTo = {},
                  std::shared_ptr<std::atomic<bool>> cancelled = {});
    [[noreturn]] void fail();

    st_mysql* handle_ = nullptr;
    std::shared_ptr<Live> live_ = std::make_shared<Live>();
    bool busy_ = false;
    unsigned reconnections_ = 0;
    QString host_;
    unsigned port_ = DefaultPort;
    QString user_;
    QString password_;
    QString database_;
    TlsSettings tls_;
    QString socketPath_;
    QString routeKey_;
    RouteSource routeSource_;
    Route route_;
    QString lastError_;
    unsigned lastErrorCode_ = 0;
};

} // namespace db
