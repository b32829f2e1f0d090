#pragma once

#include "db/result_set.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace sql {

// What a script run needs from the window it runs in. The executor knows no
// widget; the SQL window (and the tests) implement this.
class ScriptHost
{
public:
    virtual ~ScriptHost() = default;

    // Inputs.
    virtual QStringList editorLines() const = 0;
    virtual bool hasBreakpoint(int line) const = 0;
    virtual void setBreakpoint(int line, bool on) = 0;
    virtual QString caption() const = 0;
    // The window's connection. Both throw db::DbError with the server's text.
    virtual uint64_t executeStatement(const QString& statement) = 0; // affected rows
    virtual void openResult(const QString& statement) = 0;           // fills the window's result set
    virtual qsizetype resultRowCount() const = 0;
    virtual void closeResult() = 0;

    // Outputs.
    virtual void appendHistory(const QString& line) = 0;
    virtual QString statusText() const = 0;
    virtual void setStatusText(const QString& text) = 0;
    virtual void repaintNow() = 0;
    virtual void showMessage(const QString& text) = 0;
    // A failing "use" at the start of a fresh run: an error box with the server's text.
    virtual void showError(const QString& text) = 0;
    virtual void setContinueEnabled(bool enabled) = 0; // btnF9 and btnStop
    virtual void setExecutionLine(int line) = 0;       // -1: none
    virtual void showData() = 0;                       // the result into the grid; sets the status text
    virtual void freezeGrid(bool frozen) = 0;
};

// Runs the SQL editor's script: comment lines dropped, statements split at ";"
// from the end, "use" + the database, a header in the history pane, then the
// statements in order until the first that returns rows, pausing before a
// statement that begins on a breakpoint line.
class TScriptExecutor
{
public:
    explicit TScriptExecutor(ScriptHost& host);

    // Starts a fresh run, or continues a paused one. Errors of the statements
    // are reported through the host; anything else the host throws ends the
    // run (the status still gets its time suffix, the executor goes idle) and
    // is passed on to the caller.
    void Execute();
    void Stop();
    // Gutter click or F5 on `line`: nothing while running; clears the flag of
    // an empty line, inverts it otherwise.
    void ToggleBreakpoint(int line);
    // 00.500, 01:15.250, 1:02:05.000 (hours unpadded and not wrapped at a day).
    static QString FormatElapsed(qint64 milliseconds);

    bool Running = false;
    QStringList Statements; // last statement of the script at index 0
    QStringList States;     // "exec" or "break" + 8 digits (the breakpoint's line)
    QString DatabaseName;

private:
    bool prepare();
    void split(QString text);
    void file(QStringView piece);
    void run();
    bool runNext();
    bool runResultStatement(const QString& statement);
    bool runActionStatement(const QString& statement);
    void fail(const QString& caption, const QString& message);
    void writeElapsed();

    ScriptHost& host_;
    QElapsedTimer clock_; // started when a run starts or continues
    qint64 elapsed_ = 0;  // milliseconds, taken after each statement
};

} // namespace sql
