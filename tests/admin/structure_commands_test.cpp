// Extract structure(s) and Compare table(s) against the sandbox server, on a
// tree listed by the navigator, between two databases whose names and table
// names need quoting. The comparison window is driven as the user sees it.
#include "admin/compare_window.h"
#include "admin/structure_commands.h"
#include "admin_tree.h"
#include "db/connection.h"
#include "sql/sql_editor.h"
#include "sql/sql_window.h"
#include "sql/sql_windows.h"
#include "store/options.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"
#include "support/when_shown.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <tuple>
#include <vector>

// Lets gtest print QString values as quoted text in failure messages.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace admin {
// Declared in admin so argument-dependent lookup finds it for CompareMarker; the names are indexed
// by the enum's value, so their order must follow the enumerators'.
static void PrintTo(CompareMarker marker, std::ostream* os)
{
    static const char* const names[] = {"Absent", "Different", "Identical"};
    *os << names[int(marker)];
}
} // namespace admin

namespace {

using admin::CompareMarker;
using admin::TfrmCompare;
using test::Kind;
using test::Prompt;
using test::quoted;
using tree::TreeNode;

// Short names for the markers used throughout the expectations.
constexpr auto Absent = CompareMarker::Absent;
constexpr auto Different = CompareMarker::Different;
constexpr auto Identical = CompareMarker::Identical;

// Database and table names carrying a backquote, a semicolon, quotes or a space, so every
// statement built from them must quote them.
const QString kLeft = QStringLiteral("tq cmp`left");
const QString kRight = QStringLiteral("tq cmp;'right");
const QString kKeys = QStringLiteral("ke`ys");
const QString kOrdered = QStringLiteral("re'ordered");

// Each database holds a table of each name below (but one), made for one
// rule of the comparison, and a view "v".
const std::map<QString, QString> kLeftTables = {
    // The right one has a field and a key more; "a" is last only here.
    {"grows", "(id int, a int)"},
    {kKeys, "(id int not null, a int, primary key (id), key ka (a))"},
    {"only`left", "(x int, y varchar(3))"},
    {"opts", "(id int primary key, t text) engine=InnoDB"},
    {kOrdered, "(id int, a int, b varchar(5))"},
};
// Each right table differs from its left one in a single way: grows adds a field and a key, the
// keys table makes ka unique, opts changes engine and charset, and reordered puts b first; "only
// right" has no left counterpart.
const std::map<QString, QString> kRightTables = {
    {"grows", "(id int, a int, extra int, key by_a (a))"},
    {kKeys, "(id int not null, a int, primary key (id), unique key ka (a))"},
    {"only right", "(z int)"},
    {"opts", "(id int primary key, t text) engine=MyISAM default charset=latin1"},
    {kOrdered, "(b varchar(5), id int, a int)"},
};

// What a compare tree shows, read off its items.
struct SeenLine
{
    QString text;
    CompareMarker marker;
};
// One table node with its marker and its line nodes in tree order.
struct SeenTable
{
    QString name;
    CompareMarker marker;
    std::vector<SeenLine> lines;
};
// One tree of the window: the label above it, the root item and the tables under it.
struct SeenSide
{
    QString label;
    QString rootText;
    bool rootExpanded = false;
    std::vector<SeenTable> tables;

