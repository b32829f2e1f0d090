/*
 * ResultModel shows a db::ResultSet as a table and keeps local layers over it. written_ holds
 * values already written, pending_ holds edits not written yet, added_ holds rows placed after the
 * stored ones, and deleted_ flags removed rows. overlay picks the layer that holds a row's values,
 * and cellIsNull and cellRaw read through it. order_ maps view rows to source rows. rebuild
 * recomputes order_ from deletions, filters and the sort, and setResult clears every layer, filter
 * and sort. A fetch runs beginFetch, then appendRows for each block, then endFetch. While
 * fetching_ is set, sort and setFilters do nothing, so view rows equal stored rows.
 */
#include "grid/result_model.h"

#include "grid/row_sort.h"
#include "ui/busy_cursor.h"

#include <QColor>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <climits>

namespace grid {

namespace {

// Results at least this long show the busy cursor while the view takes them
// or while they are sorted or filtered.
constexpr qsizetype BusyRows = 20000;

} // namespace

qsizetype RowOrder::find(qsizetype source) const
{
    // In identity form, view row i is source row i for count_ rows and no vector is kept.
    // Otherwise the source row is searched for linearly.
    if (identity_)
        return source >= 0 && size_t(source) < count_ ? source : -1;
    const auto it = std::find(rows_.begin(), rows_.end(), source);
    return it == rows_.end() ? -1 : qsizetype(it - rows_.begin());
}

std::vector<qsizetype>& RowOrder::rows()
{
    // Before the vector is handed out for change, the identity form is written out: a count of 3
    // becomes {0, 1, 2}.
    if (identity_) {
        rows_.resize(count_);
        for (size_t i = 0; i < count_; ++i)
            rows_[i] = qsizetype(i);
        identity_ = false;
    }
    return rows_;
}

void RowOrder::sortStored()
{
    if (identity_)
        return;
    // Sorting restores stored order. If every entry then equals its index, no row was left out,
    // and the order falls back to holding just the count. For example, {2, 0, 1} becomes a count
    // of 3, while {3, 0} stays as the vector {0, 3}.
    std::sort(rows_.begin(), rows_.end());
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i] != qsizetype(i))
            return;
    }
    const size_t count = rows_.size();
    clear();
    count_ = count;
}

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {}

ResultModel::~ResultModel() = default;

void ResultModel::setResult(db::ResultSet rows)
{
    // Every edit, added row, deletion, filter and sort is cleared so that no per-row state refers
    // to the old rows.
    ui::BusyCursor busy(rows.rowCount() >= BusyRows);
    beginResetModel();
    result_ = std::move(rows);
    written_.clear();
    pending_.clear();
    added_.clear();
    addedWritten_.clear();
    addedGiven_.clear();
    deleted_.clear();
    deletedCount_ = 0;
    lastError_.clear();
    filters_.clear();
    sortColumn_ = -1;
    sortOrder_ = Qt::AscendingOrder;
    rebuild();
    endResetModel();
    notifyCounts();
}

void ResultModel::clear()
{
    setResult(db::ResultSet());
}

void ResultModel::beginFetch(db::ResultSet first)
{
    // A result being fetched is never editable. fetchingChanged is emitted only when the state
    // turns on.
    setEditable(false);
    setResult(std::move(first));
    if (!fetching_) {
        fetching_ = true;
        emit fetchingChanged(true);
    }
}

void ResultModel::appendRows(db::ResultSet&& block)
{
    const qsizetype count = block.rowCount();
    const qsizetype first = storedRows();
    // Rows past what a view can address are kept but not shown.
    const qsizetype shown = std::min<qsizetype>(count, INT_MAX - first);
    if (count == 0)
        return;
    if (shown > 0)
        beginInsertRows({}, int(first), int(first + shown - 1));
    // While fetching there is no filter, sort, edit or added row: view rows
    // are the stored rows.
    result_.append(std::move(block));
    for (qsizetype source = first; source < first + count; ++source)
        order_.push_back(source);
    if (shown > 0)
        endInsertRows();
    notifyCounts();
}

