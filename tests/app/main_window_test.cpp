// The main window, driven offscreen: start-up with a stored server list, the
// menus, the history pane, the status bar, the child windows' notifications
// and closing with open database connections (sandbox server, real keyring).
#include "app/about_window.h"
#include "app/context_menu.h"
#include "app/history_pane.h"
#include "app/main_window.h"
#include "app/progress_window.h"
#include "app/splash_window.h"
#include "db/connection.h"
#include "dialogs/add_server_dialog.h"
#include "store/options.h"
#include "store/settings_store.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "ui/icons.h"
#include "window_test_support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <utility>

// Each test builds a fresh TfrmMain on a settings file that SetUp rewrites, so the constructor
// reads a known server list and options. The window is then checked through its accessors, menu
// actions, splitter sizes and tree model. The fixture's ScriptedPrompter holds every message the
// window raised, and most tests end by expecting it to be empty. The free helpers read menu
// captions, compare icons pixel by pixel, add bare MDI child windows and drag splitter handles
// with real mouse events. PrintTo lets gtest print QString values in failure messages as quoted
// text.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using app::ChildWindowNotifications;
using app::TfrmMain;
using test::Kind;
using test::liveTopLevels;
using test::Prompt;
using test::ShowWatcher;
using test::whenShown;
using test::writeServer;
using tree::TreeNode;

// Gathers the captions of the given actions in their order, always skipping separators; with
// visibleOnly set it also drops hidden actions, which is how the hidden Designer menu falls out of
// the second menu-bar check.
QStringList texts(const QList<QAction*>& actions, bool visibleOnly = false)
{
    QStringList out;
    for (const QAction* action : actions) {
        if (!action->isSeparator() && (!visibleOnly || action->isVisible()))
            out << action->text();
    }
    return out;
}

// QIcon has no value equality, so two icons are compared by rendering each at 16x16 with device
// pixel ratio 1.0; the fixed ratio keeps the images comparable whatever the screen scaling is.
QImage picture(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16), 1.0).toImage();
}

// Uses WindowMenu::captionOf rather than QAction::text, because an entry's text has any '&'
// doubled (see the R&D case below) while the caption keeps the original string.
QStringList captions(const QList<QAction*>& entries)
{
    QStringList out;
    for (const QAction* entry : entries)
        out << app::WindowMenu::captionOf(entry);
    return out;
}

// The sub-window deletes itself on close, which the Close all test needs so that its QPointers
// become null. It is shown so that it takes part in activation and minimizing.
QMdiSubWindow* addChildWindow(QMdiArea* area, const QString& caption)
{
    auto* window = area->addSubWindow(new QWidget);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(caption);
    window->resize(300, 200);
    window->show();
    return window;
}

