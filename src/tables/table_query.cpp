#include "tables/table_query.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "db/quoting.h"
#include "db/result_set.h"
#include "db/row_writer.h"
#include "grid/result_model.h"
#include "ui/prompter.h"

#include <utility>

namespace tables {

TableQuery::TableQuery(db::Connection* connection, QString statement)
    : connection_(connection), statement_(std::move(statement))
{}

void TableQuery::setTable(const QString& database, const QString& table)
{
    database_ = database;
    statement_ = QStringLiteral("select * from ") + db::qualifiedName(database, table);
}

void TableQuery::connectIfNeeded()
{
    if (!connection_)
        throw db::DbError(QStringLiteral("The window has no connection."), 0);
    if (connection_->isOpen())
        return;
    try {
        connection_->open();
    } catch (const db::DbError&) {
        ui::prompter().error(QStringLiteral("Can't connect to server!"));
        throw;
    }
}

qsizetype TableQuery::open(grid::ResultModel& model, const Streaming& streaming)
{
    // The grid's filters and sort, or, after an open that failed (and left
    // the grid without rows or columns), the ones it had before that.
    const GridState state =
        held_ ? *held_ : GridState{model.filters(), model.sortColumn(), model.sortOrder()};
    stopped_ = false;
    bool begun = false;
    db::StreamEnd end;
    try {
        connectIfNeeded();
        // The rows the model holds go before the new ones arrive, so a reload
        // of a big table never holds two copies.
        if (model.result().rowCount() > 0)
            model.clear();
        model.setKeyField(QString());
        end = connection_->stream(
            statement_,
            [&](db::ResultSet&& block) {
                if (!begun) {
                    begun = true;
                    model.beginFetch(std::move(block));
                } else {
                    model.appendRows(std::move(block));
                }
                if (streaming.rowsArrived)
                    streaming.rowsArrived(model.result().rowCount());
            },
            streaming.inputTo);
    } catch (...) {
        if (begun) {
            model.endFetch({});
            model.clear();
        }
        // A grid that still shows its rows keeps its own filters.
        if (model.columnCount() == 0)
            held_ = state;
        throw;
    }
    if (!begun)
        model.beginFetch(db::ResultSet());
    model.endFetch(end.primaryKey);
    held_.reset();
    stopped_ = end.stopped;
    const qsizetype count = model.result().rowCount();
    model.setKeyField(keyFieldOf(model.result()));
    if (model.filters() != state.filters)
        model.setFilters(state.filters);
    if (state.sortColumn >= 0 && state.sortColumn < model.columnCount() &&
        model.sortColumn() != state.sortColumn)
        model.sort(state.sortColumn, state.sortOrder);
    return count;
}

QString TableQuery::keyFieldOf(const db::ResultSet& rows)
{
    // The connection reads the table's index descriptions with the result
    // and keeps the primary key's columns in key order.
    const QStringList& key = rows.primaryKeyColumns();
    return key.isEmpty() ? QString() : key.first();
}

std::unique_ptr<db::RowWriter> TableQuery::makeRowWriter(const db::ResultSet& rows) const
{
    const QString table = rows.sourceTable();
    if (!connection_ || table.isEmpty())
        return nullptr;
    if (!rows.sourceDatabase().isEmpty() || database_.isEmpty())
        return std::make_unique<db::RowWriter>(*connection_, rows.sourceDatabase(), table, rows.fields(),
                                               rows.primaryKeyColumns());
    // Without the database in the result, its key could not be read either.
    return std::make_unique<db::RowWriter>(*connection_, database_, table, rows.fields(),
                                           connection_->primaryKeyColumns(database_, table));
}

} // namespace tables
