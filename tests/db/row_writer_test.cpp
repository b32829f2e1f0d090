// Writing grid edits back, against the sandbox server.
#include "db/row_writer.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using db::DbError;
using db::RowValues;
using db::RowWriter;

namespace {

using Cell = std::optional<QByteArray>;
// An empty optional stands for an SQL NULL cell, while an engaged optional holding an empty
// QByteArray is an empty string; every test below relies on the two staying distinct.
const Cell Null = std::nullopt;

// The writer's DbError is expected to carry this exact text, with code 0, when an update or delete
// finds no row to change. It is compared verbatim, so a change of wording in the writer must be
// made here too.
const QString RowGone =
    QStringLiteral("The row was changed or deleted by another user; nothing was written.");

// Wraps a C string as a non-null cell; v("") gives an engaged, empty value, not Null.
Cell v(const char* text)
{
    return QByteArray(text);
}

// Reads one row of a result column by column. A NULL cell becomes Null and any other cell becomes
// its raw bytes, so binary values and empty strings come through as the server sent them.
RowValues valuesOf(const db::ResultSet& r, qsizetype row)
{
    RowValues out;
    for (int c = 0; c < r.fieldCount(); ++c)
        out.push_back(r.isNull(row, c) ? Null : Cell(r.bytes(row, c)));
    return out;
}

// Takes the row by value and overwrites only the listed columns, leaving the caller's row
// untouched. For example, applying {{1, "Bo"}} to {1, Ann, x, 5} gives {1, Bo, x, 5}. Each column
// index must be below values.size(), since nothing checks it.
RowValues with(RowValues values, const std::vector<std::pair<int, Cell>>& changes)
{
    for (const auto& [column, value] : changes)
        values[size_t(column)] = value;
    return values;
}

// Returns the DbError the action throws, or nullopt if the action returns normally. Any other
// exception type is not caught and propagates to the test.
std::optional<DbError> errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const DbError& e) {
        return e;
    }
    return std::nullopt;
}

// Gives each test its own connection and a freshly created, empty database, so tables and rows
// never leak from one test into the next.
class RowWriterTest : public ::testing::Test
{
protected:
    // The expected statements qualify each table with this database name, so it must match the
    // name created in SetUp.
    static constexpr const char* Db = "rw_writer_test";

    // Drops any leftover database first, so a run that stopped early leaves nothing behind. The
    // database is then made the default, so unqualified table names in exec, read and dump resolve
    // inside it.
    void SetUp() override
    {
        c = test::connectSandbox();
        c->execute(QStringLiteral("drop database if exists rw_writer_test"));
        c->execute(QStringLiteral("create database rw_writer_test character set utf8mb4"));
        c->execute(QStringLiteral("use rw_writer_test"));
    }
    void TearDown() override { c->executeQuiet(QStringLiteral("drop database if exists rw_writer_test")); }

    // Runs the statements in the given order, so later ones can use tables made by earlier ones.
    void exec(std::initializer_list<const char*> statements)
    {
        for (const char* sql : statements)
            c->execute(QString::fromUtf8(sql));
    }

    // The fields and key columns of this result are what writerFor hands to the writer.
    db::ResultSet read(const QString& sql) { return c->select(sql); }

    // A writer for the rows `r` holds, keyed as the server reports.
    RowWriter writerFor(const db::ResultSet& r, const QString& table)
    {
        // Passes the result's own field descriptions and reported key columns, the same metadata a
        // grid would have. Tests that need a different key call the constructor directly.
        return RowWriter(*c, QString::fromLatin1(Db), table, r.fields(), r.primaryKeyColumns());
    }

