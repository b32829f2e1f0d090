#pragma once

#include "app/context_menu.h"

#include <QAction>
#include <QString>

namespace app {

// One tree command of a command class: its action name, caption and method.
template <class Commands> struct CommandEntry
{
    const char* name;
    const char* caption;
    void (Commands::*run)();
};

// Makes an action for each entry (owned by `owner`) that runs the method on
// `commands`, and registers it on the tree's context menu.
template <class Commands, size_t N>
void registerCommands(QObject* owner, ContextMenu& menu, Commands* commands,
                      const CommandEntry<Commands> (&entries)[N])
{
    for (const CommandEntry<Commands>& entry : entries) {
        auto* action = new QAction(QString::fromLatin1(entry.caption), owner);
        action->setObjectName(QLatin1StringView(entry.name));
        QObject::connect(action, &QAction::triggered, owner,
                         [commands, run = entry.run] { (commands->*run)(); });
        menu.registerAction(QLatin1StringView(entry.name), action);
    }
}

} // namespace app
