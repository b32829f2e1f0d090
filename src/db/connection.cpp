/*
 * Wraps one client-library connection to a MySQL-protocol server. The setters close the open
 * handle when a setting changes, so the next call connects afresh. Each public statement call goes
 * through blocking, which refuses re-entry, acquires the route and runs the matching *Now method
 * through runBlocking, with interrupt and abort callbacks that reach the shared live_ state
 * (thread id, socket). The *Now methods send one statement, reconnect once when the server has
 * gone, read or skip every result set and throw DbError on failure; streaming passes row blocks to
 * the asking thread through Handover.
 */
#include "db/connection.h"

#include "db/db_error.h"
#include "db/quoting.h"

#include "db/waiting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/socket.h>

namespace db {

namespace {

QString cut(const QString& value)
{
    // Every stored parameter is cut to MaxParameterLength. The setters compare the cut value, so
    // an over-long value equal to the stored one after cutting does not close the connection.
    return value.left(Connection::MaxParameterLength);
}

// Escapes like the client library does for a UTF-8 connection; used only when
// no connection is open to ask.
QString escapeOffline(const QString& value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        // Example: O'Brien becomes O\'Brien, and a line feed becomes the two characters \n; the
        // caller adds the surrounding quotes.
        switch (c.unicode()) {
        case 0:
            out += QLatin1String("\\0");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\'':
            out += QLatin1String("\\'");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case 0x1a:
            out += QLatin1String("\\Z");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString fromLatin(const char* text)
{
    // A null pointer from the library becomes an empty QString.
    return text ? QString::fromUtf8(text) : QString();
}

// The connection itself failed, not the statement.
bool isConnectionLost(unsigned code)
{
    return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == CR_SERVER_LOST_EXTENDED;
}

bool isConnectionTrouble(unsigned code)
{
    // Trouble widens a lost connection to one that could not be made at all: an unknown host, a
    // refused login or a killed connection.
    return isConnectionLost(code) || code == CR_CONNECTION_ERROR || code == CR_CONN_HOST_ERROR ||
           code == CR_UNKNOWN_HOST || code == ER_ACCESS_DENIED_ERROR || code == ER_CONNECTION_KILLED;
}

// Quiet statements say nothing when the server refuses them; that the server
// could not be reached at all is said, once per long operation.
void tellConnectionTrouble(const DbError& e, const QString& sql)
{
    if (!isConnectionTrouble(e.code()))
        return;
    constexpr int kShown = 300;
    // Example: a 500-character statement is shown as its first 300 characters followed by "...".
    const QString statement = sql.size() > kShown ? sql.left(kShown) + QStringLiteral("...") : sql;
    // A loss during the statement is reported as uncertain; any other trouble means the statement
    // never reached the server.
    const QString head =
        e.code() == CR_SERVER_LOST || e.code() == CR_SERVER_LOST_EXTENDED
            ? QStringLiteral("The connection to the server was lost while this statement ran; it may "
                             "or may not have been carried out:")
            : QStringLiteral("This statement could not be sent to the server:");
    noteConnectionTrouble(head + QStringLiteral("\r\n\r\n") + statement + QStringLiteral("\r\n\r\n") +
                          e.message());
}

bool verifies(TlsMode mode)
{
    return mode == TlsMode::VerifyCa || mode == TlsMode::VerifyIdentity;
}

// A failed TLS handshake in plain words, with the library's own text.
QString tlsFailure(const TlsSettings& tls, const QString& host, const QString& library)
{
    const QString lower = library.toLower();
    // The checks run from most to least specific on the lowered library text, so a hostname
    // mismatch under VerifyIdentity is reported before the general certificate case that the same
    // text could also match.
    if (tls.mode == TlsMode::VerifyIdentity &&
        (lower.contains(QLatin1String("hostname")) || lower.contains(QLatin1String("host name")) ||
         lower.contains(QLatin1String("mismatch")) || lower.contains(QLatin1String("validation"))))
        return QStringLiteral("The server's certificate does not name the host %1 (%2)").arg(host, library);
    if (verifies(tls.mode) && lower.contains(QLatin1String("certificate")))
        return QStringLiteral("The server's certificate is not signed by the CA in %1 (%2)")
            .arg(tls.caFile, library);
    if (lower.contains(QLatin1String("doesn't support")) || lower.contains(QLatin1String("not support")))
        return QStringLiteral("The server does not offer TLS, and this connection requires it (%1)")
            .arg(library);
    return QStringLiteral("The TLS connection to the server failed (%1)").arg(library);
}

} // namespace

Connection::Connection() = default;

Connection::~Connection()
{
    close();
}

void Connection::setHostName(const QString& host)
{
    if (cut(host) != host_)
        close();
    host_ = cut(host);
}

void Connection::setPort(unsigned port)
{
    if (port != port_)
        close();
    port_ = port;
}

void Connection::setUser(const QString& user)
{
    if (cut(user) != user_)
        close();
    user_ = cut(user);
}

void Connection::setPassword(const QString& password)
{
    if (cut(password) != password_)
        close();
    password_ = cut(password);
}

void Connection::setDatabase(const QString& database)
{
    if (cut(database) != database_)
        close();
    database_ = cut(database);
}

void Connection::setTls(const TlsSettings& tls)
{
    if (tls != tls_)
        close();
    tls_ = tls;
}

void Connection::setSocketPath(const QString& path)
{
    if (path != socketPath_)
        close();
    socketPath_ = path;
}

// A new key drops the held route along with the connection; the same key keeps the held route and
// replaces only its source.
void Connection::setRoute(const QString& key, RouteSource source)
{
    if (key != routeKey_) {
        close();
        route_ = {};
    }
    routeKey_ = key;
    routeSource_ = source ? std::move(source) : RouteSource();
}

void Connection::acquireRoute()
{
    if (route_.hold && route_.alive && !route_.alive())
        close(); // not inside a call here: the dead route goes with the connection
    // With no source the connection is direct. A held route is reused until its alive check fails
    // or the key changes.
    if (!routeSource_ || route_.hold)
        return;
    Route route = routeSource_();
    // A route that holds nothing counts as a failure to reach the server.
    if (!route.hold)
        throw DbError(QStringLiteral("The way to the server could not be opened."), CR_CONNECTION_ERROR);
    route_ = std::move(route);
}

QString Connection::transportDescription() const
{
    if (!handle_)
        return {};
    QStringList parts;
    const char* version = nullptr;
    // Example: a library version "TLSv1.3" on a socket connection gives "TLS 1.3, socket"; with a
    // route it is followed by the route's via text.
    if (mariadb_get_infov(handle_, MARIADB_CONNECTION_TLS_VERSION, &version) == 0 && version && *version) {
        QString text = QString::fromUtf8(version);
        if (text.startsWith(QLatin1String("TLSv")))
            text = QStringLiteral("TLS ") + text.mid(4);
        parts << text;
    }
    if (!socketPath_.isEmpty())
        parts << QStringLiteral("socket");
    else if (!route_.via.isEmpty())
        parts << route_.via;
    return parts.join(QStringLiteral(", "));
}

void Connection::applyTls(st_mysql* mysql) const
{
    if (tls_.mode == TlsMode::Off)
        return;
    const QByteArray cert = tls_.certFile.toLocal8Bit();
    const QByteArray key = tls_.keyFile.toLocal8Bit();
    const QByteArray ca = tls_.caFile.toLocal8Bit();
    // The CA is passed only where it is checked against.
    mysql_ssl_set(mysql, key.isEmpty() ? nullptr : key.constData(),
                  cert.isEmpty() ? nullptr : cert.constData(),
                  verifies(tls_.mode) && !ca.isEmpty() ? ca.constData() : nullptr, nullptr, nullptr);
    if (tls_.mode != TlsMode::Preferred) {
        // Never on in clear text once TLS is asked for.
        const my_bool enforce = 1;
        mysql_optionsv(mysql, MYSQL_OPT_SSL_ENFORCE, &enforce);
    }
    // The server name is checked only under VerifyIdentity and is explicitly switched off in every
    // other mode.
    const my_bool verifyName = tls_.mode == TlsMode::VerifyIdentity ? 1 : 0;
    mysql_optionsv(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verifyName);
}

void Connection::open()
{
    if (handle_)
        return;
    // The wait caption names the socket path when one is set, otherwise the host.
    blocking(QStringLiteral("Connecting to %1").arg(socketPath_.isEmpty() ? host_ : socketPath_),
             [this] { openNow(database_); });
}

void Connection::openNow(const QString& database)
{
    if (handle_)
        return;
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql)
        throw DbError(QStringLiteral("Out of memory"), CR_OUT_OF_MEMORY);
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // The connect timeout is in seconds.
    const unsigned timeout = 10;
    mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    // The server may not read files of this machine through LOAD DATA LOCAL.
    const my_bool noLocalInfile = 0;
    mysql_options(mysql, MYSQL_OPT_LOCAL_INFILE, &noLocalInfile);
    applyTls(mysql);
    // Checked after applyTls, so the handle is closed before throwing; lastError_ and
    // lastErrorCode_ keep the message for later reads.
    if (verifies(tls_.mode) && tls_.caFile.isEmpty()) {
        mysql_close(mysql);
        lastError_ = QStringLiteral("No CA file is set to check the server's certificate against.");
        lastErrorCode_ = CR_SSL_CONNECTION_ERROR;
        throw DbError(lastError_, lastErrorCode_);
    }

    // A local socket, or the near end of the route, or the server itself.
    const bool viaSocket = !socketPath_.isEmpty();
    if (viaSocket) {
        const unsigned protocol = MYSQL_PROTOCOL_SOCKET;
        mysql_options(mysql, MYSQL_OPT_PROTOCOL, &protocol);
    }
    // With a held route the client connects to the route's host and port instead of the configured
    // ones.
    const QString& hostName = route_.hold ? route_.host : host_;
    // A socket connection uses port 0 and the host "localhost", and the socket protocol set above
    // makes the library use socketPath_.
    const unsigned port = viaSocket ? 0 : route_.hold ? route_.port : port_;
    const QByteArray host = viaSocket ? QByteArrayLiteral("localhost") : hostName.toUtf8();
    const QByteArray socket = socketPath_.toLocal8Bit();
    const QByteArray user = user_.toUtf8();
    const QByteArray password = password_.toUtf8();
    const QByteArray schema = database.toUtf8();
    // No CLIENT_MULTI_STATEMENTS: one statement per call, always. Several
    // result sets of one statement (CALL) are read to the end.
    if (!mysql_real_connect(mysql, host.constData(), user.constData(), password.constData(),
                            database.isEmpty() ? nullptr : schema.constData(), port,
                            viaSocket ? socket.constData() : nullptr, CLIENT_MULTI_RESULTS)) {
        // Error text and code are read before mysql_close frees the handle they come from.
        lastError_ = fromLatin(mysql_error(mysql));
        lastErrorCode_ = mysql_errno(mysql);
        if (lastErrorCode_ == CR_SSL_CONNECTION_ERROR)
            lastError_ = tlsFailure(tls_, viaSocket ? socketPath_ : host_, lastError_);
        mysql_close(mysql);
        throw DbError(lastError_, lastErrorCode_);
    }
    handle_ = mysql;
    // Published in live_ so the interrupt and abort callbacks, which hold live_ rather than this
    // object, can find the server thread and socket.
    live_->threadId = mysql_thread_id(mysql);
    live_->socket = int(mysql_get_socket(mysql));
}

void Connection::close()
{
    // Inside a call (a reconnect) the route stays: the next open needs it.
    if (!busy_)
        route_ = {};
    if (handle_) {
        // Cleared before mysql_close, so an abort can no longer shut this descriptor once the
        // socket is released.
        live_->socket = -1;
        live_->threadId = 0;
        mysql_close(handle_);
        handle_ = nullptr;
    }
}

void Connection::fail()
{
    lastError_ = fromLatin(mysql_error(handle_));
    lastErrorCode_ = mysql_errno(handle_);
    const QString message = lastError_;
    const unsigned code = lastErrorCode_;
    // Only lost-connection codes close the handle; other errors leave it open for the next
    // statement.
    if (isConnectionLost(code))
        close();
    throw DbError(message, code);
}

void Connection::blocking(const QString& what, const std::function<void()>& work,
                          const std::function<bool(const QObject*)>& inputTo,
                          std::shared_ptr<std::atomic<bool>> cancelled)
{
    // One statement at a time per connection; a nested call gets an error instead of touching the
    // handle.
    if (busy_)
        throw DbError(QStringLiteral("The connection is busy with another statement."), 0);
    acquireRoute();
    busy_ = true;
    // busy_ is reset on every exit, including a thrown DbError.
    const auto idle = qScopeGuard([this] { busy_ = false; });

    BlockingCall call;
    call.what = what;
    call.run = work;
    call.inputTo = inputTo;
    // An aliasing shared_ptr: it points at the gate but keeps the whole live_ state alive.
    call.gate = std::shared_ptr<InterruptGate>(live_, &live_->gate);
    // KILL QUERY on a side connection with the same login; the statement
    // then ends with the server's "interrupted" error.
    call.interrupt = [host = host_, port = port_, user = user_, password = password_, tls = tls_,
                      socket = socketPath_, route = route_, live = live_, cancelled] {
        if (cancelled)
            *cancelled = true;
        const unsigned long id = live->threadId;
        // A thread id of zero means no server thread is known; nothing is killed and false is
        // returned.
        if (id == 0)
            return false;
        try {
            Connection side;
            side.setHostName(host);
            side.setPort(port);
            side.setUser(user);
            side.setPassword(password);
            side.setTls(tls);
            side.setSocketPath(socket);
            // The side connection takes the held route directly, since openNow is called without
            // going through acquireRoute.
            side.route_ = route;
            side.openNow(QString());
            side.runNow(QStringLiteral("KILL QUERY ") + QString::number(id));
            return true;
        } catch (const DbError&) {
            return false;
        }
    };
    // Where the server can't be told (the network is gone), the socket is
    // shut: the waiting call returns with "lost connection".
    call.abort = [live = live_, cancelled] {
        if (cancelled)
            *cancelled = true;
        const int socket = live->socket;
        if (socket >= 0)
            ::shutdown(socket, SHUT_RDWR);
    };
    runBlocking(call);
}

bool Connection::closedByServer() const
{
    // Between statements the server sends nothing; anything to read (an
    // error packet before it closed, or the end of the stream) means it is gone.
    pollfd p{};
    // A negative descriptor counts as closed.
    p.fd = int(mysql_get_socket(handle_));
    p.events = POLLIN;
    if (p.fd < 0)
        return true;
    // A zero timeout makes this a check, never a wait.
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

QString Connection::currentSchema() const
{
    const char* schema = nullptr;
    if (handle_ && mariadb_get_infov(handle_, MARIADB_CONNECTION_SCHEMA, &schema) == 0 && schema)
        return QString::fromUtf8(schema);
    return database_;
}

void Connection::reopenNow()
{
    // Taken before close, since the handle is needed to ask which database the session was in.
    const QString schema = currentSchema();
    close();
    ++reconnections_;
    try {
        openNow(schema);
    } catch (const DbError& e) {
        // The database it was in may be gone; the configured one is next.
        if (e.code() != ER_BAD_DB_ERROR || schema == database_)
            throw;
        openNow(database_);
    }
}

void Connection::sendNow(const QString& sql)
{
    // A connection the server dropped while idle is reopened before sending, instead of finding
    // out from a failed send.
    if (handle_ && closedByServer())
        reopenNow();
    if (!handle_)
        openNow(database_);
    const QByteArray text = sql.toUtf8();
    const auto length = static_cast<unsigned long>(text.size());
    if (mysql_real_query(handle_, text.constData(), length) == 0)
        return;
    // "Gone away": the statement never left; once more on a new connection.
    if (mysql_errno(handle_) == CR_SERVER_GONE_ERROR) {
        reopenNow();
        if (mysql_real_query(handle_, text.constData(), length) == 0)
            return;
    }
    // fail reads the error from the handle, so after a retry it reports the retry's error.
    fail();
}

std::vector<Field> Connection::readFields(MYSQL_RES* res)
{
    const unsigned count = mysql_num_fields(res);
    const MYSQL_FIELD* raw = mysql_fetch_fields(res);
    std::vector<Field> fields;
    fields.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        Field f;
        f.name = QString::fromUtf8(raw[i].name, raw[i].name_length);
        f.orgName = QString::fromUtf8(raw[i].org_name, raw[i].org_name_length);
        f.table = QString::fromUtf8(raw[i].table, raw[i].table_length);
        f.orgTable = QString::fromUtf8(raw[i].org_table, raw[i].org_table_length);
        f.database = QString::fromUtf8(raw[i].db, raw[i].db_length);
        f.type = raw[i].type;
        f.flags = raw[i].flags;
        f.length = raw[i].length;
        f.decimals = raw[i].decimals;
        f.charset = raw[i].charsetnr;
        fields.push_back(std::move(f));
    }
    return fields;
}

ResultSet Connection::readResult()
{
    // Rows are read as they arrive rather than all at once; a null result fails through the
    // connection's error.
    MYSQL_RES* res = mysql_use_result(handle_);
    if (!res)
        fail();
    ResultSet result;
    result.setFields(readFields(res));
    while (MYSQL_ROW row = mysql_fetch_row(res))
        result.appendRow(row, mysql_fetch_lengths(res));
    // The error is read before freeing, because a fetch that stops on an error looks like the end
    // of the rows.
    const bool broken = mysql_errno(handle_) != 0;
    mysql_free_result(res);
    if (broken)
        fail();
    return result;
}

void Connection::drainResults()
{
    while (true) {
        // Zero means another result follows, a negative value means none is left, and a positive
        // value is an error.
        const int next = mysql_next_result(handle_);
        if (next > 0)
            fail();
        if (next < 0)
            return;
        if (MYSQL_RES* res = mysql_use_result(handle_)) {
            // Rows of further result sets, such as those from CALL, are read and dropped so the
            // connection is ready for the next statement.
            while (mysql_fetch_row(res)) {
            }
            const bool broken = mysql_errno(handle_) != 0;
            mysql_free_result(res);
            if (broken)
                fail();
        }
    }
}

uint64_t Connection::execute(const QString& sql)
{
    return run(sql).affectedRows;
}

StatementResult Connection::run(const QString& sql)
{
    StatementResult out;
    blocking(sql, [&] { out = runNow(sql); });
    return out;
}

StatementResult Connection::runNow(const QString& sql)
{
    sendNow(sql);
    StatementResult out;
    if (mysql_field_count(handle_) > 0) {
        out.hasRows = true;
        out.rows = readResult();
    } else {
        const my_ulonglong affected = mysql_affected_rows(handle_);
        // The value (my_ulonglong)-1 does not count rows and is reported as 0.
        out.affectedRows = affected == static_cast<my_ulonglong>(-1) ? 0 : affected;
    }
    drainResults();
    // Runs after draining, because primaryKeyOf can send its own SHOW INDEX on this connection.
    out.rows.setPrimaryKeyColumns(primaryKeyOf(out.rows));
    return out;
}

QStringList Connection::primaryKeyOf(const ResultSet& header)
{
    bool hasKeyColumn = false;
    for (const Field& f : header.fields())
        hasKeyColumn = hasKeyColumn || f.isPrimaryKeyPart();
    QStringList key;
    // SHOW INDEX is sent only when a column is flagged as part of a primary key and the result
    // names a source table.
    if (hasKeyColumn && !header.sourceTable().isEmpty()) {
        for (const IndexInfo& index : indexesNow(header.sourceDatabase(), header.sourceTable())) {
            // If several indexes are flagged primary, the last one found wins.
            if (index.primary)
                key = index.columns;
        }
    }
    return key;
}

// ---- streaming -------------------------------------------------------------------

// Carries the blocks of a streaming read from the thread that reads them to
// the thread that asked for them. The reader waits while a few blocks are
// still to be taken, so a slow taker never makes the blocks pile up.
class Connection::Handover : public std::enable_shared_from_this<Connection::Handover>
{
public:
    // take is held by pointer, so the caller's function must stay valid until close clears the
    // pointer; stream does this on exit.
    explicit Handover(const TakeRows& take) : take_(&take), owner_(std::this_thread::get_id()) {}

