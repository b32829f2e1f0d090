#pragma once

// A tree with one server, its database "shop" and that database's "sql"
// folder, SQL windows in a child-window area, and a prompter that also notes
// what text inputs offered, for the SQL window tests.
#include "db/connection.h"
#include "sql/saved_sql.h"
#include "sql/sql_editor.h"
#include "sql/sql_window.h"
#include "sql/sql_windows.h"
#include "store/options.h"
#include "store/table_activity.h"
#include "support/scripted_prompter.h"
#include "tree/navigator.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "tree/tree_lookups.h"

#include <QAction>
#include <QDir>
#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <utility>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace test {

class OfferRecordingPrompter : public ScriptedPrompter
{
public:
    QStringList offered; // the initial text of each text input
    std::optional<QString> textInput(const QString& caption, const QString& initial, bool password) override
    {
        offered << initial;
        return ScriptedPrompter::textInput(caption, initial, password);
    }
};

class SqlWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved_ = store::options();
        ASSERT_TRUE(home_.isValid());
        store::options().SQLFolder = sqlFolder();
        store::options().SyntaxHighlight = 0;
        store::options().Idiotic = 0;
        store::options().ExpandSql = 1;
        area.resize(1000, 700);
    }

    void TearDown() override
    {
        // The windows go before the tree they point into.
        area.closeAllSubWindows();
        qDeleteAll(area.subWindowList());
        store::options() = saved_;
    }

    // The server "Srv" with the database "shop" (its connection pointed at
    // `connectTo`'s server when given) and the "sql" folder below it.
    void buildTree(const db::Connection* connectTo = nullptr)
    {
        auto [server, serverObject] = tree.addNode<tree::TServerNode>(tree.root(), QStringLiteral("Srv"));
        serverObject->HostName = QStringLiteral("Srv");
        auto [database, databaseObject] = tree.addNode<tree::TDatabaseNode>(server, databaseName());
        databaseObject->Name = databaseName();
        db::Connection& connection = *databaseObject->Database();
        if (connectTo) {
            connection.setHostName(connectTo->hostName());
            connection.setPort(connectTo->port());
            connection.setUser(connectTo->user());
            connection.setPassword(connectTo->password());
        }
        connection.setDatabase(databaseName());
        auto folder = std::make_unique<tree::TSQLsNode>();
        folder->TreePath = tree::MakeTreePath(database, QStringLiteral("sql"));
        sqls = tree.addNode(database, QStringLiteral("sql"), std::move(folder));
        databaseNode = database;
    }

    virtual QString databaseName() const { return QStringLiteral("shop"); }

    QString sqlFolder() const { return QDir(home_.path()).filePath(QStringLiteral("SQLsave")) + '/'; }
    QString sqlFile(const QString& name) const
    {
        return sqlFolder() + "Srv." + databaseName() + ".sql." + name + ".sql";
    }

    sql::SqlWindowServices services()
    {
        sql::SqlWindowServices s;
        s.tree = &tree;
        s.navigator = &nav;
        s.appendHistory = [this](const QString& lines) { history << lines.split('\n'); };
        s.onSqlWindowClose = [this](tree::TreeNode* node) { closedNodes << node; };
        s.mainWindowHeight = [] { return 765; };
        return s;
    }

    sql::SqlWindows::Hooks hooks()
    {
        return {[this](QMdiSubWindow* window, const QString& caption, int image) {
            // The entry belongs to the window that has the caption.
            EXPECT_TRUE(window && window->windowTitle() == caption);
            menuEntries << caption + " " + QString::number(image);
        }};
    }

    // A saved SQL whose file and node exist, as the folder listing leaves them.
    tree::TreeNode* addSaved(const QString& name, const QStringList& lines)
    {
        QDir().mkpath(sqlFolder());
        EXPECT_TRUE(sql::WriteSqlFile(sqlFile(name), lines));
        EXPECT_TRUE(nav.AddSqlNode(sqls, name, lines));
        return sqls->child(sqls->childCount() - 1);
    }

    sql::TfrmSql* windowOf(QMdiSubWindow* frame) const
    {
        return frame ? qobject_cast<sql::TfrmSql*>(frame->widget()) : nullptr;
    }
    // "New SQL" on the "sql" folder.
    sql::TfrmSql* newSql()
    {
        tree.setCurrentNode(sqls);
        windows.acNewSql()->trigger();
        return windowOf(area.subWindowList().value(area.subWindowList().size() - 1));
    }
    static void trigger(sql::TfrmSql* window, const char* action)
    {
        QAction* a = window->findChild<QAction*>(QLatin1String(action));
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }

    OfferRecordingPrompter prompter;
    tree::ObjectTree tree;
    db::Connection scratch;
    store::TableActivity activity;
    tree::TreeNavigator nav{tree, scratch, activity};
    tree::TreeNode* databaseNode = nullptr;
    tree::TreeNode* sqls = nullptr;
    QStringList history;
    QStringList menuEntries;
    QList<tree::TreeNode*> closedNodes;
    QMdiArea area;
    sql::SqlWindows windows{&area, services(), hooks()};

private:
    store::Options saved_;
    QTemporaryDir home_;
};

} // namespace test
