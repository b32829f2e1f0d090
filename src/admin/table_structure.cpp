/*
 * Builds a TableStructure of a table's fields and keys and composes the ALTER TABLE statements
 * that change it. readTableStructure takes the fields from DESCRIBE, refines their defaults,
 * collations, comments and generation from information_schema, and then parses the key lines of
 * SHOW CREATE TABLE into per-field index names and multi-field or unique key columns. The
 * statement builders only assemble text; they need the connection just to quote literal values.
 * TableStructureCommands asks the user through ui::prompter(), sends one statement on the database
 * node's Transact() connection and reports server errors instead of throwing them.
 */
#include "admin/table_structure.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "db/quoting.h"
#include "store/options.h"
#include "tree/node_objects.h"
#include "tree/tree_lookups.h"
#include "ui/prompter.h"

#include <QRegularExpression>

#include <algorithm>

namespace admin {

namespace {

// Matching is case-sensitive and needs the trailing blank; PRIMARY KEY, FULLTEXT KEY and
// CONSTRAINT lines start with neither prefix, so they are skipped, and the primary key comes only
// from DESCRIBE's PRI mark.
const QLatin1StringView kKeyWord("KEY ");
const QLatin1StringView kUniqueKeyWord("UNIQUE KEY ");

// Reads the identifiers and punctuation of a key line from left to right.
class KeyLineReader
{
public:
    // pos_ only moves forward; each call continues where the previous one stopped.
    explicit KeyLineReader(QStringView text) : text_(text) {}

    // Skipping blanks here means peek and take also step over any blanks before they look at the
    // next character.
    bool atEnd() { return skipBlanks(), pos_ >= text_.size(); }
    QChar peek() { return atEnd() ? QChar() : text_[pos_]; }

    // Consumes the character only when it matches, so a failed take leaves the position unchanged
    // for the next check.
    bool take(QChar c)
    {
        if (peek() != c)
            return false;
        ++pos_;
        return true;
    }

    // A bare name runs up to a blank, a comma or a parenthesis; a name in
    // backticks up to the closing one, "``" inside standing for a backtick.
    std::optional<QString> identifier()
    {
        // A bare name can come back empty when the next character is a comma or a parenthesis;
        // only the end of the text or an unterminated backtick name gives nullopt. Example:
        // "`a``b` (x" yields a`b and stops before the blank.
        if (atEnd())
            return std::nullopt;
        QString name;
        if (text_[pos_] == QLatin1Char('`')) {
            for (++pos_; pos_ < text_.size(); ++pos_) {
                if (text_[pos_] != QLatin1Char('`')) {
                    name += text_[pos_];
                } else if (pos_ + 1 < text_.size() && text_[pos_ + 1] == QLatin1Char('`')) {
                    name += QLatin1Char('`');
                    ++pos_;
                } else {
                    ++pos_;
                    return name;
                }
            }
            return std::nullopt; // unterminated
        }
        while (pos_ < text_.size() && !text_[pos_].isSpace() && text_[pos_] != QLatin1Char(',') &&
               text_[pos_] != QLatin1Char('(') && text_[pos_] != QLatin1Char(')'))
            name += text_[pos_++];
        return name;
    }

    // Skips a parenthesised part such as a prefix length "(10)" or an
    // expression, nested parentheses and quoted text included.
    bool skipParenthesised()
    {
        // Depth counting: "(a,(b))" goes 1, 2, 1, 0 and stops just after the last parenthesis;
        // with unbalanced input it returns false at the end of the text.
        if (!take(QLatin1Char('(')))
            return false;
        int depth = 1;
        QChar quote;
        for (; pos_ < text_.size(); ++pos_) {
            const QChar c = text_[pos_];
            // Inside a quote only the same quote character counts, so parentheses in 'a)b' are
            // ignored; a doubled quote closes and reopens the quote, and 'it''s' still ends at its
            // last quote.
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
                quote = c;
            } else if (c == QLatin1Char('(')) {
                ++depth;
            } else if (c == QLatin1Char(')') && --depth == 0) {
                ++pos_;
                return true;
            }
        }
        return false;
    }

private:
    void skipBlanks()
    {
        while (pos_ < text_.size() && text_[pos_].isSpace())
            ++pos_;
    }

