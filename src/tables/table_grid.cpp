/*
 * Extends the common grid with a way to end the open cell editor, and with rowPosted, raised when
 * moving off an edited pending row leaves it no longer pending.
 */
#include "tables/table_grid.h"

#include "grid/result_model.h"

namespace tables {

void TableGrid::finishEditing(bool commit)
{
    if (state() != QAbstractItemView::EditingState)
        return;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor)
        return;
    if (commit)
        commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TableGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    grid::ResultModel* model = resultModel();
    qsizetype source = -1;
    // Captured before the base class handles the move. A blank new row is excluded, and the source
    // row is kept so the row can be found again afterwards.
    if (model && model->isEditable() && previous.isValid() && current.row() != previous.row() &&
        model->isPending(previous.row()) && !model->isBlankNewRow(previous.row()))
        source = model->sourceRow(previous.row());
    grid::GridView::currentChanged(current, previous);
    if (source < 0)
        return;
    const int row = model->viewRow(source);
    // A row that left the view (viewRow below 0) or is no longer pending counts as posted.
    if (row < 0 || !model->isPending(row))
        emit rowPosted();
}

} // namespace tables
