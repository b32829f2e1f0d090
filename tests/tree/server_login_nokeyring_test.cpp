// Server logins where no keyring answers (this program runs without a session
// bus): the password is asked for once per session and never stored.
#include "db/connection.h"
#include "store/options.h"
#include "store/password_store.h"
#include "store/settings_store.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"
#include "tree/navigator.h"
#include "tree/object_tree.h"
#include "tree/scripted_server_dialog.h"
#include "tree/server_registry.h"

#include <QFile>

#include <gtest/gtest.h>

#include <ostream>

// gtest uses this overload when it prints a QString in a failed assertion, so values show as
// quoted UTF-8 text.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using tree::TreeNode;
using tree::TServerNode;

// Each test runs against the program's own password store, which must refuse writes, and against
// the real settings file, which is removed before and after.
class NoKeyringTest : public ::testing::Test
{
protected:
    // A fatal failure here stops gtest from running the test body, so no test can pass with a
    // keyring present.
    void SetUp() override
    {
        // Without this the tests below would prove nothing.
        ASSERT_FALSE(store::passwords().write("Servers/probe", "probe"))
            << "a keyring answered; run this test without a session bus";
        // Options are global and the tests change them, so a copy is taken here and put back in
        // TearDown.
        saved_ = store::options();
        store::options().SplashPeriod = 0;
        // Starting with no settings file means the entries a test seeds are the whole server list.
        QFile::remove(settings.filePath());
    }

    // The loop reads the subkeys from the settings file, so it must run before the file is
    // removed; afterwards there would be nothing left to clear from the session store.
    void TearDown() override
    {
        // The program's store keeps what it was told for the whole run.
        for (const QString& subkey : settings.subgroups("Servers"))
            store::passwords().remove("Servers/" + subkey);
        QFile::remove(settings.filePath());
        store::options() = saved_;
    }

    // Writes one server entry with no password value at all, so the loaded server starts with
    // PasswordKnown false.
    void seed(const QString& subkey, const QString& name, const QString& ip, unsigned port,
              const QString& user)
    {
        const QString key = "Servers/" + subkey;
        settings.writeString(key, "HostName", name);
        settings.writeString(key, "HostIP", ip);
        settings.writeString(key, "HostPort", QString::number(port));
        settings.writeString(key, "HostUser", user);
    }

    // Returns the first root child whose text matches, cast to TServerNode, or nullptr when none
    // does; a reload makes new nodes, so callers look the node up again each time.
    TServerNode* server(const QString& name) const
    {
        for (int i = 0; i < tree.root()->childCount(); ++i) {
            if (tree.root()->child(i)->text() == name)
                return tree.root()->child(i)->objectAs<TServerNode>();
        }
        return nullptr;
    }

