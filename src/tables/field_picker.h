#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <vector>

class QTableView;

namespace db {
class Connection;
}

namespace tree {
class TDatabaseNode;
class TTableNode;
} // namespace tree

namespace tables {

// One column of a table as "describe" lists it.
struct TableField
{
    QString name;
    QString type;

    bool operator==(const TableField&) const = default;
};

// The columns of `database`.`table`, in order: the first two fields of
// "describe". A statement that fails reads as no columns.
std::vector<TableField> describeTable(db::Connection& connection, const QString& database,
                                      const QString& table);

// The picker's rows: number (from 1), "Field", "Type" and the "Key" check.
// Nothing in it is editable; toggleKey() is the only change besides setFields().
class FieldPickerModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        NumberColumn,
        FieldColumn,
        TypeColumn,
        KeyColumn,
        ColumnCount
    };

    using QAbstractTableModel::QAbstractTableModel;

    // Replaces every row; all "Key" cells start false.
    void setFields(std::vector<TableField> fields);
    const std::vector<TableField>& fields() const { return fields_; }

    bool isKey(int row) const;
    // Sets a "Key" cell that is false and clears one that is true.
    void toggleKey(int row);
    // The "Field" value of every row whose "Key" is set, in row order.
    QStringList keyFields() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<TableField> fields_;
    std::vector<bool> keys_;
};

// The field picker: a table's columns with a "Key" check on each, for the
// structure window to ask which columns a new key spans. The caller extends
// the caption, shows it modally and on "Ok" reads keyFields().
class TfrmFields : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmFields(QWidget* parent = nullptr);

    // Fills the grid from "describe" on the database node's connection.
    void LoadFields(const tree::TDatabaseNode& database, const tree::TTableNode& table);

    QTableView* grid() const { return grid_; }
    FieldPickerModel* model() const { return model_; }
    QStringList keyFields() const { return model_->keyFields(); }

    // A click on a cell: toggles it when it is a "Key" cell; the grid does
    // nothing else with any click.
    void cxGridCellClick(const QModelIndex& index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The columns keep their proportions and fill the grid's width.
    void fitColumns();

    FieldPickerModel* model_;
    QTableView* grid_;
    int clickedRow_ = -1;
    int clickedColumn_ = -1;
};

} // namespace tables
