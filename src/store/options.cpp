/*
 * Maps each stored setting of group "Options" to its Options field through one table of name and
 * member-pointer pairs, and reads or writes one setting at a time through SettingsStore.
 * readOption first asks the store for the value's type, so that a missing value and a value of the
 * wrong kind are told apart, then reads by the field's variant alternative (int or QString).
 * writeOption picks writeInt or writeString the same way, and its name overload resolves the entry
 * with findOption first. options() holds the program-wide instance, and programFolder() gives the
 * folder from which defaultOptions() derives SQLFolder.
 */
#include "store/options.h"

#include "store/settings_store.h"

#include <QDir>
#include <QStandardPaths>

#include <array>

namespace store {

namespace {

// The size counts the entries below; an entry added without raising it gives too many initializers
// and does not compile.
const std::array<OptionSpec, 12> kOptionTable = {{
    {QLatin1StringView("Idiotic"), &Options::Idiotic},
    {QLatin1StringView("SQLFolder"), &Options::SQLFolder},
    {QLatin1StringView("SyntaxHighlight"), &Options::SyntaxHighlight},
    {QLatin1StringView("ExpandSql"), &Options::ExpandSql},
    {QLatin1StringView("HideInactive"), &Options::HideInactive},
    {QLatin1StringView("HidePeriod"), &Options::HidePeriod},
    {QLatin1StringView("SplashPeriod"), &Options::SplashPeriod},
    {QLatin1StringView("KeyPrefix"), &Options::KeyPrefix},
    {QLatin1StringView("ParamBegin"), &Options::ParamBegin},
    {QLatin1StringView("ParamEnd"), &Options::ParamEnd},
    {QLatin1StringView("FireReport"), &Options::FireReport},
    {QLatin1StringView("ShowDesigner"), &Options::ShowDesigner},
}};

// "dir", "dir/" and "dir//" all give "dir/"; a relative folder is made absolute.
QString asFolder(const QString& path)
{
    // fromNativeSeparators turns '\' into '/', absolutePath resolves a relative path against the
    // current directory, and cleanPath collapses "//" and drops a trailing '/': "dir//" from
    // "/home/u" gives "/home/u/dir".
    QString folder = QDir::cleanPath(QDir(QDir::fromNativeSeparators(path)).absolutePath());
    // The check keeps the root "/", which cleanPath leaves with its slash, from becoming "//".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

Options& options()
{
    // Built on first call from the field initializers, not from defaultOptions(), so SQLFolder
    // stays empty until the loader sets it.
    static Options current;
    return current;
}

QString programFolder()
{
    // A variable that is set but empty counts as unset.
    const QString home = qEnvironmentVariable("TORNQUIL_HOME");
    if (!home.isEmpty())
        return asFolder(home);
    // Built from the generic location so that the folder does not depend on
    // the organisation and application names set on the QCoreApplication.
    return asFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                    QLatin1String("/Tornquil"));
}

std::span<const OptionSpec> optionTable()
{
    return kOptionTable;
}

const OptionSpec* findOption(QStringView name)
{
    for (const OptionSpec& spec : kOptionTable) {
        if (name.compare(spec.name, Qt::CaseInsensitive) == 0)
            return &spec;
    }
    return nullptr;
}

Options defaultOptions(const QString& programFolder)
{
    Options defaults;
    // programFolder already ends with '/', so "/home/u/.local/share/Tornquil/" gives
    // ".../Tornquil/SQLsave/".
    defaults.SQLFolder = programFolder + QLatin1String("SQLsave/");
    return defaults;
}

OptionRead readOption(const SettingsStore& settings, Options& options, const OptionSpec& spec)
{
    const QString group(kOptionsGroup);
    const QString name(spec.name);
    // Each SettingsStore call loads the file anew, so one option read reads the file twice: once
    // here and once for the value.
    const SettingsStore::ValueType type = settings.valueType(group, name);
    if (type == SettingsStore::ValueType::None)
        return OptionRead::Missing;

    if (const auto* intField = std::get_if<int Options::*>(&spec.field)) {
        const std::optional<int> value = settings.readInt(group, name);
        // WrongType also covers a damaged "int:" value and plain text that is not a decimal
        // number.
        if (!value)
            return OptionRead::WrongType;
        options.*(*intField) = *value;
    } else {
        const std::optional<QString> value = settings.readString(group, name);
        if (!value)
            return OptionRead::WrongType;
        // Not the int alternative, so with only two alternatives std::get cannot throw here.
        options.*std::get<QString Options::*>(spec.field) = *value;
    }
    return OptionRead::Read;
}

bool writeOption(SettingsStore& settings, const Options& options, const OptionSpec& spec)
{
    const QString group(kOptionsGroup);
    const QString name(spec.name);
    if (const auto* intField = std::get_if<int Options::*>(&spec.field))
        return settings.writeInt(group, name, options.*(*intField));
    return settings.writeString(group, name, options.*std::get<QString Options::*>(spec.field));
}

bool writeOption(SettingsStore& settings, const Options& options, QStringView name)
{
    const OptionSpec* spec = findOption(name);
    // An unknown name returns false without touching the file.
    return spec && writeOption(settings, options, *spec);
}

} // namespace store
