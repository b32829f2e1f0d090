// The client layer against the sandbox server.
#include "db/connection.h"
#include "db/db_error.h"
#include "db/quoting.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

using db::Connection;
using db::DbError;

namespace {

// Exercises the database client layer against the sandbox server. Each test gets a fixture
// connection from connectSandbox with a freshly recreated conn_test database selected, and
// teardown drops that database again. The tests cover affected-row counts, strict versus quiet
// error handling, opening on first use, null versus empty values, quoting round trips, parameter
// truncation, refusal of multiple statements, key discovery, and reopening after a parameter
// change. Some tests also read tables in the shop database, so that schema has to exist on the
// server already.
class ConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        c = test::connectSandbox();
        // Dropping first lets a run start clean even if an earlier run stopped before its
        // teardown.
        c->execute(QStringLiteral("drop database if exists conn_test"));
        c->execute(QStringLiteral("create database conn_test"));
        c->execute(QStringLiteral("use conn_test"));
    }
    // The quiet call is used because, as a later test shows, it reports failure by returning zero
    // rather than by throwing.
    void TearDown() override { c->executeQuiet(QStringLiteral("drop database if exists conn_test")); }

    std::unique_ptr<Connection> c;
};

TEST_F(ConnectionTest, AffectedRowsCountChangedRowsOnly)
{
    c->execute(QStringLiteral("create table t (id int primary key, v int)"));
    // Seven rows: ids 1 to 3 hold 0 and ids 4 to 7 hold 5.
    EXPECT_EQ(c->execute(QStringLiteral("insert into t values (1,0),(2,0),(3,0),(4,5),(5,5),(6,5),(7,5)")),
              7u);
    // Each statement is paired with the count the server reports. The second update finds every
    // row already at 5, so it reports 0. The delete removes ids 6 and 7.
    struct Case
    {
        const char* sql;
        uint64_t affected;
    } cases[] = {
        {"update t set v = 5 where id <= 5", 3}, // rows 4 and 5 already hold 5
        {"update t set v = 5", 0},
        {"delete from t where id > 5", 2},
        {"select * from t", 0}, // rows read and dropped
    };
    for (const Case& k : cases)
        EXPECT_EQ(c->execute(QString::fromLatin1(k.sql)), k.affected) << k.sql;
}

TEST_F(ConnectionTest, StrictErrorCarriesServerTextAndQuietReturnsZero)
{
    try {
        c->execute(QStringLiteral("select * from no_such_table"));
        FAIL() << "no error raised";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), 1146u);
        EXPECT_EQ(e.message(), QStringLiteral("Table 'conn_test.no_such_table' doesn't exist"));
        // lastError keeps the same text as the exception raised.
        EXPECT_EQ(c->lastError(), e.message());
    }

    // An unchanged thread id after the quiet failure shows that the connection was neither dropped
    // nor reopened.
    const unsigned long thread = c->threadId();
    EXPECT_EQ(c->executeQuiet(QStringLiteral("update no_such_table set x = 1")), 0u);
    EXPECT_TRUE(c->isOpen());
    EXPECT_EQ(c->threadId(), thread);
    // query returns an empty result on a syntax error instead of throwing, and the next query on
    // the same connection still works.
    EXPECT_TRUE(c->query(QStringLiteral("select broken from")).isEmpty());
    EXPECT_EQ(c->query(QStringLiteral("select 42")).text(0, 0), QStringLiteral("42"));
}

