#pragma once

#include <QString>

#include <span>
#include <variant>

namespace store {

class SettingsStore;

// The program-wide settings (group "Options" of the settings file) and the
// folders computed from the program folder. Each starts with its default;
// the start-up loader reads them and writes missing ones back.
struct Options
{
    int Idiotic = 0;         // 1: ask "Are you sure?" before destructive commands
    QString SQLFolder;       // folder of the saved SQL files; default program folder + "SQLsave/"
    int SyntaxHighlight = 0; // 1: the SQL editor highlights syntax
    int ExpandSql = 1;       // 1: expand "sql" as soon as a database is opened
    int HideInactive = 1;    // 1: hide tables not used within HidePeriod days
    int HidePeriod = 1;      // days
    int SplashPeriod = 1500; // milliseconds the splash stays after loading the server list
    QString KeyPrefix;       // prefix of the names of new keys and indexes
    QString ParamBegin = QStringLiteral("<P>");
    QString ParamEnd = QStringLiteral("<\\P>");
    int FireReport = 1;   // double-click on a report: 1 edit, 2 design, 3 execute
    int ShowDesigner = 0; // 1: the main window shows its "Designer" menu; not in the options dialog

    // Not stored: computed from the program folder at start-up (end with '/').
    QString LayoutsFolder;
    QString ReportsFolder;
    QString DesignsFolder;

    bool operator==(const Options&) const = default;
};

// Group of the settings file that holds the settings.
inline constexpr QLatin1StringView kOptionsGroup("Options");

// One stored setting: its value name in group "Options" and the Options field
// that holds it. An int field is stored as an int value, a QString field as a
// string value. The default is the field's initial value in Options, except
// for SQLFolder (see defaultOptions()).
struct OptionSpec
{
    using Field = std::variant<int Options::*, QString Options::*>;

    QLatin1StringView name;
    Field field;

    bool isInt() const { return std::holds_alternative<int Options::*>(field); }
};

// The stored settings, in the order start-up loads them.
std::span<const OptionSpec> optionTable();
// The entry of `name` (case-insensitive, as in the settings file), or nullptr.
const OptionSpec* findOption(QStringView name);

// Every setting at its default, with SQLFolder = programFolder + "SQLsave/".
// The computed folders stay empty.
Options defaultOptions(const QString& programFolder);

enum class OptionRead
{
    Read,     // the value was there and went into `options`
    Missing,  // no such value; `options` is unchanged
    WrongType // the value is there but has the other type; `options` is unchanged
};

// Reads one setting from group "Options" of `settings` into `options`.
OptionRead readOption(const SettingsStore& settings, Options& options, const OptionSpec& spec);
// Writes one setting of `options` to group "Options"; false when the file
// could not be written.
bool writeOption(SettingsStore& settings, const Options& options, const OptionSpec& spec);
// The same by value name; false too for a name that is not in the table.
bool writeOption(SettingsStore& settings, const Options& options, QStringView name);

// The settings in force.
Options& options();

// The program folder, ending with '/': $TORNQUIL_HOME when set, else the
// application data folder (~/.local/share/Tornquil/).
QString programFolder();

} // namespace store
