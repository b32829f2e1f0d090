/*
 * GridView shows any item model as a read-only grid and, when the model is a ResultModel, ties
 * that model's editing, sorting, filtering, prefix search and row writing to the view. setModel
 * connects the model's editableChanged and modelReset signals, so the edit triggers, the "Set to
 * NULL" action and the header's sort indicator follow the model. Header clicks go to
 * sortBySection, and right-clicks go to the menu built by createHeaderMenu. keyPressEvent,
 * closeEditor and moveToNextCell move through the cells. currentChanged writes a changed row when
 * the current row leaves it, and queues a return to that row if the write fails. The view keeps
 * the incremental search text and its clock, and a submitting_ flag that stops row writes from
 * nesting.
 */
#include "grid/grid_view.h"

#include "grid/filter_dialog.h"
#include "grid/grid_delegate.h"
#include "grid/result_model.h"
#include "ui/prompter.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>
#include <memory>
#include <set>

namespace grid {

namespace {

// The background of every other row. Base is set to white in the constructor, so rows alternate
// between white and this light blue.
const QColor AlternateRowColor(0xF4, 0xF4, 0xFF);
// Longer texts are measured only this far by Best fit; they hit MaxFitWidth anyway.
constexpr int MaxMeasuredChars = 300;
// The space a cell takes beside its text (margins and focus frame).
constexpr int CellPadding = 12;

} // namespace

GridView::GridView(QWidget* parent) : QTableView(parent)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    // The SansSerif hint lets Qt pick another sans-serif face where Tahoma is not installed.
    f.setStyleHint(QFont::SansSerif);
    setFont(f);
    QFont bold = f;
    bold.setBold(true);
    horizontalHeader()->setFont(bold);
    // Header clicks are handled by sortBySection. The sort indicator stays hidden until
    // syncSortIndicator finds a sorted ResultModel.
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(false);
    // A custom context menu sends right-clicks on the header to showHeaderMenu instead of Qt's
    // default handling.
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);

    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, AlternateRowColor);
    setPalette(p);
    setAlternatingRowColors(true);

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Nothing is editable until a ResultModel reports itself editable through applyEditable.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setItemDelegate(new GridDelegate(this));

    setNullAction_ = new QAction(tr("Set to NULL"), this);
    setNullAction_->setObjectName(QStringLiteral("acSetNull"));
    setNullAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    // Also while the cell's editor has the focus: what was typed gives way to NULL.
    setNullAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The action starts disabled and hidden. applyEditable turns it on only for an editable
    // ResultModel.
    setNullAction_->setEnabled(false);
    setNullAction_->setVisible(false);
    // Added to the view so its Ctrl+0 shortcut fires while the grid or one of its children has the
    // focus.
    addAction(setNullAction_);
    connect(setNullAction_, &QAction::triggered, this, &GridView::setCurrentToNull);

    // Fixed row heights keep a million rows cheap to lay out.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font's line height plus 6 pixels. For example, a 13-pixel font gives
    // 19-pixel rows.
    verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 6);
    verticalHeader()->hide();

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &GridView::sortBySection);
    connect(horizontalHeader(), &QHeaderView::customContextMenuRequested, this, &GridView::showHeaderMenu);
}

GridView::~GridView() = default;

void GridView::setModel(QAbstractItemModel* model)
{
    // Cuts every connection from the previous ResultModel, so its signals no longer reach this
    // view.
    if (ResultModel* old = resultModel())
        disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(model);
    // The search typed so far refers to the old model's rows.
    search_.clear();
    if (ResultModel* m = resultModel()) {
        connect(m, &ResultModel::editableChanged, this, &GridView::applyEditable);
        connect(m, &QAbstractItemModel::modelReset, this, &GridView::syncSortIndicator);
        applyEditable(m->isEditable());
    } else {
        // A model that is not a ResultModel is never edited through this grid.
        applyEditable(false);
    }
    syncSortIndicator();
}

ResultModel* GridView::resultModel() const
{
    return qobject_cast<ResultModel*>(model());
}

void GridView::applyEditable(bool editable)
{
    // Typing or the edit key opens the editor. Because of this, typed keys in an editable grid
    // start editing instead of the incremental search.
    setEditTriggers(editable ? QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                             : QAbstractItemView::NoEditTriggers);
    // Hidden from menus and without its shortcut while the grid is read-only.
    setNullAction_->setEnabled(editable);
    setNullAction_->setVisible(editable);
}

