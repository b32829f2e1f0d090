/*
 * Checks a saved SQL's name, builds its file's prefix and path from the folder's TreePath, and
 * writes or reads the file's lines.
 */
#include "sql/saved_sql.h"

#include "store/atomic_file.h"
#include "store/text_lines.h"

#include <algorithm>

namespace sql {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

bool IsValidSqlName(const QString& name)
{
    return !name.isEmpty() && std::none_of(name.begin(), name.end(),
                                           [](QChar c) { return kForbiddenNameCharacters.contains(c); });
}

QString FolderPrefix(const QString& folderTreePath)
{
    // Drops the last three characters: "srv.shop.sql" gives "srv.shop.", and a path of three
    // characters or fewer gives an empty prefix.
    return folderTreePath.left(std::max<qsizetype>(0, folderTreePath.size() - 3));
}

QString SavedSqlFilePath(const QString& sqlFolder, const QString& folderTreePath, const QString& name)
{
    return sqlFolder + folderTreePath + QLatin1Char('.') + name + QStringLiteral(".sql");
}

QString SqlFileText(const QStringList& lines)
{
    QString text;
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    text.reserve(size);
    for (const QString& line : lines) {
        text += line;
        text += kCrLf;
    }
    return text;
}

bool WriteSqlFile(const QString& path, const QStringList& lines)
{
    return store::writeFileAtomically(path, SqlFileText(lines).toUtf8());
}

std::optional<QStringList> ReadSqlFile(const QString& path)
{
    return store::ReadTextLines(path);
}

} // namespace sql