    // On the reading thread.
    void deliver(ResultSet&& block)
    {
        // On the owning thread the block goes straight to take, with no queue and no lock.
        if (std::this_thread::get_id() == owner_) {
            (*take_)(std::move(block));
            return;
        }
        std::unique_lock lock(mutex_);
        // The reader waits while kMaxQueued blocks are queued; once close has run, the block is
        // dropped.
        room_.wait(lock, [this] { return queue_.size() < kMaxQueued || closed_; });
        if (closed_)
            return;
        queue_.push_back(std::move(block));
        // Only one drain is queued on the event loop at a time; drain clears posted_ when it takes
        // the queue.
        if (!posted_) {
            posted_ = true;
            // The queued lambda holds a shared_ptr, so the Handover lives until drain runs, even
            // after stream has returned.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [self = shared_from_this()] { self->drain(); },
                Qt::QueuedConnection);
        }
    }

    // On the asking thread: hands over what has come.
    void drain()
    {
        while (true) {
            std::deque<ResultSet> blocks;
            {
                std::lock_guard lock(mutex_);
                // Swapping under the lock lets the reader refill the queue while these blocks are
                // handed over outside it.
                blocks.swap(queue_);
                posted_ = false;
            }
            room_.notify_all();
            // A null take_ means close has run, and whatever is left is dropped.
            if (blocks.empty() || !take_)
                return;
            for (ResultSet& block : blocks)
                (*take_)(std::move(block));
        }
    }

