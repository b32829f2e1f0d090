#pragma once

#include "db/result_set.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct st_mysql;

namespace db {

// What a statement sent with Connection::run brought back.
struct StatementResult
{
    bool hasRows = false;      // the statement returned a result set (SELECT, SHOW, DESC, ...)
    uint64_t affectedRows = 0; // rows changed by a statement without a result set
    ResultSet rows;
};

// One index of a table as SHOW INDEX describes it; columns in key order.
struct IndexInfo
{
    QString name;
    bool primary = false;
    bool unique = false;
    QStringList columns;
};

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
    QString serverVersion() const;
    // The text and code of the last failure on this connection.
    const QString& lastError() const { return lastError_; }
    unsigned lastErrorCode() const { return lastErrorCode_; }

private:
    void ensureOpen();
    [[noreturn]] void fail();
    void send(const QString& sql);
    ResultSet readResult(bool withPrimaryKey);

    st_mysql* handle_ = nullptr;
    QString host_;
    unsigned port_ = DefaultPort;
    QString user_;
    QString password_;
    QString database_;
    QString lastError_;
    unsigned lastErrorCode_ = 0;
};

} // namespace db
