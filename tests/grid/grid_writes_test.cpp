// Grid edits written through a real row writer, against the sandbox server.
#include "db/connection.h"
#include "db/row_writer.h"
#include "grid/grid_view.h"
#include "grid/result_model.h"
#include "grid_fixtures.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"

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
    void load()
    {
        db::ResultSet r = c->select(QStringLiteral("select * from t"));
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

} // namespace
