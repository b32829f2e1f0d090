#pragma once

#include <QString>
#include <QStringList>

namespace tree {
class TDatabaseNode;
}

// The small script a report runs: the statements before its result statement
// are executed, the result statement is handed back to be opened.
namespace reports {

// The statements of `text`: a line that starts with "#" or "//" (in its very
// first column) is dropped, the lines are joined with a space each, the text
// is cut at every ";" (quotes and comments are not looked at), and each piece
// is trimmed of blanks and control characters; empty pieces go.
QStringList SplitReportScript(const QString& text);

// Whether `statement` begins, in any case, with SELECT, SHOW, DESCRIBE, CHECK
// or EXPLAIN (a plain prefix test: CHECKSUM counts too).
bool IsResultStatement(const QString& statement);

// Sends "use" of `database`'s own database, then every statement of `text`
// before the first result statement, on the database's connection; returns
// that result statement unsent, or an empty text when there is none (all
// statements have run then). Statements after it are never sent. A failing
// statement throws db::DbError and the ones after it are not sent.
QString RunReportScript(tree::TDatabaseNode& database, const QString& text);

} // namespace reports