TEST_F(ConnectionTest, QuietAndRowQueryOpenWhenNeededAndSurviveAnUnreachableServer)
{
    const test::SandboxServer& s = test::sandbox();
    Connection fresh;
    fresh.setHostName(s.host);
    fresh.setPort(s.port);
    fresh.setUser(s.user);
    fresh.setPassword(s.password);
    fresh.setDatabase(QStringLiteral("conn_test"));
    EXPECT_FALSE(fresh.isOpen());
    // The quiet call opens the connection on first use; the create statement itself reports 0
    // affected rows.
    EXPECT_EQ(fresh.executeQuiet(QStringLiteral("create table q (id int)")), 0u);
    EXPECT_TRUE(fresh.isOpen());
    EXPECT_EQ(fresh.executeQuiet(QStringLiteral("insert into q values (1),(2)")), 2u);

    Connection nowhere;
    nowhere.setHostName(QStringLiteral("127.0.0.1"));
    nowhere.setPort(1); // nothing listens there
    nowhere.setUser(s.user);
    // With nothing listening, the quiet calls return 0 or an empty result and leave the connection
    // closed. Only open raises the error.
    EXPECT_EQ(nowhere.executeQuiet(QStringLiteral("select 1")), 0u);
    EXPECT_TRUE(nowhere.query(QStringLiteral("select 1")).isEmpty());
    EXPECT_FALSE(nowhere.isOpen());
    EXPECT_THROW(nowhere.open(), DbError);
}

TEST_F(ConnectionTest, NullAndEmptyStringStayApart)
{
    c->execute(QStringLiteral("create table n (id int primary key, v varchar(10) null)"));
    c->execute(QStringLiteral("insert into n values (1, null), (2, '')"));
    const db::ResultSet r = c->select(QStringLiteral("select v from n order by id"));
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_TRUE(r.isNull(0, 0));
    // A null cell reads as an invalid QVariant, while an empty string reads as a valid one holding
    // an empty string.
    EXPECT_FALSE(r.value(0, 0).isValid());
    EXPECT_FALSE(r.isNull(1, 0));
    EXPECT_TRUE(r.value(1, 0).isValid());
    EXPECT_EQ(r.value(1, 0).toString(), QString());
}

TEST_F(ConnectionTest, ValuesAndNamesRoundTrip)
{
    // The backticks inside the names test that quoteIdentifier copes with its own quote character.
    const QString name = QStringLiteral("we`ird ta`ble");
    const QString column = QStringLiteral("co`l");
    c->execute(QStringLiteral("create table %1 (id int primary key, %2 varchar(200), b blob)")
                   .arg(db::quoteIdentifier(name), db::quoteIdentifier(column)));

    // Quotes, backslashes, control characters, non-Latin text and a statement-ending payload must
    // all come back unchanged.
    const QStringList values = {
        QStringLiteral("it's a \"test\" \\ with \\' tricks"),
        QStringLiteral("line\r\nbreak\tand \\0 and %_ wildcards"),
        QStringLiteral("ünïcødé ✓ 🐬"),
        QStringLiteral("'); drop table x; --"),
    };
    // Passing an explicit length keeps the leading zero byte rather than treating it as the end of
    // the data.
    QByteArray binary("\x00\x01'\\\"\xff\xfe\n\r", 10);
    for (int i = 0; i < values.size(); ++i) {
        c->execute(QStringLiteral("insert into %1 values (%2, %3, %4)")
                       .arg(db::quoteIdentifier(name))
                       .arg(i)
                       .arg(c->quoteString(values[i]), Connection::quoteBytes(binary)));
    }
    const db::ResultSet r =
        c->select(QStringLiteral("select %1, b from %2 order by id")
                      .arg(db::quoteIdentifier(column), db::qualifiedName("conn_test", name)));
    ASSERT_EQ(r.rowCount(), values.size());
    EXPECT_EQ(r.field(0).name, column);
    for (int i = 0; i < values.size(); ++i) {
        EXPECT_EQ(r.text(i, 0), values[i]);
        EXPECT_EQ(r.bytes(i, 1), binary);
        EXPECT_EQ(r.value(i, 1).toByteArray(), binary);
    }

    // The LIKE escaper makes wildcards literal.
    c->execute(QStringLiteral("create table a_b (id int)"));
    c->execute(QStringLiteral("create table axb (id int)"));
    // After escaping, the underscore matches only itself, so axb is excluded even though a bare
    // underscore wildcard would match it.
    const db::ResultSet like =
        c->select(QStringLiteral("show tables like %1").arg(c->quoteString(db::escapeLikePattern("a_b"))));
    ASSERT_EQ(like.rowCount(), 1);
    EXPECT_EQ(like.text(0, 0), QStringLiteral("a_b"));
}

