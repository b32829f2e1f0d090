// Grid edits written through a real row writer, against the sandbox server.
#include "db/connection.h"
#include "db/row_writer.h"
#include "grid/grid_view.h"
#include "grid/result_model.h"
#include "grid_fixtures.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

using grid::ResultModel;

namespace {

class GridWritesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        c = test::connectSandbox();
        c->execute(QStringLiteral("drop database if exists grid_writes_test"));
        c->execute(QStringLiteral("create database grid_writes_test character set utf8mb4"));
        c->execute(QStringLiteral("use grid_writes_test"));
        exec({"create table t (id int auto_increment primary key, name varchar(20) not null,"
              " note varchar(20), data blob)",
              "insert into t values (1, 'Ann', 'x', null), (2, 'Bob', null, null), (3, 'Cy', 'z', null)"});
        load();
    }
    void TearDown() override { c->executeQuiet(QStringLiteral("drop database if exists grid_writes_test")); }

    void exec(std::initializer_list<const char*> statements)
    {
        for (const char* sql : statements)
            c->execute(QString::fromUtf8(sql));
    }

    // Reads the table into the model, editable, with a writer for it.
    void load(const QString& table = QStringLiteral("t"))
    {
        db::ResultSet r = c->select(QStringLiteral("select * from ") + table);
        auto writer = std::make_unique<db::RowWriter>(*c, r.sourceDatabase(), r.sourceTable(), r.fields(),
                                                      r.primaryKeyColumns());
        model.setResult(std::move(r));
        model.setKeyField(QStringLiteral("id"));
        model.setRowWriter(std::move(writer));
        model.setEditable(true);
    }

    // The table as the server holds it: one "id|name|note|hex(data)" per row.
    QStringList table()
    {
        const db::ResultSet r =
            c->select(QStringLiteral("select id, name, note, hex(data) from t order by id"));
        QStringList rows;
        for (qsizetype row = 0; row < r.rowCount(); ++row) {
            QStringList cells;
            for (int col = 0; col < r.fieldCount(); ++col)
                cells << (r.isNull(row, col) ? QStringLiteral("NULL") : r.text(row, col));
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    bool set(int row, int column, const QVariant& value)
    {
        return model.setData(model.index(row, column), value);
    }

    std::unique_ptr<db::Connection> c;
    ResultModel model;
};

TEST_F(GridWritesTest, ChangesInsertsAndDeletesReachTheTable)
{
    // A change: '' and NULL go in as themselves, bytes exactly.
    set(0, 1, QStringLiteral("Anna"));
    set(0, 2, QString(""));
    set(0, 3, QByteArray("\x00\xff", 2));
    model.setNull(1, 2); // already NULL: no change
    EXPECT_EQ(model.pendingRows(), (std::vector<int>{0}));
    ASSERT_TRUE(model.submitRow(0)) << model.lastError().toStdString();
    EXPECT_FALSE(model.isPending(0));
    EXPECT_TRUE(model.submitRow(1)); // nothing to write

    // A second change finds the row by what was written last.
    set(0, 0, QStringLiteral("10"));
    ASSERT_TRUE(model.submitRow(0)) << model.lastError().toStdString();
    set(0, 2, QVariant());
    ASSERT_TRUE(model.submitRow(0)) << model.lastError().toStdString();

    // An insert: untouched columns take their defaults (the id its number).
    const int added = model.insertRow();
    set(added, 1, QStringLiteral("Dee"));
    ASSERT_TRUE(model.submitAll()) << model.lastError().toStdString();
    EXPECT_FALSE(model.hasPendingEdits());
    // Its id comes from the server, so the grid finds the row again only
    // after a reload: a change before that is refused and stays pending.
    set(added, 2, QStringLiteral("later"));
    EXPECT_FALSE(model.submitRow(added));
    model.revertRow(added);
    EXPECT_EQ(model.cellText(added, 1), "Dee");

    // Deletes of stored rows go to the server; rows after them move up.
    ASSERT_TRUE(model.deleteRows({1, 2})) << model.lastError().toStdString();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.totalRowCount(), 2);
    EXPECT_EQ(table(), (QStringList{"10|Anna|NULL|00FF", "11|Dee|NULL|NULL"}));
}

