#pragma once

#include "grid/cell_compare.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace grid {

// One column's filter condition. Text conditions ignore ASCII case (as the
// server's default collations do); on numeric columns the value is compared
// as a number, on every other column as bytes, so ISO dates and times compare
// in date order. A NULL cell matches only IsNull, as in SQL.
enum class FilterOp
{
    Equals,
    NotEquals,
    Contains,
    BeginsWith,
    IsNull,
    IsNotNull,
    Less,
    Greater,
    Between, // value <= cell <= value2
};

struct ColumnFilter
{
    ColumnFilter() = default;
    ColumnFilter(QString column, FilterOp op, QString value = {}, QString value2 = {})
        : column(std::move(column)), op(op), value(std::move(value)), value2(std::move(value2))
    {}

    QString column; // the field's name
    FilterOp op = FilterOp::Equals;
    QString value;
    QString value2; // the upper bound of Between

    bool operator==(const ColumnFilter&) const = default;
};

// Every operator, in the order a menu lists them.
const std::vector<FilterOp>& filterOps();
// The word an operator is saved as ("equals", "not-equals", ...).
QString filterOpName(FilterOp op);
std::optional<FilterOp> filterOpFromName(const QString& name);
// What a menu or a dialog shows ("=", "<>", "contains", ...).
QString filterOpCaption(FilterOp op);
// How many values the operator takes: 0, 1 or 2 (Between).
int filterOpValueCount(FilterOp op);

// A filter made ready to test many cells of one column quickly.
class CellMatcher
{
public:
    CellMatcher(const ColumnFilter& filter, ColumnKind kind);

    // `raw` is ignored for NULL cells.
    bool matches(bool isNull, QByteArrayView raw) const;

private:
    int compareTo(QByteArrayView raw, const QByteArray& value, double number, bool numeric) const;

    FilterOp op_;
    ColumnKind kind_;
    QByteArray value_;
    QByteArray value2_;
    double number_ = 0;
    double number2_ = 0;
    bool numeric_ = false; // a Number column and values that read as numbers
};

// Filter criteria in the grid's filter file format: a first line
// "tornquil-grid-filter 1", then one line per condition with the column, the
// operator word and the two values separated by tabs; a backslash escapes a
// tab (\t), a line break (\n, \r) and itself (\\).
QByteArray writeFilters(const std::vector<ColumnFilter>& filters);
// nullopt when `data` isn't in that format; unreadable lines are skipped.
std::optional<std::vector<ColumnFilter>> readFilters(const QByteArray& data);

} // namespace grid
