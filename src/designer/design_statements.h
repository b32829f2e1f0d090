#pragma once

#include "designer/design_files.h"

#include <QString>

#include <vector>

namespace db {
class Connection;
}

namespace designer {

// The statements the designer sends. Names go in quoted and qualified.

// The column list of `database`.`table` from the server's "describe".
// Throws db::DbError with the server's message.
std::vector<DesignColumn> DescribeColumns(db::Connection& connection, const QString& database,
                                          const QString& table);

// One column of a foreign key: `column` of the described table refers to
// `refColumn` of `refDatabase`.`refTable`.
struct ForeignKeyColumn
{
    QString column;
    QString refDatabase;
    QString refTable;
    QString refColumn;

    bool operator==(const ForeignKeyColumn&) const = default;
};

// The foreign keys of `database`.`table` from information_schema; empty when
// the query fails.
std::vector<ForeignKeyColumn> ForeignKeys(db::Connection& connection, const QString& database,
                                          const QString& table);

// Whether `database` holds a table named exactly `table`. Throws db::DbError.
bool TableExists(db::Connection& connection, const QString& database, const QString& table);

} // namespace designer