    // Linear search by name; null when this side has no such table, which the tests check with
    // ASSERT_NE before using it.
    const SeenTable* table(const QString& name) const
    {
        for (const SeenTable& t : tables) {
            if (t.name == name)
                return &t;
        }
        return nullptr;
    }
    QStringList names() const
    {
        QStringList list;
        for (const SeenTable& t : tables)
            list << t.name;
        return list;
    }
};
// Both sides of one comparison window, read before the window closes.
struct Seen
{
    SeenSide left;
    SeenSide right;
};

// The marker is kept as an int under TfrmCompare::MarkerRole on column 0.
CompareMarker markerOf(const QTreeWidgetItem* item)
{
    return CompareMarker(item->data(0, TfrmCompare::MarkerRole).toInt());
}

// Expects a single root item; its children are tables and their children are lines, read two
// levels deep.
SeenSide read(QTreeWidget* tree, QLabel* label)
{
    SeenSide side;
    side.label = label->text();
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    const QTreeWidgetItem* root = tree->topLevelItem(0);
    side.rootText = root->text(0);
    side.rootExpanded = root->isExpanded();
    for (int i = 0; i < root->childCount(); ++i) {
        const QTreeWidgetItem* table = root->child(i);
        SeenTable seen{table->text(0), markerOf(table), {}};
        for (int j = 0; j < table->childCount(); ++j)
            seen.lines.push_back({table->child(j)->text(0), markerOf(table->child(j))});
        side.tables.push_back(seen);
    }
    return side;
}

// The texts of the lines with `marker`.
QStringList linesMarked(const SeenTable& table, CompareMarker marker)
{
    QStringList texts;
    for (const SeenLine& line : table.lines) {
        if (line.marker == marker)
            texts << line.text;
    }
    return texts;
}

// Each test starts with both databases created afresh from the table maps plus a view "v", the
// server listed by the navigator, and leftFolder and rightFolder pointing at their tables folders.
class StructureCommandsTest : public ::testing::Test, protected test::TreeWithWindows
{
protected:
    void SetUp() override
    {
        saved_ = store::options();
        store::options().HideInactive = 0;
        admin = test::connectSandbox();
        // Each database is dropped before it is created, so nothing from an earlier run stays; the
        // map creates the tables in key order.
        for (const auto& [database, tables] :
             {std::pair{kLeft, &kLeftTables}, std::pair{kRight, &kRightTables}}) {
            admin->execute("drop database if exists " + quoted(database));
            admin->execute("create database " + quoted(database));
            for (const auto& [table, body] : *tables)
                admin->execute("create table " + in(database, table) + ' ' + body);
        }
        admin->execute("create view " + in(kLeft, "v") + " as select 1 as one");
        admin->execute("create view " + in(kRight, "v") + " as select 1 as one");

        serverNode = test::addSandboxServer(tree);
        // The double-click lists the server's databases, which listFolder then opens to find each
        // tables folder.
        nav.DoubleClick(serverNode);
        leftFolder = listFolder(kLeft);
        rightFolder = listFolder(kRight);
        ASSERT_NE(leftFolder, nullptr);
        ASSERT_NE(rightFolder, nullptr);
        // Routes the navigator's finished pick of two nodes to the commands' comparison.
        nav.hooks().compareTables = [this](TreeNode* first, TreeNode* second) {
            commands.compareTables(first, second);
        };
    }

    void TearDown() override
    {
        // Drops both databases the tests made, then restores the options copied in SetUp.
        for (const QString& database : {kLeft, kRight})
            admin->executeQuiet("drop database if exists " + quoted(database));
        store::options() = saved_;
    }

    // A database-qualified table name with both parts quoted, e.g. in("db", "t") gives
    // quoted("db") + "." + quoted("t").
    static QString in(const QString& database, const QString& table)
    {
        return quoted(database) + '.' + quoted(table);
    }

    TreeNode* listFolder(const QString& database) { return test::listTablesFolder(nav, serverNode, database); }

    TreeNode* table(TreeNode* folder, const QString& name)
    {
        // The EXPECT names the missing table, yet null is still returned to the caller.
        TreeNode* node = test::tableNodeNamed(folder, name);
        EXPECT_NE(node, nullptr) << name.toStdString();
        return node;
    }

    // The definition as the server gives it with quoting off, read here on
    // a connection of the test's own (a view names its database unless it
    // is the connection's).
    QString definition(const QString& database, const QString& table)
    {
        const auto connection = test::connectSandbox(database);
        // Quoting is switched off on this connection only; the extraction test then checks that
        // the database's own connection has it on.
        connection->execute("set sql_quote_show_create=0");
        return connection->select("show create table " + in(database, table)).text(0, 1);
    }

