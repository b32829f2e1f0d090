// The server list against the sandbox server and a real keyring: loading it,
// Add server, Properties and Remove server.
#include "db/connection.h"
#include "db/db_error.h"
#include "store/options.h"
#include "store/password_store.h"
#include "store/settings_store.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"
#include "tree/object_tree.h"
#include "tree/scripted_server_dialog.h"
#include "tree/server_registry.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include <ostream>

// Same printer as the other test file: QString values appear quoted in gtest failure output.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using tree::ServerFields;
using tree::TreeNode;
using tree::TServerNode;

// Every PasswordStore built with this service name, including the fresh ones in keyringHolds,
// reads and writes the same keyring entries.
const QString kService = QStringLiteral("TornquilRegistryTest");

// The exact question Properties asks when Idiotic is nonzero; the CR LF pairs are part of the
// compared text.
const QString kChangedQuestion =
    "You have changed the server properties! This will close all open databases, tables and SQL objects on "
    "that server!!\r\n\r\nAre you sure?";

// The exact remove question, with the server's name inside the brackets, for example [Main].
QString removeQuestion(const QString& name)
{
    return "You are going to remove the server [" + name +
           "]! This action will REALLY remove the server from the tree!!\r\n\r\nAre you sure?";
}

// The bare port message, as ApplyServerLogin throws it; Add server appends " Server not added!"
// and Properties appends " Server properties not changed!".
QString badPort(const QString& port)
{
    return "Port must be a number from 1 to 65535 [" + port + "]!";
}

// Every hook and every node deletion appends a short line to events, so tests can compare the
// exact order of splash, window closing, deletion and expanding.
class ServerRegistryTest : public ::testing::Test
{
protected:
    // Idiotic 0 means no confirmation is asked unless a test turns it on; SplashPeriod 0 keeps
    // LoadServerList from waiting.
    void SetUp() override
    {
        saved_ = store::options();
        store::options().SplashPeriod = 0;
        store::options().Idiotic = 0;
        QFile::remove(settings.filePath());
        // Records each node's text just before it is deleted, so "delete X" lines show deletion
        // order, leaves before parents.
        QObject::connect(&tree, &tree::ObjectTree::nodeAboutToBeDeleted,
                         [this](TreeNode* node) { events << "delete " + node->text(); });
    }

    // Keyring entries are removed by the subkeys still in the file, so this has to happen before
    // the file goes.
    void TearDown() override
    {
        for (const QString& subkey : settings.subgroups("Servers"))
            keyring.remove("Servers/" + subkey);
        QFile::remove(settings.filePath());
        store::options() = saved_;
    }

    // The registry gets these hooks when it is constructed, so a test that needs other hooks
    // builds a second registry instead.
    tree::ServerRegistry::Hooks hooks()
    {
        tree::ServerRegistry::Hooks h;
        h.showSplash = [this] { events << "showSplash"; };
        h.closeSplash = [this] { events << "closeSplash"; };
        h.closeWindowsWithCaptionPrefix = [this](const QString& prefix) { events << "close " + prefix; };
        h.expandServer = [this](TreeNode* node) { events << "expand " + node->text(); };
        h.expandRoot = [this] { events << "expandRoot"; };
        return h;
    }

    // A stored server entry; its password goes to the keyring unless nullopt.
    void seed(const QString& subkey, const QString& name, const QString& ip, const QString& port,
              const QString& user, const std::optional<QString>& password)
    {
        const QString key = "Servers/" + subkey;
        settings.writeString(key, "HostName", name);
        settings.writeString(key, "HostIP", ip);
        settings.writeString(key, "HostPort", port);
        settings.writeString(key, "HostUser", user);
        // Removing the entry for nullopt clears anything an earlier case left, so the server loads
        // with PasswordKnown false.
        if (password)
            ASSERT_TRUE(keyring.write(key, *password)) << keyring.lastError().toStdString();
        else
            keyring.remove(key);
    }

    // An entry that reaches the sandbox server with its real password kept in the keyring.
    void seedSandbox(const QString& subkey, const QString& name)
    {
        const test::SandboxServer& s = test::sandbox();
        seed(subkey, name, s.host, QString::number(s.port), s.user, s.password);
    }

    // Dialog answer for the sandbox server under the given name, with a default transport.
    ServerFields sandboxFields(const QString& name)
    {
        const test::SandboxServer& s = test::sandbox();
        return {name, s.host, QString::number(s.port), s.user, s.password};
    }

    // Texts of the root's children in tree order, which is the order the registry added them.
    QStringList serverTexts() const
    {
        QStringList texts;
        for (int i = 0; i < tree.root()->childCount(); ++i)
            texts << tree.root()->child(i)->text();
        return texts;
    }

    // First match only, so with duplicate names the earlier node is returned.
    TreeNode* serverNode(const QString& text) const
    {
        for (int i = 0; i < tree.root()->childCount(); ++i) {
            if (tree.root()->child(i)->text() == text)
                return tree.root()->child(i);
        }
        return nullptr;
    }

    TServerNode* server(const QString& text) const
    {
        TreeNode* node = serverNode(text);
        return node ? node->objectAs<TServerNode>() : nullptr;
    }

    // The keyring as another run of the program sees it (no session memory).
    std::optional<QString> keyringHolds(const QString& key)
    {
        // Gives nullopt when the keyring has no entry for the key, which tests use to prove an
        // entry was never written or was removed.
        store::PasswordStore fresh(kService);
        return fresh.read(key);
    }

    // "<missing>" tells an absent value apart from an empty one, for example an empty HostPort.
    QString stored(const QString& key, const QString& name) const
    {
        return settings.readString(key, name).value_or("<missing>");
    }