    // Every row of `sql`, cells joined by '|', NULL as "NULL".
    QStringList dump(const QString& sql)
    {
        // Renders NULL as the word NULL and an empty cell as nothing between the bars. For
        // example, a row (3, '', NULL, NULL) dumps as "3||NULL|NULL".
        const db::ResultSet r = c->select(sql);
        QStringList rows;
        for (qsizetype row = 0; row < r.rowCount(); ++row) {
            QStringList cells;
            for (int col = 0; col < r.fieldCount(); ++col)
                cells << (r.isNull(row, col) ? QStringLiteral("NULL") : r.text(row, col));
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    // Returns the newest general-log entry for this connection's thread, which shows the exact
    // statement text that went out. Comparing entry counts before and after a call shows whether
    // anything was sent at all.
    QString lastLogged() { return test::generalLog(c->threadId()).last(); }

    // Replaced in every SetUp; TearDown uses it to drop the database.
    std::unique_ptr<db::Connection> c;
};

// The cases run in order on one table, and each starts from the state the previous case left. The
// third case changes the key itself, so the row must still be addressed by its old id 2.
TEST_F(RowWriterTest, UpdateSetsOnlyChangedColumnsAndFindsTheRowByItsOldKey)
{
    exec({"create table t (id int primary key, name varchar(20) not null, note varchar(20), n int)",
          "insert into t values (1, 'Ann', 'x', 5), (2, 'Bob', null, 6)"});
    // Each case lists its edits, the statement expected both from updateStatement and in the log,
    // and the table afterwards.
    struct Case
    {
        std::vector<std::pair<int, Cell>> changes; // on the row shown second
        const char* statement;
        QStringList table;
    } cases[] = {
        {{{1, v("Bo")}},
         "UPDATE `rw_writer_test`.`t` SET `name` = 'Bo' WHERE `id` = '2'",
         {"1|Ann|x|5", "2|Bo|NULL|6"}},
        {{{2, v("n")}, {3, Null}},
         "UPDATE `rw_writer_test`.`t` SET `note` = 'n', `n` = NULL WHERE `id` = '2'",
         {"1|Ann|x|5", "2|Bo|n|NULL"}},
        {{{0, v("3")}},
         "UPDATE `rw_writer_test`.`t` SET `id` = '3' WHERE `id` = '2'",
         {"1|Ann|x|5", "3|Bo|n|NULL"}},
    };
    for (const Case& k : cases) {
        // Re-reading on every pass keeps the before values equal to the stored row. A result read
        // only once would be stale after the first update, and its old values would no longer
        // match.
        const db::ResultSet r = read(QStringLiteral("select * from t order by id"));
        RowWriter w = writerFor(r, QStringLiteral("t"));
        // In id order, row index 1 is id 2, the row that all cases edit.
        const RowValues before = valuesOf(r, 1);
        const RowValues after = with(before, k.changes);
        // Only the changed columns appear after SET, and every value, numbers included, is written
        // as a quoted literal, as in `id` = '2'.
        EXPECT_EQ(w.updateStatement(before, after), QString::fromUtf8(k.statement));
        w.update(before, after);
        // The logged text equals the built text, so update sends exactly what updateStatement
        // returns.
        EXPECT_EQ(lastLogged(), QString::fromUtf8(k.statement));
        EXPECT_EQ(dump(QStringLiteral("select * from t order by id")), k.table) << k.statement;
    }

    // Nothing changed: nothing is sent.
    const db::ResultSet r = read(QStringLiteral("select * from t order by id"));
    RowWriter w = writerFor(r, QStringLiteral("t"));
    // When before and after are identical, the built statement is empty.
    EXPECT_TRUE(w.updateStatement(valuesOf(r, 0), valuesOf(r, 0)).isEmpty());
    // Equal log counts before and after the call prove that no statement reached the server.
    const qsizetype logged = test::generalLog(c->threadId()).size();
    w.update(valuesOf(r, 0), valuesOf(r, 0));
    EXPECT_EQ(test::generalLog(c->threadId()).size(), logged);
}

TEST_F(RowWriterTest, CompositeKeyUpdateInsertDelete)
{
    exec({"create table ck (a int, b varchar(10), v varchar(10), primary key (a, b))",
          "insert into ck values (1, 'x', 'one'), (1, 'y', 'two'), (2, 'x', 'three')"});
    const QString all = QStringLiteral("select * from ck order by a, b");
    const db::ResultSet r = read(all);
    // Key columns come back in table order, and the WHERE clauses below join them with AND in that
    // order.
    ASSERT_EQ(r.primaryKeyColumns(), QStringList({"a", "b"}));
    RowWriter w = writerFor(r, QStringLiteral("ck"));

    // In (a, b) order, row index 1 is (1, 'y', 'two').
    const RowValues oneY = valuesOf(r, 1);
    EXPECT_EQ(w.updateStatement(oneY, with(oneY, {{1, v("z")}, {2, v("deux")}})),
              QStringLiteral(
                  "UPDATE `rw_writer_test`.`ck` SET `b` = 'z', `v` = 'deux' WHERE `a` = '1' AND `b` = 'y'"));
    // Part of the key (b) changes, so the WHERE clause must use the old b = 'y' to find the row.
    w.update(oneY, with(oneY, {{1, v("z")}, {2, v("deux")}}));
    EXPECT_EQ(dump(all), QStringList({"1|x|one", "1|z|deux", "2|x|three"}));

    // r is still the first read. Its row index 2, (2, 'x', 'three'), was untouched by the update,
    // so its old values still locate it.
    EXPECT_EQ(w.deleteStatement(valuesOf(r, 2)),
              QStringLiteral("DELETE FROM `rw_writer_test`.`ck` WHERE `a` = '2' AND `b` = 'x'"));
    w.remove(valuesOf(r, 2));
    EXPECT_EQ(dump(all), QStringList({"1|x|one", "1|z|deux"}));

    // Supplying values for every column puts the deleted row back with a new v.
    w.insert({v("2"), v("x"), v("back")});
    EXPECT_EQ(dump(all), QStringList({"1|x|one", "1|z|deux", "2|x|back"}));
}

TEST_F(RowWriterTest, InsertSendsOnlyTheGivenColumnsSoDefaultsApply)
{
    // The table has an auto-increment id and defaults on name and note, so any column left out of
    // an INSERT takes its default.
    exec({"create table ins (id int auto_increment primary key, name varchar(10) not null default 'anon', "
          "note varchar(10) default 'n/a', made int)"});
    const QString all = QStringLiteral("select * from ins order by id");
    RowWriter w = writerFor(read(all), QStringLiteral("ins"));
    struct Case
    {
        RowValues values;
        // An optional mask of the columns the user set. Without a mask, the cases show that only
        // non-null cells are sent, so Null cells fall back to their defaults.
        std::optional<std::vector<bool>> given;
        const char* statement;
        const char* row;
    } cases[] = {
        {{Null, Null, Null, v("5")},
         {},
         "INSERT INTO `rw_writer_test`.`ins` (`made`) VALUES ('5')",
         "1|anon|n/a|5"},
        {{Null, Null, Null, Null}, {}, "INSERT INTO `rw_writer_test`.`ins` () VALUES ()", "2|anon|n/a|NULL"},
        // A NULL the user set stays NULL instead of the default.
        {{Null, v(""), Null, Null},
         std::vector<bool>{false, true, true, false},
         "INSERT INTO `rw_writer_test`.`ins` (`name`, `note`) VALUES ('', NULL)",
         "3||NULL|NULL"},
        {{v("10"), v("Ten"), Null, Null},
         {},
         "INSERT INTO `rw_writer_test`.`ins` (`id`, `name`) VALUES ('10', 'Ten')",
         "10|Ten|n/a|NULL"},
    };
    // Accumulates the expected rows, since each insert adds one row and dump shows the whole
    // table.
    QStringList expected;
    for (const Case& k : cases) {
        // With a mask, a column marked as given is sent even when it is Null. That is why note
        // becomes NULL rather than 'n/a' in the third case.
        if (k.given) {
            EXPECT_EQ(w.insertStatement(k.values, *k.given), QString::fromUtf8(k.statement));
            w.insert(k.values, *k.given);
        } else {
            EXPECT_EQ(w.insertStatement(k.values), QString::fromUtf8(k.statement));
            w.insert(k.values);
        }
        expected << QString::fromUtf8(k.row);
        EXPECT_EQ(dump(all), expected) << k.statement;
    }
    // The last insert sent id 10 explicitly, and lastInsertId reports that 10; the earlier rows
    // got 1, 2 and 3 from auto-increment.
    EXPECT_EQ(c->lastInsertId(), 10u);
}

TEST_F(RowWriterTest, NullAndEmptyStayApartBothWays)
{
    exec({"create table ne (id int primary key, s varchar(10), b varbinary(10))",
          "insert into ne values (1, null, null), (2, '', '')",
          // No key: the row is found by its values, where NULL and '' must not be confused.
          "create table nk (s varchar(10), b varbinary(10))",
          "insert into nk values (null, null), ('', '')"});
    const db::ResultSet keyed = read(QStringLiteral("select * from ne order by id"));
    RowWriter w = writerFor(keyed, QStringLiteral("ne"));
    // Row 1 holds NULL in s and b, and both are set to empty. The next call turns row 2's empty
    // values into NULL. The dump checks `is null` and length(), so "1|0|0|0|0" means not null and
    // zero length.
    w.update(valuesOf(keyed, 0), with(valuesOf(keyed, 0), {{1, v("")}, {2, v("")}}));
    w.update(valuesOf(keyed, 1), with(valuesOf(keyed, 1), {{1, Null}, {2, Null}}));
    EXPECT_EQ(
        dump(QStringLiteral("select id, s is null, length(s), b is null, length(b) from ne order by id")),
        QStringList({"1|0|0|0|0", "2|1|NULL|1|NULL"}));

    // The keyless table is matched by values, so if NULL and '' were confused, one row would take
    // both edits or the wrong label.
    const db::ResultSet keyless = read(QStringLiteral("select * from nk"));
    RowWriter k = writerFor(keyless, QStringLiteral("nk"));
    for (qsizetype row = 0; row < keyless.rowCount(); ++row) {
        const RowValues before = valuesOf(keyless, row);
        // before[0] is engaged only for the empty string, which picks the label. Each label
        // therefore records which match the writer actually hit.
        k.update(before, {before[0] ? v("was empty") : v("was null"), before[1] ? v("E") : v("N")});
    }
    // Ordering by s puts "was empty" before "was null".
    EXPECT_EQ(dump(QStringLiteral("select s, b from nk order by s")),
              QStringList({"was empty|E", "was null|N"}));
}

TEST_F(RowWriterTest, AwkwardTextAndBinaryBytesRoundTrip)
{
    // Quote, backslash, double quote, multi-byte characters, a tab and a newline all have to
    // survive escaping unchanged.
    const QByteArray text("O'Brien \\ \"q\" Ünïcödé ✓ 😀\ttab\nline");
    const QByteArray text2("back\\slash' 日本");
    // Binary values built from hex; they are compared byte for byte after each round trip.
    const QByteArray bytes = QByteArray::fromHex("00ff275c0022ff00");
    const QByteArray bytes2 = QByteArray::fromHex("ff00ff5c27");
    exec({"create table aw (id int primary key, s varchar(100), b varbinary(20), bl blob)",
          "create table awk (s varchar(100), b varbinary(20), bl blob)"});
    // The same steps run once on a keyed table and once on a keyless one, where the row is found
    // only by its values.
    for (const char* table : {"aw", "awk"}) {
        const QString name = QString::fromLatin1(table);
        const QString all = QStringLiteral("select * from ") + name;
        RowWriter w = writerFor(read(all), name);
        const bool keyed = name == QLatin1String("aw");
        RowValues row = {v("1"), text, bytes, bytes2};
        // The keyless table has no id column, so the first value is dropped to line the row up
        // with its columns.
        if (!keyed)
            row.erase(row.begin());
        w.insert(row);
        db::ResultSet r = read(all);
        ASSERT_EQ(r.rowCount(), 1) << table;
        EXPECT_EQ(valuesOf(r, 0), row) << table;

        // Found again by these values (without a key: byte for byte), then changed.
        const int s = keyed ? 1 : 0;
        const RowValues after = with(row, {{s, text2}, {s + 1, bytes2}, {s + 2, bytes}});
        // The before values are read back from the server, and the check above showed they equal
        // row.
        w.update(valuesOf(r, 0), after);
        r = read(all);
        EXPECT_EQ(valuesOf(r, 0), after) << table;

        // Removing by the after values works, because after the update the stored row holds
        // exactly those values.
        w.remove(after);
        EXPECT_TRUE(read(all).isEmpty()) << table;
    }
}

TEST_F(RowWriterTest, ServerRejectionPassesThroughAndChangesNothing)
{
    exec({"create table rj (id int primary key, name varchar(20) not null)",
          "insert into rj values (1, 'Ann'), (2, 'Bob')"});
    const QString all = QStringLiteral("select * from rj order by id");
    const db::ResultSet r = read(all);
    RowWriter w = writerFor(r, QStringLiteral("rj"));
    // Every case starts from these old values of (1, 'Ann'). That holds because each rejected
    // write must leave the table as it was.
    const RowValues ann = valuesOf(r, 0);
    struct Case
    {
        const char* what;
        std::function<void()> write;
        unsigned code;
        const char* message;
    } cases[] = {
        {"NOT NULL set to NULL",
         [&] {
             w.update(ann, with(ann, {{1, Null}}));
         },
         1048, "Column 'name' cannot be null"},
        {"new row with a taken key",
         [&] {
             // Inserts a new row whose key 2 is already taken.
             w.insert({v("2"), v("Dup")});
         },
         1062, "Duplicate entry '2' for key 'PRIMARY'"},
        {"key changed to a taken one",
         [&] {
             w.update(ann, with(ann, {{0, v("2")}, {1, v("X")}}));
         },
         1062, "Duplicate entry '2' for key 'PRIMARY'"},
        {"an empty value is no number",
         [&] {
             w.update(ann, with(ann, {{0, v("")}}));
         },
         1366, "Incorrect integer value: '' for column `rw_writer_test`.`rj`.`id` at row 1"},
    };
    // For each case, the server's error number and message pass through unchanged, and the dump
    // shows both rows untouched.
    for (const Case& k : cases) {
        const std::optional<DbError> e = errorOf(k.write);
        ASSERT_TRUE(e) << k.what;
        EXPECT_EQ(e->code(), k.code) << k.what;
        EXPECT_EQ(e->message(), QString::fromUtf8(k.message)) << k.what;
        EXPECT_EQ(dump(all), QStringList({"1|Ann", "2|Bob"})) << k.what;
    }
}

TEST_F(RowWriterTest, RowChangedByAnotherUserIsReportedAndNothingWritten)
{
    exec({"create table ot (id int primary key, name varchar(20))",
          "insert into ot values (1, 'Ann'), (2, 'Bob'), (3, 'Cy')", "create table ok (a int, s varchar(20))",
          "insert into ok values (1, 'x'), (2, 'y')"});
    const db::ResultSet keyed = read(QStringLiteral("select * from ot order by id"));
    const db::ResultSet keyless = read(QStringLiteral("select * from ok order by a"));
    RowWriter w = writerFor(keyed, QStringLiteral("ot"));
    RowWriter k = writerFor(keyless, QStringLiteral("ok"));
    // A second connection plays the other user; it runs its statement just before ours in each
    // case.
    auto other = test::connectSandbox(QString::fromLatin1(Db));

    struct Case
    {
        const char* theirs;
        std::function<void()> ours;
        const char* table;
        QStringList after;
    } cases[] = {
        {"delete from ot where id = 1",
         [&] {
             w.update(valuesOf(keyed, 0), with(valuesOf(keyed, 0), {{1, v("Anna")}}));
         },
         "ot",
         {"2|Bob", "3|Cy"}},
        {"update ot set id = 20 where id = 2",
         [&] { w.remove(valuesOf(keyed, 1)); },
         "ot",
         {"3|Cy", "20|Bob"}},
        {"update ok set s = 'z' where a = 2",
         [&] {
             k.update(valuesOf(keyless, 1), with(valuesOf(keyless, 1), {{1, v("mine")}}));
         },
         "ok",
         {"1|x", "2|z"}},
        {"update ok set a = 10 where a = 1", [&] { k.remove(valuesOf(keyless, 0)); }, "ok", {"2|z", "10|x"}},
    };
    // The cases share tables, so each sees the earlier ones' changes. After id 1 is deleted, for
    // example, the second case moves Bob to id 20.
    for (const Case& kase : cases) {
        other->execute(QString::fromUtf8(kase.theirs));
        const std::optional<DbError> e = errorOf(kase.ours);
        ASSERT_TRUE(e) << kase.theirs;
        EXPECT_EQ(e->message(), RowGone) << kase.theirs;
        // Code 0 marks an error raised by the writer itself rather than by the server.
        EXPECT_EQ(e->code(), 0u) << kase.theirs;
        EXPECT_EQ(dump(QStringLiteral("select * from %1 order by 1").arg(QString::fromUtf8(kase.table))),
                  kase.after)
            << kase.theirs;
    }

    // The other user already wrote what we write: the row is found, no value
    // changes (0 affected rows), and that is no error.
    other->execute(QStringLiteral("update ot set name = 'Cyd' where id = 3"));
    // The key still finds id 3, and its name is already Cyd, so the server changes nothing. The
    // test expects no error here, so a found-but-unchanged row must be told apart from a missing
    // one.
    EXPECT_FALSE(errorOf([&] { w.update(valuesOf(keyed, 2), with(valuesOf(keyed, 2), {{1, v("Cyd")}})); }));
    EXPECT_EQ(dump(QStringLiteral("select * from ot order by id")), QStringList({"3|Cyd", "20|Bob"}));
}

TEST_F(RowWriterTest, KeylessEditChangesExactlyOneOfIdenticalRows)
{
    exec({"create table k (a int, s varchar(10))",
          "insert into k values (1, 'same'), (1, 'same'), (2, 'other')"});
    const QString all = QStringLiteral("select * from k order by a, s");
    // Read without ORDER BY; the assertion below checks that the first two rows are the identical
    // pair.
    const db::ResultSet r = read(QStringLiteral("select * from k"));
    RowWriter w = writerFor(r, QStringLiteral("k"));
    const RowValues same = valuesOf(r, 0);
    ASSERT_EQ(same, valuesOf(r, 1));

    // Each column is converted to utf8mb4 text and compared as binary with <=>, so the match is
    // byte-exact and NULL-safe. LIMIT 1 lets only one of the identical rows change.
    const QString match =
        QStringLiteral("WHERE CAST(CONVERT(`a` USING utf8mb4) AS BINARY) <=> CAST('1' AS BINARY) "
                       "AND CAST(CONVERT(`s` USING utf8mb4) AS BINARY) <=> CAST('same' AS BINARY) "
                       "LIMIT 1");
    EXPECT_EQ(w.updateStatement(same, with(same, {{1, v("changed")}})),
              QStringLiteral("UPDATE `rw_writer_test`.`k` SET `s` = 'changed' ") + match);
    // Only one of the two (1, 'same') rows becomes 'changed'.
    w.update(same, with(same, {{1, v("changed")}}));
    EXPECT_EQ(dump(all), QStringList({"1|changed", "1|same", "2|other"}));

    EXPECT_EQ(w.deleteStatement(same), QStringLiteral("DELETE FROM `rw_writer_test`.`k` ") + match);
    w.remove(same);
    EXPECT_EQ(dump(all), QStringList({"1|changed", "2|other"}));
    // One 'same' row was changed and the other deleted, so a third call finds nothing, reports
    // RowGone and leaves the table as it was.
    const std::optional<DbError> gone = errorOf([&] { w.remove(same); });
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->message(), RowGone);
    EXPECT_EQ(dump(all), QStringList({"1|changed", "2|other"}));
}

TEST_F(RowWriterTest, ResultWithoutTheKeyColumnChangesOneRowOnly)
{
    exec({"create table nokey (id int primary key, s varchar(10))",
          "insert into nokey values (1, 'same'), (2, 'same')"});
    const db::ResultSet r = read(QStringLiteral("select s from nokey"));
    // The key column id is not among the result's fields, so it can't locate the row. The writer
    // matches by values instead, and LIMIT 1 keeps the two 'same' rows from both changing.
    RowWriter w(*c, QString::fromLatin1(Db), QStringLiteral("nokey"), r.fields(), {QStringLiteral("id")});
    EXPECT_TRUE(w.updateStatement(valuesOf(r, 0), {v("new")}).endsWith(QLatin1String(" LIMIT 1")));
    w.update(valuesOf(r, 0), {v("new")});
    EXPECT_EQ(dump(QStringLiteral("select s from nokey order by s")), QStringList({"new", "same"}));
}

// Rows that the server's own equality can't tell apart (case, trailing blanks,
// accents under a latin1 collation, FLOAT/DOUBLE against their shown text) are
// told apart by the text the server showed, so each edit hits its own row.
TEST_F(RowWriterTest, KeylessMatchFindsExactlyTheRowShown)
{
    // Each INSERT ... SELECT copies the first row with one column changed, so every row differs
    // from the first in exactly one column.
    exec({"create table zoo (f float, d double, de decimal(30,20), big bigint, dt datetime(3), "
          "s varchar(10), l char(5) character set latin1, vb varbinary(4), bits bit(8), "
          "e enum('red','green'), note varchar(10))",
          "insert into zoo values (0.1, 0.1e0, 1.00000000000000000001, 9007199254740993, '2024-01-02 "
          "03:04:05.678', "
          "'a', 'é', X'00ff00', b'101', 'red', null)",
          "insert into zoo select f, d, de, big, dt, 'A', l, vb, bits, e, note from zoo limit 1",
          "insert into zoo select f, d, de, big, dt, 'a ', l, vb, bits, e, note from zoo limit 1",
          "insert into zoo select f, d, de, big, dt, s, 'e', vb, bits, e, note from zoo limit 1",
          "insert into zoo select f, d, 1.00000000000000000002, big, dt, s, l, vb, bits, e, note from zoo "
          "limit 1",
          "insert into zoo select f, d, de, 9007199254740992, dt, s, l, vb, bits, e, note from zoo limit 1",
          "insert into zoo select 0.2, d, de, big, dt, s, l, vb, bits, e, note from zoo limit 1",
          "insert into zoo select f, 0.1e0 + 0.2e0, de, big, dt, s, l, vb, bits, e, note from zoo limit 1",
          "insert into zoo select f, d, de, big, '2024-01-02 03:04:05.679', s, l, vb, bits, e, note from zoo "
          "limit 1",
          "insert into zoo select f, d, de, big, dt, s, l, X'00ff', bits, e, note from zoo limit 1",
          "insert into zoo select f, d, de, big, dt, s, l, vb, b'100', e, note from zoo limit 1",
          "insert into zoo select f, d, de, big, dt, s, l, vb, bits, 'green', note from zoo limit 1"});
    const db::ResultSet r = read(QStringLiteral("select * from zoo"));
    ASSERT_EQ(r.rowCount(), 12);
    RowWriter w = writerFor(r, QStringLiteral("zoo"));
    // note is the last column and NULL in every row, which makes it free to use as a marker.
    const int note = r.fieldCount() - 1;
    for (qsizetype row = 0; row < r.rowCount(); ++row) {
        // The marker is unique per row, for example "hit3", so selecting by it afterwards shows
        // which rows the update reached. Rows marked earlier no longer match later before values,
        // because their note is no longer NULL.
        const QByteArray mark = "hit" + QByteArray::number(row);
        const RowValues before = valuesOf(r, row);
        const std::optional<DbError> e = errorOf([&] { w.update(before, with(before, {{note, mark}})); });
        // The streamed message is evaluated only when the assertion fails, that is, only when e
        // holds an error.
        ASSERT_FALSE(e) << "row " << row << ": " << e->message().toStdString();
        const db::ResultSet hit =
            read(QStringLiteral("select * from zoo where note = '%1'").arg(QString::fromLatin1(mark)));
        // Exactly one row carries the marker, and it is the row shown, with only note changed.
        ASSERT_EQ(hit.rowCount(), 1) << "row " << row;
        EXPECT_EQ(valuesOf(hit, 0), with(before, {{note, mark}})) << "row " << row;
    }
}

TEST_F(RowWriterTest, NamesWithBacktickAndBlankAreQuoted)
{
    exec({"create table `odd ``t`` name` (`my ``id``` int primary key, `a b` varchar(10))",
          "create table `odd ``k`` name` (`my ``id``` int, `a b` varchar(10))"});
    for (const char* table : {"odd `t` name", "odd `k` name"}) {
        const QString name = QString::fromUtf8(table);
        QString quoted = name;
        // Doubles each backtick, as identifier quoting inside backticks requires, both for the
        // SELECT and for the expected statement.
        quoted.replace(QLatin1Char('`'), QLatin1String("``"));
        // The grid's columns may carry labels of their own; the table's names are written.
        const QString all =
            QStringLiteral("select `my ``id``` as ident, `a b` as label from `%1` order by 1").arg(quoted);
        RowWriter w = writerFor(read(all), name);
        w.insert({v("1"), v("one")});
        w.insert({v("2"), v("two")});
        EXPECT_EQ(dump(all), QStringList({"1|one", "2|two"})) << table;
        const db::ResultSet r = read(all);
        EXPECT_TRUE(
            w.updateStatement(valuesOf(r, 0), {v("1"), v("uno")})
                .startsWith(
                    QStringLiteral("UPDATE `rw_writer_test`.`%1` SET `a b` = 'uno' WHERE ").arg(quoted)))
            << table;
        w.update(valuesOf(r, 0), {v("1"), v("uno")});
        // r was read before the update, and its row index 1, (2, 'two'), is untouched, so its
        // values still match.
        w.remove(valuesOf(r, 1));
        EXPECT_EQ(dump(all), QStringList({"1|uno"})) << table;
    }
}

TEST_F(RowWriterTest, ComputedColumnsAreNeverWritten)
{
    exec({"create table cc (id int primary key, name varchar(10))", "insert into cc values (1, 'Ann')",
          "create table ck2 (name varchar(10))", "insert into ck2 values ('Ann')"});
    // shout is computed by the query, so it has no column in cc to write to.
    const db::ResultSet keyed = read(QStringLiteral("select id, name, concat(name, '!') as shout from cc"));
    RowWriter w = writerFor(keyed, QStringLiteral("cc"));
    const RowValues ann = valuesOf(keyed, 0);
    // Expected with code 0, raised by the writer before anything is sent to the server.
    const QString refused = QStringLiteral(
        "The column \"shout\" is computed by the query, not stored in the table cc; it can't be written.");
    struct Case
    {
        const char* what;
        std::function<void()> write;
    } cases[] = {
        {"update",
         [&] {
             w.update(ann, with(ann, {{1, v("Bo")}, {2, v("Bo!")}}));
         }},
        {"insert",
         [&] {
             w.insert({v("2"), v("Cy"), v("Cy!")});
         }},
    };
    for (const Case& k : cases) {
        // The log count taken here proves below that no statement went out.
        const qsizetype logged = test::generalLog(c->threadId()).size();
        const std::optional<DbError> e = errorOf(k.write);
        ASSERT_TRUE(e) << k.what;
        EXPECT_EQ(e->message(), refused) << k.what;
        EXPECT_EQ(e->code(), 0u) << k.what;
        EXPECT_EQ(test::generalLog(c->threadId()).size(), logged) << k.what << ": a statement went out";
    }
    EXPECT_EQ(dump(QStringLiteral("select * from cc")), QStringList({"1|Ann"}));

    // Left as it is, a computed column is no obstacle, with a key or without.
    w.update(ann, with(ann, {{1, v("Bo")}}));
    // Passing the computed column big back unchanged as 'ANN' leaves only name changed, so the
    // keyless update is accepted.
    const db::ResultSet keyless = read(QStringLiteral("select name, upper(name) as big from ck2"));
    RowWriter k = writerFor(keyless, QStringLiteral("ck2"));
    k.update(valuesOf(keyless, 0), {v("Bo"), v("ANN")});
    EXPECT_EQ(dump(QStringLiteral("select name from cc union all select name from ck2")),
              QStringList({"Bo", "Bo"}));

    // Nothing but expressions: the row can't be found.
    const db::ResultSet exprs = read(QStringLiteral("select upper(name) as big from ck2"));
    // With only an expression column, the result holds nothing to locate a row by. The expected
    // error has code 0, and the table is left unchanged.
    RowWriter x = writerFor(exprs, QStringLiteral("ck2"));
    const std::optional<DbError> e = errorOf([&] { x.remove(valuesOf(exprs, 0)); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), 0u);
    EXPECT_EQ(dump(QStringLiteral("select name from ck2")), QStringList({"Bo"}));
}

} // namespace
