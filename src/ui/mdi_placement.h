#pragma once

#include <QSize>

class QMdiArea;
class QMdiSubWindow;

namespace ui {

// Shows a new child window at the area's next cascade place, at `size` (or
// at the area's size when that is smaller, and never below `minimum`), then
// moves it back so that its right and bottom edges stay inside the area. The
// keyboard focus goes to the window's content when that takes focus (itself
// or through its focus proxy).
void showInside(QMdiArea* area, QMdiSubWindow* frame, QSize size, QSize minimum = QSize(1, 1));

// Brings an open child window back: restored when minimized, else made the
// active one; on top either way.
void bringToFront(QMdiArea* area, QMdiSubWindow* frame);

} // namespace ui