void ResultModel::endFetch(const QStringList& primaryKey)
{
    // The primary key columns are stored on the result.
    result_.setPrimaryKeyColumns(primaryKey);
    if (fetching_) {
        fetching_ = false;
        emit fetchingChanged(false);
    }
}

int ResultModel::keyColumn() const
{
    // An empty keyField_ means there is no key column.
    return keyField_.isEmpty() ? -1 : result_.fieldIndex(keyField_);
}

int ResultModel::findKey(const QString& text) const
{
    const int column = keyColumn();
    if (column < 0)
        return -1;
    // The match is an exact comparison of the UTF-8 bytes. NULL cells never match, and only rows
    // the current filter shows are searched.
    const QByteArray wanted = text.toUtf8();
    for (size_t row = 0; row < order_.size(); ++row) {
        if (!cellIsNull(order_[row], column) && cellRaw(order_[row], column) == QByteArrayView(wanted))
            return int(row);
    }
    return -1;
}

int ResultModel::findPrefix(int column, const QString& prefix, int from) const
{
    if (column < 0 || column >= result_.fieldCount())
        return -1;
    const ColumnKind kind = columnKind(result_.field(column));
    const QByteArray wanted = prefix.toUtf8();
    for (size_t row = size_t(std::max(from, 0)); row < order_.size(); ++row) {
        const qsizetype source = order_[row];
        if (cellIsNull(source, column))
            continue;
        // Text and number cells are compared on their stored bytes with startsWithNoCase. Binary
        // and bit cells are compared on their shown text, such as the BLOB placeholder or the
        // bits' number.
        const bool found = kind == ColumnKind::Text || kind == ColumnKind::Number
                               ? startsWithNoCase(cellRaw(source, column), wanted)
                               : displayText(source, column).startsWith(prefix, Qt::CaseInsensitive);
        if (found)
            return int(row);
    }
    return -1;
}

qsizetype ResultModel::sourceRow(int row) const
{
    return row >= 0 && size_t(row) < order_.size() ? order_[size_t(row)] : -1;
}

int ResultModel::viewRow(qsizetype source) const
{
    return int(order_.find(source));
}

const db::RowValues* ResultModel::overlay(qsizetype source) const
{
    // The layers are checked in this order: an unwritten edit, then an added row, then an already
    // written row. So a pending edit hides the other two. The returned pointer points into the
    // containers and is valid only until they change.
    if (!pending_.empty()) {
        if (auto it = pending_.find(source); it != pending_.end())
            return &it->second;
    }
    if (isAdded(source))
        return &added_[size_t(source - storedRows())];
    if (!written_.empty()) {
        if (auto it = written_.find(source); it != written_.end())
            return &it->second;
    }
    return nullptr;
}

bool ResultModel::cellIsNull(qsizetype source, int column) const
{
    // The column is not checked here; callers check it against fieldCount.
    if (const db::RowValues* values = overlay(source))
        return !(*values)[size_t(column)].has_value();
    return result_.isNull(source, column);
}

QByteArrayView ResultModel::cellRaw(qsizetype source, int column) const
{
    if (const db::RowValues* values = overlay(source)) {
        const auto& cell = (*values)[size_t(column)];
        return cell ? QByteArrayView(*cell) : QByteArrayView();
    }
    return result_.raw(source, column);
}

bool ResultModel::isDeleted(qsizetype source) const
{
    // An empty deleted_ means nothing was deleted. Otherwise it holds one flag per source row.
    return !deleted_.empty() && deleted_[size_t(source)];
}

QString ResultModel::binaryPlaceholder(qsizetype size)
{
    return QStringLiteral("(BLOB %1 bytes)").arg(size);
}

bool ResultModel::isBinaryColumn(int column) const
{
    return column >= 0 && column < result_.fieldCount() &&
           columnKind(result_.field(column)) == ColumnKind::Binary;
}

