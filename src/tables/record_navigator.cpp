/*
 * Drives a TableGrid through fifteen navigator actions: moving between rows, inserting, deleting,
 * editing, posting or cancelling a pending row, bookmarking, filtering and asking for a refresh.
 * The constructor builds one QAction per Button. Each action takes its drawn icon, its hint and
 * its object name from tables indexed by that enum, and is connected to the handler at the same
 * index. Handlers act on the grid and its grid::ResultModel and most end in updateButtons.
 * updateButtons enables each action from the model's rows, editability, row writer and fetch
 * state, the current row and the bookmark. A successful delete or post emits rowsWritten.
 */
#include "tables/record_navigator.h"

#include "grid/result_model.h"
#include "tables/table_grid.h"
#include "ui/prompter.h"

#include <QAction>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>

namespace tables {

namespace {

// Both tables are indexed by Button, so their order must match the enum and the handler array in
// the constructor.
const char* const kHints[RecordNavigator::ButtonCount] = {
    "First", "Prior page", "Prior",  "Next",    "Next page",     "Last",          "Insert", "Delete",
    "Edit",  "Post",       "Cancel", "Refresh", "Save bookmark", "Goto bookmark", "Filter",
};

const char* const kNames[RecordNavigator::ButtonCount] = {
    "nbFirst",  "nbPriorPage", "nbPrior",        "nbNext",         "nbNextPage",
    "nbLast",   "nbInsert",    "nbDelete",       "nbEdit",         "nbPost",
    "nbCancel", "nbRefresh",   "nbSaveBookmark", "nbGotoBookmark", "nbFilter",
};

constexpr int kIconSize = 16;

// A filled triangle with its point at (tipX, 8) and its base the vertical edge x = baseX from y 3
// to 13; tipX below baseX points left, as in Prior's triangle(4, 11).
QPolygonF triangle(double tipX, double baseX)
{
    return QPolygonF({QPointF(tipX, 8), QPointF(baseX, 3), QPointF(baseX, 13)});
}

} // namespace

QIcon RecordNavigator::icon(Button button)
{
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x1f, 0x3b, 0x73);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    const QPen line(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (button) {
    case First:
        p.drawRect(QRectF(3, 3, 2, 10));
        p.drawPolygon(triangle(6, 12));
        break;
    case PriorPage:
        p.drawPolygon(triangle(2, 8));
        p.drawPolygon(triangle(8, 14));
        break;
    case Prior:
        p.drawPolygon(triangle(4, 11));
        break;
    case Next:
        p.drawPolygon(triangle(12, 5));
        break;
    case NextPage:
        p.drawPolygon(triangle(8, 2));
        p.drawPolygon(triangle(14, 8));
        break;
    case Last:
        p.drawPolygon(triangle(10, 4));
        p.drawRect(QRectF(11, 3, 2, 10));
        break;
    case Insert:
        p.drawRect(QRectF(7, 3, 2, 10));
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case Delete:
        p.setBrush(QColor(0xb0, 0x20, 0x20));
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case Edit:
        p.drawPolygon(QPolygonF({QPointF(8, 4), QPointF(13, 11), QPointF(3, 11)}));
        break;
    case Post:
        p.setPen(QPen(QColor(0x1e, 0x80, 0x30), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
        break;
    case Cancel:
        p.setPen(QPen(QColor(0xb0, 0x20, 0x20), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case Refresh: {
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree: the arc starts at 60° and sweeps 280°
        // counter-clockwise, leaving a gap at the upper right where the arrowhead is drawn.
        p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({QPointF(9, 1), QPointF(13.5, 4), QPointF(9, 7)}));
        break;
    }
    case SaveBookmark:
    case GotoBookmark: {
        QPainterPath ribbon;
        ribbon.moveTo(4, 2);
        ribbon.lineTo(12, 2);
        ribbon.lineTo(12, 14);
        ribbon.lineTo(8, 10);
        ribbon.lineTo(4, 14);
        ribbon.closeSubpath();
        // Save draws the ribbon as an outline, Goto as a filled shape.
        if (button == SaveBookmark) {
            p.setPen(QPen(ink, 1.5));
            p.setBrush(Qt::NoBrush);
        }
        p.drawPath(ribbon);
        break;
    }
    case Filter:
        p.drawPolygon(QPolygonF({QPointF(2, 3), QPointF(14, 3), QPointF(9.5, 8.5), QPointF(9.5, 13),
                                 QPointF(6.5, 14), QPointF(6.5, 8.5)}));
        break;
    // ButtonCount is not a button and gets a blank, transparent icon.
    case ButtonCount:
        break;
    }
    return QIcon(pixmap);
}

RecordNavigator::RecordNavigator(TableGrid* grid, QObject* parent) : QObject(parent), grid_(grid)
{
    using Handler = void (RecordNavigator::*)();
    // The order must follow the Button enum, since handlers[b] is connected to the action built
    // for Button(b).
    const Handler handlers[ButtonCount] = {
        &RecordNavigator::first,        &RecordNavigator::priorPage,    &RecordNavigator::prior,
        &RecordNavigator::next,         &RecordNavigator::nextPage,     &RecordNavigator::last,
        &RecordNavigator::insert,       &RecordNavigator::deleteRows,   &RecordNavigator::edit,
        &RecordNavigator::post,         &RecordNavigator::cancel,       &RecordNavigator::refreshRequested,
        &RecordNavigator::saveBookmark, &RecordNavigator::gotoBookmark, &RecordNavigator::filter,
    };
    for (int b = 0; b < ButtonCount; ++b) {
        const auto button = Button(b);
        auto* action = new QAction(icon(button), hint(button), this);
        action->setObjectName(QLatin1String(kNames[b]));
        action->setToolTip(hint(button));
        connect(action, &QAction::triggered, this, handlers[b]);
        actions_[size_t(b)] = action;
    }
    // Sets the initial enabled states from whatever model the grid has now.
    updateButtons();
}

QString RecordNavigator::hint(Button button)
{
    return QLatin1String(kHints[button]);
}

QList<QAction*> RecordNavigator::actions() const
{
    return QList<QAction*>(actions_.begin(), actions_.end());
}

void RecordNavigator::updateButtons()
{
    const grid::ResultModel* model = grid_->resultModel();
    const bool rows = model && model->rowCount() > 0;
    // Writing needs both an editable model and a row writer; without either, Insert, Delete, Edit,
    // Post and Cancel stay disabled.
    const bool editing = model && model->isEditable() && model->rowWriter();
    // Rows still coming in: moving about works, filtering and reading again wait.
    const bool fetching = model && model->isFetching();
    const int row = currentRow();
    for (Button b : {First, PriorPage, Prior, Next, NextPage, Last})
        action(b)->setEnabled(rows);
    action(Filter)->setEnabled(rows && !fetching);
    action(Insert)->setEnabled(editing);
    action(Delete)->setEnabled(editing && rows);
    action(Edit)->setEnabled(editing && row >= 0);
    // A cell being typed in becomes a pending edit only when it closes.
    action(Post)->setEnabled(editing && row >= 0);
    action(Cancel)->setEnabled(editing && row >= 0);
    action(Refresh)->setEnabled(!fetching);
    action(SaveBookmark)->setEnabled(row >= 0);
    // Goto is enabled once any bookmark is saved; whether that row can still be shown is only
    // checked when it is used.
    action(GotoBookmark)->setEnabled(bookmark_ >= 0);
}

int RecordNavigator::currentRow() const
{
    const QModelIndex current = grid_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

int RecordNavigator::pageRows() const
{
    // One row's height, kept at least 1 so the division below can never be by zero.
    const int height = std::max(1, grid_->verticalHeader()->defaultSectionSize());
    // A page is one row fewer than fit in the viewport, and at least 1: a 200-pixel viewport with
    // 30-pixel rows gives 200 / 30 - 1 = 5.
    return std::max(1, grid_->viewport()->height() / height - 1);
}

void RecordNavigator::moveTo(int row)
{
    const QAbstractItemModel* model = grid_->model();
    if (!model || model->rowCount() == 0)
        return;
    // Clamping lets callers pass rows beyond either end: prior() on row 0 asks for -1 and stays on
    // row 0, and a page past the end lands on the last row.
    row = std::clamp(row, 0, model->rowCount() - 1);
    const QModelIndex current = grid_->currentIndex();
    // The current column is kept; with no current cell the move lands in column 0.
    const QModelIndex target = model->index(row, current.isValid() ? current.column() : 0);
    grid_->setCurrentIndex(target);
    grid_->scrollTo(target);
    updateButtons();
}

void RecordNavigator::first()
{
    moveTo(0);
}

void RecordNavigator::priorPage()
{
    // With no current row (-1) the page is counted from row 0, so the target clamps to row 0.
    moveTo(std::max(currentRow(), 0) - pageRows());
}

void RecordNavigator::prior()
{
    moveTo(currentRow() - 1);
}

void RecordNavigator::next()
{
    moveTo(currentRow() + 1);
}

void RecordNavigator::nextPage()
{
    moveTo(currentRow() + pageRows());
}

void RecordNavigator::last()
{
    // With no model the target is 0, and moveTo returns without moving.
    moveTo(grid_->model() ? grid_->model()->rowCount() - 1 : 0);
}

void RecordNavigator::insert()
{
    grid::ResultModel* model = grid_->resultModel();
    if (!model)
        return;
    grid_->finishEditing(true);
    const int row = model->insertRow();
    // A negative row means the model added no row; the current cell and the buttons stay as they
    // were.
    if (row < 0)
        return;
    // A new row starts in its first cell.
    const QModelIndex cell = model->index(row, 0);
    grid_->setCurrentIndex(cell);
    grid_->scrollTo(cell);
    // The editor opens straight away on the new row's first cell.
    grid_->edit(cell);
    updateButtons();
}

void RecordNavigator::deleteRows()
{
    grid::ResultModel* model = grid_->resultModel();
    if (!model || !model->isEditable())
        return;
    grid_->finishEditing(false);
    std::vector<int> rows = grid_->selectedRows();
    // With no selected rows, only the current row is deleted.
    if (rows.empty() && currentRow() >= 0)
        rows.push_back(currentRow());
    if (rows.empty())
        return;
    const QString question = rows.size() == 1 ? QStringLiteral("Delete record?")
                                              : QStringLiteral("Delete %1 records?").arg(rows.size());
    if (ui::prompter().askYesNo(question) != ui::YesNo::Yes)
        return;
    const bool deleted = model->deleteRows(rows);
    // Buttons are updated whether or not the delete succeeded, before any error is shown; only
    // success emits rowsWritten.
    updateButtons();
    if (!deleted) {
        ui::prompter().error(model->lastError());
        return;
    }
    emit rowsWritten();
}

void RecordNavigator::edit()
{
    const QModelIndex current = grid_->currentIndex();
    if (current.isValid())
        grid_->edit(current);
    updateButtons();
}

void RecordNavigator::post()
{
    grid::ResultModel* model = grid_->resultModel();
    const int row = currentRow();
    if (!model || row < 0)
        return;
    grid_->finishEditing(true);
    // Only a row with pending changes is posted; on a clean row Post does nothing further and
    // leaves the buttons as they are.
    if (!model->isPending(row))
        return;
    if (model->isBlankNewRow(row)) {
        // Nothing typed: the new row goes, nothing is sent.
        model->revertRow(row);
        updateButtons();
        return;
    }
    // On failure the model's lastError is shown and rowsWritten is not emitted.
    const bool written = model->submitRow(row);
    updateButtons();
    if (!written) {
        ui::prompter().error(model->lastError());
        return;
    }
    emit rowsWritten();
}

void RecordNavigator::cancel()
{
    grid::ResultModel* model = grid_->resultModel();
    const int row = currentRow();
    grid_->finishEditing(false);
    // Only a pending row is reverted, so Cancel on an unchanged row just closes the editor.
    if (model && row >= 0 && model->isPending(row))
        model->revertRow(row);
    updateButtons();
}

void RecordNavigator::saveBookmark()
{
    const grid::ResultModel* model = grid_->resultModel();
    const int row = currentRow();
    if (model && row >= 0)
        bookmark_ = model->sourceRow(row);
    updateButtons();
}

void RecordNavigator::gotoBookmark()
{
    const grid::ResultModel* model = grid_->resultModel();
    if (!model || bookmark_ < 0)
        return;
    // A bookmarked row that is filtered out or gone is not found.
    const int row = model->viewRow(bookmark_);
    // When the bookmark maps to no row, the current cell and the buttons stay as they are.
    if (row >= 0)
        moveTo(row);
}

void RecordNavigator::filter()
{
    const QModelIndex current = grid_->currentIndex();
    // The filter editor opens on the current column, or on column 0 when there is no current cell.
    grid_->editFilter(current.isValid() ? current.column() : 0);
    updateButtons();
}

} // namespace tables
