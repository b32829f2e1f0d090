/*
 * Reads a table's columns with "describe" and shows them in a four-column grid where a click on a
 * "Key" cell flips its check. LoadFields passes describeTable's result to
 * FieldPickerModel::setFields. The model keeps one bool per field in keys_, index-parallel to
 * fields_, and keyFields() reads both back. The view has editing, selection and focus turned off,
 * so cxGridCellClick is the only path that changes a check. fitColumns rescales the design widths
 * whenever the grid's viewport resizes.
 */
#include "tables/field_picker.h"

#include "db/connection.h"
#include "db/quoting.h"
#include "tree/node_objects.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <array>

namespace tables {

namespace {

// The design widths of the four columns; they scale to the grid's width.
constexpr std::array<int, FieldPickerModel::ColumnCount> kColumnWidths{25, 80, 100, 40};

} // namespace

std::vector<TableField> describeTable(db::Connection& connection, const QString& database,
                                      const QString& table)
{
    const db::ResultSet rows =
        connection.query(QStringLiteral("describe ") + db::qualifiedName(database, table));
    std::vector<TableField> fields;
    // With fewer than two result columns no name and type can be taken from a row, so no fields
    // are returned.
    if (rows.fieldCount() < 2)
        return fields;
    fields.reserve(size_t(rows.rowCount()));
    for (qsizetype r = 0; r < rows.rowCount(); ++r)
        fields.push_back({rows.text(r, 0), rows.text(r, 1)});
    return fields;
}

// --- FieldPickerModel ---

void FieldPickerModel::setFields(std::vector<TableField> fields)
{
    beginResetModel();
    fields_ = std::move(fields);
    // keys_ is resized inside the reset so it always has one entry per field; isKey, toggleKey and
    // keyFields all index it by row.
    keys_.assign(fields_.size(), false);
    endResetModel();
}

bool FieldPickerModel::isKey(int row) const
{
    // Rows out of range, negative ones included, read as not a key instead of indexing past keys_.
    return row >= 0 && size_t(row) < keys_.size() && keys_[size_t(row)];
}

void FieldPickerModel::toggleKey(int row)
{
    if (row < 0 || size_t(row) >= keys_.size())
        return;
    keys_[size_t(row)] = !keys_[size_t(row)];
    const QModelIndex cell = index(row, KeyColumn);
    // Only that cell's check state is announced, so the view repaints the one Key cell without a
    // model reset.
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
}

QStringList FieldPickerModel::keyFields() const
{
    QStringList names;
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (keys_[i])
            names << fields_[i].name;
    }
    return names;
}

int FieldPickerModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(fields_.size());
}

int FieldPickerModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FieldPickerModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= fields_.size())
        return {};
    const size_t row = size_t(index.row());
    switch (index.column()) {
    case NumberColumn:
        if (role == Qt::DisplayRole)
            return index.row() + 1;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case FieldColumn:
        if (role == Qt::DisplayRole)
            return fields_[row].name;
        break;
    case TypeColumn:
        if (role == Qt::DisplayRole)
            return fields_[row].type;
        break;
    case KeyColumn:
        if (role == Qt::CheckStateRole)
            return keys_[row] ? Qt::Checked : Qt::Unchecked;
        break;
    default:
        break;
    }
    return {};
}

QVariant FieldPickerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display fall back to the base class; the number
    // column's caption is empty.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NumberColumn:
        return QString();
    case FieldColumn:
        return QStringLiteral("Field");
    case TypeColumn:
        return QStringLiteral("Type");
    case KeyColumn:
        return QStringLiteral("Key");
    default:
        return {};
    }
}

Qt::ItemFlags FieldPickerModel::flags(const QModelIndex& index) const
{
    // Shown, never edited or checked by the view itself: the picker toggles "Key".
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// --- TfrmFields ---

TfrmFields::TfrmFields(QWidget* parent)
    : QDialog(parent), model_(new FieldPickerModel(this)), grid_(new QTableView(this))
{
    setWindowTitle(QStringLiteral("Fields"));
    setModal(true);
    resize(255, 482);

    grid_->setObjectName(QStringLiteral("cxGrid"));
    grid_->setModel(model_);
    grid_->setSortingEnabled(false);
    // With no edit triggers and no selection, a click does nothing in the view itself; the clicked
    // signal connected below is the only response.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setFocusPolicy(Qt::NoFocus);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionsClickable(false);
    grid_->horizontalHeader()->setSectionsMovable(false);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->horizontalHeader()->setMinimumSectionSize(1);
    grid_->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: #A6CAF0; "
                       "border: 1px solid #7F9DB9; padding: 2px; }"));
    // The filter watches the viewport's own resize events, so the columns refit whenever the
    // grid's usable width changes.
    grid_->viewport()->installEventFilter(this);
    connect(grid_, &QTableView::clicked, this, &TfrmFields::cxGridCellClick);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Ok"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addWidget(buttons);
    // Fits once with the viewport's initial width; later widths come through eventFilter.
    fitColumns();
}

void TfrmFields::LoadFields(const tree::TDatabaseNode& database, const tree::TTableNode& table)
{
    model_->setFields(describeTable(*database.Database(), database.Name, table.Name));
}

void TfrmFields::cxGridCellClick(const QModelIndex& index)
{
    // The clicked cell is recorded whatever its column; only a click in the Key column changes the
    // model.
    clickedRow_ = index.row();
    clickedColumn_ = index.column();
    if (clickedColumn_ == FieldPickerModel::KeyColumn)
        model_->toggleKey(clickedRow_);
}

bool TfrmFields::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grid_->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    // The event is always passed on, so the viewport still handles its resize.
    return QDialog::eventFilter(watched, event);
}

void TfrmFields::fitColumns()
{
    const int available = grid_->viewport()->width();
    int total = 0;
    for (int w : kColumnWidths)
        total += w;
    int used = 0;
    for (int c = 0; c < FieldPickerModel::ColumnCount; ++c) {
        const bool last = c == FieldPickerModel::ColumnCount - 1;
        // The design widths sum to 245. For a viewport 200 wide: 200*25/245 = 20, 200*80/245 = 65,
        // 200*100/245 = 81, and the last column takes 200 - 166 = 34, so integer truncation never
        // leaves a gap at the right edge.
        const int width = last ? available - used : available * kColumnWidths[size_t(c)] / total;
        // qMax keeps each column at least 1 wide, but used adds the unclamped width so the last
        // column still takes the exact remainder.
        grid_->setColumnWidth(c, qMax(width, 1));
        used += width;
    }
}

} // namespace tables
