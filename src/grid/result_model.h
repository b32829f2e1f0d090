#pragma once

#include "db/result_set.h"
#include "db/row_writer.h"
#include "grid/column_filter.h"

#include <QAbstractTableModel>
#include <QColor>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace db {
class Connection;
}

namespace grid {

// View rows to stored rows. While the view shows the stored rows in their
// order (no sort, filter or deletion: always while a result streams in)
// nothing is kept per row.
class RowOrder
{
public:
    size_t size() const { return identity_ ? count_ : rows_.size(); }
    qsizetype operator[](size_t row) const { return identity_ ? qsizetype(row) : rows_[row]; }
    void push_back(qsizetype source)
    {
        if (identity_ && source == qsizetype(count_)) {
            ++count_;
            return;
        }
        rows().push_back(source);
    }
    void clear()
    {
        identity_ = true;
        count_ = 0;
        std::vector<qsizetype>().swap(rows_);
    }
    void reserve(size_t rows)
    {
        if (!identity_)
            rows_.reserve(rows);
    }
    // The view row of `source`, or -1.
    qsizetype find(qsizetype source) const;
    // The rows as a vector, to change them in place.
    std::vector<qsizetype>& rows();
    // Sorts the rows back into the stored order.
    void sortStored();

private:
    bool identity_ = true;
    size_t count_ = 0; // while identity_
    std::vector<qsizetype> rows_;
};

// A result set shown in a grid view. The rows stay in the result's compact
// storage; a cell becomes text only when the view asks for it. Sorting and
// filtering build index vectors over the stored rows, never copies.
//
// In edit mode changes are kept in an overlay over the stored rows: a changed
// row's new values, rows the user added, rows that were deleted. A changed or
// added row is written with submitRow() (the view calls it when the user
// leaves the row); until the write succeeds the edit stays in the grid.
class ResultModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role
    {
        IsNullRole = Qt::UserRole + 1, // bool: the cell is NULL
        RawRole,                       // QByteArray of the cell's bytes; invalid for NULL
        PendingRole,                   // bool: the cell's row has an edit not yet written
    };

    explicit ResultModel(QObject* parent = nullptr);
    ~ResultModel() override;

    // Replaces everything the model shows, with the stored order, no filter
    // and no edits (the owner writes or drops pending edits first, and keeps
    // a filter across a reload with filterData()/saveFilter()). Shows the busy
    // cursor while a big result goes in.
    void setResult(db::ResultSet rows);
    const db::ResultSet& result() const { return result_; }
    void clear();

    // A result streaming in: beginFetch takes its first block (the fields
    // and the first rows) as setResult does, appendRows the rows that follow,
    // in the stored order, and endFetch ends it with the source table's
    // primary key. Meanwhile sorting, filtering and editing are refused, so
    // everything they do works on the whole result.
    void beginFetch(db::ResultSet first);
    void appendRows(db::ResultSet&& block);
    void endFetch(const QStringList& primaryKey);
    bool isFetching() const { return fetching_; }

    // The field that identifies a row (from the result's primary key); empty: none.
    void setKeyField(const QString& field) { keyField_ = field; }
    const QString& keyField() const { return keyField_; }
    // The key field's column, or -1.
    int keyColumn() const;
    // The view row whose key field holds `text`, or -1.
    int findKey(const QString& text) const;
    // The first view row from `from` on whose shown text in `column` begins
    // with `prefix` (case ignored), or -1. Reads the stored bytes directly.
    int findPrefix(int column, const QString& prefix, int from = 0) const;

    // The stored row shown at view row `row`. Rows added in edit mode have
    // numbers from result().rowCount() up.
    qsizetype sourceRow(int row) const;
    // The view row showing stored row `source`, or -1 when filtered out or deleted.
    int viewRow(qsizetype source) const;

    // The cell as text (what the view shows; binary columns as a placeholder)
    // and whether it is NULL, with the overlay applied.
    QString cellText(int row, int column) const;
    bool isNull(int row, int column) const;
    // The cell's bytes, with the overlay applied; nullopt for NULL.
    std::optional<QByteArray> cellValue(int row, int column) const;
    // The display text is cut at MaxDisplayChars characters (ending in an
    // ellipsis); cellText(), cellValue() and the edit role are never cut.
    static constexpr qsizetype MaxDisplayChars = 4096;
    // The placeholder shown for binary cells, e.g. "(BLOB 342 bytes)".
    static QString binaryPlaceholder(qsizetype size);
    bool isBinaryColumn(int column) const;

