#pragma once

class QToolButton;

namespace ui {

// Keeps a tool button that only opens its menu enabled while at least one of
// the menu's actions is, now and whenever one of them changes.
void enableWithMenu(QToolButton* button);

} // namespace ui
