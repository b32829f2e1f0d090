#include "app/history_pane.h"

#include "ui/icons.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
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

void HistoryPane::contextMenuEvent(QContextMenuEvent* event)
{
    // "Clear" is offered while the pane has the keyboard focus (a right-click
    // gives it the focus).
    if (!hasFocus())
        return;
    QMenu menu(this);
    menu.addAction(acClearHistory_);
    menu.exec(event->globalPos());
}

} // namespace app