    QStringList serverTables(const QString& database)
    {
        QStringList names;
        // The order show tables gives, which Extract structures follows and the compare trees
        // match.
        const db::ResultSet rows = admin->select("show tables from " + quoted(database));
        for (qsizetype r = 0; r < rows.rowCount(); ++r)
            names << rows.text(r, 0);
        return names;
    }

    // Starts Compare on `first`, clicks `second` and reads the window that
    // opens; `drive` then acts on it before OK closes it.
    Seen compare(TreeNode* first, TreeNode* second, std::function<void(TfrmCompare*)> drive = {})
    {
        // Compare starts pick mode on the current node; the window opens on the click on the
        // second node.
        tree.setCurrentNode(first);
        commands.acCompareTableExecute();
        EXPECT_TRUE(nav.PickTableMode);
        EXPECT_EQ(nav.PickFirstNode, first);
        Seen seen;
        bool shown = false;
        // The window is modal and opens inside nav.Click, so the handler is registered first; both
        // trees are read before drive can change them.
        test::whenShown<TfrmCompare>([&](TfrmCompare* window) {
            shown = true;
            seen.left = read(window->cxLeft(), window->txtLeft());
            seen.right = read(window->cxRight(), window->txtRight());
            if (drive)
                drive(window);
            window->btnOk()->click();
        });
        nav.Click(second);
        EXPECT_TRUE(shown);
        // Pick mode ends once the second node is clicked.
        EXPECT_FALSE(nav.PickTableMode);
        return seen;
    }

    // Clicks `second` when no comparison window must open: one that does
    // anyway is reported and closed.
    void clickWithoutWindow(TreeNode* second)
    {
        // A zero timer fires once the event loop runs: inside a modal window's own loop if one
        // opened, or at processEvents below otherwise, so the test neither hangs nor leaves the
        // timer for a later test.
        QTimer::singleShot(0, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a comparison window opened";
                modal->close();
            }
        });
        nav.Click(second);
        QApplication::processEvents();
    }

    // One call of the open callback: where the text went, its caption and the window made.
    struct Opened
    {
        TreeNode* databaseNode;
        TreeNode* sqlFolder;
        QString caption;
        sql::TfrmSql* window;
    };

    test::ScriptedPrompter prompter;
    // The SQL windows open in area over this tree and navigator.
    sql::SqlWindows sqlWindows{&area, sql::SqlWindowServices{&tree, &nav, {}, {}, [] { return 700; }}, {}};
    std::vector<Opened> opened;
    // Opens the text the way the main window does: a window on the
    // database's connection saving into its "sql" folder, not run.
    admin::StructureCommands commands{
        tree, nav,
        [this](TreeNode* databaseNode, TreeNode* sqlFolder, const QString& caption, const QString& text) {
            sql::TfrmSql* window = sqlWindows.OpenSqlText(databaseNode, sqlFolder->objectAs<tree::TSQLsNode>(),
                                                          caption, text, false);
            opened.push_back({databaseNode, sqlFolder, caption, window});
        }};
    std::unique_ptr<db::Connection> admin;
    TreeNode* serverNode = nullptr;
    TreeNode* leftFolder = nullptr;
    TreeNode* rightFolder = nullptr;

private:
    store::Options saved_;
};

// ---- extraction ----------------------------------------------------------------------

