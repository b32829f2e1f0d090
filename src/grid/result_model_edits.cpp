// The editing half of ResultModel: cell edits kept as an overlay over the
// read rows, new rows, deletions, and writing them back through the RowWriter.
#include "grid/result_model.h"

#include "db/db_error.h"

#include <algorithm>
#include <limits>

namespace grid {

namespace {

// Deleting more rows than this at once resets the view instead of removing row by row.
constexpr size_t MaxSingleRemovals = 64;

// The number typed into a BIT(bits) cell as the cell's bytes (big-endian,
// as the server sends them): decimal, b'101', 0b101 or 0x1F. Nothing when
// the text is none of these or the number needs more bits than the column has.
std::optional<QByteArray> typedBits(const QString& typed, unsigned long bits)
{
    // Leading and trailing spaces are ignored, and text without a prefix is read as decimal.
    QString text = typed.trimmed();
    int base = 10;
    // The b'…' form needs at least the three characters b, ' and '. mid(2, size - 3) drops the
    // prefix and the closing quote, so "b'101'" (6 characters) leaves "101".
    if (text.size() >= 3 && text.startsWith(QLatin1String("b'"), Qt::CaseInsensitive) &&
        text.endsWith(QLatin1Char('\''))) {
        text = text.mid(2, text.size() - 3);
        base = 2;
    } else if (text.startsWith(QLatin1String("0b"), Qt::CaseInsensitive)) {
        text = text.mid(2);
        base = 2;
    } else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        text = text.mid(2);
        base = 16;
    }
    // A prefix with no digits after it, such as "0x", is refused here, and so is a signed number;
    // only unsigned digits go on to be parsed.
    if (text.isEmpty() || text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        return std::nullopt;
    bool ok = false;
    const quint64 value = text.toULongLong(&ok, base);
    // The width is clamped to 1..64 so that the shift below stays defined. A 64-bit column takes
    // any value that parses, which is why the range test is skipped when bits is 64.
    bits = std::clamp<unsigned long>(bits, 1, 64);
    // For BIT(3): 7 >> 3 is 0, so 7 is accepted; 9 >> 3 is 1, so 9 is refused.
    if (!ok || (bits < 64 && value >> bits != 0))
        return std::nullopt;
    // The byte count is the bit width rounded up to whole bytes. The loop fills bytes from the
    // last one, taking the lowest eight bits first. BIT(10) with 0x1F5 gives two bytes, 0x01 then
    // 0xF5.
    QByteArray bytes(qsizetype((bits + 7) / 8), '\0');
    for (qsizetype i = bytes.size() - 1, shift = 0; i >= 0; --i, shift += 8)
        bytes[i] = char((value >> shift) & 0xFF);
    return bytes;
}

} // namespace

bool ResultModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The message is cleared first so that a successful call never leaves an earlier failure in
    // lastError().
    lastError_.clear();
    // The view row must lie within order_, which maps it to its source row; the column must be one
    // of the result's fields.
    if (!editable_ || !index.isValid() || size_t(index.row()) >= order_.size() ||
        index.column() >= result_.fieldCount())
        return false;
    std::optional<QByteArray> cell;
    // IsNullRole only sets NULL when the value is true; `cell` stays nullopt for that case.
    if (role == IsNullRole) {
        if (!value.toBool())
            return false;
    } else if (role == Qt::EditRole) {
        const db::Field& field = result_.field(index.column());
        if (!value.isValid()) {
            cell = std::nullopt;
        } else if (value.typeId() == QMetaType::QByteArray) {
            cell = value.toByteArray();
        } else if (columnKind(field) == ColumnKind::Bits) {
            // Shown as a number, so typed as one; kept as the bytes the server sends.
            cell = typedBits(value.toString(), field.length);
            if (!cell) {
                lastError_ =
                    tr("\"%1\" is not a value for the column %2, BIT(%3): type a number from 0 to %4, "
                       "or its bits as b'101'.")
                        .arg(value.toString(), field.name)
                        .arg(field.length)
                        .arg(field.length >= 64 ? std::numeric_limits<quint64>::max()
                                                : (quint64(1) << field.length) - 1);
                return false;
            }
        } else {
            // Any other value is stored as the UTF-8 bytes of its text, so an empty string stays
            // an empty string and is not NULL.
            cell = value.toString().toUtf8();
        }
    } else {
        return false;
    }

