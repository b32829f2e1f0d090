// The tree's and the history pane's context menu: which entries show on each
// kind of place, in which order, and that only registered actions show.
#include "app/context_menu.h"
#include "tree/object_tree.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// Same QString printer as the other test programs, so failed comparisons of captions print as
// quoted text.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using app::ContextMenu;
using Target = ContextMenu::Target;
using tree::TreeNode;

// Captions of the menu's actions in menu order.
QStringList texts(const QMenu& menu)
{
    QStringList out;
    for (const QAction* action : menu.actions())
        out << action->text();
    return out;
}

// One node of every kind, as the listings build them.
struct SampleTree
{
    // Members are initialised in declaration order, so the tree exists before any node, and each
    // parent before its children; addNode returns a pair whose first member is the new node.
    tree::ObjectTree tree;
    TreeNode* server = tree.addNode<tree::TServerNode>(tree.root(), QStringLiteral("Main")).first;
    TreeNode* database = tree.addNode<tree::TDatabaseNode>(server, QStringLiteral("shop")).first;
    TreeNode* tables = tree.addNode<tree::TTablesNode>(database, QStringLiteral("tables")).first;
    // The caption carries the row count after two blanks.
    TreeNode* table = tree.addNode<tree::TTableNode>(tables, QStringLiteral("orders  (3)")).first;
    TreeNode* showAll = tree.addNode<tree::TForceShow>(tables, QStringLiteral("show all")).first;
    TreeNode* sqls = tree.addNode<tree::TSQLsNode>(database, QStringLiteral("sql")).first;
    TreeNode* sql = tree.addNode<tree::TSQLNode>(sqls, QStringLiteral("daily")).first;
    TreeNode* reports = tree.addNode<tree::TReportsNode>(database, QStringLiteral("reports")).first;
    TreeNode* report = tree.addNode<tree::TReportNode>(reports, QStringLiteral("monthly")).first;
    // A field node has no entries of its own, which the last case below relies on.
    TreeNode* field = tree.addNode<tree::TFieldNode>(table, QStringLiteral("id")).first;
};

// Registers an action for every entry, captioned like its first entry.
std::vector<std::unique_ptr<QAction>> registerAll(ContextMenu& menu)
{
    // One action can serve several entries ("Compare table" and "Compare tables"), so an action
    // that is already registered is not made again. The returned vector owns the actions and has
    // to outlive every fill: destroying an action drops its entry from the menu, as the next test
    // shows.
    std::vector<std::unique_ptr<QAction>> actions;
    for (const ContextMenu::Entry& entry : ContextMenu::entries()) {
        if (menu.action(entry.action))
            continue;
        actions.push_back(std::make_unique<QAction>(QString(entry.caption)));
        EXPECT_TRUE(menu.registerAction(entry.action, actions.back().get()));
    }
    return actions;
}

