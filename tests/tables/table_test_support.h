#pragma once

// What the table window tests share: a private copy of the sample shop's
// tables on the sandbox server, a small object tree above it (server,
// database, "tables" folder, table nodes) and the services a main window
// would give the windows.
#include "db/connection.h"
#include "db/quoting.h"
#include "grid/result_model.h"
#include "store/options.h"
#include "store/table_activity.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"
#include "tables/table_commands.h"
#include "tables/table_openers.h"
#include "tables/table_services.h"
#include "tables/table_window.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "tree/tree_lookups.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <utility>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace tabletest {

// The test program's own database; the name needs quoting.
inline QString databaseName()
{
    static const QString name = QStringLiteral("tw data %1").arg(QCoreApplication::applicationPid());
    return name;
}

inline QString qualified(const QString& table)
{
    return db::qualifiedName(databaseName(), table);
}

// A connection of "another client" with the private database selected.
inline db::Connection& otherClient()
{
    static std::unique_ptr<db::Connection> c = test::connectSandbox();
    c->execute(QStringLiteral("create database if not exists ") + db::quoteIdentifier(databaseName()));
    c->execute(QStringLiteral("use ") + db::quoteIdentifier(databaseName()));
    return *c;
}

// Drops the private database when the program's tests are done.
class DropDatabase : public ::testing::Environment
{
public:
    void TearDown() override
    {
        if (!qEnvironmentVariableIsEmpty("TORNQUIL_TEST_HOST"))
            test::connectSandbox()->execute(QStringLiteral("drop database if exists ") +
                                            db::quoteIdentifier(databaseName()));
    }
};
inline ::testing::Environment* const dropDatabase = ::testing::AddGlobalTestEnvironment(new DropDatabase);

// Fresh copies of sample tables (rows included, no foreign keys).
inline void copySampleTables(const QStringList& tables)
{
    db::Connection& c = otherClient();
    for (const QString& table : tables) {
        c.execute(QStringLiteral("drop table if exists ") + qualified(table));
        c.execute(QStringLiteral("create table ") + qualified(table) + QStringLiteral(" like ") +
                  db::qualifiedName(QStringLiteral("shop"), table));
        c.execute(QStringLiteral("insert into ") + qualified(table) + QStringLiteral(" select * from ") +
                  db::qualifiedName(QStringLiteral("shop"), table));
    }
}

inline QString scalar(const QString& sql)
{
    return otherClient().select(sql).text(0, 0);
}

// Runs queued events (the reload after a post is queued) until `done`.
template <class F> bool waitFor(F done, int milliseconds = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The first view row whose cells hold the given texts.
inline int rowWhere(const grid::ResultModel& model, const std::vector<std::pair<QString, QString>>& cells)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        bool all = true;
        for (const auto& [field, text] : cells) {
            const int column = model.result().fieldIndex(field);
            all = all && column >= 0 && !model.isNull(row, column) && model.cellText(row, column) == text;
        }
        if (all)
            return row;
    }
    return -1;
}

// A server "Main" on the sandbox server with the private database under it,
// its "tables" folder, and the services a main window would give.
class TableWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store::options() = store::Options{};
        const test::SandboxServer& s = test::sandbox();
        tree::ObjectTree& t = tree;
        auto [serverNode, server] = t.addNode<tree::TServerNode>(t.root(), QStringLiteral("Main"));
        server->HostName = QStringLiteral("Main");
        server->HostIP = s.host;
        server->HostPort = QString::number(s.port);
        server->HostUser = s.user;
        server->HostPass = s.password;
        auto [databaseNode, database] = t.addNode<tree::TDatabaseNode>(serverNode, databaseName());
        database->Name = databaseName();
        db::Connection& c = *database->Database();
        c.setHostName(s.host);
        c.setPort(s.port);
        c.setUser(s.user);
        c.setPassword(s.password);
        c.setDatabase(databaseName());
        tablesNode = t.addNode<tree::TTablesNode>(databaseNode, QStringLiteral("tables")).first;
        t.addNode<tree::TSQLsNode>(databaseNode, QStringLiteral("sql"));
        this->serverNode = serverNode;
        t.setCurrentNode(serverNode);

        area.resize(1000, 700);
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        services.tree = &tree;
        services.mdiArea = &area;
        services.scratch = &scratch;
        services.activity = &activity;
        services.onTableWindowClose = [this](tree::TreeNode* node) { closed.push_back(node); };
    }

    void TearDown() override { area.closeAllSubWindows(); }

    // A table node under "tables", as the listing makes it.
    tree::TreeNode* addTableNode(const QString& name)
    {
        const QString count = scalar(QStringLiteral("select count(*) from ") + qualified(name));
        auto [node, table] = tree.addNode<tree::TTableNode>(tablesNode, name + QStringLiteral("  (") + count +
                                                                            QLatin1Char(')'));
        table->Name = name;
        table->TreePath = tree::MakeTreePath(tablesNode, name);
        return node;
    }

    tables::TfrmTable* windowCaptioned(const QString& caption) const
    {
        for (QMdiSubWindow* sub : area.subWindowList()) {
            if (sub->windowTitle() == caption)
                return qobject_cast<tables::TfrmTable*>(sub->widget());
        }
        return nullptr;
    }

    // Opens the table's data window from a new table node.
    tables::TfrmTable* openTable(const QString& name)
    {
        tree::TreeNode* node = addTableNode(name);
        EXPECT_TRUE(tables::OpenTableWindow(services, node));
        return windowCaptioned(node->objectAs<tree::TTableNode>()->TreePath);
    }

    test::ScriptedPrompter prompter;
    tree::ObjectTree tree;
    tree::TreeNode* serverNode = nullptr;
    tree::TreeNode* tablesNode = nullptr;
    QMdiArea area;
    db::Connection scratch;
    store::TableActivity activity;
    tables::TableWindowServices services;
    std::vector<tree::TreeNode*> closed;
};

} // namespace tabletest
