#pragma once

#include "grid/grid_view.h"

namespace tables {

// The table window's grid: the common grid, telling its window when a row it
// wrote on leaving reached the server (the window then reloads), and letting
// the record navigator end an edit in progress.
class TableGrid : public grid::GridView
{
    Q_OBJECT
public:
    using grid::GridView::GridView;

    // Ends the cell editor that is open, if any, keeping (commit) or dropping
    // what was typed.
    void finishEditing(bool commit);

signals:
    // Leaving a changed row wrote it to the server.
    void rowPosted();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
};

} // namespace tables
