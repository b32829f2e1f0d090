#include "designer/design_canvas.h"

#include "designer/db_table.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineF>
#include <QPainter>

#include <cmath>

namespace designer {

namespace {

// Where the line from the centre of `rect` towards `to` leaves the rectangle.
QPointF edgePoint(const QRectF& rect, const QPointF& to)
{
    const QPointF c = rect.center();
    const QPointF d = to - c;
    if (d.isNull())
        return c;
    const qreal sx = d.x() != 0 ? (rect.width() / 2) / std::abs(d.x()) : 1e9;
    const qreal sy = d.y() != 0 ? (rect.height() / 2) / std::abs(d.y()) : 1e9;
    return c + d * std::min({sx, sy, qreal(1)});
}

// The database a box's columns came from: where it was described, else the
// design's database.
QString databaseOf(const TfrmDBTable* box)
{
    return box->sourceDatabase().isEmpty() ? box->values().TableDatabase : box->sourceDatabase();
}

} // namespace

DesignCanvas::DesignCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ScrollBox"));
    setAcceptDrops(true);
    setAutoFillBackground(true);
}

QList<TfrmDBTable*> DesignCanvas::boxes() const
{
    return findChildren<TfrmDBTable*>(Qt::FindDirectChildrenOnly);
}

void DesignCanvas::fitToBoxes()
{
    // The scroll box stretches the canvas over its viewport and scrolls when
    // the boxes reach further.
    QRect used;
    for (const TfrmDBTable* box : boxes())
        used |= box->geometry();
    const QSize size = used.isNull() ? QSize() : QSize(used.right() + 20, used.bottom() + 20);
    if (size != minimumSize())
        setMinimumSize(size);
    // The scroll box lays the canvas out later; a box may need the room now.
    if (!size.isEmpty() && (width() < size.width() || height() < size.height()))
        resize(this->size().expandedTo(size));
    update();
}

QList<std::pair<TfrmDBTable*, TfrmDBTable*>> DesignCanvas::foreignKeyLines() const
{
    QList<std::pair<TfrmDBTable*, TfrmDBTable*>> lines;
    const QList<TfrmDBTable*> all = boxes();
    for (TfrmDBTable* from : all) {
        for (const ForeignKeyColumn& key : from->foreignKeys()) {
            for (TfrmDBTable* to : all) {
                if (to == from || to->values().TableName != key.refTable || databaseOf(to) != key.refDatabase)
                    continue;
                const std::pair<TfrmDBTable*, TfrmDBTable*> line{from, to};
                if (!lines.contains(line))
                    lines << line;
            }
        }
    }
    return lines;
}

void DesignCanvas::dragEnterEvent(QDragEnterEvent* event)
{
    event->acceptProposedAction();
}

void DesignCanvas::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void DesignCanvas::dropEvent(QDropEvent* event)
{
    event->acceptProposedAction();
    if (onDrop)
        onDrop(event->position().toPoint());
}

void DesignCanvas::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
    painter.setBrush(QColor(0x30, 0x30, 0x30));
    for (const auto& [from, to] : foreignKeyLines()) {
        const QRectF a = from->geometry();
        const QRectF b = to->geometry();
        const QPointF start = edgePoint(a, b.center());
        const QPointF end = edgePoint(b, a.center());
        painter.drawLine(start, end);
        // A dot where the line meets the referred table.
        painter.drawEllipse(end, 3.5, 3.5);
    }
}

} // namespace designer
