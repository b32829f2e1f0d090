/*
 * Keeps the parameter rows shown in the edit grid alongside a parallel vector of record numbers,
 * one per row, so that recNos_[i] goes with rows_[i]. setRows, addRow, removeRowAt and collect
 * change both vectors inside the matching Qt reset, insert or remove notifications. moveRow lets
 * MoveParam reorder the rows and then permutes the record numbers by the index map it returns.
 * Record numbers come from nextRecNo_, which only grows until setRows restarts it at 1, so no
 * number is reused between loads. unposted_ marks an edit stored through setData and not yet
 * posted.
 */
#include "reports/param_table_model.h"

namespace reports {

// Sorting comes before numbering, so record numbers follow Order. For example, rows with Order 3,
// 1, 2 are sorted to Order 1, 2, 3 and numbered 1, 2, 3 in that sequence; a fresh load also has no
// pending edit.
void ParamTableModel::setRows(ParamRows rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    SortParams(rows_);
    recNos_.clear();
    nextRecNo_ = 1;
    for (size_t i = 0; i < rows_.size(); ++i)
        recNos_.push_back(nextRecNo_++);
    unposted_ = false;
    endResetModel();
}

int ParamTableModel::addRow()
{
    // The new row's Order is the new row count. With 4 rows it lands at index 4 with Order 5 and
    // takes the next record number; its other fields keep their defaults.
    const int row = int(rows_.size());
    beginInsertRows({}, row, row);
    ReportParam param;
    param.order = row + 1;
    param.type = QLatin1String(kTextType);
    rows_.push_back(std::move(param));
    recNos_.push_back(nextRecNo_++);
    endInsertRows();
    return row;
}

void ParamTableModel::removeRowAt(int row)
{
    // A row index outside the grid is ignored without notice.
    if (row < 0 || row >= int(rows_.size()))
        return;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    recNos_.erase(recNos_.begin() + row);
    unposted_ = false;
    endRemoveRows();
}

// from[i] is the old index of the row now at i. For example, from = {1, 0, 2} turns record numbers
// {a, b, c} into {b, a, c}. Every entry must be a valid old index, because recNos_ is indexed
// unchecked.
void ParamTableModel::reorder(const std::vector<size_t>& from)
{
    std::vector<int> recNos;
    recNos.reserve(from.size());
    for (size_t i : from)
        recNos.push_back(recNos_[i]);
    recNos_ = std::move(recNos);
}

int ParamTableModel::moveRow(int row, int step)
{
    // The layout signals bracket the call even when nothing moves. The record numbers are permuted
    // only when MoveParam reports a new place.
    emit layoutAboutToBeChanged();
    std::vector<size_t> from;
    const int moved = MoveParam(rows_, row, step, &from);
    if (moved >= 0)
        reorder(from);
    emit layoutChanged();
    return moved;
}

int ParamTableModel::collect(const QString& sql, const QString& begin, const QString& end)
{
    // Works on a copy, so the model stays untouched when no names are added. The new rows are
    // taken as appended: with 5 rows and 2 new names, rows 5 and 6 are announced and get the next
    // two record numbers.
    ParamRows rows = rows_;
    const int added = CollectParams(sql, begin, end, rows);
    if (added == 0)
        return 0;
    const int first = int(rows_.size());
    beginInsertRows({}, first, first + added - 1);
    rows_ = std::move(rows);
    for (int i = 0; i < added; ++i)
        recNos_.push_back(nextRecNo_++);
    endInsertRows();
    return added;
}

int ParamTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int ParamTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ParamTableModel::data(const QModelIndex& index, int role) const
{
    // Only the display and edit roles answer. RecNo comes from the parallel vector and the other
    // columns come from the parameter itself.
    if (!index.isValid() || index.row() >= int(rows_.size()) ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const ReportParam& param = rows_[size_t(index.row())];
    switch (index.column()) {
    case RecNo:
        return recNos_[size_t(index.row())];
    case Name:
        return param.name;
    case Type:
        return param.type;
    case DefaultValue:
        return param.defaultValue;
    case InputText:
        return param.inputText;
    default:
        return {};
    }
}

QVariant ParamTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case RecNo:
        return QStringLiteral("RecNo");
    case Name:
        return QStringLiteral("Name");
    case Type:
        return QStringLiteral("Type");
    case DefaultValue:
        return QStringLiteral("Default value");
    case InputText:
        return QStringLiteral("Input text");
    default:
        return {};
    }
}

Qt::ItemFlags ParamTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // RecNo is never editable, and no cell is editable while edit mode is off.
    if (editable_ && index.isValid() && index.column() != RecNo)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool ParamTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Refused outside edit mode, for other roles, for rows past the end and for the RecNo column.
    // Any accepted value is stored as its string form, and the pending flag stays set until
    // post(), a removal or a reload clears it.
    if (!editable_ || role != Qt::EditRole || !index.isValid() || index.row() >= int(rows_.size()))
        return false;
    ReportParam& param = rows_[size_t(index.row())];
    QString* field = nullptr;
    switch (index.column()) {
    case Name:
        field = &param.name;
        break;
    case Type:
        field = &param.type;
        break;
    case DefaultValue:
        field = &param.defaultValue;
        break;
    case InputText:
        field = &param.inputText;
        break;
    default:
        return false;
    }
    *field = value.toString();
    unposted_ = true;
    emit dataChanged(index, index);
    return true;
}

} // namespace reports
