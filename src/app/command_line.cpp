/*
 * Parses the program's arguments into a CommandLine value and, once the main window exists,
 * applies it. ParseCommandLine decides between running, printing help or the version, and
 * reporting an error. It also turns every file argument into an absolute, cleaned path.
 * ApplyCommandLine hands those paths to the main window's layout and SQL window services.
 */
#include "app/command_line.h"

#include "app/layout_files.h"
#include "app/main_window.h"
#include "app/version.h"
#include "sql/sql_windows.h"

#include <QCommandLineParser>
#include <QDir>

namespace app {

CommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Administration and queries for MySQL and MariaDB servers."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption layout(QStringLiteral("layout"),
                                    QStringLiteral("Loads the layout file <file> after start-up."),
                                    QStringLiteral("file"));
    parser.addOption(layout);
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("SQL files, each opened in a new SQL window."),
                                 QStringLiteral("[FILE.sql...]"));

    CommandLine commandLine;
    // The parse result is kept but checked only after version and help, so an unknown option does
    // not hide them.
    const bool parsed = parser.parse(arguments);
    if (parser.isSet(version)) {
        commandLine.answer = CommandLine::Answer::Version;
        commandLine.text = QStringLiteral("Tornquil ") + QLatin1String(kVersion) + QLatin1Char('\n');
        return commandLine;
    }
    // The help-all option is looked up by name and gets the same usage text as --help.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        commandLine.answer = CommandLine::Answer::Help;
        commandLine.text = parser.helpText();
        return commandLine;
    }
    if (!parsed) {
        commandLine.answer = CommandLine::Answer::Error;
        // A failed parse gets the parser's message followed by the full usage.
        commandLine.text = parser.errorText() + QLatin1Char('\n') + parser.helpText();
        return commandLine;
    }

    // Paths are fixed against the folder current at parse time and cleaned of "." and "..": from
    // /w/p, "../a.sql" becomes /w/a.sql.
    const QDir here = QDir::current();
    for (const QString& file : parser.positionalArguments())
        commandLine.sqlFiles << QDir::cleanPath(here.absoluteFilePath(file));
    if (parser.isSet(layout))
        commandLine.layoutFile = QDir::cleanPath(here.absoluteFilePath(parser.value(layout)));
    return commandLine;
}

void ApplyCommandLine(TfrmMain& main, const CommandLine& commandLine)
{
    // An empty layout path means no --layout was given, so no layout is loaded.
    if (!commandLine.layoutFile.isEmpty())
        main.layoutFiles().LoadLayout(WithLayoutExtension(commandLine.layoutFile));
    for (const QString& file : commandLine.sqlFiles)
        main.sqlWindows().OpenSqlFile(file);
}

} // namespace app
