/*
 * Splits a report script into statements and runs it on a database. RunReportScript selects the
 * database's schema, sends each statement in turn, and stops at the first one IsResultStatement
 * recognises. That statement is returned unrun so the caller can open it.
 */
#include "reports/report_script.h"

#include "db/connection.h"
#include "db/quoting.h"
#include "tree/node_objects.h"

#include <QRegularExpression>

namespace reports {

namespace {

// Blanks and control characters: everything up to the space.
QString trimControls(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= ' ')
        ++first;
    while (last > first && text.at(last - 1).unicode() <= ' ')
        --last;
    return text.mid(first, last - first);
}

} // namespace

QStringList SplitReportScript(const QString& text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    QString joined;
    for (const QString& line : text.split(lineEnd)) {
        // Only lines starting exactly with "#" or "//" are dropped. A space is still added so
        // neighbouring lines never run together.
        if (!line.startsWith(QLatin1Char('#')) && !line.startsWith(QLatin1String("//")))
            joined += line;
        joined += QLatin1Char(' ');
    }
    QStringList statements;
    for (const QString& piece : joined.split(QLatin1Char(';'))) {
        const QString statement = trimControls(piece);
        // Pieces holding only blanks, as between ";;", are dropped.
        if (!statement.isEmpty())
            statements << statement;
    }
    return statements;
}

bool IsResultStatement(const QString& statement)
{
    // The prefix test ignores case, and leading blanks were trimmed by the split.
    for (const char* prefix : {"SELECT", "SHOW", "DESCRIBE", "CHECK", "EXPLAIN"}) {
        if (statement.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString RunReportScript(tree::TDatabaseNode& database, const QString& text)
{
    const QStringList statements = SplitReportScript(text);
    db::Connection& connection = database.Transact();
    connection.execute(QStringLiteral("use ") + db::quoteIdentifier(database.Name));
    for (const QString& statement : statements) {
        // Statements after the first result statement are never run.
        if (IsResultStatement(statement))
            return statement;
        connection.execute(statement);
    }
    return {};
}

} // namespace reports
