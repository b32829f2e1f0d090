/*
 * Parses report expression text into literal and bracketed parts, binds field parts to result-set
 * columns, and formats values for display. `parseExpression` scans for brackets and keeps any
 * bracket it does not recognize as literal text. `bindColumns` then resolves field and aggregate
 * parts to column indexes, turning unresolved ones back into their literal bracket text.
 * `formatValue` and `formatNumber` turn raw values into text through a date pattern or a numeric
 * pattern.
 */
#include "reports/expression.h"

#include "db/result_set.h"

#include <QLocale>

#include <cmath>

namespace reports {

namespace {

struct AggregateName
{
    const char* name;
    Aggregate aggregate;
};

// `bindColumns` indexes this table by Aggregate's value, so its order must follow that enum's.
constexpr AggregateName kAggregates[] = {{"SUM", Aggregate::Sum},
                                         {"COUNT", Aggregate::Count},
                                         {"AVG", Aggregate::Avg},
                                         {"MIN", Aggregate::Min},
                                         {"MAX", Aggregate::Max}};

// `dataset."field"` -> field; empty when `inner` is not that form.
QString fieldReference(QStringView inner, const QString& dataset)
{
    inner = inner.trimmed();
    // Example: dataset ds and `ds."name"` leave `."name"` after the dataset, and the name between
    // the quotes is name. Three characters beyond the dataset is the least that can hold a dot and
    // two quotes.
    if (!inner.startsWith(dataset) || inner.size() < dataset.size() + 3)
        return {};
    QStringView rest = inner.mid(dataset.size());
    if (!rest.startsWith(u".\"") || !rest.endsWith(u'"'))
        return {};
    const QStringView name = rest.mid(2, rest.size() - 3);
    // An empty name or one with a quote inside is not a field reference.
    if (name.isEmpty() || name.contains(u'"'))
        return {};
    return name.toString();
}

// The part a bracket holds, or nullopt when it is not one we know.
std::optional<ExpressionPart> bracketPart(QStringView inner, const QString& dataset)
{
    ExpressionPart part;
    if (inner == u"Page#") {
        part.kind = ExpressionPart::Page;
        return part;
    }
    if (inner == u"TotalPages#") {
        part.kind = ExpressionPart::TotalPages;
        return part;
    }
    if (inner == u"Date") {
        part.kind = ExpressionPart::Date;
        return part;
    }
    if (inner == u"Time") {
        part.kind = ExpressionPart::Time;
        return part;
    }
    // Fixed names must match exactly; a field reference is tried before the aggregates.
    if (QString field = fieldReference(inner, dataset); !field.isEmpty()) {
        part.kind = ExpressionPart::Field;
        part.text = field;
        return part;
    }
    for (const AggregateName& entry : kAggregates) {
        const QLatin1StringView name(entry.name);
        // Names match case-insensitively by prefix, and the first table entry matching decides:
        // malformed parentheses after it reject the bracket without trying the others.
        if (!inner.startsWith(name, Qt::CaseInsensitive))
            continue;
        QStringView rest = inner.mid(name.size()).trimmed();
        if (!rest.startsWith(u'(') || !rest.endsWith(u')'))
            return std::nullopt;
        const QStringView argument = rest.mid(1, rest.size() - 2).trimmed();
        part.kind = ExpressionPart::AggregateOf;
        part.aggregate = entry.aggregate;
        // Only COUNT may have an empty argument; its part then has empty text. Every other
        // aggregate needs a field reference.
        if (argument.isEmpty() && entry.aggregate == Aggregate::Count)
            return part;
        part.text = fieldReference(argument, dataset);
        if (part.text.isEmpty())
            return std::nullopt;
        return part;
    }
    return std::nullopt;
}

void appendLiteral(Expression& expression, QStringView text)
{
    if (text.isEmpty())
        return;
    // Adjacent literals are merged, so the parts never hold two literals in a row.
    if (!expression.parts.empty() && expression.parts.back().kind == ExpressionPart::Literal)
        expression.parts.back().text += text;
    else
        expression.parts.push_back({ExpressionPart::Literal, text.toString()});
}

} // namespace

bool Expression::uses(ExpressionPart::Kind kind) const
{
    return std::any_of(parts.begin(), parts.end(),
                       [kind](const ExpressionPart& p) { return p.kind == kind; });
}

Expression parseExpression(const QString& text, const QString& dataset)
{
    Expression expression;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(u'[', at);
        if (open < 0)
            break;
        // A bracket may hold a quoted field name with "]" in it.
        qsizetype close = open + 1;
        bool quoted = false;
        while (close < text.size() && (quoted || text[close] != u']')) {
            if (text[close] == u'"')
                quoted = !quoted;
            ++close;
        }
        // An unclosed bracket ends the scan; everything from `at` on becomes one trailing literal.
        if (close >= text.size())
            break;
        appendLiteral(expression, QStringView(text).mid(at, open - at));
        const QStringView inner = QStringView(text).mid(open + 1, close - open - 1);
        if (std::optional<ExpressionPart> part = bracketPart(inner, dataset))
            expression.parts.push_back(*part);
        else
            appendLiteral(expression, QStringView(text).mid(open, close - open + 1));
        // Scanning resumes after the closing bracket.
        at = close + 1;
    }
    appendLiteral(expression, QStringView(text).mid(at));
    return expression;
}

