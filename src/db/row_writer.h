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
// Values go in as escaped literals (binary columns as hexadecimal, BIT
// columns, whose values are big-endian bytes, as the number those make), NULL
// stays NULL. Without a primary key a row is matched on all its columns,
// NULL-safe, and at most one row changes. Every call throws DbError with the server's
// message when the server rejects it, and a DbError of its own when the row
// to change is no longer there.
//
// In detail:
//  - update() sets only the columns whose value differs between `before` and
//    `after`, and finds the row by the key columns' `before` values. When
//    nothing differs it sends nothing.
//  - Without a primary key (or when the result lacks one of its columns) the
//    row is found by every table column of the result, with LIMIT 1. Each
//    column is compared with exactly what the server showed for it: binary
//    columns byte for byte, every other column by its text (converted to
//    utf8mb4, compared as bytes). So 'a', 'A' and 'a ' are different rows,
//    and FLOAT/DOUBLE columns match although their stored value can't be
//    written back exactly as a literal. A FLOAT shows fewer digits than it
//    stores, so of two rows that differ only beyond the shown digits either
//    one may change (never both); the grid can't tell them apart either.
//  - insert() sends only the columns given a value, so columns left untouched
//    take their defaults and AUTO_INCREMENT applies.
//  - An UPDATE or DELETE that finds no row throws the DbError
//    "The row was changed or deleted by another user; nothing was written."
//    An UPDATE counts the rows it found (the server's "Rows matched"), not the
//    rows whose values changed, so writing values the row already holds is
//    no error.
//  - Columns that aren't table columns (expressions: empty orgName) are
//    never written: a change to one throws a DbError of our own before
//    anything is sent; they are left out when a row is matched.
// Statements name the table as `database`.`table`, never by its name alone.
// Our own errors carry code 0.
class RowWriter
{
public:
    RowWriter(Connection& connection, QString database, QString table, std::vector<Field> fields,
              QStringList primaryKey);

    void update(const RowValues& before, const RowValues& after);
    // Sends the columns whose value isn't NULL: a new row's untouched cells
    // are NULL, and an omitted column gets its default (or its next
    // AUTO_INCREMENT number). To store NULL in a column whose default is not
    // NULL, say which columns were given with the overload below.
    void insert(const RowValues& values);
    // Sends exactly the columns with `given[i]` set, NULL values as NULL.
    void insert(const RowValues& values, const std::vector<bool>& given);
    void remove(const RowValues& before);

    // The statements the calls send, for logs and tests. updateStatement()
    // is empty when no value changed.
    QString updateStatement(const RowValues& before, const RowValues& after) const;
    QString insertStatement(const RowValues& values) const;
    QString insertStatement(const RowValues& values, const std::vector<bool>& given) const;
    QString deleteStatement(const RowValues& before) const;

private:
    QString target() const;
    QString literal(int column, const std::optional<QByteArray>& value) const;
    // " WHERE ..." finding the row that held `before`, with " LIMIT 1" when
    // no key identifies it.
    QString rowCondition(const RowValues& before) const;
    // The fields of the primary key's columns, or empty when the result
    // lacks one of them.
    std::vector<int> keyColumns() const;
    void checkSize(const RowValues& values) const;
    void checkWritable(int column) const;

    Connection& connection_;
    QString database_;
    QString table_;
    std::vector<Field> fields_;
    QStringList primaryKey_;
};

} // namespace db