    // Gives an empty string when the file cannot be opened, so a contains() check on it then finds
    // nothing.
    QString fileText() const
    {
        QFile f(settings.filePath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Members are built in declaration order, so the tree, settings and scratch connection exist
    // before the registry that refers to them.
    test::ScriptedPrompter prompter;
    store::SettingsStore settings{store::SettingsStore::defaultPath()};
    tree::ObjectTree tree;
    db::Connection scratch;
    // The program's own store, as ApplyServerLogin uses it.
    tree::ServerRegistry registry{tree, settings, store::passwords(), scratch};

private:
    store::Options saved_;
};

TEST_F(NoKeyringTest, ThePasswordIsAskedOnceAndUsedUntilTheProgramEnds)
{
    const test::SandboxServer& s = test::sandbox();
    seed("00001", "Main", s.host, s.port, s.user);
    registry.LoadServerList();
    ASSERT_NE(server("Main"), nullptr);
    EXPECT_FALSE(server("Main")->PasswordKnown);

    db::Connection connection;
    prompter.answerText(s.password);
    // The one queued text answer is used here; the login is set on the connection without opening
    // it, which is why open() is called separately.
    ASSERT_TRUE(tree::ApplyServerLogin(connection, *server("Main"), "mysql"));
    EXPECT_EQ(prompter.prompts(),
              (std::vector<test::Prompt>{
                  {test::Kind::TextInput, "Password for " + s.user + "@" + s.host + " (Main)"}}));
    EXPECT_EQ(connection.password(), s.password);
    EXPECT_NO_THROW(connection.open());
    EXPECT_EQ(connection.query("select database()").text(0, 0), "mysql");

    // Asked no more: not for the same node, nor for the node a reload makes.
    prompter.clear();
    // The prompter has been cleared with nothing queued, so any further password question would
    // show up in prompts().
    db::Connection second;
    ASSERT_TRUE(tree::ApplyServerLogin(second, *server("Main"), "test"));
    // The reload builds new server nodes, so PasswordKnown staying true shows the password is held
    // by the session store, not by the old node.
    registry.LoadServerList();
    ASSERT_TRUE(server("Main")->PasswordKnown);
    EXPECT_TRUE(registry.TestServerConnection(server("Main")));
    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_FALSE(fileText().contains(s.password));
}

TEST_F(NoKeyringTest, ACancelLeavesTheConnectionAsItWas)
{
    const test::SandboxServer& s = test::sandbox();
    seed("00001", "Main", s.host, s.port, s.user);
    seed("00002", "Other", "127.0.0.1", 1, "nobody");
    registry.LoadServerList();

    db::Connection connection;
    // Two answers in order: the sandbox password for Main, then Cancel for the question about
    // Other.
    prompter.answerText(s.password).answerCancelInput();
    ASSERT_TRUE(tree::ApplyServerLogin(connection, *server("Main"), "mysql"));
    connection.open();

    // Other points at port 1 with user nobody; after the cancel none of the open connection's
    // login fields may change.
    EXPECT_FALSE(tree::ApplyServerLogin(connection, *server("Other"), "test"));
    EXPECT_TRUE(connection.isOpen());
    EXPECT_EQ(connection.hostName(), s.host);
    EXPECT_EQ(connection.port(), s.port);
    EXPECT_EQ(connection.user(), s.user);
    EXPECT_EQ(connection.password(), s.password);
    EXPECT_EQ(connection.database(), "mysql");
    EXPECT_FALSE(server("Other")->PasswordKnown);
    EXPECT_EQ(prompter.texts().last(), "Password for nobody@127.0.0.1 (Other)");
}

TEST_F(NoKeyringTest, AddServerKeepsThePasswordInMemoryOnly)
{
    const test::SandboxServer& s = test::sandbox();
    test::ScriptedServerDialog dialog;
    dialog.answer(tree::ServerFields{"Main", s.host, QString::number(s.port), s.user, s.password});
    registry.acAddServerExecute(dialog);

    ASSERT_NE(server("Main"), nullptr);
    EXPECT_TRUE(server("Main")->PasswordKnown);
    EXPECT_TRUE(registry.TestServerConnection(server("Main")));
    EXPECT_TRUE(prompter.prompts().empty());
    // The entry is checked to be there so that the missing password cannot be explained by nothing
    // having been written.
    EXPECT_TRUE(fileText().contains("HostUser"));
    EXPECT_FALSE(fileText().contains(s.password));
}

// With no keyring to move it into, a HostPass value left in the file is read and used, and the
// file keeps it.
TEST_F(NoKeyringTest, APasswordLeftInTheFileStaysThereUntilAKeyringTakesIt)
{
    seed("00001", "Old", "old.example", 3306, "u");
    settings.writeString("Servers/00001", "HostPass", "legacy-Pw7");

    registry.LoadServerList();

    ASSERT_NE(server("Old"), nullptr);
    EXPECT_TRUE(server("Old")->PasswordKnown);
    EXPECT_EQ(server("Old")->HostPass, "legacy-Pw7");
    EXPECT_EQ(settings.readString("Servers/00001", "HostPass"), std::optional<QString>("legacy-Pw7"));
}

TEST_F(NoKeyringTest, APasswordTheServerRefusesIsAskedAgain)
{
    const test::SandboxServer& s = test::sandbox();
    seed("00001", "Main", s.host, s.port, s.user);
    registry.LoadServerList();
    const QString caption = "Password for " + s.user + "@" + s.host + " (Main)";

    // A typo, then the right one: the server takes the second.
    prompter.answerText("typo").answerText(s.password);
    // OpenScratchConnection asks again after the server refuses a password and stores the accepted
    // one in HostPass.
    EXPECT_TRUE(tree::OpenScratchConnection(scratch, *server("Main")));
    EXPECT_TRUE(scratch.isOpen());
    EXPECT_EQ(prompter.prompts(), (std::vector<test::Prompt>{{test::Kind::TextInput, caption},
                                                             {test::Kind::TextInput, caption}}));
    EXPECT_EQ(server("Main")->HostPass, s.password);

    // A wrong answer, then Cancel: no connection, nothing thrown.
    scratch.close();
    // Without this the accepted password from above would be used again and no question would be
    // asked.
    server("Main")->PasswordKnown = false;
    prompter.clear();
    prompter.answerText("typo").answerCancelInput();
    EXPECT_FALSE(tree::OpenScratchConnection(scratch, *server("Main")));
    EXPECT_FALSE(scratch.isOpen());
    // One question for the wrong answer and one that was cancelled; the call returns false rather
    // than throwing.
    EXPECT_EQ(prompter.prompts().size(), 2u);
}

} // namespace
