// TfrmSql as the host of its script executor: the connection of its database
// node, the status panel, the history pane, the grid and the editor's marks.
#include "sql/sql_window.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "grid/grid_view.h"
#include "grid/result_model.h"
#include "sql/sql_editor.h"
#include "tree/node_objects.h"
#include "ui/busy_cursor.h"
#include "ui/prompter.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>

#include <exception>
#include <optional>

namespace sql {

namespace {

// How often a running script lets the window paint.
constexpr qint64 kPaintInterval = 30; // milliseconds

} // namespace

db::Connection& TfrmSql::connection() const
{
    if (!database_)
        throw db::DbError(QStringLiteral("The window has no database connection."), 0);
    return *database_->Database();
}

QStringList TfrmSql::editorLines() const
{
    return editor_->lines();
}

bool TfrmSql::hasBreakpoint(int line) const
{
    return editor_->hasBreakpoint(line);
}

void TfrmSql::setBreakpoint(int line, bool on)
{
    editor_->setBreakpoint(line, on);
}

QString TfrmSql::caption() const
{
    return windowTitle();
}

// Tells the history when the statement went out on a connection opened
// again: what the script set up in its session is gone.
class TfrmSql::ReconnectNote
{
public:
    ReconnectNote(TfrmSql& window, const db::Connection& connection)
        : window_(window), connection_(connection), before_(connection.reconnections())
    {}
    ~ReconnectNote()
    {
        if (connection_.reconnections() != before_)
            window_.appendHistory(
                QStringLiteral("The server had closed the connection; it was opened again "
                               "(temporary tables, variables and an open transaction of the "
                               "session are gone)."));
    }

private:
    TfrmSql& window_;
    const db::Connection& connection_;
    unsigned before_;
};

uint64_t TfrmSql::executeStatement(const QString& statement)
{
    // The user's own SQL goes out as written.
    const ReconnectNote note(*this, connection());
    return connection().execute(statement);
}

void TfrmSql::openResult(const QString& statement)
{
    db::Connection& connection = this->connection();
    if (!connection.isOpen()) {
        try {
            connection.open();
        } catch (const db::DbError&) {
            ui::prompter().error(QStringLiteral("Can't connect to server!"));
            throw;
        }
    }
    // The rows go into the grid as they arrive: the first screenful shows at
    // once, the rest streams in while the grid scrolls. The commands that
    // need the whole result wait for its end.
    std::optional<ui::BusyCursor> busy(std::in_place);
    const ReconnectNote note(*this, connection);
    pending_.reset();
    stopped_ = false;
    model_->setKeyField(QString());
    QList<QAction*> held;
    for (const char* name : {"acBestFit", "acPrint", "acExportExcel", "acExportHTML", "acExportXML",
                             "acExportText"}) {
        if (QAction* a = action(name); a && a->isEnabled()) {
            a->setEnabled(false);
            held << a;
        }
    }
    const auto release = qScopeGuard([&] {
        for (QAction* a : std::as_const(held))
            a->setEnabled(true);
    });
    bool begun = false;
    db::StreamEnd end;
    try {
        end = connection.stream(
            statement,
            [&](db::ResultSet&& block) {
                if (!begun) {
                    begun = true;
                    model_->beginFetch(std::move(block));
                    busy.reset();
                    grid_->setFrozen(false);
                } else {
                    model_->appendRows(std::move(block));
                }
                // The count grows on screen as the rows come.
                setStatusText(QString::number(model_->result().rowCount()));
                flushOutput();
            },
            [grid = grid_](const QObject* receiver) {
                const auto* widget = qobject_cast<const QWidget*>(receiver);
                return widget && (widget == grid || grid->isAncestorOf(widget));
            });
    } catch (...) {
        if (begun) {
            model_->endFetch({});
            model_->clear();
        }
        throw;
    }
    if (!begun)
        model_->beginFetch(db::ResultSet());
    model_->endFetch(end.primaryKey);
    stopped_ = end.stopped;
    streamed_ = true;
}

qsizetype TfrmSql::resultRowCount() const
{
    return pending_ ? pending_->rowCount() : model_->result().rowCount();
}

void TfrmSql::closeResult()
{
    pending_.reset();
    streamed_ = false;
    stopped_ = false;
    model_->clear();
}

void TfrmSql::appendHistory(const QString& line)
{
    historyBuffer_ << line;
}

QString TfrmSql::statusText() const
{
    return status_;
}

void TfrmSql::setStatusText(const QString& text)
{
    status_ = text;
}

// What a run writes reaches the screen when the window paints: the status
// panel takes the latest text, the history pane the lines in one edit. Three
// pane edits and two label changes per statement would cost a long script
// more than its statements.
void TfrmSql::flushOutput()
{
    statusPanel_->setText(status_);
    if (historyBuffer_.isEmpty())
        return;
    const QString lines = historyBuffer_.join(QLatin1Char('\n'));
    historyBuffer_.clear();
    if (services_.appendHistory)
        services_.appendHistory(lines);
}

// Called before every statement: painting each time would cost a long script
// more than its statements, so the window paints at most every few
// milliseconds. User input waits until the run is over.
//
// A statement that keeps the server busy longer than a moment is waited for in
// an event loop that paints. What the run has written by then (this
// statement's status and history line) is shown from that loop, so the
// window names the statement that runs; a quick statement never gets there
// and costs nothing more.
void TfrmSql::repaintNow()
{
    if (!paintClock_.isValid() || paintClock_.elapsed() >= kPaintInterval) {
        flushOutput();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        paintClock_.start();
    }
    if (!flushQueued_) {
        flushQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            flushQueued_ = false;
            flushOutput();
        });
    }
}

