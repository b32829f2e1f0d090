#pragma once

#include <QWidget>

#include <functional>

namespace designer {

class TfrmDBTable;

// The surface the table boxes lie on. It accepts every drag that passes over
// it, hands drops to its owner, and draws a line between each pair of boxes
// whose tables are joined by a foreign key, under the boxes.
class DesignCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit DesignCanvas(QWidget* parent = nullptr);

    // Called with the drop's place in canvas coordinates.
    std::function<void(const QPoint& pos)> onDrop;

    // The boxes on the canvas, in the order they were made.
    QList<TfrmDBTable*> boxes() const;
    // Makes the canvas at least as large as the boxes reach; a box change calls it.
    void fitToBoxes();

    // The pairs of boxes a line joins: (the referring box, the referred box).
    QList<std::pair<TfrmDBTable*, TfrmDBTable*>> foreignKeyLines() const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace designer
