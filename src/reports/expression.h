#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

namespace db {
class ResultSet;
}

namespace reports {

// The expression text of a text object, split into its parts. Inside square
// brackets it knows:
//   [frxDBDataset."field"]             the row's value of a column
//   [Page#] [TotalPages#]              the page number and the page count
//   [Date] [Time]                      when the report was run
//   [SUM(frxDBDataset."field")]        and COUNT, AVG, MIN, MAX: over the
//   [COUNT()]                          group (on a group band) or the report
// Anything else in brackets, and a bracket left open, is shown as written.

enum class Aggregate
{
    Sum,
    Count,
    Avg,
    Min,
    Max
};

struct ExpressionPart
{
    enum Kind
    {
        Literal,
        Field,
        Page,
        TotalPages,
        Date,
        Time,
        AggregateOf
    };
    Kind kind = Literal;
    QString text; // the literal, or the field's name
    Aggregate aggregate = Aggregate::Sum;
    int column = -1;      // the field's column once bound; -1: none
    int accumulator = -1; // set by the engine for aggregates
};

struct Expression
{
    std::vector<ExpressionPart> parts;

    bool uses(ExpressionPart::Kind kind) const;
    // No brackets at all: the text is shown as it stands.
    bool isLiteral() const
    {
        return parts.size() <= 1 && (parts.empty() || parts[0].kind == ExpressionPart::Literal);
    }
};

// Splits `text`; fields of datasets other than `dataset` stay literal.
Expression parseExpression(const QString& text, const QString& dataset);

// Binds field names to the columns of `data`; a field the data doesn't have
// turns back into its literal text, so the page shows what is wrong.
void bindColumns(Expression& expression, const db::ResultSet& data, const QString& dataset);

// Formats a value by a display format (see ReportObject::format): `raw` is a
// cell's text or a number's text.
QString formatValue(const QString& raw, const QString& format);
QString formatNumber(double value, int decimals, const QString& format);

} // namespace reports
