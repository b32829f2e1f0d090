/*
 * Ties the table-activity store to its file in the program folder. load reads the file at start-up
 * and turns a damaged-file result into one warning. save writes the store back at exit unless the
 * store is not open or load left the keepFile_ flag set, so load must run before save for that
 * guard to apply.
 */
#include "app/table_activity_file.h"

#include "store/options.h"
#include "store/table_activity.h"
#include "ui/prompter.h"

#include <QDir>

namespace app {

QString TableActivityFile::path()
{
    return store::programFolder() + store::TableActivity::fileName();
}

void TableActivityFile::load()
{
    const QString file = path();
    // Any result other than Damaged, such as a loaded file or no file at all, needs no word to the
    // user.
    if (activity_.load(file) != store::TableActivity::LoadResult::Damaged)
        return;
    // A non-empty damaged path means the store moved the bad file aside, so writing a fresh file
    // at exit loses nothing.
    if (!activity_.damagedPath().isEmpty()) {
        ui::prompter().warning(QStringLiteral("The table activity file was damaged and has been kept as %1. "
                                              "Tables start as recently used.")
                                   .arg(QDir::toNativeSeparators(activity_.damagedPath())));
        return;
    }
    // The bad file still sits at `file`; without this flag save would overwrite it at exit.
    keepFile_ = true;
    ui::prompter().warning(
        QStringLiteral("The table activity file %1 is damaged and could not be moved aside. "
                       "It is left as it is, and this session's table activity is not "
                       "saved. Tables start as recently used.")
            .arg(QDir::toNativeSeparators(file)));
}

void TableActivityFile::save()
{
    // A store that never opened has nothing to write, and a kept damaged file must not be
    // replaced.
    if (!activity_.isOpen() || keepFile_)
        return;
    const QString file = path();
    // A failed write is only reported; the program goes on.
    if (!activity_.save(file))
        ui::prompter().error(
            QStringLiteral("Can't write the table activity file %1.").arg(QDir::toNativeSeparators(file)));
}

} // namespace app
