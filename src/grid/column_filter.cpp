/*
 * Turns the grid's filter conditions into cell tests and into a line-based file. The Ops table
 * ties each FilterOp to its saved word, its caption and the number of values it takes, and every
 * lookup walks that table. CellMatcher converts a ColumnFilter once, for one column kind, into
 * UTF-8 bytes and, on numeric columns, parsed numbers. matches then tests cells with the
 * cell_compare comparisons. writeFilters and readFilters store conditions with backslash escapes,
 * so tabs and line breaks in values keep one condition per line.
 */
#include "grid/column_filter.h"

#include <QByteArrayList>

#include <array>

namespace grid {

namespace {

struct OpInfo
{
    FilterOp op;
    const char* name;
    const char* caption;
    int values;
};

// This order is the order filterOps lists. Names must stay unique because filterOpFromName maps a
// saved word back to the first entry carrying it.
constexpr std::array<OpInfo, 9> Ops{{
    {FilterOp::Equals, "equals", "=", 1},
    {FilterOp::NotEquals, "not-equals", "<>", 1},
    {FilterOp::Contains, "contains", "contains", 1},
    {FilterOp::BeginsWith, "begins-with", "begins with", 1},
    {FilterOp::IsNull, "is-null", "is NULL", 0},
    {FilterOp::IsNotNull, "is-not-null", "is not NULL", 0},
    {FilterOp::Less, "less", "<", 1},
    {FilterOp::Greater, "greater", ">", 1},
    {FilterOp::Between, "between", "between", 2},
}};

// A linear lookup; an op absent from the table falls back to the first entry, Equals.
const OpInfo& info(FilterOp op)
{
    for (const OpInfo& i : Ops) {
        if (i.op == op)
            return i;
    }
    return Ops[0];
}

const QByteArray Magic = "tornquil-grid-filter 1";

// Escapes byte by byte on the UTF-8 form. Multibyte sequences never contain these ASCII bytes, so
// they pass through intact. Example: a value a<tab>b is saved as a\tb.
QByteArray escape(const QString& s)
{
    QByteArray out;
    for (char c : s.toUtf8()) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString unescape(QByteArrayView s)
{
    QByteArray out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return QString::fromUtf8(out);
}

} // namespace

const std::vector<FilterOp>& filterOps()
{
    // Built once from Ops on the first call, so it follows the table's order.
    static const std::vector<FilterOp> ops = [] {
        std::vector<FilterOp> v;
        for (const OpInfo& i : Ops)
            v.push_back(i.op);
        return v;
    }();
    return ops;
}

QString filterOpName(FilterOp op)
{
    return QString::fromLatin1(info(op).name);
}

std::optional<FilterOp> filterOpFromName(const QString& name)
{
    for (const OpInfo& i : Ops) {
        if (name == QLatin1String(i.name))
            return i.op;
    }
    return std::nullopt;
}

QString filterOpCaption(FilterOp op)
{
    return QString::fromLatin1(info(op).caption);
}

int filterOpValueCount(FilterOp op)
{
    return info(op).values;
}

// Values are held as UTF-8 bytes so they compare with raw cells without decoding each cell.
CellMatcher::CellMatcher(const ColumnFilter& filter, ColumnKind kind)
    : op_(filter.op), kind_(kind), value_(filter.value.toUtf8()), value2_(filter.value2.toUtf8())
{
    if (kind_ == ColumnKind::Number) {
        bool ok1 = false;
        // ok2 starts true so that only Between needs a second value that parses.
        bool ok2 = true;
        number_ = parseNumber(value_.trimmed(), &ok1);
        if (op_ == FilterOp::Between)
            number2_ = parseNumber(value2_.trimmed(), &ok2);
        // The filter compares as numbers only when every value it uses reads as one; otherwise a
        // Number column falls back to text comparison. The trimmed values are kept so that
        // compareDecimals can read " 10 " as 10 in the exact tie-break.
        numeric_ = ok1 && ok2;
        if (numeric_) {
            value_ = value_.trimmed();
            value2_ = value2_.trimmed();
        }
    }
}

// Numeric filters compare by value, Binary columns by raw bytes, and other columns by case-folded
// text.
int CellMatcher::compareTo(QByteArrayView raw, const QByteArray& value, double number, bool numeric) const
{
    if (numeric)
        return compareNumbers(raw, parseNumber(raw), value, number);
    if (kind_ == ColumnKind::Binary)
        return raw.compare(value);
    return compareTextNoCase(raw, value);
}

bool CellMatcher::matches(bool isNull, QByteArrayView raw) const
{
    // IsNull is the only operator a NULL cell can satisfy, so it is decided before NULL cells are
    // turned away.
    if (op_ == FilterOp::IsNull)
        return isNull;
    if (isNull)
        return false;
    switch (op_) {
    case FilterOp::IsNotNull:
        return true;
    case FilterOp::Equals:
    case FilterOp::NotEquals: {
        // Equality follows the column: numeric value, exact bytes for Binary, otherwise
        // case-folded text.
        bool equal = false;
        if (numeric_)
            equal = compareTo(raw, value_, number_, true) == 0;
        else if (kind_ == ColumnKind::Binary)
            equal = raw == QByteArrayView(value_);
        else
            equal = equalsNoCase(raw, value_);
        return equal == (op_ == FilterOp::Equals);
    }
    case FilterOp::Contains:
        return kind_ == ColumnKind::Binary ? QByteArrayView(raw).indexOf(value_) >= 0
                                           : containsNoCase(raw, value_);
    case FilterOp::BeginsWith:
        return kind_ == ColumnKind::Binary ? raw.startsWith(value_) : startsWithNoCase(raw, value_);
    case FilterOp::Less:
        return compareTo(raw, value_, number_, numeric_) < 0;
    case FilterOp::Greater:
        return compareTo(raw, value_, number_, numeric_) > 0;
    case FilterOp::Between:
        // Both bounds are inclusive; when value is above value2, no cell matches.
        return compareTo(raw, value_, number_, numeric_) >= 0 &&
               compareTo(raw, value2_, number2_, numeric_) <= 0;
    case FilterOp::IsNull:
        break;
    }
    return false;
}

QByteArray writeFilters(const std::vector<ColumnFilter>& filters)
{
    // Column and values are escaped so that their tabs and line breaks can't split a condition.
    QByteArray out = Magic + '\n';
    for (const ColumnFilter& f : filters) {
        out += escape(f.column) + '\t' + filterOpName(f.op).toLatin1() + '\t' + escape(f.value) + '\t' +
               escape(f.value2) + '\n';
    }
    return out;
}

std::optional<std::vector<ColumnFilter>> readFilters(const QByteArray& data)
{
    // An empty or foreign file fails the first-line check and yields nullopt. A recognised file
    // with bad lines still yields its good ones.
    const QByteArrayList lines = data.split('\n');
    if (lines.isEmpty() || lines.front().trimmed() != Magic)
        return std::nullopt;
    std::vector<ColumnFilter> filters;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        // Drops the carriage return of files saved with CRLF line ends.
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArrayList parts = line.split('\t');
        // Skips lines without an operator field, such as the empty piece after the final line
        // break.
        if (parts.size() < 2)
            continue;
        const std::optional<FilterOp> op = filterOpFromName(QString::fromLatin1(parts[1]));
        const QString column = unescape(parts[0]);
        if (!op || column.isEmpty())
            continue;
        ColumnFilter f;
        f.column = column;
        f.op = *op;
        // Missing value fields read as empty strings, so a line for a no-value operator may stop
        // after the operator.
        f.value = parts.size() > 2 ? unescape(parts[2]) : QString();
        f.value2 = parts.size() > 3 ? unescape(parts[3]) : QString();
        filters.push_back(std::move(f));
    }
    return filters;
}

} // namespace grid
