#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace db {
class Connection;
}
namespace tree {
class TDatabaseNode;
class TTableNode;
} // namespace tree

namespace admin {

// What a column definition sent back to the server says about the default.
enum class DefaultKind
{
    None,      // no default, or NULL: no clause
    Literal,   // " default '<value>'"
    Expression // " default <expression>", e.g. current_timestamp()
};

// One field of a table, a row of the structure grid.
struct StructureField
{
    QString name;        // DESCRIBE column 1
    QString type;        // column 2
    QString null;        // column 3 as the server sends it ("NO", "YES")
    QString defaultText; // column 5; empty when NULL
    bool primary = false;
    QString key;   // name of a one-field index on this field
    QString extra; // column 6

    // From the server's column catalogue: how the default is written back.
    DefaultKind defaultKind = DefaultKind::None;
    QString defaultValue; // the literal's value or the expression's text
    // Also from the catalogue, none of them shown in the grid: the character
    // set and collation when they differ from the table's own (empty when the
    // field follows the table or holds no text), the comment, and for a
    // generated field its expression and "VIRTUAL", "STORED" or "PERSISTENT".
    QString characterSet;
    QString collation;
    QString comment;
    QString generationExpression;
    QString generatedKind;

    // "NO", or nothing at all, declares the field NOT NULL.
    bool isNotNull() const { return null.isEmpty() || null == QLatin1String("NO"); }
};

// A key shown as a column of its own: an index over several fields, or a
// unique key.
struct StructureKey
{
    enum class Kind
    {
        Complex,
        Unique
    };

    Kind kind = Kind::Complex;
    QString name;           // the key's real name
    std::vector<bool> rows; // one per field: the field is part of the key

    // "Complex key <name>" or "Unique key <name>".
    QString caption() const;
};

// What the structure window shows of a table.
struct TableStructure
{
    std::vector<StructureField> fields;
    // The "Complex key" columns, then the "Unique key" columns, each group
    // ordered by key name.
    std::vector<StructureKey> keys;

    // Index of the field named exactly `name`, or -1.
    int fieldIndex(const QString& name) const;
};

// A "KEY" or "UNIQUE KEY" line of SHOW CREATE TABLE.
struct KeyLine
{
    bool unique = false;
    QString name;
    // In key order, unquoted; prefix lengths and ASC/DESC left out.
    QStringList fields;

    bool operator==(const KeyLine&) const = default;
};

// Reads one line (surrounding blanks allowed) when it starts with "KEY " or
// "UNIQUE KEY "; names may be bare or in backticks. Nothing for any other
// line and for a line that can't be read.
std::optional<KeyLine> parseKeyLine(const QString& line);

// The KEY and UNIQUE KEY lines of a CREATE TABLE text: the plain indexes
// first, then the unique keys, each group by name regardless of case.
std::vector<KeyLine> keyLines(const QString& createTable);

// Writes the keys into the structure: the name of a one-field index into its
// field's Key cell, an index over several fields and every unique key into a
// column of its own. Key fields that name no field are passed over.
void applyKeyLines(TableStructure& structure, const std::vector<KeyLine>& lines);

// How a column default from information_schema.COLUMNS is written back;
// `columnDefault` is empty when it is SQL NULL.
DefaultKind classifyColumnDefault(const std::optional<QString>& columnDefault);

// The fields and keys of `table` in the database node's database, read on
// the node's connection. Reading never fails aloud: a statement that fails
// reads as nothing.
TableStructure readTableStructure(tree::TDatabaseNode& database, const QString& table);

// --- statements ---

// The three kinds of key the picker adds.
enum class NewKey
{
    Unique,
    Index,
    Primary
};

// "unique", "index" or "primary key".
QString newKeyWord(NewKey kind);

// A column for "add column" as the field dialog collected it.
struct NewColumn
{
    QString name;
    QString type;
    bool notNull = false;
    QString defaultValue;
    QString extra;
};

// The statements of the structure window. `table` names the table with its
// database, as db::qualifiedName gives it (a script may have made another
// database current on the connection); the connection quotes the string
// literals. Identifiers are quoted; types and extras are sent as written.
QString columnDefinition(db::Connection& connection, const StructureField& field, const QString& type,
                         const std::optional<QString>& newDefault = {});
QString dropIndexStatement(const QString& table, const QString& key);
QString addIndexStatement(const QString& table, const QString& name, const QString& field);
QString addKeyStatement(const QString& table, NewKey kind, const QString& name, const QStringList& fields);
QString dropPrimaryKeyStatement(const QString& table);
QString dropColumnStatement(const QString& table, const QString& column);
// With `renameColumn` (a server that has RENAME COLUMN) only the name
// changes; otherwise the field is declared again under its new name.
QString renameColumnStatement(db::Connection& connection, const QString& table, const QString& column,
                              const QString& newName, const StructureField& field, bool renameColumn);
// Whether a server of this version (as "select version()" gives it) has
// ALTER TABLE ... RENAME COLUMN: MariaDB from 10.5.2, MySQL from 8.0.
bool hasRenameColumn(const QString& serverVersion);
QString changeTypeStatement(db::Connection& connection, const QString& table, const StructureField& field,
                            const QString& newType);
QString changeDefaultStatement(db::Connection& connection, const QString& table, const StructureField& field,
                               const QString& newDefault);
QString addColumnStatement(db::Connection& connection, const QString& table, const NewColumn& column);

// The change commands of the structure window, each with its questions and
// messages through ui::prompter(). Statements go strictly to the database
// node's connection. Each returns true when the structure is to be read
// again.
class TableStructureCommands
{
public:
    TableStructureCommands(tree::TDatabaseNode& database, const tree::TTableNode& table);

    TableStructure load() const;

    // Drops the one-field index named in a Key cell.
    bool dropKey(const QString& key);
    // Asks for a name and adds an index over `field`.
    bool addKey(const QString& field);
    // Asks for a name (not for a primary key) and adds the key over `fields`.
    bool addKey(NewKey kind, const QStringList& fields);
    // Drops the key of a "Complex key" or "Unique key" column.
    bool dropKeyColumn(const QString& key);
    bool dropPrimaryKey();
    // Asks first when confirmation is on.
    bool dropField(const QString& column);
    // `column` is the name to change; `field` gives the rest of the definition.
    bool renameField(const QString& column, const StructureField& field);
    bool changeType(const StructureField& field);
    bool changeDefault(const StructureField& field);
    bool addField(const NewColumn& column);

private:
    // Sends the statement strictly; a failure shows `failure` followed by the
    // server's message.
    void send(const QString& statement, const QString& failure);
    db::Connection& connection() const;
    // `database`.`table`, for the statements above.
    QString table() const;

    tree::TDatabaseNode& database_;
    // Read at each use: a rename of the table in the tree moves with it.
    const tree::TTableNode& table_;
};

} // namespace admin
