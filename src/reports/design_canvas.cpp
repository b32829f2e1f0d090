/*
 * Implements the report design canvas as a QGraphicsView whose scene only supplies the scrollable
 * rectangle: drawBackground paints the sheet, bands, objects, selection and drag previews in
 * millimetre scene coordinates on every repaint. A mouse press decides the drag kind and records
 * dragStart_, moves update dragNow_ and repaint a preview, and the release turns the difference
 * into one DesignDocument edit. Keys nudge or resize the selection, Ctrl+wheel steps through the
 * zoom levels, and dropped fields become objects. Two Ruler children sit in the viewport margins
 * and read the canvas's scale and origin whenever they paint, so zooming, scrolling and resizing
 * must update or place them.
 */
#include "reports/design_canvas.h"

#include "reports/design_document.h"
#include "reports/report_painter.h"

#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace reports {

namespace {

constexpr int kRulerWidth = 22;        // px
constexpr double kEdgeSlack = 1.2;     // mm: how near a band's lower edge a press grabs it
constexpr double kHandleSize = 1.6;    // mm: the resize handle's side
constexpr double kDragThreshold = 0.3; // mm: less is a click, not a drag
// Kept in ascending order: setZoomPercent clamps to the first and last entries, and wheelEvent
// binary-searches them.
constexpr int kZoomSteps[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};
// The scene rectangle reaches this far past the sheet on every side, so the grey background shows
// around the page.
constexpr double kSheetBorder = 10; // mm of grey around the sheet

} // namespace

// A ruler in millimetres along one side of the canvas, its zero at the
// sheet's edge.
class Ruler : public QWidget
{
public:
    // The ruler is a child of the canvas, not of its viewport, so it sits in the margin strip left
    // by setViewportMargins and does not scroll with the sheet.
    Ruler(DesignCanvas* canvas, Qt::Orientation orientation)
        : QWidget(canvas), canvas_(canvas), orientation_(orientation)
    {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xf0, 0xf0, 0xf0));
        painter.setPen(QColor(0x60, 0x60, 0x60));
        QFont small = font();
        small.setPixelSize(9);
        painter.setFont(small);
        const bool across = orientation_ == Qt::Horizontal;
        const double pxPerMm = canvas_->pixelsPerMm();
        // zero is the ruler pixel of the sheet's 0 mm: the viewport starts kRulerWidth pixels into
        // the ruler, so the viewport point of the origin is shifted by that width.
        const QPoint origin = canvas_->viewportPoint({0, 0});
        const double zero = across ? origin.x() + kRulerWidth : origin.y() + kRulerWidth;
        const int length = across ? width() : height();
        // At under 2 px per mm, a tick every millimetre would crowd the ruler, so ticks come every
        // 5 mm instead.
        const int every = pxPerMm < 2 ? 5 : 1; // mm between ticks
        // first and last are the millimetre values at the visible ends, starting past the shared
        // corner square. With zero = 100, 4 px per mm and length 600: first = floor(-78/4) = -20,
        // last = ceil(500/4) = 125.
        const int first = int(std::floor((kRulerWidth - zero) / pxPerMm));
        const int last = int(std::ceil((length - zero) / pxPerMm));
        // Subtracting the remainder puts the first tick on a multiple of `every`, so ticks fall on
        // 0, 5, 10 and so on.
        for (int mm = first - first % every; mm <= last; mm += every) {
            const double at = zero + mm * pxPerMm;
            // The tick is half the ruler at each 10 mm, a third at each 5 mm and a fifth
            // otherwise: 11, 7 and 4 px with integer division.
            const int tick = mm % 10 == 0 ? kRulerWidth / 2 : mm % 5 == 0 ? kRulerWidth / 3 : kRulerWidth / 5;
            if (across)
                painter.drawLine(QPointF(at, kRulerWidth - tick), QPointF(at, kRulerWidth));
            else
                painter.drawLine(QPointF(kRulerWidth - tick, at), QPointF(kRulerWidth, at));
            // Labels go at every 10 mm, thinned to every 20 mm below 2 px per mm so the numbers do
            // not run into each other.
            if (mm % 10 == 0 && (pxPerMm >= 2 || mm % 20 == 0)) {
                const QString label = QString::number(mm);
                if (across)
                    painter.drawText(QPointF(at + 2, 9), label);
                else
                    painter.drawText(QPointF(1, at - 2), label);
            }
        }
    }

private:
    DesignCanvas* canvas_;
    Qt::Orientation orientation_;
};

