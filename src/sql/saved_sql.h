#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Saved SQL on disk: one file per saved SQL in the SQL folder, named after the
// "sql" folder it belongs to and the SQL's name, holding the editor's lines,
// each ending with CR LF, in UTF-8. Its name changed, a saved SQL keeps its
// old file under the old name followed by ".deleted".
namespace sql {

// The nine characters a saved SQL's name may not contain.
inline constexpr QLatin1StringView kForbiddenNameCharacters("\\/:*?\"<>|");

// A name the user may save under: not empty, none of the forbidden characters.
bool IsValidSqlName(const QString& name);

// The prefix of the saved SQL of a folder: its TreePath without the folder
// word ("srv.shop." from "srv.shop.sql"). Saved SQL TreePaths and window
// captions are this prefix followed by the name.
QString FolderPrefix(const QString& folderTreePath);

// The file of saved SQL `name` of the folder whose TreePath is given:
// `sqlFolder` (used as a plain prefix), the TreePath, ".", the name, ".sql".
QString SavedSqlFilePath(const QString& sqlFolder, const QString& folderTreePath, const QString& name);

// The file's text: every line followed by CR LF.
QString SqlFileText(const QStringList& lines);

// Writes the lines as the file's text, in UTF-8, replacing the file in one
// step (never half written). False when that failed.
bool WriteSqlFile(const QString& path, const QStringList& lines);

// The lines of a saved-SQL file, read as store::ReadTextLines reads them.
// Nothing when it can't be read.
std::optional<QStringList> ReadSqlFile(const QString& path);

} // namespace sql
