#pragma once

#include <QHash>
#include <QLatin1StringView>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <span>

class QAction;
class QMenu;
class QPoint;
class QWidget;

namespace tree {
class TreeNode;
}

namespace app {

// One context menu serves the tree and the history pane. Which of its entries
// show depends on what it was opened on; the entries keep one fixed order
// whatever the place.
//
// The menu holds no commands of its own: each subsystem registers the action
// that carries out an entry under the entry's action name, and an entry shows
// only once its action is registered.
class ContextMenu
{
public:
    struct Entry
    {
        QLatin1StringView caption;
        QLatin1StringView action;
    };

    // What the menu opens on.
    enum class Target
    {
        HistoryPane,
        EmptySpace, // no node under the mouse
        Root,
        Server,
        Database,
        TablesFolder,
        Table,
        ShowAll,
        SqlFolder,
        SavedSql,
        ReportsFolder,
        Report,
        OtherNode, // a node of a class that has no commands of its own
    };

    // Every entry, in menu order.
    static std::span<const Entry> entries();
    // The target a tree node stands for (nullptr: empty space).
    static Target targetOf(const tree::TreeNode* node);
    // The captions shown on `target` once every action is registered, in menu
    // order; "Paste" and "Paste structure" only when a table has been copied.
    static QStringList captionsFor(Target target, bool tableCopied);

    // Makes `action` carry out the entries named `actionName`. False, and
    // nothing registered, for a name that no entry has.
    bool registerAction(QLatin1StringView actionName, QAction* action);
    QAction* action(QLatin1StringView actionName) const;

    // Fills `menu` (emptied first) with the registered entries for `target`.
    // An entry whose caption differs from its action's text (one action can
    // serve two entries) gets an item of its own that triggers the action.
    void fill(QMenu& menu, Target target, bool tableCopied) const;
    // Shows the menu for `target` at `globalPos` and waits until it closes;
    // nothing opens when no entry shows.
    void exec(Target target, bool tableCopied, const QPoint& globalPos, QWidget* parent) const;

private:
    QHash<QString, QPointer<QAction>> actions_;
};

} // namespace app
