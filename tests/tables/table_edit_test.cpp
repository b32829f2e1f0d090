// Editing in the table data window against the sandbox server: changed,
// inserted and deleted rows reach the table (with a primary key, a composite
// key and none), NULL stays apart from '', and a write the server rejects
// shows its message and keeps the edit.
#include "table_test_support.h"

#include "tables/record_navigator.h"
#include "tables/table_grid.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>

#include <functional>

namespace {

using tables::RecordNavigator;
using tables::TfrmTable;
using tabletest::qualified;
using tabletest::scalar;
using test::Kind;
using test::Prompt;
using Cells = std::vector<std::pair<QString, QString>>;

// Drives a table data window in edit mode against fresh copies of the sample tables and checks
// every outcome twice: in the window's model and on the server, read through the other client's
// connection with scalar queries. Each test first copies its tables and opens a window through
// openForEditing, so editing is enabled before any cell is set. Writes run when the user leaves a
// row or presses a navigator button, so the helpers spy on the window's reloaded signal and wait
// for it. Prompter answers are queued before the action that asks, and the recorded prompts are
// checked afterwards.
class TableEdits : public tabletest::TableWindowTest
{
protected:
    TfrmTable* openForEditing(const QString& table)
    {
        // Null is passed back unchanged when no window opened, so callers must ASSERT_NE before
        // using it.
        TfrmTable* window = openTable(table);
        if (window) {
            window->subWindow()->resize(900, 500);
            // The EXPECT confirms the action really switched editing on, since every later setData
            // relies on it.
            window->acEditEnable->trigger();
            EXPECT_TRUE(window->isEditing());
        }
        return window;
    }

    static QModelIndex cell(TfrmTable* window, int row, const QString& field)
    {
        // Cells are named by field, not position, so the cases stay valid whatever the column
        // order.
        return window->model()->index(row, window->model()->result().fieldIndex(field));
    }

    // Sets the cells of a row as the grid's editor does, then leaves the row
    // as the user does; the window writes it and reloads.
    static bool editAndLeave(TfrmTable* window, int row,
                             const std::vector<std::pair<QString, QVariant>>& values)
    {
        // values must hold at least one pair, because front() is read; the row becomes current
        // first so the later move counts as leaving it.
        window->grid()->setCurrentIndex(cell(window, row, values.front().first));
        for (const auto& [field, value] : values)
            EXPECT_TRUE(window->model()->setData(cell(window, row, field), value));
        // The spy is made before the move so that any reload the move causes is counted.
        QSignalSpy reloaded(window, &TfrmTable::reloaded);
        // Moves to a different row: an edit in row 0 leaves to row 1, any other row leaves to row
        // 0 (row 5 goes to row 0). The result is false when no reload comes within 3000 ms, which
        // the rejected-write test relies on.
        window->grid()->setCurrentIndex(window->model()->index(row == 0 ? 1 : 0, 0));
        return tabletest::waitFor([&] { return reloaded.count() > 0; }, 3000);
    }