    const int row = index.row();
    const qsizetype source = order_[size_t(row)];
    const size_t column = size_t(index.column());
    // A row's first edit starts its pending copy from the committed values. An edit that changes
    // nothing returns true without creating an entry or emitting a signal.
    auto it = pending_.find(source);
    if (it == pending_.end()) {
        db::RowValues current = committedValues(source);
        if (current[column] == cell)
            return true;
        it = pending_.emplace(source, std::move(current)).first;
    }
    it->second[column] = std::move(cell);
    // For an added row not yet written, the cells the user sets are recorded, and submitRow()
    // inserts only those.
    const bool newRow = isAdded(source) && !addedWritten_[size_t(source - storedRows())];
    if (newRow)
        addedGiven_[size_t(source - storedRows())][column] = true;
    // An edit that brings a stored or written row back to its committed values drops the pending
    // entry. An unwritten new row stays pending even then, so it is not lost from the overlay.
    if (!newRow && it->second == committedValues(source))
        pending_.erase(it);
    emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
    return true;
}

bool ResultModel::setNull(int row, int column)
{
    return setData(index(row, column), QVariant(), Qt::EditRole);
}

void ResultModel::setEditable(bool editable)
{
    // Edit mode can be turned off during a fetch but not on; setting the current state again emits
    // nothing.
    if (editable_ == editable || (editable && fetching_))
        return;
    editable_ = editable;
    emit editableChanged(editable);
}

void ResultModel::setRowWriter(std::unique_ptr<db::RowWriter> writer)
{
    writer_ = std::move(writer);
}

int ResultModel::insertRow()
{
    if (!editable_ || result_.fieldCount() == 0)
        return -1;
    // Added rows are numbered after the stored rows and all earlier added rows, including ones
    // reverted or deleted, whose slots stay in added_.
    const qsizetype source = sourceCount();
    added_.emplace_back(size_t(result_.fieldCount()));
    addedWritten_.push_back(false);
    addedGiven_.emplace_back(size_t(result_.fieldCount()), false);
    // deleted_ is indexed by source, so once it is in use it grows with each added row.
    if (!deleted_.empty())
        deleted_.push_back(false);
    // The all-NULL pending entry makes the new row pending before the user types anything into it.
    pending_[source] = db::RowValues(size_t(result_.fieldCount()));
    // The row always goes at the end of the view, whatever the sort or filter.
    const int row = int(order_.size());
    beginInsertRows({}, row, row);
    order_.push_back(source);
    endInsertRows();
    notifyCounts();
    return row;
}

std::vector<int> ResultModel::pendingRows() const
{
    std::vector<int> rows;
    if (pending_.empty())
        return rows;
    // Rows are scanned in view order, so the list comes out ascending.
    for (size_t row = 0; row < order_.size(); ++row) {
        if (pending_.count(order_[row]) != 0)
            rows.push_back(int(row));
    }
    return rows;
}

bool ResultModel::isPending(int row) const
{
    const qsizetype source = sourceRow(row);
    // A negative source counts as not pending.
    return source >= 0 && pending_.count(source) != 0;
}

bool ResultModel::isBlankNewRow(int row) const
{
    const qsizetype source = sourceRow(row);
    if (source < 0 || !isAdded(source))
        return false;
    const size_t k = size_t(source - storedRows());
    // Once a row has been inserted it is never blank, even if no cell was set.
    if (addedWritten_[k])
        return false;
    const std::vector<bool>& given = addedGiven_[k];
    return std::none_of(given.begin(), given.end(), [](bool b) { return b; });
}

bool ResultModel::fail(int row, const QString& message)
{
    // Callers return this result directly, so every write failure both records its message and
    // emits writeFailed().
    lastError_ = message;
    emit writeFailed(row, message);
    return false;
}

