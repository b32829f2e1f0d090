#pragma once

#include <QString>

namespace tree {
class TDatabaseNode;
}

namespace admin {

// Turns the server's identifier quoting in SHOW CREATE TABLE off for as long
// as it lives ("set sql_quote_show_create=0", then "=1"), both sent quietly
// on the database node. Names that need quoting stay quoted all the same.
class UnquotedDefinitions
{
public:
    explicit UnquotedDefinitions(tree::TDatabaseNode& database);
    ~UnquotedDefinitions();
    UnquotedDefinitions(const UnquotedDefinitions&) = delete;
    UnquotedDefinitions& operator=(const UnquotedDefinitions&) = delete;

private:
    tree::TDatabaseNode& database_;
};

// The CREATE TABLE text of `table` in the node's database, as the server
// shows it with the quoting setting in force; empty when it can't be read.
QString ShowCreateTable(tree::TDatabaseNode& database, const QString& table);

// ShowCreateTable with the quoting off while it is read.
QString ReadTableDefinition(tree::TDatabaseNode& database, const QString& table);

} // namespace admin
