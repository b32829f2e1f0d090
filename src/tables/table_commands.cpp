/*
 * Free functions behind table-window commands that need no window: node texts, activity keys,
 * filter-file paths, spotting problem rows in check results, and turning selected check rows into
 * a repair statement. Kill process and Repair confirm through confirmed, which prompts only when
 * the Idiotic option is 1. OpenListingConnection builds a database node outside the tree and opens
 * it on "mysql", falling back to no default database when the login is refused that one.
 */
#include "tables/table_commands.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "db/quoting.h"
#include "store/options.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "tree/server_registry.h"
#include "tree/tree_lookups.h"
#include "ui/prompter.h"

#include <QDir>

namespace tables {

namespace {

// The server refuses the default database to this login.
constexpr unsigned kDatabaseAccessDenied = 1044;

bool confirmed(const QString& question)
{
    // Any Idiotic value other than 1 skips the question and counts as Yes.
    return store::options().Idiotic != 1 || ui::prompter().askYesNo(question) == ui::YesNo::Yes;
}

QString quotedCheckName(const QString& name)
{
    // Only the first dot splits: "shop.order.items" gives database "shop" and table "order.items".
    // With no dot, the whole name is quoted as one identifier.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return db::quoteIdentifier(name);
    return db::qualifiedName(name.left(dot), name.mid(dot + 1));
}

} // namespace

QString TableNodeText(const QString& name, qsizetype count)
{
    // "orders" with count 12 gives "orders  (12)".
    return name + QStringLiteral("  (") + QString::number(count) + QLatin1Char(')');
}

QString TableActivityKey(const tree::TreeNode* tablesFolder, const QString& name)
{
    return tree::NodePath(tablesFolder) + name;
}

QString FilterFilePath(const QString& caption)
{
    QString folder = store::options().LayoutsFolder;
    // Start-up sets the folder; until it has, the program folder's Layouts
    // is the place it would have set.
    if (folder.isEmpty())
        folder = store::programFolder() + QStringLiteral("Layouts/");
    QString name = caption;
    // A caption "srv/shop.orders" gives the file name "srv_shop.orders.filter".
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return folder + name + QStringLiteral(".filter");
}

bool IsCheckProblem(const QString& message)
{
    return message != QLatin1String("OK") && message != QLatin1String("Table is already up to date");
}

QString RepairStatement(const QStringList& tables)
{
    QStringList names;
    for (const QString& table : tables) {
        const QString quoted = quotedCheckName(table);
        // Duplicates are compared after quoting, so "shop.t" selected twice yields a single name.
        if (!names.contains(quoted))
            names << quoted;
    }
    if (names.isEmpty())
        return {};
    return QStringLiteral("repair table ") + names.join(QStringLiteral(", "));
}

QString RepairCaption(const QString& checkCaption)
{
    // mid(6) drops the first six characters whatever they are; a caption shorter than that leaves
    // just "Repair ".
    return QStringLiteral("Repair ") + checkCaption.mid(6);
}

bool KillProcess(tree::TreeNode* node, db::Connection& scratch, qint64 id)
{
    const QString number = QString::number(id);
    if (!confirmed(QStringLiteral("You are going to kill process with ID = ") + number +
                   QStringLiteral("!!\r\n\r\nAre you sure?")))
        return false;

    // Stays false unless the kill statement ran without throwing. A missing server node, a scratch
    // connection that won't open and a DbError all end in "Can't terminate process!".
    bool killed = false;
    tree::TreeNode* serverNode = tree::FindServerNode(node);
    if (auto* server = serverNode ? serverNode->objectAs<tree::TServerNode>() : nullptr) {
        try {
            if (tree::OpenScratchConnection(scratch, *server)) {
                scratch.execute(QStringLiteral("kill ") + number);
                killed = true;
            }
        } catch (const db::DbError&) {
        }
    }
    if (killed)
        ui::prompter().information(QStringLiteral("Process with ID = ") + number +
                                   QStringLiteral(" terminated!"));
    else
        ui::prompter().error(QStringLiteral("Can't terminate process!"));
    // Once the user agreed, the result is true whether or not the kill worked.
    return true;
}

std::optional<QString> PrepareRepair(const QStringList& selectedTables)
{
    QString statement = RepairStatement(selectedTables);
    // With no row selected there is nothing to name: nothing is sent.
    if (statement.isEmpty())
        return std::nullopt;
    if (!confirmed(QStringLiteral("You are going to repair selected tables!\r\n\r\nAre you sure?")))
        return std::nullopt;
    return statement;
}

std::unique_ptr<tree::TDatabaseNode> OpenListingConnection(tree::TServerNode& server)
{
    auto listing = std::make_unique<tree::TDatabaseNode>();
    listing->Name = QStringLiteral("mysql");
    db::Connection& connection = *listing->Database();
    try {
        if (!tree::ApplyServerLogin(connection, server, QStringLiteral("mysql"))) {
            ui::prompter().error(QStringLiteral("Can't connect to server!"));
            return nullptr;
        }
        // Error 1044 gets one retry with no default database. Any other error is rethrown to the
        // outer handler and reported as "Can't connect to server!".
        try {
            connection.open();
        } catch (const db::DbError& e) {
            if (e.code() != kDatabaseAccessDenied)
                throw;
            // A login without rights on "mysql" still gets its listing.
            connection.setDatabase(QString());
            connection.open();
        }
    } catch (const db::DbError&) {
        ui::prompter().error(QStringLiteral("Can't connect to server!"));
        return nullptr;
    }
    return listing;
}

} // namespace tables