// Drags splitter handle `index` by `dx` pixels, as the user does.
void dragHandle(QSplitter* splitter, int index, int dx)
{
    // The press lands on the handle's centre, the move carries the left button as held (button
    // NoButton, buttons LeftButton, which Qt reads as a drag), and the release ends the drag. A
    // positive dx moves the handle right. Each event is sent synchronously, so the new sizes can
    // be read once this returns.
    QSplitterHandle* handle = splitter->handle(index);
    const QPoint from = handle->rect().center();
    const QPoint to = from + QPoint(dx, 0);
    QMouseEvent press(QEvent::MouseButtonPress, from, handle->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, handle->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
}

// Every test starts a new main window on a settings file holding two servers
// (in subkey order Zeta, then Alpha) and no splash pause.
class MainWindowTest : public ::testing::Test
{
protected:
    // The file is removed first so no earlier test's values survive, and the global options are
    // reset because they still hold whatever the last window loaded. The servers are written Zeta
    // (00001) before Alpha (00002), so the tree order checked later follows subkey order, not name
    // order.
    void SetUp() override
    {
        QFile::remove(store::SettingsStore::defaultPath());
        store::options() = store::Options{};
        store::SettingsStore settings(store::SettingsStore::defaultPath());
        ASSERT_TRUE(settings.writeInt(QStringLiteral("Options"), QStringLiteral("SplashPeriod"), 0));
        writeServer(settings, QStringLiteral("00001"), QStringLiteral("Zeta"), QStringLiteral("127.0.0.1"),
                    3306, QStringLiteral("zed"));
        writeServer(settings, QStringLiteral("00002"), QStringLiteral("Alpha"), QStringLiteral("127.0.0.1"),
                    3307, QStringLiteral("al"));
    }

    // An ASSERT in a void helper returns only from the helper, so a caller keeps running after an
    // exposure failure; gtest still marks the test as failed.
    static void showAndWait(TfrmMain& window)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Built anew for each test; the window's errors and warnings land here as prompts that the
    // tests read and clear.
    test::ScriptedPrompter prompter;
};

TEST_F(MainWindowTest, StartUpShowsTheStoredServersUnderTheRoot)
{
    ShowWatcher<app::TfrmSplash> splash;
    TfrmMain window;

    // The list loads behind the splash, which is gone afterwards.
    EXPECT_EQ(splash.count, 1);
    // The splash was shown exactly once and no splash top-level window is left afterwards.
    EXPECT_EQ(liveTopLevels<app::TfrmSplash>(), 0);

    const tree::ObjectTree& tree = window.objectTree();
    const TreeNode* root = tree.root();
    EXPECT_EQ(root->text(), "Ostrel");
    EXPECT_EQ(root->imageIndex(), 0);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(), "Zeta");
    EXPECT_EQ(root->child(1)->text(), "Alpha");
    // The image is read through the model's ImageRole, which is what the view draws, rather than
    // from the node.
    EXPECT_EQ(tree.data(tree.indexOf(root->child(0)), tree::ObjectTree::ImageRole).toInt(), 6);
    EXPECT_EQ(tree.data(tree.indexOf(root->child(1)), tree::ObjectTree::ImageRole).toInt(), 6);
    EXPECT_TRUE(window.treeView()->isExpanded(tree.indexOf(root)));
    EXPECT_EQ(window.windowTitle(), "Tornquil");
    // An empty prompt list means start-up reported no error or warning.
    EXPECT_TRUE(prompter.prompts().empty());
    // The settings were loaded, and the missing ones written back.
    EXPECT_TRUE(QDir(store::programFolder()).exists());
    // SetUp never wrote FireReport, so its presence shows that start-up wrote the missing defaults
    // back to the file.
    EXPECT_TRUE(store::SettingsStore(store::SettingsStore::defaultPath())
                    .hasValue(QStringLiteral("Options"), QStringLiteral("FireReport")));
}

TEST_F(MainWindowTest, MenuBarShowsFileWindowHelpAndKeepsDesignerHidden)
{
    TfrmMain window;
    showAndWait(window);

    // The menu bar's actions include the hidden Designer menu; only the visibleOnly filter drops
    // it.
    const QList<QAction*> menus = window.menuBar()->actions();
    EXPECT_EQ(texts(menus), QStringList({"File", "Designer", "Window", "Help"}));
    EXPECT_EQ(texts(menus, true), QStringList({"File", "Window", "Help"}));

    // Each entry's picture by image number; -1 for an entry without one.
    const struct
    {
        const char* menu;
        QStringList entries;
        QList<int> images;
    } cases[] = {
        {"File", {"Options", "Add server", "Exit"}, {15, 1, 16}},
        {"Designer", {"New DB design", "Open DB design", "Preferences"}, {-1, -1, -1}},
        {"Window", {"Close all", "Cascade", "Load layout", "Save layout"}, {38, 37, 36, 35}},
        {"Help", {"About..."}, {-1}},
    };
    // Each case finds its top-level menu by caption; an ASSERT failing inside this loop ends the
    // whole test, not just the case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu);
        const auto found =
            std::find_if(menus.begin(), menus.end(), [&](QAction* a) { return a->text() == c.menu; });
        ASSERT_NE(found, menus.end());
        ASSERT_NE((*found)->menu(), nullptr);
        QList<QAction*> entries = (*found)->menu()->actions();
        // Separators are removed so that the indices of entries line up with the image numbers in
        // the case.
        entries.removeIf([](const QAction* a) { return a->isSeparator(); });
        EXPECT_EQ(texts(entries), c.entries);
        // The loop stops at the shorter of the two lists so that a wrong entry count cannot index
        // past either one; the texts check above already reports such a mismatch.
        for (qsizetype i = 0; i < std::min(entries.size(), c.images.size()); ++i) {
            SCOPED_TRACE(entries[i]->text().toStdString());
            if (c.images[i] < 0)
                EXPECT_TRUE(entries[i]->icon().isNull());
            else
                EXPECT_TRUE(picture(entries[i]->icon()) == picture(ui::imageIcon(c.images[i])))
                    << "not image " << c.images[i];
        }
    }
}

