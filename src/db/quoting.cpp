/*
 * Builds pieces of SQL text: backtick-quoted identifiers, database-qualified names, and LIKE
 * patterns with their wildcards escaped.
 */
#include "db/quoting.h"

namespace db {

QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    // Example: a`b becomes `a``b`, so the name can't end the quoting early.
    quoted.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}

QString qualifiedName(const QString& database, const QString& table)
{
    return quoteIdentifier(database) + QLatin1Char('.') + quoteIdentifier(table);
}

QString escapeLikePattern(const QString& text)
{
    QString out;
    // A little spare room covers a few escaped characters without reallocating.
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('%'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

} // namespace db