    test::ScriptedPrompter prompter;
    store::SettingsStore settings{store::SettingsStore::defaultPath()};
    store::PasswordStore keyring{kService};
    tree::ObjectTree tree;
    db::Connection scratch;
    // Declared before registry, whose hooks append to it while the registry is in use.
    QStringList events;
    tree::ServerRegistry registry{tree, settings, keyring, scratch, hooks()};

private:
    store::Options saved_;
};

TEST_F(ServerRegistryTest, LoadReplacesTheTreeWithTheStoredServersInStoreOrder)
{
    // What was there before, down to a table, goes first, from the last node up.
    auto [old, oldObject] = tree.addNode<TServerNode>(tree.root(), "Old");
    // A chain server, database, tables, so the deletion order below shows that children go before
    // their parents.
    TreeNode* shop = tree.addNode<tree::TDatabaseNode>(old, "shop").first;
    tree.addNode<tree::TTablesNode>(shop, "tables");
    tree.addNode<TServerNode>(tree.root(), "Old2");

    // Seeded out of order; the load must still list them by subkey: 00001 Alpha, 00002 Beta, 00003
    // Gamma.
    seed("00002", "Beta", "db2.example", "", "bob", "beta-pw");
    seed("00001", "Alpha", "db1.example", "3307", "al", "alpha-pw");
    seed("00003", "Gamma", "db3.example", "3308", "gus", std::nullopt);

    registry.LoadServerList();

    // Old2 is the last root child and goes first; inside Old the deepest node goes first: tables,
    // shop, then Old itself.
    EXPECT_EQ(events, QStringList({"delete Old2", "delete tables", "delete shop", "delete Old", "showSplash",
                                   "closeSplash", "expandRoot"}));
    EXPECT_EQ(serverTexts(), QStringList({"Alpha", "Beta", "Gamma"}));
    EXPECT_TRUE(prompter.prompts().empty());

    const struct
    {
        QString name, ip, port, user, key;
        bool known;
        QString pass;
    } expected[] = {
        {"Alpha", "db1.example", "3307", "al", "Servers/00001", true, "alpha-pw"},
        {"Beta", "db2.example", "3306", "bob", "Servers/00002", true, "beta-pw"},
        {"Gamma", "db3.example", "3308", "gus", "Servers/00003", false, ""},
    };
    // Every loaded server node has image index 6, no children yet and InitDone false.
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name.toStdString());
        TreeNode* node = serverNode(e.name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->imageIndex(), 6);
        EXPECT_EQ(node->childCount(), 0);
        auto* s = node->objectAs<TServerNode>();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->HostName, e.name);
        EXPECT_EQ(s->HostIP, e.ip);
        EXPECT_EQ(s->HostPort, e.port);
        EXPECT_EQ(s->HostUser, e.user);
        EXPECT_EQ(s->HostRegNumber, e.key);
        EXPECT_EQ(s->PasswordKnown, e.known);
        EXPECT_EQ(s->HostPass, e.pass);
        EXPECT_FALSE(s->InitDone);
    }
    // An empty port is read as 3306 but stays empty in the file.
    EXPECT_EQ(stored("Servers/00002", "HostPort"), "");
}

// The warning names Main once, for the second Main; "main" differs only in case and is not
// reported; all three are still added.
TEST_F(ServerRegistryTest, LoadWarnsOfTwoStoredServersWithOneNameAndAddsBoth)
{
    seed("00001", "Main", "a.example", "3306", "u", "p1");
    seed("00002", "Main", "b.example", "3306", "u", "p2");
    seed("00003", "main", "c.example", "3306", "u", "p3");

    registry.LoadServerList();

    EXPECT_EQ(prompter.messages(),
              QStringList({"Server name is not unique [Main]! This may cause serious troubles(tm)!!"}));
    EXPECT_EQ(serverTexts(), QStringList({"Main", "Main", "main"}));
    // The second child has b.example, so the duplicate did not replace the first Main.
    EXPECT_EQ(tree.root()->child(1)->objectAs<TServerNode>()->HostIP, "b.example");
}

// The legacy HostPass value is moved: it ends up in the keyring and is removed from the file,
// while the other values stay.
TEST_F(ServerRegistryTest, LoadMovesAPasswordLeftInTheFileIntoTheKeyring)
{
    seed("00001", "Old", "a.example", "3306", "u", std::nullopt);
    settings.writeString("Servers/00001", "HostPass", "legacy-Pw7");

    registry.LoadServerList();

    TServerNode* s = server("Old");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->PasswordKnown);
    EXPECT_EQ(s->HostPass, "legacy-Pw7");
    EXPECT_FALSE(settings.hasValue("Servers/00001", "HostPass"));
    EXPECT_EQ(keyringHolds("Servers/00001"), std::optional<QString>("legacy-Pw7"));
    EXPECT_EQ(stored("Servers/00001", "HostIP"), "a.example");
}