    // Colours the text of whole rows (a check result's problem rows red, say):
    // the rule gets the model and a view row and returns an invalid colour for
    // the default. It runs only for the cells the view draws.
    using RowTextColor = std::function<QColor(const ResultModel& model, int row)>;
    void setRowTextColor(RowTextColor rule);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Edit role: the text typed ("" is an empty string, not NULL); an invalid
    // QVariant, or IsNullRole with true, sets NULL. Binary cells take a QByteArray.
    // A BIT cell takes a number as it shows one (decimal, b'101', 0b101, 0x1F)
    // and keeps its bytes; text that is no such number, or too big for the
    // column, is refused: false, with the reason in lastError().
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Sorting (refused while fetching): stable, NULLs first when ascending, numbers by value, other
    // columns by their bytes ignoring ASCII case. Column -1 restores the
    // stored order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    // Filtering (refused while fetching): one condition per column; the conditions of several columns
    // must all hold. setFilter replaces the column's condition.
    void setFilter(const ColumnFilter& filter);
    void removeFilter(const QString& column);
    void clearFilters();
    void setFilters(const std::vector<ColumnFilter>& filters);
    const std::vector<ColumnFilter>& filters() const { return filters_; }
    std::optional<ColumnFilter> filter(const QString& column) const;
    bool isFiltered() const { return !filters_.empty(); }
    // Rows shown (after filtering and deletions) and rows in the result.
    qsizetype filteredRowCount() const { return qsizetype(order_.size()); }
    qsizetype totalRowCount() const;

    // The filter criteria in our own small text format; loading skips
    // columns the result doesn't have and lines it can't read, and returns
    // how many conditions it applied.
    QByteArray filterData() const;
    int setFilterData(const QByteArray& data);
    bool saveFilter(const QString& path) const;
    // -1 when the file can't be read.
    int loadFilter(const QString& path);

    // Edit mode (not switched on while fetching).
    void setEditable(bool editable);
    bool isEditable() const { return editable_; }
    void setRowWriter(std::unique_ptr<db::RowWriter> writer);
    db::RowWriter* rowWriter() const { return writer_.get(); }

    bool setNull(int row, int column);
    // Appends an empty row (all NULL) and returns its view row, or -1 when
    // the model isn't editable. Only the cells the user sets are inserted;
    // the others take the table's defaults on the server but show NULL
    // here until the result is read again.
    int insertRow();
    // Rows changed or added and not written yet, as view rows (ascending).
    std::vector<int> pendingRows() const;
    bool isPending(int row) const;
    bool hasPendingEdits() const { return !pending_.empty(); }
    // Writes the row's edit (an update or an insert) through the row writer.
    // On failure returns false, lastError() holds the server's message and
    // the edit stays; the model emits writeFailed() as well. A blank new row
    // (isBlankNewRow) is dropped instead: nothing is sent.
    bool submitRow(int row);
    // A row added with insertRow() that has no cell set by the user yet.
    bool isBlankNewRow(int row) const;
    // Writes every pending row; stops at the first failure.
    bool submitAll();
    // Drops the row's edit: a changed row shows its last written values again,
    // an added row goes away.
    void revertRow(int row);
    void revertAll();
    // Deletes the rows on the server (rows added and never written are just
    // dropped). Stops at the first failure; rows deleted up to then go.
    bool deleteRows(std::vector<int> rows);
    const QString& lastError() const { return lastError_; }

    // A row's current values (overlay applied) as the row writer takes them.
    db::RowValues rowValues(int row) const;

signals:
    void editableChanged(bool editable);
    void writeFailed(int row, const QString& message);
    // The shown rows changed (filter, deletion, insertion, new result, rows
    // streaming in).
    void rowCountChanged(qsizetype shown, qsizetype total);
    void fetchingChanged(bool fetching);

private:
    qsizetype storedRows() const { return result_.rowCount(); }
    qsizetype sourceCount() const { return storedRows() + qsizetype(added_.size()); }
    // The values shown for `source` instead of the stored ones (a pending
    // edit, a written edit or an added row), or nullptr.
    const db::RowValues* overlay(qsizetype source) const;
    bool cellIsNull(qsizetype source, int column) const;
    // The bytes of a cell; valid until the overlay changes.
    QByteArrayView cellRaw(qsizetype source, int column) const;
    QString displayText(qsizetype source, int column) const;
    // The values last written (or stored) for `source`, ignoring pending edits.
    db::RowValues committedValues(qsizetype source) const;
    bool isAdded(qsizetype source) const { return source >= storedRows(); }
    bool isDeleted(qsizetype source) const;

    // Rebuilds order_ from the filters and the sort; pending rows always stay.
    void rebuild();
    void sortRows(std::vector<qsizetype>& rows) const;
    void markDeleted(qsizetype source);
    void removeViewRows(const std::vector<int>& rows);
    void notifyCounts();
    bool fail(int row, const QString& message);

    db::ResultSet result_;
    QString keyField_;
    RowOrder order_; // view row -> stored row, after filter and sort

    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    std::vector<ColumnFilter> filters_;

    bool editable_ = false;
    bool fetching_ = false;
    std::unique_ptr<db::RowWriter> writer_;
    std::unordered_map<qsizetype, db::RowValues> written_; // stored rows changed on the server
    std::unordered_map<qsizetype, db::RowValues> pending_; // edits not written yet
    std::vector<db::RowValues> added_; // rows added; source = storedRows() + index; values once written
    std::vector<bool> addedWritten_;   // the added row is on the server
    std::vector<std::vector<bool>> addedGiven_; // the cells of an added row the user set
    std::vector<bool> deleted_;                 // by source; empty until something is deleted
    qsizetype deletedCount_ = 0;
    QString lastError_;
    RowTextColor rowTextColor_;
};

} // namespace grid