DesignCanvas::DesignCanvas(DesignDocument& document, QWidget* parent)
    : QGraphicsView(parent), document_(document), scene_(new QGraphicsScene(this))
{
    setObjectName(QStringLiteral("DesignCanvas"));
    setScene(scene_);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    // With no anchor, the setTransform in setZoomPercent leaves the scroll bars as they are
    // instead of re-centring the scene.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    // drawBackground paints everything, drag previews included, so the whole viewport is repainted
    // each time.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // Reserves the strips at the top and left where the rulers are placed.
    setViewportMargins(kRulerWidth, kRulerWidth, 0, 0);
    setBackgroundBrush(QColor(0x90, 0x90, 0x90));
    horizontal_ = new Ruler(this, Qt::Horizontal);
    vertical_ = new Ruler(this, Qt::Vertical);
    connect(&document_, &DesignDocument::changed, this, &DesignCanvas::documentChanged);
    // A selection change needs only a repaint; the scene rectangle stays.
    connect(&document_, &DesignDocument::selectionChanged, viewport(), qOverload<>(&QWidget::update));
    // The scene rectangle is set before the zoom, so the scroll ranges exist when the bars are
    // moved to their minimum below.
    documentChanged();
    setZoomPercent(100);
    // The sheet's top left corner first.
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

double DesignCanvas::pixelsPerMm() const
{
    // Logical dots per inch divided by 25.4 mm, scaled by the zoom: 96 dpi at 150% gives 96 / 25.4
    // × 1.5 ≈ 5.67 px per mm.
    return logicalDpiX() / 25.4 * zoomPercent_ / 100.0;
}

void DesignCanvas::setZoomPercent(int percent)
{
    // Clamped to 25–400; a value between two steps is kept as given, and the next Ctrl+wheel moves
    // to a neighbouring step.
    zoomPercent_ = std::clamp(percent, kZoomSteps[0], kZoomSteps[std::size(kZoomSteps) - 1]);
    // The view transform is a pure scale from millimetres to pixels; the rulers are updated
    // because they read the new scale when they paint.
    setTransform(QTransform::fromScale(pixelsPerMm(), pixelsPerMm()));
    horizontal_->update();
    vertical_->update();
    emit zoomChanged(zoomPercent_);
}

QPoint DesignCanvas::viewportPoint(QPointF sheetPoint) const
{
    // mapFromScene rounds the result to whole viewport pixels.
    return mapFromScene(sheetPoint);
}

QPointF DesignCanvas::sheetPoint(QPoint viewportPoint) const
{
    // mapToScene(QPoint) works on whole pixels of the top left corner; the
    // exact transform keeps a click where it was.
    return viewportTransform().inverted().map(QPointF(viewportPoint));
}

void DesignCanvas::documentChanged()
{
    // The scene is the sheet plus kSheetBorder on each side: a 210×297 mm sheet gives the
    // rectangle (-10, -10, 230, 317).
    const QSizeF sheet = designSheetSize(document_.document());
    scene_->setSceneRect(QRectF(-kSheetBorder, -kSheetBorder, sheet.width() + 2 * kSheetBorder,
                                sheet.height() + 2 * kSheetBorder));
    viewport()->update();
}

// A handle exists only for a single selection: a kHandleSize square centred on the object's bottom
// right corner, so a corner at (50, 20) gives (49.2, 19.2, 1.6, 1.6).
std::optional<QRectF> DesignCanvas::resizeHandle() const
{
    if (document_.selection().size() != 1)
        return std::nullopt;
    const QRectF rect = objectRect(document_.document(), document_.selection().front());
    return QRectF(rect.right() - kHandleSize / 2, rect.bottom() - kHandleSize / 2, kHandleSize, kHandleSize);
}

// The painter carries the view transform, so everything is drawn in millimetres; pens are hair =
// 1/px mm wide, so a line stays one device pixel thick at every zoom.
void DesignCanvas::drawBackground(QPainter* painter, const QRectF& rect)
{
    QGraphicsView::drawBackground(painter, rect);
    const LayoutDocument& doc = document_.document();
    const QSizeF sheet = designSheetSize(doc);
    const double px = pixelsPerMm();
    const double hair = 1 / px; // one device pixel in mm
    painter->fillRect(QRectF(QPointF(0, 0), sheet), Qt::white);
    painter->setPen(QPen(QColor(0xb0, 0xb0, 0xff), hair, Qt::DashLine));
    painter->drawRect(QRectF(doc.page.marginLeft, doc.page.marginTop,
                             doc.page.width() - doc.page.marginLeft - doc.page.marginRight,
                             doc.page.height() - doc.page.marginTop - doc.page.marginBottom));

    QFont titleFont(QStringLiteral("DejaVu Sans"));
    // The title font's pixel size is 55% of the title strip's height in device pixels, and never
    // below 6.
    titleFont.setPixelSize(std::max(6, int(kBandTitleHeight * px * 0.55)));
    // Every object of every band is collected into page, so the report painter draws them all in
    // one pass after the bands.
    LaidOutPage page;
    const Grid& grid = document_.grid();
    for (const BandPlace& place : placeBands(doc)) {
        painter->fillRect(place.title, QColor(0xdd, 0xe4, 0xee));
        painter->save();
        // The title text is drawn in device pixels without the scene scale, so the strip is first
        // mapped to viewport pixels; restore brings the scene transform back for the next band.
        painter->resetTransform();
        painter->setFont(titleFont);
        painter->setPen(QColor(0x30, 0x30, 0x50));
        const QRect title = mapFromScene(place.title).boundingRect();
        painter->drawText(title.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          bandTitle(doc, place.id));
        painter->restore();
        // The grid's dots, where they are far enough apart to see.
        if (grid.snap && grid.step * px >= 6) {
            painter->setPen(QPen(QColor(0xc8, 0xc8, 0xc8), 2 * hair));
            for (double y = 0; y <= place.body.height(); y += grid.step)
                for (double x = 0; x <= place.body.width(); x += grid.step)
                    painter->drawPoint(place.body.topLeft() + QPointF(x, y));
        }
        painter->setPen(QPen(QColor(0x80, 0x90, 0xb0), hair));
        painter->drawLine(place.body.bottomLeft(), place.body.bottomRight());
        const Band* band = findBand(doc, place.id);
        for (int i = 0; i < int(band->objects.size()); ++i) {
            const ReportObject& object = band->objects[size_t(i)];
            const QRectF box = objectRect(doc, {place.id, i});
            PageItem item;
            item.object = &object;
            // Object coordinates are relative to their band's body, so the body's top left corner
            // is added to place them on the sheet.
            item.rect = QRectF(place.body.left() + object.left, place.body.top() + object.top, object.width,
                               object.height);
            item.text = object.text;
            page.items.push_back(item);
            if (object.kind == ObjectKind::Text || object.kind == ObjectKind::Picture) {
                painter->setPen(QPen(QColor(0xc0, 0xc0, 0xc0), hair, Qt::DotLine));
                painter->drawRect(box);
            }
        }
    }
    // The objects as the report paints them, at whole device pixels.
    painter->save();
    // The origin is rounded to a whole viewport pixel and the scale removed; PagePainter then
    // scales millimetres by px itself, from that origin.
    const QPoint origin = mapFromScene(QPointF(0, 0));
    painter->resetTransform();
    painter->translate(origin);
    PagePainter(QString()).paint(*painter, page, px);
    painter->restore();

    // The selection, and what a drag would do.
    const QPointF delta = dragNow_ - dragStart_;
    for (const ObjectRef& ref : document_.selection()) {
        QRectF box = objectRect(doc, ref);
        if (drag_ == Drag::Move)
            box.translate(delta);
        else if (drag_ == Drag::Resize)
            box.adjust(0, 0, delta.x(), delta.y());
        painter->setPen(QPen(QColor(0x20, 0x60, 0xe0), 2 * hair));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(box);
    }
    if (std::optional<QRectF> handle = resizeHandle()) {
        painter->fillRect(*handle, QColor(0x20, 0x60, 0xe0));
    }
    if (drag_ == Drag::Rubber) {
        painter->setPen(QPen(QColor(0x20, 0x60, 0xe0), hair, Qt::DashLine));
        painter->setBrush(QColor(0x20, 0x60, 0xe0, 30));
        // normalized() keeps the box drawable when the drag goes up or to the left of the press.
        painter->drawRect(QRectF(dragStart_, dragNow_).normalized());
    }
    if (drag_ == Drag::BandHeight) {
        painter->setPen(QPen(QColor(0xe0, 0x40, 0x20), 2 * hair));
        // The band-height preview is just a line across the sheet at the pointer's height.
        painter->drawLine(QPointF(0, dragNow_.y()), QPointF(sheet.width(), dragNow_.y()));
    }
}

// The drag kind is chosen in this order: a tool placing an object, the resize handle, an object, a
// band's lower edge, and last a rubber band over empty space.
void DesignCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    setFocus();
    const LayoutDocument& doc = document_.document();
    const QPointF at = sheetPoint(event->position().toPoint());
    // Both points start at the press, so a release at the same point gives a zero delta.
    dragStart_ = dragNow_ = at;
    drag_ = Drag::None;
    // With a tool, a press inside a band inserts the object at the point relative to the band body
    // and switches back to Select; a press outside every band keeps the tool.
    if (tool_ != Tool::Select) {
        if (std::optional<BandPlace> place = bandAt(doc, at)) {
            const ObjectKind kind = tool_ == Tool::Text        ? ObjectKind::Text
                                    : tool_ == Tool::Line      ? ObjectKind::Line
                                    : tool_ == Tool::Rectangle ? ObjectKind::Rectangle
                                                               : ObjectKind::Picture;
            document_.insertObject(place->id, kind, at - place->body.topLeft());
            tool_ = Tool::Select;
            emit toolUsed();
        }
        return;
    }
    if (std::optional<QRectF> handle = resizeHandle();
        handle && handle->adjusted(-0.3, -0.3, 0.3, 0.3).contains(at)) {
        drag_ = Drag::Resize;
        return;
    }
    if (std::optional<ObjectRef> ref = objectAt(doc, at)) {
        // Shift adds or removes the object without starting a drag.
        if (event->modifiers() & Qt::ShiftModifier) {
            document_.toggle(*ref);
            return;
        }
        // A press on an object that is already selected keeps the whole selection, so the drag
        // moves every selected object together.
        if (!document_.isSelected(*ref))
            document_.select({*ref});
        drag_ = Drag::Move;
        return;
    }
    if (std::optional<BandId> band = bandEdgeAt(doc, at, kEdgeSlack)) {
        drag_ = Drag::BandHeight;
        dragBand_ = *band;
        return;
    }
    // With Shift the current selection stays, and the rubber band adds to it.
    if (!(event->modifiers() & Qt::ShiftModifier))
        document_.select({});
    drag_ = Drag::Rubber;
}

