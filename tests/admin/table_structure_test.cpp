// The table structure window against the sandbox server, on a real tree
// listed by the navigator: what the grid shows, which menu a release of the
// mouse opens, what each command sends and says, and that the definitions it
// sends back keep what the server had.
#include "admin/table_structure.h"
#include "admin/table_structure_window.h"
#include "admin_tree.h"
#include "db/connection.h"
#include "store/options.h"
#include "store/table_activity.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"
#include "support/when_shown.h"
#include "tables/field_dialog.h"
#include "tables/field_picker.h"
#include "tables/table_services.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

// Lets gtest print a QString in a failed expectation as its text in double quotes. Without this
// overload, gtest would dump the object's bytes, and mismatched names and statements would be
// unreadable.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using admin::TfrmTableStruct;
using test::Kind;
using test::Prompt;
using test::childWithText;
using test::quoted;
using test::whenShown;
using tree::TreeNode;

// Needs quoting everywhere it goes.
const QString kDatabase = QStringLiteral("tq struct`ure");

// A composite primary key, a one-field unique key, a one-field index and two
// indexes over several fields whose names sort differently with and without
// regard to case.
const char* const kItems = R"(create table items (
    order_id int not null,
    line_no smallint not null,
    code varchar(20) not null default '',
    note varchar(40) null default 'n/a',
    qty int not null default 1,
    stamp timestamp not null default current_timestamp() on update current_timestamp(),
    primary key (order_id, line_no),
    unique key uq_code (code),
    key ix_note (note),
    key Zz_multi (note, qty),
    key ab_multi (qty, code)))";

// The table name mixes a single quote, backquotes, a semicolon and spaces. The expected statements
// show each backquote doubled inside one pair of backquotes: `it's ``odd``; t`.
const QString kOdd = QStringLiteral("it's `odd`; t");
// Names the server backquotes even with quoting off, a prefix length, DESC,
// USING and a comment with parentheses.
const char* const kOddColumns = R"((
    `we``ird` varchar(30) not null default 'a''b',
    `sel'ect` int,
    `sp ace; x` int,
    key `k``1` (`we``ird`(10)),
    key `order` (`sel'ect` desc, `sp ace; x`) comment 'x (y)',
    unique key `u k` (`sp ace; x`) using btree))";

// Every kind of default the catalogue reports, each on a column of its own.
const char* const kDefaults = R"((
    empty_nn varchar(10) not null default '',
    quoted varchar(20) default 'it''s \\ "q"',
    word_null varchar(10) default 'NULL',
    num decimal(5,2) not null default 1.50,
    neg int default -3,
    none_nn int not null,
    null_dflt int default null,
    bits bit(1) default b'1',
    made datetime not null default current_timestamp() on update current_timestamp(),
    expr int default (1 + 2),
    auto_id int not null auto_increment,
    key (auto_id)))";

// Comments, a character set and collation of a field's own, a collation
// alone, and generated fields, one of them with a character set too.
const char* const kKept = R"(create table kept (
    id int not null,
    note varchar(20) not null default 'x' comment 'the note''s',
    latin varchar(20) character set latin1 collate latin1_bin default 'l' comment 'in latin',
    bin_col varchar(10) collate utf8mb4_bin,
    twice int as (id * 2) virtual comment 'twice id',
    label varchar(30) character set latin1 as (concat('n', id)) stored,
    amount decimal(6,2) not null default 0 comment 'money'
) default charset = utf8mb4 collate = utf8mb4_general_ci)";

// The CREATE TABLE statement of a Sakila table, without its foreign keys
// (the tables they point at are not loaded).
QString sakilaTable(const QString& name)
{
    // The schema file's path comes from the build through the TORNQUIL_SAKILA_SCHEMA macro, so the
    // test reads the same file wherever it runs.
    QFile file(QStringLiteral(TORNQUIL_SAKILA_SCHEMA));
    if (!file.open(QIODevice::ReadOnly)) {
        // ADD_FAILURE marks the test failed but lets it go on. Callers then get an empty string
        // instead of a statement.
        ADD_FAILURE() << "can't read " << TORNQUIL_SAKILA_SCHEMA;
        return {};
    }
    const QString schema = QString::fromUtf8(file.readAll());
    // The search text ends in " (", so a table name cannot match a longer table name that merely
    // starts with it.
    const qsizetype start = schema.indexOf("CREATE TABLE " + name + " (");
    const qsizetype end = schema.indexOf(';', start);
    // Both positions are checked. When start is -1, indexOf with from = -1 searches from the last
    // character and can still find a ';'.
    if (start < 0 || end < 0) {
        ADD_FAILURE() << "no table " << name.toStdString() << " in the Sakila schema";
        return {};
    }
    QStringList lines;
    // The statement is cut at the first ';' after its start, and every line that begins with
    // CONSTRAINT is dropped. This removes the foreign keys, whose target tables are never created.
    for (const QString& line : schema.mid(start, end - start).split('\n')) {
        if (!line.trimmed().startsWith("CONSTRAINT"))
            lines << line;
    }
    // Dropping trailing CONSTRAINT lines leaves a comma before the closing parenthesis. The
    // pattern removes it. For example, "KEY k (x),\n  CONSTRAINT a ...\n) ENGINE" becomes "KEY k
    // (x),\n) ENGINE" after the filter, and then "KEY k (x)\n) ENGINE".
    return lines.join('\n').replace(QRegularExpression(",\\s*\\n\\)"), "\n)");
}

// Also keeps the text each input starts with.
class Prompter : public test::ScriptedPrompter
{
public:
    // Holds the initial text of every text input, in order, for the whole test. Prompter does not
    // override clear(), so clearing the base between steps leaves this list intact.
    QStringList initials;

    // Records the initial text, then defers to the scripted answer, so the base class's prompt log
    // and answers are unchanged.
    std::optional<QString> textInput(const QString& caption, const QString& initial, bool password) override
    {
        initials << initial;
        return ScriptedPrompter::textInput(caption, initial, password);
    }
};

// Ticks `fields` in the field picker and closes it with Ok (or Cancel).
void pickFields(QStringList fields, QString* caption = nullptr, bool ok = true)
{
    // Queued instead of run now, because the picker exists only once the command opens it. The
    // handler ticks the named fields and then closes the picker.
    whenShown<tables::TfrmFields>([fields, caption, ok](tables::TfrmFields* picker) {
        if (caption)
            *caption = picker->windowTitle();
        // Fields are found by name in the picker model, and the row's index is what toggleKey
        // takes. A name the picker does not list fails the assertion.
        const std::vector<tables::TableField>& rows = picker->model()->fields();
        for (const QString& field : fields) {
            const auto row = std::find_if(rows.begin(), rows.end(),
                                          [&](const tables::TableField& f) { return f.name == field; });
            ASSERT_NE(row, rows.end()) << field.toStdString();
            picker->model()->toggleKey(int(row - rows.begin()));
        }
        // Ok or Cancel decides whether the command goes on. The cancel cases expect no statement
        // but a reload.
        ok ? picker->accept() : picker->reject();
    });
}

// Fills in the field dialog and closes it with OK (or Cancel).
void defineField(tables::FieldDefinition values, bool ok = true)
{
    // Like the picker, the field dialog is handled when it appears. Each edit is filled from the
    // definition, with the NULL choice picked by its text ("Yes" or "No" in the callers).
    whenShown<tables::TfrmField>([values, ok](tables::TfrmField* dialog) {
        dialog->edName()->setText(values.name);
        dialog->edType()->setText(values.type);
        dialog->cmbNull()->setCurrentText(values.nullValue);
        dialog->edDefault()->setText(values.defaultValue);
        dialog->edExtra()->setText(values.extra);
        ok ? dialog->accept() : dialog->reject();
    });
}

// Where a click lands: the cell of a field's row in a column, or a column
// header (no field); both named by caption. No column at all means the
// command's toolbar button, without a click.
struct Spot
{
    // Empty for a header spot; click then aims at the header section of the column.
    QString field;
    // A column caption as shown in the grid header. Empty makes choose use the toolbar, and
    // columnOf maps "" to the first, uncaptioned column.
    QString column;
};

// A spot inside the grid, on the named field's row.
Spot cell(const QString& field, const QString& column)
{
    return {field, column};
}
// A spot on a column header, with no field.
Spot header(const QString& column)
{
    return {{}, column};
}

