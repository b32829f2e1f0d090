#include "db/row_writer.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "db/quoting.h"

#include <mysql.h>

#include <QRegularExpression>

namespace db {

namespace {

const QString RowGone =
    QStringLiteral("The row was changed or deleted by another user; nothing was written.");

// Columns whose values are bytes, not text: they go in as X'...' so every
// byte stays. Numbers and dates carry the binary character set in the result
// too, but they are text.
bool holdsBytes(const Field& f)
{
    if (!f.isBinary())
        return false;
    switch (f.type) {
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_GEOMETRY:
        return true;
    default:
        return false;
    }
}

bool isFloating(const Field& f)
{
    return f.type == MYSQL_TYPE_FLOAT || f.type == MYSQL_TYPE_DOUBLE;
}

bool isTableColumn(const Field& f)
{
    return !f.orgName.isEmpty();
}

// The column's value as the text the server sends for it, as bytes: equal
// only to exactly that text (no collation folding case or trailing blanks,
// no rounding of floating-point values).
QString textCondition(const QString& column, const QString& quotedText)
{
    return QStringLiteral("CAST(CONVERT(%1 USING utf8mb4) AS BINARY) <=> CAST(%2 AS BINARY)")
        .arg(column, quotedText);
}

bool isBits(const Field& f)
{
    return f.type == MYSQL_TYPE_BIT;
}

// A BIT value is its bytes, big-endian; it goes in as the number they make.
// (X'...' would be taken as a string: each byte a character, converted.)
QString bitsLiteral(const QByteArray& bytes)
{
    quint64 value = 0;
    for (const char c : bytes)
        value = (value << 8) | static_cast<unsigned char>(c);
    return QString::number(value);
}

DbError ownError(const QString& message)
{
    return DbError(message, 0);
}

// The rows an UPDATE found. The server's note reads "Rows matched: N
// Changed: M Warnings: W" (translated under other lc_messages, numbers in
// the same order); the affected-row count alone says only how many rows
// changed value.
uint64_t matchedRows(const Connection& connection, uint64_t affected)
{
    static const QRegularExpression firstNumber(QStringLiteral("(\\d+)"));
    const QRegularExpressionMatch m = firstNumber.match(connection.lastInfo());
    return m.hasMatch() ? m.captured(1).toULongLong() : affected;
}

} // namespace

RowWriter::RowWriter(Connection& connection, QString database, QString table, std::vector<Field> fields,
                     QStringList primaryKey)
    : connection_(connection), database_(std::move(database)), table_(std::move(table)),
      fields_(std::move(fields)), primaryKey_(std::move(primaryKey))
{}

void RowWriter::update(const RowValues& before, const RowValues& after)
{
    const QString sql = updateStatement(before, after);
    if (sql.isEmpty())
        return;
    const uint64_t affected = connection_.execute(sql);
    if (matchedRows(connection_, affected) == 0)
        throw ownError(RowGone);
}

void RowWriter::insert(const RowValues& values)
{
    checkSize(values);
    std::vector<bool> given(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        given[i] = values[i].has_value();
    insert(values, given);
}

void RowWriter::insert(const RowValues& values, const std::vector<bool>& given)
{
    connection_.execute(insertStatement(values, given));
}

void RowWriter::remove(const RowValues& before)
{
    // A DELETE changes every row it finds, so its affected rows are found rows.
    if (connection_.execute(deleteStatement(before)) == 0)
        throw ownError(RowGone);
}

QString RowWriter::updateStatement(const RowValues& before, const RowValues& after) const
{
    checkSize(before);
    checkSize(after);
    QStringList assignments;
    for (int i = 0; i < int(fields_.size()); ++i) {
        if (before[size_t(i)] == after[size_t(i)])
            continue;
        checkWritable(i);
        assignments << quoteIdentifier(fields_[size_t(i)].orgName) + QStringLiteral(" = ") +
                           literal(i, after[size_t(i)]);
    }
    if (assignments.isEmpty())
        return {};
    return QStringLiteral("UPDATE ") + target() + QStringLiteral(" SET ") +
           assignments.join(QStringLiteral(", ")) + rowCondition(before);
}

QString RowWriter::insertStatement(const RowValues& values) const
{
    checkSize(values);
    std::vector<bool> given(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        given[i] = values[i].has_value();
    return insertStatement(values, given);
}

QString RowWriter::insertStatement(const RowValues& values, const std::vector<bool>& given) const
{
    checkSize(values);
    if (given.size() != fields_.size())
        throw ownError(QStringLiteral("The new row marks %1 values as given, but the result has %2 columns.")
                           .arg(given.size())
                           .arg(fields_.size()));
    QStringList columns;
    QStringList literals;
    for (int i = 0; i < int(fields_.size()); ++i) {
        if (!given[size_t(i)])
            continue;
        checkWritable(i);
        columns << quoteIdentifier(fields_[size_t(i)].orgName);
        literals << literal(i, values[size_t(i)]);
    }
    return QStringLiteral("INSERT INTO ") + target() + QStringLiteral(" (") +
           columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
           literals.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString RowWriter::deleteStatement(const RowValues& before) const
{
    checkSize(before);
    return QStringLiteral("DELETE FROM ") + target() + rowCondition(before);
}

QString RowWriter::target() const
{
    // Always with its database: the connection's current one may be another
    // (a script's "use"). Without a database the statement fails rather than
    // write to whichever table of that name is current.
    return qualifiedName(database_, table_);
}

QString RowWriter::literal(int column, const std::optional<QByteArray>& value) const
{
    if (!value)
        return QStringLiteral("NULL");
    if (isBits(fields_[size_t(column)]))
        return bitsLiteral(*value);
    if (holdsBytes(fields_[size_t(column)]))
        return Connection::quoteBytes(*value);
    return connection_.quoteString(QString::fromUtf8(*value));
}

QString RowWriter::rowCondition(const RowValues& before) const
{
    QStringList conditions;
    const std::vector<int> key = keyColumns();
    if (!key.empty()) {
        // Key columns are never NULL; the server's equality is the key's own.
        for (const int i : key) {
            const Field& f = fields_[size_t(i)];
            const QString column = quoteIdentifier(f.orgName);
            const std::optional<QByteArray>& value = before[size_t(i)];
            if (!value)
                conditions << column + QStringLiteral(" IS NULL");
            else if (isFloating(f))
                conditions << textCondition(column, literal(i, value));
            else if (isBits(f) || holdsBytes(f))
                conditions << column + QStringLiteral(" = ") + literal(i, value);
            else
                conditions << column + QStringLiteral(" = ") + literal(i, value);
        }
        return QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    }

    for (int i = 0; i < int(fields_.size()); ++i) {
        const Field& f = fields_[size_t(i)];
        if (!isTableColumn(f))
            continue;
        const QString column = quoteIdentifier(f.orgName);
        const std::optional<QByteArray>& value = before[size_t(i)];
        if (!value)
            conditions << column + QStringLiteral(" <=> NULL");
        else if (isBits(f) || holdsBytes(f))
            conditions << column + QStringLiteral(" <=> ") + literal(i, value);
        else
            conditions << textCondition(column, literal(i, value));
    }
    if (conditions.isEmpty())
        throw ownError(QStringLiteral("The row can't be found in the table: the result holds none of its "
                                      "columns, so nothing was written."));
    return QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" LIMIT 1");
}

std::vector<int> RowWriter::keyColumns() const
{
    std::vector<int> out;
    for (const QString& name : primaryKey_) {
        int found = -1;
        for (int i = 0; i < int(fields_.size()) && found < 0; ++i) {
            if (isTableColumn(fields_[size_t(i)]) &&
                fields_[size_t(i)].orgName.compare(name, Qt::CaseInsensitive) == 0)
                found = i;
        }
        if (found < 0)
            return {};
        out.push_back(found);
    }
    return out;
}

void RowWriter::checkSize(const RowValues& values) const
{
    if (values.size() != fields_.size())
        throw ownError(QStringLiteral("The row has %1 values, but the result has %2 columns.")
                           .arg(values.size())
                           .arg(fields_.size()));
}

void RowWriter::checkWritable(int column) const
{
    const Field& f = fields_[size_t(column)];
    if (!isTableColumn(f))
        throw ownError(QStringLiteral("The column \"%1\" is computed by the query, not stored in the table "
                                      "%2; it can't be written.")
                           .arg(f.name, table_));
}

} // namespace db
