/*
 * Reads a table's CREATE TABLE text from the server. UnquotedDefinitions turns identifier quoting
 * off in its constructor and back on in its destructor, so ReadTableDefinition restores the
 * setting whether ShowCreateTable returns or throws.
 */
#include "admin/table_definition.h"

#include "db/connection.h"
#include "db/quoting.h"
#include "tree/node_objects.h"
#include "tree/tree_lookups.h"

namespace admin {

UnquotedDefinitions::UnquotedDefinitions(tree::TDatabaseNode& database) : database_(database)
{
    tree::ExecuteOnDatabase(&database_, QStringLiteral("set sql_quote_show_create=0"));
}

UnquotedDefinitions::~UnquotedDefinitions()
{
    tree::ExecuteOnDatabase(&database_, QStringLiteral("set sql_quote_show_create=1"));
}

QString ShowCreateTable(tree::TDatabaseNode& database, const QString& table)
{
    if (!database.Database())
        return {};
    const db::ResultSet rows = database.Database()->query(QStringLiteral("show create table ") +
                                                          db::qualifiedName(database.Name, table));
    // SHOW CREATE TABLE answers with the table name in column 0 and the definition in column 1, so
    // fewer than two columns or no row counts as unreadable.
    if (rows.rowCount() < 1 || rows.fieldCount() < 2)
        return {};
    return rows.text(0, 1);
}

QString ReadTableDefinition(tree::TDatabaseNode& database, const QString& table)
{
    const UnquotedDefinitions unquoted(database);
    return ShowCreateTable(database, table);
}

} // namespace admin