    // On the asking thread, once the read has ended: nothing is taken after.
    void close()
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        take_ = nullptr;
        queue_.clear();
        room_.notify_all();
    }

private:
    static constexpr size_t kMaxQueued = 4;

    const TakeRows* take_;
    const std::thread::id owner_;
    std::mutex mutex_;
    std::condition_variable room_;
    std::deque<ResultSet> queue_;
    bool posted_ = false;
    bool closed_ = false;
};

StreamEnd Connection::stream(const QString& sql, const TakeRows& take,
                             const std::function<bool(const QObject*)>& inputTo)
{
    auto handover = std::make_shared<Handover>(take);
    // close runs on every exit, so a drain posted late takes nothing and a waiting reader wakes.
    const auto closed = qScopeGuard([&] { handover->close(); });
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    StreamEnd end;
    blocking(sql, [&] { end = streamNow(sql, *handover, *cancelled); }, inputTo, cancelled);
    // Blocks still queued when the read ended are handed over here before returning.
    handover->drain();
    return end;
}

StreamEnd Connection::streamNow(const QString& sql, Handover& handover, const std::atomic<bool>& cancelled)
{
    // A block goes early when its rows come slowly; the clock is read every
    // so many rows only.
    constexpr qint64 kSlowBlockMs = 100;
    constexpr qsizetype kClockEvery = 64;

    sendNow(sql);
    StreamEnd end;
    if (mysql_field_count(handle_) == 0) {
        drainResults();
        // A statement without rows still delivers one empty block, so the taker hears of it once.
        handover.deliver(ResultSet());
        return end;
    }
    MYSQL_RES* res = mysql_use_result(handle_);
    if (!res)
        fail();
    ResultSet header;
    header.setFields(readFields(res));
    ResultSet block = header;
    bool first = true;
    // The first block goes after FirstBlockRows rows and later ones after BlockRows. At 64, 128
    // and further multiples of 64 rows the clock is also read, and a block gathering for 100 ms or
    // more goes early.
    qsizetype limit = FirstBlockRows;
    QElapsedTimer clock;
    clock.start();
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        block.appendRow(row, mysql_fetch_lengths(res));
        ++end.rows;
        const qsizetype count = block.rowCount();
        if (count >= limit || (count % kClockEvery == 0 && clock.elapsed() >= kSlowBlockMs)) {
            // The rows go; the reading goes on behind them in the same chunk.
            handover.deliver(block.takeRows());
            first = false;
            limit = BlockRows;
            clock.restart();
        }
    }
    const unsigned code = mysql_errno(handle_);
    // An error is thrown unless the read was cancelled; after a cancel the server's error instead
    // marks the end as stopped.
    if (code != 0 && !cancelled) {
        mysql_free_result(res);
        fail();
    }
    // The last partial block goes, and when nothing has gone yet even an empty one, so the taker
    // always gets at least one block.
    if (first || block.rowCount() > 0)
        handover.deliver(block.takeRows());
    if (code != 0) {
        // Cancelled: the rows that came stay; the connection goes on unless
        // it was cut.
        end.stopped = true;
        lastError_ = fromLatin(mysql_error(handle_));
        lastErrorCode_ = code;
        mysql_free_result(res);
        // A cut connection is closed; otherwise the remaining results are drained so the
        // connection stays usable.
        if (isConnectionLost(code))
            close();
        else
            drainResults();
        return end;
    }
    mysql_free_result(res);
    drainResults();
    // The key lookup runs only after draining, since it sends its own statement on this
    // connection.
    end.primaryKey = primaryKeyOf(header);
    return end;
}

