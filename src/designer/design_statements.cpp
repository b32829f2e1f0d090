/*
 * Runs the designer's three catalogue queries on a db::Connection and turns each result set into
 * plain values: the column list of a table, the columns of its foreign keys, and whether a table
 * exists. Each function reads its rows by index, so each depends on the column order of the
 * statement it sends.
 */
#include "designer/design_statements.h"

#include "db/connection.h"
#include "db/quoting.h"

#include <exception>

namespace designer {

std::vector<DesignColumn> DescribeColumns(db::Connection& connection, const QString& database,
                                          const QString& table)
{
    // The server's "describe" rows come back as Field, Type, Null, Key, Default, Extra, which is
    // why Default is read from index 4 and the key from index 3.
    const db::ResultSet rows =
        connection.select(QStringLiteral("describe ") + db::qualifiedName(database, table));
    std::vector<DesignColumn> columns;
    for (qsizetype r = 0; r < rows.rowCount(); ++r) {
        DesignColumn c;
        // Ordinals count from 1 in result order: the third row gets 3.
        c.Ordinal = int(r) + 1;
        c.Field = rows.text(r, 0);
        c.Type = rows.text(r, 1);
        c.Null = rows.text(r, 2);
        c.Default = rows.text(r, 4);
        c.Primary = rows.text(r, 3) == QLatin1String("PRI");
        // Key is left false for every column; only Primary is taken from the server.
        c.Key = false;
        columns.push_back(std::move(c));
    }
    return columns;
}

std::vector<ForeignKeyColumn> ForeignKeys(db::Connection& connection, const QString& database,
                                          const QString& table)
{
    QString schemaLiteral;
    QString tableLiteral;
    // Quoting can throw; a failure there yields an empty list and no query is sent.
    try {
        schemaLiteral = connection.quoteString(database);
        tableLiteral = connection.quoteString(table);
    } catch (const std::exception&) {
        return {};
    }
    // Only rows naming a referenced table are foreign keys, and ordering by constraint and then by
    // position keeps the columns of a multi-column key together and in key order.
    const db::ResultSet rows = connection.query(
        QStringLiteral(
            "select COLUMN_NAME, REFERENCED_TABLE_SCHEMA, REFERENCED_TABLE_NAME, "
            "REFERENCED_COLUMN_NAME from information_schema.KEY_COLUMN_USAGE where TABLE_SCHEMA = %1 "
            "and TABLE_NAME = %2 and REFERENCED_TABLE_NAME is not null "
            "order by CONSTRAINT_NAME, ORDINAL_POSITION")
            .arg(schemaLiteral, tableLiteral));
    std::vector<ForeignKeyColumn> keys;
    for (qsizetype r = 0; r < rows.rowCount(); ++r)
        keys.push_back({rows.text(r, 0), rows.text(r, 1), rows.text(r, 2), rows.text(r, 3)});
    return keys;
}

bool TableExists(db::Connection& connection, const QString& database, const QString& table)
{
    // The name is escaped for LIKE so '_' and '%' match only themselves, but LIKE may still ignore
    // case; the loop keeps only an exact match, so "Shop" is not taken for "shop".
    const db::ResultSet rows = connection.select(
        QStringLiteral("show tables from %1 like %2")
            .arg(db::quoteIdentifier(database), connection.quoteString(db::escapeLikePattern(table))));
    for (qsizetype r = 0; r < rows.rowCount(); ++r) {
        if (rows.text(r, 0) == table)
            return true;
    }
    return false;
}

} // namespace designer
