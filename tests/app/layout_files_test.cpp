// Layout files: the file format on its own, then Save layout and Load layout
// in the real main window against the sandbox server: sections and filter
// files written, windows reopened by walking the tree, states, bounds,
// filter and focused row restored, broken sections skipped. The server tests
// need the sandbox server and a keyring (the server's password is kept there).
#include "app/layout_files.h"
#include "app/main_window.h"
#include "app/progress_window.h"
#include "app/window_menu.h"
#include "db/connection.h"
#include "db/quoting.h"
#include "grid/column_filter.h"
#include "grid/result_model.h"
#include "sql/saved_sql.h"
#include "sql/sql_windows.h"
#include "store/ini_file.h"
#include "store/options.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"
#include "support/tree_child.h"
#include "tables/table_grid.h"
#include "tables/table_window.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "tree/tree_lookups.h"
#include "window_test_support.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

// Prints QString values as quoted text in failed comparisons.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace app {
// Declared in namespace app, beside LayoutEntry, so GoogleTest finds it by argument-dependent
// lookup; prints every field in one line.
static void PrintTo(const LayoutEntry& e, std::ostream* os)
{
    *os << "{" << e.object.toStdString() << " | " << e.caption.toStdString() << " | " << e.left << ","
        << e.top << "," << e.width << "," << e.height << " state " << e.state << " row " << e.rowIndex << "}";
}
} // namespace app