ResultSet Connection::select(const QString& sql)
{
    StatementResult r = run(sql);
    return std::move(r.rows);
}

uint64_t Connection::executeQuiet(const QString& sql) noexcept
{
    // Never throws: connection trouble is noted and every other failure returns 0.
    try {
        return execute(sql);
    } catch (const DbError& e) {
        tellConnectionTrouble(e, sql);
        return 0;
    } catch (const std::exception&) {
        return 0;
    }
}

ResultSet Connection::query(const QString& sql) noexcept
{
    // Never throws: any failure returns an empty result, and connection trouble is also noted.
    try {
        return select(sql);
    } catch (const DbError& e) {
        tellConnectionTrouble(e, sql);
        return {};
    } catch (const std::exception&) {
        return {};
    }
}

QString Connection::quoteString(const QString& value)
{
    if (!handle_) {
        try {
            open();
        } catch (const DbError&) {
            // When no connection can be opened, the offline escaping is used, as for a UTF-8
            // connection.
            return QLatin1Char('\'') + escapeOffline(value) + QLatin1Char('\'');
        }
    }
    const QByteArray in = value.toUtf8();
    // Twice the input plus one is the library's worst-case output size for escaping.
    QByteArray out(in.size() * 2 + 1, Qt::Uninitialized);
    // Escapes for the connection's character set and, under NO_BACKSLASH_ESCAPES,
    // doubles quotes instead; the literal is always in single quotes.
    const unsigned long len =
        mysql_real_escape_string(handle_, out.data(), in.constData(), static_cast<unsigned long>(in.size()));
    out.truncate(static_cast<qsizetype>(len));
    return QLatin1Char('\'') + QString::fromUtf8(out) + QLatin1Char('\'');
}

