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

} // namespace ui