// The close hook only sees the 20 ms timer fired if LoadServerList keeps handling events while it
// waits the 300 ms; the 3000 ms bound catches a wait that does not end.
TEST_F(ServerRegistryTest, TheSplashStaysForSplashPeriodWhileEventsAreStillHandled)
{
    seed("00001", "Main", "a.example", "3306", "u", "p");
    store::options().SplashPeriod = 300;
    QElapsedTimer clock;
    qint64 shownAt = -1;
    qint64 closedAt = -1;
    bool timerFired = false;
    tree::ServerRegistry::Hooks h = hooks();
    // The timer is tied to context, which is declared after the flags it sets and so is destroyed
    // before them; a timer still pending at the end cannot touch them.
    QObject context;
    h.showSplash = [&] {
        shownAt = clock.elapsed();
        // Stands for the splash's paint event.
        QTimer::singleShot(20, &context, [&] { timerFired = true; });
    };
    h.closeSplash = [&] {
        closedAt = clock.elapsed();
        events << (timerFired ? "closed after the timer" : "closed before the timer");
    };
    // A second registry over the same tree, settings, keyring and scratch, only with these hooks.
    tree::ServerRegistry withSplash(tree, settings, keyring, scratch, h);

    clock.start();
    withSplash.LoadServerList();

    ASSERT_GE(shownAt, 0);
    EXPECT_GE(closedAt - shownAt, 300);
    EXPECT_LT(closedAt - shownAt, 3000);
    EXPECT_TRUE(events.contains("closed after the timer"));
    EXPECT_EQ(serverTexts(), QStringList({"Main"}));
}