void TfrmSql::showMessage(const QString& text)
{
    flushOutput();
    if (text.startsWith(QLatin1String("WARNING!")))
        ui::prompter().warning(text);
    else
        ui::prompter().error(text);
}

void TfrmSql::showError(const QString& text)
{
    flushOutput();
    ui::prompter().error(text);
}

void TfrmSql::setContinueEnabled(bool enabled)
{
    btnF9_->setEnabled(enabled);
    btnStop_->setEnabled(enabled);
}

void TfrmSql::setExecutionLine(int line)
{
    editor_->setExecutionLine(line);
}

void TfrmSql::showData()
{
    ShowData();
}

void TfrmSql::freezeGrid(bool frozen)
{
    grid_->setFrozen(frozen);
}

void TfrmSql::ShowData()
{
    try {
        if (streamed_) {
            // The rows are in the grid already.
            streamed_ = false;
            const qsizetype count = model_->result().rowCount();
            setStatusText(stopped_ ? QStringLiteral("%1 rows (stopped)").arg(count) : QString::number(count));
            const QStringList& key = model_->result().primaryKeyColumns();
            model_->setKeyField(key.isEmpty() ? QString() : key.first());
            grid_->setFrozen(false);
            grid_->bestFit();
            return;
        }
        grid_->setFrozen(true);
        db::ResultSet rows = pending_ ? std::move(*pending_) : db::ResultSet();
        pending_.reset();
        setStatusText(QString::number(rows.rowCount()));
        // The key field is the first column of the table's primary key.
        const QStringList& key = rows.primaryKeyColumns();
        const QString keyField = key.isEmpty() ? QString() : key.first();
        model_->setKeyField(QString());
        model_->setResult(std::move(rows));
        model_->setKeyField(keyField);
        grid_->setFrozen(false);
        grid_->bestFit();
    } catch (const std::exception& e) {
        grid_->setFrozen(false);
        ui::prompter().error(QStringLiteral("ERROR while showing data!\r\n\r\n") +
                             QString::fromUtf8(e.what()));
    }
}

} // namespace sql