    // A view, not a copy: the string it looks at must outlive the reader, which parseKeyLine
    // ensures by keeping its trimmed text alive for the whole parse.
    QStringView text_;
    qsizetype pos_ = 0;
};

// The row's Primary cell: DESCRIBE's key column says "PRI".
const QLatin1StringView kPrimaryMark("PRI");

// A number as the catalogue writes a numeric default.
bool isNumber(const QString& text)
{
    // "-1.5e3", ".5" and "3." match; "0x1F", "1-2" and an empty text do not.
    static const QRegularExpression number(QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?$"));
    return number.match(text).hasMatch();
}

// The caller passes the table already qualified and quoted, as TableStructureCommands::table()
// makes it.
QString alterTable(const QString& table)
{
    return QStringLiteral("alter table ") + table + QLatin1Char(' ');
}

// Types whose values are text and so take a character set and collation.
bool isTextType(const QString& type)
{
    // Anchored at the start, so "varchar(20)" and "national char(5)" match while "binary(10)" and
    // "int" don't.
    static const QRegularExpression text(
        QStringLiteral("^\\s*(national\\s+)?(n?char|n?varchar|character|tinytext|text|mediumtext|longtext|"
                       "enum|set)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return text.match(type).hasMatch();
}

// A type as the user typed it that names its own character set or collation.
bool namesCharacterSet(const QString& type)
{
    // E.g. "varchar(10) collate utf8mb4_bin" matches, so the field's stored collation is not added
    // a second time.
    static const QRegularExpression named(QStringLiteral("\\b(character\\s+set|charset|collate)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return named.match(type).hasMatch();
}

// The field's own character set and collation, for a text type that doesn't
// name its own.
QString characterSetPiece(const StructureField& field, const QString& type)
{
    // collation is set only when readTableStructure found it different from the table's, so a
    // field using the table's collation gets no clause.
    if (field.collation.isEmpty() || !isTextType(type) || namesCharacterSet(type))
        return {};
    QString piece;
    if (!field.characterSet.isEmpty())
        piece += QStringLiteral("character set ") + field.characterSet + QLatin1Char(' ');
    return piece + QStringLiteral("collate ") + field.collation + QLatin1Char(' ');
}

// DESCRIBE's Extra without the words that describe rather than declare: how
// a field is generated is declared by its expression, and MySQL marks an
// expression default "DEFAULT_GENERATED".
QString declaredExtra(const QString& extra)
{
    static const QRegularExpression described(
        QStringLiteral("\\b(VIRTUAL|STORED|PERSISTENT)\\s+GENERATED\\b|\\bDEFAULT_GENERATED\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // Example: "DEFAULT_GENERATED on update CURRENT_TIMESTAMP" becomes "on update
    // CURRENT_TIMESTAMP"; "STORED GENERATED" becomes empty; "auto_increment" stays.
    QString declared = extra;
    declared.remove(described);
    // Removing words can leave blanks or commas at either end; they are trimmed so the tail holds
    // no stray separators.
    declared.replace(QRegularExpression(QStringLiteral("^[\\s,]+|[\\s,]+$")), QString());
    return declared;
}

// The pieces of a column definition after its type: character set, how it
// is generated or not null and default, extra, comment.
QString definitionTail(db::Connection& connection, const StructureField& field, const QString& type,
                       const std::optional<QString>& newDefault)
{
    // The character set clause comes straight after the type, before "as (...)" or "not null".
    QString tail = characterSetPiece(field, type);
    if (!field.generationExpression.isEmpty()) {
        // A generated field has no default; NOT NULL, where a server allows
        // it, follows the expression.
        tail += QStringLiteral("as (") + field.generationExpression + QStringLiteral(") ") +
                (field.generatedKind.isEmpty() ? QStringLiteral("VIRTUAL") : field.generatedKind) +
                QLatin1Char(' ');
        if (field.null == QLatin1String("NO"))
            tail += QStringLiteral("not null ");
        // The server says what it thinks of a default here.
        if (newDefault)
            tail += QStringLiteral(" default ") + connection.quoteString(*newDefault);
    } else {
        // A typed newDefault overrides the stored one. A literal is quoted ('abc'), an expression
        // such as CURRENT_TIMESTAMP goes out as it stands, and DefaultKind::None writes no default
        // clause at all.
        if (field.isNotNull())
            tail += QStringLiteral("not null ");
        if (newDefault)
            tail += QStringLiteral(" default ") + connection.quoteString(*newDefault);
        else if (field.defaultKind == DefaultKind::Literal)
            tail += QStringLiteral(" default ") + connection.quoteString(field.defaultValue);
        else if (field.defaultKind == DefaultKind::Expression)
            tail += QStringLiteral(" default ") + field.defaultValue;
    }
    // Whatever the server still declares in Extra, such as auto_increment or an on update clause,
    // is restated so that a CHANGE COLUMN does not lose it.
    const QString extra = declaredExtra(field.extra);
    if (!extra.isEmpty())
        tail += QLatin1Char(' ') + extra + QLatin1Char(' ');
    // The comment goes through the connection's quoting like any literal, so quotes inside it are
    // escaped.
    if (!field.comment.isEmpty())
        tail += QStringLiteral(" comment ") + connection.quoteString(field.comment);
    return tail;
}

} // namespace

// Any kind other than Complex is captioned as a unique key.
QString StructureKey::caption() const
{
    return (kind == Kind::Complex ? QStringLiteral("Complex key ") : QStringLiteral("Unique key ")) + name;
}

// Linear, case-sensitive search returning the first exact match, or -1 when no field has that
// name.
int TableStructure::fieldIndex(const QString& name) const
{
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name == name)
            return int(i);
    }
    return -1;
}

// Example: "  UNIQUE KEY u (a,b(10) DESC)," gives unique, name u and fields [a, b]; the prefix
// length, the order word and the trailing comma are dropped. Any line that doesn't fit gives
// nullopt and is ignored by keyLines.
std::optional<KeyLine> parseKeyLine(const QString& line)
{
    const QString text = line.trimmed();
    KeyLine key;
    QStringView rest;
    if (text.startsWith(kUniqueKeyWord)) {
        key.unique = true;
        rest = QStringView(text).mid(kUniqueKeyWord.size());
    } else if (text.startsWith(kKeyWord)) {
        rest = QStringView(text).mid(kKeyWord.size());
    } else {
        return std::nullopt;
    }

    KeyLineReader reader(rest);
    // An opening parenthesis straight after the keyword means an unnamed key, whose name stays
    // empty.
    if (reader.peek() != QLatin1Char('(')) {
        const std::optional<QString> name = reader.identifier();
        if (!name)
            return std::nullopt;
        key.name = *name;
    }
    if (!reader.take(QLatin1Char('(')))
        return std::nullopt;
    for (;;) {
        QString field;
        if (reader.peek() == QLatin1Char('(')) {
            // An expression in place of a field name: no field of the table.
            if (!reader.skipParenthesised())
                return std::nullopt;
        } else {
            const std::optional<QString> name = reader.identifier();
            if (!name)
                return std::nullopt;
            field = *name;
        }
        // A prefix length such as "(10)" after the name is skipped; unbalanced text rejects the
        // whole line.
        if (reader.peek() == QLatin1Char('(') && !reader.skipParenthesised())
            return std::nullopt;
        // ASC or DESC.
        if (reader.peek().isLetter())
            reader.identifier();
        // An expression part adds an empty name, which keeps the count of key parts equal to the
        // definition's.
        key.fields << field;
        // Returning at the closing parenthesis ignores anything after it, such as USING BTREE or a
        // key comment.
        if (reader.take(QLatin1Char(')')))
            return key;
        // Anything but a comma or a closing parenthesis after a key part makes the line
        // unreadable.
        if (!reader.take(QLatin1Char(',')))
            return std::nullopt;
    }
}

std::vector<KeyLine> keyLines(const QString& createTable)
{
    std::vector<KeyLine> lines;
    // Relies on SHOW CREATE TABLE printing one key per line.
    for (const QString& line : createTable.split(QLatin1Char('\n'))) {
        if (std::optional<KeyLine> key = parseKeyLine(line))
            lines.push_back(std::move(*key));
    }
    // Non-unique keys come first, then by name ignoring case; stable_sort keeps definition order
    // for equal names. Example: UNIQUE u, KEY b, KEY A become A, b, u.
    std::stable_sort(lines.begin(), lines.end(), [](const KeyLine& a, const KeyLine& b) {
        if (a.unique != b.unique)
            return !a.unique;
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    return lines;
}

// A non-unique key on a single field goes into that field's key cell; when several such keys cover
// one field, the last one in sorted order wins. Every unique key and every multi-field key becomes
// a key column instead.
void applyKeyLines(TableStructure& structure, const std::vector<KeyLine>& lines)
{
    for (const KeyLine& line : lines) {
        if (!line.unique && line.fields.size() == 1) {
            const int row = structure.fieldIndex(line.fields.front());
            if (row >= 0)
                structure.fields[size_t(row)].key = line.name;
            continue;
        }
        StructureKey column;
        column.kind = line.unique ? StructureKey::Kind::Unique : StructureKey::Kind::Complex;
        column.name = line.name;
        // One flag per field as the list stands now, so the field list has to be complete before
        // keys are applied; key fields not found among them stay unmarked.
        column.rows.assign(structure.fields.size(), false);
        for (const QString& field : line.fields) {
            const int row = structure.fieldIndex(field);
            if (row >= 0)
                column.rows[size_t(row)] = true;
        }
        structure.keys.push_back(std::move(column));
    }
}

// Example: missing or "NULL" gives None, "'abc'" and "0" give Literal, "CURRENT_TIMESTAMP" gives
// Expression. A quoted 'NULL' stays a literal because only the bare word is taken as no default.
DefaultKind classifyColumnDefault(const std::optional<QString>& columnDefault)
{
    if (!columnDefault || *columnDefault == QLatin1String("NULL"))
        return DefaultKind::None;
    if (columnDefault->startsWith(QLatin1Char('\'')) || isNumber(*columnDefault))
        return DefaultKind::Literal;
    return DefaultKind::Expression;
}

TableStructure readTableStructure(tree::TDatabaseNode& database, const QString& table)
{
    db::Connection& connection = *database.Database();
    const QString qualified = db::qualifiedName(database.Name, table);
    TableStructure structure;

    const db::ResultSet described = connection.query(QStringLiteral("describe ") + qualified);
    // With fewer than six columns no field is read, and the catalogue step below is skipped as
    // well.
    if (described.fieldCount() >= 6) {
        structure.fields.reserve(size_t(described.rowCount()));
        for (qsizetype r = 0; r < described.rowCount(); ++r) {
            StructureField field;
            field.name = described.text(r, 0);
            field.type = described.text(r, 1);
            field.null = described.text(r, 2);
            field.primary = described.text(r, 3) == kPrimaryMark;
            field.defaultText = described.text(r, 4);
            field.extra = described.text(r, 5);
            // Without the catalogue, a default DESCRIBE shows is taken as a literal.
            if (!described.isNull(r, 4)) {
                field.defaultKind = DefaultKind::Literal;
                field.defaultValue = field.defaultText;
            }
            structure.fields.push_back(std::move(field));
        }
    }

    // Only the catalogue tells a literal default from an expression; its results overwrite the
    // kinds guessed from DESCRIBE.
    if (!structure.fields.empty()) {
        // A field's collation is its own when it isn't the table's.
        const db::ResultSet tableRow = connection.query(
            QStringLiteral("select TABLE_COLLATION from information_schema.TABLES where TABLE_SCHEMA = ") +
            connection.quoteString(database.Name) + QStringLiteral(" and TABLE_NAME = ") +
            connection.quoteString(table));
        // Without a table collation no field is given a collation of its own.
        const QString tableCollation = tableRow.rowCount() > 0 ? tableRow.text(0, 0) : QString();
        const db::ResultSet columns = connection.query(
            QStringLiteral("select COLUMN_NAME, COLUMN_DEFAULT, CHARACTER_SET_NAME, COLLATION_NAME, "
                           "COLUMN_COMMENT, GENERATION_EXPRESSION, EXTRA "
                           "from information_schema.COLUMNS where TABLE_SCHEMA = ") +
            connection.quoteString(database.Name) + QStringLiteral(" and TABLE_NAME = ") +
            connection.quoteString(table));
        for (qsizetype r = 0; r < columns.rowCount(); ++r) {
            // Catalogue rows are matched to DESCRIBE rows by name; a column that DESCRIBE did not
            // list is skipped.
            const int row = structure.fieldIndex(columns.text(r, 0));
            if (row < 0)
                continue;
            StructureField& field = structure.fields[size_t(row)];
            const std::optional<QString> columnDefault =
                columns.isNull(r, 1) ? std::nullopt : std::optional<QString>(columns.text(r, 1));
            field.defaultKind = classifyColumnDefault(columnDefault);
            // A literal's value is what DESCRIBE shows, unquoted and unescaped.
            field.defaultValue = field.defaultKind == DefaultKind::Expression ? *columnDefault
                                 : field.defaultKind == DefaultKind::Literal  ? field.defaultText
                                                                              : QString();
            const QString collation = columns.text(r, 3);
            // Example: a table in utf8mb4_general_ci with a field in utf8mb4_bin stores that
            // field's character set and collation, which characterSetPiece later restates.
            if (!columns.isNull(r, 3) && !tableCollation.isEmpty() && collation != tableCollation) {
                field.characterSet = columns.text(r, 2);
                field.collation = collation;
            }
            field.comment = columns.text(r, 4);
            if (!columns.isNull(r, 5) && !columns.text(r, 5).isEmpty()) {
                field.generationExpression = columns.text(r, 5);
                static const QRegularExpression kind(QStringLiteral("\\b(VIRTUAL|STORED|PERSISTENT)\\b"),
                                                     QRegularExpression::CaseInsensitiveOption);
                // E.g. an Extra of "STORED GENERATED" gives "STORED"; when no kind word is found
                // the kind stays empty and definitionTail writes VIRTUAL.
                field.generatedKind = kind.match(columns.text(r, 6)).captured(1).toUpper();
            }
        }
    }

    // With quoting off, plain names come out bare; parseKeyLine reads both bare and backtick
    // names, so either form parses.
    tree::ExecuteOnDatabase(&database, QStringLiteral("set sql_quote_show_create=0"));
    const db::ResultSet created = connection.query(QStringLiteral("show create table ") + qualified);
    const QString definition =
        created.rowCount() > 0 && created.fieldCount() > 1 ? created.text(0, 1) : QString();
    tree::ExecuteOnDatabase(&database, QStringLiteral("set sql_quote_show_create=1"));

    // Keys are applied last because their row flags need the complete field list.
    applyKeyLines(structure, keyLines(definition));
    return structure;
}

// --- statements ---

QString newKeyWord(NewKey kind)
{
    // Primary, and any value not listed, falls through to "primary key".
    switch (kind) {
    case NewKey::Unique:
        return QStringLiteral("unique");
    case NewKey::Index:
        return QStringLiteral("index");
    case NewKey::Primary:
        break;
    }
    return QStringLiteral("primary key");
}

QString columnDefinition(db::Connection& connection, const StructureField& field, const QString& type,
                         const std::optional<QString>& newDefault)
{
    return type + QLatin1Char(' ') + definitionTail(connection, field, type, newDefault);
}

QString dropIndexStatement(const QString& table, const QString& key)
{
    // Gives "alter table T drop index K" with the key name quoted.
    return alterTable(table) + QStringLiteral("drop index ") + db::quoteIdentifier(key);
}

QString addIndexStatement(const QString& table, const QString& name, const QString& field)
{
    // Gives "alter table T add index K (F)" with the key name and the field quoted.
    return alterTable(table) + QStringLiteral("add index ") + db::quoteIdentifier(name) +
           QStringLiteral(" (") + db::quoteIdentifier(field) + QLatin1Char(')');
}

QString addKeyStatement(const QString& table, NewKey kind, const QString& name, const QStringList& fields)
{
    QStringList quoted;
    for (const QString& field : fields)
        quoted << db::quoteIdentifier(field);
    // A primary key has no name: two blanks before the field list.
    const QString keyName = kind == NewKey::Primary ? QString() : db::quoteIdentifier(name);
    // Example: Unique named u on a, b gives "alter table T add unique u (a, b)" with every name
    // quoted.
    return alterTable(table) + QStringLiteral("add ") + newKeyWord(kind) + QLatin1Char(' ') + keyName +
           QStringLiteral(" (") + quoted.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString dropPrimaryKeyStatement(const QString& table)
{
    return alterTable(table) + QStringLiteral("drop primary key");
}

QString dropColumnStatement(const QString& table, const QString& column)
{
    return alterTable(table) + QStringLiteral("drop column ") + db::quoteIdentifier(column);
}

QString renameColumnStatement(db::Connection& connection, const QString& table, const QString& column,
                              const QString& newName, const StructureField& field, bool renameColumn)
{
    // RENAME COLUMN keeps the definition as it is; CHANGE COLUMN has to restate it, so the
    // definition is rebuilt from the field's current type, default, collation, extra and comment.
    if (renameColumn)
        return alterTable(table) + QStringLiteral("rename column ") + db::quoteIdentifier(column) +
               QStringLiteral(" to ") + db::quoteIdentifier(newName);
    return alterTable(table) + QStringLiteral("change column ") + db::quoteIdentifier(column) +
           QLatin1Char(' ') + db::quoteIdentifier(newName) + QLatin1Char(' ') +
           columnDefinition(connection, field, field.type);
}

bool hasRenameColumn(const QString& serverVersion)
{
    // Packs major.minor.patch into one number: "10.5.2-MariaDB" gives 100502 and qualifies,
    // "8.0.36" gives 80036 and qualifies, "5.7.44" gives 50744 and does not.
    static const QRegularExpression number(QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch m = number.match(serverVersion);
    if (!m.hasMatch())
        return false;
    const int version = m.captured(1).toInt() * 10000 + m.captured(2).toInt() * 100 + m.captured(3).toInt();
    // The MariaDB and MySQL thresholds differ, so a MariaDB server is recognised by that word in
    // its version text.
    if (serverVersion.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive))
        return version >= 100502;
    return version >= 80000;
}

QString changeTypeStatement(db::Connection& connection, const QString& table, const StructureField& field,
                            const QString& newType)
{
    const QString name = db::quoteIdentifier(field.name);
    // The column name is written twice because CHANGE COLUMN takes the old and the new name; the
    // new type still gets the field's own collation unless the typed type names one.
    return alterTable(table) + QStringLiteral("change column ") + name + QLatin1Char(' ') + name +
           QLatin1Char(' ') + columnDefinition(connection, field, newType);
}

QString changeDefaultStatement(db::Connection& connection, const QString& table, const StructureField& field,
                               const QString& newDefault)
{
    const QString name = db::quoteIdentifier(field.name);
    // The typed default is always sent quoted as a literal, so an expression cannot be set this
    // way.
    return alterTable(table) + QStringLiteral("change column ") + name + QLatin1Char(' ') + name +
           QLatin1Char(' ') + columnDefinition(connection, field, field.type, newDefault);
}

QString addColumnStatement(db::Connection& connection, const QString& table, const NewColumn& column)
{
    // The type and extra are sent as typed; only the default is quoted.
    return alterTable(table) + QStringLiteral("add column ") + db::quoteIdentifier(column.name) +
           QLatin1Char(' ') + column.type + QLatin1Char(' ') +
           (column.notNull ? QStringLiteral("not null ") : QString()) +
           // No default typed, no clause: '' is no value of a number or a date.
           (column.defaultValue.isEmpty()
                ? QString()
                : QStringLiteral("default ") + connection.quoteString(column.defaultValue) +
                      QLatin1Char(' ')) +
           column.extra;
}

// --- TableStructureCommands ---

TableStructureCommands::TableStructureCommands(tree::TDatabaseNode& database, const tree::TTableNode& table)
    : database_(database), table_(table)
{}

db::Connection& TableStructureCommands::connection() const
{
    // Every statement and the version query of these commands go through this connection.
    return database_.Transact();
}

QString TableStructureCommands::table() const
{
    return db::qualifiedName(database_.Name, table_.Name);
}

TableStructure TableStructureCommands::load() const
{
    return readTableStructure(database_, table_.Name);
}

void TableStructureCommands::send(const QString& statement, const QString& failure)
{
    // Only DbError is caught and shown with the server's message after the failure text; any other
    // exception reaches the caller.
    try {
        connection().execute(statement);
    } catch (const db::DbError& e) {
        ui::prompter().error(failure + e.message());
    }
}

bool TableStructureCommands::dropKey(const QString& key)
{
    // The message shown here does not include the server's text, and the result is true either
    // way.
    try {
        connection().execute(dropIndexStatement(table(), key));
    } catch (const db::DbError&) {
        ui::prompter().error(QStringLiteral("Can't drop key!"));
    }
    return true;
}

bool TableStructureCommands::addKey(const QString& field)
{
    // Suggests the configured key prefix followed by the field name; cancelling sends nothing and
    // still returns true.
    const std::optional<QString> name =
        ui::prompter().textInput(QStringLiteral("Enter Key name"), store::options().KeyPrefix + field);
    if (!name)
        return true;
    // Only an empty name, not a cancelled input, gives false.
    if (name->isEmpty()) {
        ui::prompter().error(QStringLiteral("Error!\r\n\r\nEmpty Key name!"));
        return false;
    }
    send(addIndexStatement(table(), *name, field), QStringLiteral("ERROR!\r\n\r\n"));
    return true;
}

bool TableStructureCommands::addKey(NewKey kind, const QStringList& fields)
{
    QString name;
    // A primary key has no name, so no name is asked for.
    if (kind != NewKey::Primary) {
        // The suggestion joins the field names with nothing between them: a, b suggest the prefix
        // followed by "ab".
        const std::optional<QString> typed = ui::prompter().textInput(
            QStringLiteral("Enter ") + newKeyWord(kind) + QStringLiteral(" key name"),
            store::options().KeyPrefix + fields.join(QString()));
        if (!typed || typed->isEmpty())
            return true;
        name = *typed;
    }
    send(addKeyStatement(table(), kind, name, fields),
         QStringLiteral("ERROR!\r\n\r\nCan't create key!\r\n\r\n"));
    return true;
}

bool TableStructureCommands::dropKeyColumn(const QString& key)
{
    send(dropIndexStatement(table(), key), QStringLiteral("ERROR!\r\n\r\nCan't drop key!\r\n\r\n"));
    return true;
}

bool TableStructureCommands::dropPrimaryKey()
{
    send(dropPrimaryKeyStatement(table()), QStringLiteral("ERROR!\r\n\r\nCan't drop primary key!\r\n\r\n"));
    return true;
}

bool TableStructureCommands::dropField(const QString& column)
{
    // Confirmation is asked only when the Idiotic option is 1; anything but Yes gives false and
    // sends nothing. With any other value the column is dropped straight away.
    if (store::options().Idiotic == 1 &&
        ui::prompter().askYesNo(QStringLiteral("You are going to drop a column [") + column +
                                QStringLiteral("]! This action will REALLY remove the column from the "
                                               "table!\r\n\r\nAre you sure?")) != ui::YesNo::Yes)
        return false;
    send(dropColumnStatement(table(), column), QStringLiteral("ERROR!\r\n\r\nCan't drop column!\r\n\r\n"));
    return true;
}

bool TableStructureCommands::renameField(const QString& column, const StructureField& field)
{
    const std::optional<QString> name =
        ui::prompter().textInput(QStringLiteral("Enter new field name"), QString());
    // Cancelled or empty input gives false and sends nothing.
    if (!name || name->isEmpty())
        return false;
    // The server version is read on every rename, and it chooses between RENAME COLUMN and CHANGE
    // COLUMN.
    const db::ResultSet version = connection().query(QStringLiteral("select version()"));
    const bool renameColumn = version.rowCount() > 0 && hasRenameColumn(version.text(0, 0));
    send(renameColumnStatement(connection(), table(), column, *name, field, renameColumn),
         QStringLiteral("ERROR!\r\n\r\nCan't rename column!\r\n\r\n"));
    return true;
}

bool TableStructureCommands::changeType(const StructureField& field)
{
    const std::optional<QString> type =
        ui::prompter().textInput(QStringLiteral("Enter new type description"));
    // Cancelled or empty input gives false and sends nothing.
    if (!type || type->isEmpty())
        return false;
    send(changeTypeStatement(connection(), table(), field, *type),
         QStringLiteral("ERROR!\r\n\r\nCan't change field type!\r\n\r\n"));
    return true;
}

bool TableStructureCommands::changeDefault(const StructureField& field)
{
    const std::optional<QString> value = ui::prompter().textInput(QStringLiteral("Enter new default value"));
    // An empty input can't set an empty text default; it gives false and sends nothing.
    if (!value || value->isEmpty())
        return false;
    send(changeDefaultStatement(connection(), table(), field, *value),
         QStringLiteral("ERROR!\r\n\r\nCan't change field type!\r\n\r\n"));
    return true;
}

bool TableStructureCommands::addField(const NewColumn& column)
{
    // No input is asked for here; the caller supplies the complete NewColumn.
    send(addColumnStatement(connection(), table(), column),
         QStringLiteral("ERROR!\r\n\r\nCan't create field!\r\n\r\n"));
    return true;
}

} // namespace admin