QString Connection::quoteBytes(const QByteArray& value)
{
    // Example: the bytes 0x01 0xAB become X'01ab'.
    return QStringLiteral("X'") + QString::fromLatin1(value.toHex()) + QLatin1Char('\'');
}

std::vector<IndexInfo> Connection::indexes(const QString& database, const QString& table)
{
    std::vector<IndexInfo> out;
    try {
        // Any DbError, including a busy connection, yields an empty list instead of an exception.
        blocking(QStringLiteral("show index from ") + qualifiedName(database, table),
                 [&] { out = indexesNow(database, table); });
    } catch (const DbError&) {
        return {};
    }
    return out;
}

std::vector<IndexInfo> Connection::indexesNow(const QString& database, const QString& table)
{
    ResultSet rows;
    try {
        sendNow(QStringLiteral("show index from ") + qualifiedName(database, table));
        rows = readResult();
        drainResults();
    } catch (const DbError&) {
        return {};
    }
    const int keyName = rows.fieldIndex(QStringLiteral("Key_name"));
    const int nonUnique = rows.fieldIndex(QStringLiteral("Non_unique"));
    const int column = rows.fieldIndex(QStringLiteral("Column_name"));
    const int seq = rows.fieldIndex(QStringLiteral("Seq_in_index"));
    std::vector<IndexInfo> out;
    if (keyName < 0 || column < 0 || seq < 0)
        return out;
    for (qsizetype r = 0; r < rows.rowCount(); ++r) {
        const QString name = rows.text(r, keyName);
        // A new index starts when the key name changes or Seq_in_index is 1 again. Example: rows
        // PRIMARY/1 id, idx/1 a, idx/2 b give PRIMARY(id) and idx(a, b).
        if (out.empty() || out.back().name != name || rows.text(r, seq).toInt() == 1) {
            IndexInfo info;
            info.name = name;
            info.primary = name == QLatin1String("PRIMARY");
            // Without a Non_unique column an index counts as not unique.
            info.unique = nonUnique >= 0 && rows.text(r, nonUnique) == QLatin1String("0");
            out.push_back(std::move(info));
        }
        out.back().columns << rows.text(r, column);
    }
    return out;
}

QStringList Connection::primaryKeyColumns(const QString& database, const QString& table)
{
    // The first index flagged primary is returned; none, or a failed lookup, gives an empty list.
    for (const IndexInfo& index : indexes(database, table)) {
        if (index.primary)
            return index.columns;
    }
    return {};
}

uint64_t Connection::lastInsertId() const
{
    // Zero when no connection is open.
    return handle_ ? mysql_insert_id(handle_) : 0;
}

QString Connection::lastInfo() const
{
    return handle_ ? fromLatin(mysql_info(handle_)) : QString();
}

unsigned long Connection::threadId() const
{
    return handle_ ? mysql_thread_id(handle_) : 0;
}

QString Connection::serverVersion() const
{
    return handle_ ? fromLatin(mysql_get_server_info(handle_)) : QString();
}

} // namespace db