bool ResultModel::submitRow(int row)
{
    lastError_.clear();
    const qsizetype source = sourceRow(row);
    const auto it = source >= 0 ? pending_.find(source) : pending_.end();
    // A row with no pending edit has nothing to write, which counts as success.
    if (it == pending_.end())
        return true;
    if (!writer_)
        return fail(row, tr("This result can't be changed: it doesn't come from one table."));
    if (isBlankNewRow(row)) {
        // A row added and never typed into is no row to insert: it goes.
        revertRow(row);
        return true;
    }
    try {
        const bool added = isAdded(source);
        const size_t k = added ? size_t(source - storedRows()) : 0;
        // An unwritten added row is inserted. Afterwards added_ holds its values and addedWritten_
        // is set, so later edits to it go out as updates.
        if (added && !addedWritten_[k]) {
            writer_->insert(it->second, addedGiven_[k]);
            added_[k] = it->second;
            addedWritten_[k] = true;
        } else {
            const db::RowValues before = committedValues(source);
            // The update gets the committed values as its "before" and is skipped when nothing
            // differs. The new values then become the row's committed values.
            if (before != it->second)
                writer_->update(before, it->second);
            if (added)
                added_[k] = it->second;
            else
                written_[source] = it->second;
        }
    } catch (const db::DbError& e) {
        return fail(row, e.message());
    } catch (const std::exception& e) {
        return fail(row, QString::fromUtf8(e.what()));
    }
    // The pending entry goes only after the write succeeds; a thrown error returns above and
    // leaves the edit in the grid.
    pending_.erase(it);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
    return true;
}

bool ResultModel::submitAll()
{
    // By stored row: a blank new row that goes moves the rows after it up.
    std::vector<qsizetype> sources;
    // Source rows are collected first because dropping a blank new row shifts the view rows after
    // it. viewRow() maps each source again, and -1 skips it.
    for (int row : pendingRows())
        sources.push_back(sourceRow(row));
    for (qsizetype source : sources) {
        const int row = viewRow(source);
        if (row >= 0 && !submitRow(row))
            return false;
    }
    return true;
}

void ResultModel::markDeleted(qsizetype source)
{
    // deleted_ is allocated on the first deletion, sized to every source; deletedCount_ counts
    // each source once.
    if (deleted_.empty())
        deleted_.assign(size_t(sourceCount()), false);
    if (!deleted_[size_t(source)]) {
        deleted_[size_t(source)] = true;
        ++deletedCount_;
    }
}

void ResultModel::removeViewRows(const std::vector<int>& rows)
{
    if (rows.empty())
        return;
    // This expects ascending rows. Above 64 rows there is one reset that keeps only undeleted
    // sources; otherwise rows are removed from the back so the remaining indices stay valid.
    if (rows.size() > MaxSingleRemovals) {
        beginResetModel();
        std::erase_if(order_.rows(), [&](qsizetype source) { return isDeleted(source); });
        endResetModel();
    } else {
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            beginRemoveRows({}, *it, *it);
            order_.rows().erase(order_.rows().begin() + *it);
            endRemoveRows();
        }
    }
    notifyCounts();
}

void ResultModel::revertRow(int row)
{
    const qsizetype source = sourceRow(row);
    const auto it = source >= 0 ? pending_.find(source) : pending_.end();
    if (it == pending_.end())
        return;
    pending_.erase(it);
    // An unwritten added row has no committed values to return to, so it is marked deleted and
    // leaves the view. Its slot in added_ stays, which keeps later source numbers stable.
    if (isAdded(source) && !addedWritten_[size_t(source - storedRows())]) {
        markDeleted(source);
        removeViewRows({row});
        return;
    }
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
}

void ResultModel::revertAll()
{
    const std::vector<int> rows = pendingRows();
    // Reverting from the last row up means that removing a new row never shifts a row still to be
    // reverted.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        revertRow(*it);
}

bool ResultModel::deleteRows(std::vector<int> rows)
{
    lastError_.clear();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // The rows are sorted, duplicates are dropped, and rows with no source are discarded.
    std::erase_if(rows, [&](int row) { return sourceRow(row) < 0; });

    std::vector<int> gone;
    int failedRow = -1;
    QString failure;
    for (int row : rows) {
        const qsizetype source = order_[size_t(row)];
        const bool neverWritten = isAdded(source) && !addedWritten_[size_t(source - storedRows())];
        if (!neverWritten) {
            if (!writer_) {
                failedRow = row;
                failure = tr("This result can't be changed: it doesn't come from one table.");
                break;
            }
            try {
                // The server delete identifies the row by its committed values, not by any pending
                // edit.
                writer_->remove(committedValues(source));
            } catch (const db::DbError& e) {
                failedRow = row;
                failure = e.message();
                break;
            } catch (const std::exception& e) {
                failedRow = row;
                failure = QString::fromUtf8(e.what());
                break;
            }
        }
        // Any pending edit goes with the row.
        pending_.erase(source);
        markDeleted(source);
        gone.push_back(row);
    }
    removeViewRows(gone);
    if (failedRow < 0)
        return true;
    // Rows removed above the failed one moved it up.
    return fail(failedRow - int(gone.size()), failure);
}

} // namespace grid