TEST_F(StructureCommandsTest, ExtractStructureOpensTheDefinitionUnrunInTheDatabasesSqlFolder)
{
    TreeNode* node = table(leftFolder, kKeys);
    tree.setCurrentNode(node);
    commands.acExtractStructureExecute();

    ASSERT_EQ(opened.size(), 1u);
    const Opened& window = opened.front();
    // The caption joins server, database and table with dots.
    EXPECT_EQ(window.caption, "Sbx." + kLeft + "." + kKeys);
    // The window belongs to the database node, the tables folder's parent, and saves into its
    // "sql" child.
    EXPECT_EQ(window.databaseNode, leftFolder->parent());
    EXPECT_EQ(window.sqlFolder, test::childWithText(leftFolder->parent(), "sql"));
    EXPECT_EQ(window.window->DatabaseName(), kLeft);
    const QString text = window.window->editor()->text();
    // The text is the server's own definition with quoting off, with no ";" at the end.
    EXPECT_EQ(text, definition(kLeft, kKeys));
    EXPECT_TRUE(text.startsWith("CREATE TABLE `ke``ys` (\n  `id` int(11) NOT NULL,\n  a int(11)"))
        << text.toStdString();
    EXPECT_FALSE(text.endsWith(';'));
    // Nothing ran: a CREATE TABLE of an existing table would have failed aloud.
    EXPECT_TRUE(prompter.texts().isEmpty());
    // The database's connection quotes names again afterwards.
    auto* database = leftFolder->parent()->objectAs<tree::TDatabaseNode>();
    // sql_quote_show_create reads back as 1 on the database's connection after the extraction.
    EXPECT_EQ(database->Database()->query("select @@sql_quote_show_create").text(0, 0), "1");
}

TEST_F(StructureCommandsTest, ExtractStructuresJoinsEveryDefinitionInShowTablesOrder)
{
    // Extract structures works on a tables folder and puts every definition in one window.
    tree.setCurrentNode(rightFolder);
    commands.acExtractStructuresExecute();

    ASSERT_EQ(opened.size(), 1u);
    const Opened& window = opened.front();
    EXPECT_EQ(window.caption, "Ostrel.Sbx." + kRight + ".sql.");
    EXPECT_EQ(window.sqlFolder, test::childWithText(rightFolder->parent(), "sql"));
    EXPECT_EQ(window.window->DatabaseName(), kRight);
    QString expected;
    const QStringList tables = serverTables(kRight);
    // Six: the five tables of kRightTables and the view.
    ASSERT_EQ(tables.size(), 6);
    // Each definition is followed by ";" and three CR LF pairs.
    for (const QString& t : tables)
        expected += definition(kRight, t) + ";\r\n\r\n\r\n";
    EXPECT_EQ(window.window->editor()->text(), expected);
    EXPECT_TRUE(prompter.texts().isEmpty());
}

TEST_F(StructureCommandsTest, ExtractionIgnoresNodesOfOtherKinds)
{
    // Extract structure needs a table and Extract structures a tables folder; these three calls on
    // other kinds open nothing.
    tree.setCurrentNode(leftFolder);
    commands.acExtractStructureExecute();
    tree.setCurrentNode(table(leftFolder, kKeys));
    commands.acExtractStructuresExecute();
    tree.setCurrentNode(leftFolder->parent());
    commands.acExtractStructuresExecute();
    EXPECT_TRUE(opened.empty());
}

// ---- comparison ----------------------------------------------------------------------

TEST_F(StructureCommandsTest, ATableComparedWithItselfIsIdenticalThroughout)
{
    TreeNode* node = table(leftFolder, kKeys);
    bool autoSelectTicked = true;
    QString caption;
    QSize minimum;
    // Comparing a node with itself still opens the window; drive reads its settings before OK.
    const Seen seen = compare(node, node, [&](TfrmCompare* window) {
        autoSelectTicked = window->cbAutoSelect()->isChecked();
        caption = window->windowTitle();
        minimum = window->minimumSize();
    });

    // Title, minimum size 400 × 200 and an unticked auto-select are what the window starts with.
    EXPECT_EQ(caption, "Table comparation");
    EXPECT_EQ(minimum, QSize(400, 200));
    EXPECT_FALSE(autoSelectTicked);
    // Both sides show the same database label, an expanded "TABLES" root and the one table.
    for (const SeenSide* side : {&seen.left, &seen.right}) {
        EXPECT_EQ(side->label, "Ostrel.Sbx." + kLeft);
        EXPECT_EQ(side->rootText, "TABLES");
        EXPECT_TRUE(side->rootExpanded);
        ASSERT_EQ(side->tables.size(), 1u);
        const SeenTable& t = side->tables.front();
        EXPECT_EQ(t.name, kKeys);
        EXPECT_EQ(t.marker, Identical);
        // The head and the options line are gone, leading blanks stay, the
        // separating commas do not.
        EXPECT_EQ(linesMarked(t, Identical),
                  QStringList({"  `id` int(11) NOT NULL", "  a int(11) DEFAULT NULL", "  PRIMARY KEY (`id`)",
                               "  KEY ka (a)"}));
        // Only the four field and key lines remain of the definition.
        EXPECT_EQ(t.lines.size(), 4u);
    }
}

