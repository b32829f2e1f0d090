/*
 * Places and raises MDI child windows: showInside sizes, shows and then clamps a new frame into
 * the viewport, and bringToFront restores or activates an existing one.
 */
#include "ui/mdi_placement.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

namespace ui {

void showInside(QMdiArea* area, QMdiSubWindow* frame, QSize size, QSize minimum)
{
    const QSize room = area->viewport()->size();
    frame->resize(size.boundedTo(room).expandedTo(minimum));
    frame->show();
    const QRect placed = frame->geometry();
    // The upper bound pulls an overhanging right or bottom edge back in; the bound of 0 wins when
    // the frame is wider or taller than the room, keeping its top left visible.
    const int x = std::max(0, std::min(placed.x(), room.width() - placed.width()));
    const int y = std::max(0, std::min(placed.y(), room.height() - placed.height()));
    if (x != placed.x() || y != placed.y())
        frame->move(x, y);
    // The keys go to the new window, to what it takes them with.
    if (QWidget* content = frame->widget(); content && (content->focusProxy() || content->focusPolicy() != Qt::NoFocus))
        content->setFocus(Qt::OtherFocusReason);
}

void bringToFront(QMdiArea* area, QMdiSubWindow* frame)
{
    if (frame->isMinimized())
        frame->showNormal();
    else
        area->setActiveSubWindow(frame);
    frame->raise();
}

} // namespace ui
