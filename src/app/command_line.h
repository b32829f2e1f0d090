#pragma once

#include <QString>
#include <QStringList>

namespace app {

class TfrmMain;

// What the command line asks for.
struct CommandLine
{
    enum class Answer
    {
        Run,     // start the program
        Help,    // print `text` (the usage) to standard output and end with 0
        Version, // print `text` ("Tornquil 0.1.0") to standard output and end with 0
        Error    // print `text` (what is wrong, then the usage) to standard error and end with 1
    };
    Answer answer = Answer::Run;
    QString text;

    QStringList sqlFiles; // FILE.sql ...: each in a new SQL window (absolute paths)
    QString layoutFile;   // --layout FILE.lay (absolute path); empty: none
};

// Reads `arguments` (the program's name first), with relative paths taken
// from the current folder. Needs a QCoreApplication for the program's name in
// the usage. --help and --version win over anything else on the line, so
// that they answer even before the GUI has taken its own options out.
CommandLine ParseCommandLine(const QStringList& arguments);

// The layout first (Load layout may close the windows that are open), then
// each SQL file in a window of its own, in the order given.
void ApplyCommandLine(TfrmMain& main, const CommandLine& commandLine);

} // namespace app
