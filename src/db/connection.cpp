#include "db/connection.h"

#include "db/db_error.h"
#include "db/quoting.h"

#include <errmsg.h>
#include <mysql.h>

namespace db {

namespace {

QString cut(const QString& value)
{
    return value.left(Connection::MaxParameterLength);
}

// Escapes like the client library does for a UTF-8 connection; used only when
// no connection is open to ask.
QString escapeOffline(const QString& value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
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
    return text ? QString::fromUtf8(text) : QString();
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

void Connection::open()
{
    if (handle_)
        return;
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql)
        throw DbError(QStringLiteral("Out of memory"), CR_OUT_OF_MEMORY);
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const unsigned timeout = 10;
    mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    // The server may not read files of this machine through LOAD DATA LOCAL.
    const my_bool noLocalInfile = 0;
    mysql_options(mysql, MYSQL_OPT_LOCAL_INFILE, &noLocalInfile);

    const QByteArray host = host_.toUtf8();
    const QByteArray user = user_.toUtf8();
    const QByteArray password = password_.toUtf8();
    const QByteArray database = database_.toUtf8();
    // No CLIENT_MULTI_STATEMENTS: one statement per call, always.
    if (!mysql_real_connect(mysql, host.constData(), user.constData(), password.constData(),
                            database_.isEmpty() ? nullptr : database.constData(), port_, nullptr, 0)) {
        lastError_ = fromLatin(mysql_error(mysql));
        lastErrorCode_ = mysql_errno(mysql);
        mysql_close(mysql);
        throw DbError(lastError_, lastErrorCode_);
    }
    handle_ = mysql;
}

void Connection::close()
{
    if (handle_) {
        mysql_close(handle_);
        handle_ = nullptr;
    }
}

void Connection::ensureOpen()
{
    if (!handle_)
        open();
}

void Connection::fail()
{
    lastError_ = fromLatin(mysql_error(handle_));
    lastErrorCode_ = mysql_errno(handle_);
    const QString message = lastError_;
    const unsigned code = lastErrorCode_;
    if (code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST)
        close();
    throw DbError(message, code);
}

void Connection::send(const QString& sql)
{
    ensureOpen();
    const QByteArray text = sql.toUtf8();
    if (mysql_real_query(handle_, text.constData(), static_cast<unsigned long>(text.size())) != 0)
        fail();
}

ResultSet Connection::readResult(bool withPrimaryKey)
{
    MYSQL_RES* res = mysql_use_result(handle_);
    if (!res)
        fail();
    ResultSet result;
    const unsigned count = mysql_num_fields(res);
    const MYSQL_FIELD* raw = mysql_fetch_fields(res);
    std::vector<Field> fields;
    fields.reserve(count);
    bool hasKeyColumn = false;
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
        hasKeyColumn = hasKeyColumn || f.isPrimaryKeyPart();
        fields.push_back(std::move(f));
    }
    result.setFields(std::move(fields));
    while (MYSQL_ROW row = mysql_fetch_row(res))
        result.appendRow(row, mysql_fetch_lengths(res));
    const bool broken = mysql_errno(handle_) != 0;
    mysql_free_result(res);
    if (broken)
        fail();
    if (withPrimaryKey && hasKeyColumn && !result.sourceTable().isEmpty())
        result.setPrimaryKeyColumns(primaryKeyColumns(result.sourceDatabase(), result.sourceTable()));
    return result;
}

uint64_t Connection::execute(const QString& sql)
{
    return run(sql).affectedRows;
}

StatementResult Connection::run(const QString& sql)
{
    send(sql);
    StatementResult out;
    if (mysql_field_count(handle_) > 0) {
        out.hasRows = true;
        out.rows = readResult(true);
    } else {
        const my_ulonglong affected = mysql_affected_rows(handle_);
        out.affectedRows = affected == static_cast<my_ulonglong>(-1) ? 0 : affected;
    }
    return out;
}

ResultSet Connection::select(const QString& sql)
{
    StatementResult r = run(sql);
    return std::move(r.rows);
}

uint64_t Connection::executeQuiet(const QString& sql) noexcept
{
    try {
        return execute(sql);
    } catch (const DbError&) {
        return 0;
    } catch (const std::exception&) {
        return 0;
    }
}

ResultSet Connection::query(const QString& sql) noexcept
{
    try {
        return select(sql);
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
            return QLatin1Char('\'') + escapeOffline(value) + QLatin1Char('\'');
        }
    }
    const QByteArray in = value.toUtf8();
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
    return QStringLiteral("X'") + QString::fromLatin1(value.toHex()) + QLatin1Char('\'');
}

std::vector<IndexInfo> Connection::indexes(const QString& database, const QString& table)
{
    ResultSet rows;
    try {
        send(QStringLiteral("show index from ") + qualifiedName(database, table));
        rows = readResult(false);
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
        if (out.empty() || out.back().name != name || rows.text(r, seq).toInt() == 1) {
            IndexInfo info;
            info.name = name;
            info.primary = name == QLatin1String("PRIMARY");
            info.unique = nonUnique >= 0 && rows.text(r, nonUnique) == QLatin1String("0");
            out.push_back(std::move(info));
        }
        out.back().columns << rows.text(r, column);
    }
    return out;
}

QStringList Connection::primaryKeyColumns(const QString& database, const QString& table)
{
    for (const IndexInfo& index : indexes(database, table)) {
        if (index.primary)
            return index.columns;
    }
    return {};
}

uint64_t Connection::lastInsertId() const
{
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
