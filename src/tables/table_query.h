#pragma once

#include "grid/column_filter.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace db {
class Connection;
class ResultSet;
class RowWriter;
} // namespace db

namespace grid {
class ResultModel;
}
class QObject;

namespace tables {

// The window's query: one statement on the connection its opener gives, whose
// rows go, all of them, into the grid's model. The rows stay in the model's
// compact storage; the query keeps only the statement.
class TableQuery
{
public:
    TableQuery() = default;
    TableQuery(db::Connection* connection, QString statement);

    void setConnection(db::Connection* connection) { connection_ = connection; }
    db::Connection* connection() const { return connection_; }
    // A statement of no particular table (a listing, a check).
    void setStatement(const QString& statement)
    {
        statement_ = statement;
        database_.clear();
    }
    const QString& statement() const { return statement_; }
    // The statement reads every row of `database`.`table`; the database is
    // also the one edits are written to when the result does not name it.
    void setTable(const QString& database, const QString& table);

    // What the window does while the rows stream in.
    struct Streaming
    {
        // After each block of rows has gone into the model; the first call
        // comes with the first screenful.
        std::function<void(qsizetype rows)> rowsArrived;
        // The receivers that take the user's input meanwhile (the grid).
        std::function<bool(const QObject*)> inputTo;
    };

    // Runs the statement and puts every row into `model` as the rows arrive
    // (the model fetching meanwhile), then the key field taken from the
    // result's primary key and the grid's filters and sort put back. Before
    // that, a connection that is closed is opened; when that fails "Can't
    // connect to server!" is shown. Throws db::DbError (with the server's
    // text) when the statement or the connection fails; the grid is then
    // empty, and its filters and sort are kept here until an open succeeds.
    // Returns the row count; stopped() tells whether the user cancelled the
    // fetch, the rows that had arrived staying in the model.
    qsizetype open(grid::ResultModel& model, const Streaming& streaming = {});
    bool stopped() const { return stopped_; }

    // The grid's key field for a result: the first column of its table's
    // primary key; empty when the result has none.
    static QString keyFieldOf(const db::ResultSet& rows);

    // A writer of edits to the one table `rows` come from; nullptr when they
    // don't come from one base table (listings, check results). The table's
    // database is the one the result names, else the one of setTable().
    std::unique_ptr<db::RowWriter> makeRowWriter(const db::ResultSet& rows) const;

private:
    // What the user set on the grid that outlives its rows.
    struct GridState
    {
        std::vector<grid::ColumnFilter> filters;
        int sortColumn = -1;
        Qt::SortOrder sortOrder = Qt::AscendingOrder;
    };

    void connectIfNeeded();

    db::Connection* connection_ = nullptr;
    QString statement_;
    QString database_;
    std::optional<GridState> held_; // set while the last open failed
    bool stopped_ = false;
};

} // namespace tables