TEST_F(StructureCommandsTest, TwoDatabasesAreComparedTableByTableAndLineByLine)
{
    // Two tables folders compare every table of both databases.
    const Seen seen = compare(leftFolder, rightFolder);

    EXPECT_EQ(seen.left.label, "Ostrel.Sbx." + kLeft);
    EXPECT_EQ(seen.right.label, "Ostrel.Sbx." + kRight);
    EXPECT_EQ(seen.left.rootText, "TABLES");
    EXPECT_EQ(seen.right.rootText, "TABLES");
    // Tables are listed in the server's show tables order on each side.
    EXPECT_EQ(seen.left.names(), serverTables(kLeft));
    EXPECT_EQ(seen.right.names(), serverTables(kRight));

    struct Case
    {
        const char* rule;
        QString table;
        CompareMarker left, right;
        // The lines each side lacks on the other; every other line is identical.
        QStringList leftAbsent, rightAbsent;
    };
    // Each case names the rule it shows; the lines not listed as absent must all be identical,
    // since no line may carry Different.
    const Case cases[] = {
        {"the right has every left line and more; a field last on one side only still matches",
         "grows",
         Identical,
         Different,
         {},
         {"  extra int(11) DEFAULT NULL", "  KEY by_a (a)"}},
        {"key lines are compared", kKeys, Different, Different, {"  KEY ka (a)"}, {"  UNIQUE KEY ka (a)"}},
        {"engine and character set are not compared", "opts", Identical, Identical, {}, {}},
        {"fields match wherever they stand", kOrdered, Identical, Identical, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const SeenTable* left = seen.left.table(c.table);
        const SeenTable* right = seen.right.table(c.table);
        ASSERT_NE(left, nullptr);
        ASSERT_NE(right, nullptr);
        EXPECT_EQ(left->marker, c.left);
        EXPECT_EQ(right->marker, c.right);
        EXPECT_EQ(linesMarked(*left, Absent), c.leftAbsent);
        EXPECT_EQ(linesMarked(*right, Absent), c.rightAbsent);
        EXPECT_EQ(linesMarked(*left, Different), QStringList());
        EXPECT_EQ(linesMarked(*right, Different), QStringList());
        // Each compared table shows at least two lines, so the checks above cannot pass on an
        // empty table.
        EXPECT_GE(left->lines.size(), 2u);
    }

    // A table of one side only keeps the absent marker with all its lines.
    for (const auto& [side, name, lines] : {std::tuple{&seen.left, QString("only`left"), 2},
                                            std::tuple{&seen.right, QString("only right"), 1}}) {
        SCOPED_TRACE(name.toStdString());
        const SeenTable* t = side->table(name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->marker, Absent);
        EXPECT_EQ(int(t->lines.size()), lines);
        EXPECT_EQ(int(linesMarked(*t, Absent).size()), lines);
    }

    // A view's one-line definition gives no lines: present on both sides,
    // yet never identical.
    for (const SeenSide* side : {&seen.left, &seen.right}) {
        const SeenTable* view = side->table("v");
        ASSERT_NE(view, nullptr);
        // With no lines to match, a view present on both sides is marked Different.
        EXPECT_EQ(view->marker, Different);
        EXPECT_TRUE(view->lines.empty());
    }
    EXPECT_TRUE(prompter.texts().isEmpty());
}

TEST_F(StructureCommandsTest, TablesOfDifferentNamesHaveNoCounterpart)
{
    // Different names: each side's single table is absent, and so are all its lines.
    const Seen seen = compare(table(leftFolder, "grows"), table(rightFolder, kOrdered));
    ASSERT_EQ(seen.left.tables.size(), 1u);
    ASSERT_EQ(seen.right.tables.size(), 1u);
    for (const SeenTable& t : {seen.left.tables.front(), seen.right.tables.front()}) {
        EXPECT_EQ(t.marker, Absent);
        EXPECT_EQ(linesMarked(t, Absent).size(), t.lines.size());
    }
}

TEST_F(StructureCommandsTest, ATableAgainstAFolderIsApplesAndKrushkas)
{
    // Both orders of a table and a tables folder end the pick with one error and no window.
    for (const auto& [first, second] : {std::pair{table(leftFolder, kKeys), rightFolder},
                                        std::pair{leftFolder, table(rightFolder, kKeys)}}) {
        prompter.clear();
        tree.setCurrentNode(first);
        commands.acCompareTableExecute();
        clickWithoutWindow(second);
        EXPECT_EQ(prompter.prompts(),
                  std::vector<Prompt>({{Kind::Error, "Can't compare apples and krushkas!!"}}));
        EXPECT_FALSE(nav.PickTableMode);
    }
}

TEST_F(StructureCommandsTest, APickThatEndsWithoutAComparisonSaysNothing)
{
    // A click on a node that is neither a table nor a "tables" folder.
    tree.setCurrentNode(table(leftFolder, kKeys));
    commands.acCompareTableExecute();
    // The database node is neither a table nor a tables folder, so the pick ends with no message.
    clickWithoutWindow(leftFolder->parent());
    EXPECT_FALSE(nav.PickTableMode);
    // The first table went away before the second was picked.
    TreeNode* first = table(leftFolder, "grows");
    tree.setCurrentNode(first);
    commands.acCompareTableExecute();
    // Deleting the first node clears PickFirstNode, so the click on a matching table compares
    // nothing and prompts nothing.
    tree.deleteNode(first);
    EXPECT_EQ(nav.PickFirstNode, nullptr);
    clickWithoutWindow(table(rightFolder, "grows"));
    EXPECT_TRUE(prompter.texts().isEmpty());
    // Compare is not taken up on other nodes.
    tree.setCurrentNode(leftFolder->parent());
    // On a database node Compare does not enter pick mode.
    commands.acCompareTableExecute();
    EXPECT_FALSE(nav.PickTableMode);
}

TEST_F(StructureCommandsTest, AutoSelectFollowsTablesInBothDirections)
{
    struct Step
    {
        bool fromLeft;
        QString item; // a table's name, or "table/line" for a line node
        QString otherCurrent;
    };
    // Steps run in order, and each starts from the current items the previous one left.
    compare(leftFolder, rightFolder, [](TfrmCompare* window) {
        auto tableItem = [](QTreeWidget* tree, const QString& name) -> QTreeWidgetItem* {
            QTreeWidgetItem* root = tree->topLevelItem(0);
            for (int i = 0; i < root->childCount(); ++i) {
                if (root->child(i)->text(0) == name)
                    return root->child(i);
            }
            return nullptr;
        };
        auto currentText = [](QTreeWidget* tree) {
            return tree->currentItem() ? tree->currentItem()->text(0) : QString();
        };
        QTreeWidget* left = window->cxLeft();
        QTreeWidget* right = window->cxRight();

        // Unticked, nothing follows.
        QTreeWidgetItem* before = right->currentItem();
        // Unticked, changing the left current item leaves the right one as it was.
        left->setCurrentItem(tableItem(left, "only`left"));
        EXPECT_EQ(right->currentItem(), before);

        window->cbAutoSelect()->setChecked(true);
        // Trace: "only`left" has no right table, so right stays on "opts"; choosing the second
        // line of right grows leaves left on "only`left"; choosing the left root then leaves right
        // on that line, "  a int(11) DEFAULT NULL".
        const Step steps[] = {
            {true, "grows", "grows"},
            {false, kKeys, kKeys},
            {true, "opts", "opts"},
            // No counterpart: the other tree keeps its choice.
            {true, "only`left", "opts"},
            // Lines and the root take no part.
            {false, "grows/a", "only`left"},
            {true, "TABLES", "  a int(11) DEFAULT NULL"},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.item.toStdString());
            QTreeWidget* from = step.fromLeft ? left : right;
            QTreeWidget* other = step.fromLeft ? right : left;
            QTreeWidgetItem* item = nullptr;
            if (step.item == "TABLES") {
                item = from->topLevelItem(0);
            } else if (step.item.contains('/')) {
                QTreeWidgetItem* table = tableItem(from, step.item.section('/', 0, 0));
                ASSERT_NE(table, nullptr);
                // child(1) is the table's second line.
                item = table->child(1);
            } else {
                item = tableItem(from, step.item);
            }
            ASSERT_NE(item, nullptr);
            from->setCurrentItem(item);
            EXPECT_EQ(from->currentItem(), item);
            EXPECT_EQ(currentText(other), step.otherCurrent);
        }
    });
}

