/*
 * Builds a dialog for one column's filter: a combo box of operators, each item carrying its
 * FilterOp as int data, followed by one or two line edits. The number of value fields shown
 * follows filterOpValueCount() for the chosen operator, and filter() reads back only that many
 * values. An existing filter is loaded through setOp() and setValues(). accept() closes the dialog
 * only when an ordered comparison on a numeric column has values that parseNumber() accepts.
 */
#include "grid/filter_dialog.h"

#include "ui/prompter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace grid {

FilterDialog::FilterDialog(const QString& column, bool numeric, const std::optional<ColumnFilter>& current,
                           QWidget* parent)
    : QDialog(parent), column_(column), numeric_(numeric), op_(new QComboBox(this)),
      value_(new QLineEdit(this)), andLabel_(new QLabel(tr("and"), this)), value2_(new QLineEdit(this))
{
    setWindowTitle(tr("Filter"));
    op_->setObjectName(QStringLiteral("op"));
    value_->setObjectName(QStringLiteral("value"));
    value2_->setObjectName(QStringLiteral("value2"));
    // setOp() looks up this int data and filter() reads it back.
    for (FilterOp op : filterOps())
        op_->addItem(filterOpCaption(op), int(op));

    auto* row = new QHBoxLayout;
    row->addWidget(op_);
    row->addWidget(value_, 1);
    row->addWidget(andLabel_);
    row->addWidget(value2_, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &FilterDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FilterDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Show the rows whose %1 is").arg(column), this));
    layout->addLayout(row);
    layout->addWidget(buttons);

    connect(op_, &QComboBox::currentIndexChanged, this, &FilterDialog::updateValueFields);
    if (current) {
        setOp(current->op);
        setValues(current->value, current->value2);
    } else {
        setOp(FilterOp::Equals);
    }
    // Called directly because setOp() fires no currentIndexChanged when the chosen item is already
    // current, as the first item is right after the combo is filled.
    updateValueFields();
}

void FilterDialog::setOp(FilterOp op)
{
    // An operator missing from the combo gives index -1, which leaves no item selected.
    op_->setCurrentIndex(op_->findData(int(op)));
}

void FilterDialog::setValues(const QString& value, const QString& value2)
{
    value_->setText(value);
    value2_->setText(value2);
}

// Values the operator doesn't use keep ColumnFilter's defaults, so text left in a hidden field
// never reaches the filter.
ColumnFilter FilterDialog::filter() const
{
    ColumnFilter f;
    f.column = column_;
    f.op = FilterOp(op_->currentData().toInt());
    const int values = filterOpValueCount(f.op);
    if (values >= 1)
        f.value = value_->text();
    if (values == 2)
        f.value2 = value2_->text();
    return f;
}

void FilterDialog::updateValueFields()
{
    const int values = filterOpValueCount(FilterOp(op_->currentData().toInt()));
    value_->setVisible(values >= 1);
    andLabel_->setVisible(values == 2);
    value2_->setVisible(values == 2);
}

void FilterDialog::accept()
{
    const ColumnFilter f = filter();
    const bool ordered = f.op == FilterOp::Less || f.op == FilterOp::Greater || f.op == FilterOp::Between;
    // Only Less, Greater and Between on a numeric column are checked. The second value is parsed
    // only for Between, and only after the first one passed. On failure the warning is shown and
    // the dialog stays open.
    if (numeric_ && ordered) {
        bool ok = true;
        parseNumber(f.value.trimmed().toUtf8(), &ok);
        if (ok && f.op == FilterOp::Between)
            parseNumber(f.value2.trimmed().toUtf8(), &ok);
        if (!ok) {
            ui::prompter().warning(tr("%1 holds numbers: enter a number to compare with.").arg(column_));
            return;
        }
    }
    QDialog::accept();
}

} // namespace grid
