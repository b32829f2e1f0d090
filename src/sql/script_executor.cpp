#include "sql/script_executor.h"

#include "db/db_error.h"
#include "db/quoting.h"
#include "db/waiting.h"

#include <QChar>
#include <QLatin1String>
#include <QStringView>

namespace sql {

namespace {

const QLatin1String MarkerPrefix("<PW_breakpoint_");
constexpr qsizetype MarkerDigits = 8;
constexpr qsizetype MarkerLength = 24; // prefix, digits, '>'
static_assert(MarkerLength == 15 + MarkerDigits + 1);

const QLatin1String Exec("exec");
const QLatin1String Break("break");
const QLatin1String Separator("----------");

bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 0x20 || c.isSpace() || c.category() == QChar::Other_Control;
}

QStringView trimmed(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlankOrControl(s[begin]))
        ++begin;
    while (end > begin && isBlankOrControl(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

QString leftTrimmed(const QString& s)
{
    qsizetype begin = 0;
    while (begin < s.size() && isBlankOrControl(s[begin]))
        ++begin;
    return s.sliced(begin);
}

QString marker(qsizetype line)
{
    return MarkerPrefix + QStringLiteral("%1>").arg(line, MarkerDigits, 10, QLatin1Char('0'));
}

// Only a whole token counts as a marker, so that SQL which happens to contain
// the prefix is neither cut nor taken for a breakpoint.
bool isMarkerAt(QStringView s, qsizetype at)
{
    if (s.size() - at < MarkerLength || !s.sliced(at).startsWith(MarkerPrefix))
        return false;
    for (qsizetype i = at + MarkerPrefix.size(); i < at + MarkerLength - 1; ++i) {
        if (s[i] < QLatin1Char('0') || s[i] > QLatin1Char('9'))
            return false;
    }
    return s[at + MarkerLength - 1] == QLatin1Char('>');
}

qsizetype findMarker(QStringView s, qsizetype from)
{
    for (qsizetype at = s.indexOf(MarkerPrefix, from); at >= 0; at = s.indexOf(MarkerPrefix, at + 1)) {
        if (isMarkerAt(s, at))
            return at;
    }
    return -1;
}

bool isResultStatement(const QString& statement)
{
    // A plain prefix test: "SHOWx" passes, "DESC t" and "(SELECT ...)" do not.
    static const QLatin1String prefixes[] = {QLatin1String("SELECT"), QLatin1String("SHOW"),
                                             QLatin1String("DESCRIBE"), QLatin1String("CHECK"),
                                             QLatin1String("EXPLAIN")};
    for (const QLatin1String& p : prefixes) {
        if (statement.startsWith(p, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

TScriptExecutor::TScriptExecutor(ScriptHost& host) : host_(host) {}

void TScriptExecutor::Execute()
{
    if (!Running && !prepare())
        return;
    run();
}

void TScriptExecutor::Stop()
{
    Running = false;
    host_.setContinueEnabled(false);
    host_.setExecutionLine(-1);
}

void TScriptExecutor::ToggleBreakpoint(int line)
{
    if (Running)
        return;
    const QStringList lines = host_.editorLines();
    if (line < 0 || line >= lines.size())
        return;
    if (trimmed(lines.at(line)).isEmpty())
        host_.setBreakpoint(line, false);
    else
        host_.setBreakpoint(line, !host_.hasBreakpoint(line));
}

QString TScriptExecutor::FormatElapsed(qint64 milliseconds)
{
    const qint64 t = qMax<qint64>(milliseconds, 0);
    const qint64 hours = t / 3600000;
    const qint64 minutes = t / 60000 % 60;
    const qint64 seconds = t / 1000 % 60;
    const QLatin1Char zero('0');
    QString text = QStringLiteral("%1.%2").arg(seconds, 2, 10, zero).arg(t % 1000, 3, 10, zero);
    if (minutes != 0 || hours != 0)
        text.prepend(QStringLiteral("%1:").arg(minutes, 2, 10, zero));
    if (hours != 0)
        text.prepend(QString::number(hours) + QLatin1Char(':'));
    return text;
}

// A fresh run: comment lines out, lines joined with breakpoint markers, the
// text split into statements, the database selected and the header written.
bool TScriptExecutor::prepare()
{
    QStringList lines = host_.editorLines();
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        // Tested on the line as it stands: "  # x" is not a comment line.
        if (lines.at(i).startsWith(QLatin1Char('#')) || lines.at(i).startsWith(QLatin1String("//"))) {
            lines[i].clear();
            if (host_.hasBreakpoint(int(i)))
                host_.setBreakpoint(int(i), false);
        }
    }

    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 1;
    QString text;
    text.reserve(size);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (host_.hasBreakpoint(int(i)))
            text += marker(i);
        text += lines.at(i);
        text += QLatin1Char(' ');
    }

    Statements.clear();
    States.clear();
    split(std::move(text));
    if (Statements.size() != States.size()) {
        Running = false;
        host_.showMessage(QStringLiteral("Something went wrong(tm)!"));
        return false;
    }

    try {
        host_.executeStatement(QLatin1String("use ") + db::quoteIdentifier(DatabaseName));
    } catch (const db::DbError& e) {
        host_.showError(e.message());
        return false;
    }

    host_.appendHistory(QStringLiteral("##########"));
    host_.appendHistory(host_.caption());
    host_.appendHistory(QStringLiteral(" "));
    Running = true;
    return true;
}

// Cuts the text at each ";" from the end towards the start, so the script's
// last statement is filed first. Empty pieces after a ";" are dropped; the
// piece before the first ";" is always filed, as it stands.
void TScriptExecutor::split(QString text)
{
    for (qsizetype semicolon = text.lastIndexOf(QLatin1Char(';')); semicolon >= 0;
         semicolon = text.lastIndexOf(QLatin1Char(';'))) {
        const QStringView piece = trimmed(QStringView(text).sliced(semicolon + 1));
        if (!piece.isEmpty())
            file(piece);
        text.truncate(semicolon);
    }
    file(text);
}

// The first marker of a piece decides where it pauses; all markers leave it.
void TScriptExecutor::file(QStringView piece)
{
    qsizetype at = findMarker(piece, 0);
    if (at < 0) {
        States.append(Exec);
        Statements.append(piece.toString());
        return;
    }
    States.append(Break + piece.sliced(at + MarkerPrefix.size(), MarkerDigits).toString());
    QString statement;
    statement.reserve(piece.size());
    qsizetype from = 0;
    for (; at >= 0; at = findMarker(piece, from)) {
        statement += piece.sliced(from, at - from);
        from = at + MarkerLength;
    }
    statement += piece.sliced(from);
    Statements.append(statement);
}

// Runs from the first statement left until the lists are empty, a statement
// fails, a result is shown or a breakpoint pauses the run.
void TScriptExecutor::run()
{
    clock_.start();
    elapsed_ = 0;
    // A long script shows the waiting window; its Cancel ends the run after
    // the statement that runs (which the server is asked to interrupt).
    const db::LongOperation script(QStringLiteral("Running the script"));
    try {
        while (!Statements.isEmpty() && runNext()) {
            if (script.cancelled() && !Statements.isEmpty()) {
                host_.appendHistory(QStringLiteral("Cancelled: the statements left were not run."));
                host_.appendHistory(Separator);
                Running = false;
                host_.setContinueEnabled(false);
                host_.setExecutionLine(-1);
                Statements.clear();
                States.clear();
                break;
            }
        }
    } catch (...) {
        // Not a statement's error (those are reported above): the time is
        // still written, the run is given up so that the next Execute starts
        // afresh, and the error goes on to the application's error box.
        writeElapsed();
        Running = false;
        host_.setContinueEnabled(false);
        host_.setExecutionLine(-1);
        throw;
    }
    writeElapsed();
    if (Statements.isEmpty()) {
        Running = false;
        host_.setExecutionLine(-1);
    }
}

// Runs (or pauses before) the entry with the highest index; false ends the loop.
bool TScriptExecutor::runNext()
{
    const qsizetype current = Statements.size() - 1;
    const QString state = States.at(current);
    if (state.contains(Break)) {
        host_.setContinueEnabled(true);
        States[current] = Exec;
        host_.setExecutionLine(state.right(MarkerDigits).toInt());
        return false;
    }
    host_.setContinueEnabled(false);
    const QString statement = leftTrimmed(Statements.at(current));
    return isResultStatement(statement) ? runResultStatement(statement) : runActionStatement(statement);
}

bool TScriptExecutor::runResultStatement(const QString& statement)
{
    host_.closeResult();
    host_.setStatusText(statement);
    host_.repaintNow();
    host_.freezeGrid(true);
    host_.appendHistory(statement);
    try {
        host_.openResult(statement);
    } catch (const db::DbError& e) {
        host_.freezeGrid(false);
        elapsed_ = clock_.elapsed();
        fail(QStringLiteral("Query: ERROR!\r\n\r\n"), e.message());
        return false;
    } catch (...) {
        host_.freezeGrid(false);
        throw;
    }
    host_.freezeGrid(false);
    elapsed_ = clock_.elapsed();
    host_.appendHistory(QLatin1String("RR: ") + QString::number(host_.resultRowCount()));
    host_.appendHistory(Separator);
    host_.showData();
    if (Statements.size() > 1)
        host_.showMessage(QStringLiteral(
            "WARNING!\r\n\r\nSome SQL statements have not been executed! Multiple SELECT statements!!"));
    // One result per run: whatever follows is dropped.
    Running = false;
    Statements.clear();
    States.clear();
    return false;
}

bool TScriptExecutor::runActionStatement(const QString& statement)
{
    host_.setStatusText(statement);
    host_.repaintNow();
    host_.appendHistory(statement);
    uint64_t affected = 0;
    try {
        affected = host_.executeStatement(statement);
    } catch (const db::DbError& e) {
        elapsed_ = clock_.elapsed();
        fail(QStringLiteral("Transaction: ERROR!\r\n\r\n"), e.message());
        return false;
    }
    host_.appendHistory(QLatin1String("AR: ") + QString::number(affected));
    host_.appendHistory(Separator);
    host_.setStatusText(QStringLiteral("Done!"));
    elapsed_ = clock_.elapsed();
    Statements.removeLast();
    States.removeLast();
    return true;
}

// A failed statement ends the run; what ran before it keeps its effect.
void TScriptExecutor::fail(const QString& caption, const QString& message)
{
    host_.appendHistory(QLatin1String("ERROR: ") + message);
    host_.appendHistory(Separator);
    host_.showMessage(caption + message);
    Running = false;
    host_.setExecutionLine(-1);
}

void TScriptExecutor::writeElapsed()
{
    host_.setStatusText(host_.statusText() + QLatin1String("  (time: ") + FormatElapsed(elapsed_) +
                        QLatin1Char(')'));
}

} // namespace sql