TEST_F(StructureCommandsTest, ResizingSharesTheWidthBetweenTheTrees)
{
    struct Case
    {
        int width;
        int treeWidth;
    };
    // (width - 30) / 2 with a half rounded to the even neighbour.
    const Case cases[] = {{400, 185}, {401, 186}, {403, 186}, {405, 188}, {640, 305}};
    // Worked: 401 gives (401 − 30) / 2 = 185.5, rounded to 186, and 403 gives 186.5, also 186; the
    // right tree starts at width − treeWidth − 16, e.g. 400 − 185 − 16 = 199, with its label at
    // the same x.
    compare(leftFolder, rightFolder, [&cases](TfrmCompare* window) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.width);
            // CompareTreeWidth is checked on its own and then against the trees the resize lays
            // out.
            EXPECT_EQ(admin::CompareTreeWidth(c.width), c.treeWidth);
            window->resize(c.width, 300);
            EXPECT_EQ(window->cxLeft()->width(), c.treeWidth);
            EXPECT_EQ(window->cxRight()->width(), c.treeWidth);
            EXPECT_EQ(window->cxRight()->x(), c.width - c.treeWidth - 16);
            EXPECT_EQ(window->txtRight()->x(), window->cxRight()->x());
            EXPECT_LE(window->cxLeft()->geometry().right(), window->cxRight()->x());
        }
    });
}