namespace {

using app::LayoutEntry;
using app::TfrmMain;
using test::Kind;
using test::Prompt;
using tree::TreeNode;

QString programFile(const QString& name)
{
    return store::programFolder() + name;
}

// "<missing>" differs from any expected content, an empty file's included, so a file that was
// never written fails the comparison.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// True only when the file opens and every byte is written; Truncate replaces whatever the file
// held before.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// ---- the file format -----------------------------------------------------------

TEST(LayoutFileFormat, SectionHoldsTheKeysInFileOrder)
{
    store::IniFile ini;
    // Index 2 becomes section WINDOW_2. The fields are object, caption, left, top, width, height,
    // state and row.
    app::WriteLayoutEntry(
        ini, 2, {"Ostrel.Main.shop.tables.orders  (12).", "Main.shop.orders", 10, 20, 300, 200, 3, 7});
    const QString path = programFile("order.lay");
    ASSERT_TRUE(ini.save(path));
    // One line per key in a fixed order, with no blank line and nothing after the last key.
    EXPECT_EQ(readAll(path), "[WINDOW_2]\n"
                             "OBJECT=Ostrel.Main.shop.tables.orders  (12).\n"
                             "CAPTION=Main.shop.orders\n"
                             "LEFT=10\nTOP=20\nWIDTH=300\nHEIGHT=200\nSTATE=3\nFROWINDEX=7\n");
}

TEST(LayoutFileFormat, NamesTheIniFormatCantHoldAsTheyAreReadBackUnchanged)
{
    // Characters that mark sections, keys, values or comments in an INI file, line breaks,
    // escape-like sequences and blanks at the ends, each of which has to survive writing and
    // reading.
    const QString names[] = {
        "a=b]c",      "[bracket",    ";semicolon",          "line\nbreak", "cr\r\nlf",
        "trailing\r", "back\\slash", "literal \\n and \\r", "\\",          "  blanks around  ",
    };
    store::IniFile ini;
    std::vector<LayoutEntry> written;
    for (const QString& name : names) {
        written.push_back({"Ostrel.Main.db.tables." + name + "  (1).", "Main.db." + name, 1, 2, 3, 4, 2, 0});
        app::WriteLayoutEntry(ini, int(written.size()) - 1, written.back());
    }
    const QString path = programFile("names.lay");
    ASSERT_TRUE(ini.save(path));

    const store::IniFile read = store::IniFile::load(path);
    // One section per entry, so none of these names split a section or merged two sections.
    ASSERT_EQ(read.sections().size(), qsizetype(written.size()));
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(app::ReadLayoutEntry(read, app::LayoutSectionName(int(i))), written[i]);
}

TEST(LayoutFileFormat, EntriesWrittenByHand)
{
    const QString path = programFile("hand.lay");
    // Hand-written sections that each lack a key or hold an odd value, to check what reading takes
    // as valid.
    ASSERT_TRUE(writeText(path,
                          "[complete]\nOBJECT=o.\nCAPTION=c\nLEFT=0\nTOP=0\nWIDTH=5\nHEIGHT=6\n"
                          "STATE=1\nFROWINDEX=4\n"
                          "[no state or row]\nOBJECT=o.\nCAPTION=c\nLEFT=1\nTOP=2\nWIDTH=3\nHEIGHT=4\n"
                          "[no height]\nOBJECT=o.\nCAPTION=c\nLEFT=1\nTOP=2\nWIDTH=3\n"
                          "[no object]\nCAPTION=c\nLEFT=1\nTOP=2\nWIDTH=3\nHEIGHT=4\n"
                          "[error caption]\nOBJECT=o.\nCAPTION=ERROR\nLEFT=1\nTOP=2\nWIDTH=3\nHEIGHT=4\n"
                          "[left -1]\nOBJECT=o.\nCAPTION=c\nLEFT=-1\nTOP=2\nWIDTH=3\nHEIGHT=4\n"
                          "[top not a number]\nOBJECT=o.\nCAPTION=c\nLEFT=1\nTOP=x\nWIDTH=3\nHEIGHT=4\n"
                          "[negative left]\nOBJECT=o.\nCAPTION=c\nLEFT=-8\nTOP=-8\nWIDTH=3\nHEIGHT=4\n"));
    const store::IniFile ini = store::IniFile::load(path);

    // A missing height or object, the caption ERROR, LEFT=-1 and a TOP that is not a number make a
    // section invalid. LEFT=-8 is still valid, so -1 is rejected as a value in its own right, not
    // because it is negative.
    const struct
    {
        const char* section;
        bool valid;
    } cases[] = {
        {"complete", true},          {"no state or row", true}, {"no height", false},
        {"no object", false},        {"error caption", false},  {"left -1", false},
        {"top not a number", false}, {"negative left", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::IsLayoutEntryValid(app::ReadLayoutEntry(ini, c.section)), c.valid) << c.section;

    EXPECT_EQ(app::ReadLayoutEntry(ini, "complete"), LayoutEntry({"o.", "c", 0, 0, 5, 6, 1, 4}));
    // A missing state reads as normal, a missing row as 1.
    EXPECT_EQ(app::ReadLayoutEntry(ini, "no state or row"), LayoutEntry({"o.", "c", 1, 2, 3, 4, 2, 1}));
}

TEST(LayoutFileFormat, FilterFileStaysNextToTheLayout)
{
    const struct
    {
        const char* caption;
        const char* file;
    } cases[] = {
        {"Main.shop.orders", "/data/Layouts/work.lay.Main.shop.orders.filter"},
        {"Main.a/b.orders", "/data/Layouts/work.lay.Main.a_b.orders.filter"},
        {"../../../etc/passwd", "/data/Layouts/work.lay..._.._.._etc_passwd.filter"},
        {"Main.back\\slash.t", "/data/Layouts/work.lay.Main.back_slash.t.filter"},
    };
    for (const auto& c : cases) {
        const QString file = app::FilterFileName("/data/Layouts/work.lay", c.caption);
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(QFileInfo(file).path(), "/data/Layouts") << c.caption;
    }
}

TEST(LayoutFileFormat, DefaultExtensionOnlyWhenNoneWasTyped)
{
    const struct
    {
        const char* typed;
        const char* path;
    } cases[] = {
        {"/l/work", "/l/work.lay"},     {"/l/work.lay", "/l/work.lay"},       {"/l/WORK.LAY", "/l/WORK.LAY"},
        {"/l/work.txt", "/l/work.txt"}, {"/l/v1.2/work", "/l/v1.2/work.lay"},
    };
    // ".lay" is added only when the name has no extension: ".txt" and ".LAY" stay as typed, and a
    // dot in a folder name such as "v1.2" does not count as one.
    for (const auto& c : cases)
        EXPECT_EQ(app::WithLayoutExtension(c.typed), c.path);
}

// ---- in the main window ----------------------------------------------------------

// Other test programs share the keyring and the server: this one keeps a
// subkey and a database of its own.
const QString kServerSubkey = QStringLiteral("57361");
// Recreated by every SetUp, so each test starts from the same tables and rows.
const QString kDatabase = QStringLiteral("layout_files_db");
const QString kOrders = QStringLiteral("Main.layout_files_db.orders");
const QString kDaily = QStringLiteral("Main.layout_files_db.daily");

using test::child;

// Null when no window has that caption or its widget is not a W.
template <class W> W* windowAs(TfrmMain& window, const QString& caption)
{
    QMdiSubWindow* frame = test::windowCaptioned(window, caption);
    return frame ? qobject_cast<W*>(frame->widget()) : nullptr;
}

// Sorted, so the checks don't depend on the order the windows were opened or stacked.
QStringList captions(TfrmMain& window)
{
    QStringList out;
    for (const QMdiSubWindow* frame : window.mdiArea()->subWindowList())
        out << frame->windowTitle();
    out.sort();
    return out;
}

// A server "Main" on the sandbox, a database with the tables orders (five
// rows, three of them open) and notes, and the saved SQL "daily".
class LayoutFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::startWithSandboxServer(kServerSubkey);
        // A fatal failure in the helper does not end SetUp by itself; returning here skips the
        // database work.
        if (HasFatalFailure())
            return;
        // Every table counts as used recently: no table is hidden.
        QFile::remove(programFile("Hide.bin"));
        auto admin = test::connectSandbox();
        const QString db = db::quoteIdentifier(kDatabase);
        admin->execute("drop database if exists " + db);
        admin->execute("create database " + db);
        admin->execute("create table " + db + ".orders (id int primary key, status varchar(10))");
        // Rows 1, 3 and 5 are open, so the filter status = open keeps three rows.
        admin->execute("insert into " + db +
                       ".orders values (1,'open'),(2,'closed'),(3,'open'),(4,'closed'),(5,'open')");
        admin->execute("create table " + db + ".notes (id int primary key)");
        const QString sqlFolder = programFile("SQLsave/");
        QDir().mkpath(sqlFolder);
        ASSERT_TRUE(sql::WriteSqlFile(sqlFolder + "Main." + kDatabase + ".sql.daily.sql", {"select 1;"}));
        // Created before any main window, because some tests write layout files into it before one
        // starts.
        QDir().mkpath(layoutPath({}));
    }