// The new subkey is the last existing subkey in text order plus one, padded to five digits, moving
// on while the number is taken; for {"00010", "0009"} text order puts "0009" last, 9 + 1 gives
// "00010", which is taken, so "00011" is used.
TEST_F(ServerRegistryTest, AddServerTakesTheNumberAfterTheLastSubkeyInTextOrder)
{
    const struct
    {
        const char* name;
        QStringList existing;
        QString expected;
    } cases[] = {
        {"empty list", {}, "00001"},
        {"gaps are not filled", {"00001", "00003"}, "00004"},
        {"carry into the next digit", {"00009"}, "00010"},
        {"more than five digits are kept", {"99999"}, "100000"},
        {"a last name that is no number counts as 0", {"00004", "abc"}, "00001"},
        // Text order puts 0009 last; 00010 is taken, so it moves on rather than overwrite it.
        {"a taken number is never reused", {"00010", "0009"}, "00011"},
        {"nor past the five digits", {"100000", "99999"}, "100001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no file and no keyring entries, then loads, so only what Add
        // server does shows in events.
        for (const QString& subkey : settings.subgroups("Servers"))
            keyring.remove("Servers/" + subkey);
        QFile::remove(settings.filePath());
        int n = 0;
        for (const QString& subkey : c.existing)
            seed(subkey, QString("S%1").arg(++n), "h.example", "3306", "u", "pw-" + subkey);
        registry.LoadServerList();
        events.clear();

        test::ScriptedServerDialog dialog;
        dialog.answer(ServerFields{"New", "new.example", "3310", "nina", "new-Pw1"});
        registry.acAddServerExecute(dialog);

        // Add server shows the dialog once, in add mode, with blank fields, port 3306 and TLS
        // offered as Preferred.
        ASSERT_EQ(dialog.shown().size(), 1u);
        EXPECT_FALSE(dialog.shown()[0].properties);
        tree::ServerTransport offered;
        offered.tls.mode = db::TlsMode::Preferred;
        EXPECT_EQ(dialog.shown()[0].initial, (ServerFields{"", "", "3306", "", "", offered}));

        // The expected subkeys are sorted because the settings store is expected to list them in
        // text order.
        QStringList expectedSubkeys = c.existing;
        expectedSubkeys << c.expected;
        expectedSubkeys.sort();
        EXPECT_EQ(settings.subgroups("Servers"), expectedSubkeys);
        const QString key = "Servers/" + c.expected;
        EXPECT_EQ(stored(key, "HostName"), "New");
        EXPECT_EQ(stored(key, "HostIP"), "new.example");
        EXPECT_EQ(stored(key, "HostPort"), "3310");
        EXPECT_EQ(stored(key, "HostUser"), "nina");
        // Only the four plain values are written: no password and, for a default transport, no
        // connection settings.
        EXPECT_EQ(settings.valueNames(key), QStringList({"HostName", "HostIP", "HostPort", "HostUser"}));
        EXPECT_EQ(keyringHolds(key), std::optional<QString>("new-Pw1"));
        // Existing entries keep their values.
        for (const QString& subkey : c.existing)
            EXPECT_NE(stored("Servers/" + subkey, "HostName"), "New") << subkey.toStdString();

        // The list is loaded again, with the new server in it.
        EXPECT_TRUE(events.contains("showSplash"));
        TServerNode* added = server("New");
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->HostRegNumber, key);
        EXPECT_EQ(added->HostPass, "new-Pw1");
        // The reloaded tree has every old server plus the new one.
        EXPECT_EQ(tree.root()->childCount(), c.existing.size() + 1);
    }
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(ServerRegistryTest, AddServerRefusesIncompleteAndDuplicateNamesAndStoresNothing)
{
    const QString incomplete = "Incomplete server specification! Server nor added!!";
    const QString duplicate = "Server name is not unique [Main]! This may cause serious troubles(tm)! You "
                              "are NOT allowed to do this!!";
    const struct
    {
        const char* name;
        std::optional<ServerFields> answer;
        QStringList messages;
    } cases[] = {
        {"cancelled", std::nullopt, {}},
        {"empty name", ServerFields{"", "h.example", "3306", "u", "p"}, {incomplete}},
        {"empty IP", ServerFields{"Other", "", "3306", "u", "p"}, {incomplete}},
        {"empty user", ServerFields{"Other", "h.example", "3306", "", "p"}, {incomplete}},
        {"name in use", ServerFields{"Main", "h.example", "3306", "u", "p"}, {duplicate}},
        {"port 0", ServerFields{"Other", "h.example", "0", "u", "p"}, {badPort("0") + " Server not added!"}},
        {"port 65536",
         ServerFields{"Other", "h.example", "65536", "u", "p"},
         {badPort("65536") + " Server not added!"}},
        {"port not a number",
         ServerFields{"Other", "h.example", "33o6", "u", "p"},
         {badPort("33o6") + " Server not added!"}},
        {"port with a blank",
         ServerFields{"Other", "h.example", " 3306", "u", "p"},
         {badPort(" 3306") + " Server not added!"}},
    };
    seed("00001", "Main", "main.example", "3306", "u", "main-pw");
    registry.LoadServerList();
    // Snapshot of the file bytes after loading; each refused case must leave them exactly as they
    // are.
    const QByteArray before = [&] {
        QFile f(settings.filePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // An empty snapshot would make the byte comparison prove nothing.
    ASSERT_FALSE(before.isEmpty());

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        events.clear();
        test::ScriptedServerDialog dialog;
        dialog.answer(c.answer);
        registry.acAddServerExecute(dialog);

        EXPECT_EQ(prompter.messages(), c.messages);
        QFile f(settings.filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        // No events means no reload and no hook call for a refused or cancelled answer.
        EXPECT_TRUE(events.isEmpty()) << events.join(", ").toStdString();
        EXPECT_EQ(serverTexts(), QStringList({"Main"}));
        EXPECT_FALSE(keyringHolds("Servers/00002"));
    }
}

// A name differing only in case is accepted; an empty port is stored empty but read as 3306; an
// empty password is written to the keyring and counts as known, unlike a missing one.
TEST_F(ServerRegistryTest, AddServerTakesANameThatDiffersOnlyInCaseAndEmptyPortAndPassword)
{
    seed("00001", "Main", "main.example", "3306", "u", "main-pw");
    registry.LoadServerList();

    test::ScriptedServerDialog dialog;
    dialog.answer(ServerFields{"main", "other.example", "", "u2", ""});
    registry.acAddServerExecute(dialog);

    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_EQ(serverTexts(), QStringList({"Main", "main"}));
    EXPECT_EQ(stored("Servers/00002", "HostPort"), "");
    TServerNode* added = server("main");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->HostPort, "3306");
    EXPECT_EQ(added->HostPass, "");
    EXPECT_TRUE(added->PasswordKnown);
    EXPECT_EQ(keyringHolds("Servers/00002"), std::optional<QString>(""));
}

// The two passwords share the prefix pw-Zq83, so one search over every file catches either.
TEST_F(ServerRegistryTest, NoPasswordIsEverWrittenToAFile)
{
    const QString first = "pw-Zq83-first";
    const QString second = "pw-Zq83-second";
    test::ScriptedServerDialog dialog;
    dialog.answer(ServerFields{"Main", "main.example", "3306", "u", first});
    registry.acAddServerExecute(dialog);
    // Properties acts on the current node, so the new server is made current first.
    tree.setCurrentNode(serverNode("Main"));
    dialog.answer(ServerFields{"Main", "main.example", "3306", "u", second});
    registry.acEditServerExecute(dialog);

    EXPECT_EQ(keyringHolds("Servers/00001"), std::optional<QString>(second));
    EXPECT_EQ(server("Main")->HostPass, second);
    int files = 0;
    for (const char* variable : {"XDG_CONFIG_HOME", "TORNQUIL_HOME"}) {
        const QString folder = qEnvironmentVariable(variable);
        // Both folders must be set; searching an empty path would find nothing and pass for the
        // wrong reason.
        ASSERT_FALSE(folder.isEmpty()) << variable;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            const QByteArray bytes = f.readAll();
            ++files;
            EXPECT_FALSE(bytes.contains("pw-Zq83")) << path.toStdString();
        }
    }
    EXPECT_GE(files, 1); // the settings file itself was looked at
}

// Files under the config and program folders that hold `needle`.
QStringList filesHolding(const QByteArray& needle, int* looked)
{
    // An unreadable file is listed as "unreadable <path>", so a caller expecting an empty list
    // fails on it too.
    QStringList found;
    for (const char* variable : {"XDG_CONFIG_HOME", "TORNQUIL_HOME"}) {
        QDirIterator it(qEnvironmentVariable(variable), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                found << "unreadable " + path;
            // Counts every file visited, so callers can tell a clean folder from an empty one.
            ++*looked;
            if (f.readAll().contains(needle))
                found << path;
        }
    }
    return found;
}

// TLS and SSH host, port and user go to the file as text values; the SSH password is stored only
// in the keyring, under the server key plus "/SshPassword".
TEST_F(ServerRegistryTest, ConnectionSettingsGoToTheFileAndSshSecretsOnlyToTheKeyring)
{
    tree::ServerTransport t;
    t.tls = {db::TlsMode::Required, "/certs/ca.pem", "/certs/me.pem", "/certs/me-key.pem"};
    t.sshTunnel = true;
    t.sshHost = "jump.example";
    t.sshPort = "2222";
    t.sshUser = "jumper";
    t.sshPassword = "ssh-Xk41-password";
    test::ScriptedServerDialog dialog;
    dialog.answer(ServerFields{"Main", "db.internal", "3306", "u", "login-pw", t});
    registry.acAddServerExecute(dialog);

    // New servers start with TLS whenever the server offers it.
    ASSERT_EQ(dialog.shown().size(), 1u);
    EXPECT_EQ(dialog.shown()[0].initial.transport.tls.mode, db::TlsMode::Preferred);
    const QString key = "Servers/00001";
    const struct
    {
        const char* name;
        const char* value;
    } expected[] = {{"TlsMode", "required"},
                    {"TlsCaFile", "/certs/ca.pem"},
                    {"TlsCertFile", "/certs/me.pem"},
                    {"TlsKeyFile", "/certs/me-key.pem"},
                    {"SshTunnel", "1"},
                    {"SshHost", "jump.example"},
                    {"SshPort", "2222"},
                    {"SshUser", "jumper"},
                    {"SshKeyFile", "<missing>"},
                    {"SocketPath", "<missing>"}};
    // "<missing>" for SshKeyFile and SocketPath shows settings left unset are not written at all.
    for (const auto& e : expected)
        EXPECT_EQ(stored(key, e.name), QString::fromLatin1(e.value)) << e.name;
    EXPECT_EQ(keyringHolds(key + "/SshPassword"), std::optional<QString>("ssh-Xk41-password"));
    EXPECT_EQ(server("Main")->Transport, t);

    // A key file instead: its passphrase is kept, the password taken out.
    t.sshKeyFile = "/keys/id_ed25519";
    t.sshPassword.clear();
    t.sshPassphrase = "ssh-Xk41-passphrase";
    tree.setCurrentNode(serverNode("Main"));
    dialog.answer(ServerFields{"Main", "db.internal", "3306", "u", "login-pw", t});
    registry.acEditServerExecute(dialog);
    EXPECT_EQ(keyringHolds(key + "/SshPassphrase"), std::optional<QString>("ssh-Xk41-passphrase"));
    EXPECT_EQ(keyringHolds(key + "/SshPassword"), std::nullopt);

    // Another run of the program reads it all back.
    registry.LoadServerList();
    ASSERT_NE(server("Main"), nullptr);
    EXPECT_EQ(server("Main")->Transport, t);

    int looked = 0;
    // Both SSH secrets share the prefix ssh-Xk41, so no file may hold either.
    EXPECT_EQ(filesHolding("ssh-Xk41", &looked), QStringList());
    EXPECT_GE(looked, 1);

    tree.setCurrentNode(serverNode("Main"));
    // Removing the server also removes its SSH passphrase entry.
    registry.acRemoveServerExecute();
    EXPECT_EQ(keyringHolds(key + "/SshPassphrase"), std::nullopt);
}

TEST_F(ServerRegistryTest, AServerWithoutConnectionSettingsConnectsInClearTextAsBefore)
{
    seedSandbox("00001", "Old");
    registry.LoadServerList();
    ASSERT_NE(server("Old"), nullptr);
    EXPECT_EQ(server("Old")->Transport, tree::ServerTransport());
    ASSERT_TRUE(registry.TestServerConnection(server("Old")));
    // An empty Ssl_version session status means the scratch session is not encrypted.
    EXPECT_EQ(scratch.select("show session status like 'Ssl_version'").text(0, 1), "");

    // TLS required on the same server: every connection of it is encrypted.
    server("Old")->Transport.tls.mode = db::TlsMode::Required;
    // The transport is changed only on the node in memory, so this shows TestServerConnection uses
    // the node's current Transport.
    ASSERT_TRUE(registry.TestServerConnection(server("Old")));
    EXPECT_NE(scratch.select("show session status like 'Ssl_version'").text(0, 1), "");
}

// The answer equals what the dialog showed, so even with Idiotic 1 nothing is asked and nothing is
// written.
TEST_F(ServerRegistryTest, PropertiesWithoutAChangeAsksNothingAndWritesNothing)
{
    store::options().Idiotic = 1;
    seed("00001", "Main", "main.example", "", "u", "main-pw");
    registry.LoadServerList();
    // Changed behind the program's back: a write would put the old values back.
    settings.writeString("Servers/00001", "HostIP", "moved.example");
    ASSERT_TRUE(keyring.write("Servers/00001", "changed-pw"));
    tree.setCurrentNode(serverNode("Main"));

    test::ScriptedServerDialog dialog;
    dialog.answer(ServerFields{"Main", "main.example", "3306", "u", "main-pw"});
    registry.acEditServerExecute(dialog);

    ASSERT_EQ(dialog.shown().size(), 1u);
    EXPECT_TRUE(dialog.shown()[0].properties);
    // The dialog shows port 3306, the value read for the empty stored port, and the answer repeats
    // it, which counts as no change.
    EXPECT_EQ(dialog.shown()[0].initial, (ServerFields{"Main", "main.example", "3306", "u", "main-pw"}));
    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_EQ(stored("Servers/00001", "HostIP"), "moved.example");
    EXPECT_EQ(stored("Servers/00001", "HostPort"), "");
    EXPECT_EQ(keyringHolds("Servers/00001"), std::optional<QString>("changed-pw"));
}

// Each bad port is refused before anything happens: no windows closed, no children deleted,
// nothing stored, and the node keeps 3307.
TEST_F(ServerRegistryTest, PropertiesRefusesAPortThatIsNoPortAndChangesNothing)
{
    seed("00001", "Main", "main.example", "3307", "u", "main-pw");
    registry.LoadServerList();
    TreeNode* main = serverNode("Main");
    tree.addNode<tree::TDatabaseNode>(main, "shop");
    tree.setCurrentNode(main);
    // Besides the range ends 0 and 65536, a minus sign and a trailing letter are refused.
    for (const QString port : {"0", "65536", "-1", "3306x"}) {
        SCOPED_TRACE(port.toStdString());
        prompter.clear();
        events.clear();
        test::ScriptedServerDialog dialog;
        dialog.answer(ServerFields{"Main", "moved.example", port, "u", "main-pw"});
        registry.acEditServerExecute(dialog);

        EXPECT_EQ(prompter.messages(), QStringList{badPort(port) + " Server properties not changed!"});
        EXPECT_TRUE(events.isEmpty()) << events.join(", ").toStdString();
        EXPECT_EQ(stored("Servers/00001", "HostPort"), "3307");
        EXPECT_EQ(stored("Servers/00001", "HostIP"), "main.example");
        EXPECT_EQ(server("Main")->HostPort, "3307");
        EXPECT_EQ(main->childCount(), 1);
    }
}

// An empty password typed while none is known leaves it unknown and writes no keyring entry,
// though the new IP is stored; a typed password makes it known and stores it.
TEST_F(ServerRegistryTest, PropertiesLeavesAnUnknownPasswordUnknownUntilOneIsTyped)
{
    seed("00001", "Main", "main.example", "3306", "u", std::nullopt);
    registry.LoadServerList();
    tree.setCurrentNode(serverNode("Main"));
    TServerNode* object = server("Main");
    ASSERT_FALSE(object->PasswordKnown);

    test::ScriptedServerDialog dialog;
    dialog.answer(ServerFields{"Main", "moved.example", "3306", "u", ""});
    registry.acEditServerExecute(dialog);
    EXPECT_EQ(stored("Servers/00001", "HostIP"), "moved.example");
    EXPECT_FALSE(object->PasswordKnown);
    EXPECT_FALSE(keyringHolds("Servers/00001"));

    dialog.answer(ServerFields{"Main", "moved.example", "3306", "u", "typed-pw"});
    registry.acEditServerExecute(dialog);
    EXPECT_TRUE(object->PasswordKnown);
    EXPECT_EQ(object->HostPass, "typed-pw");
    EXPECT_EQ(keyringHolds("Servers/00001"), std::optional<QString>("typed-pw"));
    EXPECT_TRUE(prompter.prompts().empty());
}

// Idiotic 0 acts without asking; Idiotic 1 asks once, does nothing on No and acts on Yes, as with
// mode 0.
TEST_F(ServerRegistryTest, PropertiesAndRemoveAskOnlyInIdioticModeAndActOnlyOnYes)
{
    enum class Command
    {
        Properties,
        Remove
    };
    enum class Answer
    {
        None,
        Yes,
        No
    };
    const struct
    {
        const char* name;
        Command command;
        int idiotic;
        Answer answer;
        bool acts;
    } cases[] = {
        {"properties, mode 0", Command::Properties, 0, Answer::None, true},
        {"properties, mode 1, no", Command::Properties, 1, Answer::No, false},
        {"properties, mode 1, yes", Command::Properties, 1, Answer::Yes, true},
        {"remove, mode 0", Command::Remove, 0, Answer::None, true},
        {"remove, mode 1, no", Command::Remove, 1, Answer::No, false},
        {"remove, mode 1, yes", Command::Remove, 1, Answer::Yes, true},
    };
    // Each case seeds both servers again and reloads, so what an earlier case removed or changed
    // does not carry over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seed("00001", "Main", "main.example", "3306", "u", "main-pw");
        seed("00002", "Keep", "keep.example", "3306", "k", "keep-pw");
        registry.LoadServerList();
        tree.setCurrentNode(serverNode("Main"));
        prompter.clear();
        store::options().Idiotic = c.idiotic;
        if (c.answer == Answer::Yes)
            prompter.answerYes();
        else if (c.answer == Answer::No)
            prompter.answerNo();

        test::ScriptedServerDialog dialog;
        if (c.command == Command::Properties) {
            dialog.answer(ServerFields{"Main", "changed.example", "3306", "u", "new-pw"});
            registry.acEditServerExecute(dialog);
            EXPECT_EQ(prompter.texts(),
                      c.answer == Answer::None ? QStringList() : QStringList{kChangedQuestion});
            EXPECT_EQ(stored("Servers/00001", "HostIP"), c.acts ? "changed.example" : "main.example");
            EXPECT_EQ(server("Main")->HostIP, c.acts ? "changed.example" : "main.example");
            EXPECT_EQ(keyringHolds("Servers/00001"), std::optional<QString>(c.acts ? "new-pw" : "main-pw"));
        } else {
            registry.acRemoveServerExecute();
            EXPECT_EQ(prompter.texts(),
                      c.answer == Answer::None ? QStringList() : QStringList{removeQuestion("Main")});
            EXPECT_EQ(serverTexts(), c.acts ? QStringList({"Keep"}) : QStringList({"Main", "Keep"}));
            EXPECT_EQ(settings.subgroups("Servers"),
                      c.acts ? QStringList({"00002"}) : QStringList({"00001", "00002"}));
            EXPECT_EQ(keyringHolds("Servers/00001"),
                      c.acts ? std::nullopt : std::optional<QString>("main-pw"));
        }
        // The other server is never touched.
        EXPECT_EQ(stored("Servers/00002", "HostIP"), "keep.example");
        EXPECT_EQ(keyringHolds("Servers/00002"), std::optional<QString>("keep-pw"));
    }
}