// Without a drag only the cursor changes: a band edge not under an object comes before the handle,
// the handle before a tool's cross.
void DesignCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = sheetPoint(event->position().toPoint());
    if (drag_ == Drag::None) {
        const LayoutDocument& doc = document_.document();
        const bool onEdge = !objectAt(doc, at) && bandEdgeAt(doc, at, kEdgeSlack);
        const std::optional<QRectF> handle = resizeHandle();
        viewport()->setCursor(onEdge                           ? Qt::SizeVerCursor
                              : handle && handle->contains(at) ? Qt::SizeFDiagCursor
                              : tool_ != Tool::Select          ? Qt::CrossCursor
                                                               : Qt::ArrowCursor);
        return;
    }
    dragNow_ = at;
    viewport()->update();
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || drag_ == Drag::None) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    dragNow_ = sheetPoint(event->position().toPoint());
    const QPointF delta = dragNow_ - dragStart_;
    // drag_ is reset before the document edit, so a repaint caused by the edit shows no leftover
    // preview.
    const Drag drag = std::exchange(drag_, Drag::None);
    // A release less than 0.3 mm away on both axes is a click: a delta of (0.2, -0.1) edits
    // nothing.
    const bool moved = std::abs(delta.x()) >= kDragThreshold || std::abs(delta.y()) >= kDragThreshold;
    switch (drag) {
    case Drag::Move:
        if (moved)
            document_.moveSelection(delta.x(), delta.y());
        break;
    case Drag::Resize:
        if (moved)
            document_.resizeSelection(delta.x(), delta.y());
        break;
    case Drag::BandHeight:
        if (moved) {
            // The new height is the old one plus the vertical drag: a 30 mm band dragged 4.5 mm up
            // is asked to become 25.5 mm.
            if (const Band* band = findBand(document_.document(), dragBand_))
                document_.setBandHeight(dragBand_, band->height + delta.y());
        }
        break;
    case Drag::Rubber: {
        // Objects inside the box are added to the current selection without duplicates; after a
        // mere click the selection stays as the press left it, which is empty unless Shift was
        // held.
        std::vector<ObjectRef> refs = document_.selection();
        for (const ObjectRef& ref : objectsIn(document_.document(), QRectF(dragStart_, dragNow_))) {
            if (std::find(refs.begin(), refs.end(), ref) == refs.end())
                refs.push_back(ref);
        }
        if (moved)
            document_.select(refs);
        break;
    }
    case Drag::None:
        break;
    }
    viewport()->update();
}

