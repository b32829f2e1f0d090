// SSH tunnels through a private sshd on 127.0.0.1, with its own host key
// and an authorized key made for the test, to the sandbox server.
#include "db/connection.h"
#include "db/db_error.h"
#include "net/ssh_tunnel.h"
#include "store/table_activity.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"
#include "tree/navigator.h"
#include "tree/object_tree.h"
#include "tree/server_registry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

const QString kPassphrase = QStringLiteral("test-Jq58-passphrase");

// Prints the reason and aborts the whole test process. It is used where a missing tool or a dead
// sshd would leave nothing for the later tests to check.
[[noreturn]] void fatal(const QString& text)
{
    std::fprintf(stderr, "FATAL: %s\n", qPrintable(text));
    std::abort();
}

// Runs a helper program to the end and returns its standard output. A run longer than 60 seconds,
// a crash or a nonzero exit code goes to fatal, with the program's standard error in the message.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        fatal(program + " " + args.join(' ') + " failed: " + QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Tells whether something listens on the loopback port by trying one TCP connect. The socket is
// closed right after, so each probe costs sshd one short connection.
bool accepts(unsigned port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

// Binding to port zero lets the kernel pick a free loopback port, which getsockname reads back.
// The socket is closed before returning, so sshd binds a port that was merely free a moment ago.
unsigned freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname both reads and overwrites this length.
    socklen_t length = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// sshd in the foreground, as a child of the test, on a port of its own.
class PrivateSshd
{
public:
    // Keys, authorized_keys, known_hosts and the config must all exist before sshd starts. The
    // accept loop then ensures no test reaches sshd before it listens.
    PrivateSshd()
    {
        const QString sshd = QStringLiteral("/usr/sbin/sshd");
        if (!QFileInfo(sshd).isExecutable())
            fatal("no /usr/sbin/sshd: install openssh-server (scripts/install-deps.sh)");
        if (::geteuid() == 0)
            QDir().mkpath(QStringLiteral("/run/sshd")); // its privilege separation folder
        const QDir d(dir.path());
        hostKey = d.filePath("host_key");
        userKey = d.filePath("user_key");
        knownHosts = d.filePath("known_hosts");
        // The host key has an empty passphrase so sshd can load it unattended. The user key is
        // encrypted with kPassphrase, which the tunnel must supply.
        run("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", hostKey});
        run("ssh-keygen", {"-q", "-t", "ed25519", "-N", kPassphrase, "-f", userKey});
        // authorized_keys holds only the test's public user key, so this key is the one that can
        // log in.
        QFile::copy(userKey + ".pub", d.filePath("authorized_keys"));
        // Opening for writing creates an empty known_hosts, so the first tunnel finds sshd's host
        // key unknown.
        QFile(knownHosts).open(QIODevice::WriteOnly);
        port = freePort();
        QFile config(d.filePath("sshd_config"));
        config.open(QIODevice::WriteOnly);
        // StrictModes no lets sshd read files in the temporary folder whatever their permissions.
        // Only public key login is enabled, and AllowTcpForwarding is what the tunnel needs.
        // PermitRootLogin prohibit-password still allows key login when the tests run as root.
        config.write(QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\nPidFile %3\n"
                                    "AuthorizedKeysFile %4\nStrictModes no\nUsePAM no\n"
                                    "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                                    "PubkeyAuthentication yes\nAllowTcpForwarding yes\n"
                                    "PermitRootLogin prohibit-password\nLogLevel ERROR\n")
                         .arg(port)
                         .arg(hostKey, d.filePath("sshd.pid"), d.filePath("authorized_keys"))
                         .toUtf8());
        config.close();
        // sshd's errors appear on the test's own stderr, which is where the fatal message below
        // points.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // -D keeps sshd in the foreground as this QProcess's child, so the destructor can stop it.
        // -e sends its log to stderr.
        process.start(sshd, {"-D", "-e", "-f", config.fileName()});
        if (!process.waitForStarted())
            fatal("sshd did not start: " + process.errorString());
        // Polls about every 100 ms. If sshd exits during a wait, it rejected its config or port.
        while (!accepts(port)) {
            if (process.waitForFinished(100))
                fatal("sshd ended at once; its words are above");
        }
        // Tunnels log in as the user running the tests. Because AuthorizedKeysFile is an absolute
        // path, that user authenticates with the key written above.
        user = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
        // ssh-keygen -l prints bits, fingerprint, comment and type separated by spaces. Field 1 is
        // the SHA256 fingerprint that the host key question must show.
        fingerprint = run("ssh-keygen", {"-l", "-E", "sha256", "-f", hostKey + ".pub"}).section(' ', 1, 1);
    }
    ~PrivateSshd()
    {
        // Stopping sshd and waiting for it frees its port before the temporary folder is removed.
        process.terminate();
        process.waitForFinished();
    }

    // The XXXXXX part is replaced with a unique name. The folder and every file in it are deleted
    // with the object.
    QTemporaryDir dir{QDir::tempPath() + "/sshd-XXXXXX"};
    QString hostKey, userKey, knownHosts, user, fingerprint;
    unsigned port = 0;
    QProcess process;
};

