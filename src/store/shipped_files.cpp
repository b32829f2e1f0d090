/*
 * Finds the folder of files shipped with the program by joining the executable's folder with a
 * relative path fixed at build time, and copies its files into a program folder. shippedFile()
 * builds on shippedFolder(), which builds on shippedFolderBeside(); each gives an empty string
 * when a step finds nothing, so callers test for emptiness rather than for errors.
 */
#include "store/shipped_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef TORNQUIL_SHIPPED_FROM_BIN
#error "TORNQUIL_SHIPPED_FROM_BIN: the shipped files' folder relative to the executable's"
#endif

namespace store {

QString shippedFolderBeside(const QString& executableFolder)
{
    const QDir folder(QDir(executableFolder).filePath(QStringLiteral(TORNQUIL_SHIPPED_FROM_BIN)));
    // The trailing '/' lets callers append a file name directly, as shippedFile() does.
    return folder.exists() ? folder.absolutePath() + QLatin1Char('/') : QString();
}

QString shippedFolder()
{
    // applicationDirPath() needs a QCoreApplication; before one exists the folder reads as empty.
    return QCoreApplication::instance() ? shippedFolderBeside(QCoreApplication::applicationDirPath())
                                        : QString();
}

QString shippedFile(const QString& name)
{
    const QString folder = shippedFolder();
    if (folder.isEmpty())
        return {};
    const QString path = folder + name;
    return QFileInfo(path).isFile() ? path : QString();
}

QStringList copyShippedFiles(const QString& fromFolder, const QString& programFolder)
{
    QStringList failed;
    if (fromFolder.isEmpty())
        return failed;
    const QDir target(programFolder);
    const QFileInfoList shipped = QDir(fromFolder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : shipped) {
        const QString path = target.filePath(file.fileName());
        if (QFileInfo::exists(path))
            continue;
        // QFile::copy fills a temporary file and renames it: a failed copy
        // leaves no half file that a later start would take for the user's.
        if (!QDir().mkpath(target.absolutePath()) || !QFile::copy(file.absoluteFilePath(), path)) {
            failed << file.fileName();
            continue;
        }
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOwner | QFile::WriteOwner);
    }
    return failed;
}

} // namespace store
