#pragma once

#include <QString>

namespace store {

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
    int FireReport = 1; // double-click on a report: 1 edit, 2 design, 3 execute

    // Not stored: computed from the program folder at start-up (end with '/').
    QString LayoutsFolder;
    QString ReportsFolder;
    QString DesignsFolder;
};

// The settings in force.
Options& options();

// The program folder, ending with '/': $TORNQUIL_HOME when set, else the
// application data folder (~/.local/share/Tornquil/).
QString programFolder();

} // namespace store