// One command run through the window, the statement it sent and the grid after.
struct Step
{
    // Shown through SCOPED_TRACE so a failure names its step.
    const char* name;
    Spot spot;
    // The text of the menu item, or of the toolbar button when the spot has no column.
    QString item;
    // Queues the answers; runs after the menu closed, before the command.
    std::function<void(Prompter&)> answer;
    // Every prompt the command is expected to raise, in order. Empty means none.
    std::vector<Prompt> prompts;
    // The single ALTER TABLE the command must send, compared as the server's general log recorded
    // it.
    QString statement;
    // Runs after the reload to compare rows or headers.
    std::function<void(const TfrmTableStruct*)> check;
};

// Each test gets a new database holding four tables of its own plus two from the sample schema, a
// tree listed down to that database's tables folder, and a shown MDI area. The tree, nav, area and
// services members come from test::TreeWithWindows.
class TableStructureTest : public ::testing::Test, protected test::TreeWithWindows
{
protected:
    void SetUp() override
    {
        // Options are saved because tests change them (Idiotic, KeyPrefix), and TearDown restores
        // them for the next test.
        saved_ = store::options();
        store::options().HideInactive = 0;
        // With Idiotic at 0, Drop field sends its statement without a yes/no question. The tests
        // that expect the question set it to 1 themselves.
        store::options().Idiotic = 0;
        // With no prefix, the key name inputs start empty unless a test sets one.
        store::options().KeyPrefix.clear();
        admin = test::connectSandbox();
        // Dropping first lets a database left behind by an interrupted run be replaced. quoted
        // doubles the backquote in the name, giving `tq struct``ure`.
        admin->execute("drop database if exists " + quoted(kDatabase));
        admin->execute("create database " + quoted(kDatabase));
        admin->execute("use " + quoted(kDatabase));
        admin->execute(kItems);
        admin->execute("create table " + quoted(kOdd) + kOddColumns);
        admin->execute(QStringLiteral("create table defaults") + kDefaults);
        admin->execute(kKept);
        admin->execute("set foreign_key_checks = 0");
        admin->execute(sakilaTable("film"));
        admin->execute(sakilaTable("rental"));

        // Double-clicking the server node connects it and lists its contents, so the tables folder
        // of the test database can be found.
        TreeNode* node = test::addSandboxServer(tree);
        nav.DoubleClick(node);
        tablesNode = test::listTablesFolder(nav, node, kDatabase);
        ASSERT_NE(tablesNode, nullptr);
        // The tables folder hangs under the database node. That node's connection is the one the
        // window sends through.
        databaseNode = tablesNode->parent();

        // The area is made larger than the 1250×600 child window, so every column stays in view
        // for click.
        area.resize(1300, 800);
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    }

    void TearDown() override
    {
        // A popup left open by a failed assertion would otherwise grab the mouse in the next test,
        // so it is closed before the windows.
        closeMenu();
        area.closeAllSubWindows();
        admin->executeQuiet("drop database if exists " + quoted(kDatabase));
        // Options go back last, after the cleanup statements have run.
        store::options() = saved_;
    }

    TreeNode* tableNode(const QString& name) const { return test::tableNodeNamed(tablesNode, name); }

    // Opens the window on a table, wide enough to show every column.
    TfrmTableStruct* open(const QString& table)
    {
        // A table missing from the tree fails here. OpenTableStructure is still called, which lets
        // the caller's ASSERT on the window report it.
        TreeNode* node = tableNode(table);
        EXPECT_NE(node, nullptr) << table.toStdString();
        TfrmTableStruct* window = admin::OpenTableStructure(services, node);
        EXPECT_NE(window, nullptr);
        if (window) {
            // The width makes every column's cell centre lie inside the viewport. click asserts
            // this before pressing.
            window->parentWidget()->resize(1250, 600);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        }
        return window;
    }

    db::Connection* databaseConnection() const
    {
        // This is the database node's own connection, not admin. Its thread id picks the window's
        // statements out of the general log and leaves out the setup and checks that go through
        // admin.
        return databaseNode->objectAs<tree::TDatabaseNode>()->Database();
    }

    // What the database node's connection sent that starts with `prefix`, as the
    // server logged it (without trailing blanks).
    QStringList sent(const QString& prefix) const
    {
        QStringList statements;
        // Log entries are matched by prefix without regard to case, so "ALTER TABLE" and "alter
        // table" both count.
        for (const QString& statement : test::generalLog(databaseConnection()->threadId())) {
            if (statement.startsWith(prefix, Qt::CaseInsensitive))
                statements << statement;
        }
        return statements;
    }

    // How often the structure was read.
    qsizetype loads() const { return sent("show create table ").size(); }

    // Captions come from the model's header data. The first column's caption is empty.
    static QStringList headers(const TfrmTableStruct* window)
    {
        QStringList captions;
        const QAbstractItemModel* model = window->grid()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            captions << model->headerData(c, Qt::Horizontal).toString();
        return captions;
    }

    // Returns -1 for a caption not shown, and click asserts on that.
    static int columnOf(const TfrmTableStruct* window, const QString& caption)
    {
        return int(headers(window).indexOf(caption));
    }

    // Looks only in the field name column. -1 means no row, and row() turns that into a marker
    // text.
    static int rowOf(const TfrmTableStruct* window, const QString& field)
    {
        const QAbstractItemModel* model = window->grid()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, TfrmTableStruct::FieldColumn).data().toString() == field)
                return r;
        }
        return -1;
    }

    // A row as "cell|cell|...": text cells as shown, check cells "x" or "-".
    static QString row(const TfrmTableStruct* window, int r)
    {
        // Check cells read through CheckStateRole, and the rest as display text. For example, qty
        // in items reads "5|qty|int(11)|NO|1|-||x|x|-|", where the Primary check is off, the Key
        // text is empty, and the last cell is Extra.
        const QAbstractItemModel* model = window->grid()->model();
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex index = model->index(r, c);
            const QVariant check = index.data(Qt::CheckStateRole);
            cells << (check.isValid() ? (check.toInt() == Qt::Checked ? "x" : "-") : index.data().toString());
        }
        return cells.join('|');
    }
    // A missing field gives "<no row name>", so a comparison fails showing the name instead of an
    // empty row.
    static QString row(const TfrmTableStruct* window, const QString& field)
    {
        const int r = rowOf(window, field);
        return r < 0 ? "<no row " + field + ">" : row(window, r);
    }
    // Every row in model order, which the grid keeps since sorting is off.
    static QStringList rows(const TfrmTableStruct* window)
    {
        QStringList all;
        for (int r = 0; r < window->grid()->model()->rowCount(); ++r)
            all << row(window, r);
        return all;
    }

    // Presses and releases a mouse button on a spot.
    static void click(TfrmTableStruct* window, const Spot& spot, Qt::MouseButton button = Qt::LeftButton)
    {
        // The point is found by caption and field name, never by fixed pixels, so the spots still
        // hold when columns are added or dropped.
        QTableView* grid = window->grid();
        const int column = columnOf(window, spot.column);
        ASSERT_GE(column, 0) << spot.column.toStdString();
        QWidget* target = nullptr;
        QPoint at;
        if (spot.field.isEmpty()) {
            QHeaderView* header = grid->horizontalHeader();
            target = header->viewport();
            // The horizontal midpoint of the section in header viewport coordinates, at half the
            // header's height.
            at = {header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                  header->height() / 2};
        } else {
            const int r = rowOf(window, spot.field);
            ASSERT_GE(r, 0) << spot.field.toStdString();
            target = grid->viewport();
            // The centre of the cell's visual rect, in grid viewport coordinates.
            at = grid->visualRect(grid->model()->index(r, column)).center();
        }
        // Without this check, an off-screen point would send the events somewhere else and the
        // test would fail in a misleading way.
        ASSERT_TRUE(target->rect().contains(at)) << spot.column.toStdString();
        // Press and release go as two events on the same point, since the menu belongs to the
        // release.
        QTest::mousePress(target, button, {}, at);
        QTest::mouseRelease(target, button, {}, at);
    }

    // The menu the window pops up is the application's active popup. Null when none is shown.
    static QMenu* shownMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
    static void closeMenu()
    {
        if (QMenu* menu = shownMenu())
            menu->close();
    }

    // The items of the menu a left click on the spot opens; none when no menu opens.
    static QStringList menuAt(TfrmTableStruct* window, const Spot& spot)
    {
        // Only visible actions are listed, so items the window hides for this spot do not count.
        // The menu is closed so the next click is not swallowed by it.
        click(window, spot);
        QStringList items;
        if (QMenu* menu = shownMenu()) {
            // The menu must belong to the table structure window.
            EXPECT_EQ(menu->parentWidget(), window);
            for (QAction* action : menu->actions()) {
                if (action->isVisible())
                    items << action->text();
            }
            menu->close();
        }
        return items;
    }

    // Clicks the spot and chooses `item` from the menu that opens there; with
    // no spot, clicks the toolbar button `item`.
    static void choose(TfrmTableStruct* window, const Spot& spot, const QString& item,
                       const std::function<void()>& beforeChoosing = {})
    {
        // The last action with matching text is the one used, since the loop does not stop at the
        // first match.
        QAction* chosen = nullptr;
        if (spot.column.isEmpty()) {
            for (QAction* action : window->toolBar()->actions()) {
                if (action->text() == item)
                    chosen = action;
            }
            ASSERT_NE(chosen, nullptr) << "no toolbar button " << item.toStdString();
            // Answers are queued before the click, because the command starts at once and may open
            // dialogs or prompts.
            if (beforeChoosing)
                beforeChoosing();
            QTest::mouseClick(window->toolBar()->widgetForAction(chosen), Qt::LeftButton);
            return;
        }
        click(window, spot);
        QMenu* menu = shownMenu();
        ASSERT_NE(menu, nullptr) << "no menu on " << spot.field.toStdString() << "/"
                                 << spot.column.toStdString();
        for (QAction* action : menu->actions()) {
            if (action->text() == item)
                chosen = action;
        }
        ASSERT_NE(chosen, nullptr) << "no menu item " << item.toStdString();
        // The menu is closed before the answers are queued and the action is triggered, so the
        // command runs with no popup open.
        menu->close();
        if (beforeChoosing)
            beforeChoosing();
        chosen->trigger();
    }

    // Runs each step's command: exactly its statement goes out, the
    // structure is read again and the click state starts over.
    void runSteps(TfrmTableStruct* window, const std::vector<Step>& steps)
    {
        // The counts of ALTER TABLE statements and loads are taken before each step, so each step
        // checks only what its own command added.
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            // Prompts are cleared per step so each step's expected list stands alone.
            prompter.clear();
            const qsizetype altersBefore = sent("alter table").size();
            const qsizetype loadsBefore = loads();
            choose(window, step.spot, step.item, [&] {
                if (step.answer)
                    step.answer(prompter);
            });
            EXPECT_EQ(prompter.prompts(), step.prompts);
            // Exactly one statement per command. A second or a missing one shows in the
            // comparison.
            EXPECT_EQ(sent("alter table").mid(altersBefore), QStringList{step.statement});
            // Each command reads the structure once more after its statement.
            EXPECT_EQ(loads(), loadsBefore + 1);
            // After the reload the recorded click is back to empty text on row 0. A command run
            // from the toolbar next would see no field.
            EXPECT_EQ(window->clickState().text, "");
            EXPECT_EQ(window->clickState().row, 0);
            if (step.check)
                step.check(window);
        }
    }

    // Runs through admin, so these reads never count as loads of the window. Column 1 of the
    // result is the CREATE TABLE text.
    QString showCreate(const QString& table)
    {
        return admin->select("show create table " + quoted(kDatabase) + '.' + quoted(table)).text(0, 1);
    }

    // The CREATE TABLE text with `from` replaced by `to` in the line of `field`.
    QString showCreateWith(const QString& table, const QString& field, const QString& from, const QString& to)
    {
        QStringList lines = showCreate(table).split('\n');
        for (QString& line : lines) {
            // Only the line that starts with the field's quoted name and a blank is the field's
            // definition. Key lines naming the field stay as they are.
            if (line.trimmed().startsWith(quoted(field) + ' ')) {
                // The line must contain `from`. Otherwise the expected text would equal the
                // current one and prove nothing.
                EXPECT_TRUE(line.contains(from)) << line.toStdString();
                line.replace(from, to);
            }
        }
        return lines.join('\n');
    }

    // Answers the window's prompts and records them and its messages.
    Prompter prompter;
    // A separate connection for setup, concurrent changes and SHOW CREATE checks.
    std::unique_ptr<db::Connection> admin;
    TreeNode* databaseNode = nullptr;
    TreeNode* tablesNode = nullptr;

