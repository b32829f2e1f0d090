#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

class QMenu;

namespace grid {
class GridView;
}

namespace reports {

// A footer row under a result grid: one cell per column, lined up with the
// grid's columns as they are resized, moved, hidden or scrolled. Its context
// menu sets a cell's summary over the rows the grid shows: none, sum, min,
// max, count or average. Summaries stay with the column's caption when the
// grid's columns are made again for a new result.
class ResultFooter : public QWidget
{
    Q_OBJECT
public:
    enum class Summary
    {
        None,
        Sum,
        Min,
        Max,
        Count,
        Average
    };

    explicit ResultFooter(grid::GridView* grid, QWidget* parent = nullptr);

    void setSummary(int column, Summary summary);
    Summary summary(int column) const;
    // The text the footer shows under `column`.
    QString text(int column) const;
    // Computes the texts again (after the grid got new rows).
    void refresh();
    // The footer menu of `column` (the caller owns it).
    QMenu* createMenu(int column);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Where the grid's cells start, in this widget.
    int viewportLeft() const;
    QString caption(int column) const;
    QString compute(int column, Summary summary) const;

    grid::GridView* grid_;
    QHash<QString, Summary> summaries_; // by column caption
    QHash<int, QString> texts_;
};

} // namespace reports
