#pragma once

#include "grid/column_filter.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace grid {

// Asks for one column's filter condition: an operator and one or two values.
class FilterDialog : public QDialog
{
    Q_OBJECT
public:
    // `numeric`: the column holds numbers, so <, > and between want numbers.
    FilterDialog(const QString& column, bool numeric, const std::optional<ColumnFilter>& current,
                 QWidget* parent = nullptr);

    ColumnFilter filter() const;

    void setOp(FilterOp op);
    void setValues(const QString& value, const QString& value2 = {});

    void accept() override;

private:
    void updateValueFields();

    QString column_;
    bool numeric_;
    QComboBox* op_;
    QLineEdit* value_;
    QLabel* andLabel_;
    QLineEdit* value2_;
};

} // namespace grid
