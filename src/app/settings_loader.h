#pragma once

#include <QString>

#include <stdexcept>

namespace store {
class SettingsStore;
struct Options;
} // namespace store

namespace app {

// A start-up step that cannot go on, for example a setting stored with the
// wrong type. what() is the same text in UTF-8.
class SettingsError : public std::runtime_error
{
public:
    explicit SettingsError(const QString& text);

    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// Loads the settings at start-up from group "Options" of `settings` into
// `options`, writing the default of every missing value, and computes the
// Layouts, Reports and Designs folders below `programFolder` (which ends
// with '/'):
//
// 1. The settings file is opened, or created (empty) when missing. When it can
//    be neither, nothing else happens: `options` is left as it is, so every
//    setting keeps its default and the folders stay empty.
// 2. Idiotic, SQLFolder, SyntaxHighlight, ExpandSql, HideInactive, HidePeriod,
//    SplashPeriod: each is read when present, otherwise its default is set and
//    written. SQLFolder's default is programFolder + "SQLsave/"; a stored
//    SQLFolder is taken as it stands.
// 3. LayoutsFolder, ReportsFolder and DesignsFolder are set; the Layouts folder
//    is created when missing (the others are not). When it cannot be created,
//    the error "Can't create Layout save folder!!" is shown through the
//    Prompter and loading ends normally here: KeyPrefix, ParamBegin, ParamEnd
//    and FireReport keep their values and are neither read nor written.
// 4. KeyPrefix, ParamBegin, ParamEnd, FireReport as in step 2.
//
// Values are taken without range tests. A default that cannot be written (a
// file that can be read but not written) is still used.
//
// A value stored with the wrong type throws SettingsError; the settings loaded
// before it stay in `options` and the later steps are skipped. The loader does
// not show that error: the caller (the main window's start-up) catches it,
// shows text() as an error message, skips its own remaining start-up steps
// and opens the window all the same.
void LoadSettings(store::SettingsStore& settings, store::Options& options, const QString& programFolder);

// Tells the user, once, which lines of the settings file hold nothing the
// program can read (they stay in the file as they are): a warning naming the
// file and each line by number. Nothing when every line reads.
void ReportUnreadableSettings(const store::SettingsStore& settings);

} // namespace app
