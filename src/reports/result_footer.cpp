/*
 * Draws a summary row under a result grid and keeps it lined up with the grid's header sections
 * and horizontal scrolling, repainting on any header or scroll change. The summary chosen for a
 * column is stored by the column's header caption in summaries_, while the computed texts are
 * stored by column index in texts_. refresh recomputes every text when the model resets, changes
 * layout, gains or loses rows, or changes data. The context menu maps the click to a column and
 * calls setSummary, which stores the choice, computes its text and repaints.
 */
#include "reports/result_footer.h"

#include "grid/grid_view.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <optional>

namespace reports {

namespace {

struct SummaryName
{
    ResultFooter::Summary summary;
    const char* name;
};
// The order of these entries is the order of the context menu's items.
constexpr SummaryName kSummaries[] = {
    {ResultFooter::Summary::None, "None"},   {ResultFooter::Summary::Sum, "Sum"},
    {ResultFooter::Summary::Min, "Min"},     {ResultFooter::Summary::Max, "Max"},
    {ResultFooter::Summary::Count, "Count"}, {ResultFooter::Summary::Average, "Average"},
};

} // namespace

ResultFooter::ResultFooter(grid::GridView* grid, QWidget* parent) : QWidget(parent), grid_(grid)
{
    QHeaderView* header = grid_->horizontalHeader();
    auto repaint = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(grid_->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    // Connected to the model the grid has when the footer is made.
    if (QAbstractItemModel* model = grid_->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, &ResultFooter::refresh);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ResultFooter::refresh);
        connect(model, &QAbstractItemModel::rowsInserted, this, &ResultFooter::refresh);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ResultFooter::refresh);
        connect(model, &QAbstractItemModel::dataChanged, this, &ResultFooter::refresh);
    }
}

int ResultFooter::viewportLeft() const
{
    // Compared in global coordinates, as the two widgets need not share a parent; e.g. a viewport
    // at global x 130 and a footer at 100 give 30.
    return grid_->viewport()->mapToGlobal(QPoint(0, 0)).x() - mapToGlobal(QPoint(0, 0)).x();
}

QString ResultFooter::caption(int column) const
{
    return grid_->model() ? grid_->model()->headerData(column, Qt::Horizontal).toString() : QString();
}

void ResultFooter::setSummary(int column, Summary summary)
{
    // Stored by caption, so columns with the same caption share one summary; only the clicked
    // column's text is computed here, and the others get theirs at the next refresh.
    summaries_[caption(column)] = summary;
    texts_[column] = compute(column, summary);
    update();
}

ResultFooter::Summary ResultFooter::summary(int column) const
{
    return summaries_.value(caption(column), Summary::None);
}

QString ResultFooter::text(int column) const
{
    return texts_.value(column);
}

void ResultFooter::refresh()
{
    // All texts are dropped and rebuilt, so a column whose summary is None shows nothing.
    texts_.clear();
    const int columns = grid_->model() ? grid_->model()->columnCount() : 0;
    for (int column = 0; column < columns; ++column) {
        const Summary s = summary(column);
        if (s != Summary::None)
            texts_[column] = compute(column, s);
    }
    update();
}

QString ResultFooter::compute(int column, Summary summary) const
{
    const QAbstractItemModel* model = grid_->model();
    if (!model || summary == Summary::None)
        return {};
    const QLocale c = QLocale::c();
    qsizetype count = 0;
    qsizetype numbers = 0;
    double sum = 0;
    std::optional<double> low;
    std::optional<double> high;
    for (int row = 0; row < model->rowCount(); ++row) {
        // Null or invalid values are skipped entirely, so Count counts only non-null cells,
        // numeric or not.
        const QVariant value = model->data(model->index(row, column), Qt::EditRole);
        if (!value.isValid() || value.isNull())
            continue;
        ++count;
        bool ok = false;
        // Parsed with the C locale after trimming, so "1.5" is a number and "1,5" is not. Example:
        // cells "2", "x", null and "4" give count 3, numbers 2, sum 6 and AVG=3.
        const double number = c.toDouble(value.toString().trimmed(), &ok);
        if (!ok)
            continue;
        ++numbers;
        sum += number;
        low = low ? std::min(*low, number) : number;
        high = high ? std::max(*high, number) : number;
    }
    // At most 15 significant digits in the C locale, so 0.1 + 0.2 is shown as 0.3.
    const auto show = [&](double number) { return c.toString(number, 'g', 15); };
    switch (summary) {
    case Summary::Sum:
        // Sum shows SUM=0 even when no cell is numeric, while Min, Max and Average give an empty
        // text in that case.
        return QStringLiteral("SUM=") + show(sum);
    case Summary::Min:
        return low ? QStringLiteral("MIN=") + show(*low) : QString();
    case Summary::Max:
        return high ? QStringLiteral("MAX=") + show(*high) : QString();
    case Summary::Count:
        return QStringLiteral("COUNT=") + QString::number(count);
    case Summary::Average:
        return numbers ? QStringLiteral("AVG=") + show(sum / double(numbers)) : QString();
    case Summary::None:
        break;
    }
    return {};
}

QMenu* ResultFooter::createMenu(int column)
{
    auto* menu = new QMenu(this);
    const Summary current = summary(column);
    for (const SummaryName& entry : kSummaries) {
        QAction* action = menu->addAction(QLatin1String(entry.name));
        action->setCheckable(true);
        action->setChecked(entry.summary == current);
        connect(action, &QAction::triggered, this,
                [this, column, s = entry.summary] { setSummary(column, s); });
    }
    return menu;
}

QSize ResultFooter::sizeHint() const
{
    // Width follows the grid; height is one line of this widget's font plus 8 pixels.
    return {grid_->width(), fontMetrics().height() + 8};
}

void ResultFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    const QHeaderView* header = grid_->horizontalHeader();
    // The cells start where the grid's viewport starts.
    const int left = viewportLeft();
    painter.setClipRect(QRect(left, 0, grid_->viewport()->width(), height()));
    // Cells are placed by sectionViewportPosition, which follows moved sections and horizontal
    // scrolling; the clip keeps them inside the viewport's horizontal span.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        const QRect cell(left + header->sectionViewportPosition(column), 0, header->sectionSize(column),
                         height());
        painter.setPen(palette().mid().color());
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        painter.setPen(palette().buttonText().color());
        // Right-aligned, with 4 pixels of inset on each side of the cell.
        painter.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignRight, text(column));
    }
}

void ResultFooter::contextMenuEvent(QContextMenuEvent* event)
{
    const int left = viewportLeft();
    // The x position is made relative to the viewport before the header is asked; logicalIndexAt
    // gives -1 past the last section, and then no menu opens.
    const int column = grid_->horizontalHeader()->logicalIndexAt(event->pos().x() - left);
    if (column < 0)
        return;
    QMenu* menu = createMenu(column);
    menu->exec(event->globalPos());
    // createMenu hands ownership to the caller, so the menu is deleted once exec has returned.
    delete menu;
}

} // namespace reports
