// A connection's session against the sandbox server: a server that dropped
// the connection, statements with several result sets, and what the user is
// told when a statement could not reach the server.
#include "db/connection.h"
#include "db/db_error.h"
#include "db/waiting.h"
#include "support/cancel_wait.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"

#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

using db::Connection;
using db::DbError;

namespace {

class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        admin = test::connectSandbox();
        for (const char* name : {"sess_a", "sess_b"}) {
            admin->execute(QStringLiteral("drop database if exists %1").arg(QLatin1String(name)));
            admin->execute(QStringLiteral("create database %1").arg(QLatin1String(name)));
            admin->execute(QStringLiteral("create table %1.t (v int)").arg(QLatin1String(name)));
        }
        c = test::connectSandbox(QStringLiteral("sess_a"));
    }
    void TearDown() override
    {
        admin->executeQuiet(QStringLiteral("drop database if exists sess_a"));
        admin->executeQuiet(QStringLiteral("drop database if exists sess_b"));
    }

    QString count(const QString& table) { return admin->select("select count(*) from " + table).text(0, 0); }

    std::unique_ptr<Connection> admin; // "another client"
    std::unique_ptr<Connection> c;     // the program's connection
};

TEST_F(SessionTest, AConnectionTheServerDroppedIsOpenedAgainAndTheStatementRunsOnce)
{
    struct Case
    {
        const char* how;
        std::function<void(Connection&, Connection&)> drop;
    } cases[] = {
        {"killed by another client",
         [](Connection& program, Connection& other) {
             other.execute("KILL CONNECTION " + QString::number(program.threadId()));
         }},
        {"idle past its wait_timeout",
         [](Connection& program, Connection&) {
             program.execute("set session wait_timeout = 1");
             QThread::msleep(2500);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.how);
        test::ScriptedPrompter prompter;
        admin->execute("delete from sess_b.t");
        // A script's "use" moved the connection; it comes back where it was.
        c->execute("use sess_b");
        const unsigned long before = c->threadId();
        k.drop(*c, *admin);

        EXPECT_EQ(c->execute("insert into t values (1)"), 1u);
        EXPECT_NE(c->threadId(), before);
        EXPECT_EQ(count("sess_b.t"), "1");
        EXPECT_EQ(count("sess_a.t"), "0");
        EXPECT_EQ(c->query("select database()").text(0, 0), "sess_b");
        EXPECT_TRUE(prompter.prompts().empty());
        const QStringList sent = test::generalLog(c->threadId()).filter("insert into t");
        EXPECT_EQ(sent.size(), 1) << sent.join('\n').toStdString();
    }
}

TEST_F(SessionTest, AConnectionLostDuringAStatementIsNeverSentAgain)
{
    test::ScriptedPrompter prompter;
    const unsigned long before = c->threadId();
    const QString killIt = "KILL CONNECTION " + QString::number(before);
    const QString statement = "insert into t select sleep(2)";

    // Strict: the caller gets the error.
    QTimer::singleShot(300, [&] { admin->execute(killIt); });
    try {
        c->execute(statement);
        ADD_FAILURE() << "no error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.code() == 2013 || e.code() == 1927) << e.code() << " " << e.message().toStdString();
    }
    // Quiet: the user is told, since nobody else will.
    c->execute("select 1");
    QTimer::singleShot(300,
                       [&, id = c->threadId()] { admin->execute("KILL CONNECTION " + QString::number(id)); });
    EXPECT_EQ(c->executeQuiet(statement), 0u);
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_TRUE(prompter.prompts()[0].text.contains(statement)) << prompter.prompts()[0].text.toStdString();

    // The next statement works on a new connection; the insert went out once each time.
    EXPECT_EQ(c->query("select 7").text(0, 0), "7");
    EXPECT_EQ(test::generalLog(before).filter(statement).size(), 1);
    EXPECT_TRUE(test::generalLog(c->threadId()).filter(statement).isEmpty());
}

TEST_F(SessionTest, QuietStatementsSayWhenTheServerCanNotBeReached)
{
    test::ScriptedPrompter prompter;
    Connection nowhere;
    nowhere.setHostName("127.0.0.1");
    nowhere.setPort(1); // nothing listens there
    nowhere.setUser("nobody");

    EXPECT_EQ(nowhere.executeQuiet("drop table t"), 0u);
    EXPECT_TRUE(nowhere.query("show tables").isEmpty());
    ASSERT_EQ(prompter.prompts().size(), 2u);
    EXPECT_TRUE(
        prompter.prompts()[0].text.startsWith("This statement could not be sent to the server:\r\n\r\n"
                                              "drop table t\r\n\r\n"))
        << prompter.prompts()[0].text.toStdString();

    // A loop of statements says it once; a statement the server refuses says nothing.
    prompter.clear();
    {
        const db::LongOperation loop("Counting");
        for (int i = 0; i < 3; ++i)
            nowhere.executeQuiet("select count(*) from t");
        c->executeQuiet("select * from no_such_table");
    }
    EXPECT_EQ(prompter.prompts().size(), 1u);
}

TEST_F(SessionTest, AStatementWithSeveralResultSetsIsReadToTheEnd)
{
    c->execute("create procedure two_sets() begin select 1 as a; select 2 as b, 3 as c; end");
    const unsigned long thread = c->threadId();
    for (int round = 0; round < 2; ++round) {
        const db::ResultSet first = c->select("call two_sets()");
        ASSERT_EQ(first.fieldCount(), 1);
        EXPECT_EQ(first.field(0).name, "a");
        EXPECT_EQ(first.text(0, 0), "1");
        EXPECT_EQ(c->execute("call two_sets()"), 0u);
        // The connection is in step: the next statement gets its own result.
        EXPECT_EQ(c->select("select 42").text(0, 0), "42");
    }
    EXPECT_EQ(c->threadId(), thread);
}

TEST_F(SessionTest, CancelInTheWaitingWindowInterruptsTheStatementAndKeepsTheConnection)
{
    // Another client holds the table; the program's statement waits for it.
    admin->execute("lock tables sess_a.t write");
    const unsigned long thread = c->threadId();
    {
        test::CancelWhenWaiting user;
        try {
            c->execute("insert into sess_a.t values (5)");
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_EQ(e.code(), 1317u) << e.message().toStdString(); // query execution was interrupted
        }
        EXPECT_EQ(user.clicks, 1);
        EXPECT_EQ(user.shown, "insert into sess_a.t values (5)");
    }
    admin->execute("unlock tables");
    EXPECT_EQ(c->select("select count(*) from sess_a.t").text(0, 0), "0");
    EXPECT_EQ(c->threadId(), thread);
}

// Cancel clicked as a statement ends: the interrupt, slow to reach the
// server, must not land on the statement the connection runs next. The
// calls here stand for two statements on one connection; the interrupt
// takes a while, as connecting to tell the server does.
TEST(InterruptGateTest, AnInterruptForAnEndingCallNeverReachesTheNextCall)
{
    class CancelFirst : public db::WaitUi
    {
    public:
        void waitFor(db::Wait& wait) override
        {
            if (wait.what() == QLatin1String("first"))
                wait.cancel();
            while (!wait.finished())
                QThread::msleep(1);
        }
        void between(db::Wait&) override {}
        void operationEnded() override {}
        void connectionTrouble(const QString&) override {}
    } ui;
    db::WaitUi* const installed = db::waitUi();
    db::setWaitUi(&ui);
    const auto restore = qScopeGuard([&] { db::setWaitUi(installed); });

    const auto gate = std::make_shared<db::InterruptGate>();
    std::atomic<bool> cancelling = false;
    std::atomic<bool> interrupting = false;
    db::BlockingCall first;
    first.what = QStringLiteral("first");
    first.gate = gate;
    // Ends on its own just as the interrupt sets out.
    first.run = [&] {
        while (!cancelling)
            QThread::msleep(1);
    };
    first.interrupt = [&] {
        interrupting = true;
        cancelling = true;
        QThread::msleep(300);
        interrupting = false;
        return true;
    };
    db::runBlocking(first);

    bool overlapped = true;
    db::BlockingCall next;
    next.what = QStringLiteral("next");
    next.gate = gate;
    next.run = [&] { overlapped = interrupting; };
    db::runBlocking(next);
    EXPECT_FALSE(overlapped) << "the next call started while the interrupt was on its way";
}

} // namespace
