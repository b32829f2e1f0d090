/*
 * Builds the object tree's and history pane's context menus from three fixed tables. One table
 * pairs each caption with its action name, one lists the captions each place shows, and one maps
 * node class names to places. targetOf turns a node into a place, and captionsFor lists that
 * place's captions in the order of kEntries. Commands register their actions by name first. fill
 * then adds only the registered actions whose captions the place shows, and exec shows the menu
 * when it has any item.
 */
#include "app/context_menu.h"

#include "tree/object_tree.h"

#include <QAction>
#include <QMenu>
#include <QSet>

#include <algorithm>
#include <vector>

namespace app {

namespace {

using Entry = ContextMenu::Entry;
using Target = ContextMenu::Target;

Entry entry(const char* caption, const char* action)
{
    return {QLatin1StringView(caption), QLatin1StringView(action)};
}

// "Compare table" and "Compare tables" share one action name, so both captions trigger the same
// registered action.
const Entry kEntries[] = {
    entry("Add server", "acAddServer"),
    entry("Reload table", "acReloadTable"),
    entry("New SQL", "acNewSql"),
    entry("Refresh tables", "acRefreshTables"),
    entry("Refresh databases", "acRefreshDatabases"),
    entry("Show structure", "acShowStructure"),
    entry("Extract structure", "acExtractStructure"),
    entry("Rename table", "acRenameTable"),
    entry("Empty table", "acEmptyTable"),
    entry("Drop table", "acDropTable"),
    entry("Create database", "acCreateDatabase"),
    entry("Disconnect", "acDisconnect"),
    entry("Rename database", "acRenameDatabase"),
    entry("Drop database", "acDropDatabase"),
    entry("Extract structures", "acExtractStructures"),
    entry("Show status", "acShowStatus"),
    entry("Show variables", "acShowVariables"),
    entry("Flush privileges", "acFlushPrivileges"),
    entry("Flush hosts", "acFlushHosts"),
    entry("Show processlist", "acShowProcesslist"),
    entry("Delete SQL", "acDeleteSql"),
    entry("Undelete SQL", "acUndeleteSQL"),
    // Its action carries the engines' submenu.
    entry("Change table type", "acChangeTableType"),
    entry("Check table", "acCheckTable"),
    entry("Check tables", "acCheckTables"),
    entry("Check ALL tables", "acCheckTablesAll"),
    entry("Compare table", "acCompareTable"),
    entry("Compare tables", "acCompareTable"),
    entry("Remove server", "acRemoveServer"),
    entry("Copy", "acCopy"),
    entry("Paste", "acPaste"),
    entry("Paste structure", "acPasteStructure"),
    entry("New report", "acNewReport"),
    entry("User accounts", "acManageUsers"),
    entry("Properties", "acEditServer"),
    entry("Assign query", "acAssignQuery"),
    entry("Edit report", "acEditReport"),
    entry("Design report", "acDesignReport"),
    entry("Execute report", "acExecuteReport"),
    entry("Delete report", "acDeleteReport"),
    entry("Expand all", "acExpandAll"),
    entry("Collapse all", "acCollapseAll"),
    entry("Clear", "acClearHistory"),
};

// What each place shows (in any order here: the menu keeps the order of
// kEntries). Every node but the root also shows "Expand all" and
// "Collapse all".
struct Shown
{
    // A row's place; captionsFor merges every row naming the same place.
    Target target;
    std::vector<const char*> captions;
    // Shown only when captionsFor is told a table has been copied.
    std::vector<const char*> whenTableCopied;
};

const Shown kShown[] = {
    {Target::HistoryPane, {"Clear"}, {}},
    {Target::EmptySpace, {}, {}},
    {Target::Root, {"Add server"}, {}},
    {Target::Server,
     {"Refresh databases", "Create database", "Disconnect", "Show status", "Show variables",
      "Flush privileges", "Flush hosts", "Show processlist", "Check ALL tables", "Remove server",
      "User accounts", "Properties"},
     {}},
    {Target::Database, {"Disconnect", "Rename database", "Drop database"}, {}},
    {Target::TablesFolder,
     {"Refresh tables", "Extract structures", "Check tables", "Compare tables"},
     {"Paste", "Paste structure"}},
    {Target::Table,
     {"Reload table", "Show structure", "Extract structure", "Rename table", "Empty table", "Drop table",
      "Change table type", "Check table", "Compare table", "Copy"},
     {}},
    {Target::ShowAll, {}, {}},
    {Target::SqlFolder, {"New SQL", "Undelete SQL"}, {}},
    {Target::SavedSql, {"Delete SQL"}, {}},
    {Target::ReportsFolder, {"New report"}, {}},
    {Target::Report, {"Assign query", "Edit report", "Design report", "Execute report", "Delete report"}, {}},
    {Target::OtherNode, {}, {}},
};

// Class names must match exactly; any other class gives OtherNode.
const struct
{
    const char* className;
    Target target;
} kNodeTargets[] = {
    {"TServerNode", Target::Server},       {"TDatabaseNode", Target::Database},
    {"TTablesNode", Target::TablesFolder}, {"TTableNode", Target::Table},
    {"TForceShow", Target::ShowAll},       {"TSQLsNode", Target::SqlFolder},
    {"TSQLNode", Target::SavedSql},        {"TReportsNode", Target::ReportsFolder},
    {"TReportNode", Target::Report},
};

// ShowAll and OtherNode count as nodes, so even with no captions of their own they show "Expand
// all" and "Collapse all".
bool isNode(Target target)
{
    return target != Target::HistoryPane && target != Target::EmptySpace && target != Target::Root;
}

} // namespace

std::span<const ContextMenu::Entry> ContextMenu::entries()
{
    return kEntries;
}

// The parent test comes before the class name, so a root node is Root whatever its class.
ContextMenu::Target ContextMenu::targetOf(const tree::TreeNode* node)
{
    if (!node)
        return Target::EmptySpace;
    if (!node->parent())
        return Target::Root;
    const QString className = node->className();
    for (const auto& n : kNodeTargets) {
        if (className == QLatin1StringView(n.className))
            return n.target;
    }
    return Target::OtherNode;
}

// A set drops captions named twice, and the output follows kEntries. For TablesFolder with a
// copied table the list runs: Refresh tables, Extract structures, Check tables, Compare tables,
// Paste, Paste structure, Expand all, Collapse all.
QStringList ContextMenu::captionsFor(Target target, bool tableCopied)
{
    QSet<QString> shown;
    for (const Shown& s : kShown) {
        if (s.target != target)
            continue;
        for (const char* caption : s.captions)
            shown.insert(QLatin1StringView(caption));
        if (tableCopied) {
            for (const char* caption : s.whenTableCopied)
                shown.insert(QLatin1StringView(caption));
        }
    }
    if (isNode(target)) {
        shown.insert(QStringLiteral("Expand all"));
        shown.insert(QStringLiteral("Collapse all"));
    }

    QStringList out;
    for (const Entry& e : kEntries) {
        if (shown.contains(e.caption))
            out << e.caption;
    }
    return out;
}

// A name missing from kEntries is not stored and gives false, so it can never reach a menu.
bool ContextMenu::registerAction(QLatin1StringView actionName, QAction* action)
{
    const bool known = std::any_of(std::begin(kEntries), std::end(kEntries),
                                   [&](const Entry& e) { return e.action == actionName; });
    if (known)
        actions_.insert(actionName, action);
    return known;
}

// A name with nothing registered under it gives nullptr, which fill skips.
QAction* ContextMenu::action(QLatin1StringView actionName) const
{
    return actions_.value(actionName);
}

void ContextMenu::fill(QMenu& menu, Target target, bool tableCopied) const
{
    // Clearing lets one QMenu be filled again for another place.
    menu.clear();
    const QStringList captions = captionsFor(target, tableCopied);
    for (const Entry& e : kEntries) {
        QAction* registered = action(e.action);
        if (!registered || !captions.contains(e.caption))
            continue;
        // When the caption matches the action's text, the action itself is added, which keeps
        // whatever it carries, such as the engines' submenu of "Change table type".
        if (registered->text() == e.caption) {
            menu.addAction(registered);
            continue;
        }
        // Otherwise a new item with the entry's caption and the action's icon triggers the
        // registered action. Its enabled state is copied only when the menu is filled.
        QAction* item = menu.addAction(registered->icon(), e.caption);
        item->setEnabled(registered->isEnabled());
        QObject::connect(item, &QAction::triggered, registered, &QAction::trigger);
    }
}

// The menu lives only for this call. A place with nothing to show, such as empty space, opens no
// menu.
void ContextMenu::exec(Target target, bool tableCopied, const QPoint& globalPos, QWidget* parent) const
{
    QMenu menu(parent);
    fill(menu, target, tableCopied);
    if (!menu.isEmpty())
        menu.exec(globalPos);
}

} // namespace app