QString ResultModel::displayText(qsizetype source, int column) const
{
    // NULL shows as an empty string. IsNullRole is what tells it apart from an empty text.
    if (cellIsNull(source, column))
        return {};
    const QByteArrayView raw = cellRaw(source, column);
    switch (columnKind(result_.field(column))) {
    case ColumnKind::Binary:
        // Binary values show only their size, for example "(BLOB 16 bytes)".
        return binaryPlaceholder(raw.size());
    case ColumnKind::Bits:
        return QString::number(bitsValue(raw));
    case ColumnKind::Number:
    case ColumnKind::Text:
        break;
    }
    return QString::fromUtf8(raw);
}

QString ResultModel::cellText(int row, int column) const
{
    const qsizetype source = sourceRow(row);
    // A view row or column out of range gives an empty text, not an error.
    if (source < 0 || column < 0 || column >= result_.fieldCount())
        return {};
    return displayText(source, column);
}

bool ResultModel::isNull(int row, int column) const
{
    const qsizetype source = sourceRow(row);
    return source >= 0 && column >= 0 && column < result_.fieldCount() && cellIsNull(source, column);
}

std::optional<QByteArray> ResultModel::cellValue(int row, int column) const
{
    const qsizetype source = sourceRow(row);
    if (source < 0 || column < 0 || column >= result_.fieldCount() || cellIsNull(source, column))
        return std::nullopt;
    return cellRaw(source, column).toByteArray();
}

db::RowValues ResultModel::committedValues(qsizetype source) const
{
    // Pending edits are skipped here. The result is the row as last written or added, else a copy
    // of the fetched values, with nullopt for NULL.
    if (auto it = written_.find(source); it != written_.end())
        return it->second;
    if (isAdded(source))
        return added_[size_t(source - storedRows())];
    db::RowValues values(size_t(result_.fieldCount()));
    for (int c = 0; c < result_.fieldCount(); ++c) {
        if (!result_.isNull(source, c))
            values[size_t(c)] = result_.bytes(source, c);
    }
    return values;
}

db::RowValues ResultModel::rowValues(int row) const
{
    const qsizetype source = sourceRow(row);
    if (source < 0)
        return {};
    // Unlike committedValues, this one includes a pending edit.
    if (const db::RowValues* values = overlay(source))
        return *values;
    return committedValues(source);
}

int ResultModel::rowCount(const QModelIndex& parent) const
{
    // The count is capped at INT_MAX, because appendRows keeps rows past that limit.
    return parent.isValid() ? 0 : int(std::min<size_t>(order_.size(), INT_MAX));
}

int ResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : result_.fieldCount();
}