TEST_F(MainWindowTest, TheTreeMenuOffersEveryCommandTheMainWindowHas)
{
    // A menu entry shows only once its command is registered, so an entry
    // that never shows is a command left unwired.
    TfrmMain window;
    using Target = app::ContextMenu::Target;
    // Each target's expected captions come from ContextMenu::captionsFor, and the filled menu is
    // compared with them by visible entries only, both with the same second argument.
    for (Target target : {Target::HistoryPane, Target::Root, Target::Server, Target::Database, Target::TablesFolder,
                          Target::Table, Target::ShowAll, Target::SqlFolder, Target::SavedSql,
                          Target::ReportsFolder, Target::Report}) {
        // The target is traced as its integer value.
        SCOPED_TRACE(int(target));
        const QStringList expected = app::ContextMenu::captionsFor(target, true);
        QMenu menu;
        window.contextMenu().fill(menu, target, true);
        EXPECT_EQ(texts(menu.actions(), true), expected);
    }
}

TEST_F(MainWindowTest, SettingsErrorIsShownAndSkipsTheLaterStartUpSteps)
{
    store::SettingsStore settings(store::SettingsStore::defaultPath());
    // SplashPeriod is rewritten as a string where start-up reads an integer, which start-up
    // reports as the one error it shows.
    ASSERT_TRUE(settings.writeString(QStringLiteral("Options"), QStringLiteral("SplashPeriod"), "0"));

    TfrmMain window;

    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].kind, Kind::Error);
    EXPECT_TRUE(prompter.prompts()[0].text.contains("SplashPeriod"))
        << prompter.prompts()[0].text.toStdString();
    // No server list, no notifications, history pane left open; the window
    // is still there and the Designer menu still hidden.
    EXPECT_EQ(window.objectTree().root()->childCount(), 0);
    // OnTableWindowClose is a std::function, so false means it was never assigned: the step that
    // wires the notifications did not run.
    EXPECT_FALSE(window.notifications().OnTableWindowClose);
    // A non-zero third size means the history pane is open, unlike a normal start where it is 0.
    EXPECT_GT(window.splitter()->sizes().at(2), 0);
    EXPECT_FALSE(window.menuDesigner()->menuAction()->isVisible());
}

TEST_F(MainWindowTest, UnreadableSettingsLinesAreReportedOnceAndKept)
{
    // The two appended lines follow the setup content; the test relies on that content ending with
    // a newline, as the check on the file afterwards also does.
    const QString path = store::SettingsStore::defaultPath();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        // The first line has no '=' and the second holds a value that does not read as an int;
        // both must be reported.
        file.write("garbage without an equals sign\nNote=int:33o6\n");
    }
    const QByteArray before = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const int lines = static_cast<int>(before.count('\n'));

    TfrmMain window;

    // Both bad lines come in a single warning, which also names the file.
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].kind, Kind::Warning);
    const QString text = prompter.prompts()[0].text;
    EXPECT_TRUE(text.contains(path)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("line %1: garbage without an equals sign").arg(lines - 1)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("line %1: Note=int:33o6").arg(lines))) << text.toStdString();
    // Both servers are still listed, and the lines are still in the file
    // after start-up wrote the missing settings.
    EXPECT_EQ(window.objectTree().root()->childCount(), 2);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    // The rewrite that added the missing settings kept both unreadable lines, in their order and
    // next to each other.
    EXPECT_TRUE(after.contains("\ngarbage without an equals sign\nNote=int:33o6\n"));
}

