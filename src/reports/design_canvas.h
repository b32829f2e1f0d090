#pragma once

#include "reports/design_model.h"

#include <QGraphicsView>

#include <optional>

class QGraphicsScene;

namespace reports {

class DesignDocument;
class Ruler;

// The design sheet: the page to scale with its margins, the bands as
// titled strips, the objects as the report draws them, the selection. The
// view is a thin layer over DesignDocument: mouse and keys become its
// edits, and every change of it repaints the sheet. Scene units are
// millimetres.
class DesignCanvas : public QGraphicsView
{
    Q_OBJECT

public:
    enum class Tool
    {
        Select,
        Text,
        Line,
        Rectangle,
        Picture
    };

    explicit DesignCanvas(DesignDocument& document, QWidget* parent = nullptr);

    void setTool(Tool tool) { tool_ = tool; }
    Tool tool() const { return tool_; }

    int zoomPercent() const { return zoomPercent_; }
    void setZoomPercent(int percent);
    double pixelsPerMm() const;

    // Where a point of the sheet (mm) is in the viewport, and back.
    QPoint viewportPoint(QPointF sheetPoint) const;
    QPointF sheetPoint(QPoint viewportPoint) const;

signals:
    void zoomChanged(int percent);
    // A double-click on a text object.
    void editTextRequested(ObjectRef ref);
    // An object was placed with a tool: the toolbar goes back to Select.
    void toolUsed();

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class Drag
    {
        None,
        Move,
        Resize,
        BandHeight,
        Rubber
    };
    void documentChanged();
    void placeRulers();
    // The selected object's resize handle, bottom right, when one is selected.
    std::optional<QRectF> resizeHandle() const;

    DesignDocument& document_;
    QGraphicsScene* scene_ = nullptr;
    Ruler* horizontal_ = nullptr;
    Ruler* vertical_ = nullptr;
    Tool tool_ = Tool::Select;
    int zoomPercent_ = 100;
    Drag drag_ = Drag::None;
    QPointF dragStart_;
    QPointF dragNow_;
    BandId dragBand_;
};

} // namespace reports
