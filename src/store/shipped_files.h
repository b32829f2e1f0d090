#pragma once

#include <QString>
#include <QStringList>

namespace store {

// The read-only folder of the files the program ships (report template,
// print logo): <prefix>/share/tornquil/ of an installed program, found from
// the executable's own folder so that a package installed under any prefix
// (or into a staging folder) finds its own. Empty when the program runs
// from its build folder.
QString shippedFolder();
// The shipped files' folder of an executable in `executableFolder`
// (<prefix>/bin -> <prefix>/share/tornquil/); empty when there is none.
QString shippedFolderBeside(const QString& executableFolder);
// `name` in shippedFolder(), or empty when not installed or not shipped.
QString shippedFile(const QString& name);

// Copies each file of `fromFolder` that `programFolder` lacks into it (the
// folder made when needed); files already there are the user's and stay as
// they are. A copy is writable by its owner even where the shipped file is
// read-only. Returns the names that could not be copied.
QStringList copyShippedFiles(const QString& fromFolder, const QString& programFolder);

} // namespace store