private:
    store::Options saved_;
};

// ---- reading ---------------------------------------------------------------------

TEST(KeyLines, ReadBareAndQuotedNamesAndLeaveTheRestOfTheLine)
{
    using admin::KeyLine;
    // parseKeyLine reads one line of SHOW CREATE TABLE. Doubled backquotes in names come out
    // single, and prefix lengths, ASC, DESC, USING and COMMENT are left out. An expression part
    // gives an empty field name. PRIMARY, FULLTEXT, CONSTRAINT, column lines, a lower-case "key",
    // an unclosed quote and an unclosed parenthesis all give no key.
    const struct
    {
        QString line;
        std::optional<KeyLine> key;
    } cases[] = {
        {"  KEY ix_note (note),", KeyLine{false, "ix_note", {"note"}}},
        {"UNIQUE KEY uq (a,b)", KeyLine{true, "uq", {"a", "b"}}},
        {"KEY `k``1` (`we``ird`(10)),", KeyLine{false, "k`1", {"we`ird"}}},
        {"KEY `order` (`sel'ect` DESC,`sp ace; x`) COMMENT 'x (y)',",
         KeyLine{false, "order", {"sel'ect", "sp ace; x"}}},
        {"UNIQUE KEY `u k` (`sp ace; x`) USING BTREE,", KeyLine{true, "u k", {"sp ace; x"}}},
        {"KEY idx (name(10) ASC, `b`)", KeyLine{false, "idx", {"name", "b"}}},
        {"KEY fx ((a + 1))", KeyLine{false, "fx", {""}}},
        {"PRIMARY KEY (order_id,line_no),", std::nullopt},
        {"FULLTEXT KEY ft (t),", std::nullopt},
        {"CONSTRAINT fk FOREIGN KEY (a) REFERENCES b (a)", std::nullopt},
        {"  `key` int(11) DEFAULT NULL,", std::nullopt},
        {"key lower (a)", std::nullopt},
        {"KEY `open (a)", std::nullopt},
        {"KEY broken (a", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const std::optional<KeyLine> key = admin::parseKeyLine(c.line);
        // The presence of a key is asserted first, so an unexpected key or a missing one stops
        // before the comparisons dereference it.
        ASSERT_EQ(key.has_value(), c.key.has_value());
        if (key) {
            EXPECT_EQ(key->unique, c.key->unique);
            EXPECT_EQ(key->name, c.key->name);
            EXPECT_EQ(key->fields, c.key->fields);
        }
    }
}

TEST_F(TableStructureTest, OpensAsAChildWindowThatOkCloses)
{
    TfrmTableStruct* window = open("items");
    ASSERT_NE(window, nullptr);
    const auto* table = tableNode("items")->objectAs<tree::TTableNode>();
    // An empty tree path would make the title check below pass on a title with nothing after the
    // dash.
    ASSERT_FALSE(table->TreePath.isEmpty());
    ASSERT_EQ(area.subWindowList().size(), 1);
    QMdiSubWindow* sub = area.subWindowList().front();
    EXPECT_EQ(sub->widget(), window);
    EXPECT_EQ(sub->windowTitle(), "Table structure - " + table->TreePath);
    EXPECT_TRUE(prompter.prompts().empty());

    QStringList buttons;
    for (QAction* action : window->toolBar()->actions())
        buttons << action->text();
    // The empty text is a separator, between the field commands and Print.
    EXPECT_EQ(buttons, QStringList({"Add field", "Drop field", "Rename field", "", "Print"}));
    // Sorting off keeps the server's field order. No edit triggers means a click only opens the
    // menu.
    EXPECT_FALSE(window->grid()->isSortingEnabled());
    EXPECT_EQ(window->grid()->editTriggers(), QAbstractItemView::NoEditTriggers);

    // Not a table: nothing opens.
    EXPECT_EQ(admin::OpenTableStructure(services, databaseNode), nullptr);
    EXPECT_EQ(area.subWindowList().size(), 1);

    // The QPointer turns null once the sub window is deleted. Deletion waits for DeferredDelete
    // events, which are sent by hand below.
    QPointer<QMdiSubWindow> gone = sub;
    auto* ok = window->findChild<QPushButton*>("btnOk");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "Ok");
    QTest::mouseClick(ok, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

TEST_F(TableStructureTest, ShowsFieldsAndKeysAsTheServerHasThem)
{
    TfrmTableStruct* window = open("items");
    ASSERT_NE(window, nullptr);
    // Complex keys sort without regard to case, so ab_multi comes before Zz_multi (by case, Z
    // would come first), and unique keys follow them. The one-field index ix_note appears in the
    // Key column. The one-field unique uq_code gets a column of its own.
    EXPECT_EQ(headers(window),
              QStringList({"", "Field", "Type", "NULL", "Default", "Primary", "Key", "Complex key ab_multi",
                           "Complex key Zz_multi", "Unique key uq_code", "Extra"}));
    EXPECT_EQ(rows(window),
              QStringList({
                  "1|order_id|int(11)|NO||x||-|-|-|",
                  "2|line_no|smallint(6)|NO||x||-|-|-|",
                  "3|code|varchar(20)|NO||-||x|-|x|",
                  "4|note|varchar(40)|YES|n/a|-|ix_note|-|x|-|",
                  "5|qty|int(11)|NO|1|-||x|x|-|",
                  "6|stamp|timestamp|NO|current_timestamp()|-||-|-|-|on update current_timestamp()",
              }));
    // Each column at least its own width, and wide enough for its caption.
    const QList<int> least{25, 80, 100, 40, 60, 45, 70, 45, 45, 40, 80};
    // The list gives one least width per column, so the column count must match it.
    ASSERT_EQ(window->grid()->model()->columnCount(), least.size());
    for (int c = 0; c < least.size(); ++c) {
        const int width = window->grid()->columnWidth(c);
        EXPECT_GE(width, least[c]) << c;
        EXPECT_GE(width, window->grid()->horizontalHeader()->sectionSizeHint(c)) << c;
    }

    // Names the server quotes, prefix lengths and what follows a key's fields.
    TfrmTableStruct* odd = open(kOdd);
    ASSERT_NE(odd, nullptr);
    // k`1 covers one field, cut to a prefix, so it shows in the Key column. order covers two
    // fields and becomes a complex key. u k is unique.
    EXPECT_EQ(headers(odd), QStringList({"", "Field", "Type", "NULL", "Default", "Primary", "Key",
                                         "Complex key order", "Unique key u k", "Extra"}));
    EXPECT_EQ(rows(odd), QStringList({
                             "1|we`ird|varchar(30)|NO|a'b|-|k`1|-|-|",
                             "2|sel'ect|int(11)|YES||-||x|-|",
                             "3|sp ace; x|int(11)|YES||-||x|x|",
                         }));
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(TableStructureTest, ATableThatCantBeReadShowsAnEmptyGridWithoutAWord)
{
    TfrmTableStruct* window = open("items");
    ASSERT_NE(window, nullptr);
    // The table is dropped behind the window. The next load finds nothing to read.
    admin->execute("drop table " + quoted(kDatabase) + ".items");
    window->LoadStructure();
    EXPECT_EQ(window->grid()->model()->rowCount(), 0);
    // With no structure only the fixed columns remain, and no error is shown.
    EXPECT_EQ(headers(window),
              QStringList({"", "Field", "Type", "NULL", "Default", "Primary", "Key", "Extra"}));
    EXPECT_TRUE(prompter.prompts().empty());
}

// ---- the menu --------------------------------------------------------------------

TEST_F(TableStructureTest, ReleasingTheLeftButtonOffersWhatAppliesWhereItWasClicked)
{
    // Each spot is clicked and the visible items of the menu compared. An empty list means no
    // menu, or a menu with nothing visible.
    TfrmTableStruct* window = open("items");
    ASSERT_NE(window, nullptr);
    // The Key cell offers Drop Key where the field has a one-field index (note) and Add Key where
    // it has none (qty). Key columns offer their drops only on headers.
    const struct
    {
        Spot spot;
        QStringList items;
    } cases[] = {
        {cell("note", "Field"), {"Drop field", "Rename field"}},
        {cell("note", "Type"), {"Change field type"}},
        {cell("note", "NULL"), {}},
        {cell("note", "Default"), {"Change default value"}},
        {cell("note", "Primary"), {}},
        {cell("note", "Key"), {"Drop Key"}},
        {cell("qty", "Key"), {"Add Key"}},
        {cell("qty", ""), {}},
        {cell("qty", "Complex key ab_multi"), {}},
        {cell("code", "Unique key uq_code"), {}},
        {cell("stamp", "Extra"), {}},
        {header(""), {}},
        {header("Field"), {"Add field"}},
        {header("Type"), {}},
        {header("Default"), {}},
        {header("Primary"), {"Add Primary key", "Drop Primary key"}},
        {header("Key"), {"Add Unique key", "Add Complex key"}},
        {header("Complex key Zz_multi"), {"Drop Complex key"}},
        {header("Unique key uq_code"), {"Drop Unique key"}},
        {header("Extra"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.spot.field + " / " + c.spot.column).toStdString());
        EXPECT_EQ(menuAt(window, c.spot), c.items);
    }

    // A click on a cell records its row, column and text; one on a header its column.
    menuAt(window, cell("qty", "Type"));
    // The second click, on a header, keeps the first click's row, column and text, and adds the
    // header column. Row 4 is qty, counted from 0 after order_id, line_no, code and note.
    menuAt(window, header("Primary"));
    EXPECT_EQ(window->clickState().row, 4);
    EXPECT_EQ(window->clickState().column, int(TfrmTableStruct::TypeColumn));
    EXPECT_EQ(window->clickState().text, "int(11)");
    EXPECT_EQ(window->clickState().headerColumn, int(TfrmTableStruct::PrimaryColumn));

    // The right button opens nothing and records nothing.
    for (const Spot& spot : {cell("note", "Field"), header("Field")}) {
        // The right button opens no menu. Any popup is closed anyway, so a wrong one cannot stay
        // up.
        click(window, spot, Qt::RightButton);
        EXPECT_EQ(shownMenu(), nullptr);
        closeMenu();
    }
    EXPECT_EQ(window->clickState().text, "int(11)");
    EXPECT_EQ(window->clickState().headerColumn, int(TfrmTableStruct::PrimaryColumn));
    // Opening menus never sends a change.
    EXPECT_TRUE(sent("alter table").isEmpty());
}

// ---- the commands ----------------------------------------------------------------

TEST_F(TableStructureTest, EachCommandSendsItsStatementAndTheGridShowsTheResult)
{
    // The prefix shows in the key name inputs; the check after runSteps traces it.
    store::options().KeyPrefix = "ix_";
    TfrmTableStruct* window = open("items");
    ASSERT_NE(window, nullptr);
    QString pickerCaption;
    const std::vector<Step> steps = {
        {"Add field",
         header("Field"),
         "Add field",
         [](Prompter&) {
             // "No" makes the field not null. The default goes out quoted as '1.5' and the grid
             // shows the server's 1.50 for decimal(6,2). The extra text is appended as given.
             defineField({"weight", "decimal(6,2)", "No", "1.5", "comment 'kg'"});
         },
         {},
         "alter table `tq struct``ure`.`items` add column `weight` decimal(6,2) not null default '1.5' "
         "comment 'kg'",
         [](const TfrmTableStruct* w) {
             EXPECT_EQ(row(w, "weight"), "7|weight|decimal(6,2)|NO|1.50|-||-|-|-|");
         }},
        {"Rename field",
         cell("note", "Field"),
         "Rename field",
         [](Prompter& p) { p.answerText("remark"); },
         {{Kind::TextInput, "Enter new field name"}},
         "alter table `tq struct``ure`.`items` rename column `note` to `remark`",
         [](const TfrmTableStruct* w) {
             // The rename keeps the field's place, type, default and its one-field index ix_note.
             EXPECT_EQ(row(w, "remark"), "4|remark|varchar(40)|YES|n/a|-|ix_note|-|x|-|");
         }},
        {"Change field type",
         cell("qty", "Type"),
         "Change field type",
         [](Prompter& p) { p.answerText("bigint"); },
         {{Kind::TextInput, "Enter new type description"}},
         "alter table `tq struct``ure`.`items` change column `qty` `qty` bigint not null  default '1'",
         [](const TfrmTableStruct* w) { EXPECT_EQ(row(w, "qty"), "5|qty|bigint(20)|NO|1|-||x|x|-|"); }},
        {"Change default value",
         cell("code", "Default"),
         "Change default value",
         [](Prompter& p) { p.answerText("it's"); },
         {{Kind::TextInput, "Enter new default value"}},
         "alter table `tq struct``ure`.`items` change column `code` `code` varchar(20) not null  default "
         "'it\\'s'",
         [](const TfrmTableStruct* w) { EXPECT_EQ(row(w, "code"), "3|code|varchar(20)|NO|it's|-||x|-|x|"); }},
        {"Add Key",
         cell("qty", "Key"),
         "Add Key",
         [](Prompter& p) { p.answerText("ix_qty"); },
         {{Kind::TextInput, "Enter Key name"}},
         "alter table `tq struct``ure`.`items` add index `ix_qty` (`qty`)",
         [](const TfrmTableStruct* w) { EXPECT_EQ(row(w, "qty"), "5|qty|bigint(20)|NO|1|-|ix_qty|x|x|-|"); }},
        {"Drop Key",
         cell("remark", "Key"),
         "Drop Key",
         {},
         {},
         "alter table `tq struct``ure`.`items` drop index `ix_note`",
         [](const TfrmTableStruct* w) {
             // After the drop, the Key cell of remark is empty and the complex key cells are
             // unchanged.
             EXPECT_EQ(row(w, "remark"), "4|remark|varchar(40)|YES|n/a|-||-|x|-|");
         }},
        {"Add Unique key",
         header("Key"),
         "Add Unique key",
         [&](Prompter& p) {
             // Ticked as remark then line_no. The statement lists line_no first, following the
             // grid's field order, not the order of ticking.
             pickFields({"remark", "line_no"}, &pickerCaption);
             p.answerText("uq_pair");
         },
         {{Kind::TextInput, "Enter unique key name"}},
         "alter table `tq struct``ure`.`items` add unique `uq_pair` (`line_no`, `remark`)",
         [&](const TfrmTableStruct* w) {
             // The caption is recorded by pickFields while the picker was open.
             EXPECT_EQ(pickerCaption, "Fields - unique key");
             // The new unique key column comes after uq_code, and Extra stays last.
             EXPECT_EQ(headers(w).mid(7), QStringList({"Complex key ab_multi", "Complex key Zz_multi",
                                                       "Unique key uq_code", "Unique key uq_pair", "Extra"}));
             EXPECT_EQ(row(w, "line_no"), "2|line_no|smallint(6)|NO||x||-|-|-|x|");
             EXPECT_EQ(row(w, "remark"), "4|remark|varchar(40)|YES|n/a|-||-|x|-|x|");
         }},
        {"Add Complex key",
         header("Key"),
         "Add Complex key",
         [&](Prompter& p) {
             // The statement again follows grid order: remark (row 4) before weight (row 7).
             pickFields({"weight", "remark"}, &pickerCaption);
             p.answerText("cx");
         },
         {{Kind::TextInput, "Enter index key name"}},
         "alter table `tq struct``ure`.`items` add index `cx` (`remark`, `weight`)",
         [&](const TfrmTableStruct* w) {
             EXPECT_EQ(pickerCaption, "Fields - index key");
             // cx sorts between ab_multi and Zz_multi when case is ignored.
             EXPECT_EQ(headers(w).mid(7, 3),
                       QStringList({"Complex key ab_multi", "Complex key cx", "Complex key Zz_multi"}));
             // The cells after Key are ab_multi, cx, Zz_multi, uq_code and uq_pair, then Extra.
             // weight is only in cx.
             EXPECT_EQ(row(w, "weight"), "7|weight|decimal(6,2)|NO|1.50|-||-|x|-|-|-|");
         }},
        {"Drop Complex key",
         header("Complex key Zz_multi"),
         "Drop Complex key",
         {},
         {},
         "alter table `tq struct``ure`.`items` drop index `Zz_multi`",
         [](const TfrmTableStruct* w) {
             // Dropping Zz_multi removes its column. The others keep their order.
             EXPECT_EQ(headers(w).mid(7), QStringList({"Complex key ab_multi", "Complex key cx",
                                                       "Unique key uq_code", "Unique key uq_pair", "Extra"}));
         }},
        {"Drop Unique key",
         header("Unique key uq_code"),
         "Drop Unique key",
         {},
         {},
         "alter table `tq struct``ure`.`items` drop index `uq_code`",
         [](const TfrmTableStruct* w) {
             EXPECT_EQ(headers(w).mid(7), QStringList({"Complex key ab_multi", "Complex key cx",
                                                       "Unique key uq_pair", "Extra"}));
         }},
        {"Drop Primary key",
         header("Primary"),
         "Drop Primary key",
         {},
         {},
         "alter table `tq struct``ure`.`items` drop primary key",
         [](const TfrmTableStruct* w) {
             // Without a primary key, both fields show the Primary check off, and no other cell
             // changes.
             EXPECT_EQ(row(w, "order_id"), "1|order_id|int(11)|NO||-||-|-|-|");
             EXPECT_EQ(row(w, "line_no"), "2|line_no|smallint(6)|NO||-||-|-|x|");
         }},
        {"Add Primary key",
         header("Primary"),
         "Add Primary key",
         [&](Prompter&) {
             // Ticked in reverse. The statement still names order_id before line_no, and no name
             // is asked for.
             pickFields({"line_no", "order_id"}, &pickerCaption);
         },
         {},
         "alter table `tq struct``ure`.`items` add primary key  (`order_id`, `line_no`)",
         [&](const TfrmTableStruct* w) {
             // The caption reads "primary key key", as the window builds it from the key kind.
             EXPECT_EQ(pickerCaption, "Fields - primary key key");
             EXPECT_EQ(row(w, "order_id"), "1|order_id|int(11)|NO||x||-|-|-|");
             EXPECT_EQ(row(w, "line_no"), "2|line_no|smallint(6)|NO||x||-|-|x|");
         }},
        {"Drop field, confirmed",
         cell("weight", "Field"),
         "Drop field",
         [](Prompter& p) {
             // Set inside the answer, so only this command asks for confirmation. TearDown
             // restores the option.
             store::options().Idiotic = 1;
             p.answerYes();
         },
         {{Kind::YesNo, "You are going to drop a column [weight]! This action will REALLY remove the column "
                        "from the table!\r\n\r\nAre you sure?"}},
         "alter table `tq struct``ure`.`items` drop column `weight`",
         [](const TfrmTableStruct* w) {
             // The field's row is gone after the reload.
             EXPECT_EQ(rowOf(w, "weight"), -1);
             // The index over remark and weight is left over remark alone.
             EXPECT_EQ(headers(w).mid(7),
                       QStringList({"Complex key ab_multi", "Unique key uq_pair", "Extra"}));
             EXPECT_EQ(row(w, "remark"), "4|remark|varchar(40)|YES|n/a|-|cx|-|x|");
         }},
    };
    // The initials of the six text inputs, in order: rename, type and default start empty. Add Key
    // starts with prefix and field, "ix_qty". The unique key starts "ix_line_noremark" and the
    // complex key "ix_remarkweight": prefix plus field names joined with no separator, in grid
    // order.
    runSteps(window, steps);
    // The inputs for key names start with the key prefix and the fields.
    EXPECT_EQ(prompter.initials, QStringList({"", "", "", "ix_qty", "ix_line_noremark", "ix_remarkweight"}));
}

// Each case backs out of a command. Some reload the grid anyway and some keep the clicked cell.
// The table itself never changes.
TEST_F(TableStructureTest, CancelAndEmptyInputsSendNothing)
{
    TfrmTableStruct* window = open("items");
    ASSERT_NE(window, nullptr);
    // The CREATE TABLE text before the cases, compared with the text after all of them.
    const QString before = showCreate("items");
    const QString dropNote =
        "You are going to drop a column [note]! This action will REALLY remove the column "
        "from the table!\r\n\r\nAre you sure?";
    // reloads says whether backing out still reads the structure again. The Cancel and empty
    // answers to the field inputs do not reload. Add Key's Cancel and the picker or name Cancels
    // of the key commands do.
    const struct
    {
        const char* name;
        Spot spot;
        QString item;
        std::function<void(Prompter&)> answer;
        std::vector<Prompt> prompts;
        bool reloads;
    } cases[] = {
        {"Rename field, Cancel",
         cell("note", "Field"),
         "Rename field",
         [](Prompter& p) { p.answerCancelInput(); },
         {{Kind::TextInput, "Enter new field name"}},
         false},
        {"Rename field, empty",
         cell("note", "Field"),
         "Rename field",
         [](Prompter& p) { p.answerText(""); },
         {{Kind::TextInput, "Enter new field name"}},
         false},
        {"Change field type, Cancel",
         cell("qty", "Type"),
         "Change field type",
         [](Prompter& p) { p.answerCancelInput(); },
         {{Kind::TextInput, "Enter new type description"}},
         false},
        {"Change field type, empty",
         cell("qty", "Type"),
         "Change field type",
         [](Prompter& p) { p.answerText(""); },
         {{Kind::TextInput, "Enter new type description"}},
         false},
        {"Change default value, Cancel",
         cell("qty", "Default"),
         "Change default value",
         [](Prompter& p) { p.answerCancelInput(); },
         {{Kind::TextInput, "Enter new default value"}},
         false},
        {"Change default value, empty",
         cell("qty", "Default"),
         "Change default value",
         [](Prompter& p) { p.answerText(""); },
         {{Kind::TextInput, "Enter new default value"}},
         false},
        {"Add Key, Cancel",
         cell("qty", "Key"),
         "Add Key",
         [](Prompter& p) { p.answerCancelInput(); },
         {{Kind::TextInput, "Enter Key name"}},
         true},
        {"Add Key, empty",
         cell("qty", "Key"),
         "Add Key",
         [](Prompter& p) { p.answerText(""); },
         {{Kind::TextInput, "Enter Key name"}, {Kind::Error, "Error!\r\n\r\nEmpty Key name!"}},
         false},
        {"Add Unique key, picker Cancel",
         header("Key"),
         "Add Unique key",
         [](Prompter&) { pickFields({"code"}, nullptr, false); },
         {},
         true},
        {"Add Unique key, name Cancel",
         header("Key"),
         "Add Unique key",
         [](Prompter& p) {
             // The picker is confirmed and only the name input is cancelled. The statement is
             // still not sent.
             pickFields({"code"});
             p.answerCancelInput();
         },
         {{Kind::TextInput, "Enter unique key name"}},
         true},
        {"Add Complex key, empty name",
         header("Key"),
         "Add Complex key",
         [](Prompter& p) {
             // An empty name for a complex key raises no error message, unlike Add Key's "Empty
             // Key name!".
             pickFields({"code", "qty"});
             p.answerText("");
         },
         {{Kind::TextInput, "Enter index key name"}},
         true},
        {"Add Primary key, picker Cancel",
         header("Primary"),
         "Add Primary key",
         [](Prompter&) { pickFields({"qty"}, nullptr, false); },
         {},
         true},
        {"Add field, Cancel",
         header("Field"),
         "Add field",
         [](Prompter&) {
             defineField({"extra_field", "int", "Yes", "", ""}, false);
         },
         {},
         true},
        {"Drop field, No",
         cell("note", "Field"),
         "Drop field",
         [](Prompter& p) {
             // The question is raised and answered No, and nothing is dropped.
             store::options().Idiotic = 1;
             p.answerNo();
         },
         {{Kind::YesNo, dropNote}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        const qsizetype loadsBefore = loads();
        // answer is set in every case, so it is called without a check.
        choose(window, c.spot, c.item, [&] { c.answer(prompter); });
        EXPECT_EQ(prompter.prompts(), c.prompts);
        EXPECT_EQ(loads(), loadsBefore + (c.reloads ? 1 : 0));
        // Without a reload the clicked cell stays recorded.
        if (!c.reloads && !c.spot.field.isEmpty()) {
            const QAbstractItemModel* model = window->grid()->model();
            EXPECT_EQ(
                window->clickState().text,
                model->index(rowOf(window, c.spot.field), columnOf(window, c.spot.column)).data().toString());
        }
    }
    // Nothing went out across all the cases, and the table reads as before.
    EXPECT_TRUE(sent("alter table").isEmpty());
    EXPECT_EQ(showCreate("items"), before);
}

TEST_F(TableStructureTest, AServerErrorIsShownWithItsMessageAndTheGridStillReloads)
{
    TfrmTableStruct* window = open("items");
    ASSERT_NE(window, nullptr);
    const QString items = quoted(kDatabase) + ".items";
    // Builds an answer that gives one text to the next text input.
    auto answerText = [](const QString& text) { return [text](Prompter& p) { p.answerText(text); }; };
    // message holds the one message expected: the window's "ERROR!", its own line and the server's
    // error text, separated by blank lines.
    const struct
    {
        const char* name;
        Spot spot;
        QString item;
        std::function<void(Prompter&)> answer;
        QString statement;
        QString message;
        std::function<void(const TfrmTableStruct*)> check;
    } cases[] = {
        {"Drop field from the toolbar right after a load",
         Spot{},
         "Drop field",
         {},
         "alter table `tq struct``ure`.`items` drop column ``",
         "ERROR!\r\n\r\nCan't drop column!\r\n\r\nCan't DROP COLUMN ``; check that it exists",
         {}},
        {"Rename field to a name in use",
         cell("note", "Field"),
         "Rename field",
         answerText("code"),
         "alter table `tq struct``ure`.`items` rename column `note` to `code`",
         "ERROR!\r\n\r\nCan't rename column!\r\n\r\nDuplicate column name 'code'",
         {}},
        {"Change field type to an unknown type",
         cell("qty", "Type"),
         "Change field type",
         answerText("no_such_type"),
         "alter table `tq struct``ure`.`items` change column `qty` `qty` no_such_type not null  default '1'",
         "ERROR!\r\n\r\nCan't change field type!\r\n\r\nUnknown data type: 'no_such_type'",
         {}},
        {"Change default value to text on a number",
         cell("qty", "Default"),
         "Change default value",
         answerText("abc"),
         "alter table `tq struct``ure`.`items` change column `qty` `qty` int(11) not null  default 'abc'",
         "ERROR!\r\n\r\nCan't change field type!\r\n\r\nInvalid default value for 'qty'",
         {}},
        {"Add Key with a name in use",
         cell("qty", "Key"),
         "Add Key",
         answerText("ix_note"),
         "alter table `tq struct``ure`.`items` add index `ix_note` (`qty`)",
         "ERROR!\r\n\r\nDuplicate key name 'ix_note'",
         {}},
        {"Add Primary key beside the one there",
         header("Primary"),
         "Add Primary key",
         [](Prompter&) { pickFields({"qty"}); },
         "alter table `tq struct``ure`.`items` add primary key  (`qty`)",
         "ERROR!\r\n\r\nCan't create key!\r\n\r\nMultiple primary key defined",
         {}},
        {"Add field with a text default on a number", header("Field"), "Add field",
         [](Prompter&) {
             // "Yes" leaves the field nullable. The text default makes the server refuse the new
             // column, so no row n appears.
             defineField({"n", "int", "Yes", "abc", ""});
         },
         "alter table `tq struct``ure`.`items` add column `n` int default 'abc'",
         "ERROR!\r\n\r\nCan't create field!\r\n\r\nInvalid default value for 'n'",
         [](const TfrmTableStruct* w) { EXPECT_EQ(rowOf(w, "n"), -1); }},
        // Another client changed the table while it was shown.
        {"Drop Key of an index dropped meanwhile", cell("note", "Key"), "Drop Key",
         [&](Prompter&) { admin->execute("alter table " + items + " drop index ix_note"); },
         "alter table `tq struct``ure`.`items` drop index `ix_note`", "Can't drop key!",
         [](const TfrmTableStruct* w) { EXPECT_EQ(row(w, "note"), "4|note|varchar(40)|YES|n/a|-||-|x|-|"); }},
        {"Drop Complex key dropped meanwhile", header("Complex key Zz_multi"), "Drop Complex key",
         [&](Prompter&) { admin->execute("alter table " + items + " drop index Zz_multi"); },
         "alter table `tq struct``ure`.`items` drop index `Zz_multi`",
         "ERROR!\r\n\r\nCan't drop key!\r\n\r\nCan't DROP INDEX `Zz_multi`; check that it exists",
         [](const TfrmTableStruct* w) {
             // The concurrent drop shows after the reload: the Zz_multi column is gone although
             // the window's own drop failed.
             EXPECT_EQ(headers(w).mid(7),
                       QStringList({"Complex key ab_multi", "Unique key uq_code", "Extra"}));
         }},
        {"Drop Unique key dropped meanwhile", header("Unique key uq_code"), "Drop Unique key",
         [&](Prompter&) { admin->execute("alter table " + items + " drop index uq_code"); },
         "alter table `tq struct``ure`.`items` drop index `uq_code`",
         "ERROR!\r\n\r\nCan't drop key!\r\n\r\nCan't DROP INDEX `uq_code`; check that it exists",
         [](const TfrmTableStruct* w) {
             // uq_code was dropped by this case's concurrent change, and Zz_multi by the case
             // before, so only ab_multi remains.
             EXPECT_EQ(headers(w).mid(7), QStringList({"Complex key ab_multi", "Extra"}));
         }},
        {"Drop Primary key dropped meanwhile", header("Primary"), "Drop Primary key",
         [&](Prompter&) { admin->execute("alter table " + items + " drop primary key"); },
         "alter table `tq struct``ure`.`items` drop primary key",
         "ERROR!\r\n\r\nCan't drop primary key!\r\n\r\nCan't DROP INDEX `PRIMARY`; check that it exists",
         [](const TfrmTableStruct* w) { EXPECT_EQ(row(w, "order_id"), "1|order_id|int(11)|NO||-||-|"); }},
    };
    // The cases share one window and one table, so each sees the changes of those before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        const qsizetype altersBefore = sent("alter table").size();
        const qsizetype loadsBefore = loads();
        choose(window, c.spot, c.item, [&] {
            if (c.answer)
                c.answer(prompter);
        });
        // Each failure shows exactly one message.
        EXPECT_EQ(prompter.messages(), QStringList{c.message});
        EXPECT_EQ(sent("alter table").mid(altersBefore), QStringList{c.statement});
        // The grid is read again even when the server refused the statement.
        EXPECT_EQ(loads(), loadsBefore + 1);
        if (c.check)
            c.check(window);
    }
}

// ---- names and definitions -------------------------------------------------------

TEST_F(TableStructureTest, HostileNamesGoThroughEveryCommandAsNames)
{
    TfrmTableStruct* window = open(kOdd);
    ASSERT_NE(window, nullptr);
    // The prefix of every statement in this test, with the database and table names quoted.
    const QString alter = "alter table `tq struct``ure`.`it's ``odd``; t` ";
    const std::vector<Step> steps = {
        {"Rename field",
         cell("we`ird", "Field"),
         "Rename field",
         [](Prompter& p) { p.answerText("new`name'; --"); },
         {{Kind::TextInput, "Enter new field name"}},
         alter + "rename column `we``ird` to `new``name'; --`",
         [](const TfrmTableStruct* w) {
             // Rows are addressed by position here, since the names change from step to step.
             EXPECT_EQ(row(w, 0), "1|new`name'; --|varchar(30)|NO|a'b|-|k`1|-|-|");
         }},
        {"Drop Key",
         cell("new`name'; --", "Key"),
         "Drop Key",
         {},
         {},
         alter + "drop index `k``1`",
         [](const TfrmTableStruct* w) {
             EXPECT_EQ(row(w, 0), "1|new`name'; --|varchar(30)|NO|a'b|-||-|-|");
         }},
        {"Add Key",
         cell("sel'ect", "Key"),
         "Add Key",
         [](Prompter& p) { p.answerText("k`; drop table items"); },
         {{Kind::TextInput, "Enter Key name"}},
         alter + "add index `k``; drop table items` (`sel'ect`)",
         [](const TfrmTableStruct* w) {
             // The key name reaches the server as one quoted name. The grid shows it unchanged in
             // sel'ect's Key cell.
             EXPECT_EQ(row(w, 1), "2|sel'ect|int(11)|YES||-|k`; drop table items|x|-|");
         }},
        {"Drop Complex key",
         header("Complex key order"),
         "Drop Complex key",
         {},
         {},
         alter + "drop index `order`",
         [](const TfrmTableStruct* w) {
             // Dropping order leaves only the unique key column.
             EXPECT_EQ(headers(w).mid(7), QStringList({"Unique key u k", "Extra"}));
         }},
        {"Drop Unique key",
         header("Unique key u k"),
         "Drop Unique key",
         {},
         {},
         alter + "drop index `u k`",
         [](const TfrmTableStruct* w) { EXPECT_EQ(headers(w).mid(7), QStringList({"Extra"})); }},
        {"Add Complex key",
         header("Key"),
         "Add Complex key",
         [](Prompter& p) {
             // Both fields go into one quoted list, with the semicolon and blank kept inside the
             // backquotes.
             pickFields({"sel'ect", "sp ace; x"});
             p.answerText("a`b c");
         },
         {{Kind::TextInput, "Enter index key name"}},
         alter + "add index `a``b c` (`sel'ect`, `sp ace; x`)",
         [](const TfrmTableStruct* w) {
             // The new complex key sits where the dropped ones were, before Extra.
             EXPECT_EQ(headers(w).mid(7), QStringList({"Complex key a`b c", "Extra"}));
             EXPECT_EQ(row(w, 2), "3|sp ace; x|int(11)|YES||-||x|");
         }},
        {"Change default value",
         cell("sp ace; x", "Default"),
         "Change default value",
         [](Prompter& p) { p.answerText("7"); },
         {{Kind::TextInput, "Enter new default value"}},
         alter + "change column `sp ace; x` `sp ace; x` int(11)  default '7'",
         [](const TfrmTableStruct* w) { EXPECT_EQ(row(w, 2), "3|sp ace; x|int(11)|YES|7|-||x|"); }},
        {"Drop field",
         cell("sp ace; x", "Field"),
         "Drop field",
         {},
         {},
         alter + "drop column `sp ace; x`",
         [](const TfrmTableStruct* w) {
             // Drop field sends at once here, since Idiotic is 0. The remaining rows keep their
             // names and keys.
             EXPECT_EQ(rows(w), QStringList({"1|new`name'; --|varchar(30)|NO|a'b|-||",
                                             "2|sel'ect|int(11)|YES||-|k`; drop table items|"}));
         }},
    };
    runSteps(window, steps);
    EXPECT_TRUE(prompter.messages().isEmpty());
    // The items table still exists, so no part of the key name ran as a statement.
    EXPECT_FALSE(showCreate("items").isEmpty());
}

// Each field of the defaults table is renamed, then three defaults are changed. After each
// command, the CREATE TABLE text must equal the one before, with only the intended change.
TEST_F(TableStructureTest, ChangedDefinitionsKeepDefaultsNullabilityAndExtra)
{
    TfrmTableStruct* window = open("defaults");
    ASSERT_NE(window, nullptr);
    // The grid shows an empty-string default as no text, like DESCRIBE.
    EXPECT_EQ(row(window, "empty_nn"), "1|empty_nn|varchar(10)|NO||-||");
    // One field of each default kind, from an empty string to an auto_increment field with its
    // key.
    const QString fields[] = {"empty_nn",  "quoted", "word_null", "num",  "neg",    "none_nn",
                              "null_dflt", "bits",   "made",      "expr", "auto_id"};
    for (const QString& field : fields) {
        SCOPED_TRACE(field.toStdString());
        // The column and the key fields; a key named after the column keeps its name.
        QString expected = showCreate("defaults");
        // Every quoted use of the name is replaced except one right after "KEY ". So "KEY
        // `auto_id` (`auto_id`)" is expected to become "KEY `auto_id` (`auto_id_2`)".
        expected.replace(QRegularExpression("(?<!KEY )" + QRegularExpression::escape(quoted(field))),
                         quoted(field + "_2"));
        // The answer is queued before choose, since there is no picker or dialog to wait for.
        prompter.answerText(field + "_2");
        choose(window, cell(field, "Field"), "Rename field");
        // Any message means the rename failed, and the messages are printed to show why.
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(' ').toStdString();
        EXPECT_EQ(showCreate("defaults"), expected);
    }

    // A new default replaces the old one and leaves the rest as it was.
    const struct
    {
        QString field;
        QString value;
        QString before;
        QString after;
    } defaults[] = {
        {"made_2", "2020-01-01 00:00:00", "NOT NULL DEFAULT current_timestamp() ON UPDATE",
         "NOT NULL DEFAULT '2020-01-01 00:00:00' ON UPDATE"},
        {"empty_nn_2", "a'b\\c", "NOT NULL DEFAULT '',", "NOT NULL DEFAULT 'a''b\\\\c',"},
        {"null_dflt_2", "5", "int(11) DEFAULT NULL,", "int(11) DEFAULT 5,"},
    };
    for (const auto& d : defaults) {
        SCOPED_TRACE(d.field.toStdString());
        QString expected = showCreate("defaults");
        ASSERT_TRUE(expected.contains(quoted(d.field) + ' ')) << expected.toStdString();
        // before is searched only after the field's quoted name, so the same text on another
        // field's line is not replaced.
        const qsizetype at = expected.indexOf(d.before, expected.indexOf(quoted(d.field) + ' '));
        ASSERT_GE(at, 0);
        expected.replace(at, d.before.size(), d.after);
        // For empty_nn_2, the text a'b\c comes back from the server written as 'a''b\\c'.
        prompter.answerText(d.value);
        choose(window, cell(d.field, "Default"), "Change default value");
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(' ').toStdString();
        EXPECT_EQ(showCreate("defaults"), expected);
    }
}

TEST_F(TableStructureTest, ChangedDefinitionsKeepCommentCharacterSetAndGeneration)
{
    TfrmTableStruct* window = open("kept");
    ASSERT_NE(window, nullptr);
    const struct
    {
        // The item chosen and the header caption of the cell clicked, for the field named next.
        QString item;
        QString column; // where the command is chosen
        QString field;
        QString answer;
        QString from; // in the field's line of SHOW CREATE TABLE
        // from must be in the field's line. showCreateWith checks this and puts `to` in its place.
        QString to;
    } cases[] = {
        {"Change default value", "Default", "note", "y", "DEFAULT 'x'", "DEFAULT 'y'"},
        {"Change default value", "Default", "latin", "m", "DEFAULT 'l'", "DEFAULT 'm'"},
        {"Change default value", "Default", "bin_col", "b", "DEFAULT NULL", "DEFAULT 'b'"},
        {"Change default value", "Default", "amount", "5", "DEFAULT 0.00", "DEFAULT 5.00"},
        {"Change field type", "Type", "note", "varchar(30)", "varchar(20)", "varchar(30)"},
        {"Change field type", "Type", "latin", "varchar(25)", "varchar(20)", "varchar(25)"},
        {"Change field type", "Type", "bin_col", "varchar(12)", "varchar(10)", "varchar(12)"},
        {"Change field type", "Type", "twice", "bigint", "int(11)", "bigint(20)"},
        {"Change field type", "Type", "label", "varchar(40)", "varchar(30)", "varchar(40)"},
        {"Change field type", "Type", "amount", "decimal(8,2)", "decimal(6,2)", "decimal(8,2)"},
        // A type that names its own character set gets no second one.
        {"Change field type", "Type", "latin", "varchar(25) character set ascii", "latin1 COLLATE latin1_bin",
         "ascii COLLATE ascii_general_ci"},
        {"Rename field", "Field", "note", "note 2", "`note`", "`note 2`"},
        {"Rename field", "Field", "latin", "latin 2", "`latin`", "`latin 2`"},
        {"Rename field", "Field", "twice", "twice 2", "`twice`", "`twice 2`"},
        {"Rename field", "Field", "label", "label 2", "`label`", "`label 2`"},
    };
    // Renames come last, so the cases before them can address the original names.
    for (const auto& c : cases) {
        SCOPED_TRACE((c.item + " " + c.field).toStdString());
        const QString expected = showCreateWith("kept", c.field, c.from, c.to);
        prompter.clear();
        prompter.answerText(c.answer);
        choose(window, cell(c.field, c.column), c.item);
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(' ').toStdString();
        EXPECT_EQ(showCreate("kept"), expected);
    }
}

// Here the statements are built directly and run through admin, without the window.
TEST_F(TableStructureTest, RenamingByChangeColumnDeclaresTheFieldAgainUnchanged)
{
    // Servers without RENAME COLUMN get the field declared again under its
    // new name; every field of these tables keeps all but its name.
    tree::TDatabaseNode* database = databaseNode->objectAs<tree::TDatabaseNode>();
    // Each field is renamed to name_2 with the statement renameColumnStatement builds when its
    // last argument is false. The CREATE TABLE text must differ only in that name.
    for (const QString table : {"kept", "defaults"}) {
        const admin::TableStructure structure = admin::readTableStructure(*database, table);
        // An empty structure would let the loop pass without checking anything.
        ASSERT_FALSE(structure.fields.empty());
        for (const admin::StructureField& field : structure.fields) {
            // The generated fields' expressions name it: no server renames it.
            if (table == "kept" && field.name == "id")
                continue;
            SCOPED_TRACE((table + "." + field.name).toStdString());
            // The column; a key named after it keeps its name.
            QString expected = showCreate(table);
            // As in the rename test above, a key named after the field keeps its name while its
            // field list takes the new one.
            expected.replace(QRegularExpression("(?<!KEY )" + QRegularExpression::escape(quoted(field.name))),
                             quoted(field.name + "_2"));
            // The table is passed already quoted and qualified. The field names go in bare,
            // together with the field's read definition.
            admin->execute(admin::renameColumnStatement(*databaseConnection(),
                                                        quoted(kDatabase) + '.' + quoted(table), field.name,
                                                        field.name + "_2", field, false));
            EXPECT_EQ(showCreate(table), expected);
        }
    }

    // Which servers have RENAME COLUMN.
    const std::pair<QString, bool> versions[] = {
        {"10.11.19-MariaDB-0+deb12u1-log", true},
        {"10.5.2-MariaDB", true},
        {"10.5.1-MariaDB-log", false},
        {"10.4.32-MariaDB", false},
        {"8.0.36", true},
        {"8.4.0-log", true},
        {"5.7.44-log", false},
        {"", false},
    };
    // hasRenameColumn decides from the version string alone. The list covers versions just above
    // and below where the answer changes, suffixed ones, and an empty string, which gives false.
    for (const auto& [version, has] : versions)
        EXPECT_EQ(admin::hasRenameColumn(version), has) << version.toStdString();
}

// An empty default in the field dialog leaves out the default clause entirely. "Yes" adds nothing
// for NULL and "No" adds "not null".
TEST_F(TableStructureTest, AddFieldWithoutADefaultSendsNoDefaultClause)
{
    TfrmTableStruct* window = open("items");
    ASSERT_NE(window, nullptr);
    const QString alter = "alter table `tq struct``ure`.`items` add column ";
    // Builds an answer that fills the field dialog with the given values.
    auto add = [](tables::FieldDefinition values) { return [values](Prompter&) { defineField(values); }; };
    const std::vector<Step> steps = {
        {"a number that may be null",
         header("Field"),
         "Add field",
         add({"n", "int", "Yes", "", ""}),
         {},
         alter + "`n` int",
         [](const TfrmTableStruct* w) { EXPECT_EQ(row(w, "n"), "7|n|int(11)|YES||-||-|-|-|"); }},
        {"a date that may not be null",
         header("Field"),
         "Add field",
         add({"d", "date", "No", "", ""}),
         {},
         alter + "`d` date not null",
         [](const TfrmTableStruct* w) { EXPECT_EQ(row(w, "d"), "8|d|date|NO||-||-|-|-|"); }},
        {"a number with a default and an extra",
         header("Field"),
         "Add field",
         add({"k", "int", "No", "4", "comment 'four'"}),
         {},
         alter + "`k` int not null default '4' comment 'four'",
         [](const TfrmTableStruct* w) { EXPECT_EQ(row(w, "k"), "9|k|int(11)|NO|4|-||-|-|-|"); }},
    };
    // Each step still sends exactly one statement and reloads once.
    runSteps(window, steps);
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(' ').toStdString();
}

TEST_F(TableStructureTest, SakilaRenameAndTypeChangeKeepTheRestOfTheDefinition)
{
    // The film table has no complex or unique keys, so Extra follows Key directly.
    TfrmTableStruct* film = open("film");
    ASSERT_NE(film, nullptr);
    EXPECT_EQ(headers(film).mid(7), QStringList{"Extra"});
    EXPECT_EQ(row(film, "title"), "2|title|varchar(255)|NO||-|idx_title|");
    QString filmAfter = showCreate("film");
    // Every `title` in the text, the field and the field list of idx_title, is expected to take
    // the new name. The index keeps its own name.
    filmAfter.replace("`title`", "`film title`");
    prompter.answerText("film title");
    choose(film, cell("title", "Field"), "Rename field");
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(' ').toStdString();
    // This is the first ALTER TABLE of this connection in the test, so the whole list is compared.
    EXPECT_EQ(sent("alter table"),
              QStringList{"alter table `tq struct``ure`.`film` rename column `title` to `film title`"});
    EXPECT_EQ(showCreate("film"), filmAfter);
    EXPECT_EQ(row(film, "film title"), "2|film title|varchar(255)|NO||-|idx_title|");

    TfrmTableStruct* rental = open("rental");
    ASSERT_NE(rental, nullptr);
    // The unique key rental_date covers three fields, so it is shown as a column of its own,
    // ticked on each of them.
    EXPECT_EQ(headers(rental).mid(7), QStringList({"Unique key rental_date", "Extra"}));
    EXPECT_EQ(rows(rental).mid(1, 3),
              QStringList({"2|rental_date|datetime|NO||-||x|",
                           "3|inventory_id|int(10) unsigned|NO||-|idx_fk_inventory_id|x|",
                           "4|customer_id|int(10) unsigned|NO||-|idx_fk_customer_id|x|"}));
    QString rentalAfter = showCreate("rental");
    // Only the type changes. The default and the on update clause are expected to stay.
    rentalAfter.replace("`last_update` timestamp ", "`last_update` datetime ");
    prompter.answerText("datetime");
    choose(rental, cell("last_update", "Type"), "Change field type");
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(' ').toStdString();
    // mid(1) skips the film rename sent earlier through the same connection. The function default
    // goes out unquoted, unlike the literal defaults elsewhere, which are quoted.
    EXPECT_EQ(sent("alter table").mid(1),
              QStringList{"alter table `tq struct``ure`.`rental` change column `last_update` `last_update` "
                          "datetime not null  "
                          "default current_timestamp() on update current_timestamp()"});
    EXPECT_EQ(showCreate("rental"), rentalAfter);
    // The grid shows the kept default and the on update clause in the Default and Extra cells.
    EXPECT_EQ(row(rental, "last_update"),
              "7|last_update|datetime|NO|current_timestamp()|-||-|on update current_timestamp()");
}

} // namespace