// Only a text object reacts: it becomes the only selection, and editTextRequested lets the owner
// open its editor.
void DesignCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPointF at = sheetPoint(event->position().toPoint());
    if (std::optional<ObjectRef> ref = objectAt(document_.document(), at)) {
        const ReportObject* object = findObject(document_.document(), *ref);
        if (object && object->kind == ObjectKind::Text) {
            document_.select({*ref});
            emit editTextRequested(*ref);
        }
    }
}

void DesignCanvas::keyPressEvent(QKeyEvent* event)
{
    const Grid& grid = document_.grid();
    // Arrows step by the grid when snapping is on, otherwise by 0.5 mm; with Shift they resize
    // instead of moving, so Shift+Right on a 2.5 mm grid widens the selection by 2.5 mm.
    const double step = grid.snap ? grid.step : 0.5;
    const bool resize = event->modifiers() & Qt::ShiftModifier;
    double dx = 0;
    double dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -step;
        break;
    case Qt::Key_Right:
        dx = step;
        break;
    case Qt::Key_Up:
        dy = -step;
        break;
    case Qt::Key_Down:
        dy = step;
        break;
    // Escape clears the selection and returns to Select, and emits toolUsed even when Select was
    // already the tool.
    case Qt::Key_Escape:
        document_.select({});
        tool_ = Tool::Select;
        emit toolUsed();
        return;
    default:
        // Every other key goes to the view, which can scroll with it.
        QGraphicsView::keyPressEvent(event);
        return;
    }
    // Arrow keys with nothing selected are taken here, so they do not scroll the view.
    if (document_.selection().empty())
        return;
    if (resize)
        document_.resizeSelection(dx, dy);
    else
        document_.moveSelection(dx, dy);
}