TEST_F(GridWritesTest, RejectedWritesKeepTheEditAndTheServersWord)
{
    test::ScriptedPrompter prompter;
    struct Case
    {
        const char* what;
        std::function<int(ResultModel&)> edit; // returns the row it edited
        const char* message;                   // part of the server's word
    } cases[] = {
        {"NOT NULL column set to NULL",
         [](ResultModel& m) {
             m.setNull(0, 1);
             return 0;
         },
         "cannot be null"},
        {"duplicate key",
         [](ResultModel& m) {
             m.setData(m.index(1, 0), QStringLiteral("3"));
             return 1;
         },
         "Duplicate entry"},
        {"new row with NULL given for a NOT NULL column",
         [](ResultModel& m) {
             const int row = m.insertRow();
             m.setNull(row, 1);
             return row;
         },
         "cannot be null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load();
        const int row = c.edit(model);
        const db::RowValues edited = model.rowValues(row);
        EXPECT_FALSE(model.submitRow(row));
        EXPECT_TRUE(model.lastError().contains(QString::fromLatin1(c.message), Qt::CaseInsensitive))
            << model.lastError().toStdString();
        EXPECT_TRUE(model.isPending(row));
        EXPECT_EQ(model.rowValues(row), edited);
        EXPECT_FALSE(model.submitAll());
    }
    EXPECT_EQ(table(), (QStringList{"1|Ann|x|NULL", "2|Bob|NULL|NULL", "3|Cy|z|NULL"}));

    // A row someone else deleted can't be deleted or changed; it stays in the grid.
    load();
    exec({"delete from t where id = 2"});
    EXPECT_FALSE(model.deleteRows({0, 1, 2}));
    EXPECT_FALSE(model.lastError().isEmpty());
    EXPECT_EQ(model.rowCount(), 2); // row 1 went, the failed one stays, the rest wasn't tried
    EXPECT_EQ(model.cellText(0, 1), "Bob");
    EXPECT_EQ(table(), (QStringList{"3|Cy|z|NULL"}));
    EXPECT_TRUE(prompter.messages().isEmpty()); // the model says nothing itself
}

TEST_F(GridWritesTest, LeavingTheRowInTheGridWritesIt)
{
    test::ScriptedPrompter prompter;
    grid::GridView view;
    view.setModel(&model);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setCurrentIndex(model.index(1, 2));
    set(1, 2, QStringLiteral("noted"));
    EXPECT_EQ(table().at(1), "2|Bob|NULL|NULL"); // not before leaving the row
    view.setCurrentIndex(model.index(2, 2));
    EXPECT_EQ(table().at(1), "2|Bob|noted|NULL");

    set(2, 1, QVariant()); // rejected: NOT NULL
    view.setCurrentIndex(model.index(0, 1));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().front().contains("cannot be null", Qt::CaseInsensitive));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.currentIndex().row(), 2);
    EXPECT_TRUE(model.isPending(2));
}

// A BIT cell shows a number and is typed as one; the column gets that number.
TEST_F(GridWritesTest, BitCellsAreTypedAndWrittenAsNumbers)
{
    exec({"create table bits (id int primary key, b8 bit(8), b1 bit(1) not null default 0)",
          "insert into bits values (1, 0, 0)"});
    const struct
    {
        const char* column;
        const char* typed;
        const char* stored; // the column's number afterwards; nullptr: refused
    } cases[] = {
        {"b8", "5", "5"},       {"b8", "255", "255"},   {"b8", "b'101'", "5"}, {"b8", "0x1f", "31"},
        {"b1", "1", "1"},       {"b1", "0", "0"},       {"b8", " 7 ", "7"},    {"b1", "2", nullptr},
        {"b8", "256", nullptr}, {"b8", "abc", nullptr}, {"b8", "-1", nullptr}, {"b8", "", nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.column) + " <- '" + k.typed + "'");
        load(QStringLiteral("bits"));
        const int column = model.result().fieldIndex(QString::fromLatin1(k.column));
        const QString before =
            c->select(QStringLiteral("select %1 + 0 from bits").arg(QString::fromLatin1(k.column)))
                .text(0, 0);
        const bool taken = set(0, column, QString::fromUtf8(k.typed));
        EXPECT_EQ(taken, k.stored != nullptr);
        if (taken) {
            EXPECT_EQ(model.cellText(0, column), QString::fromLatin1(k.stored)); // shown as typed
            ASSERT_TRUE(model.submitRow(0)) << model.lastError().toStdString();
        } else {
            EXPECT_TRUE(model.lastError().contains(QStringLiteral("BIT"))) << model.lastError().toStdString();
            EXPECT_FALSE(model.isPending(0));
        }
        const QString after =
            c->select(QStringLiteral("select %1 + 0 from bits").arg(QString::fromLatin1(k.column)))
                .text(0, 0);
        EXPECT_EQ(after, k.stored ? QString::fromLatin1(k.stored) : before);
    }

    // A row found by its BIT value: without a key, the update hits that row.
    exec({"create table keyless_bits (b8 bit(8), note varchar(5))",
          "insert into keyless_bits values (5, 'a'), (6, 'b')"});
    load(QStringLiteral("keyless_bits"));
    ASSERT_TRUE(set(1, 1, QStringLiteral("hit")));
    ASSERT_TRUE(model.submitRow(1)) << model.lastError().toStdString();
    EXPECT_EQ(c->select(QStringLiteral("select b8 + 0 from keyless_bits where note = 'hit'")).text(0, 0),
              "6");
}