QVariant ResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= order_.size() || index.column() >= result_.fieldCount())
        return {};
    const qsizetype source = order_[size_t(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: {
        QString text = displayText(source, column);
        // Long texts are cut to MaxDisplayChars and end in a horizontal ellipsis. EditRole and
        // RawRole keep the full value.
        if (text.size() > MaxDisplayChars) {
            text.truncate(MaxDisplayChars);
            text += QChar(0x2026);
        }
        return text;
    }
    case Qt::EditRole:
        // For editing, NULL becomes an empty string and a binary cell gives its bytes.
        if (cellIsNull(source, column))
            return QString();
        if (isBinaryColumn(column))
            return cellRaw(source, column).toByteArray();
        return displayText(source, column);
    case Qt::TextAlignmentRole: {
        const ColumnKind kind = columnKind(result_.field(column));
        if (kind == ColumnKind::Number || kind == ColumnKind::Bits)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    }
    case Qt::ForegroundRole:
        if (rowTextColor_) {
            // The row colour rule gets the view row. An invalid colour leaves the view's default
            // text colour.
            if (const QColor color = rowTextColor_(*this, index.row()); color.isValid())
                return color;
        }
        return {};
    case Qt::BackgroundRole:
        if (!pending_.empty() && pending_.count(source) != 0)
            return QColor(0xFF, 0xF6, 0xC8);
        return {};
    case IsNullRole:
        return cellIsNull(source, column);
    case RawRole:
        if (cellIsNull(source, column))
            return {};
        return cellRaw(source, column).toByteArray();
    case PendingRole:
        return !pending_.empty() && pending_.count(source) != 0;
    default:
        return {};
    }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // Row numbers are 1-based. A row with an unwritten edit is marked: view row 4 shows "* 5".
        if (role != Qt::DisplayRole || section < 0 || size_t(section) >= order_.size())
            return {};
        const bool pending = !pending_.empty() && pending_.count(order_[size_t(section)]) != 0;
        return pending ? QStringLiteral("* %1").arg(section + 1) : QString::number(section + 1);
    }
    if (section < 0 || section >= result_.fieldCount())
        return {};
    const QString& name = result_.field(section).name;
    switch (role) {
    case Qt::DisplayRole:
        return name;
    case Qt::ToolTipRole:
        if (const auto f = filter(name)) {
            // The tooltip is the name and the operator's caption, then the value if the operator
            // takes one. If it takes two, " and " and the second value follow.
            QString text = name + QLatin1Char(' ') + filterOpCaption(f->op);
            if (filterOpValueCount(f->op) >= 1)
                text += QLatin1Char(' ') + f->value;
            if (filterOpValueCount(f->op) == 2)
                text += tr(" and ") + f->value2;
            return tr("Filtered: %1").arg(text);
        }
        return name;
    case Qt::ForegroundRole:
        if (filter(name))
            return QColor(0x00, 0x33, 0x99);
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Binary columns are never editable through the view. Only NULL can be set in them, through
    // setNull.
    if (editable_ && !isBinaryColumn(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

void ResultModel::rebuild()
{
    struct Condition
    {
        int column;
        CellMatcher matcher;
    };
    std::vector<Condition> conditions;
    for (const ColumnFilter& f : filters_) {
        const int column = result_.fieldIndex(f.column);
        // Filters on columns the result lacks are skipped.
        if (column >= 0)
            conditions.push_back({column, CellMatcher(f, columnKind(result_.field(column)))});
    }

    const qsizetype count = sourceCount();
    order_.clear();
    order_.reserve(size_t(count - deletedCount_));
    for (qsizetype source = 0; source < count; ++source) {
        if (isDeleted(source))
            continue;
        // A row with an edit not written yet stays in sight whatever the filter says.
        const bool pinned = !pending_.empty() && pending_.count(source) != 0;
        const bool match =
            pinned || std::all_of(conditions.begin(), conditions.end(), [&](const Condition& c) {
                const bool null = cellIsNull(source, c.column);
                return c.matcher.matches(null, null ? QByteArrayView() : cellRaw(source, c.column));
            });
        if (match)
            order_.push_back(source);
    }
    if (sortColumn_ >= 0)
        sortRows(order_.rows());
}

void ResultModel::sortRows(std::vector<qsizetype>& rows) const
{
    const int column = sortColumn_;
    // Each cell is read once into cells before sorting. The byte views must stay valid until
    // sortRowsByCells returns.
    std::vector<SortCell> cells(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        cells[i].isNull = cellIsNull(rows[i], column);
        if (!cells[i].isNull)
            cells[i].bytes = cellRaw(rows[i], column);
    }
    sortRowsByCells(rows, columnKind(result_.field(column)), cells, sortOrder_ == Qt::DescendingOrder);
}

void ResultModel::sort(int column, Qt::SortOrder order)
{
    if (fetching_)
        return;
    ui::BusyCursor busy(qsizetype(order_.size()) >= BusyRows);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Each persistent index's source row is recorded before the order changes. The position table
    // then maps it to its new view row. A row no longer present gets an invalid index.
    const QModelIndexList before = persistentIndexList();
    std::vector<qsizetype> sources;
    sources.reserve(size_t(before.size()));
    for (const QModelIndex& i : before)
        sources.push_back(sourceRow(i.row()));

    // A column out of range means no sort, and sortStored restores the stored order.
    sortColumn_ = column >= 0 && column < result_.fieldCount() ? column : -1;
    sortOrder_ = order;
    if (sortColumn_ >= 0) {
        sortRows(order_.rows());
    } else {
        order_.sortStored();
    }

    if (!before.isEmpty()) {
        std::vector<int> position(size_t(sourceCount()), -1);
        for (size_t row = 0; row < order_.size(); ++row)
            position[size_t(order_[row])] = int(row);
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            const qsizetype source = sources[size_t(i)];
            const int row = source >= 0 ? position[size_t(source)] : -1;
            after << (row >= 0 ? index(row, before[i].column()) : QModelIndex());
        }
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ResultModel::setFilters(const std::vector<ColumnFilter>& filters)
{
    if (fetching_)
        return;
    ui::BusyCursor busy(sourceCount() >= BusyRows);
    beginResetModel();
    filters_.clear();
    for (ColumnFilter f : filters) {
        const int column = result_.fieldIndex(f.column);
        if (column < 0)
            continue;
        // The stored name is the result's spelling of the column. A later filter on the same
        // column replaces an earlier one.
        f.column = result_.field(column).name;
        std::erase_if(filters_, [&](const ColumnFilter& old) { return old.column == f.column; });
        filters_.push_back(std::move(f));
    }
    rebuild();
    endResetModel();
    // Header tooltips and colours depend on filters, so every column header is refreshed.
    if (result_.fieldCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, result_.fieldCount() - 1);
    notifyCounts();
}

void ResultModel::setFilter(const ColumnFilter& filter)
{
    std::vector<ColumnFilter> filters = filters_;
    // Adding the filter last lets setFilters replace any earlier filter on that column.
    filters.push_back(filter);
    setFilters(filters);
}

void ResultModel::removeFilter(const QString& column)
{
    std::vector<ColumnFilter> filters = filters_;
    // The column name is matched ignoring case. If nothing was removed, the model is not reset.
    std::erase_if(filters,
                  [&](const ColumnFilter& f) { return f.column.compare(column, Qt::CaseInsensitive) == 0; });
    if (filters.size() != filters_.size())
        setFilters(filters);
}

void ResultModel::clearFilters()
{
    if (!filters_.empty())
        setFilters({});
}

std::optional<ColumnFilter> ResultModel::filter(const QString& column) const
{
    for (const ColumnFilter& f : filters_) {
        if (f.column.compare(column, Qt::CaseInsensitive) == 0)
            return f;
    }
    return std::nullopt;
}

qsizetype ResultModel::totalRowCount() const
{
    // This counts every row not deleted, including rows the filters hide.
    return sourceCount() - deletedCount_;
}

QByteArray ResultModel::filterData() const
{
    return writeFilters(filters_);
}

int ResultModel::setFilterData(const QByteArray& data)
{
    const std::optional<std::vector<ColumnFilter>> filters = readFilters(data);
    if (!filters)
        return -1;
    setFilters(*filters);
    // -1 means the data could not be read. Otherwise the result is the number of filters kept
    // after unknown columns were dropped.
    return int(filters_.size());
}

bool ResultModel::saveFilter(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(filterData());
    // QSaveFile replaces the target only on a successful commit, so a failed save leaves an
    // existing file as it was.
    return file.commit();
}

int ResultModel::loadFilter(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return setFilterData(file.readAll());
}

void ResultModel::notifyCounts()
{
    emit rowCountChanged(filteredRowCount(), totalRowCount());
}

void ResultModel::setRowTextColor(RowTextColor rule)
{
    rowTextColor_ = std::move(rule);
    // Every cell's text colour may change with the new rule, so the whole table is reported as
    // changed for ForegroundRole.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
}

} // namespace grid