class SshTunnelTest : public ::testing::Test
{
protected:
    // One sshd serves every test in the suite. SetUp resets what a test may change.
    static void SetUpTestSuite() { sshd = new PrivateSshd; }
    static void TearDownTestSuite()
    {
        delete sshd;
        sshd = nullptr;
    }
    void SetUp() override
    {
        net::SshSettings settings;
        settings.knownHostsFile = sshd->knownHosts;
        settings.configFile = QStringLiteral("none");
        net::setSshSettings(settings);
        // Truncating known_hosts makes sshd's host key unknown again at the start of each test.
        // The first two tests rely on this.
        QFile(sshd->knownHosts).open(QIODevice::WriteOnly | QIODevice::Truncate);
    }

    // A server node that reaches the sandbox server through the private sshd.
    tree::TreeNode* addServer()
    {
        const test::SandboxServer& s = test::sandbox();
        // The database fields point at the sandbox server, while the Transport fields route the
        // connection through the private sshd.
        auto [node, server] = tree.addNode<tree::TServerNode>(tree.root(), QStringLiteral("Tunnelled"));
        server->HostName = QStringLiteral("Tunnelled");
        server->HostIP = s.host;
        server->HostPort = QString::number(s.port);
        server->HostUser = s.user;
        server->HostPass = s.password;
        server->HostRegNumber = QStringLiteral("Servers/00001");
        tree::ServerTransport& t = server->Transport;
        t.sshTunnel = true;
        t.sshHost = QStringLiteral("127.0.0.1");
        t.sshPort = QString::number(sshd->port);
        t.sshUser = sshd->user;
        t.sshKeyFile = sshd->userKey;
        t.sshPassphrase = kPassphrase;
        return node;
    }

    // Matches addServer's route field for field. The first test relies on SshTunnel::open giving
    // back the tunnel that the scratch connection already holds for the same route.
    net::SshTarget target() const
    {
        const test::SandboxServer& s = test::sandbox();
        net::SshTarget t;
        t.host = QStringLiteral("127.0.0.1");
        t.port = sshd->port;
        t.user = sshd->user;
        t.keyFile = sshd->userKey;
        t.passphrase = kPassphrase;
        t.targetHost = s.host;
        t.targetPort = s.port;
        return t;
    }

