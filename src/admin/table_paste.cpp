#include "admin/table_paste.h"

#include "admin/table_definition.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/quoting.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "tree/tree_lookups.h"
#include "ui/prompter.h"

#include <exception>

namespace admin {

namespace {

using tree::TDatabaseNode;
using tree::TreeNode;

TDatabaseNode* databaseAbove(TreeNode* node)
{
    TreeNode* databaseNode = node ? tree::FindDatabaseNode(node) : nullptr;
    auto* database = databaseNode ? databaseNode->objectAs<TDatabaseNode>() : nullptr;
    return database && database->Database() ? database : nullptr;
}

// The table names of `database` exactly as the server lists them.
QStringList tableNames(TDatabaseNode& database)
{
    const db::ResultSet rows =
        database.Database()->query(QStringLiteral("SHOW TABLES FROM ") + db::quoteIdentifier(database.Name));
    QStringList names;
    for (qsizetype r = 0; r < rows.rowCount(); ++r)
        names << rows.text(r, 0);
    return names;
}

// The CREATE TABLE text of `source`.`table`, read with identifier quoting
// off as far as the server allows. Throws, with the server's message when it
// refused, when there is none.
QString definitionOf(TDatabaseNode& source, const QString& table)
{
    const UnquotedDefinitions unquoted(source);
    const db::ResultSet rows = source.Database()->select(QStringLiteral("show create table ") +
                                                         db::qualifiedName(source.Name, table));
    if (rows.rowCount() < 1 || rows.fieldCount() < 2 || rows.text(0, 1).isEmpty())
        throw db::DbError(QStringLiteral("No definition of table ") + db::quoteIdentifier(table), 0);
    return rows.text(0, 1);
}

// Everything below goes out strictly: a definition the target refuses must
// stop the copy before any row is inserted, because the table of that name
// may be one the user never agreed to overwrite.
class Copier
{
public:
    Copier(TDatabaseNode& source, QString table, TDatabaseNode& target)
        : source_(source), table_(std::move(table)), target_(target)
    {}

    // The statement that creates the source's copy as `name` in the target.
    QString createStatement(const QString& name)
    {
        const QString definition = definitionOf(source_, table_);
        QString statement = RenameInDefinition(definition, target_.Name, name);
        if (statement.isEmpty() && name == table_)
            statement = definition;
        if (statement.isEmpty())
            throw db::DbError(QStringLiteral("not a table definition"), 0);
        return statement;
    }

    // The table's own name is qualified; the "use" before it makes the
    // names the definition leaves bare (a foreign key's table, a view's own
    // name) those of the target database, whatever a script made current.
    void create(const QString& statement)
    {
        tree::ExecuteOnDatabase(&target_, QStringLiteral("use ") + db::quoteIdentifier(target_.Name));
        target_.Database()->execute(statement);
    }

    void copyRows(const QString& name)
    {
        target_.Database()->execute(QStringLiteral("insert into ") + db::qualifiedName(target_.Name, name) +
                                    QStringLiteral(" select * from ") +
                                    db::qualifiedName(source_.Name, table_));
    }

    void dropTarget(const QString& name)
    {
        target_.Database()->execute(QStringLiteral("drop table if exists ") +
                                    db::qualifiedName(target_.Name, name));
    }

private:
    TDatabaseNode& source_;
    QString table_;
    TDatabaseNode& target_;
};

bool sameServer(const db::Connection& a, const db::Connection& b)
{
    // The port counts too: two servers on one host would otherwise copy the
    // rows of a like-named table of the target server.
    return a.hostName() == b.hostName() && a.port() == b.port();
}

} // namespace

QString RenameInDefinition(const QString& createTable, const QString& database, const QString& newName)
{
    static const QString head = QStringLiteral("CREATE TABLE ");
    if (!createTable.startsWith(head, Qt::CaseInsensitive))
        return {};
    qsizetype end = head.size();
    if (end < createTable.size() && createTable[end] == '`') {
        // A quoted name ends at the first backtick that is not doubled.
        ++end;
        while (end < createTable.size()) {
            if (createTable[end] == '`') {
                if (end + 1 < createTable.size() && createTable[end + 1] == '`') {
                    end += 2;
                    continue;
                }
                ++end;
                break;
            }
            ++end;
        }
    } else {
        while (end < createTable.size() && !createTable[end].isSpace() && createTable[end] != '(')
            ++end;
    }
    return head + db::qualifiedName(database, newName) + createTable.mid(end);
}

QString FreeTableName(const QString& name, const QStringList& taken)
{
    for (int n = 1; n <= 999; ++n) {
        const QString candidate = name + '_' + QString::number(n);
        if (!taken.contains(candidate))
            return candidate;
    }
    return {};
}

void PasteTable(TreeNode* source, TreeNode* targetFolder, PasteMode mode, tree::TreeNavigator& navigator)
{
    auto* table = source ? source->objectAs<tree::TTableNode>() : nullptr;
    auto* folder = targetFolder ? targetFolder->objectAs<tree::TTablesNode>() : nullptr;
    TDatabaseNode* from = databaseAbove(source);
    TDatabaseNode* to = databaseAbove(targetFolder);
    if (!table || !folder || !from || !to)
        return;
    if (!sameServer(*from->Database(), *to->Database())) {
        ui::prompter().error(QStringLiteral("Different servers! Not implemented yet! Sorry!"));
        return;
    }

    const QString name = table->Name;
    const bool ownDatabase = from->Name == to->Name;
    Copier copier(*from, name, *to);
    try {
        const QStringList taken = tableNames(*to);
        if (taken.contains(name)) {
            const bool overwrite =
                ui::prompter().askYesNo(QStringLiteral("Table with the name [") + name +
                                        QStringLiteral("] allready exists! Owerwrite?")) == ui::YesNo::Yes;
            // In its own database the table to overwrite is the source itself.
            if (overwrite && !ownDatabase) {
                // Read before the drop: a definition that can't be read
                // leaves the target as it is.
                const QString statement = copier.createStatement(name);
                copier.dropTarget(name);
                copier.create(statement);
                if (mode == PasteMode::Rows)
                    copier.copyRows(name);
            } else {
                const QString freeName = FreeTableName(name, taken);
                if (freeName.isEmpty())
                    return;
                copier.create(copier.createStatement(freeName));
                if (mode == PasteMode::Rows)
                    copier.copyRows(freeName);
            }
        } else {
            copier.create(copier.createStatement(name));
            if (mode == PasteMode::Rows)
                copier.copyRows(name);
        }
    } catch (const db::DbError& e) {
        ui::prompter().error(QStringLiteral("Can't copy table!\r\n\r\n") + e.message());
    } catch (const std::exception&) {
        ui::prompter().error(QStringLiteral("Can't copy table!"));
    }
    folder->InitDone = false;
    navigator.ListTables(targetFolder);
}

} // namespace admin