    static void show(TfrmMain& window)
    {
        window.show();
        // Waits for the window to be exposed, so the following double-clicks and geometries act on
        // a window that is on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // In the Layouts folder that start-up sets, made here for the files a
    // test writes before its main window starts.
    static QString layoutPath(const QString& name) { return store::programFolder() + "Layouts/" + name; }

    // Double-clicks down to the database; returns its node.
    static TreeNode* openDatabase(TfrmMain& window)
    {
        TreeNode* server = child(window.objectTree().root(), "Main");
        test::doubleClickNode(window, server);
        TreeNode* database = child(server, kDatabase);
        test::doubleClickNode(window, database);
        return database;
    }

    // The tables folder is double-clicked first so that it lists its tables; the window is then
    // found by its caption "Main.<database>.<table>".
    static QMdiSubWindow* openTable(TfrmMain& window, TreeNode* database, const QString& name)
    {
        TreeNode* tables = child(database, "tables");
        test::doubleClickNode(window, tables);
        test::doubleClickNode(window, child(tables, name));
        return test::windowCaptioned(window, "Main." + kDatabase + "." + name);
    }

    static void openNewSql(TfrmMain& window, TreeNode* database)
    {
        // New SQL acts on the current node, so the database's sql folder is made current first.
        window.objectTree().setCurrentNode(child(database, "sql"));
        window.sqlWindows().acNewSql()->trigger();
    }

    void load(TfrmMain& window, const QString& path)
    {
        // The file answer is queued before the trigger, so Load layout's open prompt returns this
        // path.
        prompter.answerFile(path);
        window.windowMenu().acLayoutLoad()->trigger();
    }

    test::ScriptedPrompter prompter;
};

TEST_F(LayoutFilesTest, SavedWindowsReopenInAFreshMainWindow)
{
    QByteArray savedFilter;
    LayoutEntry tableEntry;
    LayoutEntry sqlEntry;
    {
        TfrmMain window;
        show(window);
        TreeNode* database = openDatabase(window);
        QMdiSubWindow* tableFrame = openTable(window, database, "orders");
        ASSERT_NE(tableFrame, nullptr);
        TreeNode* daily = child(child(database, "sql"), "daily");
        test::doubleClickNode(window, daily);
        QMdiSubWindow* sqlFrame = test::windowCaptioned(window, kDaily);
        ASSERT_NE(sqlFrame, nullptr);
        // Saved as state 1, the state a missing STATE does not give.
        sqlFrame->showMinimized();
        // An unsaved SQL window, which Save layout leaves out.
        openNewSql(window, database);
        ASSERT_NE(test::windowCaptioned(window, "SQL"), nullptr);

        auto* table = qobject_cast<tables::TfrmTable*>(tableFrame->widget());
        table->model()->setFilter({"status", grid::FilterOp::Equals, "open"});
        ASSERT_EQ(table->model()->rowCount(), 3);
        // Row 2 of the filtered rows, the one with id 5, becomes the row saved as FROWINDEX.
        table->grid()->setCurrentIndex(table->model()->index(2, 1));
        window.mdiArea()->setActiveSubWindow(tableFrame);
        // Maximised and active, so it is the front window and is saved as state 3.
        tableFrame->showMaximized();
        savedFilter = table->model()->filterData();

        // The name is typed without its extension.
        prompter.answerFile(layoutPath("work"));
        // Saves the layout through the Window menu, which first prompts for the file name.
        window.windowMenu().acLayoutSave()->trigger();
        EXPECT_EQ(prompter.prompts(), std::vector<Prompt>({{Kind::SaveFile, "Save layout"}}));

        const QRect t = tableFrame->geometry();
        tableEntry = {
            tree::NodePath(table->TreeNode), kOrders, t.left(), t.top(), t.width(), t.height(), 3, 2};
        // The tree path ends with the table node's caption, row count included, and a trailing
        // dot.
        EXPECT_TRUE(tableEntry.object.endsWith(".tables.orders  (5).")) << tableEntry.object.toStdString();
        const QRect s = sqlFrame->geometry();
        sqlEntry = {tree::NodePath(daily), kDaily, s.left(), s.top(), s.width(), s.height(), 1, 0};
    }

    // The windows from the front: the table, the unsaved SQL (left out), the
    // saved SQL.
    const QString layout = layoutPath("work.lay");
    const store::IniFile ini = store::IniFile::load(layout);
    // Sections are numbered by the windows' order from the front, so the skipped unsaved SQL
    // window leaves a gap at WINDOW_1.
    EXPECT_EQ(ini.sections(), QStringList({"WINDOW_0", "WINDOW_2"}));
    EXPECT_EQ(app::ReadLayoutEntry(ini, "WINDOW_0"), tableEntry);
    EXPECT_EQ(app::ReadLayoutEntry(ini, "WINDOW_2"), sqlEntry);
    // Only the filtered table gets a filter file, named from the layout's file and the window's
    // caption.
    EXPECT_EQ(QDir(layoutPath({})).entryList({"work.lay.*"}),
              QStringList({"work.lay." + kOrders + ".filter"}));
    EXPECT_EQ(readAll(layout + "." + kOrders + ".filter"), savedFilter);

    TfrmMain window;
    show(window);
    // The table was last used long ago: only "show all" would list it.
    window.tableActivity().touch("Ostrel.Main." + kDatabase + ".tables.orders",
                                 QDateTime::currentDateTime().addDays(-30));
    QStringList progress;
    // Records the title and the bar's maximum of each progress window that is shown during the
    // load.
    test::ShowWatcher<app::TfrmProgress> watcher([&](app::TfrmProgress* p) {
        progress << p->windowTitle() + " / " + QString::number(p->progressBar()->maximum());
    });
    prompter.clear();
    load(window, layout);

    // No window was open: nothing is asked.
    EXPECT_EQ(prompter.prompts(), std::vector<Prompt>({{Kind::OpenFile, "Load layout"}}));
    // The bar's maximum is 2, one step per section in the file.
    EXPECT_TRUE(progress.contains("Loading layout... / 2")) << progress.join(", ").toStdString();
    EXPECT_EQ(captions(window), QStringList({kDaily, kOrders}));

    auto* table = windowAs<tables::TfrmTable>(window, kOrders);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->subWindow()->isMaximized());
    EXPECT_EQ(window.mdiArea()->activeSubWindow(), table->subWindow());
    EXPECT_EQ(table->model()->filterData(), savedFilter);
    EXPECT_EQ(table->model()->rowCount(), 3);
    EXPECT_EQ(table->grid()->currentIndex().row(), 2);
    // Each window gets the state that was saved for it: the table is maximised and active with its
    // filter and row, the SQL window minimised.
    EXPECT_TRUE(test::windowCaptioned(window, kDaily)->isMinimized());