// A long text goes through the inline editor whole: nothing is cut off.
TEST_F(GridWritesTest, LongTextIsEditedWhole)
{
    test::ScriptedPrompter prompter;
    exec({"create table long_text (id int primary key, body mediumtext)",
          "insert into long_text values (1, concat(repeat('a', 39999), 'z')), (2, 'short')"});
    load(QStringLiteral("long_text"));
    grid::GridView view;
    view.setModel(&model);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setFocus();

    const QModelIndex body = model.index(0, 1);
    view.setCurrentIndex(body);
    QTest::keyClick(&view, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text().size(), 40000);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, "!");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.cellValue(0, 1)->size(), 40001);

    view.setCurrentIndex(model.index(1, 1)); // leaving the row writes it
    EXPECT_EQ(c->select(QStringLiteral("select length(body) from long_text where id = 1")).text(0, 0),
              "40001");
    EXPECT_EQ(c->select(QStringLiteral("select right(body, 3) from long_text where id = 1")).text(0, 0),
              "az!");
    EXPECT_TRUE(prompter.prompts().empty());
}

// "Set to NULL" (Ctrl+0) makes the current cell NULL, also over what was
// being typed into it, and leaving the row writes NULL; a read-only grid
// offers nothing.
TEST_F(GridWritesTest, SetToNullIsOfferedWhileEditingAndWritten)
{
    test::ScriptedPrompter prompter;
    grid::GridView view;
    view.setModel(&model);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.activateWindow();
    view.setFocus();
    QAction* setNull = view.setNullAction();
    ASSERT_NE(setNull, nullptr);
    EXPECT_EQ(setNull->text(), "Set to NULL");
    EXPECT_EQ(setNull->shortcut(), QKeySequence(QStringLiteral("Ctrl+0")));

    // By the key, on row 1's note ('x').
    view.setCurrentIndex(model.index(0, 2));
    QTest::keyClick(&view, Qt::Key_0, Qt::ControlModifier);
    EXPECT_TRUE(model.isNull(0, 2));
    // Over an open editor: the typed text goes, the cell is NULL.
    view.setCurrentIndex(model.index(0, 1));
    QTest::keyClick(&view, Qt::Key_F2);
    QTest::keyClicks(QApplication::focusWidget(), "typed");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(view.indexWidget(model.index(0, 1)), nullptr); // the editor is closed
    EXPECT_TRUE(model.isNull(0, 1));
    view.setCurrentIndex(model.index(2, 2)); // name is NOT NULL: refused
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().front().contains("cannot be null", Qt::CaseInsensitive));
    QCoreApplication::processEvents();
    view.setCurrentIndex(model.index(0, 1));
    model.revertRow(0);

    // By the command, on row 3's note ('z'); leaving the row writes it.
    view.setCurrentIndex(model.index(2, 2));
    setNull->trigger();
    view.setCurrentIndex(model.index(0, 2));
    EXPECT_EQ(table(), (QStringList{"1|Ann|x|NULL", "2|Bob|NULL|NULL", "3|Cy|NULL|NULL"}));

    // Read-only: neither the key nor the command does anything.
    model.setEditable(false);
    EXPECT_FALSE(setNull->isEnabled());
    view.setCurrentIndex(model.index(0, 2));
    QTest::keyClick(&view, Qt::Key_0, Qt::ControlModifier);
    EXPECT_FALSE(view.setCurrentToNull());
    EXPECT_FALSE(model.isNull(0, 2));
}

} // namespace