void bindColumns(Expression& expression, const db::ResultSet& data, const QString& dataset)
{
    Expression bound;
    for (ExpressionPart& part : expression.parts) {
        if (part.kind == ExpressionPart::Field ||
            (part.kind == ExpressionPart::AggregateOf && !part.text.isEmpty())) {
            // A field name the result set lacks yields a negative column.
            part.column = data.fieldIndex(part.text);
            if (part.column < 0) {
                // An unresolved part is written back as its bracket text and merged into the
                // neighbouring literals, so it prints as typed.
                const QString reference = dataset + QStringLiteral(".\"") + part.text + u'"';
                if (part.kind == ExpressionPart::Field)
                    appendLiteral(bound, u'[' + reference + u']');
                else
                    appendLiteral(
                        bound, QStringLiteral("[%1(%2)]")
                                   .arg(QLatin1StringView(kAggregates[int(part.aggregate)].name), reference));
                continue;
            }
        }
        if (part.kind == ExpressionPart::Literal)
            appendLiteral(bound, part.text);
        else
            bound.parts.push_back(part);
    }
    // The rebuilt parts replace the old ones, keeping literals merged.
    expression = std::move(bound);
}

QString formatNumber(double value, int decimals, const QString& format)
{
    if (format.isEmpty() || format.startsWith(u"date:")) {
        // Without a numeric pattern, decimals outside 0 to 30 select the shortest text that reads
        // back as the same value.
        if (decimals < 0 || decimals > 30)
            return QString::number(value, 'g', QLocale::FloatingPointShortest);
        return QString::number(value, 'f', decimals);
    }
    const qsizetype point = format.indexOf(u'.');
    // The number of places is the count of characters after the first dot. Example: "#,##0.00" has
    // its dot at 5 of 8 characters, giving 2 places.
    const int places = point < 0 ? 0 : int(format.size() - point - 1);
    QLocale locale = QLocale::c();
    if (!format.contains(u','))
        return QString::number(value, 'f', places);
    // The C locale omits group separators by default; the default options turn them on, so a
    // pattern with a comma gives, for example, 1,234.50.
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(value, 'f', places);
}

QString formatValue(const QString& raw, const QString& format)
{
    if (format.isEmpty() || raw.isEmpty())
        return raw;
    if (format.startsWith(u"date:")) {
        const QString pattern = format.mid(5);
        // ISO date-time is tried first, then a space-separated date and time, then a date alone,
        // then a time alone; a raw value none of them reads is returned unchanged.
        QDateTime moment = QDateTime::fromString(raw, Qt::ISODate);
        if (!moment.isValid())
            moment = QDateTime::fromString(raw, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (moment.isValid())
            return moment.toString(pattern);
        const QDate date = QDate::fromString(raw, Qt::ISODate);
        if (date.isValid())
            return date.toString(pattern);
        const QTime time = QTime::fromString(raw, Qt::ISODate);
        return time.isValid() ? time.toString(pattern) : raw;
    }
    bool ok = false;
    const double value = raw.toDouble(&ok);
    // Text that is not a number, or is infinite or NaN, is returned as it stands; otherwise the
    // numeric pattern decides the places.
    return ok && std::isfinite(value) ? formatNumber(value, -1, format) : raw;
}

} // namespace reports