bool GridView::setCurrentToNull()
{
    ResultModel* m = resultModel();
    const QModelIndex cell = currentIndex();
    // Any cell, BLOBs too: they aren't typed into, but NULL is set here.
    if (!m || !m->isEditable() || !cell.isValid())
        return false;
    // An open editor is closed with RevertModelCache, which throws away its text. Otherwise the
    // editor could later commit that text over the NULL.
    if (state() == QAbstractItemView::EditingState) {
        if (QWidget* editor = indexWidget(cell))
            QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
    return m->setNull(cell.row(), cell.column());
}

int GridView::captionWidth(const QString& caption)
{
    // Only the caption's length counts, not its font. For example, "Name" gives 7*4+25 = 53
    // pixels.
    return 7 * int(caption.size()) + 25;
}

void GridView::bestFit()
{
    // Widths come from the whole result, so they wait for its last row.
    if (!model() || (resultModel() && resultModel()->isFetching()))
        return;
    const int rows = model()->rowCount();
    std::set<int> sample;
    // The sample is the first bestFitRows_ rows plus the rows on screen. The std::set drops rows
    // that are in both. A value of 0 leaves the sample empty, so only captions count.
    if (bestFitRows_ > 0) {
        for (int r = 0; r < std::min(rows, bestFitRows_); ++r)
            sample.insert(r);
        const int first = rowAt(0);
        int last = rowAt(viewport()->height() - 1);
        // rowAt returns -1 when the viewport's bottom lies below the last row. In that case the
        // last row is estimated from the height: first row 0, viewport 190 px and rows of 19 px
        // give row 10, capped at rows-1.
        if (last < 0)
            last = std::min(rows - 1, first + viewport()->height() / std::max(1, rowHeight(0)));
        // first < 0 means no row is at the top of the viewport (an empty model), so no on-screen
        // rows are added.
        for (int r = std::max(first, 0); first >= 0 && r <= last; ++r)
            sample.insert(r);
    }
    const QFontMetrics fm(font());
    for (int column = 0; column < model()->columnCount(); ++column) {
        if (isColumnHidden(column))
            continue;
        int width = captionWidth(model()->headerData(column, Qt::Horizontal).toString());
        int textWidth = 0;
        for (int r : sample) {
            QString text = model()->index(r, column).data().toString();
            text.truncate(MaxMeasuredChars);
            textWidth = std::max(textWidth, fm.horizontalAdvance(text) + CellPadding);
            // Once one sampled text reaches the cap, no later row can change the result.
            if (textWidth >= MaxFitWidth)
                break;
        }
        // Only the text width is capped; the caption width is not. Caption 53 and text 600 give
        // max(53, min(600, 400)) = 400. A 60-character caption (445) stays 445 wide.
        width = std::max(width, std::min(textWidth, MaxFitWidth));
        setColumnWidth(column, width);
    }
}

void GridView::setFrozen(bool frozen)
{
    if (frozen_ == frozen)
        return;
    frozen_ = frozen;
    setUpdatesEnabled(!frozen);
    // One repaint after unfreezing shows whatever changed while updates were off.
    if (!frozen)
        viewport()->update();
}

std::vector<int> GridView::selectedRows() const
{
    std::vector<int> rows;
    if (!selectionModel())
        return rows;
    // Selection ranges can overlap and come in any order. The sort and unique below give one
    // ascending entry per row.
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.push_back(r);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void GridView::sortBySection(int section)
{
    ResultModel* m = resultModel();
    if (!m || section < 0)
        return;
    // A click on the column already sorted ascending reverses it. Any other click sorts ascending:
    // another column, a descending column, or an unsorted grid. So a third click on the same
    // header sorts ascending again.
    const Qt::SortOrder order = m->sortColumn() == section && m->sortOrder() == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    m->sort(section, order);
    syncSortIndicator();
}

void GridView::syncSortIndicator()
{
    ResultModel* m = resultModel();
    // A sortColumn of -1 means the model keeps its stored order, so the indicator is hidden.
    const bool sorted = m && m->sortColumn() >= 0;
    horizontalHeader()->setSortIndicatorShown(sorted);
    if (sorted)
        horizontalHeader()->setSortIndicator(m->sortColumn(), m->sortOrder());
}

void GridView::setColumnVisible(int column, bool visible)
{
    if (!model() || column < 0 || column >= model()->columnCount())
        return;
    if (!visible) {
        int shown = 0;
        for (int c = 0; c < model()->columnCount(); ++c)
            shown += isColumnHidden(c) ? 0 : 1;
        // Refuses to hide the only column still shown. Hiding a column that is already hidden is
        // still allowed, because it changes nothing.
        if (shown <= 1 && !isColumnHidden(column))
            return;
    }
    setColumnHidden(column, !visible);
}

QMenu* GridView::createHeaderMenu(int section)
{
    auto* menu = new QMenu(this);
    ResultModel* m = resultModel();
    const int columns = model() ? model()->columnCount() : 0;
    const bool fetching = m && m->isFetching();
    // logicalIndexAt gives -1 for a click past the last section, so the column's filter items are
    // left out then.
    if (m && section >= 0 && section < columns) {
        const QString name = model()->headerData(section, Qt::Horizontal).toString();
        QAction* filter = menu->addAction(tr("Filter %1...").arg(name));
        filter->setObjectName(QStringLiteral("filter"));
        // The filter items are disabled during a fetch. ResultModel's setFilters ignores calls
        // while fetching.
        filter->setEnabled(!fetching);
        connect(filter, &QAction::triggered, this, [this, section] { editFilter(section); });
        QAction* clear = menu->addAction(tr("Clear filter"));
        clear->setObjectName(QStringLiteral("clearFilter"));
        // "Clear filter" is enabled only when the column has a filter.
        clear->setEnabled(!fetching && m->filter(name).has_value());
        connect(clear, &QAction::triggered, this, [this, section] { clearFilter(section); });
    }
    if (m) {
        QAction* clearAll = menu->addAction(tr("Clear all filters"));
        clearAll->setObjectName(QStringLiteral("clearAllFilters"));
        clearAll->setEnabled(!fetching && m->isFiltered());
        connect(clearAll, &QAction::triggered, this, &GridView::clearAllFilters);
        menu->addSeparator();
    }
    QAction* fit = menu->addAction(tr("Best fit"));
    fit->setObjectName(QStringLiteral("bestFit"));
    fit->setEnabled(!fetching);
    connect(fit, &QAction::triggered, this, &GridView::bestFit);
    menu->addSeparator();
    for (int column = 0; column < columns; ++column) {
        QAction* a = menu->addAction(model()->headerData(column, Qt::Horizontal).toString());
        a->setObjectName(QStringLiteral("column:%1").arg(column));
        a->setCheckable(true);
        a->setChecked(!isColumnHidden(column));
        connect(a, &QAction::toggled, this, [this, column](bool on) { setColumnVisible(column, on); });
    }
    QAction* all = menu->addAction(tr("Show all columns"));
    all->setObjectName(QStringLiteral("showAllColumns"));
    // columns is captured by value: it is the column count when the menu was built.
    connect(all, &QAction::triggered, this, [this, columns] {
        for (int column = 0; column < columns; ++column)
            setColumnHidden(column, false);
    });
    return menu;
}

void GridView::showHeaderMenu(const QPoint& pos)
{
    // The menu is created without the header's help. unique_ptr deletes it after exec returns.
    const std::unique_ptr<QMenu> menu(createHeaderMenu(horizontalHeader()->logicalIndexAt(pos)));
    menu->exec(horizontalHeader()->viewport()->mapToGlobal(pos));
}

bool GridView::editFilter(int column)
{
    ResultModel* m = resultModel();
    if (!m || m->isFetching() || column < 0 || column >= m->columnCount())
        return false;
    const db::Field& field = m->result().field(column);
    // The dialog gets the column's name, whether its values are numbers, and the column's current
    // filter, if any.
    FilterDialog dialog(field.name, columnKind(field) == ColumnKind::Number, m->filter(field.name), this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The new filter replaces any earlier filter on the same column (see ResultModel::setFilters).
    m->setFilter(dialog.filter());
    return true;
}

void GridView::clearFilter(int column)
{
    if (ResultModel* m = resultModel(); m && column >= 0 && column < m->columnCount())
        m->removeFilter(m->result().field(column).name);
}

void GridView::clearAllFilters()
{
    if (ResultModel* m = resultModel())
        m->clearFilters();
}

void GridView::keyboardSearch(const QString& search)
{
    if (!model() || search.isEmpty() || model()->rowCount() == 0)
        return;
    // The first key, or a key after a pause longer than searchTimeout_ (1000 ms unless set),
    // starts a new search.
    if (!searchClock_.isValid() || searchClock_.elapsed() > searchTimeout_)
        search_.clear();
    searchClock_.restart();

    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    // With no current cell, the search uses the first column that is not hidden, in on-screen
    // order.
    for (int visual = 0; column < 0 && visual < horizontalHeader()->count(); ++visual) {
        const int logical = horizontalHeader()->logicalIndex(visual);
        if (!isColumnHidden(logical))
            column = logical;
    }
    if (column < 0)
        return;

    const QString wanted = search_ + search;
    int row = -1;
    if (ResultModel* m = resultModel()) {
        // A ResultModel matches prefixes itself. Any other model is scanned row by row on its
        // display text, ignoring case.
        row = m->findPrefix(column, wanted);
    } else {
        for (int r = 0; r < model()->rowCount() && row < 0; ++r) {
            if (model()->index(r, column).data().toString().startsWith(wanted, Qt::CaseInsensitive))
                row = r;
        }
    }
    if (row < 0)
        return; // the key that found nothing is dropped; the search so far stays
    // The search grows only on a hit. For example, "s" then "m" within the pause search for "sm".
    // If "sm" finds nothing, the search stays "s".
    search_ = wanted;
    const QModelIndex target = model()->index(row, column);
    selectionModel()->setCurrentIndex(target,
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(target);
}

void GridView::keyPressEvent(QKeyEvent* event)
{
    ResultModel* m = resultModel();
    // Return, Enter and Escape are handled here only outside an editor. While editing, the editor
    // and delegate get these keys.
    if (m && m->isEditable() && state() != QAbstractItemView::EditingState) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            moveToNextCell();
            event->accept();
            return;
        }
        // Escape reverts the current row only when it has an edit not yet written. Otherwise Qt's
        // usual Escape handling applies.
        if (event->key() == Qt::Key_Escape && m->isPending(currentIndex().row())) {
            m->revertRow(currentIndex().row());
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void GridView::moveToNextCell()
{
    if (!model() || model()->rowCount() == 0)
        return;
    QHeaderView* header = horizontalHeader();
    // Walks columns in on-screen order from the visual index given, skipping hidden ones, and
    // returns a logical column. It returns -1 when none is left.
    auto firstVisibleFrom = [&](int visual) {
        for (; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (!isColumnHidden(logical))
                return logical;
        }
        return -1;
    };
    const QModelIndex current = currentIndex();
    // With no current cell, the move lands on row 0's first visible column.
    int row = current.isValid() ? current.row() : 0;
    int column =
        current.isValid() ? firstVisibleFrom(header->visualIndex(current.column()) + 1) : firstVisibleFrom(0);
    if (column < 0) {
        // On the last visible column of the last row, the current cell stays where it is.
        if (row + 1 >= model()->rowCount())
            return;
        ++row;
        column = firstVisibleFrom(0);
    }
    if (column < 0)
        return;
    setCurrentIndex(model()->index(row, column));
}

void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Qt gives SubmitModelCache when the editor commits with Enter, so Enter in an editor also
    // moves on, as Enter does outside it.
    QTableView::closeEditor(editor, hint);
    ResultModel* m = resultModel();
    if (hint == QAbstractItemDelegate::SubmitModelCache && m && m->isEditable())
        moveToNextCell();
}

bool GridView::submitRow(int row)
{
    ResultModel* m = resultModel();
    // Without a ResultModel there is nothing to write, so the call counts as success.
    if (!m || m->submitRow(row))
        return true;
    ui::prompter().error(m->lastError());
    return false;
}

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The base call runs first, so an open editor's value reaches the model before the pending
    // check below.
    QTableView::currentChanged(current, previous); // commits an open editor first
    ResultModel* m = resultModel();
    // A write is tried only when the current cell moves to another row and the row it leaves has
    // an unwritten edit. submitting_ blocks a nested write while one, or its error prompt, is
    // under way.
    if (submitting_ || !m || !m->isEditable() || !previous.isValid() || current.row() == previous.row() ||
        !m->isPending(previous.row()))
        return;
    submitting_ = true;
    const bool written = submitRow(previous.row());
    submitting_ = false;
    if (written)
        return;
    // Back to the row whose edit failed, once the click or key that left it is done.
    const QPersistentModelIndex back(previous);
    QMetaObject::invokeMethod(
        this,
        [this, back] {
            if (back.isValid())
                selectionModel()->setCurrentIndex(back, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
        },
        Qt::QueuedConnection);
}

} // namespace grid
