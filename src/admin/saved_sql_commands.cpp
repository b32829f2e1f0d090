#include "admin/saved_sql_commands.h"

#include "admin/undelete_dialog.h"

#include "sql/saved_sql.h"
#include "store/options.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "tree/tree_lookups.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace admin {

namespace {

const QString kDeletedSuffix = QStringLiteral(".deleted");
const QString kSqlSuffix = QStringLiteral(".sql");
const QString kSqlInfix = QStringLiteral(".sql.");

// The lines of a restored file; nothing when it is no regular file (a FIFO
// would block the read) or can't be read.
std::optional<QStringList> restoredLines(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return sql::ReadSqlFile(path);
}

} // namespace

QStringList RestorableSqlFiles(const QString& sqlFolder, const QString& folderTreePath)
{
    // Files only: no folders, FIFOs or devices. The file system returns its
    // entries in no particular order, so each group is listed by name.
    QStringList files = QDir(sqlFolder).entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
    files.sort(Qt::CaseSensitive);

    const QString ownHead = folderTreePath + QLatin1Char('.');
    const QString ownTail = kSqlSuffix + kDeletedSuffix;
    QStringList own;
    QStringList others;
    for (const QString& file : std::as_const(files)) {
        if (file.startsWith(ownHead) && file.endsWith(ownTail))
            own << file;
        else if (file.contains(kSqlInfix) || file.endsWith(kSqlSuffix))
            others << file;
    }
    return own + others;
}

std::optional<SqlRestore> PlanSqlRestore(const QString& fileName, const QString& folderTreePath)
{
    SqlRestore restore;
    restore.deleted = fileName.endsWith(kDeletedSuffix);
    const QString file = restore.deleted ? fileName.chopped(kDeletedSuffix.size()) : fileName;

    const qsizetype infix = file.indexOf(kSqlInfix);
    if (infix < 0)
        return std::nullopt;
    // The part before the infix is the TreePath of the folder the file was
    // saved in; it is replaced by this folder's.
    restore.target = folderTreePath + file.mid(infix + kSqlSuffix.size());
    restore.name = file.mid(infix + kSqlInfix.size());
    if (restore.name.endsWith(kSqlSuffix))
        restore.name.chop(kSqlSuffix.size());
    if (restore.name.isEmpty())
        return std::nullopt;
    return restore;
}

SavedSqlCommands::SavedSqlCommands(tree::ObjectTree& tree, tree::TreeNavigator& navigator,
                                   tree::CloseNodeWindow closeNodeWindow)
    : tree_(tree), navigator_(navigator), closeNodeWindow_(std::move(closeNodeWindow))
{}

void SavedSqlCommands::acDeleteSqlExecute()
{
    tree::TreeNode* node = tree_.currentNode();
    auto* sqlObject = node ? node->objectAs<tree::TSQLNode>() : nullptr;
    tree::TreeNode* folderNode =
        sqlObject ? tree::FindAncestorOfClass(node, QStringLiteral("TSQLsNode")) : nullptr;
    auto* folder = folderNode ? folderNode->objectAs<tree::TSQLsNode>() : nullptr;
    if (!folder)
        return;

    const QString file = sql::SavedSqlFilePath(store::options().SQLFolder, folder->TreePath, sqlObject->Name);
    // QFile::rename never replaces an existing file: a second delete of the
    // same name fails while the first ".deleted" file is there.
    if (!QFile::rename(file, file + kDeletedSuffix)) {
        ui::prompter().error(
            QStringLiteral("Can't delete SQL object!! Please send one nasty email to mr.Varle."));
        return;
    }
    if (sqlObject->SQLShown && closeNodeWindow_)
        closeNodeWindow_(node, tree::WindowKind::SavedSql);
    tree_.deleteNode(node);
}

void SavedSqlCommands::acUndeleteSQLExecute()
{
    tree::TreeNode* folderNode = tree_.currentNode();
    auto* folder = folderNode ? folderNode->objectAs<tree::TSQLsNode>() : nullptr;
    if (!folder)
        return;

    const QString sqlFolder = store::options().SQLFolder;
    const QString treePath = folder->TreePath;
    const std::optional<QStringList> chosen =
        TfrmUndelete::choose(RestorableSqlFiles(sqlFolder, treePath), QApplication::activeWindow());
    if (!chosen)
        return;

    QStringList failed;
    for (const QString& file : *chosen) {
        const std::optional<SqlRestore> restore = PlanSqlRestore(file, treePath);
        if (!restore) {
            failed << file;
            continue;
        }
        // Neither call replaces an existing file. When the target name is
        // taken the source stays, and the target's own lines are shown.
        const QString target = sqlFolder + restore->target;
        if (restore->deleted)
            QFile::rename(sqlFolder + file, target);
        else
            QFile::copy(sqlFolder + file, target);

        const std::optional<QStringList> lines = restoredLines(target);
        if (!lines) {
            failed << file;
            continue;
        }
        if (folder->InitDone)
            folder->InitDone = navigator_.AddSqlNode(folderNode, restore->name, *lines);
    }

    if (!failed.isEmpty())
        ui::prompter().error(QStringLiteral("Can't restore these files:\r\n") +
                             failed.join(QStringLiteral("\r\n")));
}

} // namespace admin
