#pragma once

#include "reports/report_params.h"

#include <QAbstractTableModel>

#include <vector>

namespace reports {

// The edit window's parameter grid: one row per parameter row, in Order,
// with the columns "Name", "Type", "Default value" and "Input text" after a
// hidden record number that stays with its row. Read-only until edit mode is
// on. Add, Remove, Up and Down change the rows here only; the ".param" file
// changes when the window saves them.
class ParamTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        RecNo,
        Name,
        Type,
        DefaultValue,
        InputText,
        ColumnCount
    };

    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the rows (sorted by Order).
    void setRows(ParamRows rows);
    const ParamRows& rows() const { return rows_; }

    void setEditable(bool editable) { editable_ = editable; }
    bool isEditable() const { return editable_; }
    // A row was changed in edit mode and not yet left (posted).
    bool hasUnpostedEdit() const { return unposted_; }
    void post() { unposted_ = false; }

    // Appends an empty "Text" row with Order = row count; returns its row.
    int addRow();
    void removeRowAt(int row);
    // Up (-1) or Down (+1) by Order; returns the row's new place, -1 when
    // nothing moved.
    int moveRow(int row, int step);
    // Adds the marked names of `sql`; returns how many rows came.
    int collect(const QString& sql, const QString& begin, const QString& end);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    // After a change of Order: sorted again, record numbers with their rows.
    void reorder(const std::vector<size_t>& from);

    ParamRows rows_;
    std::vector<int> recNos_;
    int nextRecNo_ = 1;
    bool editable_ = false;
    bool unposted_ = false;
};

} // namespace reports