// The window prefix is the server name plus a dot, so Main2's windows stay open; only Main's
// children are deleted.
TEST_F(ServerRegistryTest, PropertiesClosesOnlyTheWindowsOfThatServer)
{
    seed("00001", "Main", "127.0.0.1", "1", "u", "p");
    seed("00002", "Main2", "127.0.0.1", "1", "u", "p");
    registry.LoadServerList();
    for (const char* name : {"Main", "Main2"})
        tree.addNode<tree::TDatabaseNode>(serverNode(name), "shop");
    tree.setCurrentNode(serverNode("Main"));
    events.clear();

    test::ScriptedServerDialog dialog;
    dialog.answer(ServerFields{"Main", "127.0.0.1", "2", "u", "p"});
    registry.acEditServerExecute(dialog);

    // Collects the prefixes passed to closeWindowsWithCaptionPrefix; exactly one is expected.
    QStringList prefixes;
    for (const QString& e : events) {
        if (e.startsWith("close "))
            prefixes << e.mid(6);
    }
    ASSERT_EQ(prefixes, QStringList({"Main."}));
    const QStringList captions = {"Main.shop.orders", "Main.shop.daily", "Main2.shop.orders"};
    QStringList closed;
    for (const QString& caption : captions) {
        if (caption.startsWith(prefixes[0]))
            closed << caption;
    }
    EXPECT_EQ(closed, QStringList({"Main.shop.orders", "Main.shop.daily"}));
    EXPECT_EQ(serverNode("Main")->childCount(), 0);
    EXPECT_EQ(serverNode("Main2")->childCount(), 1);
}