TEST(ContextMenuTest, EachPlaceShowsItsEntriesInMenuOrder)
{
    SampleTree t;
    ContextMenu contextMenu;
    const auto actions = registerAll(contextMenu);
    // What every tree place shows last, and all that a place without entries of its own shows.
    const QStringList expandCollapse = {"Expand all", "Collapse all"};
    const QStringList serverEntries = {
        "Refresh databases", "Create database", "Disconnect",       "Show status",      "Show variables",
        "Flush privileges",  "Flush hosts",     "Show processlist", "Check ALL tables", "Remove server",
        "User accounts",     "Properties",      "Expand all",       "Collapse all"};
    const QStringList tableEntries = {"Reload table",  "Show structure", "Extract structure", "Rename table",
                                      "Empty table",   "Drop table",     "Change table type", "Check table",
                                      "Compare table", "Copy",           "Expand all",        "Collapse all"};

    // historyPane picks the history pane's target and ignores node; tableCopied tells whether a
    // table is waiting to be pasted.
    const struct
    {
        const char* place;
        bool historyPane;
        TreeNode* node; // nullptr: empty space
        bool tableCopied;
        QStringList shown;
    } cases[] = {
        {"history pane", true, nullptr, false, {"Clear"}},
        {"history pane, a table copied", true, nullptr, true, {"Clear"}},
        {"empty space", false, nullptr, false, {}},
        {"root", false, t.tree.root(), false, {"Add server"}},
        {"server", false, t.server, false, serverEntries},
        {"server, a table copied", false, t.server, true, serverEntries},
        {"database",
         false,
         t.database,
         false,
         {"Disconnect", "Rename database", "Drop database", "Expand all", "Collapse all"}},
        {"tables",
         false,
         t.tables,
         false,
         {"Refresh tables", "Extract structures", "Check tables", "Compare tables", "Expand all",
          "Collapse all"}},
        {"tables, a table copied",
         false,
         t.tables,
         true,
         {"Refresh tables", "Extract structures", "Check tables", "Compare tables", "Paste",
          "Paste structure", "Expand all", "Collapse all"}},
        {"table", false, t.table, false, tableEntries},
        {"table, a table copied", false, t.table, true, tableEntries},
        {"show all", false, t.showAll, false, expandCollapse},
        {"sql", false, t.sqls, false, {"New SQL", "Undelete SQL", "Expand all", "Collapse all"}},
        {"saved SQL", false, t.sql, false, {"Delete SQL", "Expand all", "Collapse all"}},
        {"reports", false, t.reports, false, {"New report", "Expand all", "Collapse all"}},
        {"report",
         false,
         t.report,
         false,
         {"Assign query", "Edit report", "Design report", "Execute report", "Delete report", "Expand all",
          "Collapse all"}},
        {"a node of another kind", false, t.field, false, expandCollapse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        // The history pane has its own target; every tree place, empty space included (a null
        // node), gets its target from targetOf.
        const Target target = c.historyPane ? Target::HistoryPane : ContextMenu::targetOf(c.node);
        QMenu menu;
        // Whatever the menu held before goes.
        menu.addAction(QStringLiteral("left over"));
        contextMenu.fill(menu, target, c.tableCopied);
        EXPECT_EQ(texts(menu), c.shown);
        // The static caption list has to agree with the filled menu for every place and flag.
        EXPECT_EQ(ContextMenu::captionsFor(target, c.tableCopied), c.shown);
    }
}

TEST(ContextMenuTest, OnlyRegisteredActionsShow)
{
    SampleTree t;
    ContextMenu contextMenu;
    QAction disconnect(QStringLiteral("Disconnect"));
    QAction expandAll(QStringLiteral("Expand all"));
    auto removeServer = std::make_unique<QAction>(QStringLiteral("Remove server"));
    QAction compare(QStringLiteral("Compare table"));

    // An unknown command name is refused, and nothing gets registered under it.
    EXPECT_FALSE(contextMenu.registerAction(QLatin1StringView("acNoSuchCommand"), &disconnect));
    EXPECT_EQ(contextMenu.action(QLatin1StringView("acNoSuchCommand")), nullptr);
    ASSERT_TRUE(contextMenu.registerAction(QLatin1StringView("acDisconnect"), &disconnect));
    ASSERT_TRUE(contextMenu.registerAction(QLatin1StringView("acExpandAll"), &expandAll));
    ASSERT_TRUE(contextMenu.registerAction(QLatin1StringView("acRemoveServer"), removeServer.get()));
    ASSERT_TRUE(contextMenu.registerAction(QLatin1StringView("acCompareTable"), &compare));

    QMenu menu;
    // Only three of the server's entries have actions. The menu keeps its own order, so Remove
    // server comes before Expand all although it was registered after it.
    contextMenu.fill(menu, Target::Server, false);
    EXPECT_EQ(texts(menu), QStringList({"Disconnect", "Remove server", "Expand all"}));
    // The menu holds the registered action itself, so triggering the entry runs that action.
    EXPECT_EQ(menu.actions().at(0), &disconnect);

    // An action that is gone takes its entry with it.
    removeServer.reset();
    contextMenu.fill(menu, Target::Server, false);
    EXPECT_EQ(texts(menu), QStringList({"Disconnect", "Expand all"}));

    // The root's only entry, Add server, has no action, so the menu comes out empty.
    contextMenu.fill(menu, Target::Root, false);
    EXPECT_TRUE(menu.actions().isEmpty());

    // One action serves "Compare table" and "Compare tables"; each entry
    // keeps its own caption and runs the action.
    contextMenu.fill(menu, Target::Table, false);
    EXPECT_EQ(texts(menu), QStringList({"Compare table", "Expand all"}));
    // A copied table adds Paste and Paste structure to the folder, but with no actions registered
    // for them they still don't show.
    contextMenu.fill(menu, Target::TablesFolder, true);
    EXPECT_EQ(texts(menu), QStringList({"Compare tables", "Expand all"}));
    QSignalSpy compared(&compare, &QAction::triggered);
    menu.actions().at(0)->trigger();
    EXPECT_EQ(compared.count(), 1);
}

} // namespace
