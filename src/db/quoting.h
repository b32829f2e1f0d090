#pragma once

#include <QString>

namespace db {

// `name` as an identifier: in backticks, an inner backtick doubled.
QString quoteIdentifier(const QString& name);

// `db`.`table`
QString qualifiedName(const QString& database, const QString& table);

// Escapes the LIKE wildcards '_' and '%' (and the escape character '\') so the
// pattern matches `text` literally. The result still needs quoting as a string.
QString escapeLikePattern(const QString& text);

} // namespace db
