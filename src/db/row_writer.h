#pragma once

#include "db/result_set.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace db {

class Connection;

// One row's values, one per field; nullopt is NULL. Values are the bytes as
// the server sent them (or as the user typed them, in UTF-8).
using RowValues = std::vector<std::optional<QByteArray>>;

// Writes a grid's edits back to the table a result came from: a changed row
// is updated by its primary key, a new row inserted, a deleted row deleted.
// Values go in as escaped literals (binary columns as hexadecimal), NULL stays
// NULL. Without a primary key a row is matched on all its columns, NULL-safe,
// and at most one row changes. Every call throws DbError with the server's
// message when the server rejects it, and a DbError of its own when the row
// to change is no longer there.
class RowWriter
{
public:
    RowWriter(Connection& connection, QString database, QString table, std::vector<Field> fields,
              QStringList primaryKey);

    void update(const RowValues& before, const RowValues& after);
    void insert(const RowValues& values);
    void remove(const RowValues& before);

    // The statements the calls send, for logs and tests.
    QString updateStatement(const RowValues& before, const RowValues& after) const;
    QString insertStatement(const RowValues& values) const;
    QString deleteStatement(const RowValues& before) const;

private:
    Connection& connection_;
    QString database_;
    QString table_;
    std::vector<Field> fields_;
    QStringList primaryKey_;
};

} // namespace db