    // Walked from the root: connected, listed, the folders expanded; the
    // table listing showed the hidden table once.
    TreeNode* tables = child(child(child(window.objectTree().root(), "Main"), kDatabase), "tables");
    EXPECT_TRUE(window.treeView()->isExpanded(window.objectTree().indexOf(tables)));
    // The flag is down again after the walk, so "show all" was switched on only to reach the
    // hidden table.
    EXPECT_FALSE(window.navigator().ForceShowAll);
}

TEST_F(LayoutFilesTest, LoadingOverOpenWindows)
{
    const QString layout = layoutPath("one.lay");
    // One table window in state 2 (normal) at 30,20, 400 by 300, with row 1 focused; its OBJECT
    // has no row count after the table's name.
    ASSERT_TRUE(writeText(layout, "[WINDOW_0]\nOBJECT=Ostrel.Main." + kDatabase.toUtf8() +
                                      ".tables.orders.\nCAPTION=" + kOrders.toUtf8() +
                                      "\nLEFT=30\nTOP=20\nWIDTH=400\nHEIGHT=300\nSTATE=2\nFROWINDEX=1\n"));
    const QString question = "Close all opened windows?!\r\n\r\nAre you sure?";

    TfrmMain window;
    show(window);
    TreeNode* database = openDatabase(window);

    const struct
    {
        int idiotic;
        std::optional<bool> answerYes;
        bool keptOpen;
    } cases[] = {{1, false, true}, {1, true, false}, {0, std::nullopt, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Idiotic " << c.idiotic << ", kept " << c.keptOpen);
        // The layout's table minimised behind a new SQL window.
        QPointer<QMdiSubWindow> before = openTable(window, database, "orders");
        ASSERT_NE(before, nullptr);
        before->showMinimized();
        // A case that closed the windows also closed the SQL window, so it is opened again.
        if (!test::windowCaptioned(window, "SQL"))
            openNewSql(window, database);
        window.mdiArea()->setActiveSubWindow(test::windowCaptioned(window, "SQL"));

        store::options().Idiotic = c.idiotic;
        prompter.clear();
        prompter.answerFile(layout);
        // An answer is queued only for the cases that are asked the question.
        if (c.answerYes)
            *c.answerYes ? prompter.answerYes() : prompter.answerNo();
        window.windowMenu().acLayoutLoad()->trigger();

        std::vector<Prompt> expected{{Kind::OpenFile, "Load layout"}};
        if (c.idiotic == 1)
            expected.push_back({Kind::YesNo, question});
        EXPECT_EQ(prompter.prompts(), expected);
        EXPECT_EQ(test::windowCaptioned(window, "SQL") != nullptr, c.keptOpen);

        // Kept open, the table window is the same one, brought to the front;
        // either way it has the saved state, bounds and row.
        QMdiSubWindow* frame = test::windowCaptioned(window, kOrders);
        ASSERT_NE(frame, nullptr);
        // The same frame only when the windows were kept; otherwise the load opened a new one.
        EXPECT_EQ(frame == before.data(), c.keptOpen);
        EXPECT_EQ(window.mdiArea()->activeSubWindow(), frame);
        EXPECT_FALSE(frame->isMinimized());
        EXPECT_FALSE(frame->isMaximized());
        // The saved bounds are applied whether the window was reused or opened anew.
        EXPECT_EQ(frame->geometry(), QRect(30, 20, 400, 300));
        EXPECT_EQ(qobject_cast<tables::TfrmTable*>(frame->widget())->grid()->currentIndex().row(), 1);
    }
}

TEST_F(LayoutFilesTest, BrokenSectionsAreSkippedAndTheOthersLoad)
{
    const QString db = "Ostrel.Main." + kDatabase;
    const QString at = "Main." + kDatabase;
    const QString bounds = "LEFT=0\nTOP=0\nWIDTH=300\nHEIGHT=200\n";
    // Only the first and the last of these six sections should open a window.
    const QStringList sections = {
        // A row beyond the last is not focused, without a word.
        "OBJECT=" + db + ".tables.orders  (5).\nCAPTION=" + at + ".orders\n" + bounds + "FROWINDEX=999\n",
        // Written by hand: no height; no caption.
        "OBJECT=" + db + ".tables.notes.\nCAPTION=" + at + ".notes\nLEFT=0\nTOP=0\nWIDTH=300\n",
        "OBJECT=" + db + ".tables.notes.\n" + bounds,
        // A table dropped since, and a server removed since.
        "OBJECT=" + db + ".tables.gone  (3).\nCAPTION=" + at + ".gone\n" + bounds,
        "OBJECT=Ostrel.Elsewhere." + kDatabase + ".tables.orders.\nCAPTION=Elsewhere." + kDatabase +
            ".orders\n" + bounds,
        "OBJECT=" + db + ".sql.daily.\nCAPTION=" + at + ".daily\n" + bounds + "STATE=1\n",
    };
    QString text;
    for (qsizetype i = 0; i < sections.size(); ++i)
        text += "[WINDOW_" + QString::number(i) + "]\n" + sections[i];
    const QString layout = layoutPath("broken.lay");
    ASSERT_TRUE(writeText(layout, text.toUtf8()));

    TfrmMain window;
    show(window);
    load(window, layout);

    // Broken sections cost no message: the file prompt is the only one.
    EXPECT_EQ(prompter.prompts(), std::vector<Prompt>({{Kind::OpenFile, "Load layout"}}));
    // The notes sections lack a height or a caption, and the dropped table and the removed server
    // are not found, so only orders and daily open.
    EXPECT_EQ(captions(window), QStringList({kDaily, kOrders}));
    EXPECT_TRUE(test::windowCaptioned(window, kDaily)->isMinimized());
    EXPECT_EQ(test::windowCaptioned(window, kOrders)->geometry(), QRect(0, 0, 300, 200));
    // The walk to the dropped table listed the folder above it and stopped.
    const TreeNode* tables = child(child(child(window.objectTree().root(), "Main"), kDatabase), "tables");
    EXPECT_TRUE(window.treeView()->isExpanded(window.objectTree().indexOf(tables)));
    // The folder lists orders and notes only; the walk added no node for the dropped table.
    EXPECT_EQ(tables->childCount(), 2);
}

TEST_F(LayoutFilesTest, WindowsThatShareACaptionAreRestoredByTheirNodes)
{
    // A table of the saved SQL's name: both windows are captioned kDaily.
    test::connectSandbox()->execute("create table " + db::qualifiedName(kDatabase, "daily") +
                                    " (id int primary key)");
    // Both sections carry the same caption and differ only in their OBJECT paths.
    const QString db = "Ostrel.Main." + kDatabase;
    const QString text = "[WINDOW_0]\nOBJECT=" + db + ".tables.daily.\nCAPTION=" + kDaily +
                         "\nLEFT=10\nTOP=10\nWIDTH=300\nHEIGHT=200\nSTATE=2\nFROWINDEX=0\n"
                         "[WINDOW_1]\nOBJECT=" +
                         db + ".sql.daily.\nCAPTION=" + kDaily +
                         "\nLEFT=0\nTOP=0\nWIDTH=300\nHEIGHT=200\nSTATE=1\nFROWINDEX=0\n";
    const QString layout = layoutPath("shared.lay");
    ASSERT_TRUE(writeText(layout, text.toUtf8()));

    TfrmMain window;
    show(window);
    load(window, layout);

    EXPECT_EQ(prompter.prompts(), std::vector<Prompt>({{Kind::OpenFile, "Load layout"}}));
    const TreeNode* database = child(child(window.objectTree().root(), "Main"), kDatabase);
    const tree::NodeWindows& windows = window.objectTree().windows();
    // Windows are looked up by their nodes, because the caption would match both of them.
    auto* tableFrame = qobject_cast<QMdiSubWindow*>(windows.find(child(child(database, "tables"), "daily")));
    auto* sqlFrame = qobject_cast<QMdiSubWindow*>(windows.find(child(child(database, "sql"), "daily")));
    ASSERT_NE(tableFrame, nullptr);
    ASSERT_NE(sqlFrame, nullptr);
    EXPECT_EQ(captions(window), QStringList({kDaily, kDaily}));
    EXPECT_FALSE(tableFrame->isMinimized());
    // Each window got the state and bounds of its own section, not those of the other section with
    // the same caption.
    EXPECT_EQ(tableFrame->geometry(), QRect(10, 10, 300, 200));
    EXPECT_TRUE(sqlFrame->isMinimized());
}

TEST_F(LayoutFilesTest, SavingOverAnExistingLayoutAndFailingToWrite)
{
    // Never shown, and no window is opened in it, so every layout it saves is empty.
    TfrmMain window;
    const QString layout = layoutPath("old.lay");
    const QString question = "Layout file exists!\r\n\r\nOverwrite?";

    const struct
    {
        int idiotic;
        std::optional<bool> answerYes;
        bool replaced;
    } cases[] = {{1, false, false}, {1, true, true}, {0, std::nullopt, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Idiotic " << c.idiotic << ", replaced " << c.replaced);
        // Rewritten in each case, so each case starts with the same old file.
        ASSERT_TRUE(writeText(layout, "[WINDOW_0]\nOBJECT=old.\n"));
        store::options().Idiotic = c.idiotic;
        prompter.clear();
        prompter.answerFile(layout);
        if (c.answerYes)
            *c.answerYes ? prompter.answerYes() : prompter.answerNo();
        window.windowMenu().acLayoutSave()->trigger();

        std::vector<Prompt> expected{{Kind::SaveFile, "Save layout"}};
        if (c.idiotic == 1)
            expected.push_back({Kind::YesNo, question});
        EXPECT_EQ(prompter.prompts(), expected);
        // No window is open: the layout that replaces the old one is empty.
        EXPECT_EQ(readAll(layout), c.replaced ? QByteArray() : QByteArray("[WINDOW_0]\nOBJECT=old.\n"));
    }

    // A folder that can't be made: the message names the file.
    ASSERT_TRUE(writeText(layoutPath("plain"), "not a folder"));
    // "plain" is a file, so no folder can be made at that path and the layout can't be written.
    const QString unwritable = layoutPath("plain/new.lay");
    prompter.clear();
    prompter.answerFile(unwritable);
    window.windowMenu().acLayoutSave()->trigger();
    // The error names the full path of the file that could not be written.
    EXPECT_EQ(prompter.prompts(),
              std::vector<Prompt>({{Kind::SaveFile, "Save layout"},
                                   {Kind::Error, "Can't write the layout file " + unwritable + "."}}));
}

} // namespace