// The Designer menu stays hidden unless the setting ShowDesigner is 1; its
// commands then open designer windows.
TEST_F(MainWindowTest, DesignerMenuShowsOnlyWhenShowDesignerIsOne)
{
    // nullopt leaves the key out of the file; of the values written, only exactly 1 makes the menu
    // visible, and 2 does not.
    const std::vector<std::pair<std::optional<int>, bool>> cases = {
        {std::nullopt, false}, {0, false}, {1, true}, {2, false}};
    for (const auto& [value, visible] : cases) {
        SCOPED_TRACE(value ? *value : -1);
        // Options are reset each round because the previous window loaded its values into this
        // global.
        store::options() = store::Options{};
        store::SettingsStore settings(store::SettingsStore::defaultPath());
        // The first case runs on the file as set up, without the value.
        if (value) {
            ASSERT_TRUE(settings.writeInt(QStringLiteral("Options"), QStringLiteral("ShowDesigner"), *value));
        }
        TfrmMain window;
        EXPECT_EQ(window.menuDesigner()->menuAction()->isVisible(), visible);
        // The menu holds its three commands whether or not it is visible.
        EXPECT_EQ(window.menuDesigner()->actions().size(), 3);
    }
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(MainWindowTest, HistoryPaneStartsClosedAndCollectsLinesUntilCleared)
{
    TfrmMain window;
    showAndWait(window);
    app::HistoryPane* pane = window.historyPane();

    // Splitter widget 0 is the tree at 257 pixels; widget 2, the history pane, starts at 0 width,
    // which is how it starts closed.
    EXPECT_EQ(window.splitter()->sizes().at(0), 257);
    EXPECT_EQ(window.splitter()->sizes().at(2), 0);
    EXPECT_TRUE(pane->isReadOnly());
    // An empty QTextDocument holds one block, so the pane starts with a single empty line.
    EXPECT_EQ(pane->document()->blockCount(), 1);

    window.AppendHistory(QStringLiteral("use shop"));
    window.AppendHistory(QStringLiteral("select 1"));
    // The empty first line stays above the lines added.
    EXPECT_EQ(pane->toPlainText(), "\nuse shop\nselect 1");
    // Adding history does not open the pane.
    EXPECT_EQ(window.splitter()->sizes().at(2), 0);

    // Clearing removes the initial empty line too, so a line added after clearing has no newline
    // before it, unlike the first additions above.
    pane->acClearHistory()->trigger();
    EXPECT_EQ(pane->toPlainText(), "");
    window.AppendHistory(QStringLiteral("select 2"));
    EXPECT_EQ(pane->toPlainText(), "select 2");

    // The user opens the pane by dragging its splitter handle.
    dragHandle(window.splitter(), 2, -150);
    // The pane was 0 wide, so dragging handle 2 left by 150 makes it exactly 150 wide.
    EXPECT_EQ(window.splitter()->sizes().at(2), 150);
}

TEST_F(MainWindowTest, FirstStatusPanelFollowsTheTreeAndShowsTheSelectedNode)
{
    TfrmMain window;
    showAndWait(window);
    QLabel* panel = window.statusPanel(0);
    // Before any drag the panel is 252 pixels wide.
    EXPECT_EQ(panel->width(), 252);

    // Handle 1 sits between the tree and the next widget, so dragging it right by 60 grows the
    // tree from 257 to 317, and the panel follows.
    dragHandle(window.splitter(), 1, 60);
    EXPECT_EQ(window.treeView()->width(), 317);
    EXPECT_EQ(panel->width(), 317);
    // A drag back by 100 gives 317 - 100 = 217 for both the tree and the panel.
    dragHandle(window.splitter(), 1, -100);
    EXPECT_EQ(panel->width(), window.treeView()->width());
    EXPECT_EQ(panel->width(), 217);

    const tree::ObjectTree& tree = window.objectTree();
    // Selecting Alpha (child 1) puts its text in panel 0, while panel 1 stays empty.
    window.treeView()->setCurrentIndex(tree.indexOf(tree.root()->child(1)));
    EXPECT_EQ(panel->text(), "Alpha");
    EXPECT_EQ(window.statusPanel(1)->text(), "");
}

TEST_F(MainWindowTest, WindowMenuKeepsEntriesSortedAboveTheFixedItems)
{
    TfrmMain window;
    app::WindowMenu& menu = window.windowMenu();

    // Sorting ignores letter case: "main.shop.items" lands between accounts and orders, and all of
    // them stay above the four fixed items.
    menu.AddWindowMenuEntry(nullptr, QStringLiteral("Main.shop.orders"), 2);
    menu.AddWindowMenuEntry(nullptr, QStringLiteral("Main.shop.accounts"), 2);
    menu.AddWindowMenuEntry(nullptr, QStringLiteral("main.shop.items"), 4);
    EXPECT_EQ(texts(menu.menu()->actions()), QStringList({"Main.shop.accounts", "main.shop.items",
                                                          "Main.shop.orders", "Close all", "Cascade",
                                                          "Load layout", "Save layout"}));

    // Captions equal but for letter case keep the order they came in, and
    // removal by caption (a designer window's) takes the exact caption only.
    QAction* upper = menu.AddWindowMenuEntry(nullptr, QStringLiteral("Main.shop.daily"), 4);
    QAction* lower = menu.AddWindowMenuEntry(nullptr, QStringLiteral("main.shop.daily"), 4);
    // entries() lists only the added entries, without the fixed items, so accounts sits at 0 and
    // the two daily captions at 1 and 2, in the order they were added.
    EXPECT_EQ(menu.entries().mid(1, 2), QList<QAction*>({upper, lower}));
    EXPECT_TRUE(menu.removeEntry(QStringLiteral("main.shop.daily")));
    EXPECT_EQ(menu.entries().at(1), upper);
    // A second removal finds no exact match left and returns false; the uppercase entry is not
    // taken as a match.
    EXPECT_FALSE(menu.removeEntry(QStringLiteral("main.shop.daily")));

    // The comparison follows the user's locale: an accented letter sorts
    // with its base letter, not after every plain one.
    const QLocale userLocale;
    // The default locale is en_US only while the entry is added and is restored right after, so
    // later tests see the user's locale again.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    menu.AddWindowMenuEntry(nullptr, QStringLiteral("Main.shop.\u00e9mile"), 2);
    QLocale::setDefault(userLocale);
    // The accented caption sorts between daily and items, as a plain 'e' would.
    EXPECT_EQ(captions(menu.entries()),
              QStringList({"Main.shop.accounts", "Main.shop.daily", "Main.shop.\u00e9mile", "main.shop.items",
                           "Main.shop.orders"}));

    // A caption with '&' is not taken for a mnemonic.
    QAction* amp = menu.AddWindowMenuEntry(nullptr, QStringLiteral("Main.R&D.plans"), 2);
    // The menu text doubles the '&' so it shows as a literal ampersand, while captionOf still
    // returns the caption as given.
    EXPECT_EQ(amp->text(), "Main.R&&D.plans");
    EXPECT_EQ(app::WindowMenu::captionOf(amp), "Main.R&D.plans");
}

TEST_F(MainWindowTest, CloseNotificationsClearTheFlagAndRemoveTheEntryOfTheNodesWindow)
{
    TfrmMain window;
    showAndWait(window);
    tree::ObjectTree& tree = window.objectTree();
    app::WindowMenu& menu = window.windowMenu();
    const ChildWindowNotifications& notify = window.notifications();

    // addNode returns the tree node and its typed object as a pair; .first is the TreeNode and
    // .second, used below, the object.
    TreeNode* server = tree.addNode<tree::TServerNode>(tree.root(), QStringLiteral("Main")).first;
    TreeNode* database = tree.addNode<tree::TDatabaseNode>(server, QStringLiteral("shop")).first;

    using Entry = std::function<void(TreeNode*)> ChildWindowNotifications::*;
    struct Case
    {
        const char* name;
        Entry entry;
        QString caption;                                        // the window's caption, its node's TreePath
        std::function<TreeNode*(const QString&)> makeShownNode; // a node whose window is open
        std::function<bool(TreeNode*)> shown;
        int closedImage;
        QString wrongKindError; // empty: a wrong node is ignored silently
    };
    // Each case gives the notification, the window's caption, a builder for a shown node, a reader
    // of its shown flag, its image after closing and the message expected for a wrong node.
    const Case cases[] = {
        {"table", &ChildWindowNotifications::OnTableWindowClose, QStringLiteral("Main.shop.orders"),
         [&](const QString& treePath) {
             TreeNode* folder = tree.addNode<tree::TTablesNode>(database, QStringLiteral("tables")).first;
             auto [node, table] = tree.addNode<tree::TTableNode>(folder, QStringLiteral("orders  (12)"));
             table->Name = QStringLiteral("orders");
             table->TreePath = treePath;
             table->TableShown = true;
             return node;
         },
         [](TreeNode* n) { return n->objectAs<tree::TTableNode>()->TableShown; }, 2, QString()},
        {"sql", &ChildWindowNotifications::OnSqlWindowClose, QStringLiteral("Main.shop.daily"),
         [&](const QString& treePath) {
             TreeNode* folder = tree.addNode<tree::TSQLsNode>(database, QStringLiteral("sql")).first;
             auto [node, sql] = tree.addNode<tree::TSQLNode>(folder, QStringLiteral("daily"));
             sql->Name = QStringLiteral("daily");
             sql->TreePath = treePath;
             sql->SQLShown = true;
             return node;
         },
         [](TreeNode* n) { return n->objectAs<tree::TSQLNode>()->SQLShown; }, 4,
         QStringLiteral("Error! Can't close SQL object!")},
        {"report", &ChildWindowNotifications::OnReportWindowClose, QStringLiteral("Main.shop.monthly"),
         [&](const QString& treePath) {
             TreeNode* folder = tree.addNode<tree::TReportsNode>(database, QStringLiteral("reports")).first;
             auto [node, report] = tree.addNode<tree::TReportNode>(folder, QStringLiteral("monthly"));
             report->Name = QStringLiteral("monthly");
             report->TreePath = treePath;
             report->ReportShown = true;
             return node;
         },
         [](TreeNode* n) { return n->objectAs<tree::TReportNode>()->ReportShown; }, 53,
         QStringLiteral("Error! Can't close Report object!")},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        // Each case adds its own folder and node under the shop database and marks the node as
        // shown.
        TreeNode* node = c.makeShownNode(c.caption);
        // Images are refreshed with the shown flag set, so the image checked after closing must
        // come from the close notification itself.
        tree.refreshImages();
        const QString& caption = c.caption;
        // Another window with the same caption comes first in the menu; the
        // node's own window is the one registered with it.
        QMdiSubWindow* other = addChildWindow(window.mdiArea(), caption);
        QMdiSubWindow* own = addChildWindow(window.mdiArea(), caption);
        tree::WindowKind kind{};
        ASSERT_TRUE(tree::WindowKindOf(node, &kind));
        tree.windows().add(own, node, kind);
        QAction* otherEntry = menu.AddWindowMenuEntry(other, caption, 2);
        QAction* ownEntry = menu.AddWindowMenuEntry(own, caption, 2);
        QAction* otherCase = menu.AddWindowMenuEntry(nullptr, caption.toLower(), 2);
        // Entries with equal captions keep the order they came in, so other's entry sits just
        // before own's; the lowercase entry is a caption that differs only in case.
        ASSERT_EQ(menu.entries().indexOf(otherEntry), menu.entries().indexOf(ownEntry) - 1);
        const QList<QAction*> before = menu.entries();

        // No node: nothing at all.
        ChildWindowNotifications::call(notify.*c.entry, nullptr);
        EXPECT_TRUE(c.shown(node));
        EXPECT_EQ(menu.entries(), before);

        // A node of another kind: the entry stays; a message where there is one.
        ChildWindowNotifications::call(notify.*c.entry, server);
        EXPECT_EQ(menu.entries(), before);
        if (c.wrongKindError.isEmpty())
            EXPECT_TRUE(prompter.prompts().empty());
        else
            EXPECT_EQ(prompter.prompts(), std::vector<Prompt>({{Kind::Error, c.wrongKindError}}));

        prompter.clear();
        // The right node clears its flag, takes its closed image and loses only its own window's
        // entry and its registration in the window list.
        ChildWindowNotifications::call(notify.*c.entry, node);
        EXPECT_FALSE(c.shown(node));
        EXPECT_EQ(node->imageIndex(), c.closedImage);
        QList<QAction*> after = before;
        after.removeOne(ownEntry);
        EXPECT_EQ(menu.entries(), after);
        EXPECT_TRUE(menu.entries().contains(otherEntry));
        EXPECT_TRUE(menu.entries().contains(otherCase));
        EXPECT_EQ(tree.windows().find(node), nullptr);
        EXPECT_TRUE(prompter.prompts().empty());

        // Clean-up removes this case's other entries and deletes both windows, so the next case
        // starts from the menu as before.
        menu.removeEntry(other);
        menu.removeEntry(caption.toLower());
        delete other;
        delete own;
    }

    // A designer window is known by its caption (the file it shows).
    menu.AddWindowMenuEntry(nullptr, QStringLiteral("TornquilDesigner - shop"), 3);
    menu.AddWindowMenuEntry(nullptr, QStringLiteral("TornquilDesigner - crm"), 3);
    // A designer window's entry is removed by exact caption; an unknown caption is ignored without
    // a prompt.
    ChildWindowNotifications::call(notify.OnDesignWindowClose, QStringLiteral("TornquilDesigner - shop"));
    ChildWindowNotifications::call(notify.OnDesignWindowClose, QStringLiteral("TornquilDesigner - none"));
    EXPECT_EQ(captions(menu.entries()), QStringList({"TornquilDesigner - crm"}));
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(MainWindowTest, WindowMenuEntryRestoresOrRaisesItsWindow)
{
    TfrmMain window;
    showAndWait(window);
    QMdiArea* area = window.mdiArea();
    app::WindowMenu& menu = window.windowMenu();

    // A table and a saved SQL of one name share their caption.
    QMdiSubWindow* daily = addChildWindow(area, QStringLiteral("Main.shop.daily"));
    QMdiSubWindow* orders = addChildWindow(area, QStringLiteral("Main.shop.daily"));
    QAction* ordersEntry = menu.AddWindowMenuEntry(orders, orders->windowTitle(), 2);
    QAction* orphanEntry = menu.AddWindowMenuEntry(nullptr, QStringLiteral("Main.shop.gone"), 2);

    // Triggering the entry of a minimized window restores it.
    orders->showMinimized();
    ASSERT_TRUE(orders->isMinimized());
    ordersEntry->trigger();
    EXPECT_FALSE(orders->isMinimized());

    // With another window active, triggering the entry makes its window the active one.
    area->setActiveSubWindow(daily);
    ASSERT_EQ(area->activeSubWindow(), daily);
    ordersEntry->trigger();
    EXPECT_EQ(area->activeSubWindow(), orders);

    // An entry without a window does nothing and shows no message.
    orphanEntry->trigger();
    EXPECT_EQ(area->activeSubWindow(), orders);
    EXPECT_TRUE(prompter.prompts().empty());

    // A window that goes without its close notification (its node was
    // deleted first) takes its entry with it.
    delete orders;
    EXPECT_EQ(menu.entries(), QList<QAction*>{orphanEntry});
}

// Close all on an empty area must leave it empty without raising anything.
TEST_F(MainWindowTest, CloseAllClosesEveryChildWindow)
{
    TfrmMain window;
    showAndWait(window);
    QMdiArea* area = window.mdiArea();

    window.windowMenu().acCloseAllWindows()->trigger();
    EXPECT_TRUE(area->subWindowList().isEmpty());

    QPointer<QMdiSubWindow> a = addChildWindow(area, QStringLiteral("Main.shop.orders"));
    QPointer<QMdiSubWindow> b = addChildWindow(area, QStringLiteral("Other.crm.daily"));
    window.windowMenu().acCloseAllWindows()->trigger();
    // Windows closed with WA_DeleteOnClose are deleted through deferred deletion, so those events
    // must be processed before the QPointers become null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
}

TEST_F(MainWindowTest, AboutBoxIsModalAndFreedAfterOk)
{
    TfrmMain window;
    showAndWait(window);

    QString caption;
    bool modal = false;
    // The callback runs while the modal box is shown, so clicking OK ends it and the trigger below
    // returns only afterwards.
    whenShown<app::TfrmAbout>([&](app::TfrmAbout* about) {
        caption = about->windowTitle();
        modal = QApplication::activeModalWidget() == about;
        about->btnOk()->click();
    });
    window.findChild<QAction*>(QStringLiteral("acAbout"))->trigger();

    EXPECT_EQ(caption, "About Tornquil");
    EXPECT_TRUE(modal);
    EXPECT_TRUE(window.findChildren<app::TfrmAbout*>().isEmpty());
}

TEST_F(MainWindowTest, ServerCommandsGoThroughTheServerDialogAndReloadTheTree)
{
    TfrmMain window;
    showAndWait(window);
    tree::ObjectTree& tree = window.objectTree();

    whenShown<dialogs::TfrmAddServer>([](dialogs::TfrmAddServer* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Add server");
        dialog->edName()->setText(QStringLiteral("Gamma"));
        dialog->edIP()->setText(QStringLiteral("db.example.org"));
        dialog->edUser()->setText(QStringLiteral("gam"));
        dialog->accept();
    });
    // The new server takes the next subkey, 00003, after the two written in SetUp, and is listed
    // last.
    window.findChild<QAction*>(QStringLiteral("acAddServer"))->trigger();

    ASSERT_EQ(tree.root()->childCount(), 3);
    TreeNode* gamma = tree.root()->child(2);
    EXPECT_EQ(gamma->text(), "Gamma");
    EXPECT_EQ(gamma->objectAs<tree::TServerNode>()->HostRegNumber, "Servers/00003");

    // Removing the current node, Zeta, deletes its subkey from the file and leaves Alpha first.
    tree.setCurrentNode(tree.root()->child(0));
    window.findChild<QAction*>(QStringLiteral("acRemoveServer"))->trigger();
    EXPECT_EQ(tree.root()->childCount(), 2);
    EXPECT_EQ(tree.root()->child(0)->text(), "Alpha");
    EXPECT_FALSE(store::SettingsStore(store::SettingsStore::defaultPath())
                     .hasValue(QStringLiteral("Servers/00001"), QStringLiteral("HostName")));
    EXPECT_TRUE(prompter.prompts().empty());
}

// Counts the given thread ids in the server's process list over a separate admin connection,
// polling every 50 ms for up to 10 seconds while events are processed, because the server may drop
// a closed client's session only some time after the client closes it.
bool sessionsGone(const QList<unsigned long>& ids)
{
    QElapsedTimer timer;
    timer.start();
    auto admin = test::connectSandbox();
    QStringList list;
    for (unsigned long id : ids)
        list << QString::number(id);
    const QString sql = QStringLiteral("select count(*) from information_schema.processlist where id in (%1)")
                            .arg(list.join(','));
    while (timer.elapsed() < 10'000) {
        if (admin->select(sql).text(0, 0) == QLatin1String("0"))
            return true;
        QTest::qWait(50);
    }
    return false;
}

TEST_F(MainWindowTest, ClosingClosesExactlyTheOpenDatabaseConnections)
{
    const test::SandboxServer& server = test::sandbox();
    {
        store::SettingsStore settings(store::SettingsStore::defaultPath());
        // Subkey 00001 is rewritten to point at the sandbox server as "Main", so the first tree
        // child is a server that can really be reached.
        writeServer(settings, QStringLiteral("00001"), QStringLiteral("Main"), server.host, server.port,
                    server.user);
    }
    TfrmMain window;
    tree::ObjectTree& tree = window.objectTree();
    TreeNode* serverNode = tree.root()->child(0);
    ASSERT_EQ(serverNode->text(), "Main");

    // Each database is set up with the sandbox's credentials but is not opened here.
    auto addDatabase = [&](const QString& name) {
        tree::TDatabaseNode* database = tree.addNode<tree::TDatabaseNode>(serverNode, name).second;
        database->Name = name;
        db::Connection* c = database->Database();
        c->setHostName(server.host);
        c->setPort(server.port);
        c->setUser(server.user);
        c->setPassword(server.password);
        c->setDatabase(name);
        return database;
    };
    tree::TDatabaseNode* shop = addDatabase(QStringLiteral("shop"));
    // This database is never opened, so closing must leave it closed without opening it.
    tree::TDatabaseNode* never = addDatabase(QStringLiteral("mysql"));
    tree::TDatabaseNode* library = addDatabase(QStringLiteral("library"));
    shop->Database()->open();
    library->Database()->open();
    // The thread ids are taken while both connections are open, so the server side can be checked
    // after the window closes.
    const QList<unsigned long> ids = {shop->Database()->threadId(), library->Database()->threadId()};

    QStringList captions;
    QList<int> maxima;
    // Records every progress window shown while closing, with its caption and its bar's maximum.
    ShowWatcher<app::TfrmProgress> watcher([&](app::TfrmProgress* progress) {
        captions << progress->windowTitle();
        maxima << progress->progressBar()->maximum();
    });
    showAndWait(window);
    EXPECT_TRUE(window.close());

    EXPECT_FALSE(shop->Database()->isOpen());
    EXPECT_FALSE(library->Database()->isOpen());
    EXPECT_FALSE(never->Database()->isOpen());
    EXPECT_TRUE(sessionsGone(ids));
    EXPECT_EQ(captions, QStringList({"Closing application..."}));
    // The bar's maximum is the tree's node count, not the number of open connections.
    EXPECT_EQ(maxima, QList<int>({tree.nodeCount()}));
    EXPECT_EQ(liveTopLevels<app::TfrmProgress>(), 0);
    EXPECT_TRUE(prompter.prompts().empty());
}

} // namespace
