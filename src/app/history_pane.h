#pragma once

#include <QPlainTextEdit>

class QAction;

namespace app {

// The history pane at the right of the main window: the SQL editor echoes the
// statements it runs here. Read-only; starts with one empty line; never saved.
class HistoryPane : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit HistoryPane(QWidget* parent = nullptr);

    // Adds `line` at the end of the pane.
    void AppendHistory(const QString& line);

    // "Clear": empties the pane. The only entry of the pane's context menu,
    // which is the main window's (shared with the tree).
    QAction* acClearHistory() const { return acClearHistory_; }
    void acClearHistoryExecute();

private:
    QAction* acClearHistory_;
    // False once the pane is emptied: the next line then takes the first
    // (empty) line instead of following it.
    bool hasLines_ = true;
};

} // namespace app