    // Triggers a navigator button and waits for the reload that a successful write is followed by.
    static void press(TfrmTable* window, RecordNavigator::Button button)
    {
        QSignalSpy reloaded(window, &TfrmTable::reloaded);
        window->navigator()->action(button)->trigger();
        EXPECT_TRUE(tabletest::waitFor([&] { return reloaded.count() > 0; }, 3000));
    }
};

TEST_F(TableEdits, ChangeInsertAndDeleteRowsByKeyCompositeKeyAndNoKey)
{
    const struct
    {
        QString table;
        // Cells that find the row to edit: a primary key, both parts of a composite key, or, for
        // the table without a key, just a column value.
        Cells editRow;
        QString field;
        QString value;
        QString changedRows; // counts the rows that hold the new value
        QString otherRows;   // rows the edit must leave alone, with their count
        QString otherCount;
        // Values typed into the new row; columns left out must take their server defaults.
        std::vector<std::pair<QString, QVariant>> inserted;
        QString insertedRows;
        // Cells that find the inserted row in the grid again so it can be deleted.
        Cells insertedRow;
    } cases[] = {
        {"customers",
         {{"id", "5"}},
         "city",
         "Oslo",
         "city = 'Oslo'",
         "city = 'Ghent'",
         "200",
         {{"id", "2001"}, {"name", "Inserted"}, {"email", "ins@example.org"}},
         "id = 2001",
         {{"id", "2001"}}},
        {"order_items",
         {{"order_id", "2"}, {"line_no", "2"}},
         "quantity",
         "9",
         "quantity = 9",
         "order_id = 2 and quantity <> 9",
         "2",
         {{"order_id", "3001"}, {"line_no", "1"}, {"product_id", "1"}, {"unit_price", "5.00"}},
         "order_id = 3001 and line_no = 1 and quantity = 1",
         {{"order_id", "3001"}, {"line_no", "1"}}},
        {"visit_log",
         {{"page", "/checkout"}},
         "page",
         "/paid",
         "page = '/paid'",
         "page = '/home'",
         "2",
         {{"visited_at", "2024-04-01 09:00:00"}, {"page", "/inserted"}},
         "page = '/inserted' and customer_id is null",
         {{"page", "/inserted"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        tabletest::copySampleTables({c.table});
        // The row count before any edit; a change must keep it, an insert raises it by one and the
        // delete restores it.
        const QString count = scalar("select count(*) from " + qualified(c.table));
        // A shared fragment such as " from <db>.<table> where ", to which each check appends its
        // own condition.
        const QString where = " from " + qualified(c.table) + " where ";
        TfrmTable* window = openForEditing(c.table);
        ASSERT_NE(window, nullptr);
        // The tree node is kept so that its text can be checked against the new row count after
        // the insert and the delete.
        tree::TreeNode* node = window->TreeNode;

        // A changed cell.
        const int row = tabletest::rowWhere(*window->model(), c.editRow);
        ASSERT_GE(row, 0);
        ASSERT_TRUE(editAndLeave(window, row, {{c.field, c.value}}));
        EXPECT_EQ(scalar("select count(*)" + where + c.changedRows), "1");
        EXPECT_EQ(scalar("select count(*)" + where + c.otherRows), c.otherCount);
        EXPECT_EQ(scalar("select count(*) from " + qualified(c.table)), count);
        // The grid shows the new value after its reload, not only the server.
        EXPECT_GE(tabletest::rowWhere(*window->model(), {{c.field, c.value}}), 0);

        // A new row: it starts in its first cell; untouched cells take their defaults.
        window->navigator()->action(RecordNavigator::Insert)->trigger();
        // Insert appends the new row at the end, so its index is the last one.
        const int added = window->model()->rowCount() - 1;
        EXPECT_EQ(window->grid()->currentIndex(), window->model()->index(added, 0));
        for (const auto& [field, value] : c.inserted)
            ASSERT_TRUE(window->model()->setData(cell(window, added, field), value));
        press(window, RecordNavigator::Post);
        EXPECT_EQ(scalar("select count(*)" + where + c.insertedRows), "1");
        // With the 1000 customers rows, the node must read as TableNodeText for 1001 and the
        // status text "1001".
        EXPECT_EQ(node->text(), tables::TableNodeText(c.table, count.toInt() + 1));
        EXPECT_EQ(window->statusText(), QString::number(count.toInt() + 1));

        // Deleting it.
        const int inserted = tabletest::rowWhere(*window->model(), c.insertedRow);
        ASSERT_GE(inserted, 0);
        window->grid()->setCurrentIndex(window->model()->index(inserted, 0));
        // The answer is queued before Delete, because Delete asks first.
        prompter.answerYes();
        press(window, RecordNavigator::Delete);
        EXPECT_EQ(scalar("select count(*)" + where + c.insertedRows), "0");
        EXPECT_EQ(scalar("select count(*) from " + qualified(c.table)), count);
        EXPECT_EQ(node->text(), tables::TableNodeText(c.table, count.toInt()));
        // Exactly one prompt is expected over the whole case: the delete question.
        EXPECT_EQ(prompter.prompts(), (std::vector<Prompt>{{Kind::YesNo, "Delete record?"}}));
        prompter.clear();
        // Each case closes its window and opens a new one for the next table.
        window->subWindow()->close();
    }
}

TEST_F(TableEdits, TypingEnterEscapeAndLeavingTheRow)
{
    tabletest::copySampleTables({"customers"});
    TfrmTable* window = openForEditing("customers");
    ASSERT_NE(window, nullptr);
    tables::TableGrid* grid = window->grid();
    grid::ResultModel* model = window->model();
    const int row = tabletest::rowWhere(*model, {{"id", "5"}});
    const QModelIndex name = cell(window, row, "name");
    // F2 opens the cell's line editor; an ASSERT failing inside this lambda only returns from the
    // lambda, not from the test.
    const auto type = [&](const QString& text) {
        grid->setCurrentIndex(name);
        QTest::keyClick(grid, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(name));
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor is closed once the key has been handled.
        QCoreApplication::processEvents();
    };

    // Enter puts the text into the row and moves to the next cell.
    type("Typed");
    EXPECT_EQ(grid->indexWidget(name), nullptr);
    EXPECT_EQ(grid->currentIndex(), cell(window, row, "email"));
    // Enter only stores the text in the pending row; nothing is written while the row stays
    // current.
    EXPECT_TRUE(model->isPending(row));
    EXPECT_EQ(model->cellText(row, name.column()), "Typed");
    // Escape drops the row's edit.
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_FALSE(model->isPending(row));
    // The row is back to its sample value, so Escape threw the edit away rather than writing it.
    EXPECT_EQ(model->cellText(row, name.column()), "Filipe Silva 5");

    // Leaving the row with the arrow key writes it.
    type("Typed");
    QSignalSpy reloaded(window, &TfrmTable::reloaded);
    // Down leaves the row, which writes it; the cursor keeps the column it moved to after Enter,
    // so it lands on email in the next row.
    QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_TRUE(tabletest::waitFor([&] { return reloaded.count() > 0; }));
    EXPECT_EQ(scalar("select name from " + qualified("customers") + " where id = 5"), "Typed");
    EXPECT_EQ(grid->currentIndex(), cell(window, row + 1, "email"));
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(TableEdits, OneOfTwoIdenticalRowsChangesAlone)
{
    tabletest::copySampleTables({"visit_log"});
    TfrmTable* window = openForEditing("visit_log");
    ASSERT_NE(window, nullptr);
    const QString table = qualified("visit_log");
    // visit_log has no key, so the twin rows with the same visited_at and page can only be told
    // apart by the window itself.
    const Cells twin = {{"visited_at", "2024-03-01 10:00:00"}, {"page", "/home"}};

    ASSERT_TRUE(editAndLeave(window, tabletest::rowWhere(*window->model(), twin), {{"page", "/start"}}));
    // Only one of the two "/home" rows changed, so the write touched a single row.
    EXPECT_EQ(scalar("select count(*) from " + table + " where page = '/home'"), "1");
    EXPECT_EQ(scalar("select count(*) from " + table + " where page = '/start'"), "1");

    ASSERT_TRUE(editAndLeave(window, tabletest::rowWhere(*window->model(), {{"page", "/start"}}),
                             {{"page", "/home"}}));
    window->grid()->setCurrentIndex(window->model()->index(tabletest::rowWhere(*window->model(), twin), 0));
    prompter.answerYes();
    press(window, RecordNavigator::Delete);
    EXPECT_EQ(scalar("select count(*) from " + table + " where page = '/home'"), "1");
    // Of the table's 4 rows, one twin is deleted, leaving 3, with one "/home" row still there.
    EXPECT_EQ(scalar("select count(*) from " + table), "3");
    EXPECT_EQ(prompter.prompts(), (std::vector<Prompt>{{Kind::YesNo, "Delete record?"}}));
}

TEST_F(TableEdits, NullAndEmptyTextStayApart)
{
    tabletest::copySampleTables({"customers"});
    TfrmTable* window = openForEditing("customers");
    ASSERT_NE(window, nullptr);
    const struct
    {
        QString id;
        QString field;
        // An empty QString is '' and stays apart from NULL.
        QVariant value; // invalid: NULL
        QString isNull; // on the server afterwards
    } cases[] = {
        {"7", "phone", QString(""), "0"}, // NULL to ''
        {"1", "phone", QVariant(), "1"},  // a number to NULL
        {"11", "notes", QVariant(), "1"}, // '' to NULL
        {"13", "notes", QString(""), "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.id + " " + c.field).toStdString());
        const int row = tabletest::rowWhere(*window->model(), {{"id", c.id}});
        ASSERT_TRUE(editAndLeave(window, row, {{c.field, c.value}}));
        EXPECT_EQ(
            scalar("select " + c.field + " is null from " + qualified("customers") + " where id = " + c.id),
            c.isNull);
        // For the '' cases a zero length shows the value is an empty string and not something else
        // that is not NULL.
        if (c.isNull == "0") {
            EXPECT_EQ(scalar("select length(" + c.field + ") from " + qualified("customers") +
                             " where id = " + c.id),
                      "0");
        }
        // The row is looked up again because the window reloads after each write.
        const int shown = tabletest::rowWhere(*window->model(), {{"id", c.id}});
        EXPECT_EQ(window->model()->isNull(shown, window->model()->result().fieldIndex(c.field)),
                  c.isNull == "1");
    }
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(TableEdits, ARejectedWriteKeepsTheEdit)
{
    tabletest::copySampleTables({"customers"});
    TfrmTable* window = openForEditing("customers");
    ASSERT_NE(window, nullptr);
    grid::ResultModel* model = window->model();
    const int row = tabletest::rowWhere(*model, {{"id", "3"}});
    const Prompt duplicate{Kind::Error,
                           "Duplicate entry 'customer4@example.org' for key 'uq_customers_email'"};

    // Leaving the row: the server's message, and the grid keeps the row and the edit.
    EXPECT_FALSE(editAndLeave(window, row, {{"email", "customer4@example.org"}}));
    EXPECT_EQ(prompter.prompts(), std::vector<Prompt>{duplicate});
    EXPECT_TRUE(model->isPending(row));
    EXPECT_EQ(model->cellText(row, model->result().fieldIndex("email")), "customer4@example.org");
    // The server still holds the old email, so nothing was written.
    EXPECT_EQ(scalar("select email from " + qualified("customers") + " where id = 3"),
              "customer3@example.org");

    // Post, Reload and closing the window say the same and keep it too.
    window->grid()->setCurrentIndex(cell(window, row, "email"));
    window->navigator()->action(RecordNavigator::Post)->trigger();
    window->acReload->trigger();
    // Close returns false: the window stays open while an unwritable edit is pending.
    EXPECT_FALSE(window->subWindow()->close());
    // Four identical errors: one each for leaving the row, Post, Reload and the refused close.
    EXPECT_EQ(prompter.prompts(), std::vector<Prompt>(4, duplicate));
    EXPECT_TRUE(model->isPending(row));
    EXPECT_EQ(model->cellText(row, model->result().fieldIndex("email")), "customer4@example.org");

    // Cancel drops it.
    window->navigator()->action(RecordNavigator::Cancel)->trigger();
    EXPECT_FALSE(model->isPending(row));
    EXPECT_EQ(model->cellText(row, model->result().fieldIndex("email")), "customer3@example.org");
    // With the edit cancelled nothing is pending, so the window now closes.
    EXPECT_TRUE(window->subWindow()->close());
}

// The navigator's Delete asks first, naming how many rows go; No sends nothing.
TEST_F(TableEdits, DeleteAsksFirst)
{
    tabletest::copySampleTables({"customers"});
    TfrmTable* window = openForEditing("customers");
    ASSERT_NE(window, nullptr);
    const QString count = "select count(*) from " + qualified("customers");
    // The cases run in order on one window, so row counts carry over: 1000, 1000, then 997 after
    // three go, then 996.
    const struct
    {
        int rows; // selected, from the first; 0: Ctrl+A
        bool yes;
        const char* question;
        const char* left;
    } cases[] = {
        {1, false, "Delete record?", "1000"},
        {0, false, "Delete 1000 records?", "1000"},
        {3, true, "Delete 3 records?", "997"},
        {1, true, "Delete record?", "996"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        prompter.clear();
        tables::TableGrid* grid = window->grid();
        grid->setCurrentIndex(window->model()->index(0, 0));
        // Ctrl+A reaches the grid only with focus, and it selects all rows, hence the question
        // about 1000 records.
        if (c.rows == 0) {
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
        } else {
            // Whole rows 0 to rows-1 are selected, replacing any earlier selection.
            grid->selectionModel()->select(
                QItemSelection(window->model()->index(0, 0), window->model()->index(c.rows - 1, 0)),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        c.yes ? prompter.answerYes() : prompter.answerNo();
        QSignalSpy reloaded(window, &TfrmTable::reloaded);
        window->navigator()->action(RecordNavigator::Delete)->trigger();
        // The reload is awaited only after Yes; after No nothing is sent and no reload comes.
        if (c.yes) {
            EXPECT_TRUE(tabletest::waitFor([&] { return reloaded.count() > 0; }, 3000));
        }
        EXPECT_EQ(prompter.prompts(), (std::vector<Prompt>{{Kind::YesNo, c.question}}));
        EXPECT_EQ(scalar(count), c.left);
        // The grid keeps the same row count as the server after each case.
        EXPECT_EQ(window->model()->rowCount(), QString(c.left).toInt());
    }
}

// A row added and never typed into is dropped, not inserted: on leaving it,
// Post, Reload and closing the window; nothing is sent and nothing is said.
TEST_F(TableEdits, ABlankNewRowIsDroppedNotInserted)
{
    tabletest::copySampleTables({"visit_log"});
    const QString count = "select count(*) from " + qualified("visit_log");
    const QString before = scalar(count);
    const struct
    {
        const char* how;
        std::function<void(TfrmTable*)> leave;
    } cases[] = {
        {"leaving the row", [](TfrmTable* w) { w->grid()->setCurrentIndex(w->model()->index(0, 0)); }},
        {"Post", [](TfrmTable* w) { w->navigator()->action(RecordNavigator::Post)->trigger(); }},
        {"Reload", [](TfrmTable* w) { w->acReload->trigger(); }},
        {"closing", [](TfrmTable* w) { EXPECT_TRUE(w->subWindow()->close()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        TfrmTable* window = openForEditing("visit_log");
        ASSERT_NE(window, nullptr);
        // The connection is taken before the window may be closed, for reading its general log
        // afterwards.
        db::Connection* connection = window->ZMySqlQuery.connection();
        const int rows = window->model()->rowCount();
        window->navigator()->action(RecordNavigator::Insert)->trigger();
        window->grid()->finishEditing(false);
        EXPECT_EQ(window->model()->rowCount(), rows + 1);
        // The QPointer turns null if the window is deleted, which the closing case can cause.
        const QPointer<TfrmTable> alive(window);
        c.leave(window);
        QCoreApplication::processEvents();
        // Only the cases that leave the window open still check its model and then close it.
        if (alive && window->isVisible()) {
            EXPECT_EQ(window->model()->rowCount(), rows);
            EXPECT_FALSE(window->model()->hasPendingEdits());
            EXPECT_TRUE(window->subWindow()->close());
        }
        // Runs pending deletions so the closed window's teardown has finished before the log is
        // read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList inserts;
        // Only statements from this window's own connection thread are searched for an INSERT.
        for (const QString& statement : test::generalLog(connection->threadId())) {
            if (statement.startsWith("INSERT", Qt::CaseInsensitive))
                inserts << statement;
        }
        EXPECT_EQ(inserts, QStringList());
        EXPECT_EQ(scalar(count), before);
        EXPECT_TRUE(prompter.prompts().empty());
    }
}

} // namespace