TEST_F(ConnectionTest, ParametersAreCutTo255Characters)
{
    const QString password = QString(255, QLatin1Char('p'));
    c->execute(
        QStringLiteral("create user 'longpw'@'127.0.0.1' identified by %1").arg(c->quoteString(password)));
    // The destructor drops the user however the test exits, including an early return from a
    // failed assertion.
    struct Cleanup
    {
        Connection* c;
        ~Cleanup() { c->executeQuiet(QStringLiteral("drop user 'longpw'@'127.0.0.1'")); }
    } cleanup{c.get()};

    Connection longOne;
    longOne.setHostName(test::sandbox().host);
    longOne.setPort(test::sandbox().port);
    longOne.setUser(QStringLiteral("longpw"));
    // The password is 300 characters long and the database name is 300; both setters keep only the
    // first 255.
    longOne.setPassword(password + QString(45, QLatin1Char('x')));
    longOne.setDatabase(QString(300, QLatin1Char('d')));
    EXPECT_EQ(longOne.password(), password);
    EXPECT_EQ(longOne.database().size(), 255);
    // The database is cleared before connecting because the 255-character name does not exist on
    // the server.
    longOne.setDatabase({});
    EXPECT_NO_THROW(longOne.open()); // only the first 255 characters reached the server
}

TEST_F(ConnectionTest, MultiStatementsAreRefused)
{
    c->execute(QStringLiteral("create table m (id int)"));
    // Neither statement runs, so the table stays empty, as the count below confirms.
    EXPECT_THROW(c->execute(QStringLiteral("insert into m values (1); drop table m")), DbError);
    EXPECT_EQ(c->select(QStringLiteral("select count(*) from m")).text(0, 0), QStringLiteral("0"));
}

TEST_F(ConnectionTest, PrimaryKeyColumnsInKeyOrder)
{
    // The key is declared as (c, a), so the expected order follows the key definition, not the
    // order of the table's columns.
    c->execute(QStringLiteral("create table k (a int, b int, c int, primary key (c, a), unique key u (b))"));
    c->execute(QStringLiteral("insert into k values (1, 2, 3)"));
    EXPECT_EQ(c->primaryKeyColumns("conn_test", "k"), (QStringList{"c", "a"}));

    const db::ResultSet r = c->select(QStringLiteral("select * from k"));
    EXPECT_EQ(r.sourceTable(), QStringLiteral("k"));
    EXPECT_EQ(r.primaryKeyColumns(), (QStringList{"c", "a"}));

    // A result set records its source table and derives that table's key, even when the table is
    // in another database.
    const db::ResultSet items = c->select(QStringLiteral("select * from shop.order_items limit 3"));
    EXPECT_EQ(items.primaryKeyColumns(), (QStringList{"order_id", "line_no"}));

    // Expects the primary key first, a unique index second, and a two-column index on city and
    // name third.
    const std::vector<db::IndexInfo> idx = c->indexes("shop", "customers");
    ASSERT_EQ(idx.size(), 3u);
    EXPECT_TRUE(idx[0].primary);
    EXPECT_TRUE(idx[1].unique);
    EXPECT_EQ(idx[2].columns, (QStringList{"city", "name"}));

    // An expression or a join has no single source table and no key.
    EXPECT_TRUE(c->select(QStringLiteral("select c + 1 from k")).primaryKeyColumns().isEmpty());
    EXPECT_TRUE(c->select(QStringLiteral("select * from k, k as k2")).primaryKeyColumns().isEmpty());
}

TEST_F(ConnectionTest, ChangingAParameterClosesTheConnection)
{
    EXPECT_TRUE(c->isOpen());
    // Setting the value it already has keeps the connection open. A different value closes it, and
    // the next query reopens it on the new database.
    c->setDatabase(c->database());
    EXPECT_TRUE(c->isOpen());
    c->setDatabase(QStringLiteral("shop"));
    EXPECT_FALSE(c->isOpen());
    EXPECT_EQ(c->query(QStringLiteral("select database()")).text(0, 0), QStringLiteral("shop"));
}

} // namespace
