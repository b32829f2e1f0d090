// The monitoring commands of a server node against the sandbox server: the
// listing windows on connections of their own, and the flushes, for the
// administrator and for a login with no rights beyond its own.
#include "admin/server_commands.h"
#include "admin_tree.h"
#include "db/connection.h"
#include "grid/result_model.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"
#include "tables/table_window.h"
#include "tree/node_objects.h"

#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print QString values as quoted text in failure messages, including inside the Prompt
// vectors compared below.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using test::Kind;
using test::Prompt;
using tree::TreeNode;

// A login that may do nothing but log in.
const QString kPlainUser = QStringLiteral("tq_plain");
// A space and quotes in the password make the create-user statement and the later logins depend on
// correct quoting.
const QString kPlainPassword = QStringLiteral("tq plain 'pw'");

// tree, area, scratch and services come from the TreeWithWindows base; the listing windows open in
// area.
class ServerCommandsTest : public ::testing::Test, protected test::TreeWithWindows
{
protected:
    void SetUp() override
    {
        admin = test::connectSandbox();
        // Dropping first keeps a user left by an earlier run from making create user fail.
        admin->execute("drop user if exists " + admin->quoteString(kPlainUser) + "@'%'");
        admin->execute("create user " + admin->quoteString(kPlainUser) + "@'%' identified by " +
                       admin->quoteString(kPlainPassword));
        server = test::addSandboxServer(tree);
        // The commands act on the current node, so the server is made current once for every test.
        tree.setCurrentNode(server);
    }

    void TearDown() override
    {
        area.closeAllSubWindows();
        admin->executeQuiet("drop user if exists " + admin->quoteString(kPlainUser) + "@'%'");
    }

    // Only the server node's stored login changes; each later command connects with it.
    void loginAsPlainUser()
    {
        auto* object = server->objectAs<tree::TServerNode>();
        object->HostUser = kPlainUser;
        object->HostPass = kPlainPassword;
    }

    tables::TfrmTable* lastWindow() const
    {
        const QList<QMdiSubWindow*> windows = area.subWindowList();
        // Null when there is no window or the last one is not a table window.
        return windows.isEmpty() ? nullptr : qobject_cast<tables::TfrmTable*>(windows.last()->widget());
    }

    // The value of the first column's `name` row in a two-column listing.
    static QString valueOf(const tables::TfrmTable* window, const QString& name)
    {
        const grid::ResultModel* model = window->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->cellText(row, 0).compare(name, Qt::CaseInsensitive) == 0)
                return model->cellText(row, 1);
        }
        return "<no " + name + ">";
    }

    test::ScriptedPrompter prompter;
    std::unique_ptr<db::Connection> admin;
    // Built from base-class members, which are constructed before this class's own.
    admin::ServerCommands commands{tree, scratch, services};
    TreeNode* server = nullptr;
};

TEST_F(ServerCommandsTest, ListingsOpenInWindowsOfTheirOwn)
{
    // Member-function pointers let one loop check each listing in the same way.
    const struct
    {
        void (admin::ServerCommands::*run)();
        const char* caption;
        bool processlist;
    } cases[] = {
        {&admin::ServerCommands::acShowStatusExecute, "Sbx status", false},
        {&admin::ServerCommands::acShowVariablesExecute, "Sbx variables", false},
        {&admin::ServerCommands::acShowProcesslistExecute, "Sbx processlist", true},
    };
    // The plain login stays in effect for every case of the second pass.
    for (bool plain : {false, true}) {
        if (plain)
            loginAsPlainUser();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.caption) + (plain ? " as a plain login" : ""));
            const qsizetype before = area.subWindowList().size();
            (commands.*c.run)();
            // Each command adds exactly one window, never reusing one.
            ASSERT_EQ(area.subWindowList().size(), before + 1);
            tables::TfrmTable* window = lastWindow();
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(area.subWindowList().last()->windowTitle(), c.caption);
            // Only the process list marks its window with SystemProcesslist.
            EXPECT_EQ(window->SystemProcesslist, c.processlist);
            EXPECT_GT(window->model()->rowCount(), 0);
        }
    }
    // The port of the server entry is the one used (the sandbox's is not 3306).
    area.closeAllSubWindows();
    // Back to the sandbox login before the port check.
    server->objectAs<tree::TServerNode>()->HostUser = test::sandbox().user;
    server->objectAs<tree::TServerNode>()->HostPass = test::sandbox().password;
    commands.acShowVariablesExecute();
    ASSERT_NE(lastWindow(), nullptr);
    // The server reports the sandbox's port, so the listing connected through the port stored on
    // the node.
    EXPECT_EQ(valueOf(lastWindow(), "port"), QString::number(test::sandbox().port));
    EXPECT_EQ(prompter.prompts(), std::vector<Prompt>{});
    // The scratch connection was not touched by a listing.
    EXPECT_FALSE(scratch.isOpen());
}

TEST_F(ServerCommandsTest, AnUnreachableServerOpensNoWindow)
{
    // One above the sandbox's port, where the test expects no server to answer.
    server->objectAs<tree::TServerNode>()->HostPort = QString::number(test::sandbox().port + 1);
    commands.acShowStatusExecute();
    commands.acFlushHostsExecute();
    EXPECT_TRUE(area.subWindowList().isEmpty());
    // One error per command in call order, and no window opens.
    EXPECT_EQ(prompter.prompts(), (std::vector<Prompt>{{Kind::Error, "Can't connect to server!"},
                                                       {Kind::Error, "Can't flush hosts!"}}));
}

// Flushes need rights the plain login lacks, so the same two commands succeed as the sandbox login
// and fail after loginAsPlainUser.
TEST_F(ServerCommandsTest, FlushesSayWhetherTheServerTookThem)
{
    commands.acFlushPrivilegesExecute();
    commands.acFlushHostsExecute();
    loginAsPlainUser();
    commands.acFlushPrivilegesExecute();
    commands.acFlushHostsExecute();
    // The login without the right sees the command's message, not the server's text.
    EXPECT_EQ(prompter.prompts(), (std::vector<Prompt>{{Kind::Information, "Privileges have been flushed!"},
                                                       {Kind::Information, "Hosts have been flushed!"},
                                                       {Kind::Error, "Can't flush privileges!"},
                                                       {Kind::Error, "Can't flush hosts!"}}));
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

} // namespace
