#pragma once

#include <QString>
#include <QStringList>

namespace tree {
class TreeNavigator;
class TreeNode;
} // namespace tree

namespace admin {

enum class PasteMode
{
    Rows,      // the definition and every row
    Structure, // the definition only
};

// Copies the table of the table node `source` into the database of the
// "tables" folder node `targetFolder` on the same server, then lists the
// folder again. When the target already has a table of that name the user
// chooses between overwriting it and a copy under the next free name
// "T_1", "T_2", ...; in the source's own database the source is never
// dropped: Yes there makes the copy under a free name as well.
void PasteTable(tree::TreeNode* source, tree::TreeNode* targetFolder, PasteMode mode,
                tree::TreeNavigator& navigator);

// The definition `createTable` ("CREATE TABLE name (...") naming the table
// `database`.`newName` instead; empty when the text does not start that way.
QString RenameInDefinition(const QString& createTable, const QString& database, const QString& newName);

// The first of name_1 ... name_999 that `taken` does not hold, or empty.
QString FreeTableName(const QString& name, const QStringList& taken);

} // namespace admin
