/*
 * Appends lines to a read-only text pane and empties the pane through its Clear action. hasLines_,
 * which a clear resets, decides whether an append opens a new block first.
 */
#include "app/history_pane.h"

#include "ui/icons.h"

#include <QAction>
#include <QScrollBar>
#include <QTextCursor>

namespace app {

HistoryPane::HistoryPane(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    acClearHistory_ = new QAction(ui::imageIcon(13), QStringLiteral("Clear"), this);
    acClearHistory_->setObjectName(QStringLiteral("acClearHistory"));
    connect(acClearHistory_, &QAction::triggered, this, &HistoryPane::acClearHistoryExecute);
}

void HistoryPane::AppendHistory(const QString& line)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // An emptied document still has one empty block, so after a clear the first line is written
    // into that block.
    if (hasLines_)
        cursor.insertBlock();
    cursor.insertText(line);
    hasLines_ = true;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void HistoryPane::acClearHistoryExecute()
{
    clear();
    hasLines_ = false;
}

} // namespace app
