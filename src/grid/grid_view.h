#pragma once

#include <QElapsedTimer>
#include <QTableView>

#include <vector>

class QAction;
class QMenu;

namespace grid {

class ResultModel;

// The grid every result window shows: Tahoma 8 pt (or the closest font
// there is), bold headers, rows alternating F4F4FF and white, whole rows
// selected, several at a time.
//
// Typing in a read-only grid searches the focused column incrementally; a
// pause resets the search. A click on a header sorts by that column (a second
// click reverses). The header's context menu hides and shows columns and sets
// or clears the column's filter.
//
// With an editable ResultModel, typing or F2 edits the cell, Enter moves to the
// next cell (after a row's last cell, to the next row's first), Ctrl+0 ("Set
// to NULL") makes the current cell NULL, Escape drops the current row's
// unwritten edit, and leaving a changed row writes it; a failed write is shown
// through ui::prompter() and the grid stays on the row. NULL cells show
// "(NULL)" in grey italics (GridDelegate).
class GridView : public QTableView
{
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);
    ~GridView() override;

    void setModel(QAbstractItemModel* model) override;
    // The model when it is a ResultModel, else nullptr.
    ResultModel* resultModel() const;

    // Best fit: each visible column becomes as wide as the widest of
    //  - its caption: 7 pixels per character + 25,
    //  - the shown texts of the first bestFitRows() rows and of the rows on
    //    screen, measured in the grid's font with the cell padding,
    // but no wider than MaxFitWidth for the texts. Rows below the sample are
    // never read, so a long value far down a big result doesn't widen its
    // column. 0 sample rows (the default, the program's own Best fit rule):
    // captions only.
    void bestFit();
    static int captionWidth(const QString& caption);
    void setBestFitRows(int rows) { bestFitRows_ = rows; }
    int bestFitRows() const { return bestFitRows_; }
    static constexpr int DefaultBestFitRows = 0;
    static constexpr int SampledBestFitRows = 300;
    static constexpr int MaxFitWidth = 400;

    // While frozen the grid doesn't repaint (the owner fills or rebuilds it).
    void setFrozen(bool frozen);
    bool isFrozen() const { return frozen_; }

    // The incremental search typed so far and the pause that ends it.
    const QString& searchText() const { return search_; }
    void setSearchTimeout(int milliseconds) { searchTimeout_ = milliseconds; }

    // The selected view rows, ascending.
    std::vector<int> selectedRows() const;

    // The header's context menu for `section` (the caller owns it).
    QMenu* createHeaderMenu(int section);
    // Opens the filter dialog for `column`; true when the user set a filter.
    bool editFilter(int column);
    void clearFilter(int column);
    void clearAllFilters();
    // Hides or shows a column; the last visible column stays.
    void setColumnVisible(int column, bool visible);

    // Moves to the next cell as Enter does in editing.
    void moveToNextCell();

    // "Set to NULL" (Ctrl+0): enabled and visible while the model is
    // editable; a window puts it on its grid's context menu.
    QAction* setNullAction() const { return setNullAction_; }
    // Makes the current cell NULL (an editor open on it is dropped); false
    // when the grid isn't editing.
    bool setCurrentToNull();

protected:
    void keyboardSearch(const QString& search) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void applyEditable(bool editable);
    void sortBySection(int section);
    void syncSortIndicator();
    void showHeaderMenu(const QPoint& pos);
    // Writes the pending edit of `row`; on failure says so and returns false.
    bool submitRow(int row);

    QAction* setNullAction_ = nullptr;
    bool frozen_ = false;
    bool submitting_ = false;
    int bestFitRows_ = DefaultBestFitRows;
    QString search_;
    QElapsedTimer searchClock_;
    int searchTimeout_ = 1000;
};

} // namespace grid