// ---- definition lines, without a server ----------------------------------------------

TEST(DefinitionLines, KeepOnlyTheFieldAndKeyLines)
{
    struct Case
    {
        const char* what;
        QString definition;
        QStringList lines;
    };
    // DefinitionLines drops the first and last lines, strips one trailing comma, and copes with CR
    // LF and a final line break; a view's one line, a two-line definition and an empty text give
    // no lines.
    const Case cases[] = {
        {"a table",
         "CREATE TABLE t (\n  a int,\n  b int,\n  KEY k (a)\n) ENGINE=InnoDB",
         {"  a int", "  b int", "  KEY k (a)"}},
        {"CR LF line ends",
         "CREATE TABLE t (\r\n  a int,\r\n  b int\r\n) ENGINE=InnoDB",
         {"  a int", "  b int"}},
        {"only one trailing comma goes",
         "CREATE TABLE t (\n  c varchar(3) DEFAULT ',,',\n)",
         {"  c varchar(3) DEFAULT ',,'"}},
        {"a final line break", "CREATE TABLE t (\n  a int\n)\n", {"  a int"}},
        {"a view", "CREATE VIEW v AS select 1", {}},
        {"two lines", "CREATE TABLE t (\n)", {}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(admin::DefinitionLines(c.definition), c.lines) << c.what;
}

} // namespace
