#include "app/settings_loader.h"

#include "store/options.h"
#include "store/settings_store.h"
#include "ui/prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <span>

namespace app {

namespace {

// Idiotic .. SplashPeriod come before the folders, the rest after them.
constexpr std::size_t kLoadedBeforeFolders = 7;

// True when the settings file can be read, or did not exist and has now been
// created empty.
bool openOrCreate(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        return true;
    if (QFileInfo::exists(path))
        return false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // NewOnly: never empty a file that someone else has just written.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.open(QIODevice::ReadOnly);
}

void loadValues(store::SettingsStore& settings, store::Options& options, const store::Options& defaults,
                std::span<const store::OptionSpec> specs)
{
    for (const store::OptionSpec& spec : specs) {
        switch (store::readOption(settings, options, spec)) {
        case store::OptionRead::Read:
            break;
        case store::OptionRead::Missing:
            std::visit([&](auto field) { options.*field = defaults.*field; }, spec.field);
            // A failed write is no reason to stop: the default is in force anyway.
            store::writeOption(settings, options, spec);
            break;
        case store::OptionRead::WrongType:
            throw SettingsError(
                QStringLiteral("The setting \"%1\" in %2 is not %3.")
                    .arg(spec.name, QDir::toNativeSeparators(settings.filePath()),
                         spec.isInt() ? QStringLiteral("an integer") : QStringLiteral("a string")));
        }
    }
}

} // namespace

SettingsError::SettingsError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}

void LoadSettings(store::SettingsStore& settings, store::Options& options, const QString& programFolder)
{
    if (!openOrCreate(settings.filePath()))
        return;

    QString folder = programFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const store::Options defaults = store::defaultOptions(folder);
    const std::span<const store::OptionSpec> table = store::optionTable();

    loadValues(settings, options, defaults, table.first(kLoadedBeforeFolders));

    options.LayoutsFolder = folder + QLatin1String("Layouts/");
    options.ReportsFolder = folder + QLatin1String("Reports/");
    options.DesignsFolder = folder + QLatin1String("Designs/");
    if (!QDir().mkpath(options.LayoutsFolder)) {
        ui::prompter().error(QStringLiteral("Can't create Layout save folder!!"));
        return;
    }

    loadValues(settings, options, defaults, table.subspan(kLoadedBeforeFolders));
}

void ReportUnreadableSettings(const store::SettingsStore& settings)
{
    // A file damaged wholesale would make a message taller than the screen.
    constexpr std::size_t kListed = 12;
    const std::vector<store::SettingsStore::UnreadableLine> lines = settings.unreadableLines();
    if (lines.empty())
        return;
    QString text = QStringLiteral("Some lines of the settings file %1 can't be read; "
                                  "they are kept in the file as they are:\r\n")
                       .arg(QDir::toNativeSeparators(settings.filePath()));
    for (std::size_t i = 0; i < lines.size() && i < kListed; ++i)
        text += QStringLiteral("\r\nline %1: %2").arg(lines[i].number).arg(lines[i].text.left(80));
    if (lines.size() > kListed)
        text += QStringLiteral("\r\n(and %1 more)").arg(lines.size() - kListed);
    ui::prompter().warning(text);
}

} // namespace app