// Add server reloads the whole tree, Properties clears the server's children and Remove deletes
// the server; each must close the connection of a database node it deletes.
TEST_F(ServerRegistryTest, AddPropertiesAndRemoveCloseTheConnectionsOfTheDatabaseNodesTheyDelete)
{
    const struct
    {
        const char* name;
        std::function<void(TreeNode* main)> run;
    } cases[] = {
        {"Add server (reloads the list)",
         [this](TreeNode*) {
             test::ScriptedServerDialog dialog;
             dialog.answer(ServerFields{"Other", "127.0.0.1", "1", "u", "p"});
             registry.acAddServerExecute(dialog);
         }},
        {"Properties",
         [this](TreeNode* main) {
             tree.setCurrentNode(main);
             test::ScriptedServerDialog dialog;
             dialog.answer(ServerFields{"Main", "127.0.0.1", "1", "u", "p"});
             registry.acEditServerExecute(dialog);
         }},
        {"Remove server",
         [this](TreeNode* main) {
             tree.setCurrentNode(main);
             registry.acRemoveServerExecute();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seedSandbox("00001", "Main");
        registry.LoadServerList();
        TreeNode* main = serverNode("Main");
        ASSERT_NE(main, nullptr);
        tree::TDatabaseNode* database = tree.addNode<tree::TDatabaseNode>(main, "mysql").second;
        // The login is set on the database node's own connection, which is then opened, so the
        // test starts with a live connection.
        ASSERT_TRUE(tree::ApplyServerLogin(*database->Database(), *server("Main"), "mysql"));
        database->Database()->open();
        ASSERT_TRUE(database->Database()->isOpen());

        c.run(main);

        EXPECT_FALSE(database->Database()->isOpen());
    }
}

// Properties closes the server's windows, deletes its children, last child first and leaves before
// parents, and expands the server again only if the new settings connect.
TEST_F(ServerRegistryTest, PropertiesListsTheDatabasesAgainOnlyWhenTheNewSettingsConnect)
{
    const test::SandboxServer& s = test::sandbox();
    const struct
    {
        const char* name;
        ServerFields fields;
        bool connects;
    } cases[] = {
        {"sandbox server", {"Renamed", s.host, QString::number(s.port), s.user, s.password}, true},
        {"nothing listens", {"Renamed", "127.0.0.1", "1", s.user, s.password}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seed("00001", "Main", "old.invalid", "3306", "old", "old-pw");
        registry.LoadServerList();
        TreeNode* main = serverNode("Main");
        TServerNode* object = server("Main");
        // Marks the server as already listed; a server with InitDone false is handled by the test
        // after this one.
        object->InitDone = true;
        TreeNode* shop = tree.addNode<tree::TDatabaseNode>(main, "shop").first;
        tree.addNode<tree::TTablesNode>(shop, "tables");
        tree.addNode<tree::TDatabaseNode>(main, "test");
        tree.setCurrentNode(main);
        // Closed first, so isOpen afterwards shows only what Properties did.
        scratch.close();
        events.clear();

        test::ScriptedServerDialog dialog;
        dialog.answer(c.fields);
        registry.acEditServerExecute(dialog);

        QStringList expected = {"close Main.", "delete test", "delete tables", "delete shop"};
        if (c.connects)
            expected << "expand Main";
        EXPECT_EQ(events, expected);
        EXPECT_TRUE(prompter.prompts().empty());
        // The node keeps its text until the list is loaded again.
        EXPECT_EQ(main->text(), "Main");
        EXPECT_EQ(main->childCount(), 0);
        EXPECT_FALSE(object->InitDone);
        EXPECT_EQ(object->HostName, "Renamed");
        EXPECT_EQ(stored("Servers/00001", "HostName"), "Renamed");
        EXPECT_EQ(stored("Servers/00001", "HostPort"), c.fields.port);
        // The scratch connection was pointed at the new settings and stays open when it could.
        EXPECT_EQ(scratch.isOpen(), c.connects);
        EXPECT_EQ(scratch.hostName(), c.fields.ip);
        EXPECT_EQ(scratch.port(), c.fields.port.toUInt());
        EXPECT_EQ(scratch.database(), "mysql");
    }
}

// With InitDone false, Properties stores the new values but closes no windows, expands nothing and
// leaves the scratch connection untouched, with an empty host name.
TEST_F(ServerRegistryTest, PropertiesOfAServerNeverListedStoresTheValuesAndConnectsNowhere)
{
    seed("00001", "Main", "127.0.0.1", "1", "u", "p");
    registry.LoadServerList();
    tree.setCurrentNode(serverNode("Main"));
    events.clear();

    test::ScriptedServerDialog dialog;
    dialog.answer(sandboxFields("Main"));
    registry.acEditServerExecute(dialog);

    EXPECT_TRUE(events.isEmpty()) << events.join(", ").toStdString();
    EXPECT_FALSE(scratch.isOpen());
    EXPECT_EQ(scratch.hostName(), "");
    EXPECT_EQ(stored("Servers/00001", "HostPort"), QString::number(test::sandbox().port));
}

// A known but wrong password makes the test fail and leaves scratch closed; no question is asked
// because the password is known.
TEST_F(ServerRegistryTest, TestServerConnectionOpensTheScratchConnectionOnMysql)
{
    seedSandbox("00001", "Good");
    seed("00002", "Refused", test::sandbox().host, QString::number(test::sandbox().port),
         test::sandbox().user, "wrong-password");
    registry.LoadServerList();

    EXPECT_TRUE(registry.TestServerConnection(server("Good")));
    EXPECT_TRUE(scratch.isOpen());
    EXPECT_EQ(scratch.database(), "mysql");
    EXPECT_EQ(scratch.query("select database()").text(0, 0), "mysql");

    EXPECT_FALSE(registry.TestServerConnection(server("Refused")));
    EXPECT_FALSE(scratch.isOpen());
    EXPECT_TRUE(prompter.prompts().empty());
}

// A password typed for a server with none stored survives a reload in session memory and is never
// written to the keyring.
TEST_F(ServerRegistryTest, APasswordAskedForIsKeptForTheSessionAcrossReloads)
{
    const test::SandboxServer& s = test::sandbox();
    seed("00001", "Main", s.host, QString::number(s.port), s.user, std::nullopt);
    registry.LoadServerList();
    ASSERT_FALSE(server("Main")->PasswordKnown);

    prompter.answerText(s.password);
    EXPECT_TRUE(registry.TestServerConnection(server("Main")));
    EXPECT_EQ(prompter.texts(), QStringList({"Password for " + s.user + "@" + s.host + " (Main)"}));

    registry.LoadServerList();
    prompter.clear();
    ASSERT_TRUE(server("Main")->PasswordKnown);
    EXPECT_EQ(server("Main")->HostPass, s.password);
    // Closed so the second TestServerConnection has to log in again with the kept password.
    scratch.close();
    EXPECT_TRUE(registry.TestServerConnection(server("Main")));
    EXPECT_TRUE(prompter.prompts().empty());
    // Kept in memory only.
    EXPECT_FALSE(keyringHolds("Servers/00001"));
}

// Cancelling the question for Unknown must leave scratch open with all of Good's login values.
TEST_F(ServerRegistryTest, ACancelledPasswordQuestionLeavesTheConnectionAlone)
{
    seedSandbox("00001", "Good");
    seed("00002", "Unknown", "other.invalid", "1", "x", std::nullopt);
    registry.LoadServerList();
    ASSERT_TRUE(registry.TestServerConnection(server("Good")));

    prompter.answerCancelInput();
    EXPECT_FALSE(registry.TestServerConnection(server("Unknown")));

    EXPECT_TRUE(scratch.isOpen());
    EXPECT_EQ(scratch.hostName(), test::sandbox().host);
    EXPECT_EQ(scratch.port(), test::sandbox().port);
    EXPECT_FALSE(server("Unknown")->PasswordKnown);
    EXPECT_EQ(scratch.user(), test::sandbox().user);
    EXPECT_EQ(scratch.password(), test::sandbox().password);
    EXPECT_EQ(prompter.texts(), QStringList({"Password for x@other.invalid (Unknown)"}));
}

// An empty port becomes 3306 and 1 to 65535 are taken; anything else throws DbError with the bare
// port message; 4294970602 is 2^32 + 3306, so a parse that wrapped to 32 bits would wrongly give
// 3306.
TEST(ApplyServerLogin, SetsTheServersLoginAndRefusesAPortThatIsNoPort)
{
    const struct
    {
        QString port;
        std::optional<unsigned> expected; // nullopt: refused
    } cases[] = {
        {"3307", 3307}, {"", 3306}, {"65535", 65535}, {"1", 1},      {"33o6", {}},       {"-1", {}},
        {"70000", {}},  {"0", {}},  {"65536", {}},    {" 3306", {}}, {"4294970602", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        TServerNode server;
        server.HostName = "Main";
        server.HostIP = "db.example";
        server.HostPort = c.port;
        server.HostUser = "admin";
        server.HostPass = "pw";
        server.PasswordKnown = true;
        db::Connection connection;
        // A refused port must throw; a normal return is reported as a failure, and the connection
        // must still have no host.
        if (!c.expected) {
            // Refused, with nothing set: the caller reports the text as a failed connection.
            try {
                tree::ApplyServerLogin(connection, server, "shop");
                ADD_FAILURE() << "port taken";
            } catch (const db::DbError& e) {
                EXPECT_EQ(e.message(), badPort(c.port));
            }
            EXPECT_EQ(connection.hostName(), "");
            continue;
        }
        ASSERT_TRUE(tree::ApplyServerLogin(connection, server, "shop"));
        EXPECT_EQ(connection.hostName(), "db.example");
        EXPECT_EQ(connection.port(), *c.expected);
        EXPECT_EQ(connection.user(), "admin");
        EXPECT_EQ(connection.password(), "pw");
        EXPECT_EQ(connection.database(), "shop");
        // ApplyServerLogin only sets the login; it never opens the connection.
        EXPECT_FALSE(connection.isOpen());
    }
}

} // namespace