    QString knownHostsText() const
    {
        QFile f(sshd->knownHosts);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

    // Shared by all tests and owned by the suite hooks above.
    static PrivateSshd* sshd;
    test::ScriptedPrompter prompter;
    tree::ObjectTree tree;
    db::Connection scratch;
    store::TableActivity activity;
    // nav is declared after tree, scratch and activity. Members initialise in declaration order,
    // so those three exist before nav receives them.
    tree::TreeNavigator nav{tree, scratch, activity};
};

PrivateSshd* SshTunnelTest::sshd = nullptr;

TEST_F(SshTunnelTest, TreeListsDatabasesThroughTheTunnelAfterTheNewHostKeyIsTrusted)
{
    tree::TreeNode* node = addServer();
    // Queues a single yes for the host key question.
    prompter.answerYes();
    ASSERT_TRUE(nav.ExpandServer(node));

    // The question showed the sshd's own fingerprint; the answer was remembered.
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].kind, test::Kind::YesNo);
    EXPECT_TRUE(prompter.prompts()[0].text.contains(sshd->fingerprint))
        << prompter.prompts()[0].text.toStdString();
    // The accepted key is stored under the bracketed host:port pattern, which known_hosts uses for
    // a port other than 22.
    EXPECT_TRUE(knownHostsText().contains(QStringLiteral("[127.0.0.1]:%1").arg(sshd->port)));

    QStringList names;
    // Each child of the expanded server node is a database name listed through the tunnel.
    for (int i = 0; i < node->childCount(); ++i)
        names << node->child(i)->text();
    EXPECT_TRUE(names.contains(QStringLiteral("mysql"))) << names.join(' ').toStdString();
    EXPECT_EQ(tree.data(tree.indexOf(node), Qt::ToolTipRole).toString(),
              QStringLiteral("Tunnelled: via SSH 127.0.0.1"));

    // The scratch connection holds the tunnel: its ssh process goes with it.
    qint64 pid = 0;
    {
        // The pointer lives only inside this block. After it ends, the ssh process can stay alive
        // only through scratch's reference.
        std::shared_ptr<net::SshTunnel> shared = net::SshTunnel::open(target());
        pid = shared->processId();
    }
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing; kill returns 0 only while the process exists.
    ASSERT_EQ(::kill(pid_t(pid), 0), 0);
    scratch.close();
    EXPECT_NE(::kill(pid_t(pid), 0), 0) << "the ssh process outlived the last connection";

    // Known now: a second opening asks nothing.
    prompter.clear();
    // The host key is now in known_hosts, so reopening must not ask again.
    EXPECT_TRUE(tree::OpenScratchConnection(scratch, *node->objectAs<tree::TServerNode>()));
    EXPECT_TRUE(prompter.prompts().empty());

    // The ssh process dies under an open connection: the next statement goes
    // through a new tunnel rather than into the dead port.
    std::shared_ptr<net::SshTunnel> dying = net::SshTunnel::open(target());
    // This is the tunnel scratch is using, so killing its process breaks the open connection
    // underneath it.
    const qint64 deadPid = dying->processId();
    ASSERT_GT(deadPid, 0);
    ::kill(pid_t(deadPid), SIGKILL);
    // Spins until the tunnel notices its process ended. The reset then drops the test's reference
    // to the dead tunnel.
    while (dying->running()) {
    }
    dying.reset();
    EXPECT_EQ(scratch.select(QStringLiteral("select 5")).text(0, 0), QStringLiteral("5"));
    // A new process id shows the select did not reuse the dead tunnel.
    std::shared_ptr<net::SshTunnel> fresh = net::SshTunnel::open(target());
    EXPECT_NE(fresh->processId(), deadPid);
    EXPECT_GT(fresh->processId(), 0);
}

TEST_F(SshTunnelTest, DeclinedNewHostKeyOpensNothing)
{
    tree::TreeNode* node = addServer();
    // The no answer makes OpenScratchConnection throw instead of connecting.
    prompter.answerNo();
    try {
        tree::OpenScratchConnection(scratch, *node->objectAs<tree::TServerNode>());
        ADD_FAILURE() << "connected through a host that was not trusted";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("The SSH host 127.0.0.1 was not trusted; no tunnel was opened."));
    }
    EXPECT_FALSE(scratch.isOpen());
    // A declined key leaves known_hosts with no line for the host.
    EXPECT_FALSE(knownHostsText().contains(QStringLiteral("127.0.0.1")));
}

TEST_F(SshTunnelTest, ChangedHostKeyIsRefusedWithoutAQuestion)
{
    // known_hosts holds another key for the same host and port.
    const QString other = QDir(sshd->dir.path()).filePath("other_key");
    // ssh-keygen asks before overwriting an existing file, so keys from an earlier test are
    // removed first.
    QFile::remove(other);
    QFile::remove(other + ".pub");
    run("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", other});
    QFile pub(other + ".pub");
    pub.open(QIODevice::ReadOnly);
    // Fields 0 and 1 keep the key type and its base64 text and drop the comment. That is the form
    // a known_hosts line takes after its host pattern.
    const QString key = QString::fromUtf8(pub.readAll()).section(' ', 0, 1);
    QFile known(sshd->knownHosts);
    known.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The same bracketed host:port pattern with a different key makes sshd's real key a mismatch.
    known.write(QStringLiteral("[127.0.0.1]:%1 %2\n").arg(sshd->port).arg(key).toUtf8());
    known.close();

    tree::TreeNode* node = addServer();
    try {
        tree::OpenScratchConnection(scratch, *node->objectAs<tree::TServerNode>());
        ADD_FAILURE() << "connected through a host whose key changed";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("The SSH host 127.0.0.1 shows a different key than the one "
                                                  "in your known hosts; the tunnel is refused.")))
            << e.message().toStdString();
    }
    // A changed key is refused outright, so no question is queued or shown.
    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_FALSE(scratch.isOpen());
}

} // namespace
