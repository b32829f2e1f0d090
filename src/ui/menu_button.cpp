/*
 * Enables a menu button only while its menu has an enabled action that is not a separator,
 * recomputing on each action's changed signal.
 */
#include "ui/menu_button.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

namespace ui {

void enableWithMenu(QToolButton* button)
{
    QMenu* menu = button->menu();
    if (!menu)
        return;
    auto update = [button, menu] {
        const QList<QAction*> actions = menu->actions();
        button->setEnabled(std::any_of(actions.begin(), actions.end(),
                                       [](const QAction* a) { return !a->isSeparator() && a->isEnabled(); }));
    };
    // Only actions in the menu now are connected; the button is the context object, so each
    // connection ends when it is destroyed.
    for (QAction* action : menu->actions())
        QObject::connect(action, &QAction::changed, button, update);
    update();
}

} // namespace ui
