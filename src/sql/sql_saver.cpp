#include "sql/sql_saver.h"

#include "sql/saved_sql.h"
#include "store/options.h"
#include "tree/navigator.h"
#include "tree/object_tree.h"
#include "ui/prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sql {

SqlSaver::SqlSaver(tree::ObjectTree& tree, tree::TreeNavigator& navigator)
    : tree_(tree), navigator_(navigator)
{}

std::optional<SaveOutcome> SqlSaver::Save(const SaveTarget& target, const QStringList& lines)
{
    tree::TSQLNode* sql = target.sql;
    const QString text = SqlFileText(lines);
    const QString initial = sql->Name.isEmpty() ? QStringLiteral("sqlname") : sql->Name;
    const std::optional<QString> answer = ui::prompter().textInput(QStringLiteral("Input SQL name"), initial);
    if (!answer)
        return std::nullopt;
    const QString name = *answer;
    if (!IsValidSqlName(name)) {
        ui::prompter().error(QStringLiteral("Empty name or illegal character in name!!"));
        return std::nullopt;
    }

    const QString sqlFolder = store::options().SQLFolder;
    if (!sqlFolder.isEmpty() && !QFileInfo(sqlFolder).isDir() && !QDir().mkdir(sqlFolder)) {
        ui::prompter().error(QStringLiteral("Can't create SQL save folder!!"));
        return std::nullopt;
    }

    const QString path = SavedSqlFilePath(sqlFolder, target.folder->TreePath, name);
    if (QFileInfo::exists(path) &&
        ui::prompter().askOkCancel(QStringLiteral("Overwrite existing?")) == ui::OkCancel::Cancel)
        return std::nullopt;

    // The new file first: should writing fail, the old one is still there.
    if (!WriteSqlFile(path, lines)) {
        ui::prompter().error(QStringLiteral("Can't write the SQL file!\r\n\r\n") +
                             QDir::toNativeSeparators(path));
        return std::nullopt;
    }
    if (!sql->Name.isEmpty() && sql->Name != name) {
        // A failed rename (no such file, or an older ".deleted" in the way,
        // which is never overwritten) leaves the old file as it is.
        const QString old = SavedSqlFilePath(sqlFolder, target.folder->TreePath, sql->Name);
        QFile::rename(old, old + QStringLiteral(".deleted"));
    }

    const QString prefix = FolderPrefix(target.folder->TreePath);
    sql->SqlList = lines;
    sql->Sql = text;
    sql->Name = name;
    sql->SQLShown = true;
    sql->TreePath = prefix + name;

    SaveOutcome outcome{prefix + name, sql, target.treeNode};
    if (tree::TreeNode* folderNode = this->folderNode(target.folder)) {
        tree::TreeNode* existing = nullptr;
        for (int i = 0; i < folderNode->childCount() && !existing; ++i) {
            auto* child = folderNode->child(i)->objectAs<tree::TSQLNode>();
            if (child && child->Name == name)
                existing = folderNode->child(i);
        }
        if (existing) {
            auto* object = existing->objectAs<tree::TSQLNode>();
            tree_.setText(existing, name);
            object->Sql = sql->Sql;
            object->SqlList = lines;
            object->Name = name;
            object->TreePath = prefix + name;
        } else if (navigator_.AddSqlNode(folderNode, name, lines)) {
            // The new node's object takes over from the window's own.
            tree::TreeNode* added = folderNode->child(folderNode->childCount() - 1);
            auto* object = added->objectAs<tree::TSQLNode>();
            object->Sql = sql->Sql;
            object->SQLShown = true;
            outcome.sql = object;
            outcome.treeNode = added;
        }
        tree_.refreshImages();
    }
    return outcome;
}

// The tree node that carries the folder object, found by the object itself:
// a path would miss folders of servers or databases with a "." in their name.
tree::TreeNode* SqlSaver::folderNode(const tree::TSQLsNode* folder) const
{
    for (tree::TreeNode* node : tree_.nodesInOrder()) {
        if (node->object() == folder)
            return node;
    }
    return nullptr;
}

} // namespace sql