// Ctrl+wheel moves one zoom step: from 100, up gives 125 (the first step above) and down gives 75
// (the step before lower_bound). From 110 the result is 125 or 100; at 25 or 400 it stays.
void DesignCanvas::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    const int direction = event->angleDelta().y() > 0 ? 1 : event->angleDelta().y() < 0 ? -1 : 0;
    if (direction == 0)
        return;
    const auto* steps = std::begin(kZoomSteps);
    const auto* end = std::end(kZoomSteps);
    int next = zoomPercent_;
    if (direction > 0) {
        const auto* it = std::upper_bound(steps, end, zoomPercent_);
        next = it == end ? *(end - 1) : *it;
    } else {
        const auto* it = std::lower_bound(steps, end, zoomPercent_);
        next = it == steps ? *steps : *(it - 1);
    }
    setZoomPercent(next);
    event->accept();
}

void DesignCanvas::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags carrying a field of kFieldMimeType are accepted.
    if (event->mimeData()->hasFormat(QString::fromLatin1(kFieldMimeType)))
        event->acceptProposedAction();
}

void DesignCanvas::dragMoveEvent(QDragMoveEvent* event)
{
    const QPointF at = sheetPoint(event->position().toPoint());
    // Ignoring the drag outside every band shows the no-drop cursor there.
    if (event->mimeData()->hasFormat(QString::fromLatin1(kFieldMimeType)) && bandAt(document_.document(), at))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DesignCanvas::dropEvent(QDropEvent* event)
{
    const QPointF at = sheetPoint(event->position().toPoint());
    const std::optional<BandPlace> place = bandAt(document_.document(), at);
    if (!place || !event->mimeData()->hasFormat(QString::fromLatin1(kFieldMimeType))) {
        event->ignore();
        return;
    }
    // The field name is decoded as UTF-8 and placed relative to the body of the band under the
    // pointer; focus moves here so the arrow keys act on the new object.
    const QString field = QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(kFieldMimeType)));
    document_.dropField(place->id, field, at - place->body.topLeft());
    event->acceptProposedAction();
    setFocus();
}

void DesignCanvas::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    placeRulers();
}

// The rulers' zero moves with the scrolling, so they are repainted.
void DesignCanvas::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    horizontal_->update();
    vertical_->update();
}

void DesignCanvas::placeRulers()
{
    // Each ruler runs along the viewport from the corner, which they share.
    const QRect area = contentsRect();
    // contentsRect lies inside the frame, and the viewport margins leave its top and left strips
    // empty for the rulers; raise() puts the horizontal ruler on top in the corner square they
    // share.
    horizontal_->setGeometry(area.left(), area.top(), area.width(), kRulerWidth);
    vertical_->setGeometry(area.left(), area.top(), kRulerWidth, area.height());
    horizontal_->raise();
}

} // namespace reports
